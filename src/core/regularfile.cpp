#include "core/regularfile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace raffle {

#ifdef _WIN32
namespace {

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    ~Handle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(m_handle);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

} // namespace

std::optional<QByteArray> readRegularFile(const std::filesystem::path &path, qint64 maxBytes)
{
    if (path.empty() || maxBytes < 0)
        return std::nullopt;
    // Shared for reading, writing and deleting: a reader never stands in the way of the program
    // that writes or replaces the file. Without FILE_FLAG_BACKUP_SEMANTICS a folder does not
    // open, and the kind of what opened is asked of the handle, so a pipe or a device is refused.
    const Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE || ::GetFileType(file.get()) != FILE_TYPE_DISK)
        return std::nullopt;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > maxBytes)
        return std::nullopt;

    // As on Linux, the size is a hint: the file may grow while it is read.
    QByteArray bytes(qsizetype(size.QuadPart) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > maxBytes)
                return std::nullopt;
            bytes.resize(qsizetype(std::min(maxBytes + 1, std::max<qint64>(2 * total, 4096))));
        }
        const DWORD want = DWORD(std::min<qint64>(bytes.size() - total, 1 << 30));
        DWORD got = 0;
        if (!::ReadFile(file.get(), bytes.data() + total, want, &got, nullptr))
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
#else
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

    // The reported size is only a hint: files of /proc report 0, and a file may grow
    // while it is read. Reading stops one byte past the limit, which is enough to know.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > maxBytes)
                return std::nullopt;
            bytes.resize(qsizetype(std::min(maxBytes + 1, std::max<qint64>(2 * total, 4096))));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + total, std::size_t(bytes.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        total += got;
    }
    if (total > maxBytes)
        return std::nullopt;
    bytes.truncate(qsizetype(total));
    return bytes;
}

#endif

} // namespace raffle
