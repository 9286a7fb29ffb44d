// The settings panel and the members mode with a member file of 1,000,000 cards, through the
// handlers the operator's clicks run, on the offscreen platform. Goals: opening the panel
// within 1 s, adding at most 100 MB to the process; the click on 会员 within 20 ms; an apply
// of the unedited box within 1 s.
#include "widgetbenchmarkmain.h"

#include "support/testprogram.h"

#include "core/filepath.h"
#include "model/memberfiles.h"
#include "settings/settingspanel.h"

#include <QFile>
#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

using namespace raffle;

namespace {

constexpr int memberCount = 1000000;

// VmRSS or VmHWM of this process, in MB.
double memoryFigure(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
    }
    return 0;
}

// A started program whose member file holds the cards 100000000 .. 100999999, written in
// pieces so that the text is never held here.
struct MemberProgram {
    testing::TestProgram test;
    bool started = false;

    MemberProgram()
    {
        if (!test.start())
            return;
        QFile file(qtPath(memberFilePath(test.state())));
        if (!file.open(QIODevice::WriteOnly))
            return;
        QByteArray piece;
        for (int i = 0; i < memberCount; ++i) {
            piece += QByteArray::number(100000000 + i) + "\r\n";
            if (piece.size() > (1 << 16) || i + 1 == memberCount) {
                file.write(piece);
                piece.clear();
            }
        }
        started = file.flush();
    }

    MainWindow &window() { return test.window(); }
    void togglePanel() { toggleSettingsPanel(window(), test.state(), test.program.openFiles(), test.program.ledger()); }
    // The opening as the operator sees it: the handler, then the panel's first painting.
    void openAndPaintPanel()
    {
        togglePanel();
        QPixmap shown = window().settingsPanel->grab();
        benchmark::DoNotOptimize(shown.cacheKey());
    }
};

// The memory the first opening adds, in a process that has not yet held the member text:
// registered first, one opening only.
void BM_OpenPanelMemory(benchmark::State &bench)
{
    MemberProgram program;
    if (!program.started) {
        bench.SkipWithError("the program did not start");
        return;
    }
    const double residentBefore = memoryFigure("VmRSS");
    for (auto _ : bench)
        program.openAndPaintPanel();
    bench.counters["rss_before_MB"] = residentBefore;
    bench.counters["rss_added_MB"] = memoryFigure("VmRSS") - residentBefore;
    bench.counters["peak_added_MB"] = memoryFigure("VmHWM") - residentBefore;
}
BENCHMARK(BM_OpenPanelMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenPanel(benchmark::State &bench)
{
    MemberProgram program;
    if (!program.started) {
        bench.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : bench) {
        program.openAndPaintPanel();
        bench.PauseTiming();
        program.togglePanel();
        bench.ResumeTiming();
    }
    bench.counters["members"] = memberCount;
}
BENCHMARK(BM_OpenPanel)->Unit(benchmark::kMillisecond);

// The click on 会员 with the panel open, the member list empty as at start: the file as the
// opening read it (0), the file unchanged since an earlier click (1), the file rewritten by
// another program after the opening (2).
void BM_MembersClick(benchmark::State &bench)
{
    MemberProgram program;
    if (!program.started) {
        bench.SkipWithError("the program did not start");
        return;
    }
    const auto variant = bench.range(0);
    const QString path = qtPath(memberFilePath(program.test.state()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        bench.SkipWithError("the member file cannot be read");
        return;
    }
    QByteArray changed = file.readAll();
    file.close();
    changed.replace(0, 9, "099999999");
    program.togglePanel();
    program.window().membersRadio->click();
    for (auto _ : bench) {
        if (variant != 1) {
            bench.PauseTiming();
            program.togglePanel();
            program.test.state().memberList = {};
            program.togglePanel();
            if (variant == 2 && file.open(QIODevice::WriteOnly)) {
                file.write(changed);
                file.close();
                changed.replace(0, 1, changed.startsWith('0') ? "1" : "0");
            }
            bench.ResumeTiming();
        }
        program.window().membersRadio->click();
    }
    bench.SetLabel(variant == 0 ? "after the opening" : variant == 1 ? "file unchanged" : "file changed");
    bench.counters["members"] = double(program.test.state().memberList.size());
}
BENCHMARK(BM_MembersClick)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// 确定设置 with the member box as the opening left it, in members mode.
void BM_ApplyUnedited(benchmark::State &bench)
{
    MemberProgram program;
    if (!program.started) {
        bench.SkipWithError("the program did not start");
        return;
    }
    program.window().membersRadio->click();
    for (auto _ : bench) {
        bench.PauseTiming();
        program.togglePanel();
        bench.ResumeTiming();
        program.window().applyButton->click();
    }
    if (!program.window().settingsPanel->isHidden())
        bench.SkipWithError("the apply did not close the panel");
    bench.counters["members"] = double(program.test.state().memberList.size());
}
BENCHMARK(BM_ApplyUnedited)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    return raffle::bench::runWidgetBenchmarks(argc, argv);
}
