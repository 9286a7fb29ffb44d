#include "model/filetext.h"

#include "core/filepath.h"
#include "core/gbk.h"

#include <QFile>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace raffle {

OpenFiles::OpenFiles() = default;
OpenFiles::~OpenFiles() = default;

int OpenFiles::add(std::unique_ptr<QFile> file)
{
    const int handle = ++m_lastHandle;
    m_files.emplace_back(handle, std::move(file));
    return handle;
}

QFile *OpenFiles::file(int handle) const
{
    if (handle <= 0)
        return nullptr;
    const auto it =
        std::find_if(m_files.begin(), m_files.end(), [&](const auto &entry) { return entry.first == handle; });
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

// The POSIX forms of opening, reading, appending and replacing; filetext_windows.cpp holds
// Windows's.
#ifndef _WIN32
namespace {

std::error_code lastSystemError()
{
    return {errno, std::generic_category()};
}

// Every mode opens the descriptor itself, with exactly the access it needs: QFile truncates
// whatever it opens write-only by name.
std::unique_ptr<QFile> openDescriptor(const std::filesystem::path &path, FileMode mode, std::error_code &error)
{
    int flags = O_CLOEXEC;
    QIODevice::OpenMode qtMode;
    switch (mode) {
    case FileMode::Read:
        flags |= O_RDONLY;
        qtMode = QIODevice::ReadOnly;
        break;
    case FileMode::Append:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        qtMode = QIODevice::WriteOnly | QIODevice::Append;
        break;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        error = lastSystemError();
        return nullptr;
    }
    // Only a write refuses a folder by itself.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? std::make_error_code(std::errc::is_a_directory) : lastSystemError();
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>(qtPath(path));
    if (!file->open(fd, qtMode, QFileDevice::AutoCloseHandle)) {
        error = std::make_error_code(std::errc::io_error);
        ::close(fd);
        return nullptr;
    }
    return file;
}

// Writes all of `bytes` from the descriptor's position and counts what was written; a
// write that takes nothing counts as a full disk.
std::error_code writeAll(int fd, std::string_view bytes, std::size_t &written)
{
    written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count > 0)
            written += static_cast<std::size_t>(count);
        else if (count == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        else if (errno != EINTR)
            return lastSystemError();
    }
    return {};
}

// Appends all of `text` at the end of the file, or leaves the file as long as it was. A
// record cut short by a full disk would otherwise stay in the file and turn into a card
// of its own once the next record is appended after it.
std::error_code appendWhole(int fd, std::string_view text)
{
    std::size_t written = 0;
    const std::error_code error = writeAll(fd, text, written);
    // The bytes that made it are the last ones in the file: the write appended them.
    struct stat info {};
    if (error && written > 0 && ::fstat(fd, &info) == 0 && info.st_size >= static_cast<off_t>(written))
        (void)::ftruncate(fd, info.st_size - static_cast<off_t>(written));
    return error;
}

// Writes the bytes into the freshly made file and closes it; the file is removed again
// unless every byte reached the disk.
std::error_code fillNewFile(int fd, const std::string &path, std::string_view bytes)
{
    std::size_t written = 0;
    std::error_code error = writeAll(fd, bytes, written);
    if (!error && ::fsync(fd) != 0)
        error = lastSystemError();
    if (::close(fd) != 0 && !error)
        error = lastSystemError();
    if (error)
        ::unlink(path.c_str());
    return error;
}

} // namespace

int openFile(OpenFiles &files, const std::filesystem::path &filePath, FileMode mode)
{
    if (filePath.empty())
        return 0;
    std::error_code error;
    std::unique_ptr<QFile> file = openDescriptor(filePath, mode, error);
    files.setLastError(error);
    return file ? files.add(std::move(file)) : 0;
}

std::string readBytes(OpenFiles &files, int handle)
{
    QFile *file = files.file(handle);
    if (!file || !file->isReadable())
        return {};
    // Straight into the text, sized by the file as it is now: a member file may hold
    // megabytes. The file may grow meanwhile, so the end is where a read gives nothing more.
    std::string bytes(static_cast<std::size_t>(std::max<qint64>(0, file->size() - file->pos())), '\0');
    std::size_t used = 0;
    for (;;) {
        if (used < bytes.size()) {
            const qint64 got = file->read(bytes.data() + used, static_cast<qint64>(bytes.size() - used));
            if (got <= 0)
                break;
            used += static_cast<std::size_t>(got);
        } else {
            char more[4096];
            const qint64 got = file->read(more, sizeof more);
            if (got <= 0)
                break;
            bytes.append(more, static_cast<std::size_t>(got));
            used = bytes.size();
        }
    }
    bytes.resize(used);
    return bytes;
}

std::error_code writeText(OpenFiles &files, int handle, const std::string &text)
{
    QFile *file = files.file(handle);
    if (!file || !file->isWritable())
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (text.empty())
        return {};
    // Every writable handle appends.
    return appendWhole(file->handle(), text);
}

std::error_code replaceFile(const std::filesystem::path &path, const std::string &bytes)
{
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode))
        return std::make_error_code(std::errc::is_a_directory);
    // A file made read-only stays as it is, though the folder would let a rename replace it.
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return lastSystemError();

    // A name of this process's own beside the file; the system's default permissions, or
    // those the file had.
    static unsigned counter = 0;
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = path.native() + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return lastSystemError();
    }
    if (fd < 0)
        return std::make_error_code(std::errc::file_exists);
    if (exists)
        (void)::fchmod(fd, info.st_mode & 07777);
    if (const std::error_code error = fillNewFile(fd, temporary, bytes))
        return error;
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::error_code error = lastSystemError();
        ::unlink(temporary.c_str());
        return error;
    }
    return {};
}

std::error_code createFile(const std::filesystem::path &path, const std::string &bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return lastSystemError();
    return fillNewFile(fd, path.native(), bytes);
}
#endif

void closeFile(OpenFiles &files, int handle)
{
    files.close(handle);
}

void closeAllFiles(OpenFiles &files)
{
    files.closeAll();
}

std::string fileErrorText(std::error_code error)
{
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        switch (error.value()) {
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return "磁盘已满"_gbk;
        case EFBIG:
            return "文件超出大小限制"_gbk;
        case EACCES:
        case EPERM:
        case EROFS:
            return "没有写入权限"_gbk;
        case EISDIR:
            return "同名的文件夹占着文件名"_gbk;
        case ENOENT:
        case ENOTDIR:
            return "找不到程序文件夹"_gbk;
        case EEXIST:
            return "备份文件已存在"_gbk;
        case EIO:
            return "读写出错"_gbk;
        default:
            break;
        }
    }
    return "系统错误 "_gbk + std::to_string(error.value());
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
    while (pos < bytes.size()) {
        if (bytes.compare(pos, separator.size(), separator) == 0) {
            parts.emplace_back(bytes.substr(start, pos - start));
            pos += separator.size();
            start = pos;
        } else {
            pos += static_cast<std::size_t>(gbk::characterLength(bytes, pos));
        }
    }
    if (start < bytes.size())
        parts.emplace_back(bytes.substr(start));
    return parts;
}

} // namespace raffle
