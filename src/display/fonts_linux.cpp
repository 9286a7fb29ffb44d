#include "display/fonts.h"

#include <fontconfig/fontconfig.h>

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

} // namespace raffle::display
