// Where the kiosk keeps its files: beside a portable copy of the program, in the user's data
// home for an installed one, or where --data-dir says.
#include "support/files.h"
#include "support/readonly.h"

#include "core/datafolder.h"
#include "core/filepath.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <optional>

using namespace raffle;
using namespace raffle::testing;

namespace {

// The environment variable's value, or nullopt when it is not set; set back by restore().
struct SavedVariable {
    // Only the pointer is kept, so the name must outlive this object; the string literals passed
    // below do.
    const char *name;
    // Keeps "not set" apart from "set to an empty value", which a plain QByteArray would merge.
    std::optional<QByteArray> value;

    explicit SavedVariable(const char *variable)
        : name(variable), value(qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt)
    {
    }
    // There is no destructor that does this: whoever saves a variable must arrange the call, as
    // the scope guard in userDataHomeFollowsXdgDataHome() does.
    void restore() const
    {
        // A variable that was not set is removed again rather than left behind as an empty one.
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
};

#ifdef _WIN32
// Windows itself: a folder the process may write in under Wine, and a system folder.
const QString systemFolder = QDir::fromNativeSeparators(qEnvironmentVariable("SystemRoot"));
#else
// An absolute path, so it serves as a program folder without being placed under the temporary
// folder, and also as the target of "link to bin".
const QString systemFolder = QStringLiteral("/usr/bin");
#endif

} // namespace

class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row, so every row starts with an empty temporary folder.
    void init();
    void choosesTheFolderForTheProgramsPlace_data();
    void choosesTheFolderForTheProgramsPlace();
    void userDataHomeFollowsXdgDataHome_data();
    void userDataHomeFollowsXdgDataHome();
    void makesTheFolderOrSaysWhyNot_data();
    void makesTheFolderOrSaysWhyNot();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Optional so that init() can replace the folder; a QTemporaryDir cannot be assigned to.
    std::optional<QTemporaryDir> m_dir;
};

void TestDataFolder::init()
{
    // Destroys the previous row's QTemporaryDir first, which removes its files, and then makes a
    // new folder.
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
}

void TestDataFolder::choosesTheFolderForTheProgramsPlace_data()
{
    QTest::addColumn<QString>("program");   // the program folder: in the temporary folder, or absolute
    QTest::addColumn<bool>("protect");      // the program folder read-only during the choice
    QTest::addColumn<QString>("requested"); // --data-dir: relative to the temporary folder, or empty
    QTest::addColumn<QString>("expected");  // "program", "home" (its "raffle" folder) or the requested one

    QTest::newRow("a writable program folder keeps the files") << "program" << false << ""
                                                               << "program";
    QTest::newRow("a read-only program folder sends them to the data home") << "program" << true << ""
                                                                            << "home";
    // Nothing creates "gone", so the program folder does not exist when the choice is made.
    QTest::newRow("a program folder gone sends them to the data home") << "gone" << false << ""
                                                                       << "home";
    // Root can write in a system folder, so a write test alone would choose it; this row needs the
    // place itself to be refused.
    QTest::newRow("a system folder never keeps them, even for root") << systemFolder << false << ""
                                                                     << "home";
    // The link lies in the writable temporary folder, so only following it to its target shows
    // that it is a system folder.
    QTest::newRow("nor a link to a system folder") << "link to bin" << false << ""
                                                   << "home";
    QTest::newRow("the requested folder wins over a writable program folder") << "program" << false << "kiosk"
                                                                              << "kiosk";
    QTest::newRow("and over a read-only one") << "program" << true << "kiosk"
                                              << "kiosk";
    // Neither "a" nor "kiosk" exists, so the dots have to be resolved without finding those
    // folders on disk.
    QTest::newRow("a requested path is tidied") << "program" << false << "a/../kiosk/."
                                                << "kiosk";
}

void TestDataFolder::choosesTheFolderForTheProgramsPlace()
{
    QFETCH(QString, program);
    QFETCH(bool, protect);
    QFETCH(QString, requested);
    QFETCH(QString, expected);

    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("program")));
#ifdef _WIN32
    // A symbolic link, not QFile::link's shortcut, which is a file; making one may need a
    // privilege the test does not have.
    std::error_code linkError;
    // The error_code overload reports a failure instead of throwing, so rows that do not use the
    // link still run without it.
    std::filesystem::create_directory_symlink(pathFromQt(systemFolder), pathFromQt(path(QStringLiteral("link to bin"))),
                                              linkError);
    if (linkError && program == QLatin1String("link to bin"))
        QSKIP("this user may not make symbolic links here");
#else
    QVERIFY(QFile::link(systemFolder, path(QStringLiteral("link to bin"))));
#endif
    // The system folder is absolute and stays as it is; "program" becomes the folder of that name
    // inside the temporary one.
    const QString programFolder = QDir::isAbsolutePath(program) ? program : path(program);
    const std::filesystem::path home = pathFromQt(path(QStringLiteral("home")));
    // A relative --data-dir is taken against the working directory.
    const QString workingDirectory = QDir::currentPath();
    // Set up before the directory changes: a failing QVERIFY returns from the function at once,
    // and later rows must not inherit this working directory.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(workingDirectory); });
    QVERIFY(QDir::setCurrent(m_dir->path()));

    std::filesystem::path chosen;
    {
        // The block ends the protection's lifetime right after the choice, before the checks below
        // and before the temporary folder is removed.
        std::optional<WriteProtection> protection;
        if (protect) {
            protection.emplace(QStringList{path(QStringLiteral("program"))}, QStringList{m_dir->path()});
#ifdef _WIN32
            if (!protection->active())
                QSKIP("the system lets this user create files in a read-only folder");
#else
            // Fails rather than skips: without protection the folder would still be writable, and
            // the row would test nothing it claims to.
            QVERIFY2(protection->active(), "the program folder cannot be made read-only here");
#endif
        }
        chosen = chooseDataFolder(pathFromQt(programFolder), pathFromQt(requested), home);
    }

    // For "home" the choice adds its own "raffle" folder, giving <temporary>/home/raffle; a
    // requested folder is used without it, so "kiosk" gives <temporary>/kiosk.
    const std::filesystem::path want = expected == u"program" ? pathFromQt(programFolder)
                                       : expected == u"home"  ? home / "raffle"
                                                              : pathFromQt(path(expected));
    QCOMPARE(qtPath(chosen), qtPath(want));
    // The "kiosk" rows pass a relative path, so the result must already be bound to the working
    // directory and not change meaning when that changes later.
    QVERIFY(chosen.is_absolute());
    // Choosing creates nothing.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("home"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("kiosk"))));
}

void TestDataFolder::userDataHomeFollowsXdgDataHome_data()
{
    // An optional column, because unset and empty are separate rows even though both must lead to
    // the same default.
    QTest::addColumn<std::optional<QString>>("xdgDataHome"); // nullopt: not set
    QTest::addColumn<QString>("expected");                   // "~" stands for $HOME

#ifdef _WIN32
    // %LOCALAPPDATA% in its place, and the profile's AppData/Local without it.
    QTest::newRow("an absolute LOCALAPPDATA") << std::optional<QString>(u"D:/kiosk data"_qs) << "D:/kiosk data";
    QTest::newRow("unset") << std::optional<QString>() << "~/AppData/Local";
    QTest::newRow("empty") << std::optional<QString>(u""_qs) << "~/AppData/Local";
    QTest::newRow("a relative one is ignored") << std::optional<QString>(u"data"_qs) << "~/AppData/Local";
#else
    // Used as given, blank included and with no "raffle" added; that name is appended by
    // chooseDataFolder().
    QTest::newRow("an absolute XDG_DATA_HOME") << std::optional<QString>(u"/srv/kiosk data"_qs) << "/srv/kiosk data";
    QTest::newRow("unset") << std::optional<QString>() << "~/.local/share";
    QTest::newRow("empty") << std::optional<QString>(u""_qs) << "~/.local/share";
    QTest::newRow("a relative one is ignored, as XDG says") << std::optional<QString>(u"data"_qs) << "~/.local/share";
#endif
}

void TestDataFolder::userDataHomeFollowsXdgDataHome()
{
    QFETCH(std::optional<QString>, xdgDataHome);
    QFETCH(QString, expected);

#ifdef _WIN32
    const SavedVariable savedXdg("LOCALAPPDATA");
    const SavedVariable savedHome("USERPROFILE");
#else
    const SavedVariable savedXdg("XDG_DATA_HOME");
    const SavedVariable savedHome("HOME");
#endif
    // Registered before either variable is changed, so a failed comparison cannot leave a changed
    // environment to the next row.
    const auto restore = qScopeGuard([&] {
        savedXdg.restore();
        savedHome.restore();
    });
#ifdef _WIN32
    // Qt asks Windows for the profile folder, whatever the environment says.
    const QString home = QDir::homePath();
#else
    // A home with non-ASCII letters, so the path must survive the way from the environment's bytes
    // to a file name. The folder is not created; only its name matters.
    const QString home = path(u"用户"_qs);
    qputenv(savedHome.name, QFile::encodeName(home));
#endif
    if (xdgDataHome)
        qputenv(savedXdg.name, QFile::encodeName(*xdgDataHome));
    else
        qunsetenv(savedXdg.name);

    // The replacement works on a copy. "~/.local/share" becomes the home followed by
    // "/.local/share", while an absolute expectation has no "~" and stays as it is.
    QCOMPARE(qtPath(userDataHome()), QString(expected).replace(u'~', home));
}

void TestDataFolder::makesTheFolderOrSaysWhyNot_data()
{
    QTest::addColumn<QString>("folder"); // in the temporary folder
    QTest::addColumn<bool>("made");

    // None of the three levels exists yet, so making only the last one would fail.
    QTest::newRow("a missing folder with missing parents") << ".local/share/raffle" << true;
    QTest::newRow("a folder already there") << "there" << true;
    QTest::newRow("a file in its place") << "file" << false;
    QTest::newRow("a file in a parent's place") << "file/raffle" << false;
}

void TestDataFolder::makesTheFolderOrSaysWhyNot()
{
    QFETCH(QString, folder);
    QFETCH(bool, made);
    // All three are made for every row, so a call that damages something other than its own folder
    // is noticed too.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("there")));
    QVERIFY(writeFile(path(QStringLiteral("there/kept")), "kept"));
    QVERIFY(writeFile(path(QStringLiteral("file")), "a file"));

    // An error_code converts to false when there is no error, hence the negation in the first
    // check.
    const std::error_code error = makeDataFolder(pathFromQt(path(folder)));

    QCOMPARE(!error, made);
    // The report and the disk must agree: a file in the way exists but is no folder, so existence
    // alone would not do here.
    QCOMPARE(QFileInfo(path(folder)).isDir(), made);
    // Nothing in the way is touched.
    QCOMPARE(readFile(path(QStringLiteral("file"))), QByteArray("a file"));
    // The file inside proves that an existing folder was kept and not emptied or made anew.
    QCOMPARE(readFile(path(QStringLiteral("there/kept"))), QByteArray("kept"));
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
