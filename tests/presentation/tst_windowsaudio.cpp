// The real QAudioSink output on Windows, fed by the real player: PCM flows into the default
// output device until the device has played all of it, and with no output device the player
// stays silent, goes idle and still obeys. Under Wine an output exists only while ALSA has
// one (the null device of the HOME that scripts/windows/wine.sh makes). The cases without
// run with --no-output in a second run, which scripts/windows/test.sh starts with ALSA
// pointed at nothing: the sound devices are looked for once per process, and Wine takes
// ALSA's variables from the host's environment, never from a Windows parent's.
#include "presentation/audiooutput.h"
#include "presentation/mp3decoder.h"
#include "presentation/mp3fixtures.h"
#include "presentation/mp3player.h"

#include "core/filepath.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <vector>

using namespace raffle;
using namespace raffle::testing;

namespace {

constexpr int settleTimeout = 15000; // ms
const char noOutputSwitch[] = "--no-output";

// What the player did to the real outputs: opens that found a device, PCM bytes the device
// took, drains that ended with the device's played position at the end of what was written.
struct Meter {
    std::atomic<int> opened = 0;
    std::atomic<qint64> accepted = 0;
    std::atomic<int> drained = 0;
};

class MeteredOutput final : public AudioOutput {
public:
    MeteredOutput(std::unique_ptr<AudioOutput> real, Meter &meter) : m_real(std::move(real)), m_meter(meter) {}
    bool open(const PcmFormat &format) override
    {
        const bool ok = m_real->open(format);
        m_meter.opened += ok;
        return ok;
    }
    bool write(const char *data, qsizetype bytes) override
    {
        const bool ok = m_real->write(data, bytes);
        m_meter.accepted += ok ? bytes : 0;
        return ok;
    }
    bool drain() override
    {
        const bool ok = m_real->drain();
        m_meter.drained += ok;
        return ok;
    }
    void close() override { m_real->close(); }
    void interrupt() override { m_real->interrupt(); }

private:
    std::unique_ptr<AudioOutput> m_real;
    Meter &m_meter;
};

class MeteredFactory final : public AudioOutputFactory {
public:
    std::unique_ptr<AudioOutput> create() override { return std::make_unique<MeteredOutput>(m_real.create(), meter); }
    Meter meter;

private:
    QtAudioOutputFactory m_real;
};

// The PCM bytes of the whole file, as the decoder gives them.
qint64 pcmBytes(const QString &file)
{
    Mp3Decoder decoder;
    if (!decoder.open(file))
        return -1;
    std::vector<std::int16_t> buffer(4096);
    qint64 bytes = 0;
    while (const qsizetype frames = decoder.read(buffer))
        bytes += frames * decoder.format().bytesPerFrame();
    return bytes;
}

} // namespace

class TestWindowsAudio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pcmFlowsUntilTheDeviceHasPlayedIt_data();
    void pcmFlowsUntilTheDeviceHasPlayedIt();

private:
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestWindowsAudio::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString log;
    QVERIFY2(makeToneMp3(filePath("stereo.mp3"), 1.0, 44100, 2, {}, &log), qPrintable(log));
    QVERIFY2(makeToneMp3(filePath("mono.mp3"), 0.6, 22050, 1, {}, &log), qPrintable(log));
    QVERIFY2(makeToneMp3(filePath("blip.mp3"), 0.1, 44100, 2, {}, &log), qPrintable(log));
}

void TestWindowsAudio::pcmFlowsUntilTheDeviceHasPlayedIt_data()
{
    QTest::addColumn<QString>("file");

    QTest::newRow("44100 Hz stereo") << "stereo.mp3";
    QTest::newRow("22050 Hz mono") << "mono.mp3";
    QTest::newRow("shorter than the device queue") << "blip.mp3";
}

void TestWindowsAudio::pcmFlowsUntilTheDeviceHasPlayedIt()
{
    QFETCH(QString, file);
    QVERIFY2(!QMediaDevices::defaultAudioOutput().isNull(), "no audio output: under Wine, ALSA needs a device");
    const qint64 expected = pcmBytes(filePath(file));
    QVERIFY(expected > 0);

    MeteredFactory outputs;
    Mp3Player player(outputs);
    player.play(1, {pathFromQt(filePath(file))});
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), settleTimeout);
    QCOMPARE(outputs.meter.opened.load(), 1);
    QCOMPARE(outputs.meter.accepted.load(), expected);
    // The sink's played position reached the end of the file: the device consumed it all.
    QCOMPARE(outputs.meter.drained.load(), 1);
}

// Run with --no-output, where no output device is to be found.
class TestNoOutput : public QObject {
    Q_OBJECT
private slots:
    void noDeviceIsListed() { QVERIFY(QMediaDevices::defaultAudioOutput().isNull()); }

    void outputOpensNothing()
    {
        QtAudioOutputFactory outputs;
        std::unique_ptr<AudioOutput> output = outputs.create();
        QVERIFY(!output->open({44100, 2}));
        output->close();
    }

    void playerStaysSilentAndGoesIdle()
    {
        QTemporaryDir dir;
        QString log;
        QVERIFY2(makeToneMp3(dir.filePath("tone.mp3"), 0.5, 44100, 2, {}, &log), qPrintable(log));
        MeteredFactory outputs;
        Mp3Player player(outputs);
        player.play(-1, {pathFromQt(dir.filePath("tone.mp3"))});
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), settleTimeout);
        QCOMPARE(outputs.meter.opened.load(), 0);
        // And it still obeys: a new play and a stop return.
        player.play(1, {pathFromQt(dir.filePath("tone.mp3"))});
        player.stop();
        QVERIFY(!player.isPlaying());
    }
};

int main(int argc, char **argv)
{
    QStringList arguments;
    bool noOutput = false;
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], noOutputSwitch) == 0)
            noOutput = true;
        else
            arguments << QString::fromLocal8Bit(argv[i]);
    }
    QCoreApplication app(argc, argv);
    if (noOutput) {
        TestNoOutput tests;
        return QTest::qExec(&tests, arguments);
    }
    TestWindowsAudio tests;
    return QTest::qExec(&tests, arguments);
}

#include "tst_windowsaudio.moc"
