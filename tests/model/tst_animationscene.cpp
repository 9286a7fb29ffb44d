// The animation scene: its objects, the move rule, the automatic rotation with its timing
// and notifications, restarts, the total angle, the hit test and the dirty areas.
#include "model/animationscene.h"
#include "model/rotation.h"
#include "support/letterpictures.h"

#include <QtTest>

using namespace raffle;
using namespace raffle::testing;
using namespace std::chrono_literals;

namespace {

// The scene takes every time as an argument; here they count from the clock's zero.
constexpr Clock::time_point t0{};

// One call of the position handler, kept so that a test can compare the complete sequence of
// calls. The defaulted equality is what lets QCOMPARE compare two lists of these, so a missing,
// extra or reordered notification fails as surely as a wrong coordinate.
struct Moved {
    int id, left, top;
    bool operator==(const Moved &) const = default;
};

} // namespace

// Qt Test runs the private slots as test functions and pairs a slot ending in _data with the one
// of the same name, so both names must change together. The functions share no fields: each test
// builds its own scene, which keeps identifiers starting from 1 and leaves no handler or dirty
// area behind for the next.
class TestAnimationScene : public QObject {
    Q_OBJECT
private slots:
    void objectsTakeIdentifiersInOrderOfAdding();

    void moveRuleComparesTruncatedPlaces_data();
    void moveRuleComparesTruncatedPlaces();
    void stepNotifiesWhenThePlaceChanges_data();
    void stepNotifiesWhenThePlaceChanges();
    void notificationDrivenSpinEnds_data();
    void notificationDrivenSpinEnds();
    void stepsFollowClockReadings();
    void deadlineIsTestedBeforeTheStep();
    void stopIsNotifiedOnceAndKeepsThePose();
    void restartReplacesTimingAndDeadline();
    void restartFromTheHandlerKeepsTheTicksStepTime();
    void eachObjectReadsTheClockInItsTurn();
    void totalAngleStopsTheRotation_data();
    void totalAngleStopsTheRotation();
    void switchingRotationOnTurnsAtOnce();
    void objectsThatCannotTurnStayStill();

    void hitTest_data();
    void hitTest();

    void dirtyAreasAreTheOldAndNewPlaces();
};

// Identifiers start at 1, which leaves 0 free to mean no object. The second object has a null
// picture and still receives an identifier. Its design angle of -30 is stored as 330, so later
// comparisons can rely on the normalised form.
void TestAnimationScene::objectsTakeIdentifiersInOrderOfAdding()
{
    AnimationScene scene;
    QImage needle(3, 4, QImage::Format_ARGB32);
    needle.fill(Qt::red);
    QCOMPARE(scene.addObject({needle, 0}, 236, 91), 1);
    QCOMPARE(scene.addObject({QImage(), -30}, 274, 333), 2);

    const AnimationObject *pointer = scene.object(1);
    // QVERIFY leaves the test function on failure, so the dereferences below are not reached with
    // a null pointer.
    QVERIFY(pointer);
    QVERIFY(pointer->hasPicture());
    QVERIFY(pointer->visible);
    QCOMPARE(pointer->area(), QRect(236, 91, 3, 4));
    QVERIFY(!pointer->rotatePicture);

    const AnimationObject *marker = scene.object(2);
    QVERIFY(!marker->hasPicture());
    QCOMPARE(marker->angle, 330);
    // Lookups on both sides of the valid range, 0 and one past the last identifier, give null
    // instead of a neighbouring object.
    QVERIFY(!scene.object(0));
    QVERIFY(!scene.object(3));
}

void TestAnimationScene::moveRuleComparesTruncatedPlaces_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("notified");
    QTest::addColumn<QPoint>("reported");
    QTest::newRow("within the same whole pixel: silent")
        << QPointF(10.2, 20.7) << QPointF(10.9, 20.1) << false << QPoint();
    QTest::newRow("into the next column: the truncated place")
        << QPointF(10.9, 20.5) << QPointF(11.1, 20.5) << true << QPoint(11, 20);
    QTest::newRow("only the row changes") << QPointF(3, 3) << QPointF(3, 4.5) << true << QPoint(3, 4);
    QTest::newRow("toward zero, not down: -0.5 and 0.4 share column 0")
        << QPointF(-0.5, 5) << QPointF(0.4, 5) << false << QPoint();
    QTest::newRow("-1.2 truncates to -1") << QPointF(0.5, 5) << QPointF(-1.2, 5) << true << QPoint(-1, 5);
}

void TestAnimationScene::moveRuleComparesTruncatedPlaces()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(bool, notified);
    QFETCH(QPoint, reported);
    AnimationScene scene;
    const int id = scene.addObject({pictureFromRows({"ab", "cd"}), 0}, from.x(), from.y());
    const QRect before = scene.object(id)->area();
    // Adding an object marks its area dirty, so that area is taken here; otherwise the comparison
    // at the end would also see it in the silent rows.
    scene.takeDirty();
    QList<Moved> moves;
    scene.setPositionChangedHandler([&](int movedId, int left, int top) { moves.append({movedId, left, top}); });

    // The return value and the handler must agree: true goes with exactly one notification, false
    // with none.
    QCOMPARE(scene.moveObject(id, to.x(), to.y()), notified);
    QCOMPARE(scene.object(id)->left, to.x()); // stored exactly either way
    QCOMPARE(scene.object(id)->top, to.y());
    const QList<Moved> expected = notified ? QList<Moved>{{id, reported.x(), reported.y()}} : QList<Moved>{};
    QCOMPARE(moves, expected);
    // The picture is 2 by 2 pixels, so a reported move dirties that square at the old and at the
    // new truncated place. A silent move leaves nothing to repaint, even though the stored
    // fraction has changed.
    const QRegion expectedDirty = notified ? QRegion(before) + QRect(reported, QSize(2, 2)) : QRegion();
    QCOMPARE(scene.takeDirty(), expectedDirty);
}

// A step turns the picture about its centre, so the top left corner moves when the size of the
// drawn box changes. Where the sizes before and after are equal the corner stays, and the rows
// record whether the step is still notified.
void TestAnimationScene::stepNotifiesWhenThePlaceChanges_data()
{
    QTest::addColumn<int>("startAngle");
    QTest::addColumn<int>("step");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<bool>("notified");
    // The pointer-sized picture at (236, 91), turned to the start angle in place, then
    // one step.
    QTest::newRow("1 degree from upright moves left") << 0 << 1 << QPoint(233, 91) << true;
    // The pivot is (236 + 23/2, 91 + 320/2) = (247, 251) with whole-number halves. Lying down, the
    // picture is 320 by 23 with halves 160 and 11, which gives the corner (87, 240).
    QTest::newRow("quarter turn from upright lies down") << 0 << 90 << QPoint(87, 240) << true;
    QTest::newRow("half turn keeps the place, notified anyway (mended)") << 0 << 180 << QPoint(236, 91) << true;
    QTest::newRow("half turn from 37, notified anyway (mended)") << 37 << 180 << QPoint(236, 91) << true;
    // Going from 45 to 135 degrees changes only the sign of the cosine, so the box keeps its size
    // and the corner stays at (236, 91). The handler is still called, with the unchanged place.
    QTest::newRow("90 from 45 keeps the place, notified anyway (mended)") << 45 << 90 << QPoint(236, 91) << true;
    QTest::newRow("-90 from 315 keeps the place, notified anyway (mended)") << 315 << -90 << QPoint(236, 91) << true;
    QTest::newRow("full turn keeps the place, notified anyway (mended)") << 0 << 360 << QPoint(236, 91) << true;
    // The angles 80 and 100 lie evenly about 90, so their boxes are equal and the corner stays.
    // Unlike the quarter, half and full turns above, such a step is not notified; code driven by
    // notifications can't count on one per step.
    QTest::newRow("even step 80 to 100 mirrors the size: silent") << 80 << 20 << QPoint(236, 91) << false;
    QTest::newRow("even step 10 to 350 mirrors the size: silent") << 10 << -20 << QPoint(236, 91) << false;
}

void TestAnimationScene::stepNotifiesWhenThePlaceChanges()
{
    QFETCH(int, startAngle);
    QFETCH(int, step);
    QFETCH(QPoint, place);
    QFETCH(bool, notified);

    AnimationScene scene;
    const int id = scene.addObject({pointerSizedPicture(), startAngle}, 236, 91);
    QList<Moved> moves;
    scene.setPositionChangedHandler([&](int movedId, int left, int top) { moves.append({movedId, left, top}); });
    // Starting draws the picture at its start angle and keeps the corner, not the centre. The
    // pivot of the later step therefore comes from the turned size, which is why the check below
    // uses rotatedSize at the start angle instead of 23 by 320.
    QVERIFY(scene.startAutoRotate(id, step, 10ms, t0));
    QCOMPARE(scene.object(id)->area().topLeft(), QPoint(236, 91)); // turned at once, not moved
    scene.tick(t0 + 10ms);

    const AnimationObject &pointer = *scene.object(id);
    QCOMPARE(pointer.angle, normalisedAngle(startAngle + step));
    QCOMPARE(pointer.area().topLeft(), place);
    QCOMPARE(pointer.drawn.size(), rotatedSize({23, 320}, pointer.angle));
    // The pivot, the drawn picture's centre with halves truncated, stays put.
    auto half = [](QSize size) { return QPoint(size.width() / 2, size.height() / 2); };
    // Both sides halve whole numbers. Halving in floating point would disagree by half a pixel for
    // odd sizes such as 23.
    QCOMPARE(place + half(pointer.drawn.size()), QPoint(236, 91) + half(rotatedSize({23, 320}, startAngle)));
    const QList<Moved> expected = notified ? QList<Moved>{{id, place.x(), place.y()}} : QList<Moved>{};
    QCOMPARE(moves, expected);
}

void TestAnimationScene::notificationDrivenSpinEnds_data()
{
    QTest::addColumn<int>("startAngle");
    QTest::addColumn<int>("launch");
    QTest::newRow("launch of 180: every step keeps the place") << 0 << 180;
    QTest::newRow("launch of 90 from 45") << 45 << 90;
    QTest::newRow("launch of 200 slows through 180") << 10 << 200;
}

// With a launch of 180 the interval grows with each notification while the step falls, and the
// step reaches 1 with the interval at 189 ms. The next notification makes the interval 190 ms and
// sets the 50 ms deadline. The deadline comes well before another step, so it ends the spin
// without a further restart.
void TestAnimationScene::notificationDrivenSpinEnds()
{
    // The program's spin answers every notification by slowing down one degree and
    // lengthening the interval, and ends with a short deadline once at 1 degree. Steps
    // that keep the place would leave it stuck without the mended notification.
    QFETCH(int, startAngle);
    QFETCH(int, launch);
    AnimationScene scene;
    const int id = scene.addObject({pointerSizedPicture(), startAngle}, 236, 91);
    Clock::time_point now = t0;
    int step = launch;
    std::chrono::milliseconds interval = 10ms;
    int stops = 0;
    // The handler restarts the rotation of the object whose step is being reported, so the scene
    // has to accept startAutoRotate from inside a tick. It reads the same clock variable that the
    // loop below advances.
    scene.setPositionChangedHandler([&](int, int, int) {
        ++interval;
        if (step > 1)
            scene.startAutoRotate(id, --step, interval, now);
        else
            scene.startAutoRotate(id, 1, interval, now, 0, 50ms);
    });
    scene.setRotationStoppedHandler([&](int) { ++stops; });
    scene.startAutoRotate(id, launch, interval, now);
    // The limit on simulated time turns a stuck spin into a failed check instead of an endless
    // loop. The spin needs far less: for a launch of 180 the intervals from 10 to 189 ms add up to
    // about 18 seconds.
    for (; stops == 0 && now < t0 + 10min; now += 5ms)
        scene.tick(now);
    QCOMPARE(stops, 1);
    QCOMPARE(step, 1);
}

// A step falls due when a full interval has passed since the last one, the boundary included: with
// a start at 1000 ms and an interval of 10 ms, 1009 does nothing and 1010 turns.
void TestAnimationScene::stepsFollowClockReadings()
{
    AnimationScene scene;
    const int id = scene.addObject({pointerSizedPicture(), 0}, 236, 91);
    scene.startAutoRotate(id, 3, 10ms, t0 + 1000ms);
    scene.tick(t0 + 1009ms);
    QCOMPARE(scene.object(id)->angle, 0);
    scene.tick(t0 + 1010ms);
    QCOMPARE(scene.object(id)->angle, 3);
    // A late tick makes one step, not the steps it missed, and times the next from itself.
    scene.tick(t0 + 1047ms);
    QCOMPARE(scene.object(id)->angle, 6);
    scene.tick(t0 + 1056ms);
    QCOMPARE(scene.object(id)->angle, 6);
    scene.tick(t0 + 1057ms);
    QCOMPARE(scene.object(id)->angle, 9);
}

// When both fall due in one tick the stop wins: the angle stays 0 and the position handler stays
// silent. A step made first would leave the object 5 degrees further than its deadline allows.
void TestAnimationScene::deadlineIsTestedBeforeTheStep()
{
    AnimationScene scene;
    const int id = scene.addObject({pointerSizedPicture(), 0}, 236, 91);
    int moves = 0, stops = 0;
    scene.setPositionChangedHandler([&](int, int, int) { ++moves; });
    scene.setRotationStoppedHandler([&](int) { ++stops; });
    scene.startAutoRotate(id, 5, 10ms, t0, 0, 10ms);
    scene.tick(t0 + 10ms); // the step and the deadline fall due together
    QCOMPARE(stops, 1);
    QCOMPARE(moves, 0);
    QCOMPARE(scene.object(id)->angle, 0);
}

// The quarter turn at 10 ms is followed by the deadline at 15 ms. The ticks at 20 and 100 ms,
// where further steps would have been due, must neither turn the object nor repeat the stop
// notification.
void TestAnimationScene::stopIsNotifiedOnceAndKeepsThePose()
{
    AnimationScene scene;
    const int id = scene.addObject({pointerSizedPicture(), 0}, 236, 91);
    QList<int> stopped;
    scene.setRotationStoppedHandler([&](int stoppedId) { stopped.append(stoppedId); });
    scene.startAutoRotate(id, 90, 10ms, t0, 0, 15ms);
    scene.tick(t0 + 10ms);
    scene.tick(t0 + 15ms);
    scene.tick(t0 + 20ms);
    scene.tick(t0 + 100ms);
    QCOMPARE(stopped, QList<int>{id});

    const AnimationObject &pointer = *scene.object(id);
    // Stopping clears the timing but not the pose. The last step time is back at t0 although the
    // step ran at 10 ms, while the angle, the turned picture and its corner stay as that step left
    // them, so the object doesn't jump when it stops.
    QVERIFY(!pointer.rotationActive);
    QCOMPARE(pointer.stepAngle, 0);
    QCOMPARE(pointer.interval, 0ms);
    QCOMPARE(pointer.lastStepTime, t0);
    QCOMPARE(pointer.totalLeft, 0);
    QVERIFY(!pointer.stopDeadline);
    QCOMPARE(pointer.angle, 90);
    QVERIFY(pointer.rotatePicture);
    QCOMPARE(pointer.drawn.size(), QSize(320, 23));
    QCOMPARE(pointer.area().topLeft(), QPoint(87, 240));
}

// A restart outside a notification counts both the interval and the deadline from its own time: 15
// + 20 gives the step at 35 and 15 + 30 the stop at 45. Timing from the last step, at 10, would
// already turn the object at 30. The angle carries on from 1 to 3.
void TestAnimationScene::restartReplacesTimingAndDeadline()
{
    AnimationScene scene;
    const int id = scene.addObject({pointerSizedPicture(), 0}, 236, 91);
    int stops = 0;
    scene.setRotationStoppedHandler([&](int) { ++stops; });
    scene.startAutoRotate(id, 1, 10ms, t0, 0, 50ms);
    scene.tick(t0 + 10ms);
    QCOMPARE(scene.object(id)->angle, 1);

    scene.startAutoRotate(id, 2, 20ms, t0 + 15ms, 0, 30ms); // deadline 45, next step at 35
    scene.tick(t0 + 30ms);                                  // the old interval would step here
    QCOMPARE(scene.object(id)->angle, 1);
    scene.tick(t0 + 35ms);
    QCOMPARE(scene.object(id)->angle, 3);
    scene.tick(t0 + 44ms);
    QCOMPARE(stops, 0);
    scene.tick(t0 + 45ms); // the old deadline was 50
    QCOMPARE(stops, 1);
    QCOMPARE(scene.object(id)->angle, 3);
}

// The handler passes 13 ms as the time, but the step being reported belongs to the tick at 10 ms
// and that time is kept. The new interval does apply, so the next step is due at 10 + 11 = 21 ms
// and not at 24. A slow handler therefore doesn't stretch the rhythm.
void TestAnimationScene::restartFromTheHandlerKeepsTheTicksStepTime()
{
    AnimationScene scene;
    const int id = scene.addObject({pointerSizedPicture(), 0}, 236, 91);
    // As the spin does: restart from inside the notification, with a clock that has moved on.
    scene.setPositionChangedHandler([&](int, int, int) { scene.startAutoRotate(id, 1, 11ms, t0 + 13ms); });
    scene.startAutoRotate(id, 1, 10ms, t0);
    scene.tick(t0 + 10ms);
    QCOMPARE(scene.object(id)->lastStepTime, t0 + 10ms);
    QCOMPARE(scene.object(id)->interval, 11ms);
    scene.tick(t0 + 20ms);
    QCOMPARE(scene.object(id)->angle, 1);
    scene.tick(t0 + 21ms);
    QCOMPARE(scene.object(id)->angle, 2);
}

void TestAnimationScene::eachObjectReadsTheClockInItsTurn()
{
    // The first object's handler takes 100 ms; the second object, later in the list,
    // sees the time after it and stops on its deadline in the same tick.
    AnimationScene scene;
    const int first = scene.addObject({pointerSizedPicture(), 0}, 236, 91);
    const int second = scene.addObject({pointerSizedPicture(), 0}, 100, 91);
    Clock::time_point clock = t0;
    QList<int> stopped;
    scene.setPositionChangedHandler([&](int, int, int) { clock += 100ms; });
    scene.setRotationStoppedHandler([&](int id) { stopped.append(id); });
    scene.startAutoRotate(first, 1, 10ms, t0);
    scene.startAutoRotate(second, 1, 10ms, t0, 0, 50ms);
    clock = t0 + 10ms;
    // This form of tick takes a function and asks it for the time. The first object reads 10 ms
    // and steps, its handler moves the clock to 110 ms, and the second object reads 110, past its
    // deadline of 50. With one reading for the whole tick the second would step to 1 and not stop.
    scene.tick([&] { return clock; });
    QCOMPARE(scene.object(first)->angle, 1);
    QCOMPARE(scene.object(second)->angle, 0);
    QCOMPARE(stopped, QList<int>{second});
}

// The total is used up by the size of the step, whatever its direction, and is tested after the
// step. With 30 and 100, three steps leave 10 over, so a fourth is made and the object ends at
// 120. With -30 the three steps end at -90, stored as 270.
void TestAnimationScene::totalAngleStopsTheRotation_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("finalAngle");
    QTest::newRow("90 in steps of 30") << 30 << 90 << 3 << 90;
    QTest::newRow("a negative step counts its size") << -30 << 90 << 3 << 270;
    QTest::newRow("the step that overshoots is made") << 30 << 100 << 4 << 120;
}

void TestAnimationScene::totalAngleStopsTheRotation()
{
    QFETCH(int, step);
    QFETCH(int, total);
    QFETCH(int, steps);
    QFETCH(int, finalAngle);
    AnimationScene scene;
    const int id = scene.addObject({pointerSizedPicture(), 0}, 236, 91);
    int stops = 0;
    scene.setRotationStoppedHandler([&](int) { ++stops; });
    scene.startAutoRotate(id, step, 10ms, t0, total);
    for (int i = 1; i <= steps; ++i) {
        // Checked before each tick, this rules out an early stop; the check after the loop shows
        // that the stop comes in the same tick as the last step.
        QCOMPARE(stops, 0);
        scene.tick(t0 + 10ms * i);
    }
    QCOMPARE(stops, 1);
    scene.tick(t0 + 10ms * steps + 100ms);
    QCOMPARE(stops, 1);
    QCOMPARE(scene.object(id)->angle, finalAngle);
}

// The design angle is only a number until rotation is switched on: the 90 degree object is first
// drawn upright at 23 by 320. Switching on redraws it at 320 by 23 with the same corner and
// without a notification, as the corner has not moved.
void TestAnimationScene::switchingRotationOnTurnsAtOnce()
{
    AnimationScene scene;
    const int turned = scene.addObject({pointerSizedPicture(), 90}, 236, 91);
    const int upright = scene.addObject({pointerSizedPicture(), 0}, 236, 91);
    QCOMPARE(scene.object(turned)->drawn.size(), QSize(23, 320)); // design angle not drawn yet
    int moves = 0;
    scene.setPositionChangedHandler([&](int, int, int) { ++moves; });
    scene.startAutoRotate(turned, 1, 10ms, t0);
    scene.startAutoRotate(upright, 1, 10ms, t0);
    QCOMPARE(scene.object(turned)->drawn.size(), QSize(320, 23));
    QCOMPARE(scene.object(turned)->area().topLeft(), QPoint(236, 91));
    QCOMPARE(scene.object(upright)->drawn.size(), QSize(23, 320));
    QCOMPARE(moves, 0);
}

// Two kinds of stillness are told apart. An unknown identifier or an object without a picture is
// refused with false and left unchanged. A zero step or a hidden object is accepted with true, yet
// later ticks leave its angle alone.
void TestAnimationScene::objectsThatCannotTurnStayStill()
{
    AnimationScene scene;
    const int pointer = scene.addObject({pointerSizedPicture(), 0}, 236, 91);
    const int marker = scene.addObject({QImage(), 42}, 225, 97);
    const int hidden = scene.addObject({pointerSizedPicture(), 0}, 10, 10);
    scene.object(hidden)->visible = false;

    QVERIFY(!scene.startAutoRotate(99, 1, 10ms, t0));
    QVERIFY(!scene.startAutoRotate(0, 1, 10ms, t0));
    QVERIFY(!scene.startAutoRotate(marker, 1, 10ms, t0));
    QVERIFY(!scene.object(marker)->rotationActive);
    QVERIFY(!scene.object(marker)->rotatePicture);

    QVERIFY(scene.startAutoRotate(pointer, 0, 10ms, t0)); // a zero step does nothing
    QVERIFY(scene.startAutoRotate(hidden, 5, 10ms, t0));
    scene.tick(t0 + 1000ms);
    QCOMPARE(scene.object(pointer)->angle, 0);
    QCOMPARE(scene.object(hidden)->angle, 0);
    QCOMPARE(scene.object(marker)->angle, 42);
}

// A rectangle that contains the whole box hits without a look at the pixels; a partial overlap
// hits only if it covers an opaque pixel. QRect excludes the edge at left plus width: a box of
// width 4 at 10 covers columns 10 to 13, so a rectangle starting at 14 misses it.
void TestAnimationScene::hitTest_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("hit");
    // Fixtures (see hitTest): "half" 4x6 at (10, 20), top three rows opaque; "clear" 4x6
    // at (30, 20) with no opaque pixel; "faint" clear but for one pixel of alpha 1 at
    // (72, 24); "keyed" 4x6 at (50, 20) in the transparent colour but for (50, 20);
    // "turned" the half picture at (90, 20) turned 180 degrees; "marker" no picture at
    // (70.9, 40.7).
    QTest::newRow("whole object inside: true whatever its pixels") << "clear" << QRect(29, 19, 6, 8) << true;
    QTest::newRow("the object's own box is whole") << "clear" << QRect(30, 20, 4, 6) << true;
    QTest::newRow("a row short of whole looks at pixels") << "clear" << QRect(30, 20, 4, 5) << false;
    QTest::newRow("only the transparent half: false") << "half" << QRect(8, 23, 10, 10) << false;
    QTest::newRow("reaching one opaque row: true") << "half" << QRect(8, 22, 10, 10) << true;
    QTest::newRow("touching the right edge without overlap") << "half" << QRect(14, 20, 5, 5) << false;
    QTest::newRow("partly transparent counts as opaque") << "faint" << QRect(72, 24, 1, 1) << true;
    QTest::newRow("transparent colour does not count") << "keyed" << QRect(51, 20, 5, 5) << false;
    QTest::newRow("other colours in a keyed picture count") << "keyed" << QRect(48, 18, 3, 3) << true;
    // Rows 18 to 22 cover the top three rows of the turned picture, which the half turn made
    // clear. The next rectangle starts at row 23, where the opaque rows now lie. Testing the
    // unturned picture would swap the two results.
    QTest::newRow("turned picture: its top is clear now") << "turned" << QRect(88, 18, 10, 5) << false;
    QTest::newRow("turned picture: its bottom is opaque") << "turned" << QRect(88, 23, 10, 5) << true;
    // An object without a picture is tested as a single point, its place cut to whole pixels:
    // (70.9, 40.7) becomes (70, 40). Rounding would put it at (71, 41) and fail this row.
    QTest::newRow("marker: a rectangle holding its truncated corner") << "marker" << QRect(70, 40, 1, 1) << true;
    QTest::newRow("marker: a rectangle just right of the corner") << "marker" << QRect(71, 30, 10, 20) << false;
    QTest::newRow("marker: a rectangle ending at the corner") << "marker" << QRect(60, 30, 10, 10) << false;
    QTest::newRow("unknown identifier") << "unknown" << QRect(0, 0, 500, 500) << false;
    QTest::newRow("identifier 0") << "zero" << QRect(0, 0, 500, 500) << false;
}

void TestAnimationScene::hitTest()
{
    QFETCH(QString, object);
    QFETCH(QRect, rect);
    QFETCH(bool, hit);

    AnimationScene scene;
    const QImage half = pictureFromRows({"aaaa", "abba", "aaaa", "....", "....", "...."});
    QImage clear(4, 6, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    QImage faint = clear;
    // setPixel stores the value as given, so for this format the colour must already be
    // premultiplied. Alpha 1 is the smallest value that isn't fully clear.
    faint.setPixel(2, 4, qPremultiply(qRgba(255, 0, 0, 1)));
    QImage keyed(4, 6, QImage::Format_ARGB32_Premultiplied);
    keyed.fill(QColor(255, 0, 255));
    keyed.setPixel(0, 0, qRgb(0, 0, 0));

    QHash<QString, int> ids;
    ids["half"] = scene.addObject({half, 0}, 10, 20);
    ids["clear"] = scene.addObject({clear, 0}, 30, 20);
    ids["faint"] = scene.addObject({faint, 0}, 70, 20);
    ids["keyed"] = scene.addObject({keyed, 0}, 50, 20);
    scene.setTransparentColour(ids["keyed"], qRgb(255, 0, 255));
    ids["turned"] = scene.addObject({half, 180}, 90, 20);
    // A zero step turns the picture to its design angle at once and leaves the angle at 180.
    // Without this call the upright picture would be tested.
    scene.startAutoRotate(ids["turned"], 0, 10ms, t0);
    ids["marker"] = scene.addObject({QImage(), 0}, 70.9, 40.7);
    ids["unknown"] = 99;
    ids["zero"] = 0;

    // QHash gives 0 for a name it doesn't hold, the same identifier as the zero row, so a new row
    // needs its fixture entered in the table above.
    QCOMPARE(scene.objectHitsRect(ids.value(object), rect), hit);
}

void TestAnimationScene::dirtyAreasAreTheOldAndNewPlaces()
{
    AnimationScene scene;
    const int id = scene.addObject({pointerSizedPicture(), 0}, 236, 91);
    scene.addObject({pointerSizedPicture(), 0}, 10, 10);
    // Taking the dirty region also empties it. What later calls return is therefore just what
    // changed since this one.
    QCOMPARE(scene.takeDirty(), QRegion(QRect(236, 91, 23, 320)) + QRect(10, 10, 23, 320));

    scene.startAutoRotate(id, 90, 10ms, t0);
    QVERIFY(scene.takeDirty().isEmpty()); // upright: nothing to turn yet
    scene.tick(t0 + 10ms);
    // The step dirties the upright box it left and the lying box it entered; without the first,
    // the old picture would stay on screen. The second object didn't move and adds nothing.
    QCOMPARE(scene.takeDirty(), QRegion(QRect(236, 91, 23, 320)) + QRect(87, 240, 320, 23));
    // Only 5 ms have passed since the step, so this tick does nothing and must not mark the object
    // for repainting.
    scene.tick(t0 + 15ms);
    QVERIFY(scene.dirty().isEmpty());
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the definition, for its slots to be found and linked.
QTEST_MAIN(TestAnimationScene)
#include "tst_animationscene.moc"
