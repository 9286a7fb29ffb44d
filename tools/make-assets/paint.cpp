/*
 * Supplies the shapes, ornaments and encoders from which the pictures are made. The path functions
 * only return geometry, while the draw functions paint at once through the caller's painter, in
 * its current coordinates, and restore its state before they return. Directions are given as clock
 * angles, 0 at 12 o'clock and growing clockwise; clockPoint and clockSector turn them into painter
 * coordinates, and the star, rays, firework and coin are built on these two.
 */
#include "paint.h"

#include <QFontInfo>
#include <QImageWriter>
#include <QTransform>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace art {

namespace {
constexpr double kPi = std::numbers::pi;
double rad(double deg)
{
    return deg * kPi / 180.0;
}
} // namespace

// The size is in pixels, so the screen's resolution does not change it. `family` is read as
// Latin-1, so a font has to be named by a Latin-1 name.
QFont cjkFont(const char *family, int pixelSize, bool bold)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixelSize);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    const QFontInfo info(f);
    // QFontInfo reports the font really matched. A substitute only causes a warning: the run goes
    // on and the text is drawn with other glyphs.
    if (info.family() != f.family())
        std::fprintf(stderr, "warning: font '%s' resolved to '%s'\n", family, qPrintable(info.family()));
    return f;
}

// The cosine is subtracted because y grows downwards. With centre (100, 100) and radius 50, 0
// degrees gives (100, 50) and 90 degrees gives (150, 100).
QPointF clockPoint(QPointF centre, double radius, double clockDeg)
{
    const double a = rad(clockDeg);
    return {centre.x() + radius * std::sin(a), centre.y() - radius * std::cos(a)};
}

QPainterPath clockSector(QPointF centre, double r0, double r1, double fromDeg, double toDeg)
{
    // Qt arcs run counter-clockwise from 3 o'clock; the clock angle runs clockwise from 12.
    const double start = 90.0 - fromDeg;
    // Negative because Qt counts sweeps counter-clockwise: the sector from 0 to 90 gets start 90
    // and sweep -90, from 12 to 3 o'clock.
    const double sweep = -(toDeg - fromDeg);
    const QRectF outer(centre.x() - r1, centre.y() - r1, 2 * r1, 2 * r1);
    QPainterPath path;
    if (r0 <= 0) {
        path.moveTo(centre);
        path.arcTo(outer, start, sweep);
    } else {
        const QRectF inner(centre.x() - r0, centre.y() - r0, 2 * r0, 2 * r0);
        path.arcMoveTo(outer, start);
        path.arcTo(outer, start, sweep);
        // Back along the inner arc from the angle where the outer one ended; arcTo adds the
        // straight edge between them, and closing the path adds the other. Sweeping the same way
        // as the outer arc would make the outline cross itself.
        path.arcTo(inner, start + sweep, -sweep);
    }
    path.closeSubpath();
    return path;
}

// The corners alternate between the two radii at steps of 180 / points degrees: five points give
// ten corners 36 degrees apart. With rotation 0 the first tip points to 12 o'clock.
QPainterPath starPath(QPointF centre, double outerR, double innerR, int points, double rotationDeg)
{
    QPainterPath path;
    for (int i = 0; i < 2 * points; ++i) {
        const double r = (i % 2 == 0) ? outerR : innerR;
        const QPointF pt = clockPoint(centre, r, rotationDeg + i * 180.0 / points);
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// Scales the glyph outlines into `target` and centres them. The smaller ratio keeps the
// proportions; the other axis may grow to at most maxStretch times that. A 100x50 outline in a
// 300x100 target has ratios 3 and 2, so with maxStretch 1.2 it is scaled by 2.4 and 2, to 240x100.
// The text needs visible glyphs, since both ratios divide by the outline's size.
QPainterPath fittedText(const QString &text, const QFont &font, const QRectF &target, double maxStretch)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    const double sx = target.width() / box.width();
    const double sy = target.height() / box.height();
    const double s = std::min(sx, sy);
    QTransform t;
    // QTransform applies the last call first: the outline's centre moves to the origin, is scaled
    // there, then moves to the target's centre.
    t.translate(target.center().x(), target.center().y());
    t.scale(std::min(sx, s * maxStretch), std::min(sy, s * maxStretch));
    t.translate(-box.center().x(), -box.center().y());
    return t.map(path);
}

// The colours run from the top of `r` to its bottom, so `r` should be the bounds of the shape
// being filled; a larger one shows only part of the run.
QLinearGradient goldGradient(const QRectF &r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, QColor(255, 250, 200));
    g.setColorAt(0.35, QColor(255, 215, 70));
    g.setColorAt(0.55, QColor(235, 160, 20));
    g.setColorAt(0.75, QColor(255, 205, 60));
    g.setColorAt(1.0, QColor(200, 120, 10));
    return g;
}

// Light and dark alternate from the first ray on, so `rays` has to be even: with 5, the first and
// the last are both light and merge. The radius of 2000 exceeds the 1280 pixel diagonal of a
// 1024x768 picture, so the rays reach past its edges from any centre inside it.
void drawRays(QPainter &p, QPointF centre, int rays, const QBrush &light, const QBrush &dark, double rotationDeg)
{
    const double step = 360.0 / rays;
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < rays; ++i) {
        p.setBrush(i % 2 == 0 ? light : dark);
        p.drawPath(clockSector(centre, 0, 2000, rotationDeg + i * step, rotationDeg + (i + 1) * step));
    }
    p.restore();
}

// All variation comes from a generator made anew from `seed`. Each spark draws its angle first and
// its length second; another order or an extra draw changes every spark that follows.
void drawFirework(QPainter &p, QPointF centre, double radius, const QColor &colour, int sparks, std::uint32_t seed)
{
    Lcg rng(seed);
    p.save();
    QRadialGradient glow(centre, radius);
    QColor c0 = colour;
    c0.setAlpha(110);
    QColor c1 = colour;
    c1.setAlpha(0);
    glow.setColorAt(0, c0);
    glow.setColorAt(1, c1);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, radius, radius);

    const QColor tip = colour.lighter(150);
    for (int i = 0; i < sparks; ++i) {
        const double a = i * 360.0 / sparks + rng.uniform(-4, 4);
        const double r = radius * rng.uniform(0.72, 1.0);
        const QPointF inner = clockPoint(centre, radius * 0.18, a);
        const QPointF outer = clockPoint(centre, r, a);
        QLinearGradient g(inner, outer);
        g.setColorAt(0, QColor(255, 255, 230, 40));
        g.setColorAt(1, colour);
        p.setPen(QPen(QBrush(g), std::max(1.2, radius / 30.0), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(inner, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(tip);
        const double d = std::max(1.5, radius / 22.0);
        p.drawEllipse(outer, d, d);
        // A second, smaller spark just past the line end.
        p.setBrush(QColor(255, 250, 220));
        // These sparks can lie outside `radius`: at radius 66, d is 3 and a full-length line ends
        // at 66, so the dot sits at 73.5 and reaches to 75.3.
        p.drawEllipse(clockPoint(centre, r + d * 2.5, a), d * 0.6, d * 0.6);
    }
    p.setBrush(QColor(255, 255, 235));
    p.drawEllipse(centre, radius * 0.08, radius * 0.08);
    p.restore();
}

void drawFirecrackers(QPainter &p, QPointF top, int count, double width, double height, double swing)
{
    p.save();
    // The string.
    p.setPen(QPen(QColor(120, 40, 10), 1.6));
    p.drawLine(top, top + QPointF(0, count * height * 0.92 + height * 0.3));
    for (int i = 0; i < count; ++i) {
        // Crackers follow each other at 0.92 of their height, but the body fills only 0.76, which
        // leaves a gap. At height 40 the first slot starts 12 below `top`, the next 36.8 further
        // down, and bodies of 30.4 leave 6.4 between them before tilting.
        const double y = top.y() + height * 0.3 + i * height * 0.92;
        const double tilt = (i % 2 == 0 ? -swing : swing);
        p.save();
        // Alternate crackers lean out to either side, like a braided string.
        p.translate(top.x() + std::sin(rad(tilt)) * height * 0.3, y + height / 2);
        p.rotate(tilt);
        // Centred on the origin, which now lies in the middle of the cracker, so the rotation
        // turns it about its own centre.
        const QRectF body(-width / 2, -height / 2 + height * 0.12, width, height * 0.76);
        QLinearGradient g(body.topLeft(), body.topRight());
        g.setColorAt(0, QColor(150, 0, 0));
        g.setColorAt(0.35, QColor(255, 60, 40));
        g.setColorAt(0.6, QColor(225, 10, 10));
        g.setColorAt(1, QColor(120, 0, 0));
        p.setPen(QPen(QColor(90, 0, 0), 0.8));
        p.setBrush(g);
        p.drawRoundedRect(body, width * 0.15, width * 0.15);
        // Gold caps at both ends and a gold band in the middle.
        p.setPen(Qt::NoPen);
        QLinearGradient gold(body.topLeft(), body.topRight());
        gold.setColorAt(0, QColor(170, 110, 10));
        gold.setColorAt(0.4, QColor(255, 230, 110));
        gold.setColorAt(1, QColor(160, 100, 10));
        p.setBrush(gold);
        const double cap = height * 0.1;
        p.drawRect(QRectF(body.left(), body.top(), width, cap));
        p.drawRect(QRectF(body.left(), body.bottom() - cap, width, cap));
        p.drawRect(QRectF(body.left(), body.center().y() - cap * 0.4, width, cap * 0.8));
        p.restore();
    }
    p.restore();
}

// `dx` and `dy` are the offset of the rearmost layer and `depth` is the number of layers, at least
// 1 because it is a divisor. With dx 6 and depth 6 the layers lie 6, 5, ... 1 to the right of the
// face and the shadow at 9.
void drawGold3DText(QPainter &p, const QPainterPath &glyphs, double dx, double dy, int depth)
{
    p.save();
    p.setPen(Qt::NoPen);
    // Shadow first, then the extruded body step by step from back to front.
    p.setBrush(QColor(60, 0, 0, 120));
    p.drawPath(glyphs.translated(dx * (depth + 3) / depth, dy * (depth + 3) / depth));
    for (int i = depth; i >= 1; --i) {
        // The cast matters: integer division would give 0 for every layer but the rearmost. The
        // colour goes from (90, 25, 10) at the back to lighter browns near the face.
        const double t = double(i) / depth;
        const QColor c(int(150 - 60 * t), int(60 - 35 * t), int(10));
        p.setBrush(c);
        p.drawPath(glyphs.translated(dx * t, dy * t));
    }
    // Face: gold with a thin dark outline and a bright inner rim.
    p.setPen(QPen(QColor(120, 50, 0), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(goldGradient(glyphs.boundingRect()));
    p.drawPath(glyphs);
    p.setPen(QPen(QColor(255, 250, 210, 150), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(glyphs.translated(-0.8, -0.8));
    p.restore();
}

void drawCoin(QPainter &p, QPointF centre, double radius)
{
    p.save();
    p.setPen(QPen(QColor(110, 60, 0), std::max(1.0, radius / 18)));
    // Set off to the upper left as a highlight. The far edge of the coin is about 1.5 radii from
    // there, so the darkest colour is reached just inside it.
    QRadialGradient g(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.4);
    g.setColorAt(0, QColor(255, 245, 170));
    g.setColorAt(0.5, QColor(240, 185, 40));
    g.setColorAt(1, QColor(170, 100, 0));
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
    // Raised rim.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(150, 85, 0), radius * 0.07));
    p.drawEllipse(centre, radius * 0.82, radius * 0.82);
    // Square hole with its own rim; the hole shows a dark red.
    const double h = radius * 0.3;
    p.setPen(QPen(QColor(150, 85, 0), radius * 0.07));
    // Still without a brush, so only the frame is drawn. At radius 50 it lies 20 from the centre,
    // around a hole that reaches 15.
    p.drawRect(QRectF(centre.x() - h - radius * 0.1, centre.y() - h - radius * 0.1, 2 * (h + radius * 0.1),
                      2 * (h + radius * 0.1)));
    p.setPen(QPen(QColor(100, 50, 0), 1));
    p.setBrush(QColor(120, 0, 0));
    p.drawRect(QRectF(centre.x() - h, centre.y() - h, 2 * h, 2 * h));
    // Four raised marks between hole and rim, one on each side.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 100, 0));
    for (int i = 0; i < 4; ++i) {
        const QPointF c = clockPoint(centre, radius * 0.6, i * 90.0);
        p.drawEllipse(c, radius * 0.09, radius * 0.09);
    }
    p.restore();
}

// Converts to RGB32 first, which has no alpha channel, as JPEG has none; pass an opaque picture. A
// failure is reported here, so callers need no message of their own.
bool saveJpeg(const QImage &img, const QString &path, int quality)
{
    QImageWriter w(path, "jpg");
    w.setQuality(quality);
    if (!w.write(img.convertToFormat(QImage::Format_RGB32))) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(w.errorString()));
        return false;
    }
    return true;
}

// The picture is handed over in its own format, so transparency is kept.
bool savePng(const QImage &img, const QString &path)
{
    QImageWriter w(path, "png");
    w.setCompression(100); // Qt 6 takes 0..100 here; 100 is the smallest file
    if (!w.write(img)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(w.errorString()));
        return false;
    }
    return true;
}

} // namespace art
