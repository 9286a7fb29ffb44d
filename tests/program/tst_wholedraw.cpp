// Whole draws through the routing table, in virtual time: the operator's panel, the
// mouse on the start button running the power bar, the click launching the spin, the
// landing announcing and awarding, the banner counting the winners, the release spot or
// the card check freeing the next spin, until the prizes run out.
#include "support/testprogram.h"

#include "controls/animationbox.h"
#include "controls/editbox.h"
#include "controls/memobox.h"
#include "controls/opaquelabel.h"
#include "controls/shapebox.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "core/gbk.h"
#include "draw/prizetableview.h"
#include "model/memberfiles.h"
#include "presentation/mp3fixtures.h"
#include "support/files.h"
#include "windows/appearance.h"
#include "windows/congratulationwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QtTest>

using namespace raffle;
using namespace std::chrono_literals;

class TestWholeDraw : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fromTheStartButtonToTheAnnouncement();
    void everyoneModeUntilThePrizesRunOut();
    void membersModeOneSpinPerCardUntilCleared();
    void aSpinLaunchedDuringTheAnnouncementTurnsAtOnce();
};

namespace {

constexpr QPoint onSettingsSpot{993 + 12, 29 + 12};
constexpr QPoint onReleaseSpot{768 + 44, 568 + 44};
constexpr QPoint onStartButton{597, 483};
constexpr QPoint onBackground{700, 650};

// Starts the program with a seeded generator and its window active, as on the kiosk.
bool startActive(testing::TestProgram &test, std::uint64_t seed)
{
    if (!test.startActive())
        return false;
    test.random.seed(seed);
    return true;
}

void doubleClickAt(MainWindow &window, QPoint at)
{
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, at);
}

// The mouse comes over the start button, rests while the bar runs, and clicks; the spin
// and its landing run to the end. False when the bar did not run or the click launched
// nothing.
bool spinOnce(testing::TestProgram &test, std::chrono::milliseconds rest)
{
    MainWindow &window = test.window();
    QTest::mouseMove(window.windowHandle(), onBackground);
    QTest::mouseMove(window.windowHandle(), onStartButton);
    // The bar runs while the start button holds the focus.
    const bool barRuns = window.powerTimer->period() == 10ms;
    test.clock.advance(rest);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onStartButton);
    if (!barRuns || !window.wheelBox->anythingRotates())
        return false;
    for (int second = 0; second < 120 && window.wheelBox->anythingRotates(); ++second)
        test.clock.advance(1000ms);
    test.clock.advance(100ms);
    return !window.wheelBox->anythingRotates();
}

// A click through the window at the middle of `target`, as a real click arrives: the press
// moves the focus as the target's focus policy says.
void clickThroughWindow(MainWindow &window, QWidget *target)
{
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, target->mapTo(&window, target->rect().center()));
}

// Types a card on the on-screen keypad and confirms it.
void enterCard(MainWindow &window, const QString &digits)
{
    clickThroughWindow(window, window.cardBox);
    QVERIFY(window.keypad->isVisible());
    for (QChar digit : digits)
        clickThroughWindow(window, window.digitKeys[digit.digitValue()]);
    clickThroughWindow(window, window.cardConfirmButton);
}

} // namespace

void TestWholeDraw::initTestCase()
{
    applyAppearance(*qApp);
}

void TestWholeDraw::fromTheStartButtonToTheAnnouncement()
{
    testing::TestProgram test;
    QVERIFY(test.startActive());
    const QString sounds = test.programFolder.filePath(QStringLiteral("sound"));
    QVERIFY(QDir().mkpath(sounds));
    const PcmFormat music{22050, 1};
    const PcmFormat jingle{48000, 2};
    QVERIFY(testing::makeToneMp3(sounds + QStringLiteral("/恭喜发财.mp3"), 0.2, music.sampleRate, music.channels));
    QVERIFY(testing::makeToneMp3(sounds + QStringLiteral("/中奖.mp3"), 0.2, jingle.sampleRate, jingle.channels));

    MainWindow &window = test.window();
    ProgramState &state = test.state();

    // What applying the settings does: the design prizes, one of each, music on.
    test.applyPrizeTable();
    window.musicCheckBox->setChecked(true);
    window.musicCheckBox->clicked(true);
    QTRY_VERIFY_WITH_TIMEOUT(!test.audioOutputs.playedFormats().empty(), 10000);
    window.startButton->setEnabled(true);

    // The mouse crosses the background, then rests on the start button: the bar runs.
    QTest::mouseMove(window.windowHandle(), QPoint(700, 650));
    QTest::mouseMove(window.windowHandle(), QPoint(597, 483));
    QVERIFY(window.startButton->hasFocus());
    QCOMPARE(window.powerTimer->period(), 10ms);
    test.clock.advance(500ms);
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
    watcher->setPeriod(50ms);

    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(597, 483));
    QVERIFY(!window.startButton->isEnabled());
    QCOMPARE(window.powerTimer->period(), 0ms);
    const int launchStep = window.wheelBox->scene().object(state.pointerId)->stepAngle;
    QVERIFY(launchStep >= 40 && launchStep <= 101);

    // A spin lasts seconds to tens of seconds; the landing adds two.
    for (int second = 0; second < 120 && state.winnerCount == 0 && state.wonPrizeName.empty(); ++second)
        test.clock.advance(1000ms);
    test.clock.advance(3000ms);

    // One prize awarded and announced by name.
    QCOMPARE(state.winnerCount, 1);
    int awarded = -1;
    for (int slot = 0; slot < 4; ++slot) {
        if (state.prizes[slot].stock == 0) {
            QCOMPARE(awarded, -1);
            awarded = slot;
            QCOMPARE(window.prizeQuantityBoxes[slot]->gbkText(), std::string("0"));
        } else {
            QCOMPARE(state.prizes[slot].stock, 1);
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

void TestWholeDraw::everyoneModeUntilThePrizesRunOut()
{
    testing::TestProgram test;
    QVERIFY(startActive(test, 20261216));
    MainWindow &window = test.window();
    ProgramState &state = test.state();
    QVERIFY(!window.startButton->isEnabled());

    // The operator sets two prizes of one and leaves the other two at none.
    doubleClickAt(window, onSettingsSpot);
    QVERIFY(window.settingsPanel->isVisible());
    const std::array<std::string, 4> quantities{"1", "0", "1", "0"};
    for (int slot = 0; slot < 4; ++slot)
        window.prizeQuantityBoxes[slot]->setGbkText(quantities[slot]);
    window.sloganBox->setGbkText("Welcome! ");
    QTest::mouseClick(window.applyButton, Qt::LeftButton);
    QVERIFY(window.settingsPanel->isHidden());
    QVERIFY(window.startButton->isEnabled());
    QVERIFY(window.releaseSpot->isVisible());
    QCOMPARE(stockOf(state.prizes), (std::array<std::int32_t, 4>{1, 0, 1, 0}));

    // Draw after draw, each released by the operator, until the end box.
    int draws = 0;
    int winners = 0;
    while (test.messages.shown.empty() && draws < 200) {
        const auto stockBefore = stockOf(state.prizes);
        QVERIFY(spinOnce(test, 20ms * (draws % 9)));
        ++draws;
        QVERIFY(!window.startButton->isEnabled());
        int awardedNow = 0;
        for (int slot = 0; slot < 4; ++slot)
            awardedNow += stockBefore[slot] - state.prizes[slot].stock;
        QVERIFY(awardedNow == 0 || awardedNow == 1);
        winners += awardedNow;
        QCOMPARE(state.winnerCount, winners);
        QCOMPARE(window.bannerLabel->caption(),
                 "Welcome! 在您前面已经有"_gbk + std::to_string(winners) + "个人中奖"_gbk);
        if (!test.messages.shown.empty())
            break;
        // A second click before the release launches nothing.
        QVERIFY(!spinOnce(test, 0ms));
        doubleClickAt(window, onReleaseSpot);
        QVERIFY(window.startButton->isEnabled());
        QCOMPARE(window.powerCover->height(), 200);
        // Slots at "0" read as no prize from the first release on.
        QCOMPARE(window.prizeNameBoxes[1]->gbkText(), "谢谢参与"_gbk);
    }
    QVERIFY2(draws >= 2, "two prizes take at least two draws");
    QCOMPARE(winners, 2);
    QCOMPARE(stockOf(state.prizes), (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    QCOMPARE(test.messages.shown.size(), std::size_t(1));
    QCOMPARE(test.messages.shown[0].text, "抽奖活动已结束.感谢使用!"_gbk);
    // The end hides the release spot for good.
    QVERIFY(window.releaseSpot->isHidden());
}

void TestWholeDraw::membersModeOneSpinPerCardUntilCleared()
{
    testing::TestProgram test;
    QVERIFY(startActive(test, 7));
    MainWindow &window = test.window();
    ProgramState &state = test.state();
    const QString memberFile = qtPath(memberFilePath(state));
    const QString dailyFile = qtPath(dailyFilePath(state));

    // Members mode with two members typed into the panel, five of each prize.
    doubleClickAt(window, onSettingsSpot);
    QTest::mouseClick(window.membersRadio, Qt::LeftButton);
    QVERIFY(window.cardBox->isVisible());
    for (EditBox *quantity : window.prizeQuantityBoxes)
        quantity->setGbkText("5");
    window.memberBox->setFocus();
    QTest::keyClicks(window.memberBox, QStringLiteral("1001"));
    QTest::keyClick(window.memberBox, Qt::Key_Return);
    QTest::keyClicks(window.memberBox, QStringLiteral("2002"));
    QTest::mouseClick(window.applyButton, Qt::LeftButton);
    QCOMPARE(testing::fileBytes(memberFile), QByteArray("1001\r\n2002"));
    QVERIFY(!window.startButton->isEnabled());
    QVERIFY(window.releaseSpot->isHidden());

    // A member's card frees one spin and is recorded before it.
    enterCard(window, QStringLiteral("2002"));
    QVERIFY(test.messages.shown.empty());
    QVERIFY(window.startButton->isEnabled());
    QCOMPARE(testing::fileBytes(dailyFile), QByteArray("2002\r\n"));
    QVERIFY(spinOnce(test, 300ms));
    QVERIFY(!window.startButton->isEnabled());

    // The same card again: turned away, the button stays grey.
    enterCard(window, QStringLiteral("2002"));
    QCOMPARE(test.messages.shown.size(), std::size_t(1));
    QCOMPARE(test.messages.shown[0].text, "尊敬的会员,感谢您勇跃参加我们的活动,明天再来吧:)"_gbk);
    QVERIFY(!window.startButton->isEnabled());
    // A card not on the list is turned away too.
    enterCard(window, QStringLiteral("3003"));
    QCOMPARE(test.messages.shown.size(), std::size_t(2));
    QCOMPARE(test.messages.shown[1].text, "对不起,您不是会员,现在可以办理会员参加抽奖哟:),快来吧!"_gbk);
    QVERIFY(!window.startButton->isEnabled());

    // The operator clears the day's record: the card plays again.
    doubleClickAt(window, onSettingsSpot);
    QCOMPARE(window.memberBox->gbkText(), std::string("1001\r\n2002"));
    QTest::mouseClick(window.clearRecordButton, Qt::LeftButton);
    QVERIFY(!QFile::exists(dailyFile));
    QTest::mouseClick(window.applyButton, Qt::LeftButton);
    enterCard(window, QStringLiteral("2002"));
    QCOMPARE(test.messages.shown.size(), std::size_t(2));
    QVERIFY(window.startButton->isEnabled());
    QVERIFY(spinOnce(test, 100ms));
    QCOMPARE(testing::fileBytes(dailyFile), QByteArray("2002\r\n"));
    QCOMPARE(testing::fileBytes(memberFile), QByteArray("1001\r\n2002"));
}

void TestWholeDraw::aSpinLaunchedDuringTheAnnouncementTurnsAtOnce()
{
    testing::TestProgram test;
    QVERIFY(startActive(test, 99));
    MainWindow &window = test.window();
    doubleClickAt(window, onSettingsSpot);
    for (EditBox *quantity : window.prizeQuantityBoxes)
        quantity->setGbkText("5");
    QTest::mouseClick(window.applyButton, Qt::LeftButton);

    // While the first announcement is up, the operator releases the button and the next
    // participant launches at once; the wheel goes on ticking inside the announcement.
    const AnimationObject &pointer = *window.wheelBox->scene().object(test.state().pointerId);
    bool launched = false;
    int angleAtLaunch = 0;
    bool turnedDuringAnnouncement = false;
    const auto announcing = [] {
        const QWidgetList tops = QApplication::topLevelWidgets();
        return std::any_of(tops.cbegin(), tops.cend(),
                           [](QWidget *w) { return qobject_cast<CongratulationWindow *>(w) && w->isVisible(); });
    };
    bool firstAnnouncementOver = false;
    auto participant = test.clock.createTimer([&] {
        if (!announcing()) {
            firstAnnouncementOver = launched;
            return;
        }
        if (firstAnnouncementOver)
            return;
        if (!launched) {
            launched = true;
            doubleClickAt(window, onReleaseSpot);
            QTest::mouseMove(window.windowHandle(), onBackground);
            QTest::mouseMove(window.windowHandle(), onStartButton);
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onStartButton);
            angleAtLaunch = pointer.angle;
        } else if (pointer.angle != angleAtLaunch) {
            turnedDuringAnnouncement = true;
        }
    });
    participant->setPeriod(100ms);

    QVERIFY(spinOnce(test, 200ms));
    QVERIFY(launched);
    QVERIFY(turnedDuringAnnouncement);
    participant->setPeriod(0ms);
    // The second spin runs to its own landing.
    for (int second = 0; second < 120 && window.wheelBox->anythingRotates(); ++second)
        test.clock.advance(1000ms);
    test.clock.advance(3000ms);
    QVERIFY(!window.wheelBox->anythingRotates());
    QCOMPARE(test.state().winnerCount, 2);
}

QTEST_MAIN(TestWholeDraw)
#include "tst_wholedraw.moc"
