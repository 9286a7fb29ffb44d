#pragma once

// The main() of an in-process benchmark that measures widgets: the offscreen platform
// (the figures are the program's own work, not the X server's), the program's appearance,
// then every registered benchmark.

#include "windows/appearance.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace raffle::bench {

inline int runWidgetBenchmarks(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyAppearance(application);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace raffle::bench
