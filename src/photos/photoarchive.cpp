#include "photos/photoarchive.h"

#include "core/filepath.h"
#include "photos/jpegconversion.h"

#include <QFile>

namespace raffle {

namespace {

// Far beyond what one second of saves can use; a bound so a broken folder never loops.
constexpr int lastCandidate = 1000;

constexpr int jpegQuality = 75;
constexpr int jpegSmoothing = 0;

// The photo file `stem` + `extension` (both GBK) in `folder`.
std::filesystem::path photoPath(const std::filesystem::path &folder, const std::string &stem, const char *extension)
{
    return folder / pathFromGbk(stem + extension);
}

bool fileExists(const std::filesystem::path &path)
{
    return QFile::exists(qtPath(path));
}

// The first stem of `name`, `name(2)`, `name(3)`, ... for which neither `stem.jpg` nor
// `stem.bmp` exists in `folder`. Empty when even the last candidate is taken.
std::string freePhotoStem(const std::filesystem::path &folder, const std::string &name)
{
    for (int candidate = 1; candidate <= lastCandidate; ++candidate) {
        const std::string stem = candidate == 1 ? name : name + "(" + std::to_string(candidate) + ")";
        if (!fileExists(photoPath(folder, stem, ".jpg")) && !fileExists(photoPath(folder, stem, ".bmp")))
            return stem;
    }
    return {};
}

// Creates the file, which must not exist yet, and writes every byte; false for an empty
// path, an existing file or a failed write (a partial file is removed).
bool writeNewFile(const std::filesystem::path &path, const QByteArray &bytes)
{
    if (path.empty())
        return false;
    QFile file(qtPath(path));
    // NewOnly: even a file that appeared since the name was chosen is never truncated.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    if (file.write(bytes) == bytes.size() && file.flush())
        return true;
    file.remove();
    return false;
}

} // namespace

ArchiveResult archivePhoto(const QByteArray &bitmap, const std::filesystem::path &folder, const std::string &name,
                           std::string *savedName)
{
    const std::string stem = freePhotoStem(folder, name);
    if (stem.empty())
        return ArchiveResult::NotWritten;
    const std::filesystem::path bmpPath = photoPath(folder, stem, ".bmp");
    const std::filesystem::path jpegPath = photoPath(folder, stem, ".jpg");
    if (!writeNewFile(bmpPath, bitmap))
        return ArchiveResult::NotWritten;
    const bool converted = convertToJpeg(bmpPath, jpegPath, false, jpegQuality, true, jpegSmoothing);
    QFile::remove(qtPath(bmpPath));
    if (!converted)
        return ArchiveResult::NotConverted;
    if (savedName)
        *savedName = stem + ".jpg";
    return ArchiveResult::Saved;
}

} // namespace raffle
