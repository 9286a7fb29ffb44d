// The camera on Qt Multimedia as it behaves on a machine with no camera, its frame-rate
// gate, and the settings dialog built from what a camera offers.
#include "fakecamerasource.h"
#include "jpegmarkers.h"
#include "support/files.h"
#include "support/testprogram.h"

#include "controls/videocaptureview.h"
#include "photos/camerapanel.h"
#include "photos/camerasettingsdialog.h"
#include "photos/framegate.h"
#include "photos/qtcamerasource.h"
#include "windows/appearance.h"

#include <QApplication>
#include <QCamera>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QMediaDevices>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

using namespace raffle;
using namespace std::chrono_literals;
using namespace raffle::testing;

// Two of the tests start the whole program and use its window, and one drives a bare
// QtCameraSource on a virtual clock. The frame gate and settings dialog tests need no device: they
// feed in made-up arrival times and capabilities.
class TestQtCameraSource : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Every program start makes its own folder the working directory.
    void cleanup() { QDir::setCurrent(m_startDirectory); }

    void noCameraShowsNoPictureAndSavesBlack();
    void noCameraOffersNoSettings();
    void everySourceNumberFailsWithoutACamera();

    void frameGate_data();
    void frameGate();
    void frameGateRestartsAfterAStall();

    void settingsOfferWhatTheCameraSupports_data();
    void settingsOfferWhatTheCameraSupports();

private:
    QString m_startDirectory;
};

void TestQtCameraSource::initTestCase()
{
    applyAppearance(*qApp);
    // Must be stored before any test starts a program, because cleanup returns to it after each
    // test.
    m_startDirectory = QDir::currentPath();
    // A skip in initTestCase skips every test of the class, including those that would not touch
    // the attached camera.
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("a camera is attached; these tests are about a machine without one");
}

void TestQtCameraSource::noCameraShowsNoPictureAndSavesBlack()
{
    TestProgram test;
    QVERIFY(test.start());
    // Declared after `test`, whose clock it uses, so that it is destroyed first.
    QtCameraSource camera(test.clock);
    FixedTimeOfDay time;
    MainWindow &window = test.window();

    openCameraPanel(window, camera);
    QVERIFY(window.cameraPanel->isVisible());
    QCOMPARE(camera.currentSource(), 0);
    QVERIFY(!camera.hasCamera()); // no camera object, so no stand-in test pattern either
    // Whatever a back end might still post arrives now; nothing of it reaches the view.
    test.clock.waitDispatching(200ms);
    QVERIFY(!window.cameraView->hasFrame());
    // A video widget placed over the view would be a child of it, so having no children shows that
    // none was made.
    QVERIFY(window.cameraView->findChildren<QWidget *>().isEmpty());

    takeSnapshot(window, test.state());
    // The photo is named after this time, without leading zeros, so 9:05:07 leads to the file name
    // looked for below.
    time.time = QTime(9, 5, 7);
    savePhoto(window, test.state(), camera, time, test.messages, test.clock, test.program.ledger());
    QCOMPARE(test.messages.shown.size(), std::size_t(1));

    // The path starts from the working directory, which the program's start has moved to its own
    // folder.
    const QImage photo(QDir::current().filePath(QStringLiteral("okpic/9时5分7秒.jpg")));
    // A missing or unreadable file gives an empty picture, and the loops below would then check
    // nothing. This line makes that a failure.
    QCOMPARE(photo.size(), QSize(250, 250));
    // Nothing from any camera: every pixel black, within JPEG error.
    for (int y = 0; y < photo.height(); y += 7) {
        // Every seventh pixel each way is enough for an even picture: 36 by 36 samples of the 250
        // by 250.
        for (int x = 0; x < photo.width(); x += 7) {
            const QRgb pixel = photo.pixel(x, y);
            QVERIFY2(qRed(pixel) < 8 && qGreen(pixel) < 8 && qBlue(pixel) < 8, qPrintable(QString::number(pixel, 16)));
        }
    }
    closeCameraPanel(window, camera);
    QVERIFY(!window.cameraPanel->isVisible());
}

void TestQtCameraSource::noCameraOffersNoSettings()
{
    TestProgram test;
    QVERIFY(test.start());
    QtCameraSource camera(test.clock);
    openCameraPanel(test.window(), camera);

    // A dialog that did open would block here: close it and note that it happened.
    bool dialogShown = false;
    // The timer fires only when events are processed. If a dialog opens, that happens in the
    // dialog's own loop, which this then ends. If none opens, processEvents below runs it before
    // dialogShown is checked and goes out of scope.
    QTimer::singleShot(0, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            dialogShown = true;
            modal->close();
        }
    });
    QVERIFY(!camera.showVideoSourceDialog(&test.window()));
    adjustCamera(test.window(), camera);
    QCoreApplication::processEvents();
    QVERIFY(!dialogShown);
    QVERIFY(test.messages.shown.empty());
}

void TestQtCameraSource::everySourceNumberFailsWithoutACamera()
{
    VirtualClock clock;
    VideoCaptureView view;
    view.resize(250, 250);
    // Puts a picture in the view directly, so that there is something for the first real attempt
    // to clear.
    view.showFrame(FakeCameraSource::pattern({250, 250}, 0, 0));
    QtCameraSource camera(clock);
    QVERIFY(!camera.selectVideoSource(1)); // no view yet: no change
    QVERIFY(view.hasFrame());

    camera.attachView(&view);
    QVERIFY(camera.setPreview(true, 40ms));
    for (int n = 1; n <= 11; ++n) {
        QVERIFY(!camera.selectVideoSource(n));
        QCOMPARE(camera.currentSource(), 0);
        QVERIFY(!camera.hasCamera());
    }
    QVERIFY(!view.hasFrame()); // the first attempt ended whatever was shown
    // 12 and 0 lie just outside the numbers tried in the loop, one on each side.
    QVERIFY(!camera.selectVideoSource(12));
    QVERIFY(!camera.selectVideoSource(0));
}

void TestQtCameraSource::frameGate_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<double>("cameraFps");
    QTest::addColumn<int>("shownInTwoSeconds");

    // In two seconds a 40 ms interval has room for 50 frames. At 30 fps frames come about 33 ms
    // apart, so a gate that waited a full 40 ms after each shown frame would pass only every
    // second one, 30 in all. Reaching 50 means keeping to an even schedule.
    QTest::newRow("30 fps camera held to 25 fps") << 40 << 30.0 << 50;
    QTest::newRow("60 fps camera held to 25 fps") << 40 << 60.0 << 50;
    QTest::newRow("camera at exactly 25 fps keeps every frame") << 40 << 25.0 << 50;
    QTest::newRow("slower camera keeps every frame") << 40 << 15.0 << 30;
    QTest::newRow("interval 0 shows every frame") << 0 << 30.0 << 60;
    QTest::newRow("100 ms interval") << 100 << 30.0 << 20;
}

void TestQtCameraSource::frameGate()
{
    QFETCH(int, interval);
    QFETCH(double, cameraFps);
    QFETCH(int, shownInTwoSeconds);

    FrameGate gate;
    gate.setInterval(std::chrono::milliseconds{interval});
    int shown = 0;
    // Two seconds of frames, so 30 fps gives 60 calls to the gate.
    const int frames = int(2.0 * cameraFps);
    for (int i = 0; i < frames; ++i) {
        // Arrival times with the millisecond rounding a real clock gives.
        if (gate.accept(std::chrono::milliseconds{qint64(1000 + i * 1000.0 / cameraFps)}))
            ++shown;
    }
    QCOMPARE(shown, shownInTwoSeconds);
}

void TestQtCameraSource::frameGateRestartsAfterAStall()
{
    FrameGate gate;
    gate.setInterval(40ms);
    QVERIFY(gate.accept(0ms));
    QVERIFY(!gate.accept(20ms));
    QVERIFY(gate.accept(40ms));
    // Half a second without frames, then 30 fps again: no burst of catch-up frames.
    QVERIFY(gate.accept(540ms));
    QVERIFY(!gate.accept(573ms));
    // From 540 the next frames are due at 580 and 620. 606 is late for the first, but the schedule
    // does not move with it: 615 is still too early and 640 passes, though only 34 ms after 606.
    // Without the restart at 540, 573 would have passed as well.
    QVERIFY(gate.accept(606ms));
    QVERIFY(!gate.accept(615ms));
    QVERIFY(gate.accept(640ms));
    // After a reset the next frame passes whatever its time: 641 comes just 1 ms after the last
    // one shown.
    gate.reset();
    QVERIFY(gate.accept(641ms));
}

void TestQtCameraSource::settingsOfferWhatTheCameraSupports_data()
{
    QTest::addColumn<bool>("exposure");
    QTest::addColumn<int>("whiteBalanceModes");
    QTest::addColumn<bool>("temperature");
    QTest::addColumn<float>("maximumZoom");
    QTest::addColumn<bool>("any");

    // Each ability is tried alone as well as together, so any() cannot overlook one of them. A
    // maximum zoom of 1.0 means that there is no zoom to offer.
    QTest::newRow("nothing to adjust") << false << 0 << false << 1.0f << false;
    QTest::newRow("exposure compensation only") << true << 0 << false << 1.0f << true;
    QTest::newRow("white balance only") << false << 3 << false << 1.0f << true;
    QTest::newRow("colour temperature only") << false << 0 << true << 1.0f << true;
    QTest::newRow("zoom only") << false << 0 << false << 4.0f << true;
    QTest::newRow("everything") << true << 2 << true << 2.0f << true;
}

void TestQtCameraSource::settingsOfferWhatTheCameraSupports()
{
    QFETCH(bool, exposure);
    QFETCH(int, whiteBalanceModes);
    QFETCH(bool, temperature);
    QFETCH(float, maximumZoom);
    QFETCH(bool, any);

    CameraCapabilities capabilities;
    capabilities.exposureCompensation = exposure;
    const QCamera::WhiteBalanceMode modes[] = {QCamera::WhiteBalanceAuto, QCamera::WhiteBalanceManual,
                                               QCamera::WhiteBalanceSunlight};
    // Takes the first modes of the array, so a row may ask for three at most.
    for (int i = 0; i < whiteBalanceModes; ++i)
        capabilities.whiteBalanceModes.append(modes[i]);
    capabilities.colourTemperature = temperature;
    capabilities.maximumZoom = maximumZoom;
    QCOMPARE(capabilities.any(), any);

    // A camera object that is never started: the dialog only needs something to talk to.
    QCamera camera{QCameraDevice()};
    CameraSettingsDialog dialog(camera, capabilities);
    // The dialog builds a control only for what the camera supports. Its accessor returns null
    // otherwise, so callers must check before using it.
    QCOMPARE(dialog.exposureSlider() != nullptr, exposure);
    QCOMPARE(dialog.whiteBalanceBox() != nullptr, whiteBalanceModes > 0);
    if (dialog.whiteBalanceBox())
        QCOMPARE(dialog.whiteBalanceBox()->count(), whiteBalanceModes);
    QCOMPARE(dialog.colourTemperatureBox() != nullptr, temperature);
    QCOMPARE(dialog.zoomSlider() != nullptr, maximumZoom > 1.0f);
    // The slider counts in hundredths, so a maximum zoom of 4.0 becomes 400.
    if (dialog.zoomSlider())
        QCOMPARE(dialog.zoomSlider()->maximum(), int(maximumZoom * 100));
    // Building the dialog must not switch the camera on.
    QVERIFY(!camera.isActive());
}

QTEST_MAIN(TestQtCameraSource)
#include "tst_qtcamerasource.moc"
