// The music check box, the jingle and the folders their files come from: the data folder
// first, then the program's own.
#include "support/programtestcase.h"

#include "core/filepath.h"
#include "presentation/mp3fixtures.h"
#include "presentation/sounds.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QScopeGuard>
#include <QtTest>

#include <map>

using namespace raffle;
using namespace std::chrono_literals;

namespace {
// Plays short tones made at test time through recorded audio outputs and checks which file was
// chosen, how many passes it got and that silence follows. The two formats serve as fingerprints:
// the tune that should be heard gets one and a decoy elsewhere the other, so the recorded format
// tells which file was read. Tests use the program held in m_test; those that need another program
// folder or data folder put a freshly started one there first. Where only the choice of folder
// matters, the resolved paths are compared and nothing is played.
const PcmFormat musicFormat{22050, 1};
const PcmFormat jingleFormat{48000, 2};
} // namespace

class TestSounds : public testing::ProgramTestCase {
    Q_OBJECT
private slots:
    void initTestCase();
    void pathsStayUnderTheProgramFolder();
    void musicCheckBoxPlaysEndlesslyAndStops();
    void musicComesFromAProgramFolderGbkCannotSpell();
    void jingleComesFromTheProgramFolder();
    void missingFilesAreSilent();
    void soundsComeFromTheFirstFolderThatHoldsThem_data();
    void soundsComeFromTheFirstFolderThatHoldsThem();
    void theDataFoldersJingleIsTheOnePlayed();

private:
    bool makeSound(const QString &folder, const char *name, PcmFormat format);
    // Shared by all the tests: a working directory with decoy tunes in some, the root of an
    // installed layout in others.
    QTemporaryDir m_otherFolder;
};

void TestSounds::initTestCase()
{
    // This slot hides the base class's one of the same name, so the base set-up runs only through
    // this call.
    ProgramTestCase::initTestCase();
    QVERIFY(m_otherFolder.isValid());
}

bool TestSounds::makeSound(const QString &folder, const char *name, PcmFormat format)
{
    // Creates missing parents too, so the installed layouts can pass data and bin folders that do
    // not exist yet.
    QDir(folder).mkpath(QStringLiteral("sound"));
    return testing::makeToneMp3(folder + QStringLiteral("/sound/") + QString::fromUtf8(name), 0.2, format.sampleRate,
                                format.channels);
}

void TestSounds::pathsStayUnderTheProgramFolder()
{
    ProgramState &state = m_test->state();
    const QString programFolder = m_test->programFolder.path();
    QCOMPARE(qtPath(backgroundMusicPath(state)), programFolder + u"/sound/恭喜发财.mp3"_qs);
    QCOMPARE(qtPath(winJinglePath(state)), programFolder + u"/sound/中奖.mp3"_qs);

    // Whatever the working directory becomes, both stay where the program is.
    QDir::setCurrent(m_otherFolder.path());
    QCOMPARE(qtPath(backgroundMusicPath(state)), programFolder + u"/sound/恭喜发财.mp3"_qs);
    QCOMPARE(qtPath(winJinglePath(state)), programFolder + u"/sound/中奖.mp3"_qs);
}

void TestSounds::musicComesFromAProgramFolderGbkCannotSpell()
{
    // The new program is built before the assignment destroys the old one, so both exist for a
    // moment.
    m_test = std::make_unique<testing::TestProgram>();
    // GBK has no Hangul, so a path converted through it on the way to the decoder would no longer
    // name this folder.
    QVERIFY(m_test->startIn(u"한국어"_qs));
    QVERIFY(makeSound(m_test->programFolder.filePath(u"한국어"_qs), "恭喜发财.mp3", musicFormat));
    // The working directory holds a tune of its own, which is not the one played.
    QVERIFY(makeSound(m_otherFolder.path(), "恭喜发财.mp3", jingleFormat));
    QDir::setCurrent(m_otherFolder.path());

    MainWindow &window = m_test->window();
    window.settingsPanel->show();
    // A check box reacts only on its indicator and label, which the default click at the widget's
    // centre can miss; this point is near the left edge.
    QTest::mouseClick(window.musicCheckBox, Qt::LeftButton, {}, QPoint(8, 12));
    QTRY_VERIFY_WITH_TIMEOUT(!m_test->audioOutputs.playedFormats().empty(), 20000);
    QCOMPARE(m_test->audioOutputs.playedFormats().front(), musicFormat);
}

void TestSounds::musicCheckBoxPlaysEndlesslyAndStops()
{
    QVERIFY(makeSound(m_test->programFolder.path(), "恭喜发财.mp3", musicFormat));
    MainWindow &window = m_test->window();
    window.settingsPanel->show();
    QTest::mouseClick(window.musicCheckBox, Qt::LeftButton, {}, QPoint(8, 12));
    QVERIFY(window.musicCheckBox->isChecked());
    // The tune starts again from its beginning at the end: several passes of it.
    QTRY_VERIFY_WITH_TIMEOUT(m_test->audioOutputs.playedFiles().size() >= 3, 20000);
    for (const PcmFormat &format : m_test->audioOutputs.playedFormats())
        QCOMPARE(format, musicFormat);
    // Still playing after the third pass, so the repeat is not a small fixed count.
    QVERIFY(m_test->player.isPlaying());

    QTest::mouseClick(window.musicCheckBox, Qt::LeftButton, {}, QPoint(8, 12));
    QVERIFY(!window.musicCheckBox->isChecked());
    QVERIFY(!m_test->player.isPlaying());
    // Checked without waiting: the output has to be closed by the time the click returns. The list
    // cannot be empty here, as three entries were awaited above.
    const auto files = m_test->audioOutputs.playedFiles();
    QVERIFY(files.back().closed);
}

void TestSounds::jingleComesFromTheProgramFolder()
{
    QVERIFY(makeSound(m_test->programFolder.path(), "中奖.mp3", jingleFormat));
    // A jingle of another format in the working directory, which is elsewhere.
    QVERIFY(makeSound(m_otherFolder.path(), "中奖.mp3", musicFormat));
    QDir::setCurrent(m_otherFolder.path());
    playWinJingle(m_test->state(), m_test->player);
    // One pass, then silence.
    QTRY_VERIFY_WITH_TIMEOUT(!m_test->player.isPlaying(), 20000);
    // The whole list is compared: a second pass would add an entry, and the decoy would show up as
    // 22050 Hz mono.
    const auto formats = m_test->audioOutputs.playedFormats();
    QCOMPARE(formats, std::vector<PcmFormat>{jingleFormat});
}

void TestSounds::missingFilesAreSilent()
{
    MainWindow &window = m_test->window();
    window.settingsPanel->show();
    QTest::mouseClick(window.musicCheckBox, Qt::LeftButton, {}, QPoint(8, 12));
    playWinJingle(m_test->state(), m_test->player);
    applyMusicSetting(window, m_test->state(), m_test->player);
    QTRY_VERIFY_WITH_TIMEOUT(!m_test->player.isPlaying(), 20000);
    // Not playing would also be true after a tune had ended; the empty list shows that no output
    // was ever used.
    QVERIFY(m_test->audioOutputs.playedFiles().empty());
    QVERIFY(m_test->messages.shown.empty());
    // Unticking afterwards is harmless.
    QTest::mouseClick(window.musicCheckBox, Qt::LeftButton, {}, QPoint(8, 12));
    QVERIFY(!m_test->player.isPlaying());
}

// An installed program: its executable in "bin", its sample sounds in the installed sound
// folder relative to it, its data folder elsewhere.
struct InstalledLayout {
    // Keep bin first: members are initialised in declaration order, and installedSounds is
    // computed from bin.
    QString bin, installedSounds, data;
    explicit InstalledLayout(const QString &root)
        : bin(root + u"/bin"_qs),
          installedSounds(QDir::cleanPath(bin + u'/' + QStringLiteral(RAFFLE_INSTALLED_SOUND_FOLDER))),
          data(root + u"/数据"_qs)
    {
    }
};

// Both columns use the keys of soundFolders in the test below, where an unknown name would make
// at() throw.
void TestSounds::soundsComeFromTheFirstFolderThatHoldsThem_data()
{
    QTest::addColumn<QStringList>("holders"); // the folders that hold both files
    QTest::addColumn<QString>("expected");    // the folder both are played from

    QTest::newRow("data folder first") << QStringList{"data", "program", "installed"} << "data";
    QTest::newRow("the data folder over the installed sounds") << QStringList{"data", "installed"} << "data";
    QTest::newRow("then the program's folder") << QStringList{"program", "installed"} << "program";
    QTest::newRow("then the installed sounds") << QStringList{"installed"} << "installed";
    QTest::newRow("none: the data folder's, which plays nothing") << QStringList{} << "data";
}

void TestSounds::soundsComeFromTheFirstFolderThatHoldsThem()
{
    QFETCH(QStringList, holders);
    QFETCH(QString, expected);
    const InstalledLayout layout(m_otherFolder.path());
    // Set before the first check, so it also runs when a QVERIFY returns early. Without it the
    // tunes of one row would stay for the next: "data" from the first row would win in the row
    // that expects "program".
    const auto cleanUp = qScopeGuard([&] {
        QDir(m_otherFolder.path()).removeRecursively();
        QDir().mkpath(m_otherFolder.path());
    });
    QVERIFY(QDir().mkpath(layout.bin));
    // The installed folder holds the files directly, while the other two have them in a "sound"
    // subfolder.
    const std::map<QString, QString> soundFolders{{u"data"_qs, layout.data + u"/sound"_qs},
                                                  {u"program"_qs, layout.bin + u"/sound"_qs},
                                                  {u"installed"_qs, layout.installedSounds}};
    for (const QString &holder : holders) {
        const QString folder = soundFolders.at(holder);
        QVERIFY(QDir().mkpath(folder));
        // One format will do for all, since this test compares paths only.
        for (const char *name : {"恭喜发财.mp3", "中奖.mp3"})
            QVERIFY(testing::makeToneMp3(folder + u'/' + QString::fromUtf8(name), 0.1, 22050, 1));
    }
    // Where the program's folder holds no tune, a folder of the tune's name stands in its
    // place: it is no tune.
    if (!holders.contains(u"program"_qs))
        QVERIFY(QDir().mkpath(layout.bin + u"/sound/恭喜发财.mp3"_qs));

    m_test = std::make_unique<testing::TestProgram>();
    // Only the folder of this executable path has been created; no file named raffle is put there.
    QVERIFY(m_test->program.start(layout.bin + u"/raffle"_qs, pathFromQt(layout.data)));
    const ProgramState &state = m_test->state();
    QCOMPARE(qtPath(backgroundMusicPath(state)), soundFolders.at(expected) + u"/恭喜发财.mp3"_qs);
    QCOMPARE(qtPath(winJinglePath(state)), soundFolders.at(expected) + u"/中奖.mp3"_qs);
}

void TestSounds::theDataFoldersJingleIsTheOnePlayed()
{
    const InstalledLayout layout(m_otherFolder.path());
    const auto cleanUp = qScopeGuard([&] {
        QDir(m_otherFolder.path()).removeRecursively();
        QDir().mkpath(m_otherFolder.path());
    });
    QVERIFY(makeSound(layout.data, "中奖.mp3", jingleFormat));
    // The program folder's jingle is the decoy: had it been chosen, the recorded format would be
    // 22050 Hz mono.
    QVERIFY(makeSound(layout.bin, "中奖.mp3", musicFormat));
    m_test = std::make_unique<testing::TestProgram>();
    QVERIFY(m_test->program.start(layout.bin + u"/raffle"_qs, pathFromQt(layout.data)));

    playWinJingle(m_test->state(), m_test->player);
    QTRY_VERIFY_WITH_TIMEOUT(!m_test->player.isPlaying(), 20000);
    QCOMPARE(m_test->audioOutputs.playedFormats(), std::vector<PcmFormat>{jingleFormat});
}

// The tests click widgets and so need the QApplication this macro creates; the guiless variant
// makes only a QCoreApplication.
QTEST_MAIN(TestSounds)
#include "tst_sounds.moc"
