/*
 * Drives three kinds of picture button with simulated mouse and keyboard input and checks the
 * pixels they paint, the signals they raise and the focus they take. The helpers build small
 * one-colour pictures, so a single pixel tells which face is on show. A typical test places a
 * button in a window, waits until that window is active, moves the mouse through the window and
 * then reads a pixel or a signal count. The input is sent to the window's handle, so Qt's own hit
 * testing decides whether the button receives it.
 */
#include "controls/colours.h"
#include "controls/shapedbutton.h"
#include "controls/smallpicturebutton.h"
#include "controls/statepicturebutton.h"
#include "core/gbk.h"

#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using raffle::ShapedButton;
using raffle::SmallPictureButton;
using raffle::StatePictureButton;

namespace {

// Fully saturated colours and a mid grey: far enough apart that a pixel matches one face only.
const QColor red{255, 0, 0};
const QColor blue{0, 0, 255};
const QColor green{0, 255, 0};
const QColor yellow{255, 255, 0};
const QColor grey{128, 128, 128};
const QColor magenta{255, 0, 255};

// A picture of one colour whose top-left pixel is `corner`.
QPixmap picture(QSize size, const QColor &colour, const QColor &corner, QImage::Format format = QImage::Format_RGB32)
{
    // The format decides what a transparent corner becomes: RGB32 has no alpha channel, so a
    // caller who wants real transparency must pass ARGB32.
    QImage image(size, format);
    image.fill(colour);
    image.setPixelColor(0, 0, corner);
    return QPixmap::fromImage(image);
}

// Four 63x22 capsules side by side on magenta: red, blue, green, grey.
QPixmap capsuleStrip()
{
    // Four cells of 63 make the 252. The magenta left around each capsule is what marks the pixels
    // outside the shape.
    QPixmap strip(252, 22);
    strip.fill(magenta);
    QPainter painter(&strip);
    const QColor colours[] = {red, blue, green, grey};
    for (int i = 0; i < 4; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours[i]);
        // A radius of 11 is half the height of 22, so both ends are half circles. The painter does
        // not antialias by default, so no blended pixels appear between capsule and magenta.
        painter.drawRoundedRect(QRect(i * 63, 0, 63, 22), 11, 11);
    }
    return strip;
}

// Paints the widget's whole area in one colour, so that a see-through pixel of a button on top of
// it can be recognised.
void fillBackground(QWidget &widget, const QColor &colour)
{
    widget.setAutoFillBackground(true);
    QPalette pal = widget.palette();
    pal.setColor(QPalette::Window, colour);
    widget.setPalette(pal);
}

// Focus and key events go to the active window, so tests wait here before sending input. Returns
// false if the window does not become active in time; callers wrap the call in QVERIFY to stop
// there.
bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Renders the widget with its children, so the point is in that widget's own coordinates. Grabbing
// the window shows the button over its background; grabbing the button shows the button alone.
QColor pixelOf(QWidget &widget, QPoint at)
{
    return widget.grab().toImage().pixelColor(at);
}

// Compares channel by channel and ignores alpha. It is there for blended colours, where rounding
// can move a channel by a step or so.
bool near(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

enum class Mouse { Away, Over, PressedOver };

// Puts the mouse where a row asks, through the window so Qt's hit test and enter/leave run.
void placeMouse(QWidget &window, QWidget &button, Mouse mouse)
{
    // The handle exists only once the window has been shown, so showActive() must come first. The
    // button must be a direct child of the window, because its geometry is used as window
    // coordinates.
    QWindow *handle = window.windowHandle();
    const QPoint centre = button.geometry().center();
    const QPoint away(window.width() - 2, window.height() - 2);
    // Under X the real pointer sends its own enter and leave events: keep it with ours.
    QCursor::setPos(window.mapToGlobal(away));
    // Starting from outside makes the later move to the centre a real entry into the button. In a
    // 100x60 window this point is (98, 58), clear of the buttons but still inside the window.
    QTest::mouseMove(handle, away);
    if (mouse == Mouse::Away)
        return;
    QCursor::setPos(window.mapToGlobal(centre));
    QTest::mouseMove(handle, centre);
    // The left button stays down on return, and the caller has to release it.
    if (mouse == Mouse::PressedOver)
        QTest::mousePress(handle, Qt::LeftButton, {}, centre);
}

} // namespace

// Needed for the enum to serve as a column type in the data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(Mouse)
Q_DECLARE_METATYPE(ShapedButton::Frame)

class TestButtons : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: the one ending in _data fills a table, then its partner runs
    // once for each row. Rename both together.
    void statePictureFaces_data();
    void statePictureFaces();
    void disabledStatePictureButtonRaisesNothing();
    void statePictureButtonFocusComesBeforeClick();
    void statePictureButtonReportsMovesOverIt();

    void smallPictureFaces_data();
    void smallPictureFaces();
    void smallPictureButtonClicksWithoutFocus();

    void shapedButtonMaskFollowsPicture_data();
    void shapedButtonMaskFollowsPicture();
    void shapedButtonCornersClickThrough();
    void shapedButtonFrames_data();
    void shapedButtonFrames();
    void shapedButtonCaptionCentred();
};

// The expected colour is that of the button's middle. This button has no picture of its own for
// the pressed state, so pressing keeps the hover colour.
void TestButtons::statePictureFaces_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<Mouse>("mouse");
    QTest::addColumn<QColor>("shown");

    QTest::newRow("enabled, mouse away: normal") << true << Mouse::Away << red;
    QTest::newRow("enabled, mouse over: hover") << true << Mouse::Over << blue;
    QTest::newRow("enabled, pressed: still hover") << true << Mouse::PressedOver << blue;
    QTest::newRow("disabled, mouse away: disabled") << false << Mouse::Away << grey;
    QTest::newRow("disabled, mouse over: disabled") << false << Mouse::Over << grey;
}

void TestButtons::statePictureFaces()
{
    QFETCH(bool, enabled);
    QFETCH(Mouse, mouse);
    QFETCH(QColor, shown);

    QWidget window;
    window.resize(100, 60);
    fillBackground(window, green);
    StatePictureButton button(&window);
    // Covers x 10 to 39 and y 10 to 29 of the window, so window point (25, 20) is the button's
    // (15, 10), and (10, 10) is its top-left pixel.
    button.setGeometry(10, 10, 30, 20);
    // Each picture's own top-left colour is its transparent colour.
    button.setPictures(picture({30, 20}, red, yellow), picture({30, 20}, blue, magenta),
                       picture({30, 20}, grey, Qt::black));
    button.setEnabled(enabled);
    QVERIFY(showActive(window));

    placeMouse(window, button, mouse);
    // Retried, because the enter event and the repaint may arrive a little later.
    QTRY_COMPARE(pixelOf(window, {25, 20}), shown);
    // The corner is yellow, magenta or black depending on the face. Green here shows that the face
    // on display had its own corner colour removed, not that of another face.
    QCOMPARE(pixelOf(window, {10, 10}), green);

    // Leaving brings the normal picture back.
    if (mouse == Mouse::PressedOver)
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, button.geometry().center());
    placeMouse(window, button, Mouse::Away);
    // A disabled button has no other face to return to, so it stays grey.
    QTRY_COMPARE(pixelOf(window, {25, 20}), enabled ? red : grey);
}

void TestButtons::disabledStatePictureButtonRaisesNothing()
{
    QWidget window;
    window.resize(100, 60);
    StatePictureButton button(&window);
    button.setGeometry(10, 10, 30, 20);
    button.setPictures(picture({30, 20}, red, red), picture({30, 20}, blue, blue), picture({30, 20}, grey, grey));
    button.setEnabled(false);
    // The spies are attached before the window is shown, so focus gained on activation would be
    // counted as well.
    QSignalSpy moved(&button, &StatePictureButton::mouseMoved);
    QSignalSpy focused(&button, &StatePictureButton::focusGained);
    QSignalSpy clicked(&button, &StatePictureButton::clicked);
    QVERIFY(showActive(window));

    QWindow *handle = window.windowHandle();
    QTest::mouseMove(handle, QPoint(20, 15));
    QTest::mouseMove(handle, QPoint(25, 20));
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(25, 20));
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(25, 20));
    // Tab would bring the focus to a button that accepts it, and Space would then press it. This
    // covers the keyboard way in after the mouse.
    QTest::keyClick(&window, Qt::Key_Tab);
    QTest::keyClick(&window, Qt::Key_Space);

    QCOMPARE(moved.count(), 0);
    QCOMPARE(focused.count(), 0);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!button.hasFocus());
}

void TestButtons::statePictureButtonFocusComesBeforeClick()
{
    QWidget window;
    window.resize(100, 60);
    StatePictureButton button(&window);
    button.setGeometry(10, 10, 30, 20);
    button.setPictures(picture({30, 20}, red, red), picture({30, 20}, blue, blue), picture({30, 20}, grey, grey));
    QLineEdit other(&window);
    other.setGeometry(50, 10, 40, 20);
    // Gives the line edit the focus when the window becomes active, so that the button has to gain
    // it through the click.
    other.setFocus();
    QStringList order;
    // Both handlers append to one list, which keeps the order between the two signals. Two
    // separate spies would give only their counts.
    connect(&button, &StatePictureButton::focusGained, &button, [&] { order << QStringLiteral("focus"); });
    connect(&button, &StatePictureButton::clicked, &button, [&] { order << QStringLiteral("clicked"); });
    QVERIFY(showActive(window));
    QVERIFY(!button.hasFocus());

    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(25, 20));
    QCOMPARE(order, (QStringList{QStringLiteral("focus"), QStringLiteral("clicked")}));
    QVERIFY(button.hasFocus());

    // Already focused: a second click only clicks.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(25, 20));
    QCOMPARE(order.count(QStringLiteral("focus")), 1);
    QCOMPARE(order.count(QStringLiteral("clicked")), 2);
}

void TestButtons::statePictureButtonReportsMovesOverIt()
{
    QWidget window;
    window.resize(100, 60);
    StatePictureButton button(&window);
    button.setGeometry(10, 10, 30, 20);
    button.setPictures(picture({30, 20}, red, red), picture({30, 20}, blue, blue), picture({30, 20}, grey, grey));
    QSignalSpy moved(&button, &StatePictureButton::mouseMoved);
    QVERIFY(showActive(window));
    QWindow *handle = window.windowHandle();

    // No button held: mouse tracking reports every move over it, none elsewhere.
    QTest::mouseMove(handle, QPoint(80, 50));
    QTest::mouseMove(handle, QPoint(12, 12));
    QTest::mouseMove(handle, QPoint(20, 15));
    // Still inside, one pixel short of the button's last column and row. With (12, 12) and (20,
    // 15) this makes the three moves counted below; (80, 50) and (60, 40) lie outside.
    QTest::mouseMove(handle, QPoint(38, 28));
    QTest::mouseMove(handle, QPoint(60, 40));
    QCOMPARE(moved.count(), 3);
}

// The points are in the button's own 25x25 coordinates, as the test grabs the button and not the
// window.
void TestButtons::smallPictureFaces_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<Mouse>("mouse");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("shown");

    const QColor face = raffle::colours::face;
    // Normal: red; hover: blue with a yellow top row; both with a transparent top-left pixel.
    QTest::newRow("normal") << true << Mouse::Away << QPoint(12, 12) << red;
    QTest::newRow("normal: face colour behind the transparent corner") << true << Mouse::Away << QPoint(0, 0) << face;
    QTest::newRow("hover") << true << Mouse::Over << QPoint(12, 12) << blue;
    QTest::newRow("hover: top row unshifted") << true << Mouse::Over << QPoint(5, 0) << yellow;
    // The hover picture moves by one pixel each way: its yellow pixel (5, 0) lands on (6, 1). Row
    // 0 and column 0 are then left without picture and show the face colour, which the next two
    // rows check.
    QTest::newRow("pressed: hover shifted right and down") << true << Mouse::PressedOver << QPoint(6, 1) << yellow;
    QTest::newRow("pressed: top row uncovered") << true << Mouse::PressedOver << QPoint(5, 0) << face;
    QTest::newRow("pressed: left column uncovered") << true << Mouse::PressedOver << QPoint(0, 12) << face;
    // Red gives 0.4 * 255 = 102 plus 60% of the face colour's red. Green and blue come from the
    // face colour alone, as the picture has none. The mouse is over the button, so the row also
    // shows that disabled wins over hover.
    QTest::newRow("disabled: normal at 40%")
        << false << Mouse::Over << QPoint(12, 12)
        << QColor(0.4 * 255 + 0.6 * face.red(), 0.6 * face.green(), 0.6 * face.blue());
}

void TestButtons::smallPictureFaces()
{
    QFETCH(bool, enabled);
    QFETCH(Mouse, mouse);
    QFETCH(QPoint, at);
    QFETCH(QColor, shown);

    QWidget window;
    window.resize(100, 60);
    fillBackground(window, green);
    SmallPictureButton button(&window);
    button.setGeometry(10, 10, 25, 25);
    QImage hover(25, 25, QImage::Format_ARGB32);
    hover.fill(blue);
    for (int x = 0; x < 25; ++x)
        hover.setPixelColor(x, 0, yellow);
    // Must follow the loop, which paints this pixel yellow along with the rest of the row.
    hover.setPixelColor(0, 0, Qt::transparent);
    // ARGB32 keeps the normal picture's transparent corner; in the default format it would turn
    // opaque.
    button.setPictures(picture({25, 25}, red, Qt::transparent, QImage::Format_ARGB32), QPixmap::fromImage(hover));
    button.setEnabled(enabled);
    QVERIFY(showActive(window));

    placeMouse(window, button, mouse);
    // The tolerance of 2 absorbs rounding in the 40% blend. On failure the message names the
    // colour that was found.
    QTRY_VERIFY2(near(pixelOf(button, at), shown, 2), qPrintable(pixelOf(button, at).name()));
    // Ends the press before the window goes away, so the next row does not begin with the button
    // held.
    if (mouse == Mouse::PressedOver)
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, button.geometry().center());
}

void TestButtons::smallPictureButtonClicksWithoutFocus()
{
    QWidget window;
    window.resize(100, 60);
    SmallPictureButton button(&window);
    button.setGeometry(10, 10, 25, 25);
    button.setPictures(picture({25, 25}, red, red), picture({25, 25}, blue, blue));
    QSignalSpy clicked(&button, &SmallPictureButton::clicked);
    QVERIFY(showActive(window));
    QWindow *handle = window.windowHandle();

    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(clicked.count(), 1);
    // The click was counted, yet the focus did not move, unlike with the state picture button.
    QVERIFY(!button.hasFocus());

    // Released away from it: no click.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(20, 20));
    // The button covers 10 to 34 both ways, so the pointer has left it before the release.
    QTest::mouseMove(handle, QPoint(80, 50));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(80, 50));
    QCOMPARE(clicked.count(), 1);
}

// Points inside are the centre, the top middle and both ends of the middle row; points outside are
// the corners. At own size (1, 1) lies about 13 pixels from the centre of the end's circle, whose
// radius is 11. The second row doubles the size, so the mask has to be scaled with the picture.
void TestButtons::shapedButtonMaskFollowsPicture_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QPoint>>("inside");
    QTest::addColumn<QList<QPoint>>("outside");

    QTest::newRow("own size") << QSize(63, 22) << QList<QPoint>{{31, 11}, {31, 0}, {0, 11}, {62, 11}}
                              << QList<QPoint>{{0, 0}, {62, 0}, {0, 21}, {62, 21}, {1, 1}};
    QTest::newRow("stretched twice") << QSize(126, 44) << QList<QPoint>{{63, 22}, {63, 0}, {0, 22}, {125, 22}}
                                     << QList<QPoint>{{0, 0}, {125, 0}, {0, 43}, {125, 43}, {3, 3}};
}

void TestButtons::shapedButtonMaskFollowsPicture()
{
    QFETCH(QSize, size);
    QFETCH(QList<QPoint>, inside);
    QFETCH(QList<QPoint>, outside);

    // A hidden widget gets its resize event when shown.
    QWidget window;
    window.resize(150, 60);
    ShapedButton button(&window);
    button.setStrip(capsuleStrip());
    button.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The mask is in the button's own coordinates, like the points of the table.
    const QRegion mask = button.mask();
    for (const QPoint &p : inside)
        QVERIFY2(mask.contains(p), qPrintable(QStringLiteral("%1, %2").arg(p.x()).arg(p.y())));
    for (const QPoint &p : outside)
        QVERIFY2(!mask.contains(p), qPrintable(QStringLiteral("%1, %2").arg(p.x()).arg(p.y())));
}

void TestButtons::shapedButtonCornersClickThrough()
{
    QWidget window;
    window.resize(100, 60);
    fillBackground(window, green);
    ShapedButton button(&window);
    button.setGeometry(10, 10, 63, 22);
    button.setStrip(capsuleStrip());
    QSignalSpy clicked(&button, &ShapedButton::clicked);
    QVERIFY(showActive(window));
    QWindow *handle = window.windowHandle();

    // Window point (10, 10) is the button's (0, 0), a magenta corner outside the mask, so Qt gives
    // the click to what lies behind.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicked.count(), 0);
    // The cut corner shows what lies behind.
    QCOMPARE(pixelOf(window, {10, 10}), green);
    // This is (31, 11) in the button, the middle of the capsule.
    QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(41, 21));
    QCOMPARE(clicked.count(), 1);

    // Pressed on the capsule, released on a cut corner: no click.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(41, 21));
    // This is (1, 1) in the button: within its rectangle but outside the capsule. A release
    // checked against the rectangle alone would count as a click.
    QTest::mouseMove(handle, QPoint(11, 11));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(11, 11));
    QCOMPARE(clicked.count(), 1);
}

// The colours follow the cells of the strip from left to right: normal red, hover blue, pressed
// green, disabled grey.
void TestButtons::shapedButtonFrames_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<Mouse>("mouse");
    QTest::addColumn<ShapedButton::Frame>("frame");
    QTest::addColumn<QColor>("shown");

    QTest::newRow("normal") << true << Mouse::Away << ShapedButton::Normal << red;
    QTest::newRow("hover") << true << Mouse::Over << ShapedButton::Hover << blue;
    QTest::newRow("pressed beats hover") << true << Mouse::PressedOver << ShapedButton::Pressed << green;
    QTest::newRow("disabled beats hover") << false << Mouse::Over << ShapedButton::Disabled << grey;
    QTest::newRow("disabled, mouse away") << false << Mouse::Away << ShapedButton::Disabled << grey;
}

void TestButtons::shapedButtonFrames()
{
    QFETCH(bool, enabled);
    QFETCH(Mouse, mouse);
    QFETCH(ShapedButton::Frame, frame);
    QFETCH(QColor, shown);

    QWidget window;
    window.resize(100, 60);
    ShapedButton button(&window);
    button.setGeometry(10, 10, 63, 22);
    button.setStrip(capsuleStrip());
    button.setEnabled(enabled);
    QVERIFY(showActive(window));

    placeMouse(window, button, mouse);
    // The frame is checked before the pixel, so a failure tells a wrong state from a wrong cut out
    // of the strip.
    QTRY_COMPARE(button.currentFrame(), frame);
    QTRY_COMPARE(pixelOf(button, {15, 11}), shown);
    if (mouse == Mouse::PressedOver)
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, button.geometry().center());
}

void TestButtons::shapedButtonCaptionCentred()
{
    ShapedButton button;
    button.setStrip(capsuleStrip());
    button.resize(63, 22);
    // A fixed font and pixel size keep the measured ink independent of the default font. The font
    // must have Chinese glyphs.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    button.setFont(font);
    button.setTextColor(Qt::white);
    button.setCaption("确定"_gbk);
    QCOMPARE(button.caption(), "确定"_gbk);

    const QImage shown = button.grab().toImage();
    // Grows into the smallest rectangle holding each pixel that is not the capsule's red. Pixels
    // outside the mask are skipped, since the cut corners are not red either and would stretch it
    // to the whole button.
    QRect ink;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, y) != red && button.mask().contains({x, y}))
                ink |= QRect(x, y, 1, 1);
    QVERIFY(!ink.isEmpty());
    // The middle of 63x22 is about (31, 11). Two pixels of slack allow for glyphs that do not fill
    // their cells evenly.
    QVERIFY2(qAbs(ink.center().x() - 31) <= 2 && qAbs(ink.center().y() - 11) <= 2,
             qPrintable(QStringLiteral("ink centred at %1, %2").arg(ink.center().x()).arg(ink.center().y())));
}

// Creates the QApplication that widgets need and runs the slots in the order of their declaration.
QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"
