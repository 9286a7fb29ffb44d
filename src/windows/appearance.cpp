/*
 * Gives the application its fonts and palette, and resolves each of two CJK faces to an installed
 * family; lookup and font substitution share one candidate list per face.
 */
#include "windows/appearance.h"

#include "controls/colours.h"
#include "display/fonts.h"
#include "windows/controlfactory.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

namespace raffle {

namespace {

QStringList compatibleFamilies(build::Face face)
{
    return display::compatibleFamilies(face == build::Face::YaHei ? display::CjkFace::YaHei : display::CjkFace::SongTi);
}

QString firstInstalled(build::Face face)
{
    for (const QString &family : compatibleFamilies(face)) {
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    // With no candidate installed, installedFamily keeps this null string for the whole run.
    return QString();
}

} // namespace

// The first call resolves both faces, whichever is asked for.
QString build::installedFamily(Face face)
{
    // Looked up once: the font database does not change while the program runs.
    static const QString yaHei = firstInstalled(Face::YaHei);
    static const QString songTi = firstInstalled(Face::SongTi);
    return face == Face::YaHei ? yaHei : songTi;
}

void applyAppearance(QApplication &application)
{
    // Precedes any lookup made below, because installedFamily never revises its first answer.
    display::addBundledFonts();
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"), compatibleFamilies(build::Face::YaHei));
    QFont::insertSubstitutions(QStringLiteral("宋体"), compatibleFamilies(build::Face::SongTi));
    application.setFont(build::defaultFont());

    // Roles not set here keep their current colours; setColor without a group also covers disabled
    // controls, so their text colour is black too.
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
