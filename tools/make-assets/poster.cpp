// The New-Year poster behind the whole window, and the congratulation card.
#include "paint.h"
#include "pictures.h"

#include <array>
#include <cmath>

namespace art {

namespace {

// Paints two opaque pictures, a 1024x768 background and a 450x276 card, strictly back to front:
// each shape covers what came before, so the order of calls is also the stacking order. Each
// builder creates its image, opens one antialiased painter on it and hands that painter to the
// helpers along with fixed pixel positions. The helpers defined here save and restore the painter,
// so they leave the caller's pen and brush as they were. Text takes one route in both pictures:
// one character at a time is fitted to a cell, tilted about the cell's centre, then filled as a
// path.
const QColor kCardRed(200, 16, 20);

// A gold peony made of two rings of petals, with scroll-work curling out of it.
void drawFloralOrnament(QPainter &p, QPointF c, double r)
{
    // Everything except the pen widths is a multiple of r, so the ornament scales as a whole. With
    // r = 36 at (40, 668), the first scroll ends its stem at (133.6, 707.6).
    p.save();
    QPen scroll(QColor(245, 195, 55), 4.0, Qt::SolidLine, Qt::RoundCap);
    QPen scrollEdge(QColor(130, 60, 0), 6.0, Qt::SolidLine, Qt::RoundCap);
    // Scrolls: a few spirals joined to the flower by gentle curves.
    struct Curl {
        QPointF start, ctrl, end;
        // +1 winds the end spiral clockwise and -1 anticlockwise. The sign also picks the side of
        // `end` on which the spiral centre lies and the way the leaves lean.
        double turn;
    };
    const std::array<Curl, 3> curls{{
        {c + QPointF(r * 0.6, r * 0.6), c + QPointF(r * 1.6, r * 1.4), c + QPointF(r * 2.6, r * 1.1), 1},
        {c + QPointF(-r * 0.3, -r * 0.8), c + QPointF(-r * 0.6, -r * 2.0), c + QPointF(r * 0.2, -r * 2.6), -1},
        {c + QPointF(r * 0.9, -r * 0.2), c + QPointF(r * 1.8, -r * 0.9), c + QPointF(r * 2.3, -r * 0.2), -1},
    }};
    for (const Curl &k : curls) {
        QPainterPath path(k.start);
        path.quadTo(k.ctrl, k.end);
        // Spiral inward at the end.
        const double sr = r * 0.45;
        // The centre is placed exactly one spiral radius from `end`: above it for turn +1, below
        // it for -1. The spiral therefore starts where the stem stops, without a jump.
        const QPointF sc = k.end + QPointF(0, -sr * k.turn);
        const double a0 = k.turn > 0 ? 180 : 0; // where `end` sits as seen from `sc`
        // Starts at 1 because the path already stands at the t = 0 point. Over 40 steps the angle
        // sweeps 330 degrees while the radius shrinks from sr to 0.3 sr.
        for (int i = 1; i <= 40; ++i) {
            const double t = i / 40.0;
            const double a = a0 + k.turn * 330 * t;
            const double rr = sr * (1 - 0.7 * t);
            path.lineTo(clockPoint(sc, rr, a));
        }
        p.setBrush(Qt::NoBrush);
        // The same path is stroked twice, 6 wide in brown and then 4 wide in gold, which leaves a
        // brown edge 1 pixel wide on both sides. Swapping the two would hide the gold.
        p.setPen(scrollEdge);
        p.drawPath(path);
        p.setPen(scroll);
        p.drawPath(path);
        // Leaves along the scroll.
        for (double t : {0.3, 0.6, 0.9}) {
            // The path includes the spiral, so t is halved: the leaves land at 0.15, 0.30 and 0.45
            // of the whole length, which keeps them on the stem.
            const QPointF at = path.pointAtPercent(t * 0.5);
            p.save();
            p.translate(at);
            // angleAtPercent counts anticlockwise while the painter rotates clockwise, hence the
            // minus sign. The extra 40 degrees makes the leaf stand off the stem.
            p.rotate(-path.angleAtPercent(t * 0.5) + 40 * k.turn);
            QLinearGradient g(QPointF(0, -r * 0.18), QPointF(0, r * 0.18));
            g.setColorAt(0, QColor(255, 235, 130));
            g.setColorAt(1, QColor(200, 120, 10));
            p.setPen(QPen(QColor(130, 60, 0), 1));
            p.setBrush(g);
            // The centre is at 0.34 r and the half-length is 0.36 r, so the leaf begins just
            // behind the origin and stays attached to the stem.
            p.drawEllipse(QPointF(r * 0.34, 0), r * 0.36, r * 0.15);
            p.restore();
        }
    }
    // Petals, outer ring then inner ring.
    for (int ring = 0; ring < 2; ++ring) {
        const int n = ring == 0 ? 9 : 7;
        const double pr = ring == 0 ? r : r * 0.62;
        for (int i = 0; i < n; ++i) {
            p.save();
            p.translate(c);
            // Each petal is drawn pointing up from the origin and turned into place: steps of 40
            // degrees for the nine outer petals, about 51.4 for the seven inner ones. The 20
            // degree offset keeps the first inner petal from lying straight over the first outer
            // one.
            p.rotate(i * 360.0 / n + ring * 20);
            QRadialGradient g(QPointF(0, -pr * 0.5), pr * 0.7);
            g.setColorAt(0, QColor(255, 245, 170));
            g.setColorAt(0.7, QColor(245, 180, 40));
            g.setColorAt(1, QColor(190, 110, 10));
            p.setPen(QPen(QColor(130, 60, 0), 1.2));
            p.setBrush(g);
            QPainterPath petal;
            petal.moveTo(0, 0);
            petal.cubicTo(-pr * 0.55, -pr * 0.35, -pr * 0.4, -pr, 0, -pr);
            petal.cubicTo(pr * 0.4, -pr, pr * 0.55, -pr * 0.35, 0, 0);
            p.drawPath(petal);
            p.restore();
        }
    }
    p.setPen(QPen(QColor(130, 60, 0), 1));
    p.setBrush(QColor(230, 90, 20));
    p.drawEllipse(c, r * 0.22, r * 0.22);
    p.setBrush(QColor(255, 235, 120));
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(clockPoint(c, r * 0.13, i * 60.0), r * 0.05, r * 0.05);
    p.restore();
}

// The halo is painted first and fades to zero alpha exactly at its 2.2 r edge, so no rim shows
// around it. The gold gradient is taken from the star's own bounding box, so it spans the full
// height at any size or rotation.
void drawGoldStar(QPainter &p, QPointF c, double r, double rot)
{
    p.save();
    QRadialGradient glow(c, r * 2.2);
    glow.setColorAt(0, QColor(255, 250, 190, 120));
    glow.setColorAt(1, QColor(255, 250, 190, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, r * 2.2, r * 2.2);
    QPainterPath star = starPath(c, r, r * 0.42, 5, rot);
    p.setPen(QPen(QColor(150, 70, 0), 1.0));
    p.setBrush(goldGradient(star.boundingRect()));
    p.drawPath(star);
    p.restore();
}

// Smiling woman in a red scarf, hands clasped in the New-Year greeting.
void drawGreetingWoman(QPainter &p)
{
    // Every x is an offset from cx, so changing it moves the whole figure sideways. The y values
    // are absolute and would have to be changed one by one.
    const double cx = 942;
    const QColor skin(255, 222, 196), skinShade(238, 180, 150);
    const QColor hair(40, 22, 18);
    const QColor jacket(252, 244, 228), jacketShade(225, 200, 170);
    const QColor trim(220, 160, 40);
    const QPen outline(QColor(90, 40, 20), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.save();

    // Skirt and jacket.
    QPainterPath skirt;
    skirt.moveTo(cx - 56, 620);
    skirt.lineTo(cx + 56, 620);
    skirt.lineTo(cx + 70, 730);
    skirt.lineTo(cx - 70, 730);
    skirt.closeSubpath();
    p.setPen(outline);
    p.setBrush(QColor(150, 20, 40));
    p.drawPath(skirt);

    QPainterPath body;
    body.moveTo(cx - 20, 392);
    body.cubicTo(cx - 50, 396, cx - 62, 404, cx - 64, 430);
    body.lineTo(cx - 66, 640);
    body.quadTo(cx, 652, cx + 66, 640);
    body.lineTo(cx + 64, 430);
    body.cubicTo(cx + 62, 404, cx + 50, 396, cx + 20, 392);
    body.closeSubpath();
    // Only the x values matter here: with equal y values the shading runs straight across, darker
    // at both sides.
    QLinearGradient jg(cx - 66, 0, cx + 66, 0);
    jg.setColorAt(0, jacketShade);
    jg.setColorAt(0.4, jacket);
    jg.setColorAt(1, jacketShade);
    p.setBrush(jg);
    p.drawPath(body);
    // Front opening with frog buttons, and a gold hem.
    p.setPen(QPen(trim, 3));
    p.drawLine(QPointF(cx, 400), QPointF(cx, 646));
    p.drawLine(QPointF(cx - 65, 632), QPointF(cx + 65, 632));
    p.setPen(QPen(QColor(190, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
    for (double y : {520.0, 555.0, 590.0}) {
        p.drawLine(QPointF(cx - 9, y), QPointF(cx + 9, y));
        p.setBrush(QColor(190, 30, 30));
        p.drawEllipse(QPointF(cx + 11, y), 2.5, 2.5);
    }

    // Neck.
    p.setPen(outline);
    // Painted after the jacket and before the scarf, hair and face, which cover its lower and
    // upper ends.
    p.setBrush(skinShade);
    p.drawRect(QRectF(cx - 11, 360, 22, 36));

    // Red scarf: a band round the neck and two fringed ends.
    QLinearGradient sg(cx - 40, 0, cx + 40, 0);
    sg.setColorAt(0, QColor(170, 0, 10));
    sg.setColorAt(0.5, QColor(235, 25, 25));
    sg.setColorAt(1, QColor(170, 0, 10));
    p.setBrush(sg);
    QPainterPath band;
    band.moveTo(cx - 34, 384);
    band.quadTo(cx, 372, cx + 34, 384);
    band.quadTo(cx + 38, 400, cx + 28, 410);
    band.quadTo(cx, 420, cx - 28, 410);
    band.quadTo(cx - 38, 400, cx - 34, 384);
    p.drawPath(band);
    for (int side : {-1, 1}) {
        QPainterPath end;
        end.moveTo(cx + side * 6, 404);
        end.lineTo(cx + side * 26, 406);
        end.lineTo(cx + side * 34, 498);
        end.lineTo(cx + side * 12, 502);
        end.closeSubpath();
        // Set again on each pass because the stripe below leaves a gold pen behind. The scarf
        // gradient is still the current brush, so both ends match the band.
        p.setPen(outline);
        p.drawPath(end);
        // Fringe and a gold stripe.
        p.setPen(QPen(QColor(200, 10, 20), 1.5));
        // The threads run from 13 to 32 pixels out and rise 0.7 per step, following the slanted
        // lower edge of the scarf end.
        for (int i = 0; i < 6; ++i) {
            const double x = cx + side * (13 + i * 3.8);
            const double y = 501 - i * 0.7;
            p.drawLine(QPointF(x, y), QPointF(x + side * 0.5, y + 9));
        }
        p.setPen(QPen(trim, 2.5));
        p.drawLine(QPointF(cx + side * 13, 486), QPointF(cx + side * 33, 483));
    }

    // Sleeves: shoulder out to the elbow, forearm back in to the clasped hands.
    for (int side : {-1, 1}) {
        QPainterPath arm;
        arm.moveTo(cx + side * 50, 420);
        arm.cubicTo(cx + side * 66, 450, cx + side * 62, 478, cx + side * 50, 484);
        arm.quadTo(cx + side * 34, 482, cx + side * 16, 462);
        // The arm is an open curve meant only to be stroked. With the scarf brush still set,
        // drawPath would also fill the area between its ends.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(90, 40, 20), 30, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(arm);
        // 26 over 30 leaves a dark outline 2 pixels wide on each side. The narrow stroke after it,
        // shifted down by 6, serves as the shadow under the sleeve.
        p.setPen(QPen(jacket, 26, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(arm);
        p.setPen(QPen(jacketShade, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(arm.translated(0, 6));
        // Cuff.
        p.setPen(QPen(QColor(200, 20, 30), 7, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(cx + side * 24, 474), QPointF(cx + side * 30, 452));
    }
    // Clasped hands: one fist cupped by the other palm.
    p.setPen(outline);
    // Drawn after both sleeves so that the hands hide the rounded sleeve ends where they meet.
    p.setBrush(skin);
    p.drawEllipse(QPointF(cx - 4, 458), 15, 17);
    p.setBrush(skinShade);
    p.drawEllipse(QPointF(cx + 7, 456), 12, 15);
    p.setBrush(skin);
    p.drawEllipse(QPointF(cx - 2, 441), 6, 5); // thumbs on top
    p.setPen(QPen(QColor(150, 90, 70), 1.2));
    for (double y : {452.0, 459.0, 466.0})
        p.drawLine(QPointF(cx - 14, y), QPointF(cx - 4, y + 1));

    // Hair behind the head, with a bun and a red flower.
    p.setPen(outline);
    p.setBrush(hair);
    // Must come before the face: the larger hair ellipse is then covered in the middle and remains
    // visible only around it.
    p.drawEllipse(QPointF(cx, 318), 47, 52);
    p.drawEllipse(QPointF(cx, 266), 22, 18);
    p.setBrush(QColor(230, 20, 30));
    p.setPen(QPen(QColor(120, 0, 0), 1));
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(clockPoint(QPointF(cx + 24, 276), 6, i * 72.0), 5, 5);
    p.setBrush(QColor(255, 210, 60));
    p.drawEllipse(QPointF(cx + 24, 276), 3, 3);

    // Face.
    QRadialGradient fg(QPointF(cx - 8, 320), 50);
    fg.setColorAt(0, skin);
    fg.setColorAt(1, skinShade);
    p.setPen(outline);
    p.setBrush(fg);
    p.drawEllipse(QPointF(cx, 330), 35, 41);
    // Fringe.
    QPainterPath fringe;
    fringe.moveTo(cx - 37, 328);
    fringe.cubicTo(cx - 38, 280, cx + 20, 270, cx + 37, 322);
    fringe.cubicTo(cx + 20, 300, cx + 5, 298, cx - 4, 302);
    fringe.cubicTo(cx - 18, 306, cx - 30, 314, cx - 37, 328);
    p.setBrush(hair);
    p.drawPath(fringe);
    // Smiling closed eyes, brows, blush, open smile.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(hair, 2.4, Qt::SolidLine, Qt::RoundCap));
    for (int side : {-1, 1}) {
        const double ex = cx + side * 14;
        // Qt arcs are given in sixteenths of a degree, anticlockwise from 3 o'clock. 20 to 160
        // degrees is the top of the ellipse, which gives an upward-bowed closed eye; the brow
        // above uses 30 to 150.
        p.drawArc(QRectF(ex - 7, 323, 14, 10), 20 * 16, 140 * 16);
        p.drawArc(QRectF(ex - 8, 310, 16, 8), 30 * 16, 120 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 110, 120, 90));
    p.drawEllipse(QPointF(cx - 22, 344), 8, 5);
    p.drawEllipse(QPointF(cx + 22, 344), 8, 5);
    QPainterPath mouth;
    mouth.moveTo(cx - 12, 350);
    mouth.quadTo(cx, 354, cx + 12, 350);
    mouth.quadTo(cx, 368, cx - 12, 350);
    p.setPen(QPen(QColor(140, 20, 30), 1.4));
    p.setBrush(QColor(210, 40, 60));
    p.drawPath(mouth);
    p.setPen(QPen(QColor(180, 110, 90), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx, 334), QPointF(cx - 2, 341)); // nose
    p.restore();
}

} // namespace

QImage mainBackground()
{
    QImage img(1024, 768, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF sun(620, 420);

    // Orange glow in the middle turning red toward the far edges.
    QRadialGradient base(sun, 820);
    base.setColorAt(0.0, QColor(255, 205, 80));
    base.setColorAt(0.25, QColor(252, 155, 35));
    base.setColorAt(0.55, QColor(242, 110, 22));
    base.setColorAt(0.8, QColor(215, 45, 20));
    base.setColorAt(1.0, QColor(180, 15, 15));
    // A new QImage holds undefined pixels, so this opaque fill has to cover the whole picture
    // before the translucent rays are blended onto it.
    p.fillRect(img.rect(), base);

    QRadialGradient lightRay(sun, 820);
    lightRay.setColorAt(0, QColor(255, 245, 160, 120));
    lightRay.setColorAt(0.6, QColor(255, 220, 100, 60));
    lightRay.setColorAt(1, QColor(255, 200, 80, 20));
    QRadialGradient darkRay(sun, 820);
    darkRay.setColorAt(0, QColor(230, 90, 0, 30));
    darkRay.setColorAt(1, QColor(160, 10, 0, 50));
    drawRays(p, sun, 40, lightRay, darkRay, 2);

    struct Star {
        // Centre, outer radius and rotation in degrees, passed to drawGoldStar in that order.
        double x, y, r, rot;
    };
    const std::array<Star, 14> stars{{
        // clang-format off
        {522, 95, 13, 10}, {548, 300, 9, -8}, {560, 205, 7, 20}, {520, 390, 8, 5},
        {652, 222, 8, -12}, {842, 215, 7, 15}, {690, 600, 15, 8}, {790, 690, 11, -14},
        {720, 505, 10, 18}, {825, 560, 13, -5}, {610, 680, 9, 12}, {40, 520, 10, 0},
        {300, 516, 7, 14}, {470, 528, 8, -10},
        // clang-format on
    }};
    for (const Star &s : stars)
        drawGoldStar(p, QPointF(s.x, s.y), s.r, s.rot);

    // Two bursts share one centre, the smaller pink one on top of the yellow one. Every burst has
    // its own seed, so the sparks differ between bursts yet stay the same from run to run.
    drawFirework(p, QPointF(758, 300), 72, QColor(255, 235, 90), 28, 11);
    drawFirework(p, QPointF(758, 300), 40, QColor(255, 120, 170), 18, 12);
    drawFirework(p, QPointF(556, 28), 21, QColor(255, 240, 120), 16, 13);
    drawFirework(p, QPointF(700, 27), 20, QColor(140, 255, 160), 16, 14);
    drawFirework(p, QPointF(835, 26), 19, QColor(255, 170, 220), 14, 15);
    drawFirework(p, QPointF(925, 222), 21, QColor(255, 250, 160), 16, 16);

    // Firecrackers hanging down the right edge from under the badge.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 20, 20));
    p.drawEllipse(QPointF(1017, 38), 5, 4);
    drawFirecrackers(p, QPointF(1017, 40), 11, 9, 19, 5);

    // Drawn before the greeting because the flower reaches x = 76 and the first character's cell
    // starts at 64; the character goes on top.
    drawFloralOrnament(p, QPointF(40, 668), 36);

    // 恭喜發財 in raised gold, each character slightly tilted.
    const QFont serif = cjkFont(kSerif, 160);
    // The loop takes one UTF-16 unit per character, which works because all four lie in the basic
    // plane. A longer greeting needs a new loop limit and new cells.
    const QString greeting = QString::fromUtf8("恭喜發財");
    for (int i = 0; i < 4; ++i) {
        // Cells are 108 wide at a step of 113, leaving gaps of 5; the last one runs from 403 to
        // 511.
        const QRectF cell(64 + i * 113, 554, 108, 132);
        QPainterPath glyph = fittedText(greeting.mid(i, 1), serif, cell, 1.2);
        QTransform tilt;
        // Transform calls act on points in reverse order: move the centre to the origin, rotate,
        // move back. Without the two moves the character would swing around the picture's top left
        // corner.
        tilt.translate(cell.center().x(), cell.center().y());
        tilt.rotate(i % 2 == 0 ? -3 : 3);
        tilt.translate(-cell.center().x(), -cell.center().y());
        drawGold3DText(p, tilt.map(glyph), 5, 7, 8);
    }

    drawGreetingWoman(p);
    return img;
}

QImage congratulation()
{
    QImage img(450, 276, QImage::Format_RGB32);
    img.fill(kCardRed);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double artBottom = 147; // below this the card stays plain for the winner's text
    // Set before anything is drawn, so the lower 129 rows keep the plain fill even if a later
    // shape reaches below the limit.
    p.setClipRect(QRectF(0, 0, 450, artBottom));

    // Faint four-petal flowers in a diagonal lattice.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 40, 40, 90));
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 16; ++col) {
            // Odd rows shift by 15, half the column step, which makes the lattice diagonal. Column
            // 15 lies at x = 450 or beyond, so the pattern runs right up to the edge.
            const QPointF c(col * 30 + (row % 2) * 15, row * 26 + 8);
            for (int k = 0; k < 4; ++k)
                p.drawEllipse(clockPoint(c, 4.5, k * 90.0 + 45), 3.5, 3.5);
        }
    }

    const QFont serif = cjkFont(kSerif, 160);
    const QString greeting = QString::fromUtf8("恭喜發財");
    // Neighbouring cells overlap by 2 pixels, for example 12 to 106 and 104 to 188, so a later
    // character may cover the edge of the one before.
    const std::array<QRectF, 4> cells{{
        // clang-format off
        {12, 10, 94, 128}, {104, 18, 84, 116}, {186, 12, 88, 124}, {272, 18, 84, 116},
        // clang-format on
    }};
    for (int i = 0; i < 4; ++i) {
        QPainterPath glyph = fittedText(greeting.mid(i, 1), serif, cells[i], 1.15);
        QTransform tilt;
        tilt.translate(cells[i].center().x(), cells[i].center().y());
        tilt.rotate(i % 2 == 0 ? -4 : 4);
        tilt.translate(-cells[i].center().x(), -cells[i].center().y());
        glyph = tilt.map(glyph);
        // A stroke is centred on the outline, so half of the 7 pixels, 3.5, shows outside as a
        // white border. The gold fill drawn next covers the inner half.
        p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::white);
        p.drawPath(glyph);
        p.setPen(QPen(QColor(120, 20, 0), 1.5));
        p.setBrush(goldGradient(glyph.boundingRect()));
        p.drawPath(glyph);
        // Done inside the loop, straight after the first glyph, so the coin covers that character.
        // The white ring spans radii 21.5 to 24.5 and the coin of radius 22 then hides its inner
        // edge.
        if (i == 0) {
            // The coin sits in the lower left of the first character.
            p.setPen(QPen(Qt::white, 3));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(40, 104), 23, 23);
            drawCoin(p, QPointF(40, 104), 22);
        }
    }

    // 福 in a red diamond, firecrackers hanging from it.
    const QPointF fu(412, 34);
    QPainterPath diamond;
    diamond.moveTo(fu + QPointF(0, -28));
    diamond.lineTo(fu + QPointF(28, 0));
    diamond.lineTo(fu + QPointF(0, 28));
    diamond.lineTo(fu + QPointF(-28, 0));
    diamond.closeSubpath();
    p.setPen(QPen(QColor(255, 215, 80), 3));
    p.setBrush(QColor(230, 30, 25));
    p.drawPath(diamond);
    QTransform inner;
    // Shrinks about the diamond's centre, taking the half-diagonal from 28 to about 23. The path
    // is mapped rather than the painter scaled, so the pen stays 1 pixel wide.
    inner.translate(fu.x(), fu.y());
    inner.scale(0.82, 0.82);
    inner.translate(-fu.x(), -fu.y());
    p.setPen(QPen(QColor(255, 215, 80), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(inner.map(diamond));
    const QPainterPath fuGlyph =
        fittedText(QString::fromUtf8("福"), cjkFont(kSerif, 80), QRectF(fu.x() - 15, fu.y() - 15, 30, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 90));
    p.drawPath(fuGlyph);
    // Starts at the diamond's bottom corner, (412, 62). The clip is still active and cuts the
    // string at y = 147.
    drawFirecrackers(p, fu + QPointF(0, 28), 5, 8, 17, 22);
    return img;
}

} // namespace art
