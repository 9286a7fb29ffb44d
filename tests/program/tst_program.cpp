// The program's start, its creation sequence and every way it ends.
#include "support/files.h"
#include "support/testprogram.h"

#include "controls/animationbox.h"
#include "controls/picturebox.h"
#include "controls/silverstyle.h"
#include "controls/smallpicturebutton.h"
#include "core/gbk.h"
#include "model/memberfiles.h"
#include "windows/appearance.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QtTest>

using namespace raffle;

// Runs the program inside the test process and checks how it starts, what its creation sequence
// sets up and which exit code each ending gives. Cases about a running window build a
// testing::TestProgram, call start() and then inspect state, window and recorded message boxes.
// The exit cases hand the program to runProgram instead and compare what it returns. Functions
// ending in _data fill the rows that the test of the same name fetches. The application object,
// working directory and skin outlive a single case, so a case that depends on one of the latter
// two sets it first.
class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startsInAnEmptyFolder();
    void memberFilesStayInAProgramFolderGbkCannotSpell();
    void creationSequenceSkinsSeedsAndSetsUpTheWheel();
    void browserLoadsOnlyAValidAddress_data();
    void browserLoadsOnlyAValidAddress();
    void orderlyEndsExitWithZeroAndWriteNothing_data();
    void orderlyEndsExitWithZeroAndWriteNothing();
    void failedMainWindowEndsWithMinusOne_data();
    void failedMainWindowEndsWithMinusOne();
    void aboutBadgeShowsTheNotice();
};

void TestProgram::initTestCase()
{
    // QTEST_MAIN makes one application for the whole run, so doing this once covers the cases that
    // follow.
    applyAppearance(*qApp);
}

void TestProgram::startsInAnEmptyFolder()
{
    testing::TestProgram test;
    // Step away from any folder an earlier case left current. The currentPath check below then
    // shows that start() itself moved into the program folder.
    QDir::setCurrent(QDir::tempPath());
    QVERIFY(test.start());
    const QString folder = test.programFolder.path();
    QCOMPARE(QDir::currentPath(), folder);
    QCOMPARE(qtPath(test.state().programDirectory), folder);
    // Nothing was read or written beside the program.
    QVERIFY(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    const ProgramState &state = test.state();
    QCOMPARE(stockOf(state.prizes), (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    QVERIFY(state.memberList.empty());
    QVERIFY(state.todayRecord.empty() && state.wonPrizeName.empty() && state.photoImage.isEmpty());
    QCOMPARE(state.winnerCount, 0);
    QCOMPARE(state.powerBar.direction, 0);
    QCOMPARE(state.powerBar.coverHeight, 200);
    QVERIFY(test.startPage.loaded.empty()); // no start address is built in
}

void TestProgram::memberFilesStayInAProgramFolderGbkCannotSpell()
{
    // Runs on early returns too, since a failed QVERIFY leaves the function, so later cases do not
    // inherit a temporary folder as working directory.
    const auto restoreWorkingDirectory = qScopeGuard([] { QDir::setCurrent(QDir::tempPath()); });
    testing::TestProgram test;
    // GBK has no Hangul, so a path that went through GBK on its way to the file system would lose
    // this folder name.
    QVERIFY(test.startIn(u"한국어"_qs));
    const QDir programFolder(test.programFolder.filePath(u"한국어"_qs));
    QCOMPARE(qtPath(test.state().programDirectory), programFolder.path());
    // A working directory elsewhere changes nothing.
    QTemporaryDir pictureFolder;
    QVERIFY(QDir::setCurrent(pictureFolder.path()));

    ProgramState &state = test.state();
    OpenFiles &files = test.program.openFiles();
    // Nothing has been saved yet, so a member file that does not exist has to read as empty text.
    QVERIFY(readMemberText(state, files).text.empty());
    saveMemberText(state, files, "1001\r\n1002", test.clock.localDateTime());
    loadMemberList(state, files);
    QVERIFY(isMember(state, "1002"));
    // isMember and hasTakenPartToday take just the state and no files, so each question follows a
    // load into the state. Here no daily file exists yet, and the card counts as not having
    // played.
    readTodayRecord(state, files);
    QVERIFY(!hasTakenPartToday(state, "1002"));
    recordParticipation(state, files, "1002");
    closeAllFiles(files);
    // Read again after closing, so the answer reflects what recordParticipation left on disk.
    readTodayRecord(state, files);
    QVERIFY(hasTakenPartToday(state, "1002"));
    closeAllFiles(files);

    // The member text is kept byte for byte, without a line break added at the end, while the
    // daily record ends its card with CR LF.
    QCOMPARE(testing::fileBytes(programFolder.filePath(u"会员资料.txt"_qs)), QByteArray("1001\r\n1002"));
    QCOMPARE(testing::fileBytes(programFolder.filePath(u"当天会员.txt"_qs)), QByteArray("1002\r\n"));
    const auto everything = QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden;
    // Hidden entries are listed too, so a stray helper file would fail this. Name order puts 会
    // (U+4F1A) before 当 (U+5F53).
    QCOMPARE(programFolder.entryList(everything, QDir::Name), (QStringList{u"会员资料.txt"_qs, u"当天会员.txt"_qs}));
    QCOMPARE(QDir(pictureFolder.path()).entryList(everything), QStringList());
}

void TestProgram::creationSequenceSkinsSeedsAndSetsUpTheWheel()
{
    // Start from another scheme, so the 3 expected below must come from start() and not from an
    // earlier case.
    enableSkin(0);
    testing::TestProgram test;
    QVERIFY(test.start());
    QCOMPARE(currentSkinScheme(), 3);
    QVERIFY(qobject_cast<SilverStyle *>(QApplication::style()));

    // Seeded once from the millisecond clock.
    RandomGenerator expected;
    // This matches the program's seed as long as the test clock has not moved since start() and
    // nothing has drawn from test.random. A draw added to the creation sequence would shift the
    // two generators apart.
    expected.seed(static_cast<std::uint64_t>(test.clock.now().time_since_epoch().count()));
    // Ten draws out of a million values each make agreement between different seeds practically
    // impossible.
    for (int i = 0; i < 10; ++i)
        QCOMPARE(test.random.drawInclusive(1, 1000000), expected.drawInclusive(1, 1000000));

    // The pointer, alone on the wheel at its design place.
    const auto &objects = test.window().wheelBox->scene().objects();
    // Exactly one object, which also makes objects[0] below a valid access.
    QCOMPARE(int(objects.size()), 1);
    QCOMPARE(test.state().pointerId, 1);
    // QRect takes left, top, width and height, so the pointer covers x 236 to 258 and y 91 to 410.
    QCOMPARE(objects[0].area(), QRect(236, 91, 23, 320));
}

void TestProgram::browserLoadsOnlyAValidAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("empty: nothing") << QString() << false;
    QTest::newRow("web page") << u"http://www.lanxi.example/start.html"_qs << true;
    // Without a scheme this parses as a relative path, not as a web address.
    QTest::newRow("no scheme") << u"www.lanxi.example"_qs << false;
    // The bracket of the IPv6 host is never closed, so the address cannot be parsed.
    QTest::newRow("garbage") << u"http://[::1"_qs << false;
}

void TestProgram::browserLoadsOnlyAValidAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, loaded);
    testing::FakeStartPageLoader loader;
    BrowserView browser;
    // The browser gets a pointer to the loader, which is declared first and so is destroyed after
    // the browser.
    browser.setLoader(&loader);
    browser.navigate(address);
    // Comparing the count also catches an address loaded twice.
    QCOMPARE(loader.loaded.size(), std::size_t(loaded ? 1 : 0));
}

void TestProgram::orderlyEndsExitWithZeroAndWriteNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("escape") << u"escape"_qs;
    QTest::newRow("exit button") << u"exit button"_qs;
    // The value "close" has no branch of its own in the test; it takes the final else.
    QTest::newRow("window closed") << u"close"_qs;
}

void TestProgram::orderlyEndsExitWithZeroAndWriteNothing()
{
    QFETCH(QString, how);
    testing::TestProgram test;
    // A zero timer fires once an event loop runs, which here happens inside runProgram. The window
    // is therefore looked up in the lambda and not before.
    QTimer::singleShot(0, qApp, [&] {
        MainWindow &window = test.window();
        if (how == u"escape") {
            QTest::keyClick(&window, Qt::Key_Escape);
        } else if (how == u"exit button") {
            QTest::mouseClick(window.exitButton, Qt::LeftButton);
        } else {
            window.close();
        }
    });
    // The exit path must not depend on the test harness: end the loop if nothing does.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    // Twenty seconds of real time. The guard is local, so once the case returns it can no longer
    // fire into a later one.
    guard.start(20000);
    QCOMPARE(runProgram(*qApp, test.program), 0);
    QVERIFY(test.messages.shown.empty());
    QVERIFY(test.programFolder.isValid());
    QVERIFY(QDir(test.programFolder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

void TestProgram::failedMainWindowEndsWithMinusOne_data()
{
    QTest::addColumn<bool>("throws");
    QTest::newRow("no window") << false;
    QTest::newRow("creation throws") << true;
}

void TestProgram::failedMainWindowEndsWithMinusOne()
{
    QFETCH(bool, throws);
    VirtualClock clock;
    RandomGenerator random;
    FakeMessageBoxes messages;
    testing::FakeFileDialog chooser;
    testing::FakeSaveDialog exportDialog;
    testing::FakeStartPageLoader startPage;
    testing::RecordingOutputFactory audioOutputs;
    Mp3Player player(audioOutputs);
    testing::FakeCameraSource camera;
    testing::FixedTimeOfDay timeOfDay;
    Services services{clock, random, messages, chooser, exportDialog, startPage, player, camera, timeOfDay};
    // The factory takes the place of normal window creation and fails in one of two ways: an
    // exception, or a null window.
    Program program(services, [throws](Services &) -> std::unique_ptr<MainWindow> {
        if (throws)
            throw std::bad_alloc();
        return nullptr;
    });
    // Both failures must end alike. An exception that escaped runProgram would never reach this
    // comparison.
    QCOMPARE(runProgram(*qApp, program), -1);
    QCOMPARE(messages.shown.size(), std::size_t(1));
    QCOMPARE(messages.shown[0].icon, MessageBoxes::Icon::Critical);
    QVERIFY(!messages.shown[0].text.empty());
}

void TestProgram::aboutBadgeShowsTheNotice()
{
    testing::TestProgram test;
    QVERIFY(test.start());
    MainWindow &window = test.window();
    // The events go to the native window at a position, not to a named widget, so Qt's own hit
    // testing decides what lies under (930, 15). Moving the badge means changing both points.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(930, 15));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(930, 15));
    QCOMPARE(test.messages.shown.size(), std::size_t(1));
    const auto &box = test.messages.shown[0];
    QCOMPARE(box.icon, MessageBoxes::Icon::Information);
    QVERIFY(box.hadParent);
    // The recorded text is GBK bytes and must be decoded before it is compared with a UTF-16
    // literal.
    QVERIFY(gbk::decode(box.text).contains(u"岚溪软件"));
    // The notice must not end or hide the program.
    QVERIFY(window.isVisible());
}

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
