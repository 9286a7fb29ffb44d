#pragma once

#include <QByteArray>

#include <functional>
#include <optional>

namespace raffle::platform {

// Reads an open file to its end through `readSome(buffer, room)`, which returns the bytes it
// read, 0 at the end, or -1 on an error. `sizeHint` is what the system said the file holds:
// only a hint, since files of /proc say 0 and a file may grow while it is read. Reading stops
// one byte past `maxBytes`, which is enough to know: nothing when the file holds more, or on
// an error. Both systems' readRegularFile read through it.
std::optional<QByteArray> readToEnd(qint64 sizeHint, qint64 maxBytes,
                                    const std::function<qint64(char *buffer, qint64 room)> &readSome);

} // namespace raffle::platform
