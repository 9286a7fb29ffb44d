// The real QAudioSink output on a private PulseAudio server with a null sink: the tone is
// heard on the sink's monitor, at real-time pace, and nothing sounds once the player stops.
// Without a server the output opens nothing and the player stays silent; that case runs
// in a child process, because Qt connects to the sound server once per process.
//
// main() starts the server before the application object exists and ends it when the tests
// end. If it cannot start, the tests that need it skip.
#include "presentation/audiooutput.h"
#include "presentation/mp3fixtures.h"
#include "presentation/mp3player.h"
#include "presentation/soundserver.h"

#include "core/filepath.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace raffle;
using namespace raffle::testing;

namespace {

constexpr int settleTimeout = 15000; // ms
const char noServerSwitch[] = "--no-server-child";

SoundServer server;

#define REQUIRE_SERVER()                                                                                               \
    if (!server.running())                                                                                             \
    QSKIP(qPrintable("no PulseAudio server: " + QString::fromLocal8Bit(server.problem())))

} // namespace

class TestAudioSink : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void toneIsHeardWholeAtRealTimePace_data();
    void toneIsHeardWholeAtRealTimePace();
    void nothingSoundsOnceStopped_data();
    void nothingSoundsOnceStopped();
    void silentWithoutServer();

private:
    std::filesystem::path filePath(const QString &name) const { return pathFromQt(m_dir.filePath(name)); }
    QTemporaryDir m_dir;
};

void TestAudioSink::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString log;
    QVERIFY2(makeToneMp3(m_dir.filePath("stereo.mp3"), 1.0, 44100, 2, {}, &log), qPrintable(log));
    QVERIFY2(makeToneMp3(m_dir.filePath("mono.mp3"), 0.6, 22050, 1, {}, &log), qPrintable(log));
    QVERIFY2(makeToneMp3(m_dir.filePath("blip.mp3"), 0.1, 44100, 2, {}, &log), qPrintable(log));
}

void TestAudioSink::toneIsHeardWholeAtRealTimePace_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("stream"); // as the server lists the player's stream

    QTest::newRow("44100 Hz stereo") << "stereo.mp3" << 1.0 << "s16le 2ch 44100Hz";
    QTest::newRow("22050 Hz mono") << "mono.mp3" << 0.6 << "s16le 1ch 22050Hz";
    // Shorter than the server's prebuffer: it must still start, and end.
    QTest::newRow("shorter than the device queue") << "blip.mp3" << 0.1 << "s16le 2ch 44100Hz";
}

void TestAudioSink::toneIsHeardWholeAtRealTimePace()
{
    REQUIRE_SERVER();
    QFETCH(QString, file);
    QFETCH(double, seconds);
    QFETCH(QString, stream);

    MonitorRecording monitor;
    QVERIFY(monitor.start());
    QTRY_VERIFY_WITH_TIMEOUT(MonitorRecording::listed(), settleTimeout);
    QtAudioOutputFactory outputs;
    Mp3Player player(outputs);

    QElapsedTimer elapsed;
    elapsed.start();
    player.play(1, {filePath(file)});
    bool streamSeen = false;
    bool runningSeen = false;
    const auto observe = [&] {
        const QStringList inputs = sinkInputs();
        streamSeen = streamSeen || (inputs.size() == 1 && inputs.first().endsWith(stream));
        runningSeen = runningSeen || sinkState() == "RUNNING";
        return !player.isPlaying();
    };
    QTRY_VERIFY_WITH_TIMEOUT(observe(), settleTimeout);
    const qint64 playedFor = elapsed.elapsed();
    if (seconds >= 0.5) { // a blip may come and go between two looks
        QVERIFY(streamSeen);
        QVERIFY(runningSeen);
    }
    // Consumed in real time: neither dropped at once nor held up for long.
    QVERIFY2(playedFor >= qint64(seconds * 1000 * 0.8) && playedFor < qint64(seconds * 1000) + 2500,
             qPrintable(QString::number(playedFor)));
    QVERIFY(sinkInputs().isEmpty());

    // The whole tone reached the sink, its tail included.
    const int expected = int(2 * toneHz * seconds);
    QTRY_VERIFY_WITH_TIMEOUT(monitor.swings() >= expected * 9 / 10, 5000);
    QVERIFY2(monitor.swings() <= expected * 11 / 10, qPrintable(QString::number(monitor.swings())));
}

void TestAudioSink::nothingSoundsOnceStopped_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("stop") << "stop";
    QTest::newRow("new play") << "play";
    QTest::newRow("destruction") << "destroy";
}

void TestAudioSink::nothingSoundsOnceStopped()
{
    REQUIRE_SERVER();
    QFETCH(QString, action);

    QtAudioOutputFactory outputs;
    auto player = std::make_unique<Mp3Player>(outputs);
    player->play(-1, {filePath("stereo.mp3")});
    QTRY_VERIFY_WITH_TIMEOUT(sinkState() == "RUNNING", settleTimeout);

    QElapsedTimer elapsed;
    elapsed.start();
    if (action == "stop")
        player->stop();
    else if (action == "play")
        player->play(1, {filePath("mono.mp3")});
    else
        player.reset();
    QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));

    // The old stream is gone from the server when the call returns; the new one, if any,
    // has the new file's format.
    for (const QString &input : sinkInputs())
        QVERIFY2(input.endsWith("s16le 1ch 22050Hz"), qPrintable(input));
    if (action == "play") {
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), settleTimeout);
        QVERIFY(sinkInputs().isEmpty());
    }
}

void TestAudioSink::silentWithoutServer()
{
    QTemporaryDir empty; // private and empty: no server socket in it
    QVERIFY(empty.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", empty.path());
    environment.insert("XDG_CONFIG_HOME", empty.path());
    environment.insert("PULSE_SERVER", "unix:/nonexistent");

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(noServerSwitch)});
    const bool finished = child.waitForFinished(60000);
    const QByteArray output = child.readAll();
    if (!finished)
        child.kill();
    QVERIFY2(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
}

// Runs in the child, with no sound server to be found.
class TestNoServer : public QObject {
    Q_OBJECT
private slots:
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
        QtAudioOutputFactory outputs;
        Mp3Player player(outputs);
        player.play(-1, {pathFromQt(dir.filePath("tone.mp3"))});
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), settleTimeout);
        // And it still obeys: a new play and a stop return.
        player.play(1, {pathFromQt(dir.filePath("tone.mp3"))});
        player.stop();
        QVERIFY(!player.isPlaying());
    }
};

int main(int argc, char **argv)
{
    QStringList arguments;
    bool noServer = false;
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], noServerSwitch) == 0)
            noServer = true;
        else
            arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (!noServer)
        server.start(); // before anything of Qt looks for a sound server

    int result = 0;
    {
        QCoreApplication app(argc, argv);
        if (noServer) {
            TestNoServer tests;
            result = QTest::qExec(&tests, arguments);
        } else {
            TestAudioSink tests;
            result = QTest::qExec(&tests, arguments);
        }
    }
    server.stop();
    return result;
}

#include "tst_audiosink.moc"
