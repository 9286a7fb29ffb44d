// The operator's console opened on an event of 100,000 awards, to its first paint: the
// window made (as at its first opening), the glance and the first page read from the ledger,
// the window shown and painted once, list and all. Rounds on the same ledger; the median is
// printed beside the goal. Goal: at most 150 ms.
//   console_open [rounds]   (default 15)
#include "console/awardlist.h"
#include "console/consolewindow.h"
#include "console/voiding.h"
#include "ledgerfixture.h"
#include "windows/appearance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace raffle;
using namespace benchfixture;

namespace {

constexpr int listedAwards = 100'000;
constexpr double goalMilliseconds = 150;

// Notes when the list's rows have been painted.
class PaintWatch final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyAppearance(application);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    Fixture fixture(listedAwards, 0);
    std::unique_ptr<Ledger> ledger = openSqliteLedger(fixture.file, "机台一"_gbk, fixture.clock);
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        ConsoleWindow console(*ledger, pathFromQt(fixture.dir.path()));
        PaintWatch watch;
        console.table->viewport()->installEventFilter(&watch);
        openConsole(console, true, fixture.clock, *ledger);
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (console.awards().rowCount() != AwardList::pageSize) {
            std::fprintf(stderr, "console_open: the list holds %d rows\n", console.awards().rowCount());
            return 1;
        }
        console.close();
        QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("  console opened on %d awards to its first paint: median %7.1f ms, best %7.1f ms "
                "(goal <= %.0f ms)%s\n",
                listedAwards, median, times.front(), goalMilliseconds, median <= goalMilliseconds ? "" : "  MISSED");
    return 0;
}
