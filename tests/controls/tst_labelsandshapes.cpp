/*
 * Checks two kinds of caption label and a shape box mainly by what they paint: widgets are grabbed
 * into images and the pixels compared with expected colours. Most checks either look for rows that
 * differ from a known background or probe single points, so the backgrounds are flat colours that
 * make stray or absent painting stand out. Grabbing needs no visible window; only the tests for
 * mouse input and repaint events show one and wait for it first. Captions are passed as GBK bytes
 * in std::string.
 */
#include "controls/colours.h"
#include "controls/opaquelabel.h"
#include "controls/shapebox.h"
#include "controls/transparentlabel.h"
#include "core/gbk.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using raffle::OpaqueLabel;
using raffle::ShapeBox;
using raffle::TransparentLabel;

namespace {

const QColor red{255, 0, 0};
const QColor blue{0, 0, 255};
const QColor green{0, 255, 0};

// The labels and the font metrics that predict their layout both use this font, so they agree. A
// pixel size keeps the text height independent of the screen's resolution.
QFont captionFont()
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    return font;
}

void fillBackground(QWidget &widget, const QColor &colour)
{
    // A child widget does not paint its palette's Window colour by itself. This flag makes Qt fill
    // the widget before its own painting.
    widget.setAutoFillBackground(true);
    QPalette pal = widget.palette();
    pal.setColor(QPalette::Window, colour);
    widget.setPalette(pal);
}

// The rows of `image` holding a pixel other than `background`, as runs of adjacent rows.
QList<std::pair<int, int>> inkedBands(const QImage &image, const QColor &background)
{
    QList<std::pair<int, int>> bands;
    for (int y = 0; y < image.height(); ++y) {
        bool inked = false;
        // Stops at the first differing pixel, since one is enough to mark the row. The comparison
        // is exact, so the faint edges of smoothed glyphs count as ink too.
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = image.pixelColor(x, y) != background;
        if (!inked)
            continue;
        // Both ends of a band are inclusive: inked rows 2, 3, 4 and 9 give {2, 4} and {9, 9}. The
        // empty check comes first because last() needs an element.
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    return bands;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Counting starts here, so paints delivered earlier are left out. The counter must not be
    // expected to see a repaint until the event loop has run.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false lets the event go on to the widget, so counting does not stop it from
        // painting.
        return false;
    }
};

// The point is in pixels of the grabbed image, counted from the widget's top left corner, so the
// last column of a 45 pixel wide label is 44.
struct Probe {
    QPoint at;
    QColor colour;
};
using Probes = QList<Probe>;

// Builds the failure text for a probe, with both colours written as #rrggbb, so a failing row
// tells which point was wrong and what was there.
QString describe(const QImage &image, const Probe &probe)
{
    return QStringLiteral("(%1, %2) is %3, expected %4")
        .arg(probe.at.x())
        .arg(probe.at.y())
        .arg(image.pixelColor(probe.at).name(), probe.colour.name());
}

} // namespace

// Qt Test stores column values by metatype, so the types used in addColumn and QFETCH are declared
// here. The macro specialises a template and has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Probes)
Q_DECLARE_METATYPE(ShapeBox::Shape)

class TestLabelsAndShapes : public QObject {
    Q_OBJECT

private slots:
    void transparentLabelDrawsOnlyItsCaption();
    void emptyTransparentLabelStillTakesDoubleClicks();
    void captionRoundTripsBytes();
    void writingCaptionRepaints();
    void captionLayout_data();
    void captionLayout();

    void opaqueLabelTilesPictureFromTopLeft_data();
    void opaqueLabelTilesPictureFromTopLeft();
    void opaqueLabelClipsCaption();
    void elidedCaptionShowsItsBeginning();
    void opaqueLabelPartRepaintKeepsTheTiling();

    void shapeBoxPaints_data();
    void shapeBoxPaints();
};

void TestLabelsAndShapes::transparentLabelDrawsOnlyItsCaption()
{
    QWidget parent;
    parent.resize(100, 50);
    fillBackground(parent, green);
    TransparentLabel label(&parent);
    label.setGeometry(10, 10, 80, 30);
    label.setFont(captionFont());

    const QRect area = label.geometry();
    QImage shown = parent.grab().toImage();
    // With no caption the label must leave no trace, not even a background of its own.
    QVERIFY(inkedBands(shown, green).isEmpty());

    label.setCaption("国"_gbk);
    // Set after the caption, so the label has to use the colour current when it paints.
    label.setTextColor(blue);
    shown = parent.grab().toImage();
    // Caption pixels show in the label, the parent's colour everywhere else.
    bool inked = false;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor colour = shown.pixelColor(x, y);
            if (colour == green)
                continue;
            // The label covers columns 10 to 89 and rows 10 to 39, and any pixel that is not
            // exactly green must fall in there.
            QVERIFY2(area.contains(x, y), qPrintable(QStringLiteral("ink at %1, %2").arg(x).arg(y)));
            inked = true;
        }
    }
    // Without this the loop would also pass if nothing had been drawn at all.
    QVERIFY(inked);
}

void TestLabelsAndShapes::emptyTransparentLabelStillTakesDoubleClicks()
{
    QWidget window;
    window.resize(100, 60);
    TransparentLabel label(&window);
    label.setGeometry(10, 10, 40, 20);
    QSignalSpy doubleClicked(&label, &TransparentLabel::doubleClicked);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Sent to the window's handle rather than to the label, so Qt itself has to find the widget
    // under the point. The label spans columns 10 to 49 and rows 10 to 29: (30, 20) hits it and
    // (70, 40) misses.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 20));
    QCOMPARE(doubleClicked.count(), 1);
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(70, 40));
    QCOMPARE(doubleClicked.count(), 1);

    // Hidden, it takes nothing.
    label.hide();
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 20));
    QCOMPARE(doubleClicked.count(), 1);
}

void TestLabelsAndShapes::captionRoundTripsBytes()
{
    // Including a byte pair that is not valid GBK: the caption is data, kept as given.
    const std::string caption = "第1名\r\n"_gbk + std::string("\xff\x80", 2);
    TransparentLabel transparent;
    OpaqueLabel opaque;
    // The CR LF must come back as the same two bytes, even though it is drawn as one line break.
    transparent.setCaption(caption);
    opaque.setCaption(caption);
    QCOMPARE(transparent.caption(), caption);
    QCOMPARE(opaque.caption(), caption);
}

void TestLabelsAndShapes::writingCaptionRepaints()
{
    QWidget window;
    window.resize(200, 60);
    TransparentLabel transparent(&window);
    transparent.setGeometry(0, 0, 100, 30);
    OpaqueLabel opaque(&window);
    opaque.setGeometry(0, 30, 100, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Installed once the window is exposed, so that what is counted comes after the first showing.
    // Each counter is destroyed before the widget it watches, being declared later.
    PaintCounter behind(&window);
    PaintCounter transparentPaints(&transparent);
    PaintCounter opaquePaints(&opaque);
    transparent.setCaption("恭喜"_gbk);
    // What lies behind the transparent label is painted again before its caption.
    QTRY_VERIFY(transparentPaints.count > 0);
    QVERIFY(behind.count > 0);

    opaque.setCaption("恭喜"_gbk);
    QTRY_VERIFY(opaquePaints.count > 0);
}

void TestLabelsAndShapes::captionLayout_data()
{
    QTest::addColumn<bool>("opaque");
    QTest::addColumn<std::string>("caption");
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<QString>("widthOf");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("lines");

    const int topLeft = Qt::AlignLeft | Qt::AlignTop;
    const int bottomLeft = Qt::AlignLeft | Qt::AlignBottom;
    const std::string twoLines = "恭喜您获得X\r\n感谢您的参与!"_gbk;
    const std::string oneLine = "恭喜您获得X感谢您的参与!"_gbk;
    const std::string words = "aaaa bbbb cccc dddd";
    // Two characters longer than oneLine, so neither caption can run out of width and only an
    // explicit break can start a new line.
    const QString wide = QStringLiteral("恭喜您获得X感谢您的参与!!!");
    // Half of the four words, so the full caption needs two lines when wrapped. Unwrapped it stays
    // on one line and runs past the label's edge.
    const QString twoWords = QStringLiteral("aaaa bbbb");
    // Every layout case is run for both label kinds, which must lay out captions alike. The kind
    // goes into the row name to keep the names distinct.
    for (bool opaque : {false, true}) {
        const char *kind = opaque ? "opaque" : "transparent";
        QTest::addRow("%s: CR LF starts a new line", kind) << opaque << twoLines << false << wide << topLeft << 2;
        QTest::addRow("%s: no break, one line", kind) << opaque << oneLine << false << wide << topLeft << 1;
        QTest::addRow("%s: no wrap by default", kind) << opaque << words << false << twoWords << topLeft << 1;
        QTest::addRow("%s: word wrap at the label width", kind) << opaque << words << true << twoWords << topLeft << 2;
        QTest::addRow("%s: bottom alignment", kind) << opaque << twoLines << false << wide << bottomLeft << 2;
    }
}

void TestLabelsAndShapes::captionLayout()
{
    QFETCH(bool, opaque);
    QFETCH(std::string, caption);
    QFETCH(bool, wordWrap);
    QFETCH(QString, widthOf);
    QFETCH(int, alignment);
    QFETCH(int, lines);

    QWidget parent;
    fillBackground(parent, Qt::white);
    const QFontMetrics metrics(captionFont());
    // Two pixels of slack beyond the measured text, and a height well above two lines, so that top
    // and bottom alignment give clearly different rows.
    const QSize size(metrics.horizontalAdvance(widthOf) + 2, 100);
    parent.resize(size);
    // The label has two owners, this pointer and its parent. Being declared after the parent, it
    // is destroyed first and detaches itself, so it is not deleted twice.
    std::unique_ptr<QWidget> label;
    if (opaque) {
        auto *opaqueLabel = new OpaqueLabel(&parent);
        opaqueLabel->setBackgroundColor(Qt::white);
        opaqueLabel->setCaption(caption);
        opaqueLabel->setWordWrap(wordWrap);
        opaqueLabel->setAlignment(Qt::Alignment(alignment));
        label.reset(opaqueLabel);
    } else {
        auto *transparentLabel = new TransparentLabel(&parent);
        transparentLabel->setCaption(caption);
        transparentLabel->setWordWrap(wordWrap);
        transparentLabel->setAlignment(Qt::Alignment(alignment));
        label.reset(transparentLabel);
    }
    // Font and size arrive after caption, wrap and alignment, so the layout must follow the later
    // values and not those in force when the caption was set.
    label->setFont(captionFont());
    label->setGeometry(QRect(QPoint(0, 0), size));

    const auto bands = inkedBands(parent.grab().toImage(), Qt::white);
    // Blank rows separate the lines of text, so each line shows as one band. As at least one line
    // is expected, passing this check also makes first() and last() below valid.
    QCOMPARE(bands.size(), lines);
    if (alignment & Qt::AlignTop)
        QVERIFY2(bands.first().first < metrics.lineSpacing(), qPrintable(QString::number(bands.first().first)));
    if (alignment & Qt::AlignBottom)
        QVERIFY2(bands.last().second >= size.height() - metrics.lineSpacing(),
                 qPrintable(QString::number(bands.last().second)));
}

void TestLabelsAndShapes::opaqueLabelTilesPictureFromTopLeft_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<Probes>("probes");

    // The picture: 20x20, top half red, bottom half blue; the label is 45 wide.
    QTest::newRow("taller: repeats down and across")
        << 100
        << Probes{{{5, 5}, red}, {{5, 15}, blue}, {{5, 25}, red}, {{5, 99}, blue}, {{25, 5}, red}, {{44, 19}, blue}};
    // Row 9 tells cropping from scaling. Cropped, the red half still ends at row 9; squeezed from
    // 20 rows to 15 it would end at about row 7, and row 9 would be blue.
    QTest::newRow("shorter: cropped, not scaled")
        << 15 << Probes{{{5, 0}, red}, {{5, 9}, red}, {{5, 10}, blue}, {{44, 14}, blue}};
    QTest::newRow("exact: shown as it is")
        << 20 << Probes{{{0, 0}, red}, {{19, 9}, red}, {{0, 10}, blue}, {{19, 19}, blue}};
}

void TestLabelsAndShapes::opaqueLabelTilesPictureFromTopLeft()
{
    QFETCH(int, height);
    QFETCH(Probes, probes);

    QPixmap stripes(20, 20);
    stripes.fill(blue);
    // The temporary painter ends with this statement, so the pixmap is no longer being painted on
    // when it is handed to the label.
    QPainter(&stripes).fillRect(0, 0, 20, 10, red);

    OpaqueLabel label;
    // A colour the picture does not contain, so any spot the tiles fail to cover would show up as
    // green.
    label.setBackgroundColor(green);
    label.setBackgroundPicture(stripes);
    label.resize(45, 60);
    // Makes the label paint once at 60 high before the real size is set, so anything it keeps from
    // that paint has to follow the resize.
    label.grab();
    label.resize(45, height);

    const QImage shown = label.grab().toImage();
    QCOMPARE(shown.height(), height);
    for (const Probe &probe : probes)
        QVERIFY2(shown.pixelColor(probe.at) == probe.colour, qPrintable(describe(shown, probe)));
}

void TestLabelsAndShapes::opaqueLabelPartRepaintKeepsTheTiling()
{
    // The power cover: a picture and no caption, repainted in parts as it changes height.
    QPixmap stripes(20, 20);
    stripes.fill(blue);
    QPainter(&stripes).fillRect(0, 0, 20, 10, red);
    OpaqueLabel label;
    label.setBackgroundPicture(stripes);
    label.resize(18, 64);

    // Both images are brought to the same pixel format because QImage comparison takes the format
    // into account, not just the colours.
    const QImage whole = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Starts inside a tile on both axes. Row 17 is in the blue half, so three blue rows come first
    // and then red from row 20; tiling from the part's own corner would begin with red.
    const QRect part(3, 17, 11, 30);
    QImage repainted(part.size(), QImage::Format_RGB32);
    // Green is in neither half of the picture, so pixels the partial render leaves untouched make
    // the comparison fail.
    repainted.fill(green);
    label.render(&repainted, QPoint(), QRegion(part)); // the part lands at the origin
    QCOMPARE(repainted, whole.copy(part));
}

void TestLabelsAndShapes::opaqueLabelClipsCaption()
{
    QWidget parent;
    parent.resize(200, 40);
    fillBackground(parent, green);
    OpaqueLabel label(&parent);
    label.setGeometry(0, 0, 40, 40);
    label.setBackgroundColor(Qt::white);
    label.setFont(captionFont());
    label.setCaption("恭喜您获得X感谢您的参与!"_gbk);

    const QImage shown = parent.grab().toImage();
    // The label is opaque (no parent colour inside) and the long caption stops at its edge.
    for (int y = 0; y < 40; ++y) {
        // Column 39 is the label's last and column 40 the parent's first beyond it. Inside, the
        // test is only "not green", because caption ink may fall on the edge.
        QVERIFY(shown.pixelColor(39, y) != green);
        QCOMPARE(shown.pixelColor(40, y), green);
    }
    QVERIFY(!inkedBands(shown.copy(0, 0, 40, 40), Qt::white).isEmpty());
}

void TestLabelsAndShapes::elidedCaptionShowsItsBeginning()
{
    OpaqueLabel label;
    label.resize(100, 20);
    label.setBackgroundColor(Qt::white);
    label.setFont(captionFont());
    label.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label.setElideOverflow(true);
    // The rows inked in the label's first twelve columns: a "W" fills many, dots one or two.
    const auto rowsInkedAtTheLeft = [&label] {
        // Grabs afresh on each call, so the same helper serves both captions set below.
        return inkedBands(label.grab().toImage().copy(0, 0, 12, 20), Qt::white);
    };

    // Too long for the label: its beginning shows at the left edge, not its middle.
    label.setCaption("W" + std::string(80, '.'));
    const auto bands = rowsInkedAtTheLeft();
    QCOMPARE(bands.size(), 1);
    // Seven rows or more means the "W" is there. Dots alone would also make a single band, but
    // only one or two rows high.
    QVERIFY2(bands.first().second - bands.first().first >= 6, "the caption's first letter is not shown");
    // The tool tip carries the whole caption, since the label cannot show all of it.
    QCOMPARE(label.toolTip(), QString(QStringLiteral("W") + QString(80, u'.')));

    // A caption that fits keeps its alignment.
    label.setCaption("W");
    // Centred in 100 pixels, a lone "W" sits near column 50, well clear of the first twelve
    // columns.
    QVERIFY(rowsInkedAtTheLeft().isEmpty());
}

void TestLabelsAndShapes::shapeBoxPaints_data()
{
    QTest::addColumn<ShapeBox::Shape>("shape");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<Probes>("probes");

    const QColor face = raffle::colours::face;
    const QColor black = Qt::black;
    // A 32x25 box: the rounded corners' ellipse is 6x5.
    QTest::newRow("rectangle: outline on the edge pixels, filled inside")
        << ShapeBox::Shape::Rectangle << red << Probes{{{0, 0}, black}, {{31, 24}, black}, {{31, 0}, black},
                                                       {{1, 1}, red},   {{16, 12}, red},   {{30, 23}, red}};
    // An invalid QColor stands for no fill. The test sets no background, so the face colour inside
    // has to come from the box itself.
    QTest::newRow("rectangle without fill: background inside")
        << ShapeBox::Shape::Rectangle << QColor() << Probes{{{0, 0}, black}, {{16, 12}, face}, {{1, 23}, face}};
    // The corner pixels, black in the plain rectangle, are now outside the shape. The outline
    // still touches the middle of each side, and (4, 4) is already within the curve and filled.
    QTest::newRow("rounded: background outside the corners")
        << ShapeBox::Shape::RoundedRectangle << red
        << Probes{{{0, 0}, face},    {{31, 0}, face},  {{0, 24}, face},   {{31, 24}, face}, {{16, 0}, black},
                  {{16, 24}, black}, {{0, 12}, black}, {{31, 12}, black}, {{16, 12}, red},  {{4, 4}, red}};
}

void TestLabelsAndShapes::shapeBoxPaints()
{
    QFETCH(ShapeBox::Shape, shape);
    QFETCH(QColor, fill);
    QFETCH(Probes, probes);

    ShapeBox box;
    box.resize(32, 25);
    box.setShape(shape);
    box.setFillColor(fill);
    // Checked for every row, plain rectangles included, so the ellipse must follow from the size
    // and not from the shape chosen.
    QCOMPARE(box.cornerEllipse(), QSize(6, 5));

    const QImage shown = box.grab().toImage();
    for (const Probe &probe : probes)
        QVERIFY2(shown.pixelColor(probe.at) == probe.colour, qPrintable(describe(shown, probe)));
}

QTEST_MAIN(TestLabelsAndShapes)
#include "tst_labelsandshapes.moc"
