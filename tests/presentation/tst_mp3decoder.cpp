// The MP3 decoder on files made at test time: each file's own format and length, a clean
// tone, and no noise from anything that is not MPEG audio.
#include "presentation/mp3decoder.h"
#include "presentation/mp3fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <vector>

using namespace raffle;
using namespace raffle::testing;

namespace {

// lame's encoder delay and padding, when a file carries no gapless information.
constexpr qsizetype frameSlack = 2000;

// Every sample of the file, interleaved; stops after far more calls than any fixture needs
// so a decoder that never ends fails instead of hanging.
std::vector<std::int16_t> decodeAll(Mp3Decoder &decoder)
{
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> buffer(4096);
    for (int call = 0; call < 100000; ++call) {
        const qsizetype frames = decoder.read(buffer);
        if (frames == 0)
            break;
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + frames * decoder.format().channels);
    }
    return samples;
}

// Swings of one channel from below -1000 to above +1000 and back: a 440 Hz sine makes 880
// a second. The margin ignores the encoder's low-level noise around zero.
int zeroCrossings(const std::vector<std::int16_t> &samples, int channels, int channel)
{
    constexpr int margin = 1000;
    int crossings = 0;
    int side = 0; // -1 below the margin, +1 above, 0 not yet known
    for (std::size_t i = std::size_t(channel); i < samples.size(); i += std::size_t(channels)) {
        const int now = samples[i] > margin ? 1 : samples[i] < -margin ? -1 : 0;
        if (now != 0 && side != 0 && now != side)
            ++crossings;
        if (now != 0)
            side = now;
    }
    return crossings;
}

int peak(const std::vector<std::int16_t> &samples)
{
    int highest = 0;
    for (std::int16_t sample : samples)
        highest = std::max(highest, std::abs(int(sample)));
    return highest;
}

} // namespace

class TestMp3Decoder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void decodesTheWholeToneInItsOwnFormat_data();
    void decodesTheWholeToneInItsOwnFormat();
    void refusesFilesWithoutMpegAudio_data();
    void refusesFilesWithoutMpegAudio();
    void damagedFilesYieldOnlyTheirAudio_data();
    void damagedFilesYieldOnlyTheirAudio();
    void oneDecoderGoesFromFileToFile();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QByteArray m_toneBytes; // 1 s, 44.1 kHz stereo
    qsizetype m_toneFrames = 0;
};

void TestMp3Decoder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString log;
    QVERIFY2(makeToneMp3(path("tone.mp3"), 1.0, 44100, 2, {}, &log), qPrintable(log));
    m_toneBytes = readFile(path("tone.mp3"));
    Mp3Decoder decoder;
    QVERIFY(decoder.open(path("tone.mp3")));
    m_toneFrames = qsizetype(decodeAll(decoder).size() / 2);
    QVERIFY(m_toneFrames > 0);
    QVERIFY(writeFile(path("cover.png"), noisePng()));
}

void TestMp3Decoder::decodesTheWholeToneInItsOwnFormat_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QStringList>("lameOptions");

    QTest::newRow("MPEG-1 stereo at 44100 Hz") << 44100 << 2 << 1.0 << QStringList();
    QTest::newRow("MPEG-1 stereo at 48000 Hz") << 48000 << 2 << 1.0 << QStringList();
    QTest::newRow("MPEG-2 mono at 22050 Hz") << 22050 << 1 << 1.0 << QStringList();
    QTest::newRow("MPEG-2.5 mono at 11025 Hz") << 11025 << 1 << 1.5 << QStringList();
    QTest::newRow("ID3v2 tag with a picture before the audio")
        << 44100 << 2 << 1.0
        << QStringList{"--id3v2-only", "--tt", "Title", "--ta", "Artist", "--ti", path("cover.png")};
}

void TestMp3Decoder::decodesTheWholeToneInItsOwnFormat()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, seconds);
    QFETCH(QStringList, lameOptions);
    const QString file = path(QStringLiteral("tone-%1-%2-%3.mp3").arg(rate).arg(channels).arg(QTest::currentDataTag()));
    QString log;
    QVERIFY2(makeToneMp3(file, seconds, rate, channels, lameOptions, &log), qPrintable(log));

    Mp3Decoder decoder;
    QVERIFY(decoder.open(file));
    QCOMPARE(decoder.format(), (PcmFormat{rate, channels}));
    const std::vector<std::int16_t> samples = decodeAll(decoder);

    QCOMPARE(samples.size() % std::size_t(channels), 0u);
    const qsizetype frames = qsizetype(samples.size()) / channels;
    const qsizetype expectedFrames = qsizetype(seconds * rate);
    QVERIFY2(std::abs(frames - expectedFrames) <= frameSlack,
             qPrintable(QStringLiteral("%1 frames, expected about %2").arg(frames).arg(expectedFrames)));

    // Half-scale 440 Hz in every channel: wrong sample size, byte order or channel count
    // would scramble both figures.
    const int expectedCrossings = int(2 * toneHz * seconds);
    for (int channel = 0; channel < channels; ++channel) {
        const int crossings = zeroCrossings(samples, channels, channel);
        QVERIFY2(std::abs(crossings - expectedCrossings) <= expectedCrossings / 20,
                 qPrintable(QStringLiteral("channel %1: %2 crossings").arg(channel).arg(crossings)));
    }
    QVERIFY2(peak(samples) > 12000 && peak(samples) < 21000, qPrintable(QString::number(peak(samples))));
}

void TestMp3Decoder::refusesFilesWithoutMpegAudio_data()
{
    QTest::addColumn<QString>("file");

    QTest::newRow("missing file") << path("missing.mp3");
    QVERIFY(writeFile(path("empty.mp3"), {}));
    QTest::newRow("empty file") << path("empty.mp3");
    QVERIFY(QDir(m_dir.path()).mkpath("folder.mp3"));
    QTest::newRow("directory") << path("folder.mp3");
    QVERIFY(writeFile(path("text.mp3"), QByteArray("Prize list\r\nFirst prize: a bicycle\r\n").repeated(300)));
    QTest::newRow("text file") << path("text.mp3");
    QTest::newRow("PNG picture") << path("cover.png");
    QVERIFY(writeFile(path("noise-small.mp3"), noise(64 * 1024, 1)));
    QTest::newRow("64 KB of random bytes") << path("noise-small.mp3");
    QVERIFY(writeFile(path("noise-large.mp3"), noise(2 * 1024 * 1024, 2)));
    QTest::newRow("2 MB of random bytes") << path("noise-large.mp3");
}

void TestMp3Decoder::refusesFilesWithoutMpegAudio()
{
    QFETCH(QString, file);
    Mp3Decoder decoder;
    QVERIFY(!decoder.open(file));
    std::vector<std::int16_t> buffer(4096);
    QCOMPARE(decoder.read(buffer), qsizetype(0));
}

void TestMp3Decoder::damagedFilesYieldOnlyTheirAudio_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<double>("minShare"); // of the clean file's frames
    QTest::addColumn<double>("maxShare");

    const qsizetype size = m_toneBytes.size();
    QTest::newRow("cut off halfway") << m_toneBytes.left(size / 2) << 0.3 << 0.7;
    QTest::newRow("cut off inside a frame") << m_toneBytes.left(size / 2 + 211) << 0.3 << 0.7;
    // The Info header's frame count ends the audio; the noise behind it is never decoded.
    QTest::newRow("noise after the audio") << m_toneBytes + noise(1024 * 1024, 3) << 1.0 << 1.0;
    // Sync is lost in the noise and the rest of the file is given up.
    QTest::newRow("noise spliced into the audio")
        << m_toneBytes.left(size / 3) + noise(256 * 1024, 4) + m_toneBytes.mid(size / 3) << 0.1 << 1.0;
}

void TestMp3Decoder::damagedFilesYieldOnlyTheirAudio()
{
    QFETCH(QByteArray, content);
    QFETCH(double, minShare);
    QFETCH(double, maxShare);
    QVERIFY(writeFile(path("damaged.mp3"), content));

    Mp3Decoder decoder;
    QVERIFY(decoder.open(path("damaged.mp3")));
    const qsizetype frames = qsizetype(decodeAll(decoder).size() / 2);
    QVERIFY2(frames >= qsizetype(minShare * m_toneFrames) && frames <= qsizetype(maxShare * m_toneFrames),
             qPrintable(QStringLiteral("%1 of %2 frames").arg(frames).arg(m_toneFrames)));
    std::vector<std::int16_t> buffer(4096);
    QCOMPARE(decoder.read(buffer), qsizetype(0)); // and it stays ended
}

void TestMp3Decoder::oneDecoderGoesFromFileToFile()
{
    QString log;
    QVERIFY2(makeToneMp3(path("mono.mp3"), 0.5, 22050, 1, {}, &log), qPrintable(log));
    Mp3Decoder decoder;
    std::vector<std::int16_t> buffer(4096);

    // Left in the middle of a file, then a file that fails, then another good one.
    QVERIFY(decoder.open(path("tone.mp3")));
    QVERIFY(decoder.read(buffer) > 0);
    QVERIFY(!decoder.open(path("cover.png")));
    QCOMPARE(decoder.read(buffer), qsizetype(0));
    QVERIFY(decoder.open(path("mono.mp3")));
    QCOMPARE(decoder.format(), (PcmFormat{22050, 1}));
    QVERIFY(!decodeAll(decoder).empty());

    QVERIFY(decoder.open(path("tone.mp3")));
    QCOMPARE(qsizetype(decodeAll(decoder).size() / 2), m_toneFrames);
}

QTEST_GUILESS_MAIN(TestMp3Decoder)
#include "tst_mp3decoder.moc"
