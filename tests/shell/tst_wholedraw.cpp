// One whole draw through the routing table, in virtual time: the mouse on the start
// button runs the power bar, the click launches the spin, the landing announces and
// awards, the banner counts the winner.
#include "support/testprogram.h"

#include "controls/editbox.h"
#include "controls/opaquelabel.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "core/gbk.h"
#include "draw/prizetable.h"
#include "presentation/mp3fixtures.h"
#include "shell/appearance.h"
#include "shell/congratulationwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <QGroupBox>
#include <QtTest>

using namespace raffle;

class TestWholeDraw : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fromTheStartButtonToTheAnnouncement();
};

void TestWholeDraw::initTestCase()
{
    applyAppearance(*qApp);
}

void TestWholeDraw::fromTheStartButtonToTheAnnouncement()
{
    testing::TestProgram test;
    QVERIFY(test.start());
    const QString sounds = test.programFolder.filePath(QStringLiteral("sound"));
    QVERIFY(QDir().mkpath(sounds));
    const PcmFormat music{22050, 1};
    const PcmFormat jingle{48000, 2};
    QVERIFY(testing::makeToneMp3(sounds + QStringLiteral("/恭喜发财.mp3"), 0.2, music.sampleRate, music.channels));
    QVERIFY(testing::makeToneMp3(sounds + QStringLiteral("/中奖.mp3"), 0.2, jingle.sampleRate, jingle.channels));

    MainWindow &window = test.window();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ProgramState &state = test.state();

    // What applying the settings does: the design prizes, one of each, music on.
    loadPrizeTable(window, state);
    window.musicCheckBox->setChecked(true);
    window.musicCheckBox->clicked(true);
    QTRY_VERIFY_WITH_TIMEOUT(!test.audioOutputs.playedFormats().empty(), 10000);
    window.startButton->setEnabled(true);

    // The mouse crosses the background, then rests on the start button: the bar runs.
    QTest::mouseMove(window.windowHandle(), QPoint(700, 650));
    QTest::mouseMove(window.windowHandle(), QPoint(597, 483));
    QVERIFY(window.startButton->hasFocus());
    QCOMPARE(window.powerTimer->period(), 10);
    test.clock.advance(500);
    QCOMPARE(window.powerCover->height(), 100);

    // Watch for the announcement while the spin runs. Virtual time passes in no time at
    // all, but the player runs on its own thread in real time: while the window is up the
    // watcher gives it the real moment it needs to start the jingle, as the two seconds
    // of a real announcement do.
    QRect announcedAt;
    std::string announcement;
    const auto jingleStarted = [&] {
        const auto formats = test.audioOutputs.playedFormats();
        return std::find(formats.begin(), formats.end(), jingle) != formats.end();
    };
    auto watcher = test.clock.createTimer([&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *card = qobject_cast<CongratulationWindow *>(top); card && card->isVisible()) {
                announcedAt = card->geometry();
                announcement = card->messageLabel->caption();
                QDeadlineTimer patience(10000);
                while (!jingleStarted() && !patience.hasExpired())
                    QThread::msleep(5);
            }
        }
    });
    watcher->setPeriod(50);

    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(597, 483));
    QVERIFY(!window.startButton->isEnabled());
    QCOMPARE(window.powerTimer->period(), 0);
    QVERIFY(state.spinStepAngle >= 40 && state.spinStepAngle <= 101);

    // A spin lasts seconds to tens of seconds; the landing adds two.
    for (int second = 0; second < 120 && state.winnerCount == 0 && state.wonPrizeName.empty(); ++second)
        test.clock.advance(1000);
    test.clock.advance(3000);

    // One prize awarded and announced by name.
    QCOMPARE(state.winnerCount, 1);
    int awarded = -1;
    for (int slot = 0; slot < 4; ++slot) {
        if (state.prizeStock[slot] == 0) {
            QCOMPARE(awarded, -1);
            awarded = slot;
            QCOMPARE(window.prizeQuantityBoxes[slot]->gbkText(), std::string("0"));
        } else {
            QCOMPARE(state.prizeStock[slot], 1);
        }
    }
    QVERIFY(awarded >= 0);
    const std::string name = window.prizeNameBoxes[awarded]->gbkText();
    QCOMPARE(state.wonPrizeName, name);
    QCOMPARE(gbk::decode(announcement), gbk::decode("恭喜您获得"_gbk + name + "\r\n感谢您的参与!"_gbk));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(announcedAt, QRect((screen.width() - 450) / 2, (screen.height() - 281) / 2, 450, 281));
    const auto isCard = [](QWidget *w) { return qobject_cast<CongratulationWindow *>(w) != nullptr; };
    const QWidgetList tops = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(tops.cbegin(), tops.cend(), isCard));

    // The banner counts the winner; the start button waits for the next release.
    QCOMPARE(window.bannerLabel->caption(), window.sloganBox->gbkText() + "在您前面已经有1个人中奖"_gbk);
    QCOMPARE(window.bannerLabel->width(), 725);
    QVERIFY(!window.startButton->isEnabled());

    // The music played, the jingle interrupted it, and the music came back after it.
    const auto formats = test.audioOutputs.playedFormats();
    const auto firstJingle = std::find(formats.begin(), formats.end(), jingle);
    QVERIFY(firstJingle != formats.end());
    QVERIFY(firstJingle != formats.begin() && *formats.begin() == music);
    QTRY_VERIFY_WITH_TIMEOUT(test.audioOutputs.playedFormats().size() > std::size_t(firstJingle - formats.begin()) + 1,
                             20000);
    QCOMPARE(test.audioOutputs.playedFormats()[firstJingle - formats.begin() + 1], music);
}

QTEST_MAIN(TestWholeDraw)
#include "tst_wholedraw.moc"
