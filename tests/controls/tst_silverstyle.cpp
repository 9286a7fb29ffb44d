/*
 * Checks the skin that enableSkin() puts on the whole application: which scheme numbers it takes,
 * that it leaves palettes alone, and how edit frames, push buttons and group boxes are painted.
 * The scheme is shared by all widgets, so each test sets the one it needs and cleanup() switches
 * the skin off after it. The painting tests never show a widget; they grab it into an image and
 * compare pixels at fixed places. initTestCase() first gives the application the face colour those
 * comparisons expect.
 */
#include "controls/editbox.h"
#include "controls/memobox.h"
#include "controls/silverstyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>

using raffle::SilverStyle;

namespace {

const QColor face{236, 233, 216};
const QColor white{255, 255, 255};
const QColor pushFrame{0, 60, 116};
const QColor groupFrame{191, 184, 191};

QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).toRgb();
}

QImage grab(QWidget &widget)
{
    // RGB32 pixels are always opaque, so image.pixel() can be compared directly with
    // QColor::rgb().
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding the dark (caption) pixels inside `area`.
QRect darkPixels(const QImage &image, const QRect &area)
{
    // Starts out null, and uniting it with the first pixel gives just that pixel. It stays empty
    // if nothing dark is found, which callers check.
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The limit of 96 lets the face (grey 231) and the group frame (187) pass as light.
            // The push button frame (48) counts as dark, so an area searched on a button must
            // leave its frame out.
            if (qGray(image.pixel(x, y)) < 96)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

QFont boldCaptionFont()
{
    QFont font = QApplication::font();
    // A size in pixels does not depend on the screen's resolution, and bold strokes are wide
    // enough to hold pixels in the full caption colour.
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

} // namespace

class TestSilverStyle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void skinReachesEveryWidget_data();
    void skinReachesEveryWidget();
    void palettesSurviveSwitching();
    void editFrameColourFollowsTheScheme_data();
    void editFrameColourFollowsTheScheme();
    void pushButtonFrameHasCutCorners();
    void disabledPushButtonIsFlat();
    void pressedCaptionMovesOnePixel();
    void groupBoxFrameIsBrokenByItsCentredCaption();
};

void TestSilverStyle::initTestCase()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::Window, face);
    QApplication::setPalette(palette);
}

void TestSilverStyle::cleanup()
{
    // Qt Test calls this after each test function and each data row, also after a failure.
    raffle::enableSkin(0);
}

void TestSilverStyle::skinReachesEveryWidget_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<int>("expected");

    QTest::newRow("scheme_1") << 1 << 1;
    QTest::newRow("scheme_2") << 2 << 2;
    QTest::newRow("scheme_3") << 3 << 3;
    QTest::newRow("zero_switches_off") << 0 << 0;
    // Numbers outside 1 to 3 do not leave the scheme as it was: the test starts from scheme 2 and
    // expects 0 here.
    QTest::newRow("other_numbers_switch_off") << 4 << 0;
    QTest::newRow("negative_switches_off") << -1 << 0;
}

void TestSilverStyle::skinReachesEveryWidget()
{
    QFETCH(int, scheme);
    QFETCH(int, expected);
    // Starts from a skin that is on, so the rows that expect 0 really have something to switch
    // off. One button exists before the change and one is made after it, and both must end up with
    // the same style.
    raffle::enableSkin(2);
    QWidget earlierWindow;
    QPushButton earlierButton(&earlierWindow);

    raffle::enableSkin(scheme);
    QPushButton laterWindow;

    QCOMPARE(raffle::currentSkinScheme(), expected);
    for (QWidget *widget : {static_cast<QWidget *>(&earlierButton), static_cast<QWidget *>(&laterWindow)}) {
        auto *silver = qobject_cast<SilverStyle *>(widget->style());
        if (expected == 0) {
            QVERIFY(!silver);
            QCOMPARE(widget->style()->name(), QStringLiteral("fusion"));
        } else {
            QVERIFY(silver);
            QCOMPARE(silver->scheme(), expected);
        }
    }
}

void TestSilverStyle::palettesSurviveSwitching()
{
    QWidget ownColours;
    QPalette own = ownColours.palette();
    own.setColor(QPalette::Window, Qt::red);
    ownColours.setPalette(own);

    // Goes from one scheme to another and then to none, so both kinds of change are covered, for
    // the application's palette and for a colour set on a single widget.
    for (int scheme : {1, 3, 0}) {
        raffle::enableSkin(scheme);
        QCOMPARE(QApplication::palette().color(QPalette::Button), face);
        QCOMPARE(ownColours.palette().color(QPalette::Window), QColor(Qt::red));
    }
}

void TestSilverStyle::editFrameColourFollowsTheScheme_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("outer");
    QTest::addColumn<QColor>("inner");

    // clang-format off
    QTest::newRow("scheme_1_edit_box") << 1 << "edit" << "normal" << QColor(123, 158, 189) << white;
    QTest::newRow("scheme_2_edit_box") << 2 << "edit" << "normal" << QColor(164, 185, 127) << white;
    QTest::newRow("scheme_3_edit_box") << 3 << "edit" << "normal" << QColor(198, 197, 215) << white;
    QTest::newRow("scheme_2_memo_box") << 2 << "memo" << "normal" << QColor(164, 185, 127) << white;
    // The outer ring keeps the colour of the scheme in each state. The inner one is white while
    // the box can be edited and takes the face colour when it is read-only or disabled.
    QTest::newRow("read_only_inner_ring_is_face") << 1 << "edit" << "readonly" << QColor(123, 158, 189) << face;
    QTest::newRow("disabled_inner_ring_is_face") << 3 << "memo" << "disabled" << QColor(198, 197, 215) << face;
    // clang-format on
}

void TestSilverStyle::editFrameColourFollowsTheScheme()
{
    QFETCH(int, scheme);
    QFETCH(QString, kind);
    QFETCH(QString, state);
    QFETCH(QColor, outer);
    QFETCH(QColor, inner);
    raffle::enableSkin(scheme);
    raffle::EditBox edit;
    raffle::MemoBox memo;
    QWidget &box = kind == "edit" ? static_cast<QWidget &>(edit) : static_cast<QWidget &>(memo);
    box.resize(80, kind == "edit" ? 22 : 40);
    // QWidget has no setReadOnly, so it is set on both boxes, although only the one chosen as box
    // is painted.
    edit.setReadOnly(state == "readonly");
    memo.setReadOnly(state == "readonly");
    box.setEnabled(state != "disabled");

    const QImage image = grab(box);

    const int middle = image.height() / 2;
    QCOMPARE(pixel(image, 0, middle), outer);
    QCOMPARE(pixel(image, image.width() - 1, middle), outer);
    QCOMPARE(pixel(image, 40, 0), outer);
    // The frame is two rings of one pixel: the outer at column 0 and row 0, the inner at column 1
    // and the last row but one, row 20 for an edit box 22 pixels high.
    QCOMPARE(pixel(image, 1, middle), inner);
    QCOMPARE(pixel(image, 40, image.height() - 2), inner);
}

void TestSilverStyle::pushButtonFrameHasCutCorners()
{
    raffle::enableSkin(3);
    QPushButton button;
    button.resize(40, 24);

    const QImage image = grab(button);

    // The outermost pixel belongs to the background, so in a 40x24 button the frame runs at
    // columns 1 and 38 and rows 1 and 22. The corners where these lines would meet stay free of
    // the frame colour.
    QCOMPARE(pixel(image, 0, 12), face);
    QCOMPARE(pixel(image, 1, 12), pushFrame);
    QCOMPARE(pixel(image, 38, 12), pushFrame);
    QCOMPARE(pixel(image, 20, 1), pushFrame);
    QCOMPARE(pixel(image, 20, 22), pushFrame);
    QVERIFY(pixel(image, 1, 1) != pushFrame);
    QVERIFY(pixel(image, 38, 22) != pushFrame);
}

void TestSilverStyle::disabledPushButtonIsFlat()
{
    raffle::enableSkin(3);
    QPushButton button(QStringLiteral("XX"));
    button.setFont(boldCaptionFont());
    button.resize(60, 30);
    button.setEnabled(false);

    const QImage image = grab(button);

    const QColor flatFace(245, 244, 234);
    // One colour near the top and near the bottom means that the face has no gradient.
    QCOMPARE(pixel(image, 3, 3), flatFace);
    QCOMPARE(pixel(image, 3, 26), flatFace);
    const QRgb caption = QColor(165, 162, 148).rgb();
    int captionPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            captionPixels += image.pixel(x, y) == caption ? 1 : 0;
    }
    // Smoothed edges blend the caption colour with the face, so only pixels inside the strokes
    // match exactly; a handful is enough.
    QVERIFY2(captionPixels > 4, qPrintable(QString::number(captionPixels)));
}

void TestSilverStyle::pressedCaptionMovesOnePixel()
{
    raffle::enableSkin(1);
    QPushButton button(QStringLiteral("XX"));
    button.setFont(boldCaptionFont());
    button.resize(60, 30);
    // Leaves out the frame, which darkPixels() would otherwise take for a part of the caption.
    const QRect inside = button.rect().adjusted(3, 3, -3, -3);

    const QRect up = darkPixels(grab(button), inside);
    // setDown paints the button as pressed without a mouse event and without emitting a click.
    button.setDown(true);
    const QRect down = darkPixels(grab(button), inside);

    QVERIFY(!up.isEmpty());
    // The whole rectangle is compared, so the caption must move right and down by one pixel and
    // keep its size.
    QCOMPARE(down, up.translated(1, 1));
}

void TestSilverStyle::groupBoxFrameIsBrokenByItsCentredCaption()
{
    raffle::enableSkin(2);
    QGroupBox box(QStringLiteral("Prizes"));
    box.setAlignment(Qt::AlignHCenter);
    box.setAutoFillBackground(true);
    box.resize(120, 60);
    // The top edge of the frame runs through the middle of the caption's height and not along the
    // top of the widget.
    const int top = box.fontMetrics().height() / 2;

    const QImage image = grab(box);

    QCOMPARE(pixel(image, 0, 40), groupFrame);
    QCOMPARE(pixel(image, 119, 40), groupFrame);
    QCOMPARE(pixel(image, 60, 59), groupFrame);
    QCOMPARE(pixel(image, 4, top), groupFrame);
    // The corner itself is left out of the frame, while the edge is there again four pixels
    // further in.
    QVERIFY(pixel(image, 0, top) != groupFrame);
    // The caption sits in the gap it makes in the top edge, in the middle.
    const QRect caption = darkPixels(image, image.rect());
    QVERIFY(!caption.isEmpty());
    QVERIFY(qAbs(caption.center().x() - 60) <= 2);
    // The gap must span the full width of the caption, so no frame pixel may show between its
    // letters either.
    for (int x = caption.left(); x <= caption.right(); ++x)
        QVERIFY(pixel(image, x, top) != groupFrame);
}

QTEST_MAIN(TestSilverStyle)
#include "tst_silverstyle.moc"
