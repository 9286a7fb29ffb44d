#include "display/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace raffle::display {

QStringList compatibleFamilies(CjkFace face)
{
    if (face == CjkFace::YaHei)
        return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK"), QStringLiteral("Sans")};
    return {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif CJK"), QStringLiteral("Serif")};
}

void addBundledFonts() {}

void readFontConfiguration()
{
    FcInit();
}

namespace {

// Opens the face fontconfig gives `family` and loads a few of its glyphs, through a FreeType
// library of its own: the file's pages and FreeType's modules are then in memory.
void openFace(const QString &family)
{
    const QByteArray name = family.toUtf8();
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>(name.constData()));
    if (!pattern)
        return;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The fallbacks in order, as the first layout sorts them.
    FcFontSet *sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcChar8 *file = nullptr;
    int index = 0;
    if (sorted && sorted->nfont > 0 && FcPatternGetString(sorted->fonts[0], FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(sorted->fonts[0], FC_INDEX, 0, &index);
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        if (FT_Init_FreeType(&library) == 0) {
            if (FT_New_Face(library, reinterpret_cast<const char *>(file), index, &face) == 0) {
                FT_Set_Pixel_Sizes(face, 0, 20);
                for (const char32_t character : U"中奖谢参与在您前面已经有个人0123456789")
                    if (character != 0)
                        FT_Load_Char(face, character, FT_LOAD_DEFAULT);
                FT_Done_Face(face);
            }
            FT_Done_FreeType(library);
        }
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
}

} // namespace

void warmCjkFaces()
{
    // The first layout lists every face the system has: that reads fontconfig's caches.
    FcPattern *all = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_CHARSET, nullptr);
    if (FcFontSet *listed = FcFontList(nullptr, all, objects))
        FcFontSetDestroy(listed);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    for (const CjkFace face : {CjkFace::YaHei, CjkFace::SongTi})
        openFace(compatibleFamilies(face).first());
}

} // namespace raffle::display
