// In-process costs behind the raffle's start-up, on the offscreen platform: building the
// main window with every control and panel, and painting it whole.

#include "widgetbenchmarkmain.h"

#include "controls/filedialog.h"
#include "core/clock.h"
#include "windows/mainwindow.h"

#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_BuildMainWindow(benchmark::State &state)
{
    raffle::SystemClock clock;
    raffle::QtFileDialog chooser;
    for (auto _ : state) {
        auto window = std::make_unique<raffle::MainWindow>(clock, chooser);
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_BuildMainWindow)->Unit(benchmark::kMillisecond);

// Every visible control's paintEvent over the whole 1024 x 768 surface, as at the first frame.
void BM_PaintMainWindow(benchmark::State &state)
{
    raffle::SystemClock clock;
    raffle::QtFileDialog chooser;
    raffle::MainWindow window(clock, chooser);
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
