/*
 * Fills a buffer that grows as needed until the reader reports the end or fails.
 */
#include "platform/readtoend.h"

#include <algorithm>

namespace raffle::platform {

std::optional<QByteArray> readToEnd(qint64 sizeHint, qint64 maxBytes,
                                    const std::function<qint64(char *buffer, qint64 room)> &readSome)
{
    // The extra byte lets an exact hint reach the final 0 without growing.
    QByteArray bytes(qsizetype(sizeHint) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > maxBytes)
                return std::nullopt;
            // A hint of 0 gives sizes 1, 4096, 8192 and so on, up to maxBytes + 1.
            bytes.resize(qsizetype(std::min(maxBytes + 1, std::max<qint64>(2 * total, 4096))));
        }
        const qint64 got = readSome(bytes.data() + total, bytes.size() - total);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        total += got;
    }
    if (total > maxBytes)
        return std::nullopt;
    bytes.truncate(qsizetype(total));
    return bytes;
}

} // namespace raffle::platform
