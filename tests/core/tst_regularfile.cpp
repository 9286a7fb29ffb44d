// Reading a file the operator chose, whatever it turns out to be: only a regular file up
// to the limit gives bytes, and nothing else can make the reader wait or fill the memory.
#include "support/files.h"

#include "core/filepath.h"
#include "core/regularfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <filesystem>

using namespace raffle;
using namespace raffle::testing;

using OptionalBytes = std::optional<QByteArray>;
Q_DECLARE_METATYPE(OptionalBytes)

namespace {

constexpr qint64 limit = 16;

#ifdef _WIN32
// Windows's FIFO: a named pipe whose server end the test holds, with no client writing.
const QString pipeName = QStringLiteral("\\\\.\\pipe\\raffle-regularfile-%1").arg(::GetCurrentProcessId());
#endif

} // namespace

class TestRegularFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void readsOnlyRegularFilesUpToTheLimit_data();
    void readsOnlyRegularFilesUpToTheLimit();

private:
    QString path(const QString &name) const { return QDir::isAbsolutePath(name) ? name : m_dir.filePath(name); }
    QTemporaryDir m_dir;
    bool m_linked = false;
#ifdef _WIN32
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
#endif
};

void TestRegularFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(writeFile(path(QStringLiteral("small")), "picture bytes"));
    QVERIFY(writeFile(path(QStringLiteral("empty")), {}));
    QVERIFY(writeFile(path(QStringLiteral("at limit")), QByteArray(limit, 'x')));
    QVERIFY(writeFile(path(QStringLiteral("over limit")), QByteArray(limit + 1, 'x')));
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
#ifdef _WIN32
    // A symbolic link, not QFile::link's shortcut, which is a file of its own; making one may
    // need a privilege the test does not have.
    std::error_code error;
    std::filesystem::create_symlink(pathFromQt(path(QStringLiteral("small"))), pathFromQt(path(QStringLiteral("link"))),
                                    error);
    m_linked = !error;
    m_pipe = ::CreateNamedPipeW(reinterpret_cast<const wchar_t *>(pipeName.utf16()), PIPE_ACCESS_INBOUND,
                                PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
    QVERIFY(m_pipe != INVALID_HANDLE_VALUE);
#else
    QVERIFY(QFile::link(path(QStringLiteral("small")), path(QStringLiteral("link"))));
    m_linked = true;
    QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);
#endif
}

void TestRegularFile::cleanupTestCase()
{
#ifdef _WIN32
    if (m_pipe != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_pipe);
#endif
}

void TestRegularFile::readsOnlyRegularFilesUpToTheLimit_data()
{
    QTest::addColumn<QString>("name"); // in the temporary folder, or absolute
    QTest::addColumn<OptionalBytes>("expected");

    QTest::newRow("a regular file is read whole") << "small" << OptionalBytes("picture bytes");
    QTest::newRow("an empty file gives no bytes, not a failure") << "empty" << OptionalBytes(QByteArray());
    QTest::newRow("exactly the limit is read") << "at limit" << OptionalBytes(QByteArray(limit, 'x'));
    QTest::newRow("one byte over the limit is refused") << "over limit" << OptionalBytes();
    QTest::newRow("a link to a regular file is followed") << "link" << OptionalBytes("picture bytes");
    QTest::newRow("a missing file") << "missing" << OptionalBytes();
    QTest::newRow("a folder") << "folder" << OptionalBytes();
#ifdef _WIN32
    QTest::newRow("a pipe without a writer is refused at once") << pipeName << OptionalBytes();
    QTest::newRow("a device is refused") << "NUL" << OptionalBytes();
#else
    QTest::newRow("a FIFO without a writer is refused at once") << "fifo" << OptionalBytes();
    QTest::newRow("a device that never ends") << "/dev/zero" << OptionalBytes();
    // Reports size 0, holds far more than 16 bytes: the read itself stops at the limit.
    QTest::newRow("a file whose size the system does not tell") << "/proc/self/status" << OptionalBytes();
#endif
}

void TestRegularFile::readsOnlyRegularFilesUpToTheLimit()
{
    QFETCH(QString, name);
    QFETCH(OptionalBytes, expected);
    if (name == QLatin1String("link") && !m_linked)
        QSKIP("this user may not make symbolic links here");
    const OptionalBytes bytes = readRegularFile(pathFromQt(path(name)), limit);
    QCOMPARE(bytes.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*bytes, *expected);
}

QTEST_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
