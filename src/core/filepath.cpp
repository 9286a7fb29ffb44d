/*
 * Turns file names into paths and back through the platform layer, with GBK names decoded to a
 * QString first.
 */
#include "core/filepath.h"

#include "core/gbk.h"
#include "platform/files.h"

namespace raffle {

std::filesystem::path pathFromGbk(std::string_view gbkName)
{
    return pathFromQt(gbk::decode(gbkName));
}

std::filesystem::path pathFromQt(const QString &name)
{
    return platform::pathFromQt(name);
}

QString qtPath(const std::filesystem::path &path)
{
    return platform::qtPath(path);
}

} // namespace raffle
