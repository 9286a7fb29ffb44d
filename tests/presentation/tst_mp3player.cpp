// The MP3 player's playback rules, with the real decoder on files made at test time and a
// recording output in place of the sound device.
#include "presentation/mp3player.h"

#include "core/filepath.h"
#include "presentation/mp3decoder.h"
#include "presentation/mp3fixtures.h"
#include "presentation/recordingaudiooutput.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace raffle;
using namespace raffle::testing;

// Drives an Mp3Player through whole playbacks and judges it by what a RecordingOutputFactory
// noted: which files were opened, in what format, how many bytes they got and whether they were
// closed. The fixture files are made once and decoded once, which gives the format and byte count
// that a completely played file must show. Playback goes on after play() returns, so tests poll
// isPlaying() or the records with a timeout. The stopping tests hold the device inside a call and
// check that the player interrupts it and closes the output before returning.
Q_DECLARE_METATYPE(raffle::testing::HoldAt)

namespace {

constexpr int settleTimeout = 10000; // ms; playbacks here take a fraction of a second
constexpr qint64 promptLimit = 5000; // ms; a held call is released by interrupt(), not by time

// Gives the formats as rate/channels for a failure message, for example "44100/2 22050/1".
QString describe(const std::vector<PcmFormat> &formats)
{
    QStringList parts;
    for (const PcmFormat &format : formats)
        parts << QStringLiteral("%1/%2").arg(format.sampleRate).arg(format.channels);
    return parts.join(u' ');
}

} // namespace

// The files and their measurements are shared by the tests, but each data row has its own outputs
// and player, so the records of one row never mix with those of another.
class TestMp3Player : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playsPassesOverTheList_data();
    void playsPassesOverTheList();
    void negativeCountPlaysUntilStopped_data();
    void negativeCountPlaysUntilStopped();
    void heldDeviceIsInterruptedAndClosedFirst_data();
    void heldDeviceIsInterruptedAndClosedFirst();
    void badFilesAreSilentAndPlaybackMovesOn_data();
    void badFilesAreSilentAndPlaybackMovesOn();
    void endlessPlaybackWithNothingAudibleGoesIdle_data();
    void endlessPlaybackWithNothingAudibleGoesIdle();

private:
    // Path of a file in the fixture folder; "" stays empty.
    std::filesystem::path filePath(const QString &name) const
    {
        // Without this case an empty name would turn into the path of the fixture folder itself,
        // and the rows about empty names would test a directory instead.
        return name.isEmpty() ? std::filesystem::path() : pathFromQt(m_dir.filePath(name));
    }
    std::vector<std::filesystem::path> filePaths(const QStringList &names) const
    {
        std::vector<std::filesystem::path> result;
        for (const QString &name : names)
            result.push_back(filePath(name));
        return result;
    }
    // Compares format, byte count and closing, not the samples, so files that must be told apart
    // need different formats or lengths. at() throws for a name that initTestCase() did not
    // measure, so only files that decode may be asked about.
    bool playedWhole(const PlayedFile &file, const QString &name) const
    {
        return file.format == m_formats.at(name) && file.bytes == m_bytes.at(name) && file.closed;
    }

    QTemporaryDir m_dir;
    std::map<QString, PcmFormat> m_formats;
    std::map<QString, qsizetype> m_bytes; // PCM bytes of the whole file
};

// Two short tones told apart by their formats; the second has a Chinese name, which the
// player receives as GBK bytes.
static const QString toneA = QStringLiteral("a.mp3");
static const QString toneB = QStringLiteral("中奖.mp3");

// Makes the good and the bad files, then measures those that contain audio with the real decoder.
// Measuring is needed because encoder padding and truncation make the byte count differ from what
// the nominal length suggests.
void TestMp3Player::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString log;
    QVERIFY2(makeToneMp3(m_dir.filePath(toneA), 0.4, 44100, 2, {}, &log), qPrintable(log));
    QVERIFY2(makeToneMp3(m_dir.filePath(toneB), 0.3, 22050, 1, {}, &log), qPrintable(log));
    QVERIFY2(makeToneMp3(m_dir.filePath("rate48.mp3"), 0.3, 48000, 2, {}, &log), qPrintable(log));
    QVERIFY2(makeToneMp3(m_dir.filePath("tagged.mp3"), 0.3, 44100, 2, {"--id3v2-only", "--tt", "Jingle"}, &log),
             qPrintable(log));
    const QByteArray a = readFile(m_dir.filePath(toneA));
    // Half of the bytes still hold audio, so this file is measured below like the intact ones.
    QVERIFY(writeFile(m_dir.filePath("truncated.mp3"), a.left(a.size() / 2)));
    QVERIFY(writeFile(m_dir.filePath("trailing-noise.mp3"), a + noise(256 * 1024, 5)));
    QVERIFY(writeFile(m_dir.filePath("empty.mp3"), {}));
    QVERIFY(writeFile(m_dir.filePath("text.mp3"), QByteArray("Winners\r\n1001 Zhang San\r\n").repeated(500)));
    QVERIFY(writeFile(m_dir.filePath("picture.mp3"), noisePng()));
    QVERIFY(writeFile(m_dir.filePath("noise.mp3"), noise(512 * 1024, 6)));
    // A directory with the name of an MP3: the path exists but cannot be read as a file.
    QVERIFY(QDir(m_dir.path()).mkpath("folder.mp3"));

    for (const QString &name : {toneA, toneB, QStringLiteral("rate48.mp3"), QStringLiteral("tagged.mp3"),
                                QStringLiteral("truncated.mp3"), QStringLiteral("trailing-noise.mp3")}) {
        Mp3Decoder decoder;
        QVERIFY2(decoder.open(m_dir.filePath(name)), qPrintable(name));
        std::vector<std::int16_t> buffer(8192);
        qsizetype frames = 0;
        // read() counts frames, not samples, and returns 0 at the end, which ends the loop. The
        // total times the bytes per frame is what the device should receive: 1000 frames of 16-bit
        // stereo make 4000 bytes.
        while (const qsizetype read = decoder.read(buffer))
            frames += read;
        m_formats[name] = decoder.format();
        m_bytes[name] = frames * decoder.format().bytesPerFrame();
    }
}

void TestMp3Player::playsPassesOverTheList_data()
{
    // Chooses between the two overloads of play(); when it is false the count column is not used.
    QTest::addColumn<bool>("countGiven");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("heard");

    const QStringList ab{toneA, toneB};
    QTest::newRow("count omitted plays one pass") << false << 0 << ab << ab;
    QTest::newRow("count 1 plays one pass") << true << 1 << ab << ab;
    QTest::newRow("count 3 plays the list three times in order") << true << 3 << ab << ab + ab + ab;
    QTest::newRow("count 0 plays nothing") << true << 0 << ab << QStringList();
    // Five entries with two real names, played twice: four files are heard, a b a b.
    QTest::newRow("empty names are skipped") << true << 2 << QStringList{"", toneA, "", toneB, ""} << ab + ab;
    QTest::newRow("a list of empty names plays nothing") << true << 1 << QStringList{"", ""} << QStringList();
    QTest::newRow("an empty list plays nothing") << true << 1 << QStringList() << QStringList();
    QTest::newRow("a missing file is skipped in every pass")
        << true << 2 << QStringList{toneA, "missing.mp3", toneB} << ab + ab;
}

void TestMp3Player::playsPassesOverTheList()
{
    QFETCH(bool, countGiven);
    QFETCH(int, count);
    QFETCH(QStringList, names);
    QFETCH(QStringList, heard);

    RecordingOutputFactory outputs;
    Mp3Player player(outputs);
    if (countGiven)
        player.play(count, filePaths(names));
    else
        player.play(filePaths(names));
    if (heard.isEmpty())
        QVERIFY(!player.isPlaying()); // nothing was started, not even briefly
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), settleTimeout);

    const std::vector<PlayedFile> played = outputs.playedFiles();
    // Has to come before the loop: a failed comparison leaves the test, so the indexing below
    // stays within played.
    QCOMPARE(played.size(), std::size_t(heard.size()));
    for (qsizetype i = 0; i < heard.size(); ++i)
        QVERIFY2(playedWhole(played[std::size_t(i)], heard[i]),
                 qPrintable(QStringLiteral("file %1 should be %2; heard %3")
                                .arg(i)
                                .arg(heard[i], describe(outputs.playedFormats()))));
    // Failed attempts to open count here as well, so this is stricter than an empty list of played
    // files: the device must not have been touched at all.
    if (heard.isEmpty())
        QCOMPARE(outputs.openAttempts(), 0);
}

void TestMp3Player::negativeCountPlaysUntilStopped_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("-1") << -1;
    QTest::newRow("any negative count") << -7;
}

void TestMp3Player::negativeCountPlaysUntilStopped()
{
    QFETCH(int, count);
    RecordingOutputFactory outputs;
    Mp3Player player(outputs);
    // The list alternates two formats, so an even position in the records must be toneA and an odd
    // one toneB.
    player.play(count, filePaths({toneA, toneB}));
    // Several passes: far more than any positive count in this file would give.
    QTRY_VERIFY_WITH_TIMEOUT(outputs.playedFiles().size() >= 12, settleTimeout);
    QVERIFY(player.isPlaying());
    player.stop();
    // No waiting here: the player has to be idle by the time stop() returns, which also makes the
    // records read below final.
    QVERIFY(!player.isPlaying());

    const std::vector<PlayedFile> played = outputs.playedFiles();
    for (std::size_t i = 0; i < played.size(); ++i) {
        QVERIFY(played[i].closed);
        QCOMPARE(played[i].format, m_formats.at(i % 2 == 0 ? toneA : toneB));
        // The last file may have been cut short by stop(), so only those before it must be
        // complete. The last one is still checked for its format and its closing.
        if (i + 1 < played.size())
            QVERIFY(playedWhole(played[i], i % 2 == 0 ? toneA : toneB));
    }
    // Stopped means idle: the last thing the device saw was its close.
    QCOMPARE(outputs.events().back().kind, OutputEvent::Close);
}

void TestMp3Player::heldDeviceIsInterruptedAndClosedFirst_data()
{
    // HoldAt travels through a QVariant in the data table, which is why it is declared as a
    // metatype at the top.
    QTest::addColumn<HoldAt>("holdAt");
    QTest::addColumn<QString>("action");

    QTest::newRow("stop while the device opens") << HoldAt::Open << "stop";
    QTest::newRow("stop while a write waits for room") << HoldAt::Write << "stop";
    QTest::newRow("stop while the end of a file drains") << HoldAt::Drain << "stop";
    QTest::newRow("new play while the device opens") << HoldAt::Open << "play";
    QTest::newRow("new play while a write waits for room") << HoldAt::Write << "play";
    QTest::newRow("new play while the end of a file drains") << HoldAt::Drain << "play";
    QTest::newRow("destruction while a write waits for room") << HoldAt::Write << "destroy";
    QTest::newRow("destruction while the device opens") << HoldAt::Open << "destroy";
}

// Starts an endless playback whose first output gets stuck in the chosen call, then stops,
// replaces or destroys the player from the test thread. The event list afterwards proves the
// order: held call fails, output closes, and only then may a new output open.
void TestMp3Player::heldDeviceIsInterruptedAndClosedFirst()
{
    QFETCH(HoldAt, holdAt);
    QFETCH(QString, action);

    RecordingOutputFactory outputs;
    // Set before play(), so that the very first output runs into the hold.
    outputs.holdAt = holdAt;
    auto player = std::make_unique<Mp3Player>(outputs);
    player->play(-1, filePaths({toneA}));
    // Without this wait the action could come before the player has reached the device call, and
    // nothing would be interrupted.
    QTRY_VERIFY_WITH_TIMEOUT(outputs.isHolding(), settleTimeout);

    QElapsedTimer elapsed;
    elapsed.start();
    if (action == "stop") {
        player->stop();
        QVERIFY(!player->isPlaying());
    } else if (action == "play") {
        // Lifted before the new playback, whose output would otherwise get stuck in the same call.
        // The first output stays held until it is interrupted, as the count below confirms.
        outputs.holdAt = HoldAt::Nothing;
        player->play(1, filePaths({toneB}));
    } else {
        // The outputs are declared before the player and outlive it, so their records can still be
        // read after the destruction.
        player.reset();
    }
    QVERIFY2(elapsed.elapsed() < promptLimit, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(outputs.releasedByInterrupt(), 1);
    // The recording output also lets go by itself after a time. Zero here shows that the
    // interruption, not that timeout, ended the call.
    QCOMPARE(outputs.releasedByTimeout(), 0);

    // When the call returns the held output is closed, and the held call, which failed,
    // was the last thing done to it before.
    std::vector<OutputEvent> held;
    // Outputs are numbered from 1 in the order of their use: the held one is 1, and that of a new
    // playback is 2.
    for (const OutputEvent &event : outputs.events()) {
        if (event.output == 1)
            held.push_back(event);
    }
    // Guards the index held.size() - 2 below. A hold in open() gives the shortest list: the failed
    // open and the close.
    QVERIFY(held.size() >= 2);
    QVERIFY(!held[held.size() - 2].succeeded);
    QCOMPARE(held.back().kind, OutputEvent::Close);

    if (action == "play") {
        // The new playback began only after the old output had closed.
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), settleTimeout);
        const std::vector<OutputEvent> all = outputs.events();
        // The events of the held output must fill the front of the whole list. If there are three,
        // index 2 is its close and index 3 the open of the new output; any overlap of the two
        // would break this or the loop below.
        QCOMPARE(all[held.size() - 1].kind, OutputEvent::Close);
        QVERIFY(all.size() > held.size());
        QCOMPARE(all[held.size()].kind, OutputEvent::Open);
        for (std::size_t i = held.size(); i < all.size(); ++i)
            QCOMPARE(all[i].output, 2);
        QVERIFY(playedWhole(outputs.playedFiles().back(), toneB));
    } else {
        // No event belongs to another output, so the endless playback did not go on to its next
        // pass.
        QCOMPARE(outputs.events().size(), held.size());
    }
}

void TestMp3Player::badFilesAreSilentAndPlaybackMovesOn_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("decodes"); // some of it is audio

    QTest::newRow("missing file") << "missing.mp3" << false;
    QTest::newRow("empty file") << "empty.mp3" << false;
    QTest::newRow("directory") << "folder.mp3" << false;
    QTest::newRow("text file") << "text.mp3" << false;
    QTest::newRow("PNG picture") << "picture.mp3" << false;
    QTest::newRow("random bytes") << "noise.mp3" << false;
    QTest::newRow("truncated MP3") << "truncated.mp3" << true;
    QTest::newRow("noise after the audio") << "trailing-noise.mp3" << true;
    QTest::newRow("ID3v2 tag") << "tagged.mp3" << true;
    QTest::newRow("48000 Hz") << "rate48.mp3" << true;
    QTest::newRow("22050 Hz mono") << toneB << true;
}

// Puts the file under test in front of a good one, so that the good one is heard only if the
// player gets past the first.
void TestMp3Player::badFilesAreSilentAndPlaybackMovesOn()
{
    QFETCH(QString, file);
    QFETCH(bool, decodes);

    RecordingOutputFactory outputs;
    Mp3Player player(outputs);
    player.play(1, filePaths({file, toneA}));
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), settleTimeout);

    std::vector<PlayedFile> played = outputs.playedFiles();
    // A file without audio leaves no record at all, not even an empty one, so only toneA is
    // counted then.
    QCOMPARE(played.size(), std::size_t(decodes ? 2 : 1));
    if (decodes)
        QVERIFY(playedWhole(played.front(), file));
    QVERIFY(playedWhole(played.back(), toneA));

    // A later playback is unaffected.
    player.play(1, filePaths({toneB}));
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), settleTimeout);
    // The records are a copy and go on growing over both playbacks, so they are read again and the
    // newest is at the back.
    played = outputs.playedFiles();
    QVERIFY(playedWhole(played.back(), toneB));
}

void TestMp3Player::endlessPlaybackWithNothingAudibleGoesIdle_data()
{
    QTest::addColumn<bool>("deviceAvailable");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("openAttempts");

    // One pass is tried, then the playback ends instead of spinning.
    QTest::newRow("no sound device") << false << QStringList{toneA, toneB} << 2;
    // No file yields any audio, so no open is expected even though a device is there.
    QTest::newRow("every file unreadable")
        << true << QStringList{"missing.mp3", "text.mp3", "noise.mp3", "empty.mp3"} << 0;
}

// A count of -1 would normally repeat for ever, so reaching idle at all is the first check. The
// number of open attempts is the second: two good files without a device give 2 after one pass,
// and another pass would make it 4.
void TestMp3Player::endlessPlaybackWithNothingAudibleGoesIdle()
{
    QFETCH(bool, deviceAvailable);
    QFETCH(QStringList, names);
    QFETCH(int, openAttempts);

    RecordingOutputFactory outputs;
    outputs.deviceAvailable = deviceAvailable;
    Mp3Player player(outputs);
    player.play(-1, filePaths(names));
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), settleTimeout);
    QCOMPARE(outputs.openAttempts(), openAttempts);
    QVERIFY(outputs.playedFiles().empty());
}

QTEST_GUILESS_MAIN(TestMp3Player)
#include "tst_mp3player.moc"
