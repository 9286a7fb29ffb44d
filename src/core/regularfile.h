#pragma once

#include <QByteArray>

#include <filesystem>
#include <optional>

namespace raffle {

// The bytes of a regular file of at most `maxBytes` bytes, or nullopt. A pipe, a device,
// a folder or a socket is refused without a single read, so a FIFO cannot make the caller
// wait for a writer and /dev/zero cannot fill the memory; a file found to hold more than
// `maxBytes` (its size as the system reports it, or as far as it actually reads) is
// refused after reading at most one byte past the limit. A read error part-way through
// also gives nullopt, never a shorter file. An empty regular file gives empty bytes.
std::optional<QByteArray> readRegularFile(const std::filesystem::path &path, qint64 maxBytes);

} // namespace raffle
