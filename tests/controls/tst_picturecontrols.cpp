/*
 * Checks two display widgets by painting them and comparing single pixels with colours known
 * beforehand. Pictures are built in memory by the helpers at the top, encoded to a file format and
 * handed to the box as bytes, so the tests need no image files. The painted result is read back
 * with grab(), where a wrong decode, stretch or border shows up as a wrong colour. Tests that
 * measure an animation's pace give the box a virtual clock, so its time moves only when the test
 * advances it; one test plays an animation in real time instead.
 */
#include "controls/colours.h"
#include "controls/picturebox.h"
#include "controls/videocaptureview.h"
#include "support/virtualclock.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using raffle::PictureBox;
using raffle::VideoCaptureView;
using namespace std::chrono_literals;

namespace {

// Any two of these differ by a full 255 in at least one channel, so a probe that lands in the
// wrong quadrant cannot match by rounding.
const QColor red{255, 0, 0};
const QColor blue{0, 0, 255};
const QColor green{0, 255, 0};
const QColor yellow{255, 255, 0};

// A 2x2 picture with one colour per quadrant: red, blue on top; green, yellow below.
QImage quadrants()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixelColor(0, 0, red);
    image.setPixelColor(1, 0, blue);
    image.setPixelColor(0, 1, green);
    image.setPixelColor(1, 1, yellow);
    return image;
}

// Returns the image as the bytes of a file in the given format, which is the form setPicture()
// takes.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A failed write, for instance when no plugin handles the format, only logs a warning and
    // still returns whatever reached the buffer. Callers that depend on the bytes have to check
    // them, as keepsBytesAndDecodesWhatItCan() does.
    if (!writer.write(image))
        qWarning() << "cannot write" << format << writer.errorString();
    return bytes;
}

// The pixel format matters for transparent colours: RGB32 has no alpha channel, so callers that
// need transparency pass ARGB32.
QImage solid(const QColor &colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(16, 16, format);
    image.fill(colour);
    return image;
}

// GIF89a, colour table {red, blue, black, black}, looping forever; `frames` holds the
// colour index of each frame, shown for `delay` hundredths of a second (the readers take
// 0 and 1 as 100 ms). Each frame is one pixel at the top left of a `screen` that is 1x1
// unless given; its LZW data is clear, the index, end (3-bit codes).
QByteArray gif(const QList<int> &frames, int delay = 1, QSize screen = {1, 1})
{
    QByteArray bytes("GIF89a");
    // Sizes are 16-bit with the low byte first: 4000 is 0x0FA0 and goes out as A0, then 0F. Only
    // the screen takes this size; the frames below stay one pixel, so a file that claims 4000 x
    // 4000 is still tiny.
    for (int length : {screen.width(), screen.height()}) {
        bytes += char(length & 0xFF);
        bytes += char(length >> 8);
    }
    bytes += QByteArray::fromHex("81"
                                 "00"
                                 "00");
    bytes += QByteArray::fromHex("ff0000"
                                 "0000ff"
                                 "000000"
                                 "000000");
    bytes += QByteArray::fromHex("21ff0b") + "NETSCAPE2.0" +
             QByteArray::fromHex("03010000"
                                 "00");
    for (int index : frames) {
        bytes += QByteArray::fromHex("21f904"
                                     "04");
        // Same byte order as the screen size. The value is written as given, including 0, so a
        // test can see how the box treats very short delays.
        bytes += char(delay & 0xFF);
        bytes += char(delay >> 8);
        bytes += QByteArray::fromHex("00"
                                     "00");
        bytes += QByteArray::fromHex("2c"
                                     "0000"
                                     "0000"
                                     "0100"
                                     "0100"
                                     "00");
        bytes += QByteArray::fromHex("02"
                                     "02");
        // Codes are packed from the lowest bit up: clear (4) fills bits 0 to 2, the index bits 3
        // to 5, and end (5) bits 6 to 8, whose top bit spills into the next byte. Index 1 gives
        // 0x44 | 0x08 = 0x4C, then 0x01. The index must stay within 0 to 3, the entries of the
        // colour table; 4 would read as another clear.
        bytes += char(0x44 | (index << 3));
        bytes += char(0x01);
        bytes += char(0x00);
    }
    bytes += char(0x3b);
    return bytes;
}

// Paints the widget afresh on each call and reads one pixel in widget coordinates. The widget need
// not be visible, so tests without animation or mouse input never call show().
QColor pixel(QWidget &widget, QPoint at)
{
    return widget.grab().toImage().pixelColor(at);
}

// One expected pixel: where to look in the grabbed widget and the exact colour that must be there.
struct Probe {
    QPoint at;
    QColor colour;
};
using Probes = QList<Probe>;

} // namespace

// QFETCH and addColumn() carry values through QVariant, which needs these types declared to the
// meta-type system. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(PictureBox::Border)
Q_DECLARE_METATYPE(Probes)

class TestPictureControls : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same
    // name once for each row.
    void keepsBytesAndDecodesWhatItCan_data();
    void keepsBytesAndDecodesWhatItCan();
    void truncatedJpegIsKeptWithoutCrash();
    void emptyBytesClear();
    void transparentPixelsShowBackgroundColour();
    void pictureStretchesInsideBorder_data();
    void pictureStretchesInsideBorder();
    void animatedGifPlays();
    void animationPlaysAtMost25FramesASecond_data();
    void animationPlaysAtMost25FramesASecond();
    void animationWaitsWhileTheBoxIsHidden();
    void jpegOver32MBDecodedIsDecodedAtTheBoxSize();
    void otherPicturesOver32MBDecodedAreLeftOut_data();
    void otherPicturesOver32MBDecodedAreLeftOut();
    void mouseSignals_data();
    void mouseSignals();

    void videoViewShowsFrameAsScaled();
    void videoViewWithoutFrameIsBlack();
};

void TestPictureControls::keepsBytesAndDecodesWhatItCan_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decodes");

    const QColor colour(200, 40, 60);
    QTest::newRow("png") << encoded(solid(colour), "png") << true;
    QTest::newRow("jpeg") << encoded(solid(colour), "jpeg") << true;
    QTest::newRow("bmp") << encoded(solid(colour), "bmp") << true;
    QTest::newRow("ico") << encoded(solid(colour, QImage::Format_ARGB32), "ico") << true;
    QTest::newRow("single-frame gif") << gif({0}) << true;
    // The length is given because the text contains a zero byte: 20 characters and 3 raw bytes
    // make 23. Without it the array would end at the zero byte, after 20.
    QTest::newRow("garbage stays blank") << QByteArray("not a picture at all\x00\xff\x17", 23) << false;
    QTest::newRow("png signature only stays blank") << QByteArray::fromHex("89504e470d0a1a0a") << false;
}

void TestPictureControls::keepsBytesAndDecodesWhatItCan()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decodes);
    // An encoder that failed would leave an empty array, and setting that clears the box. Stopping
    // here reports the encoder rather than the box.
    QVERIFY(!bytes.isEmpty());

    PictureBox box;
    box.resize(40, 40);
    box.setPicture(bytes);

    // The bytes are kept whether or not they decode, so hasPicture() tells that bytes were set,
    // not that something can be painted.
    QCOMPARE(box.picture(), bytes);
    QVERIFY(box.hasPicture());
    // The test asks only for a colour other than the blank face, because JPEG is lossy and may not
    // return the exact one.
    const QColor centre = pixel(box, {20, 20});
    if (decodes)
        QVERIFY2(centre != raffle::colours::face, qPrintable(centre.name()));
    else
        QCOMPARE(centre, raffle::colours::face);
}

void TestPictureControls::truncatedJpegIsKeptWithoutCrash()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QByteArray whole = encoded(image, "jpeg");
    PictureBox box;
    box.resize(40, 40);
    // Cuts at three depths: only the first 4 bytes, a third of the file, and all but the 2-byte
    // end marker. What gets painted is left open, as a reader may or may not give a partial image;
    // grab() is there to make the box paint.
    for (qsizetype length : {qsizetype(4), whole.size() / 3, whole.size() - 2}) {
        const QByteArray part = whole.left(length);
        box.setPicture(part);
        box.grab();
        QCOMPARE(box.picture(), part);
        QVERIFY(box.hasPicture());
    }
}

void TestPictureControls::emptyBytesClear()
{
    PictureBox box;
    box.resize(30, 30);
    box.setPicture(encoded(solid(red), "png"));
    // Proves that the picture was on show first, so that the face colour found below can only come
    // from clearing.
    QCOMPARE(pixel(box, {15, 15}), red);

    box.setPicture({});
    QVERIFY(!box.hasPicture());
    QVERIFY(box.picture().isEmpty());
    QCOMPARE(pixel(box, {15, 15}), raffle::colours::face);
}

void TestPictureControls::transparentPixelsShowBackgroundColour()
{
    PictureBox box;
    box.resize(30, 30);
    // Green is neither the picture's colour nor the default face, so finding it at the centre
    // means the background was painted and the alpha respected.
    box.setBackgroundColor(green);
    box.setPicture(encoded(solid(Qt::transparent, QImage::Format_ARGB32), "png"));
    QCOMPARE(pixel(box, {15, 15}), green);
}

void TestPictureControls::pictureStretchesInsideBorder_data()
{
    QTest::addColumn<PictureBox::Border>("border");
    // Without a border each source pixel becomes a 25 x 25 block covering 0 to 24 or 25 to 49. The
    // probes at (24, 24) and (25, 25) sit on either side of that edge and match only if the
    // stretch does not blend neighbouring colours.
    QTest::addColumn<Probes>("probes");

    // A 50x50 box; the picture's 2x2 quadrants fill the area inside the border.
    QTest::newRow("no border: the whole box")
        << PictureBox::Border::None << Probes{{{0, 0}, red},      {{49, 0}, blue}, {{0, 49}, green},
                                              {{49, 49}, yellow}, {{24, 24}, red}, {{25, 25}, yellow}};
    // The line takes one pixel on each side and leaves 48 x 48 for the picture, from 1 to 48, so
    // (1, 1) and (48, 48) are its outermost corners.
    QTest::newRow("single: 1-px black line")
        << PictureBox::Border::Single << Probes{{{0, 0}, Qt::black}, {{49, 25}, Qt::black}, {{25, 49}, Qt::black},
                                                {{1, 1}, red},       {{48, 48}, yellow},    {{12, 37}, green}};
    // Four pixels a side leave the picture 42 x 42, from 4 to 45. The rings are probed along the
    // diagonal: white, grey, black going in at the top left, and black, grey, white at the bottom
    // right, which is what gives the raised and sunken look.
    QTest::newRow("picture frame: raised around sunken, 4 px") << PictureBox::Border::PictureFrame
                                                               << Probes{{{1, 1}, Qt::white},
                                                                         {{2, 2}, QColor(128, 128, 128)},
                                                                         {{3, 3}, Qt::black},
                                                                         {{49, 49}, Qt::black},
                                                                         {{48, 48}, QColor(128, 128, 128)},
                                                                         {{47, 47}, Qt::white},
                                                                         {{4, 4}, red},
                                                                         {{45, 4}, blue},
                                                                         {{45, 45}, yellow}};
}

void TestPictureControls::pictureStretchesInsideBorder()
{
    QFETCH(PictureBox::Border, border);
    QFETCH(Probes, probes);

    PictureBox box;
    box.resize(50, 50);
    box.setBorder(border);
    box.setPicture(encoded(quadrants(), "png"));

    const QImage shown = box.grab().toImage();
    for (const Probe &probe : probes)
        QVERIFY2(shown.pixelColor(probe.at) == probe.colour,
                 qPrintable(QStringLiteral("(%1, %2) is %3, expected %4")
                                .arg(probe.at.x())
                                .arg(probe.at.y())
                                .arg(shown.pixelColor(probe.at).name(), probe.colour.name())));
}

void TestPictureControls::animatedGifPlays()
{
    PictureBox box;
    box.resize(20, 20);
    // No virtual clock here: the frames advance in real time while QTRY_COMPARE runs the event
    // loop. The second blue below shows that the animation starts over after its last frame.
    box.setPicture(gif({0, 1}));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    // Both frames come round, in a loop.
    QTRY_COMPARE(pixel(box, {10, 10}), blue);
    QTRY_COMPARE(pixel(box, {10, 10}), red);
    QTRY_COMPARE(pixel(box, {10, 10}), blue);
}

void TestPictureControls::animationPlaysAtMost25FramesASecond_data()
{
    QTest::addColumn<int>("delay");  // hundredths of a second, as the file gives it
    QTest::addColumn<int>("frames"); // frames shown in one second

    // The expected count is 1000 ms divided by the frame time, with 40 ms as the shortest: a delay
    // of 2 means 20 ms, is raised to 40 and gives 25, while 10 means 100 ms and gives 10.
    QTest::newRow("20 ms frames slow down to 25 a second") << 2 << 25;
    QTest::newRow("30 ms frames slow down to 25 a second") << 3 << 25;
    QTest::newRow("40 ms frames keep their pace") << 4 << 25;
    QTest::newRow("100 ms frames keep their pace") << 10 << 10;
    QTest::newRow("0 ms frames as the reader takes them, 100 ms") << 0 << 10;
}

void TestPictureControls::animationPlaysAtMost25FramesASecond()
{
    QFETCH(int, delay);
    QFETCH(int, frames);

    // Declared before the box so that it is destroyed after it, and the box never outlives the
    // clock it was given.
    raffle::VirtualClock clock;
    PictureBox box;
    box.setClock(clock);
    box.resize(20, 20);
    box.setPicture(gif({0, 1}, delay));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    // Red and blue take turns, so every change of colour is one more frame shown.
    QColor shown = pixel(box, {10, 10});
    int changes = 0;
    // Steps of 1 ms are far shorter than a frame, so no two changes fall between samples; one jump
    // of 1000 ms could show one change at most. With 40 ms frames the 25th change falls on the
    // very last step.
    for (int ms = 0; ms < 1000; ++ms) {
        clock.advance(1ms);
        const QColor now = pixel(box, {10, 10});
        changes += now != shown ? 1 : 0;
        shown = now;
    }
    QCOMPARE(changes, frames);
}

void TestPictureControls::animationWaitsWhileTheBoxIsHidden()
{
    raffle::VirtualClock clock;
    QWidget panel;
    panel.resize(40, 40);
    PictureBox box(&panel);
    box.setClock(clock);
    box.resize(20, 20);
    box.setPicture(gif({0, 1}, 4));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The running timer is the animation's, and its count shows whether the box is playing without
    // looking at pixels.
    QCOMPARE(clock.runningTimers(), 1);

    // Hiding the panel hides the box: no frame is decoded for nobody to see.
    panel.hide();
    QCOMPARE(clock.runningTimers(), 0);
    clock.advance(1000ms);

    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QCOMPARE(clock.runningTimers(), 1);
    const QColor before = pixel(box, {10, 10});
    // Exactly one frame time, as the GIF has a delay of 4 hundredths. With two colours in turn, 80
    // ms would lead back to the first and hide the change.
    clock.advance(40ms);
    QVERIFY(pixel(box, {10, 10}) != before);
}

void TestPictureControls::jpegOver32MBDecodedIsDecodedAtTheBoxSize()
{
    // 4000 x 4000 pixels take 64 MB at the 4 bytes a pixel they are painted from.
    QImage red4000(4000, 4000, QImage::Format_RGB32);
    red4000.fill(red);
    const QByteArray jpeg = encoded(red4000, "jpeg");
    // Frees the 64 MB source, which is no longer needed once it is encoded.
    red4000 = QImage();
    // The readers' own limit held to 32 MB: the picture shows only if nothing larger was
    // decoded for it.
    const int defaultLimit = QImageReader::allocationLimit();
    // The limit is shared by all image readers in the process, so it must be put back. The guard
    // does that even when QVERIFY2 fails and returns early.
    QImageReader::setAllocationLimit(32);
    const auto restoreLimit = qScopeGuard([defaultLimit] { QImageReader::setAllocationLimit(defaultLimit); });

    PictureBox box;
    box.resize(50, 50);
    box.setPicture(jpeg);
    const QColor centre = pixel(box, {25, 25});
    // JPEG shifts colours slightly, so clearly red is enough.
    QVERIFY2(centre.red() > 200 && centre.green() < 50 && centre.blue() < 50, qPrintable(centre.name()));
}

void TestPictureControls::otherPicturesOver32MBDecodedAreLeftOut_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Two colours take 2 MB in the file's own format, but painting stretches them from 64 MB.
    QImage twoColours(4000, 4000, QImage::Format_Mono);
    twoColours.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    // Index 0 is red, so the picture would stand out against the face colour if it were painted.
    twoColours.fill(0);
    QTest::newRow("a PNG, decoded whole before any scaling") << encoded(twoColours, "png");
    QTest::newRow("an animated GIF of 4000 x 4000, 20 ms frames") << gif({0, 1}, 2, {4000, 4000});
}

void TestPictureControls::otherPicturesOver32MBDecodedAreLeftOut()
{
    QFETCH(QByteArray, bytes);
    raffle::VirtualClock clock;
    PictureBox box;
    box.setClock(clock);
    box.resize(50, 50);
    box.setPicture(bytes);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    const QImage shown = box.grab().toImage();
    for (const QPoint at : {QPoint(0, 0), QPoint(25, 25)})
        QCOMPARE(shown.pixelColor(at), raffle::colours::face);
    // A GIF that is left out must not keep a timer running for frames nobody sees. Its bytes are
    // still kept, as the next check shows.
    QCOMPARE(clock.runningTimers(), 0);
    QCOMPARE(box.picture(), bytes);
}

void TestPictureControls::mouseSignals_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("doubleClicks");
    QTest::addColumn<int>("leftPresses");

    // Both presses of a double-click count as left presses, hence 2 beside a single doubleClicked.
    QTest::newRow("left double-click inside: two presses, one double-click")
        << Qt::LeftButton << QPoint(30, 30) << 1 << 2;
    QTest::newRow("right double-click inside: nothing") << Qt::RightButton << QPoint(30, 30) << 0 << 0;
    QTest::newRow("left double-click outside: nothing") << Qt::LeftButton << QPoint(80, 80) << 0 << 0;
}

void TestPictureControls::mouseSignals()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, at);
    QFETCH(int, doubleClicks);
    QFETCH(int, leftPresses);

    QWidget window;
    window.resize(100, 100);
    PictureBox box(&window);
    // The box covers 10 to 59 both ways in the window, so (30, 30) hits it and (80, 80) hits only
    // the window around it.
    box.setGeometry(10, 10, 50, 50);
    QSignalSpy doubleClicked(&box, &PictureBox::doubleClicked);
    QSignalSpy leftPressed(&box, &PictureBox::leftPressed);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The click goes to the native window, not to the box, so Qt's own hit testing decides which
    // widget gets it. The window must have been shown by then, or windowHandle() may have nothing
    // to return.
    QTest::mouseDClick(window.windowHandle(), button, {}, at);
    QCOMPARE(doubleClicked.count(), doubleClicks);
    QCOMPARE(leftPressed.count(), leftPresses);
}

void TestPictureControls::videoViewShowsFrameAsScaled()
{
    VideoCaptureView view;
    view.resize(250, 250);
    QVERIFY(view.currentFrame().isNull());

    view.showFrame(quadrants().scaled(640, 480));
    const QImage frame = view.currentFrame();
    // A 640 x 480 frame comes back at the size of the view, not at its own size or proportions.
    QCOMPARE(frame.size(), QSize(250, 250));
    QCOMPARE(frame.format(), QImage::Format_RGB32);
    const QImage shown = view.grab().toImage();
    // The quadrants meet near the middle, at 125, so probes at 60 and 190 stay well clear of the
    // edges.
    const QList<std::pair<QPoint, QColor>> probes{
        {{60, 60}, red}, {{190, 60}, blue}, {{60, 190}, green}, {{190, 190}, yellow}};
    for (const auto &[at, colour] : probes) {
        QCOMPARE(frame.pixelColor(at), colour);
        QCOMPARE(shown.pixelColor(at), colour);
    }

    view.clear();
    QVERIFY(view.currentFrame().isNull());
}

void TestPictureControls::videoViewWithoutFrameIsBlack()
{
    VideoCaptureView view;
    view.resize(250, 250);
    // The view gets a frame and loses it again, so black has to replace a picture and is not just
    // the state of a new view.
    view.showFrame(quadrants());
    view.clear();
    const QImage shown = view.grab().toImage();
    for (const QPoint at : {QPoint(0, 0), QPoint(125, 125), QPoint(249, 249)})
        QCOMPARE(shown.pixelColor(at), QColor(Qt::black));
}

QTEST_MAIN(TestPictureControls)
#include "tst_picturecontrols.moc"
