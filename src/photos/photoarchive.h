#pragma once

#include <QByteArray>

#include <string>

namespace raffle {

// The photo archive: one JPEG per saved snapshot in a folder, named by the time of day.
// An archived photo is never overwritten: a name already taken gets "(2)", "(3)", ...

enum class ArchiveResult {
    Saved,        // the JPEG is in the archive and the intermediate BMP is gone
    NotWritten,   // the BMP could not be written (no folder, no room): nothing was left behind
    NotConverted, // the BMP could not be turned into a JPEG: the BMP was removed again
};

// The first stem of `name`, `name(2)`, `name(3)`, ... for which neither `stem.jpg` nor
// `stem.bmp` exists in `folder` (GBK, ending in its separator). Empty when even the
// last candidate is taken.
std::string freePhotoStem(const std::string &folder, const std::string &name);

// Writes `bitmap` (a BMP file image) to `folder` + stem + ".bmp", converts it to
// `folder` + stem + ".jpg" (RGB, quality 75, optimised Huffman tables, no smoothing)
// and deletes the BMP. The folder must already exist. `savedPath` receives the JPEG's
// path on success.
ArchiveResult archivePhoto(const QByteArray &bitmap, const std::string &folder, const std::string &name,
                           std::string *savedPath = nullptr);

// Creates the file, which must not exist yet, and writes every byte; false for an empty
// path, an existing file or a failed write (a partial file is removed).
bool writeNewFile(const std::string &gbkPath, const QByteArray &bytes);

} // namespace raffle
