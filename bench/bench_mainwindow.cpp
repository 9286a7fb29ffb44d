// In-process costs behind the raffle's start-up, on the offscreen platform: building the
// main window, and painting it whole. Warm figures: every iteration after the first finds
// the pictures decoded once, the font engines made and the style polished, which a real
// start does not (bench/startup.py measures that); they show what the window's own code
// costs, not what a start costs.

#include "widgetbenchmarkmain.h"

#include "controls/filedialog.h"
#include "core/clock.h"
#include "windows/mainwindow.h"

#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The public screen, as built before the first frame.
void BM_WarmBuildMainWindow(benchmark::State &state)
{
    raffle::SystemClock clock;
    raffle::QtFileDialog chooser;
    for (auto _ : state) {
        auto window = std::make_unique<raffle::MainWindow>(clock, chooser);
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_WarmBuildMainWindow)->Unit(benchmark::kMillisecond);

// The keypad and the operator's panels, as built after the first frame.
void BM_WarmBuildPanels(benchmark::State &state)
{
    raffle::SystemClock clock;
    raffle::QtFileDialog chooser;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<raffle::MainWindow>(clock, chooser);
        state.ResumeTiming();
        window->buildPanels();
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_WarmBuildPanels)->Unit(benchmark::kMillisecond);

// Every visible control's paintEvent over the whole 1024 x 768 surface, as at the first frame.
void BM_PaintMainWindow(benchmark::State &state)
{
    raffle::SystemClock clock;
    raffle::QtFileDialog chooser;
    raffle::MainWindow window(clock, chooser);
    window.buildPanels();
    for (auto _ : state) {
        QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}
BENCHMARK(BM_PaintMainWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    return raffle::bench::runWidgetBenchmarks(argc, argv);
}
