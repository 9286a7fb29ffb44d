// The camera panel's handlers on a running program with a fake camera: opening and
// closing, snapshots, and saving into the photo archive with its names, its never
// overwritten photos and its failures.
#include "fakecamerasource.h"
#include "jpegmarkers.h"
#include "support/files.h"
#include "support/programtestcase.h"
#include "support/texts.h"

#include "controls/picturebox.h"
#include "controls/shapedbutton.h"
#include "controls/smallpicturebutton.h"
#include "controls/videocaptureview.h"
#include "core/gbk.h"
#include "photos/camerapanel.h"

#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace raffle;
using namespace std::chrono_literals;
using namespace raffle::testing;

namespace {

// The picture inside a BMP file image, as the picture readers decode it.
QImage decodeBitmap(const QByteArray &bmp)
{
    // Both sides of an image comparison need the same pixel format, since QImage treats different
    // formats as unequal. Data that is no bitmap yields a null image.
    return QImage::fromData(bmp, "BMP").convertToFormat(QImage::Format_RGB32);
}

const QByteArray successText = bytes("拍照成功"_gbk);
const QByteArray infoTitle = bytes("信息："_gbk);

} // namespace

// Runs the camera panel's handlers against the program's own fake camera, message boxes and time
// of day. Opening connects the first device, deliverFrame() puts a picture in the view,
// takeSnapshot() copies it into state().photoImage and the preview, and savePhoto() archives that
// copy, not the live picture, and closes the panel if it succeeds. The order therefore matters:
// open, frame, snapshot, save. Most tests call the handlers directly; the last one goes through
// mouse clicks.
class TestCameraPanel : public ProgramTestCase {
    Q_OBJECT
public:
    TestCameraPanel() : ProgramTestCase(Start::Active) {}

private slots:
    void initTestCase();
    void cleanup();

    void sourceRules_data();
    void sourceRules();
    void previewRateSurvivesDeviceChanges();
    void operationsFailWithoutAView();

    void openingConnectsTheFirstCameraOverTheSettingsPanel();
    void snapshotIsTheViewsPictureAsABitmap();
    void snapshotStretchesAFrameToTheView();
    void snapshotWithNoPictureIsBlack();
    void closingReleasesTheCameraAndReopeningShowsTheLastSnapshot();
    void closingReleasesTheCameraAndConnectsNoOther_data();
    void closingReleasesTheCameraAndConnectsNoOther();
    void adjustOpensTheSettingsOfAConnectedCamera_data();
    void adjustOpensTheSettingsOfAConnectedCamera();

    void saveNamesThePhotoByTheTimeOfDay_data();
    void saveNamesThePhotoByTheTimeOfDay();
    void savedPhotoIsTheSnapshotAsBaselineJpegQuality75();
    void saveNeverOverwritesAPhoto_data();
    void saveNeverOverwritesAPhoto();
    void savingAgainWithoutASnapshotArchivesTheSamePicture();
    void saveWithoutASnapshotAsksForOne();
    void saveThatFailsLeavesNothingAndKeepsThePanelOpen_data();
    void saveThatFailsLeavesNothingAndKeepsThePanelOpen();
    void saveGoesUnderTheProgramFolderWhateverTheWorkingDirectory();
    void theOperatorsClicksRunTheWholePanel();

private:
    // Resolved against the working directory at the moment of the call. That is the program's
    // folder until a test changes directory, after which this path no longer points at the
    // archive.
    QString archive() const { return QDir::current().filePath(QStringLiteral("okpic")); }
    // Lists files of every type, so a leftover BMP shows up beside the photos. A missing folder
    // gives an empty list.
    QStringList archived() const { return QDir(archive()).entryList(QDir::Files, QDir::Name); }
    // Opens the panel, lets one frame arrive and takes it as the snapshot.
    void snapshotOneFrame();
    // Photo names come from timeOfDay(), so tests that check a name set its time before calling
    // this. The message box is recorded in m_test->messages.
    void save()
    {
        savePhoto(window(), state(), camera(), timeOfDay(), m_test->messages, m_test->clock, m_test->program.ledger());
    }

    // The program's own fakes, which the routing table hands to the handlers too.
    FakeCameraSource &camera() { return m_test->camera; }
    FixedTimeOfDay &timeOfDay() { return m_test->timeOfDay; }

    QString m_startDirectory;
};

// Qt Test calls this slot by name on the derived class, so the base class's setup has to be called
// explicitly. The directory noted here is the one cleanup() goes back to.
void TestCameraPanel::initTestCase()
{
    ProgramTestCase::initTestCase();
    m_startDirectory = QDir::currentPath();
}

// Qt Test runs this after every data row, failed ones included, so a test that moves the working
// directory does not affect the next one.
void TestCameraPanel::cleanup()
{
    ProgramTestCase::cleanup();
    // Starting the program made its fresh folder the working directory.
    QDir::setCurrent(m_startDirectory);
}

// A failing QVERIFY here returns from this helper only. The failure is recorded and no snapshot is
// taken, but the calling test carries on with its next line.
void TestCameraPanel::snapshotOneFrame()
{
    openCameraPanel(window(), camera());
    QVERIFY(camera().deliverFrame());
    takeSnapshot(window(), state());
}

void TestCameraPanel::sourceRules_data()
{
    QTest::addColumn<int>("devices");
    // Source numbers count from 1, with 0 meaning no device, while the fake's indexes count from
    // 0: source 11 is index 10.
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("sourceAfter");  // 0: no device
    QTest::addColumn<bool>("pictureKept"); // the first camera's picture still in the view

    QTest::newRow("n = 0 fails without change") << 1 << 0 << false << 1 << true;
    // A number outside 1 to 11 is refused before anything is touched, so source 1 stays connected
    // and its picture stays in the view, even though three devices are attached.
    QTest::newRow("n = 12 fails without change") << 3 << 12 << false << 1 << true;
    QTest::newRow("n = -1 fails without change") << 1 << -1 << false << 1 << true;
    QTest::newRow("same device again reconnects, picture ends") << 1 << 1 << true << 1 << false;
    // Number 2 is within the allowed range, so the old device is let go before the new one is
    // tried. The failed attempt then leaves no device and no picture, unlike the rows with a
    // number out of range.
    QTest::newRow("missing device leaves none") << 1 << 2 << false << 0 << false;
    QTest::newRow("n = 11 with 11 devices") << 11 << 11 << true << 11 << false;
    QTest::newRow("no devices at all") << 0 << 1 << false << 0 << false;
}

void TestCameraPanel::sourceRules()
{
    QFETCH(int, devices);
    QFETCH(int, n);
    QFETCH(bool, result);
    QFETCH(int, sourceAfter);
    QFETCH(bool, pictureKept);

    VideoCaptureView view;
    view.resize(250, 250);
    // The starting connection needs at least one device, even in the row that tests having none.
    // The row's real count is set further down, once source 1 has delivered a picture.
    camera().deviceCount = std::max(devices, 1);
    camera().attachView(&view);
    QVERIFY(camera().setPreview(true, 40ms));
    QVERIFY(camera().selectVideoSource(1));
    QVERIFY(camera().deliverFrame());
    camera().deviceCount = devices;

    QCOMPARE(camera().selectVideoSource(n), result);
    QCOMPARE(camera().currentSource(), sourceAfter);
    QCOMPARE(view.hasFrame(), pictureKept);
    if (sourceAfter != 0)
        QCOMPARE(camera().connectedIndexes.back(), sourceAfter - 1);
    // The fake delivers only with a device connected, the preview on and a view attached. The last
    // two hold in every row, so this checks the connection alone.
    QCOMPARE(camera().deliverFrame(), sourceAfter != 0);
}

// Follows the 40 ms rate through switching the preview off, changing the device and switching it
// on again. Passing -1 ms must bring back the earlier rate each time.
void TestCameraPanel::previewRateSurvivesDeviceChanges()
{
    VideoCaptureView view;
    camera().deviceCount = 2;
    camera().attachView(&view);
    QVERIFY(camera().setPreview(true, 40ms));
    QVERIFY(camera().setPreview(false, -1ms)); // -1 keeps the rate
    QCOMPARE(camera().previewRate(), 40ms);
    QVERIFY(!camera().previewOn());
    QVERIFY(camera().selectVideoSource(2));
    QVERIFY(!camera().deliverFrame()); // connected, but the preview is off
    QVERIFY(camera().setPreview(true, -1ms));
    QVERIFY(camera().deliverFrame());
    QCOMPARE(camera().previewRate(), 40ms);
}

void TestCameraPanel::operationsFailWithoutAView()
{
    QVERIFY(!camera().selectVideoSource(1));
    QVERIFY(!camera().setPreview(true, 40ms));
    QVERIFY(!camera().showVideoSourceDialog(nullptr));
    // No index was recorded, so the connect was refused before it reached the device, rather than
    // tried and undone.
    QVERIFY(camera().connectedIndexes.empty());

    // A view destroyed under the source counts as no view.
    {
        VideoCaptureView view;
        camera().attachView(&view);
        QVERIFY(camera().selectVideoSource(1));
    }
    QVERIFY(!camera().selectVideoSource(1));
    QVERIFY(!camera().deliverFrame());
    // Letting the device go needs no view: nothing is held after the view is gone.
    QCOMPARE(camera().heldIndex, 0);
    // The failed selection above left device 0 held, so the release has to work without a view;
    // otherwise the camera would stay occupied.
    camera().releaseVideoSource();
    QCOMPARE(camera().heldIndex, -1);
    QCOMPARE(camera().currentSource(), 0);
}

void TestCameraPanel::openingConnectsTheFirstCameraOverTheSettingsPanel()
{
    // Shown first, so the test can tell that opening the camera panel leaves the settings panel
    // visible underneath.
    window().settingsPanel->show();
    openCameraPanel(window(), camera());

    QVERIFY(window().cameraPanel->isVisible());
    QVERIFY(window().settingsPanel->isVisible());
    QCOMPARE(camera().currentSource(), 1);
    QVERIFY(camera().previewOn());
    QCOMPARE(camera().previewRate(), 40ms);
    QVERIFY(camera().deliverFrame());
    QVERIFY(window().cameraView->hasFrame());
}

void TestCameraPanel::snapshotIsTheViewsPictureAsABitmap()
{
    openCameraPanel(window(), camera());
    QVERIFY(camera().deliverFrame());
    QVERIFY(camera().deliverFrame());
    // The two frames above had steps 0 and 1, so nextStep() is 2 and the frame on show is step 1.
    // A snapshot of the first frame would fail the pixel check.
    const int step = camera().nextStep() - 1; // the frame on show
    takeSnapshot(window(), state());

    const QByteArray bmp = state().photoImage;
    // A BMP starts with 14 + 40 = 54 bytes of headers. A row of 250 pixels takes 750 bytes, padded
    // to a multiple of four: 752. The whole file is 54 + 188000 = 188054 bytes.
    QCOMPARE(bmp.size(), 54 + 752 * 250);
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    const QImage expected = FakeCameraSource::pattern({250, 250}, 0, step);
    for (int y = 0; y < 250; ++y) {
        // BMP rows run from bottom to top: y = 249 comes right after the headers and y = 0 is the
        // last row. Reading the raw bytes instead of decoding them checks this layout as well as
        // the colours.
        const char *row = bmp.constData() + 54 + (249 - y) * 752;
        for (int x = 0; x < 250; ++x) {
            const QRgb pixel = expected.pixel(x, y);
            // Each pixel is stored as blue, green, red.
            const quint8 *bgr = reinterpret_cast<const quint8 *>(row + 3 * x);
            if (bgr[0] != qBlue(pixel) || bgr[1] != qGreen(pixel) || bgr[2] != qRed(pixel))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
        }
    }
    QCOMPARE(window().photoPreview->picture(), bmp);

    // The snapshot is frozen: later frames do not touch it.
    QVERIFY(camera().deliverFrame());
    QCOMPARE(state().photoImage, bmp);
}

void TestCameraPanel::snapshotStretchesAFrameToTheView()
{
    // A 640x480 frame of four coloured quarters fills the whole 250x250 view.
    QImage frame(640, 480, QImage::Format_RGB32);
    const QRgb quarters[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    // The index is 2 for the lower half plus 1 for the right half: (400, 100) gives 1, green, and
    // (100, 300) gives 2, blue.
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x)
            frame.setPixel(x, y, quarters[(y >= 240) * 2 + (x >= 320)]);
    }
    openCameraPanel(window(), camera());
    // Goes straight to the view, because the fake camera can only send its own gradient pattern.
    window().cameraView->showFrame(frame);
    takeSnapshot(window(), state());

    const QImage shot = decodeBitmap(state().photoImage);
    QCOMPARE(shot.size(), QSize(250, 250));
    // The corners would fail if the picture kept its proportions: 640x480 would then cover only
    // about 187 of the 250 rows and leave bands of about 31 rows above and below.
    QCOMPARE(shot.pixel(2, 2), quarters[0]);
    QCOMPARE(shot.pixel(247, 2), quarters[1]);
    QCOMPARE(shot.pixel(2, 247), quarters[2]);
    QCOMPARE(shot.pixel(247, 247), quarters[3]);
    // These two points lie on either side of the centre. Column 120 comes from about 307 of 640
    // and row 120 from about 230 of 480, still the first quarter; 130 comes from about 333 and
    // 250, already the last.
    QCOMPARE(shot.pixel(120, 120), quarters[0]);
    QCOMPARE(shot.pixel(130, 130), quarters[3]);
}

void TestCameraPanel::snapshotWithNoPictureIsBlack()
{
    // With no device the connect fails, but the panel still opens and the snapshot still has to be
    // a full-size bitmap.
    camera().deviceCount = 0;
    openCameraPanel(window(), camera());
    takeSnapshot(window(), state());

    QCOMPARE(state().photoImage.size(), 54 + 752 * 250);
    const QImage shot = decodeBitmap(state().photoImage);
    QCOMPARE(shot.size(), QSize(250, 250));
    QImage black(250, 250, QImage::Format_RGB32);
    black.fill(Qt::black);
    QCOMPARE(shot, black);
}

void TestCameraPanel::closingReleasesTheCameraAndReopeningShowsTheLastSnapshot()
{
    snapshotOneFrame();
    const QByteArray snapshot = state().photoImage;

    closeCameraPanel(window(), camera());
    QVERIFY(!window().cameraPanel->isVisible());
    QCOMPARE(camera().currentSource(), 0);
    QCOMPARE(camera().heldIndex, -1);
    QVERIFY(!window().cameraView->hasFrame());
    QVERIFY(!camera().deliverFrame());

    openCameraPanel(window(), camera());
    QVERIFY(window().cameraPanel->isVisible());
    QCOMPARE(camera().currentSource(), 1);
    QVERIFY(camera().deliverFrame()); // the live picture is back
    // A new live frame has just arrived, so this shows that neither closing, reopening nor fresh
    // frames replace the stored snapshot.
    QCOMPARE(state().photoImage, snapshot);
    QCOMPARE(window().photoPreview->picture(), snapshot);
}

void TestCameraPanel::closingReleasesTheCameraAndConnectsNoOther_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<bool>("bySaving"); // closed by a successful save rather than by the ×

    QTest::newRow("× with one camera") << 1 << false;
    QTest::newRow("× with a second camera attached") << 2 << false;
    // Eleven is the highest source number accepted, so a close that tried to move on to another
    // number would find a device at each one.
    QTest::newRow("× with eleven cameras attached") << 11 << false;
    QTest::newRow("save with a second camera attached") << 2 << true;
}

void TestCameraPanel::closingReleasesTheCameraAndConnectsNoOther()
{
    QFETCH(int, devices);
    QFETCH(bool, bySaving);

    camera().deviceCount = devices;
    snapshotOneFrame();
    if (bySaving)
        save();
    else
        closeCameraPanel(window(), camera());

    QVERIFY(!window().cameraPanel->isVisible());
    QCOMPARE(camera().heldIndex, -1);
    QCOMPARE(camera().currentSource(), 0);
    // The list keeps every successful connect, so even a brief connection to another camera during
    // closing would leave a second entry.
    QCOMPARE(camera().connectedIndexes, std::vector<int>{0}); // only the first, at opening
    QVERIFY(!window().cameraView->hasFrame());
    QVERIFY(!camera().deliverFrame());
}

void TestCameraPanel::adjustOpensTheSettingsOfAConnectedCamera_data()
{
    QTest::addColumn<int>("devices");
    QTest::addColumn<bool>("hasSettings");
    QTest::addColumn<int>("shown");

    QTest::newRow("camera with settings") << 1 << true << 1;
    QTest::newRow("camera with nothing to adjust") << 1 << false << 0;
    // The fake would offer settings here, so the 0 comes from the missing connection and not from
    // the device.
    QTest::newRow("no camera") << 0 << true << 0;
}

void TestCameraPanel::adjustOpensTheSettingsOfAConnectedCamera()
{
    QFETCH(int, devices);
    QFETCH(bool, hasSettings);
    QFETCH(int, shown);

    camera().deviceCount = devices;
    camera().hasSettings = hasSettings;
    openCameraPanel(window(), camera());
    adjustCamera(window(), camera());
    QCOMPARE(camera().settingsShown, shown);
    if (shown)
        QCOMPARE(camera().settingsParent, &window());
    // Holds for every row: having nothing to adjust, or no camera, passes without a message box.
    QVERIFY(m_test->messages.shown.empty());
}

void TestCameraPanel::saveNamesThePhotoByTheTimeOfDay_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("file");

    QTest::newRow("9:05:07, no leading zeros") << QTime(9, 5, 7) << QStringLiteral("9时5分7秒.jpg");
    QTest::newRow("13:28:23, 24-hour clock") << QTime(13, 28, 23) << QStringLiteral("13时28分23秒.jpg");
    QTest::newRow("0:00:09, midnight hour") << QTime(0, 0, 9) << QStringLiteral("0时0分9秒.jpg");
}

void TestCameraPanel::saveNamesThePhotoByTheTimeOfDay()
{
    QFETCH(QTime, time);
    QFETCH(QString, file);

    snapshotOneFrame();
    timeOfDay().time = time;
    bool connectedWhileShown = false, openWhileShown = false;
    // Samples the panel while the message box is up, since both values have changed by the time
    // save() returns. The flags start out false, so the test also fails if no box is shown. The
    // lambda refers to locals of this function, so it must not run after the test ends.
    m_test->messages.whileShown = [&] {
        connectedWhileShown = camera().currentSource() == 1;
        openWhileShown = window().cameraPanel->isVisible();
    };
    save();

    QCOMPARE(archived(), QStringList{file}); // and no BMP left behind
    QCOMPARE(m_test->messages.shown.size(), std::size_t(1));
    const auto &box = m_test->messages.shown.front();
    QCOMPARE(bytes(box.text), successText);
    QCOMPARE(bytes(box.title), infoTitle);
    QCOMPARE(box.icon, MessageBoxes::Icon::None);
    QVERIFY(connectedWhileShown);
    QVERIFY(openWhileShown);
    // After the box: the camera released and the panel hidden.
    QCOMPARE(camera().currentSource(), 0);
    QCOMPARE(camera().heldIndex, -1);
    QVERIFY(!window().cameraPanel->isVisible());
}

void TestCameraPanel::savedPhotoIsTheSnapshotAsBaselineJpegQuality75()
{
    snapshotOneFrame();
    timeOfDay().time = QTime(9, 5, 7);
    save();

    const QByteArray jpegFile = fileBytes(QDir(archive()).filePath(QStringLiteral("9时5分7秒.jpg")));
    const JpegMarkers jpeg = JpegMarkers::read(jpegFile);
    QVERIFY(jpeg.valid);
    QCOMPARE(jpeg.jfifMajor, 1);
    QCOMPARE(jpeg.jfifMinor, 1);
    QCOMPARE(jpeg.frameMarkers, QList<int>{0xC0});
    QCOMPARE(jpeg.componentIds.size(), 3);
    // Quality 75 gives a scale of 200 - 150 = 50 percent, so the first luminance value goes from
    // 16 to (800 + 50) / 100 = 8 and the first chrominance value from 17 to 9.
    QCOMPARE(jpeg.quantTables.at(0), scaledTable(standardLuminance, 75));
    QCOMPARE(jpeg.quantTables.at(1), scaledTable(standardChrominance, 75));
    // Key 0x10 is class 1 (AC), table 0. Counts that differ from the standard ones show that the
    // Huffman tables were optimised for this picture.
    QVERIFY(jpeg.huffmanCounts.at(0x10) != standardAcLuminanceCounts);

    const QImage photo = QImage::fromData(jpegFile, "JPEG").convertToFormat(QImage::Format_RGB32);
    const QImage snapshot = decodeBitmap(state().photoImage);
    QCOMPARE(photo.size(), snapshot.size());
    qint64 sum = 0;
    int largest = 0;
    for (int y = 0; y < 250; ++y) {
        for (int x = 0; x < 250; ++x) {
            const QRgb a = photo.pixel(x, y), b = snapshot.pixel(x, y);
            for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)}) {
                sum += std::abs(d);
                largest = std::max(largest, std::abs(d));
            }
        }
    }
    // JPEG is lossy, so the pixels are compared within limits. There are 3 * 250 * 250 = 187500
    // channel values, and a sum below three times that means an average difference below 3.
    QVERIFY2(sum < 3 * 250 * 250 * 3, qPrintable(QString::number(double(sum) / (3 * 250 * 250))));
    // The average could hide a small damaged area, so the largest single difference is limited
    // too.
    QVERIFY2(largest < 40, qPrintable(QString::number(largest)));
}

void TestCameraPanel::saveNeverOverwritesAPhoto_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("saved");

    QTest::newRow("taken name gets (2)") << QStringList{QStringLiteral("9时5分7秒.jpg")}
                                         << QStringLiteral("9时5分7秒(2).jpg");
    QTest::newRow("first free number") << QStringList{QStringLiteral("9时5分7秒.jpg"),
                                                      QStringLiteral("9时5分7秒(2).jpg"),
                                                      QStringLiteral("9时5分7秒(3).jpg")}
                                       << QStringLiteral("9时5分7秒(4).jpg");
    // The search takes the lowest free number, not one past the highest: with (3) taken and (2)
    // free, it picks (2).
    QTest::newRow("a gap is used") << QStringList{QStringLiteral("9时5分7秒.jpg"), QStringLiteral("9时5分7秒(3).jpg")}
                                   << QStringLiteral("9时5分7秒(2).jpg");
    // The picture passes through a BMP of the same base name on its way to JPEG, so a BMP already
    // there makes the whole name count as taken.
    QTest::newRow("a stray BMP of that name is not overwritten either")
        << QStringList{QStringLiteral("9时5分7秒.bmp")} << QStringLiteral("9时5分7秒(2).jpg");
    QTest::newRow("another second's photo is no collision")
        << QStringList{QStringLiteral("9时5分8秒.jpg")} << QStringLiteral("9时5分7秒.jpg");
}

void TestCameraPanel::saveNeverOverwritesAPhoto()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, saved);

    QVERIFY(QDir().mkdir(QStringLiteral("okpic")));
    // Every file holds its own name as its content, so the check after saving notices an
    // overwritten file as well as a swapped one.
    for (const QString &name : existing)
        QVERIFY(writeFile(QDir(archive()).filePath(name), name.toUtf8()));
    snapshotOneFrame();
    timeOfDay().time = QTime(9, 5, 7);
    save();

    for (const QString &name : existing)
        QCOMPARE(fileBytes(QDir(archive()).filePath(name)), name.toUtf8());
    QStringList expected = existing;
    expected.append(saved);
    // Lists are compared position by position, and archived() returns its names sorted.
    expected.sort();
    QCOMPARE(archived(), expected);
    QVERIFY(JpegMarkers::read(fileBytes(QDir(archive()).filePath(saved))).valid);
    QCOMPARE(bytes(m_test->messages.shown.at(0).text), successText);
}

void TestCameraPanel::savingAgainWithoutASnapshotArchivesTheSamePicture()
{
    snapshotOneFrame();
    timeOfDay().time = QTime(9, 5, 7);
    save();
    // The successful save closed the panel, so it has to be opened again before another frame can
    // arrive.
    openCameraPanel(window(), camera());
    QVERIFY(camera().deliverFrame()); // a new live picture, but no new snapshot
    save();                           // within the same second

    const QStringList files = archived();
    // The numbered file comes first because "(" sorts before ".".
    QCOMPARE(files, (QStringList{QStringLiteral("9时5分7秒(2).jpg"), QStringLiteral("9时5分7秒.jpg")}));
    QCOMPARE(fileBytes(QDir(archive()).filePath(files[0])), fileBytes(QDir(archive()).filePath(files[1])));
    QCOMPARE(m_test->messages.shown.size(), std::size_t(2));
}

void TestCameraPanel::saveWithoutASnapshotAsksForOne()
{
    openCameraPanel(window(), camera());
    QVERIFY(camera().deliverFrame());
    save();

    QVERIFY(!QFileInfo::exists(archive())); // nothing written, not even the folder
    QCOMPARE(m_test->messages.shown.size(), std::size_t(1));
    const auto &box = m_test->messages.shown.front();
    QCOMPARE(bytes(box.title), infoTitle);
    // The success text contains this word as well, so the next line is needed to rule it out.
    QVERIFY(bytes(box.text).contains(bytes("拍照"_gbk)));
    QVERIFY(bytes(box.text) != successText);
    QVERIFY(window().cameraPanel->isVisible());
    QCOMPARE(camera().currentSource(), 1);
}

void TestCameraPanel::saveThatFailsLeavesNothingAndKeepsThePanelOpen_data()
{
    QTest::addColumn<bool>("fileInTheWay");   // a regular file named okpic: no folder, no BMP
    QTest::addColumn<QByteArray>("snapshot"); // empty: a real snapshot

    QTest::newRow("archive folder cannot be made") << true << QByteArray();
    // These bytes start like a bitmap but cannot be decoded, so the folder is created and the save
    // fails only at the conversion.
    QTest::newRow("snapshot cannot be converted") << false << QByteArray("BM not really a bitmap");
}

void TestCameraPanel::saveThatFailsLeavesNothingAndKeepsThePanelOpen()
{
    QFETCH(bool, fileInTheWay);
    QFETCH(QByteArray, snapshot);

    if (fileInTheWay)
        QVERIFY(writeFile(archive(), "in the way"));
    // Taken in both rows. Where the row supplies broken bytes, they then replace the snapshot, so
    // the save gets past the check for a missing one.
    snapshotOneFrame();
    if (!snapshot.isEmpty())
        state().photoImage = snapshot;
    timeOfDay().time = QTime(9, 5, 7);
    save();

    if (fileInTheWay)
        QCOMPARE(fileBytes(archive()), QByteArray("in the way"));
    else
        QCOMPARE(archived(), QStringList()); // the BMP was removed again
    QCOMPARE(m_test->messages.shown.size(), std::size_t(1));
    const auto &box = m_test->messages.shown.front();
    QCOMPARE(bytes(box.title), infoTitle);
    QVERIFY(bytes(box.text).contains(bytes("未能保存"_gbk)));
    QVERIFY(window().cameraPanel->isVisible());
    QCOMPARE(camera().currentSource(), 1);
    // The preview is still running, so the operator can take another picture and try again without
    // reopening the panel.
    QVERIFY(camera().deliverFrame());
}

void TestCameraPanel::saveGoesUnderTheProgramFolderWhateverTheWorkingDirectory()
{
    // A program folder named in characters GBK has no code for: photos still go there.
    m_test = std::make_unique<TestProgram>();
    // Replaces the program the fixture had started, because the folder has to be chosen at the
    // start.
    QVERIFY(m_test->startIn(QStringLiteral("한국어")));
    const QDir programFolder(m_test->programFolder.filePath(QStringLiteral("한국어")));
    QTemporaryDir elsewhere;
    snapshotOneFrame();
    // Changed after the start, which had made the program's folder current. From here on archive()
    // would point to the wrong place, so the checks below build their paths from programFolder.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    timeOfDay().time = QTime(13, 28, 23);
    save();

    QVERIFY(QFile::exists(programFolder.filePath(QStringLiteral("okpic/13时28分23秒.jpg"))));
    QVERIFY(!QFileInfo::exists(QDir(elsewhere.path()).filePath(QStringLiteral("okpic"))));
}

void TestCameraPanel::theOperatorsClicksRunTheWholePanel()
{
    // The same camera and clock of day, reached through the routing table.
    timeOfDay().time = QTime(21, 7, 30);
    // Clicks at the target's centre in window coordinates and lets Qt find the widget there, so a
    // button that is hidden or covered by another panel would not react.
    const auto clickThroughWindow = [this](QWidget *target) {
        QTest::mouseClick(window().windowHandle(), Qt::LeftButton, {},
                          target->mapTo(&window(), target->rect().center()));
    };
    QTest::mouseDClick(window().windowHandle(), Qt::LeftButton, {}, QPoint(1005, 41));
    QVERIFY(window().settingsPanel->isVisible());

    clickThroughWindow(window().cameraButton);
    QVERIFY(window().cameraPanel->isVisible());
    QCOMPARE(camera().currentSource(), 1);
    QVERIFY(camera().deliverFrame());
    clickThroughWindow(window().snapshotButton);
    QVERIFY(!state().photoImage.isEmpty());
    QCOMPARE(window().photoPreview->picture(), state().photoImage);

    clickThroughWindow(window().adjustButton);
    QCOMPARE(camera().settingsShown, 1);

    clickThroughWindow(window().saveButton);
    QCOMPARE(archived(), QStringList{QStringLiteral("21时7分30秒.jpg")});
    QCOMPARE(m_test->messages.shown.size(), std::size_t(1));
    QCOMPARE(bytes(m_test->messages.shown[0].text), successText);
    QVERIFY(window().cameraPanel->isHidden());

    // Works without repeating the double-click, so saving must have left the camera button within
    // reach.
    clickThroughWindow(window().cameraButton);
    QCOMPARE(camera().currentSource(), 1);
    clickThroughWindow(window().cameraCloseButton);
    QVERIFY(window().cameraPanel->isHidden());
    QCOMPARE(camera().currentSource(), 0);
}

QTEST_MAIN(TestCameraPanel)
#include "tst_camerapanel.moc"
