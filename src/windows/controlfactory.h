#pragma once

#include "controls/colours.h"
#include "controls/shapebox.h"

#include <QFont>
#include <QString>
#include <QWidget>

// Small helpers the window builders share: every control gets its control name as its
// objectName and its tabled place and size.
namespace raffle::build {

enum class Face { YaHei, SongTi };

// The installed family a design face is drawn in ("Noto Sans CJK SC"), or empty when none
// of its metric-compatible families is installed (appearance.cpp). Needs the application
// object.
QString installedFamily(Face face);

// The faces named in the design, asked for by the installed family they resolve to: a name
// that is not installed costs a round of fallback queries each time a font engine is made.
// The design's name follows, resolved through the substitutions made at start-up.
inline QFont font(Face face, int pixels, bool bold = false)
{
    const QString design = face == Face::YaHei ? QStringLiteral("微软雅黑") : QStringLiteral("宋体");
    QFont result(design);
    if (const QString installed = installedFamily(face); !installed.isEmpty())
        result.setFamilies({installed, design});
    result.setPixelSize(pixels);
    result.setWeight(bold ? QFont::Bold : QFont::Normal);
    return result;
}

// The system's default GUI font on a Chinese desktop.
inline QFont defaultFont()
{
    return font(Face::SongTi, 12);
}

inline QString ui(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

template <typename Widget> Widget *make(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *widget = new Widget(parent);
    widget->setObjectName(ui(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// A prize slot's colour block: a rounded rectangle outlined in black.
inline ShapeBox *colourBlock(QWidget *parent, const char *name, QRect place, const QColor &colour)
{
    auto *block = make<ShapeBox>(parent, name, place.x(), place.y(), place.width(), place.height());
    block->setShape(ShapeBox::Shape::RoundedRectangle);
    block->setFillColor(colour);
    block->setOutlineColor(colours::black);
    return block;
}

} // namespace raffle::build
