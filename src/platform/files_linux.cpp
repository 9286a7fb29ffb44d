// The Linux forms of platform/files.h: POSIX calls on the names' bytes.
#include "platform/files.h"
#include "platform/readtoend.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace raffle::platform {

std::filesystem::path pathFromQt(const QString &name)
{
    const QByteArray native = QFile::encodeName(name);
    return std::filesystem::path(std::string(native.constData(), static_cast<std::size_t>(native.size())));
}

QString qtPath(const std::filesystem::path &path)
{
    const std::string &native = path.native();
    return QFile::decodeName(QByteArray(native.data(), static_cast<qsizetype>(native.size())));
}

std::string libraryFileName(const std::filesystem::path &path)
{
    return path.native();
}

bool mayCreateFilesIn(const std::filesystem::path &folder)
{
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool mayWrite(const std::filesystem::path &file)
{
    return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

std::filesystem::path userDataHome()
{
    const std::filesystem::path configured = pathFromQt(qEnvironmentVariable("XDG_DATA_HOME"));
    if (configured.is_absolute())
        return configured;
    return pathFromQt(QDir::homePath()) / ".local" / "share";
}

std::vector<std::filesystem::path> systemProgramRoots()
{
    return {};
}

namespace {

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::optional<QByteArray> readRegularFile(const std::filesystem::path &path, qint64 maxBytes)
{
    if (path.empty() || maxBytes < 0)
        return std::nullopt;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer. The
    // kind of file is then asked of the descriptor itself, not of the name, so nothing
    // can be swapped in between the check and the read.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maxBytes)
        return std::nullopt;

    return readToEnd(status.st_size, maxBytes, [&](char *buffer, qint64 room) -> qint64 {
        for (;;) {
            const ssize_t got = ::read(file.get(), buffer, std::size_t(room));
            if (got >= 0 || errno != EINTR)
                return got;
        }
    });
}

Entry lookAt(const std::filesystem::path &name, std::size_t headBytes)
{
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0)
        return errno == ENOENT ? Entry{} : Entry::of(Entry::Kind::Unreadable, errno);
    if (S_ISLNK(status.st_mode) && ::stat(name.c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ELOOP)
            return Entry::of(Entry::Kind::NotAFile, error);
        return Entry::of(Entry::Kind::Unreadable, error);
    }
    if (!S_ISREG(status.st_mode))
        return Entry::of(Entry::Kind::NotAFile);

    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Entry::of(Entry::Kind::Unreadable, errno);
    Entry entry = Entry::of(Entry::Kind::Regular);
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        entry = Entry::of(Entry::Kind::NotAFile);
    } else if (status.st_size == 0) {
        entry.empty = true;
    } else {
        entry.head.resize(headBytes);
        const ssize_t read = ::pread(fd, entry.head.data(), headBytes, 0);
        if (read < 0)
            entry = Entry::of(Entry::Kind::Unreadable, errno);
        else
            entry.head.resize(static_cast<std::size_t>(read));
    }
    ::close(fd);
    return entry;
}

bool heldFileGone(void *, const std::filesystem::path &)
{
    return false;
}

namespace {

std::error_code lastSystemError()
{
    return {errno, std::generic_category()};
}

// Every mode opens the descriptor itself, with exactly the access it needs: QFile truncates
// whatever it opens write-only by name.
std::unique_ptr<QFile> openDescriptor(const std::filesystem::path &path, Access mode, std::error_code &error)
{
    int flags = O_CLOEXEC;
    QIODevice::OpenMode qtMode;
    switch (mode) {
    case Access::Read:
        flags |= O_RDONLY;
        qtMode = QIODevice::ReadOnly;
        break;
    case Access::Append:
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
std::error_code appendOrTakeBack(int fd, std::string_view text)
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

std::unique_ptr<QFile> openShared(const std::filesystem::path &path, Access access, std::error_code &error)
{
    return openDescriptor(path, access, error);
}

std::string readToEnd(QFile &file)
{
    // Straight into the text, sized by the file as it is now: a member file may hold
    // megabytes. The file may grow meanwhile, so the end is where a read gives nothing more.
    std::string bytes(static_cast<std::size_t>(std::max<qint64>(0, file.size() - file.pos())), '\0');
    std::size_t used = 0;
    for (;;) {
        if (used < bytes.size()) {
            const qint64 got = file.read(bytes.data() + used, static_cast<qint64>(bytes.size() - used));
            if (got <= 0)
                break;
            used += static_cast<std::size_t>(got);
        } else {
            char more[4096];
            const qint64 got = file.read(more, sizeof more);
            if (got <= 0)
                break;
            bytes.append(more, static_cast<std::size_t>(got));
            used = bytes.size();
        }
    }
    bytes.resize(used);
    return bytes;
}

std::error_code appendWhole(QFile &file, std::string_view bytes)
{
    return appendOrTakeBack(file.handle(), bytes);
}

std::error_code replaceFile(const std::filesystem::path &path, std::string_view bytes)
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

std::error_code createFile(const std::filesystem::path &path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return lastSystemError();
    return fillNewFile(fd, path.native(), bytes);
}

std::FILE *openCFile(const std::filesystem::path &path, const char *mode)
{
    return std::fopen(path.c_str(), mode);
}

bool removeFile(const std::filesystem::path &path)
{
    return std::remove(path.c_str()) == 0;
}

bool createEmptyFile(const std::filesystem::path &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool syncToDisk(const std::filesystem::path &file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::error_code renameOver(const std::filesystem::path &from, const std::filesystem::path &to)
{
    std::error_code error;
    std::filesystem::rename(from, to, error);
    return error;
}

const char *errorName(int error)
{
    return ::strerrorname_np(error);
}

} // namespace raffle::platform
