// The member file and the daily participation file: paths, byte-exact contents, the
// mended whole-record match, append and atomic save, bad files, files that cannot be
// written, a disk that fills up, and a save killed midway.
#include "model/memberfiles.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "support/files.h"
#include "support/limits.h"
#include "support/readonly.h"
#include "support/texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <optional>

using namespace raffle;
using raffle::testing::fileBytes;
using raffle::testing::FileSizeLimit;
using raffle::testing::raw;
using raffle::testing::toList;
using raffle::testing::writeFile;
using raffle::testing::WriteProtection;

namespace {

// The two texts the save helper alternates between: large enough that a kill lands
// inside a write, each line telling which text it belongs to.
QByteArray helperText(char fill)
{
    // Turns 1 MiB of the fill letter into short lines: each pair such as "aa" becomes "a", CR, LF.
    // The 524288 pairs grow to 1.5 MiB, and six copies make 9 MiB.
    return QByteArray(1 << 20, fill).replace(QByteArray(1, fill) + fill, QByteArray(1, fill) + "\r\n").repeated(6);
}

// main looks for this argument before Qt Test sees the command line.
const char saveHelperFlag[] = "--save-member-text-forever";

// The local time the saves are made at, for the names of their backups.
const QDateTime saveTime(QDate(2024, 5, 17), QTime(9, 30));

// Helper mode of this binary: saves the member text again and again, alternating between
// two texts, and reports each finished save on stdout until it is killed.
int runSaveHelper(const char *directory)
{
    ProgramState state;
    state.dataDirectory = directory;
    OpenFiles files;
    // Both texts are built before "started" is reported, so the time after that line is spent on
    // saving and a kill is likely to land there.
    const std::string texts[2] = {helperText('a').toStdString(), helperText('b').toStdString()};
    std::puts("started");
    // Output to a pipe is buffered in blocks. Without the flush the short lines would stay in this
    // process and the waiting test would time out.
    std::fflush(stdout);
    // The loop has no exit; the test ends it by killing the process. When the unsigned counter
    // wraps, the texts still alternate.
    for (unsigned round = 0;; ++round) {
        saveMemberText(state, files, texts[round % 2], saveTime);
        std::puts("saved");
        std::fflush(stdout);
    }
}

} // namespace

// The tests share one folder and one state per run, both made anew by init(), which Qt Test calls
// before each function and again before each data row. Nothing a row writes may be expected in the
// next one.
class TestMemberFiles : public QObject {
    Q_OBJECT
private slots:
    void init();

    void filePathsAppendTheirNames_data();
    void filePathsAppendTheirNames();

    void loadMemberListReadsTheFile_data();
    void loadMemberListReadsTheFile();
    void aLoadTakesThePreparedListForTheSameTextOnly_data();
    void aLoadTakesThePreparedListForTheSameTextOnly();
    void isMemberComparesExactBytes_data();
    void isMemberComparesExactBytes();
    void readMemberTextCreatesAMissingFile();
    void memberFileThatCannotBeOpened_data();
    void memberFileThatCannotBeOpened();
    void filesThatCannotBeWrittenAreStillRead_data();
    void filesThatCannotBeWrittenAreStillRead();
    void saveMemberTextWritesTheBoxText_data();
    void saveMemberTextWritesTheBoxText();
    void failedSaveLeavesTheOldFile_data();
    void failedSaveLeavesTheOldFile();
    void killDuringSaveLeavesOldOrNew_data();
    void killDuringSaveLeavesOldOrNew();

    void hasTakenPartMatchesWholeRecords_data();
    void hasTakenPartMatchesWholeRecords();
    void acceptedCardIsRefusedAtTheNextCheck();
    void recordParticipationAppends_data();
    void recordParticipationAppends();
    void recordKeepsWhatAnotherProgramAdded();
    void recordThatCannotBeWrittenLeavesTheFileWhole_data();
    void recordThatCannotBeWrittenLeavesTheFileWhole();
    void dailyFileThatCannotBeOpened_data();
    void dailyFileThatCannotBeOpened();
    void clearTodayRecordDeletesTheFile();
    void hugeFilesAreReadWhole();

private:
    // Carries out a whole card check on m_state, so a sequence of calls in one test acts like
    // cards shown one after another.
    void check(const std::string &card, bool expectedRefused);

    std::unique_ptr<QTemporaryDir> m_dir;
    ProgramState m_state;
    QString m_memberPath;
    QString m_dailyPath;
};

void TestMemberFiles::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder with the
    // files of the last run.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Clears the member list, the prepared list and today's record, which would otherwise carry
    // over from the row before.
    m_state = ProgramState{};
    m_state.dataDirectory = pathFromQt(m_dir->path());
    // The paths are spelled out here and not taken from memberFilePath and dailyFilePath, so a
    // wrong name in those functions makes the file tests fail too.
    m_memberPath = m_dir->path() + QStringLiteral("/会员资料.txt");
    m_dailyPath = m_dir->path() + QStringLiteral("/当天会员.txt");
}

// One card check as the card entry runs it: read, test, record when new, close.
void TestMemberFiles::check(const std::string &card, bool expectedRefused)
{
    OpenFiles files;
    // hasTakenPartToday looks only at the record held in the state, so the file must be read
    // first. Skipping this step would judge the card by what an earlier check left in memory.
    readTodayRecord(m_state, files);
    const bool refused = hasTakenPartToday(m_state, card);
    if (!refused)
        recordParticipation(m_state, files, card);
    closeAllFiles(files);
    // Compared last, after the files are closed, because a failing QCOMPARE returns at once. It
    // returns from this helper only, so the calling test goes on.
    QCOMPARE(refused, expectedRefused);
}

void TestMemberFiles::filePathsAppendTheirNames_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("memberPath");
    QTest::addColumn<QString>("dailyPath");

    // clang-format off
#ifdef _WIN32
    // Either slash separates; the names are shown in Qt's form.
    QTest::newRow("a backslash separates") << "D:\\Raffle" << "D:/Raffle/会员资料.txt" << "D:/Raffle/当天会员.txt";
    QTest::newRow("a drive root") << "D:/" << "D:/会员资料.txt" << "D:/当天会员.txt";
#else
    // Outside Windows a backslash is an ordinary character in a file name, so it stays in the path
    // and a slash is added before the name.
    QTest::newRow("the slash belongs to the name")
        << "D:\\Raffle" << "D:\\Raffle/会员资料.txt" << "D:\\Raffle/当天会员.txt";
    QTest::newRow("a drive root gives letter, colon, name") << "D:" << "D:/会员资料.txt" << "D:/当天会员.txt";
#endif
    QTest::newRow("a directory named in Chinese")
        << "/srv/抽奖" << "/srv/抽奖/会员资料.txt" << "/srv/抽奖/当天会员.txt";
    QTest::newRow("a directory GBK cannot spell is kept as it is")
        << "/srv/한국어" << "/srv/한국어/会员资料.txt" << "/srv/한국어/当天会员.txt";
    // clang-format on
}

void TestMemberFiles::filePathsAppendTheirNames()
{
    QFETCH(QString, directory);
    QFETCH(QString, memberPath);
    QFETCH(QString, dailyPath);
    // The directories need not exist: the two functions only put paths together.
    m_state.dataDirectory = pathFromQt(directory);
    QCOMPARE(qtPath(memberFilePath(m_state)), memberPath);
    QCOMPARE(qtPath(dailyFilePath(m_state)), dailyPath);
}

void TestMemberFiles::loadMemberListReadsTheFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("memberList");

    QTest::newRow("a missing file is created empty") << false << QByteArray() << QList<QByteArray>{};
    QTest::newRow("an empty file gives an empty list") << true << QByteArray() << QList<QByteArray>{};
    // A CR LF ends an element. The blank line in the middle therefore gives an empty one, while
    // the final CR LF adds nothing after 1002.
    QTest::newRow("blank lines are empty elements")
        << true << raw("1001\r\n\r\n1002\r\n") << QList<QByteArray>{"1001", "", "1002"};
    // Member files are split at CR LF alone. Today's record is more lenient and also accepts a
    // bare LF or CR.
    QTest::newRow("bare LF line ends make one element")
        << true << raw("1001\n1002\n") << QList<QByteArray>{"1001\n1002\n"};
    // Mended: reading stopped before the first NUL or 0x1A, which hid every member after it.
    QTest::newRow("a NUL byte ends no reading") << true << raw("100001\r\n100002\r\n\0\r\n100003\r\n100004")
                                                << QList<QByteArray>{"100001", "100002", raw("\0"), "100003", "100004"};
    QTest::newRow("a 0x1A byte ends no reading")
        << true << raw("1001\r\n\x1A\r\n1002\r\n") << QList<QByteArray>{"1001", raw("\x1A"), "1002"};
    // Mended: a file saved as Unicode with a byte-order mark was taken for GBK bytes.
    // clang-format off
    QTest::newRow("UTF-8 with a byte-order mark")
        << true << raw("\xEF\xBB\xBF" "1001\r\n1002") << QList<QByteArray>{"1001", "1002"};
    // The literals are cut into pieces because an octal escape takes up to three digits: written
    // together, "\0" and "0" would become a single NUL instead of a NUL and a digit. A hex escape
    // likewise swallows every hex digit after it.
    QTest::newRow("UTF-16 LE with a byte-order mark")
        << true << raw("\xFF\xFE" "1\0" "0\0" "0\0" "1\0" "\r\0\n\0" "1\0" "0\0" "0\0" "2\0" "\r\0\n\0")
        << QList<QByteArray>{"1001", "1002"};
    QTest::newRow("UTF-16 BE with a byte-order mark")
        << true << raw("\xFE\xFF" "\0" "1" "\0" "0" "\0" "0" "\0" "1" "\0\r\0\n" "\0" "1" "\0" "0" "\0" "0" "\0" "2")
        << QList<QByteArray>{"1001", "1002"};
    // clang-format on
    QTest::newRow("UTF-8 names become GBK")
        << true << QByteArray("\xEF\xBB\xBF") + QStringLiteral("张三\r\n1002").toUtf8()
        << QList<QByteArray>{QByteArray::fromStdString("张三"_gbk), "1002"};
    // Without a byte-order mark the bytes go into the list as they are, even where they form no
    // GBK character. Decoding and encoding them again could change them, and a card would no
    // longer match.
    QTest::newRow("invalid GBK bytes are kept")
        << true << raw("\xFF\x80\r\n1002") << QList<QByteArray>{raw("\xFF\x80"), "1002"};
}

void TestMemberFiles::loadMemberListReadsTheFile()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, memberList);
    if (exists)
        QVERIFY(writeFile(m_memberPath, content));
    // The load has to replace the list, not add to it; a leftover "stale" would show in the
    // comparison.
    m_state.memberList = {"stale"};

    OpenFiles files;
    loadMemberList(m_state, files);
    closeAllFiles(files);
    QCOMPARE(toList(m_state.memberList), memberList);
    QCOMPARE(fileBytes(m_memberPath), content); // reading never changes the file
}

// In the rows that save, the file column is both what is already on disk and the text handed to
// the save. The taken column says whether the prepared list was used up.
void TestMemberFiles::aLoadTakesThePreparedListForTheSameTextOnly_data()
{
    QTest::addColumn<QByteArray>("prepared"); // the text the settings panel's opening read
    QTest::addColumn<QByteArray>("file");     // the member file at the load or the save
    QTest::addColumn<bool>("saved");          // the box's text saved, else the file loaded
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QList<QByteArray>>("memberList");

    const QByteArray text = "1001\r\n1002";
    const QList<QByteArray> list{"1001", "1002"};
    QTest::newRow("loading the file as prepared") << text << text << false << true << list;
    QTest::newRow("loading a file changed since")
        << text << raw("1002\r\n") << false << false << QList<QByteArray>{"1002"};
    // clang-format off
    QTest::newRow("loading a Unicode file compares its text")
        << text << raw("\xEF\xBB\xBF" "1001\r\n1002") << false << true << list;
    // clang-format on
    QTest::newRow("saving the text prepared") << text << text << true << true << list;
    // The box holds 1001 and 1002 while the prepared list was made from 1003. Taking it over would
    // admit the wrong member, so the saved text must be split anew.
    QTest::newRow("saving another text") << raw("1003") << text << true << false << list;
}

// The panel's opening indexes the text it read; a load or a save of that same text takes
// the list over, any other text is indexed for itself.
void TestMemberFiles::aLoadTakesThePreparedListForTheSameTextOnly()
{
    QFETCH(QByteArray, prepared);
    QFETCH(QByteArray, file);
    QFETCH(bool, saved);
    QFETCH(bool, taken);
    QFETCH(QList<QByteArray>, memberList);
    QVERIFY(writeFile(m_memberPath, file));
    m_state.memberList = {"stale"};
    prepareMemberList(m_state, prepared.toStdString());
    // The prepared list must equal a plain split at CR LF, so that taking it over gives the same
    // members as indexing the text again.
    QCOMPARE(toList(m_state.preparedMemberList), toList(splitText(prepared.toStdString(), "\r\n")));

    OpenFiles files;
    if (saved)
        saveMemberText(m_state, files, file.toStdString(), saveTime);
    else
        loadMemberList(m_state, files);

    QCOMPARE(toList(m_state.memberList), memberList);
    // Taking the list over leaves the prepared one empty. On a different text it stays where it
    // is, unused.
    QCOMPARE(m_state.preparedMemberList.empty(), taken);
    // The lookup must follow the list now in force. In the row with the changed file, 1001 is in
    // the prepared text only and must not be found.
    QCOMPARE(isMember(m_state, "1001"), memberList.contains("1001"));
}

void TestMemberFiles::isMemberComparesExactBytes_data()
{
    QTest::addColumn<QList<QByteArray>>("memberList");
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<bool>("member");

    // The list includes an empty element, as a blank line leaves it, and an entry with a trailing
    // blank. Both are kept as they are and need an exact match.
    const QList<QByteArray> list{"1001", "", "1002", "1003 ", "ab"};
    QTest::newRow("an equal element") << list << QByteArray("1002") << true;
    QTest::newRow("a trailing blank in the file does not match") << list << QByteArray("1003") << false;
    QTest::newRow("a trailing blank on the card does not match") << list << QByteArray("1001 ") << false;
    QTest::newRow("a prefix does not match") << list << QByteArray("100") << false;
    QTest::newRow("a longer card does not match") << list << QByteArray("10011") << false;
    QTest::newRow("no case folding") << list << QByteArray("AB") << false;
    // An empty card is refused although the list has an equal element; otherwise a blank line in
    // the file would let it in.
    QTest::newRow("the empty element matches no card") << list << QByteArray("") << false;
    QTest::newRow("an empty list matches nothing") << QList<QByteArray>{} << QByteArray("1001") << false;
}

void TestMemberFiles::isMemberComparesExactBytes()
{
    QFETCH(QList<QByteArray>, memberList);
    QFETCH(QByteArray, card);
    QFETCH(bool, member);
    // The elements go straight into the list, without a load or a save. isMember must therefore
    // give the right answer for a list that neither of them has prepared.
    for (const QByteArray &element : memberList)
        m_state.memberList.push_back(element.toStdString());
    QCOMPARE(isMember(m_state, card.toStdString()), member);
}

void TestMemberFiles::readMemberTextCreatesAMissingFile()
{
    OpenFiles files;
    // A missing file reads as an empty text and exists from then on, so a first start needs no
    // separate step to set it up.
    QVERIFY(readMemberText(m_state, files).text.empty());
    QVERIFY(QFileInfo(m_memberPath).isFile());
    closeAllFiles(files);

    // The byte after the NUL must come back too, which rules out treating the content as a C
    // string anywhere on the way.
    QVERIFY(writeFile(m_memberPath, raw("1001\r\n\0tail")));
    QCOMPARE(QByteArray::fromStdString(readMemberText(m_state, files).text), raw("1001\r\n\0tail"));
    QVERIFY(m_state.memberList.empty()); // reading the text does not load the list
}

void TestMemberFiles::memberFileThatCannotBeOpened_data()
{
    QTest::addColumn<bool>("directoryInPlace"); // else the data folder is a regular file

    QTest::newRow("a directory in place of the file") << true;
    QTest::newRow("a data folder that is not a directory") << false;
}

void TestMemberFiles::memberFileThatCannotBeOpened()
{
    QFETCH(bool, directoryInPlace);
    if (directoryInPlace) {
        QVERIFY(QDir().mkdir(m_memberPath));
    } else {
        QVERIFY(writeFile(m_dir->path() + "/notadir", "x"));
        // Makes the data folder point at a regular file, so any path below it fails to open and no
        // file can be created there.
        m_state.dataDirectory += "/notadir";
    }
    // A member known from before must be gone after the failed load: an unreadable file means an
    // empty list, not the last good one.
    m_state.memberList = {"1001"};

    OpenFiles files;
    loadMemberList(m_state, files);
    QVERIFY(m_state.memberList.empty());
    QVERIFY(readMemberText(m_state, files).text.empty());
    // Failed opens leave no entry behind in the table of open files.
    QCOMPARE(files.count(), 0);
    saveMemberText(m_state, files, "1002\r\n", saveTime);
    QCOMPARE(toList(m_state.memberList), QList<QByteArray>{"1002"}); // follows the box all the same
    QVERIFY(isMember(m_state, "1002"));
    if (directoryInPlace)
        QVERIFY(QFileInfo(m_memberPath).isDir());
    // Counts regular files, hidden ones included, to catch a temporary file left by the failed
    // save. In the second row the one file is "notadir".
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), directoryInPlace ? 0 : 1);
}

void TestMemberFiles::filesThatCannotBeWrittenAreStillRead_data()
{
    QTest::addColumn<bool>("readOnlyFolder"); // else the folder is writable, the two files are not

    QTest::newRow("read-only files") << false;
    QTest::newRow("a read-only folder") << true;
}

void TestMemberFiles::filesThatCannotBeWrittenAreStillRead()
{
    QFETCH(bool, readOnlyFolder);
    const QByteArray members = "1001\r\n1002\r\n";
    QVERIFY(writeFile(m_memberPath, members));
    QVERIFY(writeFile(m_dailyPath, "1001\r\n"));
    const QStringList files{m_memberPath, m_dailyPath};
    // The first list is made read-only and the second kept writable. In the row with read-only
    // files the folder is writable, so only the files themselves stand in the way.
    const WriteProtection protection(readOnlyFolder ? files + QStringList{m_dir->path()} : files,
                                     readOnlyFolder ? QStringList{} : QStringList{m_dir->path()});
    // Some users may write in spite of the permissions, as root does on Unix. The situation cannot
    // be set up then, so the test is skipped and not failed.
    if (!protection.active())
        QSKIP("the files cannot be made read-only for this test");

    OpenFiles openFiles;
    loadMemberList(m_state, openFiles);
    QCOMPARE(toList(m_state.memberList), (QList<QByteArray>{"1001", "1002"}));
    QCOMPARE(QByteArray::fromStdString(readMemberText(m_state, openFiles).text), members);
    // The card recorded today is refused; the reads leave no file open behind them.
    readTodayRecord(m_state, openFiles);
    QVERIFY(hasTakenPartToday(m_state, "1001"));
    // Checked without a closeAllFiles before it, so the reads must have closed what they opened.
    QCOMPARE(openFiles.count(), 0);
}

void TestMemberFiles::saveMemberTextWritesTheBoxText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("memberList");

    QTest::newRow("an empty box leaves a 0-byte file") << QByteArray() << QList<QByteArray>{};
    QTest::newRow("blank lines and no final CR LF, byte for byte")
        << raw("1001\r\n\r\n 1002") << QList<QByteArray>{"1001", "", " 1002"};
    QTest::newRow("GBK text as typed") << QByteArray::fromStdString("张三\r\n李四\r\n"_gbk)
                                       << QList<QByteArray>{QByteArray::fromStdString("张三"_gbk),
                                                            QByteArray::fromStdString("李四"_gbk)};
}

void TestMemberFiles::saveMemberTextWritesTheBoxText()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, memberList);
    // The old content is longer than any text saved here, so bytes left from it would show at the
    // end of the file.
    QVERIFY(writeFile(m_memberPath, "an older and much longer member text\r\n"));

    OpenFiles files;
    // An open file is put in the table first. Without it the count of 0 below would hold even if
    // the save closed nothing.
    QVERIFY(openFile(files, memberFilePath(m_state), FileMode::Read) != 0);
    saveMemberText(m_state, files, text.toStdString(), saveTime);
    QCOMPARE(files.count(), 0); // the save ends with closeAllFiles
    QCOMPARE(fileBytes(m_memberPath), text);
    QCOMPARE(toList(m_state.memberList), memberList);
    // Only the member file is left in the folder: no temporary file stays behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("会员资料.txt")});

    // Reading the file back must give the same list that the save took from the box, so that a
    // restart does not change who is a member.
    loadMemberList(m_state, files);
    QCOMPARE(toList(m_state.memberList), memberList);
}

void TestMemberFiles::failedSaveLeavesTheOldFile_data()
{
    QTest::addColumn<QString>("obstacle");

    QTest::newRow("a read-only folder") << "read-only folder";
    // The file could be overwritten here but not replaced, as the folder takes no new file. The
    // save must fail rather than write in place, because a write that breaks off halfway would
    // lose the old list.
    QTest::newRow("a read-only folder with a writable file") << "read-only folder, writable file";
}

void TestMemberFiles::failedSaveLeavesTheOldFile()
{
    QFETCH(QString, obstacle);
    const QByteArray old = "1001\r\n";
    QVERIFY(writeFile(m_memberPath, old));

    OpenFiles files;
    // Declared outside the block because the protection ends with it. The result is needed
    // afterwards, when folder and file are writable again.
    MemberSave save;
    {
        const bool writableFile = obstacle.endsWith("writable file");
        const QStringList readOnly =
            writableFile ? QStringList{m_dir->path()} : QStringList{m_dir->path(), m_memberPath};
        const WriteProtection protection(readOnly, writableFile ? QStringList{m_memberPath} : QStringList{});
        if (!protection.active())
            QSKIP("the folder cannot be made read-only for this test");
        save = saveMemberText(m_state, files, "1002\r\n", saveTime);
    }
    QCOMPARE(QByteArray::fromStdString(fileErrorText(save.error)), QByteArray::fromStdString("没有写入权限"_gbk));
    QCOMPARE(fileBytes(m_memberPath), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("会员资料.txt")});
    // The list in memory follows the box even though the file kept its old text, so the two differ
    // until the next load.
    QCOMPARE(toList(m_state.memberList), QList<QByteArray>{"1002"});
    loadMemberList(m_state, files); // members mode still reads the old list
    QCOMPARE(toList(m_state.memberList), QList<QByteArray>{"1001"});
}

void TestMemberFiles::killDuringSaveLeavesOldOrNew_data()
{
    QTest::addColumn<int>("savesBeforeKill");

    // With 0 the kill follows the "started" line, when no save has been reported yet, so the old
    // file is still an allowed result.
    QTest::newRow("killed during the first save") << 0;
    QTest::newRow("killed during a later save") << 3;
}

void TestMemberFiles::killDuringSaveLeavesOldOrNew()
{
    QFETCH(int, savesBeforeKill);
    const QByteArray old = "1001\r\n1002\r\n";
    QVERIFY(writeFile(m_memberPath, old));

    QProcess helper;
    // The test starts its own program a second time; the flag makes main run the save loop instead
    // of the tests.
    helper.setProgram(QCoreApplication::applicationFilePath());
    helper.setArguments({saveHelperFlag, m_dir->path()});
    helper.start();
    QVERIFY(helper.waitForStarted());
    int saves = -1; // the "started" line comes first
    // Starting from -1, the "started" line brings the count to 0 and each "saved" line adds one. A
    // row with 3 thus reads four lines before the kill.
    while (saves < savesBeforeKill) {
        // waitForReadyRead waits for new data only. Lines that have already arrived must be used
        // up first, or the wait could run out with a report in hand.
        if (!helper.canReadLine())
            QVERIFY2(helper.waitForReadyRead(30000), "the save helper stopped reporting");
        while (helper.canReadLine() && saves < savesBeforeKill) {
            helper.readLine();
            ++saves;
        }
    }
    // The process gets no chance to clean up or finish its write, which is what makes this a test
    // of the save itself.
    helper.kill();
    QVERIFY(helper.waitForFinished());

    const QByteArray after = fileBytes(m_memberPath);
    // Only three contents are allowed: the old text or one of the helper's two, each complete. Any
    // mixture or shortened text means that the save wrote into the live file.
    const bool whole = after == old || after == helperText('a') || after == helperText('b');
    QVERIFY2(whole, qPrintable(QStringLiteral("member file of %1 bytes is a mix").arg(after.size())));
    // Once saves have been reported as finished, the old text must be gone; otherwise a save that
    // does nothing would pass.
    if (savesBeforeKill > 0)
        QVERIFY(after != old);
}

void TestMemberFiles::hasTakenPartMatchesWholeRecords_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<bool>("takenPart");

    // Two records of different length, so that prefixes, middles, ends and the two joined together
    // can all be tried against them.
    const QByteArray twoCards = "123\r\n45\r\n";
    QTest::newRow("the first record") << twoCards << QByteArray("123") << true;
    QTest::newRow("the last record") << twoCards << QByteArray("45") << true;
    // Mended: these were refused as substrings of the records.
    QTest::newRow("a prefix of a record is not a match") << twoCards << QByteArray("12") << false;
    QTest::newRow("a middle of a record is not a match") << twoCards << QByteArray("2") << false;
    QTest::newRow("an end of a record is not a match") << twoCards << QByteArray("5") << false;
    QTest::newRow("a longer card is not a match") << twoCards << QByteArray("1234") << false;
    // The card contains the CR LF between the records, so a search for the card followed by a line
    // end would find it. Comparing record by record does not.
    QTest::newRow("two records together are not a match") << twoCards << QByteArray("123\r\n45") << false;
    QTest::newRow("a final record without CR LF") << raw("123\r\n45") << QByteArray("45") << true;
    QTest::newRow("a record after a NUL byte") << raw("1\0\r\n45\r\n") << QByteArray("45") << true;
    QTest::newRow("a record after a 0x1A byte") << raw("\x1A\r\n45\r\n") << QByteArray("45") << true;
    // Records written by another program may end in a bare LF or a bare CR.
    QTest::newRow("a record ended by a bare LF") << raw("123\n45\n") << QByteArray("45") << true;
    QTest::newRow("the record before a bare LF") << raw("123\n45") << QByteArray("123") << true;
    QTest::newRow("a record ended by a bare CR") << raw("123\r45\r") << QByteArray("123") << true;
    // CR LF, LF and CR may be mixed in one file. This text holds the four records 1, 2, 3 and 4.
    QTest::newRow("mixed record ends") << raw("1\n2\r3\r\n4") << QByteArray("3") << true;
    QTest::newRow("a bare line end is no part of a card") << raw("123\n45\n") << QByteArray("123\n45") << false;
    // 0x81 can start a two-byte GBK character. A reader that pairs it with the CR would miss the
    // line end, so the records are split by bytes and not by characters.
    QTest::newRow("a stray lead byte does not swallow the line end")
        << raw("\x81\r\n45\r\n") << QByteArray("45") << true;
    QTest::newRow("an empty record matches no card") << raw("\r\n") << QByteArray("") << false;
    QTest::newRow("an empty record refuses nothing") << QByteArray() << QByteArray("1") << false;
}

void TestMemberFiles::hasTakenPartMatchesWholeRecords()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, card);
    QFETCH(bool, takenPart);
    QVERIFY(writeFile(m_dailyPath, record));

    OpenFiles files;
    readTodayRecord(m_state, files);
    // Comparing the whole record shows that line ends are left as found: they are interpreted when
    // a card is looked up, not changed while reading.
    QCOMPARE(QByteArray::fromStdString(m_state.todayRecord), record); // every byte, NUL and 0x1A included
    QCOMPARE(hasTakenPartToday(m_state, card.toStdString()), takenPart);
}

void TestMemberFiles::acceptedCardIsRefusedAtTheNextCheck()
{
    check("123", false);
    check("45", false);
    QCOMPARE(fileBytes(m_dailyPath), raw("123\r\n45\r\n"));
    // 12 is part of the record 123 but a card of its own, so it is accepted and gets a record. The
    // later check of 12 is refused because of that record.
    check("12", false); // the mended substring case
    check("123", true);
    check("12", true);
    QCOMPARE(fileBytes(m_dailyPath), raw("123\r\n45\r\n12\r\n"));

    // The record survives a restart: a fresh state reads it again.
    m_state = ProgramState{};
    // Only the folder is carried over, so the refusal of 45 can come from nothing but the file.
    m_state.dataDirectory = pathFromQt(m_dir->path());
    check("45", true);
}

void TestMemberFiles::recordParticipationAppends_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("a missing file gets its first record") << false << QByteArray() << raw("7\r\n");
    QTest::newRow("a record goes after the others") << true << raw("123\r\n") << raw("123\r\n7\r\n");
    // Mended: these bytes used to be overwritten from byte 0.
    // clang-format off
    QTest::newRow("bytes after a NUL stay as they were")
        << true << raw("1\r\n\0" "45\r\n") << raw("1\r\n\0" "45\r\n7\r\n");
    QTest::newRow("bytes after a 0x1A stay as they were")
        << true << raw("\x1A" "45\r\n") << raw("\x1A" "45\r\n7\r\n");
    // clang-format on
    QTest::newRow("a file not ending in CR LF gets the record on its own line")
        << true << raw("999") << raw("999\r\n7\r\n");
    // A line end is added first unless the last byte is an LF. "999" and "1" with a bare CR both
    // get a CR LF before the 7, while a final LF is enough by itself.
    QTest::newRow("a file ending in a bare LF needs no further line end")
        << true << raw("1\n2\n") << raw("1\n2\n7\r\n");
    QTest::newRow("a file ending in a bare CR gets the record on its own line")
        << true << raw("1\r") << raw("1\r\r\n7\r\n");
}

void TestMemberFiles::recordParticipationAppends()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    if (exists)
        QVERIFY(writeFile(m_dailyPath, before));

    // Accepting the card also shows that nothing in the old bytes is taken for a record of 7.
    check("7", false);
    QCOMPARE(fileBytes(m_dailyPath), after);
    // The copy in memory must include the added line end as well, or it would join the new record
    // to the last one.
    QCOMPARE(QByteArray::fromStdString(m_state.todayRecord), after);
    check("7", true);
}

void TestMemberFiles::recordKeepsWhatAnotherProgramAdded()
{
    QVERIFY(writeFile(m_dailyPath, "123\r\n"));
    OpenFiles files;
    readTodayRecord(m_state, files);
    {
        // Stands for a second program that adds a card between this one's read and its write. The
        // inner block closes the file, so the bytes are written before the record follows.
        QFile other(m_dailyPath);
        QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Append));
        other.write("88\r\n");
    }
    // The record must go to the end the file has now. Writing at the 5 bytes known from the read
    // would overwrite the 88.
    recordParticipation(m_state, files, "7");
    closeAllFiles(files);
    QCOMPARE(fileBytes(m_dailyPath), raw("123\r\n88\r\n7\r\n"));
}

void TestMemberFiles::recordThatCannotBeWrittenLeavesTheFileWhole_data()
{
    QTest::addColumn<bool>("fullDisk"); // else the daily file is read-only

    QTest::newRow("a disk that fills up within the record") << true;
    QTest::newRow("a read-only daily file") << false;
}

void TestMemberFiles::recordThatCannotBeWrittenLeavesTheFileWhole()
{
    QFETCH(bool, fullDisk);
    const QByteArray before = "100001\r\n";
    QVERIFY(writeFile(m_dailyPath, before));
    OpenFiles files;
    readTodayRecord(m_state, files);
    // Declared outside the block so that it can be checked after the limit or the protection is
    // gone.
    std::error_code error;
    {
        // Room for three more bytes: the record 100600 would be torn after "100".
        std::optional<FileSizeLimit> fullSoon;
        // The optionals let one block hold either obstacle. Only the one the row asks for is
        // created, and both end with the block.
        std::optional<WriteProtection> readOnly;
        if (fullDisk)
            RAFFLE_REQUIRE_FILE_SIZE_LIMIT(fullSoon.emplace(before.size() + 3));
        else if (!readOnly.emplace(QStringList{m_dailyPath}, QStringList{m_dir->path()}).active())
            QSKIP("the daily file cannot be made read-only for this test");
        error = recordParticipation(m_state, files, "100600");
    }
    // The part already written has to be taken back. A leftover "100" would count as the record of
    // card 100 and spoil the line of the next one.
    QCOMPARE(fileBytes(m_dailyPath), before);
    // Memory must not get ahead of the file: a card kept here after a failed write would be
    // refused next time without ever having been recorded.
    QCOMPARE(QByteArray::fromStdString(m_state.todayRecord), before);
    QVERIFY(error);
    QCOMPARE(files.count(), 0);

    // Once it can be written the card is recorded once, whole.
    check("100600", false);
    // Refused now, which shows that the second attempt was recorded both in memory and in the
    // file.
    check("100600", true);
    QCOMPARE(fileBytes(m_dailyPath), before + "100600\r\n");
}

void TestMemberFiles::dailyFileThatCannotBeOpened_data()
{
    QTest::addColumn<bool>("directoryInPlace"); // else the data folder is a regular file

    QTest::newRow("a directory in place of the file") << true;
    QTest::newRow("a data folder that is not a directory") << false;
}

void TestMemberFiles::dailyFileThatCannotBeOpened()
{
    QFETCH(bool, directoryInPlace);
    if (directoryInPlace) {
        QVERIFY(QDir().mkdir(m_dailyPath));
    } else {
        QVERIFY(writeFile(m_dir->path() + "/notadir", "x"));
        m_state.dataDirectory += "/notadir";
    }
    // Never refused, and never remembered.
    check("123", false);
    // The second check of the same card is accepted again, since the record that could not be
    // written was not kept in the state either.
    check("123", false);
    if (directoryInPlace)
        QVERIFY(QFileInfo(m_dailyPath).isDir());
    else
        QCOMPARE(fileBytes(m_dir->path() + "/notadir"), QByteArray("x"));
    // The directory in the file's place is empty, and std::filesystem::remove deletes an empty
    // directory as readily as a file. Clearing the record must leave it alone.
    clearTodayRecord(m_state);
    if (directoryInPlace)
        QVERIFY(QFileInfo(m_dailyPath).isDir());
}

void TestMemberFiles::clearTodayRecordDeletesTheFile()
{
    check("123", false);
    clearTodayRecord(m_state);
    QVERIFY(!QFile::exists(m_dailyPath));
    QCOMPARE(m_state.todayRecord, std::string("123\r\n")); // untouched until the next check
    clearTodayRecord(m_state);                             // a missing file is no error

    OpenFiles files;
    // Reading again is what empties the record in the state. Until then a lookup would still
    // refuse the card 123 although its file is gone.
    readTodayRecord(m_state, files);
    QVERIFY(m_state.todayRecord.empty());
    QVERIFY(QFileInfo(m_dailyPath).isFile()); // created empty by the check
    QCOMPARE(fileBytes(m_dailyPath), QByteArray());
}

void TestMemberFiles::hugeFilesAreReadWhole()
{
    QByteArray members;
    QByteArray daily;
    for (int i = 0; i < 100000; ++i) {
        // Nine digits and a CR LF make 11 bytes, so both files come to 1.1 million bytes. The two
        // number ranges do not overlap, which lets a member's number serve as a card not seen
        // today.
        members += QByteArray::number(100000000 + i) + "\r\n";
        daily += QByteArray::number(200000000 + i) + "\r\n";
    }
    QVERIFY(writeFile(m_memberPath, members));
    QVERIFY(writeFile(m_dailyPath, daily));

    OpenFiles files;
    loadMemberList(m_state, files);
    QCOMPARE(m_state.memberList.size(), std::size_t(100000));
    // The last member in the file; a read that stops early or drops its last block would not find
    // it.
    QVERIFY(isMember(m_state, "100099999"));
    // The last record is refused and the file stays as it is. The next card is new, so its record
    // is the only thing added at the end.
    check("200099999", true);
    check("100099999", false);
    QCOMPARE(fileBytes(m_dailyPath), daily + "100099999\r\n");
}

int main(int argc, char **argv)
{
    // Helper mode must be chosen before Qt Test reads the arguments, since it would reject an
    // option it does not know. The folder is argv[2], hence the count of at least 3.
    if (argc >= 3 && std::strcmp(argv[1], saveHelperFlag) == 0)
        return runSaveHelper(argv[2]);
    // Written out instead of using one of the QTEST_MAIN macros, which leave no room for the
    // helper branch. The application object must exist before the tests ask for
    // applicationFilePath or start a QProcess.
    QCoreApplication app(argc, argv);
    TestMemberFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_memberfiles.moc"
