// The power bar beside the start button and the launch of a spin.
#include "support/programtestcase.h"

#include "controls/animationbox.h"
#include "controls/editbox.h"
#include "controls/opaquelabel.h"
#include "controls/statepicturebutton.h"
#include "draw/startbutton.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace raffle;
using namespace std::chrono_literals;

namespace {

// Window coordinates: the middle of the start button, the bare background beside it and
// the power cover standing next to it.
constexpr QPoint onStartButton{597, 483};
constexpr QPoint onBackground{520, 600};
constexpr QPoint onCover{595, 300};

} // namespace

class TestStartButton : public testing::ProgramTestCase {
    Q_OBJECT
public:
    TestStartButton() : ProgramTestCase(Start::Active) {}

private slots:
    void init();

    void barRunsDownAndUpWhileTheButtonHoldsTheFocus();
    void focusArrivalKeepsTheCoverWhereItWas();
    void launchDrawsFromTheCoverHeight_data();
    void launchDrawsFromTheCoverHeight();
    void clickInTheFirstTickSeesAnEmptyBar();
    void launchFreezesTheCoverUntilTheBackgroundResetsIt();
    void backgroundStopsTheBarAndTheNextArrivalRestartsIt();
    void movingOntoANeighbourLeavesTheBarRunning();
    void resetHandsTheFocusToTheOpenSettingsPanel();
    void disabledStartButtonCannotStartTheBar();

private:
    int coverHeight() { return window().powerCover->height(); }
    void setCover(int height)
    {
        state().powerBar.coverHeight = height;
        showPowerBar(window(), state());
    }
    // The pointer's step angle: the launch's draw until the first notification.
    int launchStep() { return window().wheelBox->scene().object(state().pointerId)->stepAngle; }
    void moveMouse(QPoint windowPosition) { QTest::mouseMove(window().windowHandle(), windowPosition); }
};

void TestStartButton::init()
{
    QVERIFY(startProgram());
    MainWindow &w = window();
    // Qt drops a move to where the cursor already is; the previous test may have left it
    // on the start button.
    moveMouse(onBackground);

    QVERIFY(!w.childAt(onBackground));
    QCOMPARE(w.childAt(onStartButton), w.startButton);
    QVERIFY(w.childAt(onCover) != w.startButton && w.childAt(onCover));
    // Another part enables the start button once someone may draw.
    w.startButton->setEnabled(true);
}

void TestStartButton::barRunsDownAndUpWhileTheButtonHoldsTheFocus()
{
    QCOMPARE(coverHeight(), 200);
    QCOMPARE(state().powerBar.direction, 0);
    moveMouse(onStartButton);
    QVERIFY(window().startButton->hasFocus());
    QCOMPARE(window().powerTimer->period(), 10ms);
    QCOMPARE(state().powerBar.direction, 1);

    for (int tick = 1; tick <= 100; ++tick) {
        m_test->clock.advance(10ms);
        QCOMPARE(coverHeight(), 200 - 2 * tick);
        QCOMPARE(state().powerBar.direction, tick < 100 ? 1 : 2);
    }
    for (int tick = 1; tick <= 100; ++tick) {
        m_test->clock.advance(10ms);
        QCOMPARE(coverHeight(), 2 * tick);
        QCOMPARE(state().powerBar.direction, tick < 100 ? 2 : 1);
    }
    // And round again.
    m_test->clock.advance(10ms);
    QCOMPARE(coverHeight(), 198);
}

void TestStartButton::focusArrivalKeepsTheCoverWhereItWas()
{
    // A launch froze the cover at 100; the button is enabled again without a pass over
    // the background in between.
    setCover(100);
    state().powerBar.direction = 2;
    moveMouse(onStartButton);
    QCOMPARE(coverHeight(), 100);
    QCOMPARE(state().powerBar.direction, 1);
    m_test->clock.advance(10ms);
    QCOMPARE(coverHeight(), 98);
}

void TestStartButton::launchDrawsFromTheCoverHeight_data()
{
    QTest::addColumn<int>("cover");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::newRow("full bar: 40 .. 201") << 0 << 40 << 201;
    QTest::newRow("half bar: 40 .. 101") << 100 << 40 << 101;
    QTest::newRow("bound just above 40: 40 .. 41") << 160 << 40 << 41;
    QTest::newRow("bound below 40 turns round: 39 .. 40") << 162 << 39 << 40;
    QTest::newRow("empty bar: 1 .. 40") << 200 << 1 << 40;
}

void TestStartButton::launchDrawsFromTheCoverHeight()
{
    QFETCH(int, cover);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    MainWindow &w = window();
    m_test->random.seed(20240611);
    const AnimationObject *pointer = w.wheelBox->scene().object(state().pointerId);
    QVERIFY(pointer);

    int least = 1000;
    int most = -1000;
    for (int launch = 0; launch < 2000; ++launch) {
        w.startButton->setEnabled(true);
        w.powerTimer->setPeriod(10ms);
        setCover(cover);

        startSpin(w, state(), m_test->random);

        const int angle = pointer->stepAngle;
        QVERIFY2(angle >= lowest && angle <= highest, qPrintable(QString::number(angle)));
        least = std::min(least, angle);
        most = std::max(most, angle);
        QCOMPARE(w.powerTimer->period(), 0ms);
        QCOMPARE(coverHeight(), cover);
        QVERIFY(!w.startButton->isEnabled());
        // The pointer turns by the drawn angle every 10 ms, with neither total nor deadline.
        QVERIFY(pointer->rotationActive && pointer->rotatePicture);
        QCOMPARE(pointer->stepAngle, angle);
        QCOMPARE(pointer->interval, 10ms);
        QCOMPARE(pointer->totalLeft, 0);
        QVERIFY(!pointer->stopDeadline);
        QCOMPARE(pointer->lastStepTime, m_test->clock.now());
    }
    QCOMPARE(least, lowest);
    QCOMPARE(most, highest);
}

void TestStartButton::clickInTheFirstTickSeesAnEmptyBar()
{
    moveMouse(onStartButton);
    m_test->clock.advance(9ms);
    QTest::mouseClick(window().windowHandle(), Qt::LeftButton, {}, onStartButton);

    QCOMPARE(coverHeight(), 200);
    QVERIFY(launchStep() >= 1 && launchStep() <= 40);
    QCOMPARE(window().powerTimer->period(), 0ms);
    QVERIFY(!window().startButton->isEnabled());
    QVERIFY(window().wheelBox->scene().object(state().pointerId)->rotationActive);
}

void TestStartButton::launchFreezesTheCoverUntilTheBackgroundResetsIt()
{
    // In the members mode the card box stands visible beside the start button.
    window().cardBox->show();
    moveMouse(onStartButton);
    m_test->clock.advance(1000ms); // 100 ticks: the cover is down to 0
    QCOMPARE(coverHeight(), 0);
    QTest::mouseClick(window().windowHandle(), Qt::LeftButton, {}, onStartButton);
    QVERIFY(launchStep() >= 40 && launchStep() <= 201);
    QVERIFY(!window().startButton->isEnabled());
    // Disabling the button does not pass the focus on to the next control in the chain:
    // the card box would open its keypad.
    QVERIFY(!QApplication::focusWidget());

    // Frozen: neither time nor the disabled button moves it.
    m_test->clock.advance(500ms);
    moveMouse(onStartButton + QPoint(5, 5));
    m_test->clock.advance(500ms);
    QCOMPARE(coverHeight(), 0);

    moveMouse(onBackground);
    QCOMPARE(coverHeight(), 200);
    QCOMPARE(window().powerTimer->period(), 0ms);
}

void TestStartButton::backgroundStopsTheBarAndTheNextArrivalRestartsIt()
{
    QSignalSpy gained(window().startButton, &StatePictureButton::focusGained);
    moveMouse(onStartButton);
    m_test->clock.advance(300ms);
    QCOMPARE(coverHeight(), 140);

    moveMouse(onBackground);
    QCOMPARE(window().powerTimer->period(), 0ms);
    QCOMPARE(coverHeight(), 200);
    QVERIFY(!window().startButton->hasFocus());
    m_test->clock.advance(300ms);
    QCOMPARE(coverHeight(), 200);

    moveMouse(onStartButton);
    QCOMPARE(gained.count(), 2);
    QCOMPARE(window().powerTimer->period(), 10ms);
    m_test->clock.advance(10ms);
    QCOMPARE(coverHeight(), 198);
}

void TestStartButton::movingOntoANeighbourLeavesTheBarRunning()
{
    QSignalSpy gained(window().startButton, &StatePictureButton::focusGained);
    moveMouse(onStartButton);
    m_test->clock.advance(100ms);
    moveMouse(onCover);
    m_test->clock.advance(100ms);
    QCOMPARE(coverHeight(), 160);
    QCOMPARE(window().powerTimer->period(), 10ms);

    // Back on the button: it still has the focus, so the bar goes on from where it is.
    moveMouse(onStartButton);
    QCOMPARE(gained.count(), 1);
    m_test->clock.advance(10ms);
    QCOMPARE(coverHeight(), 158);
}

void TestStartButton::resetHandsTheFocusToTheOpenSettingsPanel()
{
    window().settingsPanel->show();
    moveMouse(onStartButton);
    QVERIFY(window().startButton->hasFocus());
    moveMouse(onBackground);
    QVERIFY(window().applyButton->hasFocus());
}

void TestStartButton::disabledStartButtonCannotStartTheBar()
{
    window().startButton->setEnabled(false);
    moveMouse(onStartButton);
    QTest::mouseClick(window().windowHandle(), Qt::LeftButton, {}, onStartButton);
    m_test->clock.advance(500ms);
    QCOMPARE(window().powerTimer->period(), 0ms);
    QCOMPARE(coverHeight(), 200);
    QCOMPARE(state().powerBar.direction, 0);
    QCOMPARE(launchStep(), 0);
    QVERIFY(!window().wheelBox->scene().object(state().pointerId)->rotationActive);
}

QTEST_MAIN(TestStartButton)
#include "tst_startbutton.moc"
