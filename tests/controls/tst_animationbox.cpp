// The animation box: painting over the background, partial repaints, its tick on its
// clock, and repaints pushed through a busy event queue.
#include "controls/animationbox.h"
#include "core/clock.h"
#include "support/letterpictures.h"
#include "support/virtualclock.h"

#include <QPaintEvent>
#include <QtTest>

using namespace raffle;
using namespace raffle::testing;
using namespace std::chrono_literals;

namespace {

// A clock whose time and tick the test moves by hand, so that nothing else (no posted
// event, no paint) happens between ticks.
class HandClock final : public Clock {
public:
    time_point time{1'000'000ms};
    std::function<void()> tick;

    time_point now() const override { return time; }
    QDateTime localDateTime() const override
    {
        return QDateTime(QDate(2024, 5, 17), QTime(9, 30)).addMSecs(time.time_since_epoch().count());
    }
    std::unique_ptr<Timer> createTimer(std::function<void()> onTick) override
    {
        tick = std::move(onTick);
        return std::make_unique<StillTimer>();
    }
    void waitDispatching(int milliseconds) override { time += std::chrono::milliseconds{milliseconds}; }

private:
    class StillTimer final : public Timer {
    protected:
        void start(int) override {}
        void stop() override {}
    };
};

class PaintRecorder : public QObject {
public:
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

} // namespace

class TestAnimationBox : public QObject {
    Q_OBJECT
private slots:
    void paintsObjectsOverTheBackground();
    void partRepaintShowsWhatAWholeOneShows();

    void boxRunsRotationsOnItsClockTick();
    void repaintsOnlyChangedAreasAndPushesThemWithin100ms();
};

void TestAnimationBox::paintsObjectsOverTheBackground()
{
    AnimationBox box;
    box.resize(20, 20);
    QPixmap tile(10, 10);
    tile.fill(Qt::blue);
    box.setBackgroundPicture(tile);
    QImage dot(2, 2, QImage::Format_ARGB32);
    dot.fill(Qt::transparent);
    dot.setPixelColor(0, 0, Qt::red);
    box.addObject({dot, 0}, 5, 6);

    const QImage shot = box.grab().toImage();
    QCOMPARE(shot.pixelColor(5, 6), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(6, 6), QColor(Qt::blue));   // transparent pixel shows the wheel
    QCOMPARE(shot.pixelColor(15, 15), QColor(Qt::blue)); // tiled background
}

void TestAnimationBox::partRepaintShowsWhatAWholeOneShows()
{
    // A tile of four colours smaller than the box: a repaint of a part that starts inside
    // a tile must keep the tiling anchored at the box's corner.
    AnimationBox box;
    box.resize(20, 20);
    QImage tile(6, 6, QImage::Format_RGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            tile.setPixelColor(x, y, QColor(x < 3 ? 200 : 40, y < 3 ? 200 : 40, 90));
    box.setBackgroundPicture(QPixmap::fromImage(tile));

    const QImage whole = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect part(7, 4, 9, 11);
    QImage repainted(part.size(), QImage::Format_RGB32);
    repainted.fill(Qt::black);
    // The part's top-left lands at the target's origin.
    box.render(&repainted, QPoint(), QRegion(part));
    QCOMPARE(repainted, whole.copy(part));
}

void TestAnimationBox::boxRunsRotationsOnItsClockTick()
{
    VirtualClock clock;
    AnimationBox box(clock);
    box.resize(500, 500);
    const int id = box.addObject({pointerSizedPicture(), 0}, 236, 91);
    QSignalSpy moved(&box, &AnimationBox::objectMoved);
    QSignalSpy stopped(&box, &AnimationBox::rotationStopped);

    QVERIFY(box.startAutoRotate(id, 1, 10ms, 0, 35ms));
    clock.advance(100ms);
    QCOMPARE(moved.count(), 3); // steps at 10, 20 and 30 ms, the deadline at 35
    QCOMPARE(moved.first(), (QList<QVariant>{id, 233, 91}));
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(stopped.first().first().toInt(), id);
    QCOMPARE(box.scene().object(id)->angle, 3);
    QVERIFY(!box.objectHitsRect(id, QRect(0, 0, 10, 10)));
    QVERIFY(box.objectHitsRect(id, QRect(0, 0, 500, 500)));
}

void TestAnimationBox::repaintsOnlyChangedAreasAndPushesThemWithin100ms()
{
    HandClock clock;
    AnimationBox box;
    box.setClock(clock);
    box.resize(60, 60);
    const int id = box.addObject({pictureFromRows({"abc", "abc", "abc", "abc"}), 0}, 20, 20);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    box.installEventFilter(&recorder);

    QSignalSpy moved(&box, &AnimationBox::objectMoved);
    box.startAutoRotate(id, 90, 10ms);
    clock.time += 10ms;
    clock.tick();
    QCOMPARE(moved.count(), 1);   // raised from inside the tick
    QCOMPARE(recorder.paints, 0); // asked for, waiting for the event queue

    // The queue stays busy; the next tick after 100 ms paints at once, and only what moved.
    clock.time += 91ms;
    clock.tick();
    QCOMPARE(recorder.paints, 1);
    const QRegion changed = QRegion(20, 20, 3, 4) + QRegion(19, 21, 4, 3);
    QVERIFY(recorder.painted.intersects(changed));
    QVERIFY((recorder.painted - changed).isEmpty());
}

QTEST_MAIN(TestAnimationBox)
#include "tst_animationbox.moc"
