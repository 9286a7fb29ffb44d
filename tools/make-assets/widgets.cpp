// Buttons, the power bar, the maker's badge, the no-photo placeholder and the capsule strip.
#include "paint.h"
#include "pictures.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace art {

namespace {

// Fills capsuleStrip() before anything is drawn, so whatever the capsule shapes leave uncovered
// keeps exactly this colour. Painted pixels must therefore never equal it. startButton() does not
// use it and takes its key from the ground picture instead.
const QRgb kMagenta = qRgb(255, 0, 255);

// Moves `rgb` one step away from itself in blue so it no longer equals a key colour.
QRgb nudge(QRgb rgb)
{
    const int b = qBlue(rgb);
    return qRgb(qRed(rgb), qGreen(rgb), b > 0 ? b - 1 : b + 1);
}

} // namespace

// Paints one state of the round button over a copy of the ground picture, from the outside in:
// shadow, ring, beads, bevel, disc, then lettering. Each layer covers the middle of the one
// before, so the order matters. All coordinates are fixed around the centre 65,65, and the ground
// is not scaled to suit them.
QImage startButton(ButtonState state, const QImage &ground)
{
    // In RGB32 every pixel reads back with full alpha, so the comparison with the key further down
    // depends on colour alone.
    QImage img = ground.convertToFormat(QImage::Format_RGB32);
    // Read before any painting, while the corner still holds the untouched ground colour.
    const QRgb key = img.pixel(0, 0);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(65, 65);
    const bool grey = state == ButtonState::Disabled;

    // Shadow and the outer medallion ring.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 10, 0, 90));
    p.drawEllipse(c + QPointF(1.5, 2), 62, 62);
    // The first and last stops share a colour, so the sweep closes without a visible seam where it
    // meets itself at 45 degrees.
    QConicalGradient ring(c, 45);
    const std::array<QColor, 3> gold{QColor(255, 240, 160), QColor(215, 140, 20), QColor(150, 85, 0)};
    const std::array<QColor, 3> silver{QColor(245, 245, 245), QColor(180, 180, 185), QColor(120, 120, 125)};
    const auto &tone = grey ? silver : gold;
    ring.setColorAt(0.0, tone[0]);
    ring.setColorAt(0.25, tone[1]);
    ring.setColorAt(0.5, tone[2]);
    ring.setColorAt(0.75, tone[1]);
    ring.setColorAt(1.0, tone[0]);
    p.setPen(QPen(grey ? QColor(110, 110, 110) : QColor(130, 60, 0), 1.5));
    p.setBrush(ring);
    p.drawEllipse(c, 61.5, 61.5);

    // A ring of raised beads, then the bevel around the inner disc.
    p.setPen(Qt::NoPen);
    // The beads sit 360 / 28, about 12.86 degrees, apart. With radius 2.1 at distance 56.5 they
    // reach from 54.4 to 58.6, which keeps them between the bevel's edge at 52 and the ring's edge
    // at 61.5.
    for (int i = 0; i < 28; ++i) {
        const QPointF at = clockPoint(c, 56.5, i * 360.0 / 28);
        p.setBrush(grey ? QColor(230, 230, 230) : QColor(255, 245, 190));
        p.drawEllipse(at, 2.1, 2.1);
    }
    // Runs dark at the top left to light at the bottom right, so the rim looks sunken. Only the
    // 3.5 px between radius 52 and the disc's 48.5 stays visible.
    QLinearGradient bevel(c - QPointF(40, 40), c + QPointF(40, 40));
    bevel.setColorAt(0, grey ? QColor(120, 120, 120) : QColor(150, 80, 0));
    bevel.setColorAt(1, grey ? QColor(235, 235, 235) : QColor(255, 230, 140));
    p.setBrush(bevel);
    p.drawEllipse(c, 52, 52);

    // The gradient's centre lies up and to the left of the disc's, at 51,47, which puts the
    // highlight off centre as if lit from there.
    QRadialGradient disc(c - QPointF(14, 18), 70);
    QColor textColour;
    switch (state) {
    case ButtonState::Normal:
        disc.setColorAt(0, QColor(255, 190, 80));
        disc.setColorAt(0.6, QColor(250, 130, 20));
        disc.setColorAt(1, QColor(215, 80, 0));
        textColour = Qt::white;
        break;
    case ButtonState::Hover:
        disc.setColorAt(0, QColor(255, 245, 248));
        disc.setColorAt(0.6, QColor(255, 215, 228));
        disc.setColorAt(1, QColor(245, 185, 205));
        textColour = QColor(220, 0, 150);
        break;
    case ButtonState::Disabled:
        disc.setColorAt(0, QColor(215, 215, 215));
        disc.setColorAt(0.6, QColor(190, 190, 190));
        disc.setColorAt(1, QColor(165, 165, 165));
        textColour = QColor(160, 160, 160);
        break;
    }
    p.setBrush(disc);
    p.drawEllipse(c, 48.5, 48.5);

    const QFont font = cjkFont(kSans, 60);
    // The two words go into stacked boxes, y 35 to 63 and y 69 to 97, and are merged into one path
    // so that shadow, emboss and face can each be drawn with a single call.
    const QPainterPath text = fittedText(QString::fromUtf8("开始"), font, QRectF(c.x() - 31, 35, 62, 28))
                                  .united(fittedText(QString::fromUtf8("抽奖"), font, QRectF(c.x() - 31, 69, 62, 28)));
    // The offset copies must come before the face, which then covers all but their rims. In the
    // disabled state the face is grey 160 on a disc of 165 to 215, so these rims are what make the
    // word readable.
    if (grey) {
        // Embossed: light edge below right, dark edge above left.
        p.setBrush(QColor(250, 250, 250));
        p.drawPath(text.translated(1.2, 1.2));
        p.setBrush(QColor(105, 105, 105));
        p.drawPath(text.translated(-1.0, -1.0));
    } else {
        p.setBrush(state == ButtonState::Normal ? QColor(150, 50, 0, 150) : QColor(255, 255, 255, 200));
        p.drawPath(text.translated(1.5, 1.5));
    }
    p.setBrush(textColour);
    p.drawPath(text);
    // Painting has to be finished before the pixels are edited directly. The pass below measures
    // from pixel centres, hence the 0.5, and stops at radius 64; the corner pixel is about 91
    // away, so it keeps the key colour while matching pixels in the medallion are nudged.
    p.end();

    // The program treats the corner colour as see-through: keep it out of the medallion.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (std::hypot(x + 0.5 - c.x(), y + 0.5 - c.y()) < 64 && img.pixel(x, y) == key)
                img.setPixel(x, y, nudge(key));
    return img;
}

// Draws the bar red at the top, through brown, to green at the bottom. The image starts out
// uninitialised, and the opaque fill over its whole rectangle is what gives every pixel a value.
QImage powerScale()
{
    QImage img(18, 200, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 200);
    g.setColorAt(0.0, QColor(235, 20, 15));
    g.setColorAt(0.5, QColor(140, 75, 30));
    g.setColorAt(1.0, QColor(25, 185, 40));
    p.fillRect(img.rect(), g);
    // Glossy stripe down the left edge, brightest in its middle column.
    QLinearGradient gloss(0, 0, 0, 200);
    gloss.setColorAt(0, QColor(255, 255, 255, 150));
    gloss.setColorAt(1, QColor(255, 255, 255, 120));
    p.fillRect(QRect(2, 0, 1, 200), gloss);
    // Setting a colour at a position that already has a stop replaces that stop, so the same
    // gradient serves again, fainter, for the columns on either side.
    gloss.setColorAt(0, QColor(255, 255, 255, 90));
    gloss.setColorAt(1, QColor(255, 255, 255, 70));
    p.fillRect(QRect(1, 0, 1, 200), gloss);
    p.fillRect(QRect(3, 0, 1, 200), gloss);
    return img;
}

QImage aboutBadge()
{
    QImage img(177, 55, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red(205, 20, 30);
    p.setPen(QPen(red, 1.5));
    p.setBrush(Qt::NoBrush);
    // The 1.5 px pen straddles the rectangle's edge, covering 0.25 to 1.75 on the left, so the
    // inset of 1 keeps the whole frame inside the picture.
    p.drawRect(QRectF(1, 1, 175, 53));

    // Logo: a hill over a winding stream in a red disc.
    const QPointF lc(26, 27.5);
    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawEllipse(lc, 19, 19);
    QPainterPath hill;
    hill.moveTo(lc + QPointF(-15, 4));
    hill.lineTo(lc + QPointF(-5, -10));
    hill.lineTo(lc + QPointF(1, -3));
    hill.lineTo(lc + QPointF(6, -9));
    hill.lineTo(lc + QPointF(15, 4));
    hill.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(hill);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    QPainterPath stream(lc + QPointF(-13, 9));
    stream.cubicTo(lc + QPointF(-6, 5), lc + QPointF(-2, 13), lc + QPointF(5, 9));
    stream.cubicTo(lc + QPointF(9, 7), lc + QPointF(11, 11), lc + QPointF(14, 9));
    p.drawPath(stream);

    p.setPen(Qt::NoPen);
    p.setBrush(red);
    p.drawPath(fittedText(QString::fromUtf8("岚溪软件"), cjkFont(kSans, 60), QRectF(54, 8, 114, 24)));
    p.drawPath(fittedText(QStringLiteral("www.lanxi.example"), cjkFont(kSans, 40, false), QRectF(54, 37, 114, 11)));
    return img;
}

// The picture has real alpha rather than a key colour, so the antialiased corners blend with
// whatever lies behind. Hovering changes only the colour of the cross.
QImage closeButton(bool hover)
{
    QImage img(25, 25, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the corners outside the rounded rectangle are not
    // painted, so they must be cleared first.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 25);
    g.setColorAt(0, QColor(245, 245, 245));
    g.setColorAt(1, QColor(205, 205, 210));
    p.setPen(QPen(QColor(150, 150, 155), 1));
    p.setBrush(g);
    // The half-pixel offset centres the 1 px pen on pixel centres, so the straight sides fill
    // exactly the outermost rows and columns instead of blurring over two.
    p.drawRoundedRect(QRectF(0.5, 0.5, 24, 24), 5, 5);
    p.setPen(QPen(hover ? QColor(220, 20, 20) : QColor(30, 80, 200), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7.5, 7.5), QPointF(17.5, 17.5));
    p.drawLine(QPointF(17.5, 7.5), QPointF(7.5, 17.5));
    return img;
}

// Draws a framed card with two captions and a twisting film strip between them. The strip is cut
// into thin slices along a centre line: their cross-sections are computed first, then the slices
// are painted in order, and the rim goes on last.
QImage noPhoto()
{
    QImage img(180, 227, QImage::Format_RGB32);
    img.fill(QColor(244, 246, 250));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 205, 215), 1));
    p.drawRect(QRectF(0.5, 0.5, 179, 226));

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 135, 165));
    p.drawPath(fittedText(QStringLiteral("NOPHOTO"), cjkFont(kSans, 60), QRectF(24, 12, 132, 20)));
    p.drawPath(fittedText(QString::fromUtf8("暂无图片"), cjkFont(kSans, 60), QRectF(36, 190, 108, 24)));

    // A strip of film that curls over itself. Its apparent width follows the twist, and the
    // back face shows darker.
    QPainterPath centre(QPointF(14, 170));
    centre.cubicTo(QPointF(50, 176), QPointF(96, 160), QPointF(116, 126));
    centre.cubicTo(QPointF(138, 88), QPointF(118, 50), QPointF(88, 56));
    centre.cubicTo(QPointF(58, 62), QPointF(62, 104), QPointF(96, 104));
    centre.cubicTo(QPointF(128, 104), QPointF(150, 76), QPointF(166, 52));
    const double length = centre.length();
    // Two slices per pixel of length, so each is about half a pixel long and the curve shows no
    // corners.
    const int steps = int(length * 2);
    const double halfWidth = 16;
    // One cross-section of the strip: centre point, unit normal, half width after the twist, which
    // face shows, and nominal distance from the start. That distance is t times the total length,
    // and Qt's percent is not strictly linear in length along curves, so spacings based on it are
    // approximate.
    struct Edge {
        QPointF c, n;
        double w;
        bool front;
        double s;
    };
    std::vector<Edge> edges;
    edges.reserve(steps + 1);
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const QPointF at = centre.pointAtPercent(t);
        const double a = centre.angleAtPercent(t) * std::numbers::pi / 180.0;
        // Qt measures the angle counter-clockwise, so the direction of travel on screen is (cos a,
        // -sin a) and this vector is perpendicular to it. At angle 0 the path runs right and the
        // normal points straight down.
        const QPointF n(std::sin(a), std::cos(a)); // y grows downward in the picture
        // The angle goes from 0.3 to about 7.21 radians, and the cosine changes sign twice: the
        // front shows up to t of about 0.18, the back until about 0.64, then the front again. The
        // half width varies between 4.8 and 16 and never reaches zero, so the strip stays visible
        // when edge-on.
        const double twist = std::cos(t * std::numbers::pi * 2.2 + 0.3);
        edges.push_back({at, n, halfWidth * (0.3 + 0.7 * std::abs(twist)), twist >= 0, t * length});
    }
    // Builds the piece of a slice between two signed fractions of the half width: -1 to 1 spans
    // the strip, and 0.68 to 0.88 lies near one edge. The corners go out along one side and back
    // along the other, so the outline does not cross itself.
    auto quad = [&](const Edge &a, const Edge &b, double f0, double f1) {
        QPolygonF q;
        q << a.c + a.n * (a.w * f0) << b.c + b.n * (b.w * f0) << b.c + b.n * (b.w * f1) << a.c + a.n * (a.w * f1);
        return q;
    };
    // Slices are painted from start to end, so where the strip crosses itself the later part
    // covers the earlier. Each one needs the cross-section after it, which is why there are steps
    // + 1 of them.
    for (int i = 0; i < steps; ++i) {
        const Edge &a = edges[i];
        const Edge &b = edges[i + 1];
        const QColor base = a.front ? QColor(45, 105, 200) : QColor(25, 60, 140);
        // A thin outline in the fill colour makes neighbouring slices overlap, hiding the hairline
        // gaps that antialiasing would leave between them.
        p.setPen(QPen(base, 0.8));
        p.setBrush(base);
        p.drawPolygon(quad(a, b, -1, 1));
        // Picture frames in the middle, separated every 22 px.
        const bool divider = std::fmod(a.s, 22.0) < 2.5;
        if (!divider && a.front) {
            const QColor frame(150, 195, 245);
            p.setPen(QPen(frame, 0.6));
            p.setBrush(frame);
            p.drawPolygon(quad(a, b, -0.55, 0.55));
        }
        // Sprocket holes along both edges.
        if (std::fmod(a.s, 7.0) < 3.5 && a.w > 7) {
            const QColor hole(235, 240, 250);
            p.setPen(QPen(hole, 0.5));
            p.setBrush(hole);
            p.drawPolygon(quad(a, b, 0.68, 0.88));
            p.drawPolygon(quad(a, b, -0.88, -0.68));
        }
    }
    // Darker edges give the strip a rim.
    p.setPen(QPen(QColor(20, 45, 110), 1.0));
    p.setBrush(Qt::NoBrush);
    QPolygonF left, right;
    for (const Edge &e : edges) {
        left << e.c + e.n * e.w;
        right << e.c - e.n * e.w;
    }
    p.drawPolyline(left);
    p.drawPolyline(right);
    p.drawLine(left.first(), right.first());
    p.drawLine(left.last(), right.last());
    return img;
}

// Lays four 63 x 22 capsules side by side in one 252 px wide picture, in the order of the table
// below. Each is made from a mask that decides its shape and a body that supplies its colours,
// combined pixel by pixel over the key colour.
QImage capsuleStrip()
{
    struct Look {
        QColor top, bottom, edge;
    };
    const std::array<Look, 4> looks{{
        {QColor(232, 244, 255), QColor(140, 195, 240), QColor(60, 120, 185)},  // normal
        {QColor(245, 251, 255), QColor(180, 220, 250), QColor(90, 150, 210)},  // hover
        {QColor(255, 232, 242), QColor(240, 160, 200), QColor(190, 80, 135)},  // pressed
        {QColor(245, 245, 245), QColor(205, 205, 208), QColor(160, 160, 165)}, // disabled
    }};
    const int fw = 63, fh = 22;
    QImage img(fw * 4, fh, QImage::Format_RGB32);
    img.fill(kMagenta);

    for (int i = 0; i < 4; ++i) {
        const Look &look = looks[i];
        // Shape mask drawn without antialiasing so every pixel is in or out.
        const QRectF shape(1, 1, fw - 2, fh - 2);
        QImage mask(fw, fh, QImage::Format_ARGB32);
        mask.fill(Qt::transparent);
        {
            // The inner block ends the painter before the mask is read. The shape is 20 px high
            // with a corner radius of 10, so its ends are full half circles. A soft edge here
            // would mix the capsule's colours with magenta.
            QPainter m(&mask);
            m.setPen(Qt::NoPen);
            m.setBrush(Qt::black);
            m.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        }
        // Body: vertical gradient with a glossy highlight in the upper half.
        QImage body(fw, fh, QImage::Format_RGB32);
        {
            QPainter b(&body);
            b.setRenderHint(QPainter::Antialiasing);
            // The gradient runs from y = 1 to 21, so the stops at 0.5 and 0.55 fall at 11 and 12.
            // The change from top to bottom colour is squeezed into one pixel, which gives a crisp
            // line across the middle.
            QLinearGradient g(0, 1, 0, fh - 1);
            g.setColorAt(0, look.top);
            g.setColorAt(0.5, look.top.darker(105));
            g.setColorAt(0.55, look.bottom);
            g.setColorAt(1, look.bottom.lighter(108));
            b.fillRect(body.rect(), g);
            QLinearGradient shine(0, 2, 0, fh / 2.0);
            shine.setColorAt(0, QColor(255, 255, 255, 170));
            shine.setColorAt(1, QColor(255, 255, 255, 30));
            b.setPen(Qt::NoPen);
            b.setBrush(shine);
            b.drawRoundedRect(QRectF(6, 2.5, fw - 12, fh / 2.0 - 2.5), 4, 4);
        }
        // The bounds are tested first, so positions outside the mask count as outside the shape
        // and pixel() is not called for them. The edge test below relies on this when it looks at
        // neighbours.
        auto inside = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < fw && y < fh && qAlpha(mask.pixel(x, y)) > 0;
        };
        for (int y = 0; y < fh; ++y) {
            for (int x = 0; x < fw; ++x) {
                if (!inside(x, y))
                    continue;
                // A pixel inside the shape with at least one of its four direct neighbours outside
                // belongs to the outline, which gives a border one pixel thick that follows the
                // mask.
                const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
                QRgb px = edge ? look.edge.rgb() : body.pixel(x, y);
                // Only the colour bits are compared. A body or outline pixel that happened to
                // match the key would otherwise be indistinguishable from the background.
                if ((px & 0xffffff) == (kMagenta & 0xffffff))
                    px = nudge(px);
                // Capsule i starts at column i * 63, so the third one, i = 2, begins at x = 126.
                // Pixels skipped above keep the magenta fill.
                img.setPixel(i * fw + x, y, px);
            }
        }
    }
    return img;
}

} // namespace art
