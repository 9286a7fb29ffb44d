#pragma once

#include <QByteArray>

#include <filesystem>
#include <string>

namespace raffle {

// The photo archive: one JPEG per saved snapshot in a folder, named by the time of day.
// An archived photo is never overwritten: a name already taken gets "(2)", "(3)", ...

enum class ArchiveResult {
    Saved,        // the JPEG is in the archive and the intermediate BMP is gone
    NotWritten,   // the BMP could not be written (no folder, no room): nothing was left behind
    NotConverted, // the BMP could not be turned into a JPEG: the BMP was removed again
};

// Writes `bitmap` (a BMP file image) to stem + ".bmp" in `folder`, converts it to
// stem + ".jpg" (RGB, quality 75, optimised Huffman tables, no smoothing) and deletes the
// BMP. The stem is the first of `name`, `name(2)`, `name(3)`, ... (GBK) for which neither
// file exists, so no photo is ever replaced. The folder must already exist. A saved photo's
// file name (GBK, "stem.jpg") goes to `savedName` when one is given.
ArchiveResult archivePhoto(const QByteArray &bitmap, const std::filesystem::path &folder, const std::string &name,
                           std::string *savedName = nullptr);

} // namespace raffle
