// Shared drawing helpers for the asset generator.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>

namespace art {

// Small deterministic generator so every run writes identical pictures.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    // Uniform in [lo, hi).
    double uniform(double lo, double hi) { return lo + (hi - lo) * (next() % 100000) / 100000.0; }

private:
    std::uint32_t state_;
};

inline constexpr const char *kSans = "Noto Sans CJK SC";
inline constexpr const char *kSerif = "Noto Serif CJK SC";

QFont cjkFont(const char *family, int pixelSize, bool bold = true);

// Converts a clock angle (degrees from 12 o'clock, clockwise) into a point.
QPointF clockPoint(QPointF centre, double radius, double clockDeg);

// Pie slice between two clock angles, from radius r0 (0 = full wedge) to r1.
QPainterPath clockSector(QPointF centre, double r0, double r1, double fromDeg, double toDeg);

QPainterPath starPath(QPointF centre, double outerR, double innerR, int points = 5, double rotationDeg = 0);

// Text outline scaled and moved so its ink box fills `target`, centred. The aspect is kept
// unless `maxStretch` > 1, which lets one axis grow by up to that factor to fill more of it.
QPainterPath fittedText(const QString &text, const QFont &font, const QRectF &target, double maxStretch = 1.0);

// Gold gradient running top to bottom across `r`.
QLinearGradient goldGradient(const QRectF &r);

// Alternating light/dark wedges around `centre`, reaching past any picture edge.
void drawRays(QPainter &p, QPointF centre, int rays, const QBrush &light, const QBrush &dark, double rotationDeg = 0);

// Firework burst: coloured sparks on radial lines with a bright core.
void drawFirework(QPainter &p, QPointF centre, double radius, const QColor &colour, int sparks, std::uint32_t seed);

// A hanging string of firecrackers, from `top` downward, `count` crackers of the given size.
void drawFirecrackers(QPainter &p, QPointF top, int count, double width, double height, double swing);

// Gold characters with a darker extruded body toward (dx,dy) for a raised, three-dimensional look.
void drawGold3DText(QPainter &p, const QPainterPath &glyphs, double dx, double dy, int depth);

// Old round coin with a square hole.
void drawCoin(QPainter &p, QPointF centre, double radius);

bool saveJpeg(const QImage &img, const QString &path, int quality = 90);
bool savePng(const QImage &img, const QString &path);

} // namespace art
