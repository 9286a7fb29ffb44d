// What releasing free heap memory would cost on every banner tick (100 times a second),
// on the program's own heap after start-up and on a fragmented one.
#include "widgetbenchmarkmain.h"

#include "controls/filedialog.h"
#include "core/virtualclock.h"
#include "windows/mainwindow.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

namespace {

class NoDialog final : public raffle::FileDialog {
public:
    bool open(QWidget *) override { return false; }
};

void reportTickShare(benchmark::State &state)
{
    // Seconds per call times 100 calls a second: the share of one core.
    state.counters["cpu_seconds_per_second_at_100Hz"] =
        benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TrimAfterStartUp(benchmark::State &state)
{
    raffle::VirtualClock clock;
    NoDialog dialog;
    raffle::MainWindow window(clock, dialog);
    window.grab(); // paint once, as the screen does
    for (auto _ : state)
        benchmark::DoNotOptimize(malloc_trim(0));
    reportTickShare(state);
}
BENCHMARK(BM_TrimAfterStartUp)->Unit(benchmark::kMicrosecond);

void BM_TrimFragmentedHeap(benchmark::State &state)
{
    // A day of allocations leaves holes: many small blocks with every other one freed.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 200000; ++i)
        blocks.emplace_back(new char[64 + (i % 7) * 48]);
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        blocks[i].reset();
    for (auto _ : state) {
        // Every tick finds some new free pages to give back.
        state.PauseTiming();
        for (std::size_t i = 1; i < blocks.size(); i += 50)
            blocks[i].reset(new char[4096]);
        state.ResumeTiming();
        benchmark::DoNotOptimize(malloc_trim(0));
    }
    reportTickShare(state);
}
BENCHMARK(BM_TrimFragmentedHeap)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_TrimManyFreePages(benchmark::State &state)
{
    // The costly case: every tick finds a heap full of whole free pages between live
    // blocks (a large picture decoded in pieces and dropped), each a separate range to
    // hand back.
    std::vector<std::unique_ptr<char[]>> blocks(20000);
    for (auto _ : state) {
        state.PauseTiming();
        for (auto &block : blocks)
            block.reset(new char[8192]);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (i % 8 != 0)
                blocks[i].reset();
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(malloc_trim(0));
    }
    reportTickShare(state);
}
BENCHMARK(BM_TrimManyFreePages)->Unit(benchmark::kMicrosecond)->Iterations(50);

void BM_NoOpTrim(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
    reportTickShare(state);
}
BENCHMARK(BM_NoOpTrim);

} // namespace

int main(int argc, char *argv[])
{
    return raffle::bench::runWidgetBenchmarks(argc, argv);
}
