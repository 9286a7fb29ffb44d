// Qt Multimedia loaded as a module after start: the module as built, and a module that is
// missing or broken.

#include "support/files.h"

#include "controls/videocaptureview.h"
#include "core/gbk.h"
#include "core/virtualclock.h"
#include "photos/latecamerasource.h"
#include "presentation/lateaudiooutputs.h"
#include "program/mediamodule.h"

#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <future>

using namespace std::chrono_literals;

namespace raffle {

class TestMediaModule : public QObject {
    Q_OBJECT
private slots:
    void theModuleIsLookedForBesideTheProgramFirst();
    void theBuiltModuleLoadsIntoTheProgram();
    void aMissingOrBrokenModuleMeansSilenceAndNoCamera();
};

void TestMediaModule::theModuleIsLookedForBesideTheProgramFirst()
{
    const QStringList paths = mediaModulePaths();
    QVERIFY(paths.size() >= 2);
    QCOMPARE(paths.first(), QCoreApplication::applicationDirPath() + QStringLiteral("/raffle_media.so"));
    QVERIFY(paths.last().endsWith(QStringLiteral("/raffle/raffle_media.so")));
}

void TestMediaModule::theBuiltModuleLoadsIntoTheProgram()
{
    // This executable exports what the module uses of the program, as the program does;
    // these lines make sure the linker keeps it.
    VideoCaptureView view;
    QVERIFY(!gbk::decode("").size());
    VirtualClock clock;
    LateAudioOutputFactory audio;
    LateCameraSource camera;
    QVERIFY(loadMediaModule({QStringLiteral(RAFFLE_MEDIA_MODULE)}, audio, camera, clock));
    QVERIFY(camera.hasBackEnd());
    camera.attachView(&view);
    // No camera on a test machine: a clean refusal from Qt Multimedia's side.
    QVERIFY(!camera.selectVideoSource(1));
    QCOMPARE(camera.currentSource(), 0);
    // An output goes to Qt's sink; without a sound server it stays silent, promptly.
    const std::unique_ptr<AudioOutput> output = audio.create();
    std::future<bool> opened = std::async(std::launch::async, [&] { return output->open({44100, 2}); });
    QCOMPARE(opened.wait_for(10s), std::future_status::ready);
    if (opened.get())
        output->close();
}

void TestMediaModule::aMissingOrBrokenModuleMeansSilenceAndNoCamera()
{
    QTemporaryDir folder;
    const QString broken = folder.filePath(QStringLiteral("raffle_media.so"));
    QVERIFY(testing::writeFile(broken, QByteArray("not a library")));
    VirtualClock clock;
    LateAudioOutputFactory audio;
    LateCameraSource camera;
    const std::unique_ptr<AudioOutput> early = audio.create();
    std::future<bool> opened = std::async(std::launch::async, [&] { return early->open({44100, 2}); });
    QVERIFY(
        !loadMediaModule({folder.filePath(QStringLiteral("missing/raffle_media.so")), broken}, audio, camera, clock));
    QCOMPARE(opened.wait_for(5s), std::future_status::ready);
    QVERIFY(!opened.get());
    QVERIFY(!audio.create()->open({44100, 2}));
    QVERIFY(!camera.hasBackEnd());
    VideoCaptureView view;
    camera.attachView(&view);
    QVERIFY(!camera.selectVideoSource(1));
}

} // namespace raffle

QTEST_MAIN(raffle::TestMediaModule)
#include "tst_mediamodule.moc"
