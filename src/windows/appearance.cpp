#include "windows/appearance.h"

#include "controls/colours.h"
#include "windows/controlfactory.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPalette>

namespace raffle {

namespace {

// Metric-compatible CJK faces keep the tabled pixel heights, which the banner's width
// estimate of 14.5 pixels per byte depends on. The first one installed is used.
QStringList compatibleFamilies(build::Face face)
{
#ifdef _WIN32
    // A Chinese Windows has the design's own faces, under their English family names; a PC
    // without them takes the faces the program brings in its fonts folder.
    if (face == build::Face::YaHei)
        return {QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑"), QStringLiteral("Noto Sans CJK SC")};
    return {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC")};
#endif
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
#ifdef _WIN32
    // The CJK faces the Windows build lays out beside the program (fonts/), for the PCs that
    // lack the design's faces; before any family is looked up.
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString &file :
         fonts.entryList({QStringLiteral("*.ttc"), QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
#endif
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
