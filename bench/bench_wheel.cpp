// The wheel's per-tick costs: one rotation step of the pointer (turned drawing from the
// source plus the move rule), the turned drawing alone, and the landing's eight hit
// tests. A spin steps up to every 5 ms tick; a step should stay within about 20 us.

#include "widgetbenchmarkmain.h"

#include "model/animationscene.h"
#include "model/rotation.h"
#include "model/wheel.h"
#include "windows/art.h"

#include <benchmark/benchmark.h>

using namespace std::chrono_literals;

namespace {

QImage pointerPicture()
{
    static const QImage picture = raffle::art::image(raffle::art::pointer);
    return picture;
}

// One step of `step` degrees per iteration, as the spin makes them, with a position
// handler attached (the notification is raised at almost every step).
void BM_PointerStep(benchmark::State &state)
{
    raffle::AnimationScene scene;
    const int id = scene.addObject({pointerPicture(), 0}, raffle::pointerPlace.x(), raffle::pointerPlace.y());
    int notified = 0;
    scene.setPositionChangedHandler([&](int, int, int) { ++notified; });
    raffle::Clock::time_point now{1'000'000ms};
    scene.startAutoRotate(id, static_cast<int>(state.range(0)), 10ms, now);
    for (auto _ : state) {
        now += 10ms;
        scene.tick(now);
        benchmark::DoNotOptimize(scene.takeDirty());
    }
    benchmark::DoNotOptimize(notified);
}
BENCHMARK(BM_PointerStep)->Arg(1)->Arg(7)->Unit(benchmark::kMicrosecond);

// The turned drawing alone, at an angle with the largest bounding box (45) and near
// upright (1).
void BM_RotatePointer(benchmark::State &state)
{
    const QImage source = pointerPicture().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect ink = raffle::inkBox(source);
    const int angle = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QImage turned = raffle::rotatedPicture(source, angle, ink);
        benchmark::DoNotOptimize(turned.constBits());
    }
}
BENCHMARK(BM_RotatePointer)->Arg(1)->Arg(45)->Arg(90)->Arg(263)->Unit(benchmark::kMicrosecond);

// The landing: the pointer at rest at an angle, tested against all eight areas.
void BM_LandingHitTests(benchmark::State &state)
{
    raffle::AnimationScene scene;
    const int id = scene.addObject({pointerPicture(), 0}, raffle::pointerPlace.x(), raffle::pointerPlace.y());
    scene.startAutoRotate(id, static_cast<int>(state.range(0)), 0ms, {});
    scene.tick(raffle::Clock::time_point{});
    for (auto _ : state) {
        int met = 0;
        for (const QRect &area : raffle::landingAreas)
            met += scene.objectHitsRect(id, area) ? 1 : 0;
        benchmark::DoNotOptimize(met);
    }
}
BENCHMARK(BM_LandingHitTests)->Arg(10)->Arg(45)->Arg(180)->Arg(263)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char *argv[])
{
    // The art is decoded by Qt's image readers, which need an application object.
    return raffle::bench::runWidgetBenchmarks(argc, argv);
}
