// Linked into a copy of the raffle to count what the banner costs a tick: the probe counts
// the main window's banner ticks from the start and ends the program after the number in
// RAFFLE_BANNER_TICKS (default 1000). bench/banner_ticks.py runs it twice under callgrind,
// so that the difference of the two totals is the ticks' alone, without the start-up.
// The program itself is unchanged; the probe hooks in when its QApplication is built.

#include "windows/mainwindow.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

raffle::MainWindow *mainWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<raffle::MainWindow *>(top))
            return window;
    }
    return nullptr;
}

void installBannerProbe()
{
    const char *wanted = std::getenv("RAFFLE_BANNER_TICKS");
    const long ticks = wanted ? std::strtol(wanted, nullptr, 10) : 1000;
    // The main window is built after the application: look for it until it is there.
    auto *look = new QTimer(qApp);
    QObject::connect(look, &QTimer::timeout, qApp, [look, ticks] {
        raffle::MainWindow *window = mainWindow();
        if (!window)
            return;
        look->deleteLater();
        QObject::connect(window, &raffle::MainWindow::bannerTick, window, [ticks] {
            static long seen = 0;
            if (++seen == ticks) {
                std::printf("banner ticks %ld\n", seen);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            }
        });
    });
    look->start(0);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installBannerProbe)
