// The camera source the program starts with, before its Qt Multimedia back end is loaded.

#include "fakecamerasource.h"

#include "controls/videocaptureview.h"
#include "photos/latecamerasource.h"

#include <QWidget>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace raffle {

// Most tests here hand a FakeCameraSource to setBackEnd and keep a raw pointer to it, so that each
// call made on the LateCameraSource can be checked at the other end. That pointer is used after
// the move, so the tests depend on the LateCameraSource keeping the fake alive. The first test
// sets no back end at all.
class TestLateCameraSource : public QObject {
    Q_OBJECT

private slots:
    void withoutBackEndThereIsNoDevice();
    void backEndConnectsWithTheSourcesViewAndPreview();
    void aRefusedDeviceLeavesNoneConnected();
    void settingsAndReleaseGoThroughTheBackEnd();
    void aDeviceTheBackEndLosesIsLostToTheProgram();
};

void TestLateCameraSource::withoutBackEndThereIsNoDevice()
{
    LateCameraSource camera;
    VideoCaptureView view;
    camera.attachView(&view);
    QVERIFY(camera.setPreview(true, 40ms));
    // Both ends of the range are tried. A source number of 0 means that nothing is connected, so
    // it must still be 0 after each refused selection.
    for (int n = CameraSource::firstSource; n <= CameraSource::lastSource; ++n) {
        QVERIFY(!camera.selectVideoSource(n));
        QCOMPARE(camera.currentSource(), 0);
    }
    QVERIFY(!camera.showVideoSourceDialog(nullptr));
    // Releasing when nothing was ever connected must do no harm.
    camera.releaseVideoSource();
    QCOMPARE(camera.currentSource(), 0);
}

void TestLateCameraSource::backEndConnectsWithTheSourcesViewAndPreview()
{
    LateCameraSource camera;
    VideoCaptureView view;
    view.resize(250, 250);
    auto backEnd = std::make_unique<testing::FakeCameraSource>();
    // Taken before the move, because backEnd gives its object away in setBackEnd.
    testing::FakeCameraSource *fake = backEnd.get();
    fake->deviceCount = 2;
    // Settings made before the back end came still hold.
    camera.attachView(&view);
    QVERIFY(camera.setPreview(true, 40ms));
    camera.setBackEnd(std::move(backEnd));

    QVERIFY(camera.selectVideoSource(2));
    QCOMPARE(camera.currentSource(), 2);
    // Source numbers count from 1 and device indexes from 0, so source 2 is connected as index 1.
    QCOMPARE(fake->connectedIndexes, std::vector<int>{1});
    QCOMPARE(fake->heldIndex, 1);
    QCOMPARE(fake->view(), &view);
    QVERIFY(fake->previewOn());
    QCOMPARE(fake->previewRate(), 40ms);
    QCOMPARE(fake->currentSource(), 2);
    // The back end's frames reach the program's view.
    QVERIFY(fake->deliverFrame());
    QVERIFY(view.hasFrame());

    // A rate of -1 ms leaves the rate as it was: the preview goes off, but the fake still reports
    // 40 ms.
    QVERIFY(camera.setPreview(false, -1ms));
    QVERIFY(!fake->previewOn());
    QCOMPARE(fake->previewRate(), 40ms);
    QVERIFY(!fake->deliverFrame());
}

void TestLateCameraSource::aRefusedDeviceLeavesNoneConnected()
{
    LateCameraSource camera;
    VideoCaptureView view;
    auto backEnd = std::make_unique<testing::FakeCameraSource>();
    testing::FakeCameraSource *fake = backEnd.get();
    camera.setBackEnd(std::move(backEnd));
    camera.attachView(&view);
    QVERIFY(camera.selectVideoSource(1));
    // A refused selection does not fall back to the device held before. Source 1 was connected a
    // moment ago, yet afterwards the source is 0 and the fake holds nothing.
    QVERIFY(!camera.selectVideoSource(2));
    QCOMPARE(camera.currentSource(), 0);
    QCOMPARE(fake->currentSource(), 0);
    QCOMPARE(fake->heldIndex, -1);
}

void TestLateCameraSource::settingsAndReleaseGoThroughTheBackEnd()
{
    LateCameraSource camera;
    VideoCaptureView view;
    QWidget parent;
    auto backEnd = std::make_unique<testing::FakeCameraSource>();
    testing::FakeCameraSource *fake = backEnd.get();
    camera.setBackEnd(std::move(backEnd));
    camera.attachView(&view);
    QVERIFY(!camera.showVideoSourceDialog(&parent)); // no device yet
    QCOMPARE(fake->settingsShown, 0);
    QVERIFY(camera.selectVideoSource(1));
    QVERIFY(camera.showVideoSourceDialog(&parent));
    QCOMPARE(fake->settingsShown, 1);
    QCOMPARE(fake->settingsParent, &parent);
    // The device is still connected here, so the refusal comes from the back end having no
    // settings to show.
    fake->hasSettings = false;
    QVERIFY(!camera.showVideoSourceDialog(&parent));

    camera.releaseVideoSource();
    QCOMPARE(fake->heldIndex, -1);
    QCOMPARE(camera.currentSource(), 0);
}

void TestLateCameraSource::aDeviceTheBackEndLosesIsLostToTheProgram()
{
    LateCameraSource camera;
    VideoCaptureView view;
    view.resize(250, 250);
    auto backEnd = std::make_unique<testing::FakeCameraSource>();
    testing::FakeCameraSource *fake = backEnd.get();
    camera.setBackEnd(std::move(backEnd));
    camera.attachView(&view);
    QVERIFY(camera.setPreview(true, 40ms));
    QVERIFY(camera.selectVideoSource(1));
    QVERIFY(fake->deliverFrame());
    // The loss starts in the back end, not in a call on camera, so the news has to travel the
    // other way: the source number drops to 0 and the view gives up its last frame.
    fake->loseDevice();
    QCOMPARE(camera.currentSource(), 0);
    QCOMPARE(fake->heldIndex, -1);
    QVERIFY(!view.hasFrame());
    // A new selection connects again.
    QVERIFY(camera.selectVideoSource(1));
    // Index 0 appears twice, once for each selection. The extra parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    QCOMPARE(fake->connectedIndexes, (std::vector<int>{0, 0}));
}

} // namespace raffle

QTEST_MAIN(raffle::TestLateCameraSource)
#include "tst_latecamerasource.moc"
