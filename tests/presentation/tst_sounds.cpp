// The music check box, the jingle and the program folder their files come from.
#include "support/programtestcase.h"

#include "core/filepath.h"
#include "presentation/mp3fixtures.h"
#include "presentation/sounds.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QtTest>

using namespace raffle;
using namespace std::chrono_literals;

namespace {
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

private:
    bool makeSound(const QString &folder, const char *name, PcmFormat format);
    QTemporaryDir m_otherFolder;
};

void TestSounds::initTestCase()
{
    ProgramTestCase::initTestCase();
    QVERIFY(m_otherFolder.isValid());
}

bool TestSounds::makeSound(const QString &folder, const char *name, PcmFormat format)
{
    QDir(folder).mkpath(QStringLiteral("sound"));
    return testing::makeToneMp3(folder + QStringLiteral("/sound/") + QString::fromUtf8(name), 0.2, format.sampleRate,
                                format.channels);
}

void TestSounds::pathsStayUnderTheProgramFolder()
{
    ProgramState &state = m_test->state();
    const QString programFolder = QDir::toNativeSeparators(m_test->programFolder.path());
    QCOMPARE(qtPath(backgroundMusicPath(state)), programFolder + u"/sound/恭喜发财.mp3"_qs);
    QCOMPARE(qtPath(winJinglePath(state)), programFolder + u"/sound/中奖.mp3"_qs);

    // Whatever the working directory becomes, both stay where the program is.
    QDir::setCurrent(m_otherFolder.path());
    QCOMPARE(qtPath(backgroundMusicPath(state)), programFolder + u"/sound/恭喜发财.mp3"_qs);
    QCOMPARE(qtPath(winJinglePath(state)), programFolder + u"/sound/中奖.mp3"_qs);
}

void TestSounds::musicComesFromAProgramFolderGbkCannotSpell()
{
    m_test = std::make_unique<testing::TestProgram>();
    QVERIFY(m_test->startIn(u"한국어"_qs));
    QVERIFY(makeSound(m_test->programFolder.filePath(u"한국어"_qs), "恭喜发财.mp3", musicFormat));
    // The working directory holds a tune of its own, which is not the one played.
    QVERIFY(makeSound(m_otherFolder.path(), "恭喜发财.mp3", jingleFormat));
    QDir::setCurrent(m_otherFolder.path());

    MainWindow &window = m_test->window();
    window.settingsPanel->show();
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
    QVERIFY(m_test->player.isPlaying());

    QTest::mouseClick(window.musicCheckBox, Qt::LeftButton, {}, QPoint(8, 12));
    QVERIFY(!window.musicCheckBox->isChecked());
    QVERIFY(!m_test->player.isPlaying());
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
    QVERIFY(m_test->audioOutputs.playedFiles().empty());
    QVERIFY(m_test->messages.shown.empty());
    // Unticking afterwards is harmless.
    QTest::mouseClick(window.musicCheckBox, Qt::LeftButton, {}, QPoint(8, 12));
    QVERIFY(!m_test->player.isPlaying());
}

QTEST_MAIN(TestSounds)
#include "tst_sounds.moc"
