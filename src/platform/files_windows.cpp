// The Windows forms of platform/files.h: the wide API, so any file name the folder holds opens;
// Windows's errors as the errno values the Linux forms give.
#include "platform/files.h"
#include "platform/readtoend.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace raffle::platform {

namespace {

// Windows's error as the errno value fileErrorText knows, so the operator reads the same
// reason on both systems; an unknown one keeps its Windows number.
std::error_code systemError(DWORD code = ::GetLastError())
{
    switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return {ENOSPC, std::generic_category()};
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return {EACCES, std::generic_category()};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return {ENOENT, std::generic_category()};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return {EEXIST, std::generic_category()};
    case ERROR_FILE_TOO_LARGE:
        return {EFBIG, std::generic_category()};
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
        return {EIO, std::generic_category()};
    default:
        return {static_cast<int>(code), std::system_category()};
    }
}

constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isFolder(const std::filesystem::path &path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Writes all of `bytes` at the end of the file as it is at that moment (the offset 0xFFFFFFFF:
// 0xFFFFFFFF of a write, as O_APPEND does) and counts what was written.
std::error_code appendAll(HANDLE file, std::string_view bytes, std::size_t &written)
{
    written = 0;
    while (written < bytes.size()) {
        OVERLAPPED atEnd{};
        atEnd.Offset = 0xFFFFFFFF;
        atEnd.OffsetHigh = 0xFFFFFFFF;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD count = 0;
        if (!::WriteFile(file, bytes.data() + written, want, &count, &atEnd))
            return systemError();
        if (count == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        written += count;
    }
    return {};
}

// Writes the bytes into the freshly made file, on the disk, and closes it; the file is
// removed again unless every byte reached the disk.
std::error_code fillNewFile(HANDLE file, const std::filesystem::path &path, std::string_view bytes)
{
    std::size_t written = 0;
    std::error_code error = appendAll(file, bytes, written);
    if (!error && !::FlushFileBuffers(file))
        error = systemError();
    if (!::CloseHandle(file) && !error)
        error = systemError();
    if (error)
        ::DeleteFileW(path.c_str());
    return error;
}

} // namespace

std::filesystem::path pathFromQt(const QString &name)
{
    // Either separator; held in the system's own form, as the paths made by appending to it.
    return std::filesystem::path(name.toStdWString()).make_preferred();
}

QString qtPath(const std::filesystem::path &path)
{
    // Qt's form, whatever separators the path was made with: Qt names files with '/', and
    // names compared with or shown beside Qt's must read the same.
    return QDir::fromNativeSeparators(QString::fromStdWString(path.native()));
}

std::string libraryFileName(const std::filesystem::path &path)
{
    return qtPath(path).toStdString();
}

bool mayCreateFilesIn(const std::filesystem::path &folder)
{
    // Windows decides by the folder's access list, the share and the medium together; the one
    // answer to trust is a file made there and deleted again on its close.
    const std::filesystem::path probe =
        folder / (L".raffle-" + QUuid::createUuid().toString(QUuid::Id128).toStdWString());
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

bool mayWrite(const std::filesystem::path &file)
{
    return ::_waccess(file.c_str(), 2) == 0;
}

std::filesystem::path userDataHome()
{
    // The per-user, per-machine application data (%LOCALAPPDATA%): a kiosk's files are its own
    // PC's, not a roaming profile's.
    const std::filesystem::path local = pathFromQt(qEnvironmentVariable("LOCALAPPDATA"));
    if (local.is_absolute())
        return local;
    return pathFromQt(QDir::homePath()) / "AppData" / "Local";
}

std::vector<std::filesystem::path> systemProgramRoots()
{
    // An installed copy lies under the program folders; Windows itself under its own folder.
    std::vector<std::filesystem::path> roots;
    for (const char *variable : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"}) {
        std::filesystem::path root = pathFromQt(qEnvironmentVariable(variable));
        if (!root.empty())
            roots.push_back(std::move(root));
    }
    return roots;
}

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

    return readToEnd(size.QuadPart, maxBytes, [&](char *buffer, qint64 room) -> qint64 {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, DWORD(std::min<qint64>(room, 1 << 30)), &got, nullptr))
            return -1;
        return got;
    });
}

Entry lookAt(const std::filesystem::path &name, std::size_t headBytes)
{
    // Windows has no FIFO at a file's name: the entry is looked up, then read as a file.
    std::error_code error;
    const std::filesystem::file_status entry = std::filesystem::symlink_status(name, error);
    if (!std::filesystem::exists(entry))
        return Entry{};
    if (std::filesystem::is_symlink(entry) && !std::filesystem::exists(std::filesystem::status(name, error)))
        return Entry::of(Entry::Kind::NotAFile, ENOENT);
    if (!std::filesystem::is_regular_file(std::filesystem::status(name, error)))
        return Entry::of(Entry::Kind::NotAFile);
    QFile opened(qtPath(name));
    if (!opened.open(QIODevice::ReadOnly))
        return Entry::of(Entry::Kind::Unreadable, EACCES);
    Entry found = Entry::of(Entry::Kind::Regular);
    if (opened.size() == 0)
        found.empty = true;
    else
        found.head = opened.read(qint64(headBytes)).toStdString();
    return found;
}

namespace {

bool sameFile(const BY_HANDLE_FILE_INFORMATION &one, const BY_HANDLE_FILE_INFORMATION &other)
{
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
           one.nFileIndexLow == other.nFileIndexLow;
}

} // namespace

bool heldFileGone(void *handle, const std::filesystem::path &name)
{
    const HANDLE held = static_cast<HANDLE>(handle);
    if (held == nullptr || held == INVALID_HANDLE_VALUE)
        return false;
    // A delete that another handle's sharing let through leaves the file pending deletion
    // until the last handle closes, still at its name for a while: that counts as gone too.
    FILE_STANDARD_INFO standard{};
    if (::GetFileInformationByHandleEx(held, FileStandardInfo, &standard, sizeof standard) && standard.DeletePending)
        return true;
    BY_HANDLE_FILE_INFORMATION heldInfo{};
    if (!::GetFileInformationByHandle(held, &heldInfo))
        return false;
    if (heldInfo.nNumberOfLinks == 0)
        return true;
    // No access asked and every sharing allowed: the look neither disturbs SQLite's locks,
    // which belong to its own handle, nor is refused by its sharing.
    const HANDLE named = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_ACCESS_DENIED;
    }
    BY_HANDLE_FILE_INFORMATION namedInfo{};
    const bool moved = ::GetFileInformationByHandle(named, &namedInfo) && !sameFile(heldInfo, namedInfo);
    ::CloseHandle(named);
    return moved;
}

std::unique_ptr<QFile> openShared(const std::filesystem::path &filePath, Access access, std::error_code &error)
{
    // Every mode shares the file for reading, writing and deleting, as POSIX files are shared:
    // a member file open here never stops another program from replacing it.
    const bool append = access == Access::Append;
    const DWORD rights =
        append ? FILE_APPEND_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE : GENERIC_READ;
    const HANDLE handle = ::CreateFileW(filePath.c_str(), rights, shareEverything, nullptr,
                                        append ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        error = isFolder(filePath) ? std::make_error_code(std::errc::is_a_directory) : systemError(code);
        return nullptr;
    }
    const int fd =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), (append ? _O_WRONLY | _O_APPEND : _O_RDONLY) | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        error = std::make_error_code(std::errc::io_error);
        return nullptr;
    }
    auto file = std::make_unique<QFile>(qtPath(filePath));
    const QIODevice::OpenMode qtMode = append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::ReadOnly;
    if (!file->open(fd, qtMode, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        error = std::make_error_code(std::errc::io_error);
        return nullptr;
    }
    error = {};
    return file;
}

// Straight from the system's handle, at its file pointer: the C runtime's descriptor remembers
// the end of the file once a read has met it and gives nothing after, however much another
// handle appends meanwhile.
std::string readToEnd(QFile &file)
{
    const auto system = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    // Sized by the file as it is now; it may grow meanwhile, so the end is where a read gives
    // nothing more.
    LARGE_INTEGER size{};
    LARGE_INTEGER position{};
    std::string bytes;
    if (::GetFileSizeEx(system, &size) && ::SetFilePointerEx(system, LARGE_INTEGER{}, &position, FILE_CURRENT) &&
        size.QuadPart > position.QuadPart)
        bytes.resize(static_cast<std::size_t>(size.QuadPart - position.QuadPart));
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(used + 4096);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - used, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(system, bytes.data() + used, want, &got, nullptr) || got == 0)
            break;
        used += got;
    }
    bytes.resize(used);
    return bytes;
}

std::error_code appendWhole(QFile &file, std::string_view text)
{
    const auto system = reinterpret_cast<HANDLE>(::_get_osfhandle(file.handle()));
    std::size_t written = 0;
    const std::error_code error = appendAll(system, text, written);
    // The whole record or nothing: the bytes that made it are the last ones in the file.
    LARGE_INTEGER size{};
    if (error && written > 0 && ::GetFileSizeEx(system, &size) && size.QuadPart >= LONGLONG(written)) {
        LARGE_INTEGER cut{};
        cut.QuadPart = size.QuadPart - LONGLONG(written);
        if (::SetFilePointerEx(system, cut, nullptr, FILE_BEGIN))
            ::SetEndOfFile(system);
    }
    return error;
}

std::error_code replaceFile(const std::filesystem::path &path, std::string_view bytes)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::make_error_code(std::errc::is_a_directory);
    // A file made read-only stays as it is, though the folder would let a rename replace it.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        return {EACCES, std::generic_category()};

    static unsigned counter = 0;
    std::filesystem::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temporary = path.native() + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                    std::to_wstring(++counter) + L".tmp";
        file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return systemError();
    }
    if (file == INVALID_HANDLE_VALUE)
        return std::make_error_code(std::errc::file_exists);
    if (const std::error_code error = fillNewFile(file, temporary, bytes))
        return error;
    // WRITE_THROUGH: the call returns once the new name is on the disk, as a POSIX rename after
    // fsync leaves it.
    if (!::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::error_code error = systemError();
        ::DeleteFileW(temporary.c_str());
        return error;
    }
    return {};
}

std::error_code createFile(const std::filesystem::path &path, std::string_view bytes)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return systemError();
    return fillNewFile(file, path, bytes);
}

std::FILE *openCFile(const std::filesystem::path &path, const char *mode)
{
    // The narrow C functions take the ANSI code page, which cannot spell every name (a photo's
    // Chinese name on a Western system, a Korean folder on a Chinese one): the wide ones can.
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return ::_wfopen(path.c_str(), wideMode.c_str());
}

bool removeFile(const std::filesystem::path &path)
{
    return ::_wremove(path.c_str()) == 0;
}

bool createEmptyFile(const std::filesystem::path &path)
{
    const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return false;
    ::_close(fd);
    return true;
}

bool syncToDisk(const std::filesystem::path &file)
{
    const HANDLE handle =
        ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool synced = handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle);
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    if (!synced)
        errno = ::GetLastError() == ERROR_DISK_FULL ? ENOSPC : EIO;
    return synced;
}

std::error_code renameOver(const std::filesystem::path &from, const std::filesystem::path &to)
{
    // Over the old file in one step, the new name on the disk when the call returns.
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    if (std::filesystem::is_directory(to))
        return std::make_error_code(std::errc::is_a_directory);
    return {::GetLastError() == ERROR_DISK_FULL ? ENOSPC : EACCES, std::generic_category()};
}

const char *errorName(int)
{
    return nullptr;
}

} // namespace raffle::platform
