// The odds the program computes from the wheel against a long simulation of the same wheel:
// the real pointer picture turned on a scene with no window, launched as the power bar
// launches it and slowed down by the spin's own orders, one spin after the other.
#include "model/odds.h"

#include "core/randomgenerator.h"
#include "model/animationscene.h"
#include "model/award.h"
#include "model/scenedriver.h"
#include "model/spin.h"
#include "model/wheel.h"

#include <QtTest>

#include <cmath>

using namespace raffle;

namespace {

constexpr int spins = 10000;

struct Counted {
    std::array<int, 5> slot{}; // index 0: nothing
    int border = 0;
};

// The spins as the wheel box runs them: a tick every 5 ms while the pointer turns, the
// spin's answer to every move inside the tick.
Counted simulate(const QImage &pointerPicture)
{
    AnimationScene wheel;
    const int id = addPointer(wheel, pointerPicture);
    RandomGenerator random;
    random.seed(1);
    Clock::time_point now{};
    bool stopped = false;
    Counted counted;
    const std::array<std::int32_t, 4> everySlot{1, 1, 1, 1};
    wheel.setPositionChangedHandler([&](int, int, int) {
        const SpinOrder order = nextOrder(*wheel.object(id), random);
        wheel.startAutoRotate(id, order.stepAngle, order.interval, now, 0, order.duration);
    });
    wheel.setRotationStoppedHandler([&](int) {
        stopped = true;
        ++counted.slot[static_cast<std::size_t>(awardedSlot(touchedSlots(wheel, id), everySlot))];
        int met = 0;
        for (const QRect &area : landingAreas)
            met += wheel.objectHitsRect(id, area) ? 1 : 0;
        counted.border += met > 1 ? 1 : 0;
    });
    for (int spin = 0; spin < spins; ++spin) {
        const SpinOrder launch = launchOrder(2 * random.drawInclusive(0, 100), random);
        stopped = false;
        wheel.startAutoRotate(id, launch.stepAngle, launch.interval, now);
        while (!stopped) {
            now += SceneDriver::tickPeriod;
            wheel.tick(now);
        }
        now += std::chrono::minutes(1);
    }
    return counted;
}

// Four standard errors of a share p counted in n spins.
double tolerance(double p, int n)
{
    return 4 * std::sqrt(p * (1 - p) / n);
}

} // namespace

class TestOdds : public QObject {
    Q_OBJECT
private slots:
    void computedOddsAgreeWithALongSimulation();
};

void TestOdds::computedOddsAgreeWithALongSimulation()
{
    const QImage pointer(QStringLiteral(RAFFLE_POINTER_PICTURE));
    QVERIFY(!pointer.isNull());
    const WheelOdds odds = computeWheelOdds(pointer);
    double total = odds.nothing;
    for (const double share : odds.slot)
        total += share;
    QVERIFY2(std::abs(total - 1) < 1e-9, qPrintable(QString::number(total, 'g', 12)));

    const Counted counted = simulate(pointer);
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const double seen = static_cast<double>(counted.slot[slot + 1]) / spins;
        QVERIFY2(std::abs(seen - odds.slot[slot]) < tolerance(odds.slot[slot], spins),
                 qPrintable(QStringLiteral("slot %1: computed %2 %, simulated %3 %")
                                .arg(slot + 1)
                                .arg(100 * odds.slot[slot])
                                .arg(100 * seen)));
    }
    QCOMPARE(counted.slot[0], 0);
    QVERIFY(odds.nothing < 1e-9);
    const double border = static_cast<double>(counted.border) / spins;
    QVERIFY2(
        std::abs(border - odds.border) < tolerance(odds.border, spins),
        qPrintable(QStringLiteral("border: computed %1 %, simulated %2 %").arg(100 * odds.border).arg(100 * border)));
}

QTEST_GUILESS_MAIN(TestOdds)
#include "tst_odds.moc"
