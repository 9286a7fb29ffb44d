// One winner photo from the click on 拍照 to the archived JPEG: the snapshot of the camera
// view as a BMP, then the save (BMP written, converted by libjpeg, BMP deleted). Goal: at
// most 30 ms for both. The fake camera's moving pattern stands in for a live picture; the
// panel's closing is left out, the message box is answered at once.
#include "widgetbenchmarkmain.h"

#include "photos/fakecamerasource.h"
#include "support/testprogram.h"

#include "controls/videocaptureview.h"
#include "photos/camerapanel.h"

#include <QDir>

#include <benchmark/benchmark.h>

using namespace raffle;

namespace {

void BM_SnapshotAndSave(benchmark::State &bench)
{
    testing::TestProgram test;
    if (!test.start()) {
        bench.SkipWithError("the program did not start");
        return;
    }
    testing::FakeCameraSource &camera = test.camera;
    testing::FixedTimeOfDay &time = test.timeOfDay;
    MainWindow &window = test.window();
    time.time = QTime(9, 5, 7);
    QDir archive(QDir::current().filePath(QStringLiteral("okpic")));

    for (auto _ : bench) {
        bench.PauseTiming();
        openCameraPanel(window, camera); // the save closed it
        camera.deliverFrame();
        // A fresh archive each time, so the name search stays one probe.
        archive.removeRecursively();
        bench.ResumeTiming();

        takeSnapshot(window, test.state());
        savePhoto(window, test.state(), camera, time, test.messages, test.clock, test.program.ledger());
    }
    if (test.messages.shown.size() != std::size_t(bench.iterations()))
        bench.SkipWithError("a save did not succeed");
}
BENCHMARK(BM_SnapshotAndSave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    return raffle::bench::runWidgetBenchmarks(argc, argv);
}
