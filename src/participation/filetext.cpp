/*
 * Reads and writes files through integer handles and cuts up and searches the text they hold.
 * openFile opens a descriptor, wraps it in a QFile and stores it in OpenFiles, which owns it until
 * it is closed; reading and writing look the handle up there each time. A handle that is 0, closed
 * or opened without the needed access gives an empty string or a write without effect, not an
 * error. splitText and findText need no handle and step through the bytes by GBK character.
 */
#include "participation/filetext.h"

#include "core/filepath.h"
#include "core/gbk.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace raffle {

OpenFiles::OpenFiles() = default;
OpenFiles::~OpenFiles() = default;

int OpenFiles::add(std::unique_ptr<QFile> file)
{
    // Numbers are not given out again after a close, so a stale handle finds nothing instead of a
    // file opened later.
    const int handle = ++m_lastHandle;
    m_files.emplace_back(handle, std::move(file));
    return handle;
}

QFile *OpenFiles::file(int handle) const
{
    if (handle <= 0)
        return nullptr;
    const auto it = std::find_if(m_files.begin(), m_files.end(), [&](const auto &entry) { return entry.first == handle; });
    return it == m_files.end() ? nullptr : it->second.get();
}

void OpenFiles::close(int handle)
{
    std::erase_if(m_files, [&](const auto &entry) { return entry.first == handle; });
}

void OpenFiles::closeAll()
{
    m_files.clear();
}

namespace {

// Every mode opens the descriptor itself, with exactly the access it needs: QFile truncates
// whatever it opens write-only by name.
std::unique_ptr<QFile> openDescriptor(const std::filesystem::path &path, FileMode mode)
{
    int flags = O_CLOEXEC;
    QIODevice::OpenMode qtMode;
    switch (mode) {
    case FileMode::Read:
        flags |= O_RDONLY;
        qtMode = QIODevice::ReadOnly;
        break;
    case FileMode::Rewrite:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        qtMode = QIODevice::WriteOnly;
        break;
    case FileMode::Overwrite:
        // Without O_TRUNC the old bytes past the end of the new text remain: writing "xy" over
        // "abcd" leaves "xycd".
        flags |= O_WRONLY | O_CREAT;
        qtMode = QIODevice::WriteOnly;
        break;
    case FileMode::Update:
        flags |= O_RDWR | O_CREAT;
        qtMode = QIODevice::ReadWrite;
        break;
    case FileMode::Append:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        qtMode = QIODevice::WriteOnly | QIODevice::Append;
        break;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return nullptr;
    // Only a write refuses a folder by itself.
    struct stat info {};
    // Opening a folder read-only succeeds, so it is turned away here rather than passing for an
    // empty file.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>(qtPath(path));
    // Once this succeeds the QFile owns the descriptor, and erasing its entry from OpenFiles
    // closes it.
    if (!file->open(fd, qtMode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

} // namespace

int openFile(OpenFiles &files, const std::filesystem::path &filePath, FileMode mode)
{
    if (filePath.empty())
        return 0;
    std::unique_ptr<QFile> file = openDescriptor(filePath, mode);
    return file ? files.add(std::move(file)) : 0;
}

std::string readBytes(OpenFiles &files, int handle)
{
    QFile *file = files.file(handle);
    if (!file || !file->isReadable())
        return {};
    // Reads from the current position to the end, so a second call on the same handle returns only
    // what lies beyond the first.
    const QByteArray bytes = file->readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string readText(OpenFiles &files, int handle)
{
    std::string text = readBytes(files, handle);
    // The length 2 is needed because the set starts with a zero byte, which would otherwise end
    // the literal. Text stops before the first zero or 0x1A byte: "ab\x1Acd" becomes "ab".
    const auto end = text.find_first_of(std::string_view("\0\x1A", 2));
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

void writeText(OpenFiles &files, int handle, const std::string &text)
{
    QFile *file = files.file(handle);
    if (!file || !file->isWritable() || text.empty())
        return;
    file->write(text.data(), static_cast<qint64>(text.size()));
    // Hands QFile's buffer to the system now, so other readers see the text while the handle is
    // still open.
    file->flush();
}

void closeFile(OpenFiles &files, int handle)
{
    files.close(handle);
}

void closeAllFiles(OpenFiles &files)
{
    files.closeAll();
}

bool deleteFile(const std::filesystem::path &path)
{
    return !path.empty() && QFile::remove(qtPath(path));
}

std::vector<std::string> splitText(const std::string &text, const std::string &separator)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    if (separator.empty()) {
        parts.push_back(text);
        return parts;
    }
    const std::string_view bytes(text);
    std::size_t start = 0;
    std::size_t pos = 0;
    // pos must stay on the first byte of a character: the second byte of a GBK character can equal
    // an ASCII one such as '|', and a bytewise search would split there.
    while (pos < bytes.size()) {
        if (bytes.compare(pos, separator.size(), separator) == 0) {
            parts.emplace_back(bytes.substr(start, pos - start));
            pos += separator.size();
            start = pos;
        } else {
            pos += static_cast<std::size_t>(gbk::characterLength(bytes, pos));
        }
    }
    // Only a non-empty rest is added: with "," as separator, "a,,b" gives "a", "" and "b", but
    // "a," gives just "a".
    if (start < bytes.size())
        parts.emplace_back(bytes.substr(start));
    return parts;
}

int findText(const std::string &text, const std::string &what, int from)
{
    if (text.empty() || what.empty() || from < 0)
        return -1;
    const std::string_view bytes(text);
    // `from` counts from 0 and must lie on a character's first byte, while the result counts from
    // 1: looking for "ab" in "abab" from 0 gives 1, and from 1 gives 3. A start past the end gives
    // -1.
    for (std::size_t pos = static_cast<std::size_t>(from); pos + what.size() <= bytes.size();
         pos += static_cast<std::size_t>(gbk::characterLength(bytes, pos))) {
        if (bytes.compare(pos, what.size(), what) == 0)
            return static_cast<int>(pos) + 1;
    }
    return -1;
}

} // namespace raffle
