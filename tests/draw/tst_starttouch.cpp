// The start button under a finger: the power bar runs while the finger stays down and the
// lift launches. The mouse keeps its own path, and every other control takes a finger as Qt
// makes mouse events of it.
#include "support/programtestcase.h"

#include "controls/animationbox.h"
#include "controls/editbox.h"
#include "controls/opaquelabel.h"
#include "controls/shapebox.h"
#include "controls/statepicturebutton.h"
#include "controls/transparentlabel.h"
#include "draw/startbutton.h"
#include "participation/modes.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QGroupBox>
#include <QPointingDevice>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

using namespace raffle;
using namespace std::chrono_literals;

namespace {

// Window coordinates: the middle of the start button (532, 418, 130 x 130), a place near its
// top-left corner, the bare background beside it and the power cover standing next to it.
constexpr QPoint onStartButton{597, 483};
constexpr QPoint nearStartButtonsCorner{540, 426};
constexpr QPoint onBackground{520, 600};
constexpr QPoint onCover{595, 300};

// One thing a finger, the clock or the system does.
struct Step {
    enum Kind { Press, Move, Lift, Wait, Cancel, MouseTo, LedgerAway };
    Kind kind;
    int finger = 0;
    // Where the finger lands, moves or lifts; a lift without a place lifts where it is.
    std::optional<QPoint> at;
    std::chrono::milliseconds wait{0};
};
using Script = std::vector<Step>;

Step press(int finger, QPoint at)
{
    return {Step::Press, finger, at, {}};
}
Step moveTo(int finger, QPoint at)
{
    return {Step::Move, finger, at, {}};
}
Step lift(int finger, std::optional<QPoint> at = std::nullopt)
{
    return {Step::Lift, finger, at, {}};
}
Step wait(std::chrono::milliseconds time)
{
    return {Step::Wait, 0, std::nullopt, time};
}
Step cancel()
{
    return {Step::Cancel, 0, std::nullopt, {}};
}
// The mouse, on a screen that has both.
Step mouseTo(QPoint at)
{
    return {Step::MouseTo, 0, at, {}};
}
// A shared ledger's server goes away: the button turns grey.
Step ledgerAway()
{
    return {Step::LedgerAway, 0, std::nullopt, {}};
}

// Who makes the mouse events of a touch the platform turns into mouse events itself.
enum class MadeBy { QtFromATouchScreen, TheSystem };

QByteArray digest(const QPixmap &picture)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    return QCryptographicHash::hash(pixels, QCryptographicHash::Sha1).toHex().left(16);
}

} // namespace

Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(MadeBy)

class TestStartTouch : public testing::ProgramTestCase {
    Q_OBJECT
public:
    TestStartTouch() : ProgramTestCase(Start::Active) {}

private slots:
    void init();
    void cleanup();

    void fingerHolds_data();
    void fingerHolds();
    void mouseEventsMadeFromATouchHoldAsATouchDoes_data();
    void mouseEventsMadeFromATouchHoldAsATouchDoes();
    void holdsOfRandomLengthSpreadOverTheWholeBar();
    void mouseHoldRunsAndShowsAsItAlwaysDid();

    void keypadAndCardBoxTakeTaps();
    void hiddenSpotsTakeDoubleTaps();
    void settingsPanelBoxesTakeTaps();

private:
    int coverHeight() { return window().powerCover->height(); }
    const AnimationObject &pointer() { return *window().wheelBox->scene().object(state().pointerId); }
    int launchStep() { return pointer().stepAngle; }
    void moveMouse(QPoint at) { QTest::mouseMove(window().windowHandle(), at); }
    // Launches asked of the program: the mouse's clicks and the fingers' lifts.
    int launches() const { return int(m_clicks->count() + m_lifts->count()); }

    void play(const Script &script);
    void playAsMouseEvents(const Script &script, MadeBy madeBy);
    void touch(Step::Kind kind, int finger, QPoint at);
    void tap(QPoint at);
    void tap(QWidget *widget) { tap(widget->mapTo(&window(), widget->rect().center())); }

    // A touch screen of its own for each test, so that no finger a test left down (a cancelled
    // touch) is still down in the next.
    QPointingDevice *m_screen = nullptr;
    std::optional<QTest::QTouchEventSequence> m_fingers;
    std::map<int, QPoint> m_down;
    std::unique_ptr<QSignalSpy> m_clicks;
    std::unique_ptr<QSignalSpy> m_lifts;
};

void TestStartTouch::init()
{
    QVERIFY(startProgram());
    // Qt drops a move to where the cursor already is; the previous test may have left it on
    // the start button.
    moveMouse(onBackground);
    QCOMPARE(window().childAt(onStartButton), window().startButton);
    QCOMPARE(window().childAt(nearStartButtonsCorner), window().startButton);
    QVERIFY(!window().childAt(onBackground));
    QVERIFY(window().childAt(onCover) != window().startButton && window().childAt(onCover));
    window().startButton->setEnabled(true);

    m_screen = QTest::createTouchDevice();
    m_fingers.emplace(QTest::touchEvent(window().windowHandle(), m_screen, false));
    m_down.clear();
    m_clicks = std::make_unique<QSignalSpy>(window().startButton, &QAbstractButton::clicked);
    m_lifts = std::make_unique<QSignalSpy>(window().startButton, &StatePictureButton::fingerLifted);
}

void TestStartTouch::cleanup()
{
    m_clicks.reset();
    m_lifts.reset();
    m_fingers.reset();
    ProgramTestCase::cleanup();
}

void TestStartTouch::touch(Step::Kind kind, int finger, QPoint at)
{
    // Fingers that stay down are in every touch event the screen sends.
    for (const auto &[down, where] : m_down) {
        if (down != finger)
            m_fingers->stationary(down);
    }
    switch (kind) {
    case Step::Press:
        m_fingers->press(finger, at);
        m_down[finger] = at;
        break;
    case Step::Move:
        m_fingers->move(finger, at);
        m_down[finger] = at;
        break;
    default:
        m_fingers->release(finger, at);
        m_down.erase(finger);
        break;
    }
    m_fingers->commit();
}

void TestStartTouch::play(const Script &script)
{
    for (const Step &step : script) {
        switch (step.kind) {
        case Step::Wait:
            m_test->clock.advance(step.wait);
            break;
        case Step::Cancel: {
            // What the window gets when the system takes the touch away (a gesture of its own,
            // a window of its own coming up).
            QTouchEvent cancelled(QEvent::TouchCancel, m_screen);
            QCoreApplication::sendEvent(window().windowHandle(), &cancelled);
            m_down.clear();
            break;
        }
        case Step::MouseTo:
            moveMouse(*step.at);
            break;
        case Step::LedgerAway:
            showLedgerReachable(window(), state(), false);
            break;
        default:
            touch(step.kind, step.finger, step.at.value_or(m_down[step.finger]));
            break;
        }
    }
}

void TestStartTouch::playAsMouseEvents(const Script &script, MadeBy madeBy)
{
    QWindow *handle = window().windowHandle();
    const QPointingDevice *device =
        madeBy == MadeBy::QtFromATouchScreen ? m_screen : QPointingDevice::primaryPointingDevice();
    const Qt::MouseEventSource source =
        madeBy == MadeBy::QtFromATouchScreen ? Qt::MouseEventSynthesizedByQt : Qt::MouseEventSynthesizedBySystem;
    QPoint where = onBackground;
    for (const Step &step : script) {
        if (step.kind == Step::Wait) {
            m_test->clock.advance(step.wait);
            continue;
        }
        where = step.at.value_or(where);
        const QEvent::Type type = step.kind == Step::Press  ? QEvent::MouseButtonPress
                                  : step.kind == Step::Move ? QEvent::MouseMove
                                                            : QEvent::MouseButtonRelease;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, where, where, handle->mapToGlobal(where), button, buttons, {}, source, device);
        QCoreApplication::sendEvent(handle, &event);
    }
}

void TestStartTouch::tap(QPoint at)
{
    touch(Step::Press, 0, at);
    touch(Step::Lift, 0, at);
}

void TestStartTouch::fingerHolds_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("launched");
    QTest::addColumn<int>("cover");
    QTest::addColumn<bool>("barRuns");

    // The bar steps 2 px every 10 ms from the landing, down from 200 to 0 and up again.
    QTest::newRow("tap: a weak launch") << true << Script{press(0, onStartButton), wait(100ms), lift(0)} << 1 << 180
                                        << false;
    QTest::newRow("hold of a second: the whole scale")
        << true << Script{press(0, onStartButton), wait(1000ms), lift(0)} << 1 << 0 << false;
    QTest::newRow("hold of 1.5 s: down and half up again")
        << true << Script{press(0, onStartButton), wait(1500ms), lift(0)} << 1 << 100 << false;
    QTest::newRow("finger still down: the bar runs on")
        << true << Script{press(0, onStartButton), wait(700ms)} << 0 << 60 << true;
    QTest::newRow("finger wanders on the button")
        << true << Script{press(0, onStartButton), wait(200ms), moveTo(0, nearStartButtonsCorner), wait(200ms), lift(0)}
        << 1 << 120 << false;
    QTest::newRow("slides off onto the background")
        << true << Script{press(0, onStartButton), wait(300ms), moveTo(0, onBackground), wait(300ms), lift(0)} << 0
        << 200 << false;
    QTest::newRow("slides off onto the power cover")
        << true << Script{press(0, onStartButton), wait(300ms), moveTo(0, onCover), wait(300ms), lift(0)} << 0 << 200
        << false;
    QTest::newRow("slides off and back before lifting")
        << true << Script{press(0, onStartButton),  wait(300ms), moveTo(0, onBackground),
                          moveTo(0, onStartButton), wait(300ms), lift(0)}
        << 0 << 200 << false;
    QTest::newRow("lifts off the button in its last move")
        << true << Script{press(0, onStartButton), wait(300ms), lift(0, onBackground)} << 0 << 200 << false;
    QTest::newRow("second finger on the button changes nothing") << true << Script{press(0, onStartButton),
                                                                                   wait(200ms),
                                                                                   press(1, nearStartButtonsCorner),
                                                                                   wait(200ms),
                                                                                   lift(1),
                                                                                   wait(100ms),
                                                                                   lift(0)}
                                                                 << 1 << 100 << false;
    QTest::newRow("first finger lifts while a second stays") << true << Script{press(0, onStartButton),
                                                                               wait(200ms),
                                                                               press(1, nearStartButtonsCorner),
                                                                               wait(100ms),
                                                                               lift(0),
                                                                               wait(100ms),
                                                                               lift(1)}
                                                             << 1 << 140 << false;
    QTest::newRow("second finger on the background changes nothing") << true
                                                                     << Script{press(0, onStartButton),
                                                                               wait(200ms),
                                                                               press(1, onBackground),
                                                                               wait(100ms),
                                                                               moveTo(1, onBackground + QPoint(20, 0)),
                                                                               wait(100ms),
                                                                               lift(1),
                                                                               wait(100ms),
                                                                               lift(0)}
                                                                     << 1 << 100 << false;
    QTest::newRow("finger on the background, then one on the button") << true << Script{press(0, onBackground),
                                                                                        wait(100ms),
                                                                                        press(1, onStartButton),
                                                                                        wait(300ms),
                                                                                        lift(1),
                                                                                        wait(100ms),
                                                                                        lift(0)}
                                                                      << 1 << 140 << false;
    QTest::newRow("mouse over the background takes the bar from the finger")
        << true
        << Script{press(0, onStartButton), wait(300ms), mouseTo(onBackground + QPoint(0, 10)), wait(100ms), lift(0)}
        << 0 << 200 << false;
    QTest::newRow("ledger away under the finger")
        << true << Script{press(0, onStartButton), wait(300ms), ledgerAway(), wait(100ms), lift(0)} << 0 << 200
        << false;
    QTest::newRow("touch cancelled by the system")
        << true << Script{press(0, onStartButton), wait(300ms), cancel(), wait(100ms)} << 0 << 200 << false;
    QTest::newRow("touch during the spin") << true << Script{press(0, onStartButton), wait(300ms), lift(0), wait(100ms),
                                                             press(0, onStartButton), wait(300ms), lift(0)}
                                           << 1 << 140 << false;
    QTest::newRow("grey button") << false << Script{press(0, onStartButton), wait(300ms), lift(0)} << 0 << 200 << false;
}

void TestStartTouch::fingerHolds()
{
    QFETCH(bool, enabled);
    QFETCH(Script, script);
    QFETCH(int, launched);
    QFETCH(int, cover);
    QFETCH(bool, barRuns);
    window().startButton->setEnabled(enabled);

    play(script);

    QCOMPARE(launches(), launched);
    QCOMPARE(m_clicks->count(), 0);
    QCOMPARE(pointer().rotationActive, launched > 0);
    const bool ledgerAway =
        std::any_of(script.begin(), script.end(), [](const Step &step) { return step.kind == Step::LedgerAway; });
    QCOMPARE(window().startButton->isEnabled(), enabled && launched == 0 && !ledgerAway);
    QCOMPARE(coverHeight(), cover);
    QCOMPARE(window().powerTimer->period(), barRuns ? 10ms : 0ms);
    QCOMPARE(window().startButton->hasFocus(), barRuns);
    if (!enabled)
        QCOMPARE(state().powerBar.direction, 0);
}

void TestStartTouch::mouseEventsMadeFromATouchHoldAsATouchDoes_data()
{
    QTest::addColumn<MadeBy>("madeBy");
    QTest::addColumn<Script>("script");
    QTest::addColumn<int>("launched");
    QTest::addColumn<int>("cover");
    QTest::addColumn<bool>("barRuns");

    for (const auto &[by, name] : {std::pair{MadeBy::QtFromATouchScreen, "by Qt from a touch screen"},
                                   std::pair{MadeBy::TheSystem, "by the system"}}) {
        QTest::addRow("%s: tap", name) << by << Script{press(0, onStartButton), wait(100ms), lift(0)} << 1 << 180
                                       << false;
        QTest::addRow("%s: hold", name) << by << Script{press(0, onStartButton), wait(1200ms), lift(0)} << 1 << 40
                                        << false;
        QTest::addRow("%s: still down", name) << by << Script{press(0, onStartButton), wait(300ms)} << 0 << 140 << true;
        QTest::addRow("%s: slides off", name)
            << by << Script{press(0, onStartButton), wait(300ms), moveTo(0, onCover), wait(100ms), lift(0)} << 0 << 200
            << false;
        QTest::addRow("%s: slides off and back", name)
            << by << Script{press(0, onStartButton),  wait(300ms), moveTo(0, onBackground),
                            moveTo(0, onStartButton), wait(100ms), lift(0)}
            << 0 << 200 << false;
        QTest::addRow("%s: lifts off the button", name)
            << by << Script{press(0, onStartButton), wait(300ms), lift(0, onBackground)} << 0 << 200 << false;
    }
}

void TestStartTouch::mouseEventsMadeFromATouchHoldAsATouchDoes()
{
    QFETCH(MadeBy, madeBy);
    QFETCH(Script, script);
    QFETCH(int, launched);
    QFETCH(int, cover);
    QFETCH(bool, barRuns);

    playAsMouseEvents(script, madeBy);

    QCOMPARE(launches(), launched);
    QCOMPARE(m_clicks->count(), 0);
    QCOMPARE(pointer().rotationActive, launched > 0);
    QCOMPARE(coverHeight(), cover);
    QCOMPARE(window().powerTimer->period(), barRuns ? 10ms : 0ms);
    QCOMPARE(window().startButton->hasFocus(), barRuns);
}

void TestStartTouch::holdsOfRandomLengthSpreadOverTheWholeBar()
{
    // Participants hold from a tenth of a second to a little over two, a whole round of the bar.
    std::mt19937 participants(20270105);
    std::uniform_int_distribution<int> holdLength(100, 2100);
    constexpr int holds = 1000;
    std::array<int, 101> byStrength{};
    for (int hold = 0; hold < holds; ++hold) {
        // The operator frees the next turn, which empties the bar.
        releaseStartButton(window(), state(), m_test->program.ledger());
        QVERIFY(window().startButton->isEnabled());
        touch(Step::Press, 0, onStartButton);
        m_test->clock.advance(std::chrono::milliseconds(holdLength(participants)));
        touch(Step::Lift, 0, onStartButton);
        QCOMPARE(launches(), hold + 1);
        QVERIFY(pointer().rotationActive);
        ++byStrength[std::size_t(coverHeight() / 2)];
        // The needle is let rest: the holds measure the bar, not the spin.
        window().wheelBox->scene().object(state().pointerId)->rotationActive = false;
    }

    // Every tenth of the scale is reached about as often as the others, and no strength takes
    // more than a few launches in a hundred (each would take one in a hundred if all were alike).
    for (int tenth = 0; tenth < 10; ++tenth) {
        const auto first = byStrength.begin() + tenth * 10;
        const int launches = std::accumulate(first, first + 10, 0);
        QVERIFY2(launches >= holds / 20, qPrintable(QStringLiteral("tenth %1: %2").arg(tenth).arg(launches)));
    }
    const int most = *std::max_element(byStrength.begin(), byStrength.end());
    QVERIFY2(most <= holds / 25, qPrintable(QString::number(most)));
}

void TestStartTouch::mouseHoldRunsAndShowsAsItAlwaysDid()
{
    // Recorded from the mouse's own path: the mouse rests on the button, presses, drags off
    // and back on and lets go; then the background takes the bar back.
    m_test->random.seed(20270105);
    QWindow *handle = window().windowHandle();
    std::vector<int> heights;
    QByteArrayList pictures;
    const auto run = [&](int samples) {
        for (int sample = 0; sample < samples; ++sample) {
            m_test->clock.advance(70ms);
            heights.push_back(coverHeight());
        }
    };
    const auto show = [&] { pictures << digest(window().startButton->grab()); };

    show();
    moveMouse(onStartButton);
    show();
    run(5);
    QTest::mousePress(handle, Qt::LeftButton, {}, onStartButton);
    show();
    run(5);
    QTest::mouseMove(handle, onBackground);
    run(5);
    QTest::mouseMove(handle, nearStartButtonsCorner);
    run(5);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, nearStartButtonsCorner);
    show();
    heights.push_back(launchStep());
    run(2);
    moveMouse(onBackground);
    heights.push_back(coverHeight());
    show();

    // Resting 5 x 70 ms, pressed, dragged off (the button keeps the mouse, so the bar runs
    // on), back on; the launch's step; frozen; emptied by the background.
    const std::vector<int> recordedHeights{186, 172, 158, 144, 130, 116, 102, 88, 74,  60, 46, 32,
                                           18,  4,   10,  24,  38,  52,  66,  80, 101, 80, 80, 200};
    QCOMPARE(heights, recordedHeights);
    // Normal, hover, pressed (the hover picture), grey after the launch and with the mouse gone.
    const QByteArrayList recordedPictures{"64b7a3f0a8ce3d23", "39e149415fdfd1d6", "39e149415fdfd1d6",
                                          "9d6f03d6956a19f4", "9d6f03d6956a19f4"};
    QCOMPARE(pictures, recordedPictures);
    QCOMPARE(launches(), 1);
}

void TestStartTouch::keypadAndCardBoxTakeTaps()
{
    window().cardBox->show();
    tap(window().cardBox);
    QVERIFY(window().keypad->isVisible());
    QVERIFY(window().cardBox->hasFocus());

    for (const int digit : {1, 0, 0, 7})
        tap(window().digitKeys[digit]);
    QCOMPARE(window().cardBox->gbkText(), std::string("1007"));
    tap(window().clearKey);
    QCOMPARE(window().cardBox->gbkText(), std::string());
}

void TestStartTouch::hiddenSpotsTakeDoubleTaps()
{
    // A single tap on a spot does nothing; a second one in quick succession is a double-click.
    const QPoint onSettingsSpot = window().settingsSpot->geometry().center();
    tap(onSettingsSpot);
    QVERIFY(!window().settingsPanel->isVisible());
    tap(onSettingsSpot);
    QVERIFY(window().settingsPanel->isVisible());
    tap(onSettingsSpot);
    tap(onSettingsSpot);
    QVERIFY(!window().settingsPanel->isVisible());

    // The release spot frees a launched turn with an empty bar.
    window().releaseSpot->show();
    touch(Step::Press, 0, onStartButton);
    m_test->clock.advance(500ms);
    touch(Step::Lift, 0, onStartButton);
    QVERIFY(!window().startButton->isEnabled());
    QCOMPARE(coverHeight(), 100);
    const QPoint onReleaseSpot = window().releaseSpot->geometry().center();
    tap(onReleaseSpot);
    tap(onReleaseSpot);
    QVERIFY(window().startButton->isEnabled());
    QCOMPARE(coverHeight(), 200);
}

void TestStartTouch::settingsPanelBoxesTakeTaps()
{
    const QPoint onSettingsSpot = window().settingsSpot->geometry().center();
    tap(onSettingsSpot);
    tap(onSettingsSpot);
    QVERIFY(window().settingsPanel->isVisible());

    tap(window().sloganBox);
    QVERIFY(window().sloganBox->hasFocus());
    const bool music = window().musicCheckBox->isChecked();
    tap(window().musicCheckBox);
    QCOMPARE(window().musicCheckBox->isChecked(), !music);
    // Choosing members shows the card entry at once.
    tap(window().membersRadio);
    QVERIFY(window().membersRadio->isChecked());
    QVERIFY(window().cardBox->isVisible());
}

QTEST_MAIN(TestStartTouch)
#include "tst_starttouch.moc"
