#include "windows/appearance.h"

#include "controls/colours.h"
#include "windows/controlfactory.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

namespace raffle {

namespace {

// Metric-compatible CJK faces keep the tabled pixel heights, which the banner's width
// estimate of 14.5 pixels per byte depends on. The first one installed is used.
QStringList compatibleFamilies(build::Face face)
{
    if (face == build::Face::YaHei)
        return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK"), QStringLiteral("Sans")};
    return {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif CJK"), QStringLiteral("Serif")};
}

QString firstInstalled(build::Face face)
{
    for (const QString &family : compatibleFamilies(face)) {
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    return QString();
}

} // namespace

QString build::installedFamily(Face face)
{
    // Looked up once: the font database does not change while the program runs.
    static const QString yaHei = firstInstalled(Face::YaHei);
    static const QString songTi = firstInstalled(Face::SongTi);
    return face == Face::YaHei ? yaHei : songTi;
}

void applyAppearance(QApplication &application)
{
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"), compatibleFamilies(build::Face::YaHei));
    QFont::insertSubstitutions(QStringLiteral("宋体"), compatibleFamilies(build::Face::SongTi));
    application.setFont(build::defaultFont());

    QPalette colours = application.palette();
    colours.setColor(QPalette::Window, colours::face);
    colours.setColor(QPalette::Button, colours::face);
    colours.setColor(QPalette::Base, colours::white);
    colours.setColor(QPalette::Text, colours::black);
    colours.setColor(QPalette::WindowText, colours::black);
    colours.setColor(QPalette::ButtonText, colours::black);
    application.setPalette(colours);
}

} // namespace raffle
