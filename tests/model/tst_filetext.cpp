// The file and text routines: the open modes on existing and
// missing files, reading every byte, the handle table, splitting on GBK character
// boundaries.
#include "model/filetext.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "support/files.h"
#include "support/texts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace raffle;
using raffle::testing::fileBytes;
using raffle::testing::raw;
using raffle::testing::toList;
using raffle::testing::writeFile;

// Lets a mode be stored as a column value; the macro needs global scope and the type's full name.
Q_DECLARE_METATYPE(raffle::FileMode)

class TestFileText : public QObject {
    Q_OBJECT
private slots:
    void init();

    void modeEffectOnFile_data();
    void modeEffectOnFile();
    void openFailsWithHandleZero_data();
    void openFailsWithHandleZero();
    void readBytesKeepsEveryByte_data();
    void readBytesKeepsEveryByte();
    void handlesShareAFileUntilCloseAll();
    void deleteFileIgnoresMissingFile();

    void splitText_data();
    void splitText();

private:
    // Replaced by init() before every row; destroying the old one removes its folder with all that
    // the last row left there.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the file under test. init() makes its folder but not the file, so each test puts
    // there what it needs.
    QString m_path;
};

void TestFileText::init()
{
    // A folder named partly in characters GBK has no code for: paths reach the file system
    // as their characters, whatever GBK can spell.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The folder has to exist before a test opens anything, because Append is only expected to
    // create the file.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("抽奖한국어")));
    m_path = m_dir->path() + QStringLiteral("/抽奖한국어/会员资料.txt");
}

void TestFileText::modeEffectOnFile_data()
{
    QTest::addColumn<FileMode>("mode");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("expectedRead");
    QTest::addColumn<QByteArray>("expectedFile");

    // Each case starts from ABCDEF (or no file), reads once, then writes "xy".
    QTest::newRow("Read reads from byte 0 and takes no write")
        << FileMode::Read << true << raw("ABCDEF") << raw("ABCDEF");
    // The expected read is empty although the file holds ABCDEF: a handle opened for appending
    // gives nothing to read.
    QTest::newRow("Append writes at the end") << FileMode::Append << true << QByteArray() << raw("ABCDEFxy");
    QTest::newRow("Append creates a missing file") << FileMode::Append << false << QByteArray() << raw("xy");
}

void TestFileText::modeEffectOnFile()
{
    QFETCH(FileMode, mode);
    QFETCH(bool, exists);
    QFETCH(QByteArray, expectedRead);
    QFETCH(QByteArray, expectedFile);
    if (exists)
        QVERIFY(writeFile(m_path, "ABCDEF"));

    OpenFiles files;
    const int handle = openFile(files, pathFromQt(m_path), mode);
    QVERIFY(handle != 0);
    // Checked before the first write, so for a missing file it is the opening in Append mode that
    // must create it.
    QVERIFY(QFile::exists(m_path));
    QCOMPARE(QByteArray::fromStdString(readBytes(files, handle)), expectedRead);
    // The result is not checked here because the Read row refuses the write; the file's bytes
    // afterwards tell whether it took effect.
    writeText(files, handle, "xy");
    writeText(files, handle, ""); // the empty text writes nothing
    // Compared while the handle is still open, so written text must reach the file without waiting
    // for the close. The comparison after closeAllFiles() shows that closing adds nothing.
    QCOMPARE(fileBytes(m_path), expectedFile);
    closeAllFiles(files);
    QCOMPARE(fileBytes(m_path), expectedFile);
}

void TestFileText::openFailsWithHandleZero_data()
{
    QTest::addColumn<QString>("obstacle"); // what stands where the file should be
    QTest::addColumn<int>("mode");

    const QList<std::pair<const char *, FileMode>> modes = {{"Read", FileMode::Read}, {"Append", FileMode::Append}};
    // Each obstacle is tried in both modes, which gives four rows. The mode goes into the table as
    // an int and is turned back into a FileMode in the test.
    for (const auto &[name, mode] : modes) {
        QTest::addRow("a directory in place of the file, %s", name) << "directory" << int(mode);
        QTest::addRow("a regular file in place of the folder, %s", name) << "file-as-folder" << int(mode);
    }
    // Only Read has this row, since Append creates a missing file and so does not fail.
    QTest::newRow("no file, Read") << "missing" << int(FileMode::Read);
}

void TestFileText::openFailsWithHandleZero()
{
    QFETCH(QString, obstacle);
    QFETCH(int, mode);
    QString path = m_path;
    if (obstacle == "directory") {
        QVERIFY(QDir().mkdir(m_path));
    } else if (obstacle == "missing") {
        path = m_path;
    } else {
        QVERIFY(writeFile(m_path, "old"));
        // Asks for a file below a path that is itself a regular file, so no folder can be found
        // there.
        path = m_path + "/x.txt";
    }

    OpenFiles files;
    const int handle = openFile(files, pathFromQt(path), FileMode(mode));
    QCOMPARE(handle, 0);
    // A failed opening must leave no entry in the table.
    QCOMPARE(files.count(), 0);
    // Handle 0 can be passed on without a check: reading gives the empty text, and the write that
    // follows must leave the obstacle as it was.
    QVERIFY(readBytes(files, handle).empty());
    writeText(files, handle, "new");
    if (obstacle == "directory")
        QVERIFY(QFileInfo(m_path).isDir());
    else if (obstacle == "missing")
        QVERIFY(!QFile::exists(m_path)); // reading creates nothing
    else
        QCOMPARE(fileBytes(m_path), raw("old"));
    // Append would create a missing file, but an empty path names none, so this fails as well.
    QCOMPARE(openFile(files, "", FileMode::Append), 0);
}

void TestFileText::readBytesKeepsEveryByte_data()
{
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("an empty file gives the empty text") << QByteArray();
    // clang-format off
    QTest::newRow("NUL ends nothing") << raw("12\r\n\0" "34\r\n");
    // 0x1A is the old end-of-file mark at which text mode reading stops on Windows. The literal is
    // split because a hex escape takes in every hex digit after it and would swallow the 34.
    QTest::newRow("0x1A ends nothing") << raw("12\r\n\x1A" "34\r\n");
    // Split for a like reason: an octal escape takes up to three digits, so the 3 after the first
    // NUL would become part of it.
    QTest::newRow("both, and a NUL last") << raw("1\x1A" "2\0" "3\0");
    // clang-format on
    QTest::newRow("invalid GBK bytes are kept") << raw("\xFF\x80\x81");
}

void TestFileText::readBytesKeepsEveryByte()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(m_path, content));

    OpenFiles files;
    const int handle = openFile(files, pathFromQt(m_path), FileMode::Read);
    QCOMPARE(QByteArray::fromStdString(readBytes(files, handle)), content);
    // Reading must leave the file as it was.
    QCOMPARE(fileBytes(m_path), content);
}

void TestFileText::handlesShareAFileUntilCloseAll()
{
    QVERIFY(writeFile(m_path, "AAAA"));
    OpenFiles files;
    // Opened before the append, so the reader's position is what decides which bytes it gets
    // later.
    const int reader = openFile(files, pathFromQt(m_path), FileMode::Read);
    const int writer = openFile(files, pathFromQt(m_path), FileMode::Append);
    // Two openings of one path give two handles, each with its own mode and entry in the table.
    QVERIFY(reader > 0 && writer > 0 && reader != writer);
    QCOMPARE(files.count(), 2);

    // Reads to the end and leaves the position there, so the next read returns only BB and not
    // AAAABB.
    QCOMPARE(readBytes(files, reader), std::string("AAAA"));
    // writeText() returns an error code, which is false on success.
    QVERIFY(!writeText(files, writer, "BB"));
    QCOMPARE(readBytes(files, reader), std::string("BB")); // the reader sees the append at once

    closeAllFiles(files);
    QCOMPARE(files.count(), 0);
    // A handle from before closeAllFiles reaches nothing, not even a newer file of the same
    // kind opened in the same order.
    const int freshReader = openFile(files, pathFromQt(m_path), FileMode::Read);
    // Same file, same modes and same order as before, the case in which a table that counts from
    // the start again would hand out the old numbers.
    const int freshWriter = openFile(files, pathFromQt(m_path), FileMode::Append);
    for (const int fresh : {freshReader, freshWriter})
        QVERIFY(fresh > 0 && fresh != reader && fresh != writer);
    // The old writer must report a bad descriptor and not reach freshWriter; the file's bytes
    // below confirm that CC went nowhere.
    QCOMPARE(writeText(files, writer, "CC"), std::make_error_code(std::errc::bad_file_descriptor));
    QVERIFY(readBytes(files, reader).empty());
    QCOMPARE(fileBytes(m_path), raw("AAAABB"));
    // A new handle starts at byte 0 whatever earlier readers consumed, so it gets the whole file.
    QCOMPARE(readBytes(files, freshReader), std::string("AAAABB"));
}

void TestFileText::deleteFileIgnoresMissingFile()
{
    QVERIFY(writeFile(m_path, "x"));
    QVERIFY(deleteFile(pathFromQt(m_path)));
    QVERIFY(!QFile::exists(m_path));
    // The second call finds nothing to delete and says so with false; a missing file raises no
    // error.
    QVERIFY(!deleteFile(pathFromQt(m_path)));
}

// Rows for cutting a text into elements. The separator is matched only where a character begins.
// In the bytes 81 41 42 41 43 with separator A, which is 41, the first 41 belongs to the character
// 81 41 and is passed over; the second stands alone and cuts, giving 81 41 42 and 43.
void TestFileText::splitText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QList<QByteArray>>("parts");

    const QByteArray crlf = "\r\n";
    QTest::newRow("the empty text gives no element") << QByteArray() << crlf << QList<QByteArray>{};
    QTest::newRow("A CRLF B gives two") << raw("A\r\nB") << crlf << QList<QByteArray>{"A", "B"};
    QTest::newRow("two separators in a row give an empty element")
        << raw("A\r\n\r\nB") << crlf << QList<QByteArray>{"A", "", "B"};
    QTest::newRow("a leading separator gives an empty first element")
        << raw("\r\nA") << crlf << QList<QByteArray>{"", "A"};
    // A separator ends the element before it and does not open a new one, so A CR LF gives one
    // element. By the same rule a separator alone ends one empty element.
    QTest::newRow("a final separator adds no element") << raw("A\r\n") << crlf << QList<QByteArray>{"A"};
    QTest::newRow("a separator alone gives one empty element") << raw("\r\n") << crlf << QList<QByteArray>{""};
    // A lone LF is only half of the separator, so the text stays in one piece.
    QTest::newRow("bare LF does not separate") << raw("A\nB\n") << crlf << QList<QByteArray>{"A\nB\n"};
    QTest::newRow("GBK characters are kept whole")
        << QByteArray::fromStdString("会员\r\n抽奖"_gbk) << crlf
        << QList<QByteArray>{QByteArray::fromStdString("会员"_gbk), QByteArray::fromStdString("抽奖"_gbk)};
    // 0x81 0x41 is one character whose second byte is "A".
    // clang-format off
    QTest::newRow("a separator inside a character does not cut")
        << raw("\x81" "AB" "A" "C") << QByteArray("A") << QList<QByteArray>{raw("\x81" "AB"), "C"};
    // clang-format on
    QTest::newRow("an invalid byte 0xFF is a character of its own")
        << raw("\xFF\r\n1") << crlf << QList<QByteArray>{raw("\xFF"), "1"};
    // 0x81 would normally take the next byte as its second half. Here the text ends, so it must be
    // kept by itself without reading past the end.
    QTest::newRow("a lead byte at the very end stands alone")
        << raw("1\r\n\x81") << crlf << QList<QByteArray>{"1", raw("\x81")};
}

void TestFileText::splitText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, separator);
    QFETCH(QList<QByteArray>, parts);
    // The qualified name is needed because the test slot splitText() hides the function of that
    // name inside the class.
    QCOMPARE(toList(raffle::splitText(text.toStdString(), separator.toStdString())), parts);
}

// Runs with a core application only, as nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestFileText)
#include "tst_filetext.moc"
