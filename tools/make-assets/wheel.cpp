// The prize wheel, its needle and the program icon.
#include "paint.h"
#include "pictures.h"

#include <array>
#include <cmath>

namespace art {

namespace {

struct Sector {
    double from, to; // clock degrees
    QColor colour;
};

const QColor kSalmon(236, 134, 125);
const QColor kMauve(187, 128, 176);
const QColor kTeal(91, 190, 198);
const QColor kYellow(252, 228, 133);
const QColor kNeedleRed(251, 2, 2);

// Sector boundaries, clockwise from 12 o'clock.
const std::array<Sector, 8> kSectors{{
    // clang-format off
    {349, 371, kSalmon}, {11, 79, kMauve},   {79, 133, kTeal},   {133, 168, kYellow},
    {168, 191, kSalmon}, {191, 260, kMauve}, {260, 313, kTeal},  {313, 349, kYellow},
    // clang-format on
}};

void drawSectors(QPainter &p, QPointF c, double radius, double dividerWidth)
{
    p.save();
    p.setPen(Qt::NoPen);
    for (const Sector &s : kSectors) {
        p.setBrush(s.colour);
        p.drawPath(clockSector(c, 0, radius, s.from, s.to));
    }
    p.setPen(QPen(Qt::white, dividerWidth, Qt::SolidLine, Qt::FlatCap));
    for (const Sector &s : kSectors)
        p.drawLine(c, clockPoint(c, radius, s.from));
    p.restore();
}

// Blue rim with white lamps between radii r0 and r1.
void drawRim(QPainter &p, QPointF c, double r0, double r1, int lamps, double lampR)
{
    p.save();
    QRadialGradient g(c, r1);
    g.setColorAt(r0 / r1, QColor(10, 40, 140));
    g.setColorAt((r0 + r1) / 2 / r1, QColor(40, 110, 230));
    g.setColorAt(1.0, QColor(10, 35, 120));
    QPainterPath ring;
    ring.addEllipse(c, r1, r1);
    ring.addEllipse(c, r0, r0);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(ring);
    const double rm = (r0 + r1) / 2;
    for (int i = 0; i < lamps; ++i) {
        const QPointF at = clockPoint(c, rm, i * 360.0 / lamps);
        QRadialGradient glow(at, lampR * 2.2);
        glow.setColorAt(0, QColor(255, 255, 220, 200));
        glow.setColorAt(1, QColor(255, 255, 220, 0));
        p.setBrush(glow);
        p.drawEllipse(at, lampR * 2.2, lampR * 2.2);
        p.setBrush(Qt::white);
        p.drawEllipse(at, lampR, lampR);
    }
    p.restore();
}

// Small white circle with a spiral inside.
void drawSwirl(QPainter &p, QPointF c, double r, double turnDeg)
{
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(c, r, r);
    QPainterPath spiral(c);
    for (int i = 1; i <= 30; ++i) {
        const double t = i / 30.0;
        spiral.lineTo(clockPoint(c, r * 0.75 * t, turnDeg + t * 540));
    }
    p.drawPath(spiral);
    p.restore();
}

// A small round-faced god of wealth: winged hat, long beard, red robe, gold ingot.
void drawWealthFigure(QPainter &p, QPointF head)
{
    p.save();
    const QPen outline(QColor(60, 20, 0), 1.3);
    p.setPen(outline);
    // Robe.
    QPainterPath robe;
    robe.moveTo(head + QPointF(-10, 10));
    robe.cubicTo(head + QPointF(-26, 16), head + QPointF(-30, 40), head + QPointF(-28, 52));
    robe.lineTo(head + QPointF(26, 52));
    robe.cubicTo(head + QPointF(28, 40), head + QPointF(24, 16), head + QPointF(10, 10));
    robe.closeSubpath();
    QLinearGradient rg(head + QPointF(-28, 0), head + QPointF(28, 0));
    rg.setColorAt(0, QColor(150, 0, 20));
    rg.setColorAt(0.5, QColor(230, 30, 40));
    rg.setColorAt(1, QColor(150, 0, 20));
    p.setBrush(rg);
    p.drawPath(robe);
    // Gold collar and belt.
    p.setPen(QPen(QColor(255, 200, 40), 3));
    p.drawLine(head + QPointF(-22, 36), head + QPointF(22, 36));
    p.setPen(outline);
    // Face.
    p.setBrush(QColor(255, 220, 185));
    p.drawEllipse(head, 11, 12);
    // Beard.
    QPainterPath beard;
    beard.moveTo(head + QPointF(-8, 5));
    beard.quadTo(head + QPointF(-6, 26), head + QPointF(0, 30));
    beard.quadTo(head + QPointF(6, 26), head + QPointF(8, 5));
    beard.quadTo(head + QPointF(0, 10), head + QPointF(-8, 5));
    p.setBrush(QColor(30, 20, 20));
    p.drawPath(beard);
    // Smiling eyes and red cheeks.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 20, 20), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(head.x() - 8, head.y() - 3, 6, 5), 20 * 16, 140 * 16);
    p.drawArc(QRectF(head.x() + 2, head.y() - 3, 6, 5), 20 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 100, 100, 120));
    p.drawEllipse(head + QPointF(-7, 4), 3, 2);
    p.drawEllipse(head + QPointF(7, 4), 3, 2);
    // Hat with wings.
    p.setPen(outline);
    p.setBrush(QColor(25, 25, 35));
    p.drawChord(QRectF(head.x() - 12, head.y() - 22, 24, 22), 0, 180 * 16);
    p.drawRect(QRectF(head.x() - 13, head.y() - 12, 26, 5));
    for (int side : {-1, 1}) {
        p.drawRoundedRect(QRectF(head.x() + (side < 0 ? -30 : 13), head.y() - 13, 17, 4), 2, 2);
        p.drawEllipse(head + QPointF(side * 30, -11), 4, 3.5);
    }
    p.setBrush(QColor(255, 210, 50));
    p.drawEllipse(head + QPointF(0, -15), 3.2, 3.2);
    // Ingot held in front.
    QPainterPath ingot;
    const QPointF g = head + QPointF(0, 44);
    ingot.moveTo(g + QPointF(-14, -6));
    ingot.quadTo(g + QPointF(-7, -2), g + QPointF(-6, -6));
    ingot.quadTo(g + QPointF(0, -14), g + QPointF(6, -6));
    ingot.quadTo(g + QPointF(7, -2), g + QPointF(14, -6));
    ingot.quadTo(g + QPointF(10, 6), g + QPointF(0, 6));
    ingot.quadTo(g + QPointF(-10, 6), g + QPointF(-14, -6));
    p.setBrush(goldGradient(ingot.boundingRect()));
    p.drawPath(ingot);
    p.restore();
}

} // namespace

QImage wheel()
{
    QImage img(500, 500, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(250, 250);

    QRadialGradient ground(c, 360);
    ground.setColorAt(0, QColor(255, 140, 40));
    ground.setColorAt(0.7, QColor(240, 80, 25));
    ground.setColorAt(1, QColor(190, 20, 15));
    p.fillRect(img.rect(), ground);
    drawRays(p, c, 36, QColor(255, 210, 90, 60), QColor(150, 0, 0, 35));
    drawWealthFigure(p, QPointF(34, 32));
    drawFirework(p, QPointF(34, 468), 34, QColor(255, 240, 110), 20, 21);
    drawFirework(p, QPointF(470, 34), 22, QColor(255, 160, 210), 14, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 80));
    p.drawPath(starPath(QPointF(478, 470), 11, 4.5, 5, 10));

    // Drop shadow of the wheel.
    p.setBrush(QColor(80, 0, 0, 90));
    p.drawEllipse(c + QPointF(3, 4), 246, 246);

    drawRim(p, c, 229, 245, 36, 2.8);

    // Ring of coloured segments, each with a white swirl.
    const std::array<QColor, 4> ringColours{QColor(235, 70, 60), QColor(250, 180, 30), QColor(60, 165, 95),
                                            QColor(140, 80, 190)};
    const int segments = 24;
    for (int i = 0; i < segments; ++i) {
        const double a0 = i * 360.0 / segments, a1 = (i + 1) * 360.0 / segments;
        p.setPen(Qt::NoPen);
        p.setBrush(ringColours[i % 4]);
        p.drawPath(clockSector(c, 205, 229, a0, a1));
        p.setPen(QPen(QColor(255, 255, 255, 180), 1));
        p.drawLine(clockPoint(c, 205, a0), clockPoint(c, 229, a0));
        drawSwirl(p, clockPoint(c, 217, (a0 + a1) / 2), 7.5, i * 37.0);
    }

    drawSectors(p, c, 205, 2.2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(c, 205, 205);

    // Hub.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 0, 0, 90));
    p.drawEllipse(c + QPointF(2, 3), 39, 39);
    QRadialGradient hub(c - QPointF(10, 12), 50);
    hub.setColorAt(0, Qt::white);
    hub.setColorAt(1, QColor(230, 230, 235));
    p.setBrush(hub);
    p.drawEllipse(c, 38, 38);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(140, 10, 10), 4));
    p.drawEllipse(c, 32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(215, 10, 10));
    p.drawPath(fittedText(QString::fromUtf8("奖"), cjkFont(kSans, 80), QRectF(c.x() - 19, c.y() - 19, 38, 38)));
    return img;
}

QImage pointer()
{
    QImage img(23, 320, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);

    // Tapers from a narrow tip in row 0 to the full width at row 150, then a rounded base
    // that ends in row 168. The outline is drawn without antialiasing: the wheel's hit
    // test counts any partly transparent pixel as needle, so a soft fringe would make the
    // needle meet the landing areas a degree or so wider than it looks.
    QPainterPath needle;
    needle.moveTo(10.5, 0);
    needle.lineTo(12.5, 0);
    needle.lineTo(23, 150);
    needle.lineTo(23, 162);
    needle.quadTo(23, 168.5, 16.5, 168.5);
    needle.lineTo(6.5, 168.5);
    needle.quadTo(0, 168.5, 0, 162);
    needle.lineTo(0, 150);
    needle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kNeedleRed);
    p.drawPath(needle);

    // White ornaments: a short bar, a swirl and a dot at the base. They lie inside the
    // outline, so they may be smooth.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 128), QPointF(16, 128));
    QPainterPath swirl;
    const QPointF sc(11.5, 146);
    swirl.moveTo(clockPoint(sc, 0.5, 0));
    for (int i = 1; i <= 30; ++i) {
        const double t = i / 30.0;
        swirl.lineTo(clockPoint(sc, 0.5 + 5.5 * t, t * 600));
    }
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(swirl);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(11.5, 161), 2.2, 2.2);
    p.end();

    // The lower half must stay empty so the picture turns about the needle's base.
    for (int y = 169; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, 0);
    return img;
}

QImage programIcon()
{
    QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(32, 33);

    drawRim(p, c, 26, 30.5, 12, 1.3);
    drawSectors(p, c, 26, 1.0);

    // Needle from the hub up to the rim.
    QPainterPath needle;
    needle.moveTo(c.x() - 1, 7);
    needle.lineTo(c.x() + 1, 7);
    needle.lineTo(c.x() + 5, c.y());
    needle.lineTo(c.x() - 5, c.y());
    needle.closeSubpath();
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(kNeedleRed);
    p.drawPath(needle);
    p.drawEllipse(c, 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 2.5, 2.5);
    return img;
}

} // namespace art
