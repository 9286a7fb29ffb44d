// The settings panel's opening and the first edit of its member box when the member file is
// one long line of comma-separated cards, as another program may write a card list, through
// the handlers the operator's actions run, on the offscreen platform. Goals: opening the
// panel within 1 s for a line of 10 MB; the first edit bounded (linear in the line).
#include "widgetbenchmarkmain.h"

#include "support/testprogram.h"

#include "controls/memobox.h"
#include "core/filepath.h"
#include "model/memberfiles.h"
#include "settings/settingspanel.h"

#include <QFile>
#include <QGroupBox>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <string>

using namespace raffle;

namespace {

// A started program whose member file is one line of `bytes` bytes: "100000000,100000001,...".
struct LongLineProgram {
    testing::TestProgram test;
    std::string text;
    bool started = false;

    explicit LongLineProgram(std::size_t bytes)
    {
        if (!test.start())
            return;
        for (int card = 100000000; text.size() < bytes; ++card)
            text += std::to_string(card) + ",";
        text.resize(bytes);
        QFile file(qtPath(memberFilePath(test.state())));
        started =
            file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) == qint64(text.size());
    }

    MainWindow &window() { return test.window(); }
    void togglePanel() { toggleSettingsPanel(window(), test.state(), test.program.openFiles(), test.program.ledger()); }
    // What the operator sees once the action's work is done: the panel painted.
    void paintPanel()
    {
        QPixmap shown = window().settingsPanel->grab();
        benchmark::DoNotOptimize(shown.cacheKey());
    }
};

void BM_OpenPanelOnOneLine(benchmark::State &bench)
{
    LongLineProgram program(std::size_t(bench.range(0)));
    if (!program.started) {
        bench.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : bench) {
        program.togglePanel();
        program.paintPanel();
        bench.PauseTiming();
        program.togglePanel();
        bench.ResumeTiming();
    }
    bench.counters["line_bytes"] = double(bench.range(0));
}
BENCHMARK(BM_OpenPanelOnOneLine)->Arg(10000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// A digit typed at the start of the line just after the opening: the box builds its document.
void BM_FirstEditOfOneLine(benchmark::State &bench)
{
    LongLineProgram program(std::size_t(bench.range(0)));
    if (!program.started) {
        bench.SkipWithError("the program did not start");
        return;
    }
    MemoBox *box = program.window().memberBox;
    for (auto _ : bench) {
        bench.PauseTiming();
        program.togglePanel();
        program.paintPanel();
        box->setFocus();
        bench.ResumeTiming();
        QTest::keyClick(box, Qt::Key_7);
        program.paintPanel();
        bench.PauseTiming();
        if (box->gbkText() != "7" + program.text)
            bench.SkipWithError("the edit did not reach the box");
        program.togglePanel();
        bench.ResumeTiming();
    }
    bench.counters["line_bytes"] = double(bench.range(0));
}
BENCHMARK(BM_FirstEditOfOneLine)->Arg(10000)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    return raffle::bench::runWidgetBenchmarks(argc, argv);
}
