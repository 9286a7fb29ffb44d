// Linked into a copy of the raffle to measure one real spin on a real display: once the
// main window has painted, the probe lets the start button go (what the operator's release
// does), moves the mouse onto it as a participant would, waits for the power bar, clicks,
// and waits for the announcement. Then it prints the CPU the program used from the click
// to the announcement, the wall time, and ends the program:
//   spin cpu-ms <ms> wall-ms <ms>
// The program itself is unchanged; the probe hooks in when its QApplication is built.

#include "controls/statepicturebutton.h"
#include "windows/congratulationwindow.h"
#include "windows/mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

raffle::MainWindow *mainWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<raffle::MainWindow *>(top))
            return window;
    }
    return nullptr;
}

void runSpin()
{
    raffle::MainWindow *window = mainWindow();
    if (!window) {
        std::printf("spin failed: no main window\n");
        QCoreApplication::exit(1);
        return;
    }
    window->startButton->setEnabled(true);
    QTest::mouseMove(window->windowHandle(), QPoint(700, 650));
    QTest::mouseMove(window->windowHandle(), QPoint(597, 483));
    QTimer::singleShot(700, window, [window] {
        static QElapsedTimer wall;
        static double cpuAtClick = 0;
        wall.start();
        cpuAtClick = processCpuMs();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(597, 483));
        auto *poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, window, [poll] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (qobject_cast<raffle::CongratulationWindow *>(top)) {
                    poll->stop();
                    std::printf("spin cpu-ms %.1f wall-ms %lld\n", processCpuMs() - cpuAtClick,
                                static_cast<long long>(wall.elapsed()));
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                    return;
                }
            }
        });
        poll->start(20);
    });
}

void installSpinProbe()
{
    // After the first frame has had time to show.
    QTimer::singleShot(1500, qApp, runSpin);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installSpinProbe)
