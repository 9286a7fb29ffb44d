/*
 * Refuses an empty path or a negative limit before handing the read to the platform layer.
 */
#include "core/regularfile.h"

#include "platform/files.h"

namespace raffle {

std::optional<QByteArray> readRegularFile(const std::filesystem::path &path, qint64 maxBytes)
{
    if (path.empty() || maxBytes < 0)
        return std::nullopt;
    return platform::readRegularFile(path, maxBytes);
}

} // namespace raffle
