#include "display/fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

namespace raffle::display {

QStringList compatibleFamilies(CjkFace face)
{
    // A Chinese Windows has the design's own faces, under their English family names; a PC
    // without them takes the faces the program brings in its fonts folder.
    if (face == CjkFace::YaHei)
        return {QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑"), QStringLiteral("Noto Sans CJK SC")};
    return {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC")};
}

void addBundledFonts()
{
    // The CJK faces the Windows build lays out beside the program (fonts/).
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString &file :
         fonts.entryList({QStringLiteral("*.ttc"), QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
}

// Windows keeps its fonts in the system, with nothing to read first.
void readFontConfiguration() {}

void warmCjkFaces() {}

} // namespace raffle::display
