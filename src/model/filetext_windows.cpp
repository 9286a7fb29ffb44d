// The Windows forms of the file routines of filetext.cpp that reach the system: opening, reading,
// appending, replacing and creating a file. The rules are those of filetext.h; only the calls
// differ. Names go through the wide API, so any file name the folder holds opens.
#include "model/filetext.h"

#include "core/filepath.h"

#include <QFile>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace raffle {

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

int openFile(OpenFiles &files, const std::filesystem::path &filePath, FileMode mode)
{
    if (filePath.empty())
        return 0;
    // Every mode shares the file for reading, writing and deleting, as POSIX files are shared:
    // a member file open here never stops another program from replacing it.
    const bool append = mode == FileMode::Append;
    const DWORD access =
        append ? FILE_APPEND_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE : GENERIC_READ;
    const HANDLE handle = ::CreateFileW(filePath.c_str(), access, shareEverything, nullptr,
                                        append ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        files.setLastError(isFolder(filePath) ? std::make_error_code(std::errc::is_a_directory) : systemError(code));
        return 0;
    }
    const int fd =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), (append ? _O_WRONLY | _O_APPEND : _O_RDONLY) | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        files.setLastError(std::make_error_code(std::errc::io_error));
        return 0;
    }
    auto file = std::make_unique<QFile>(qtPath(filePath));
    const QIODevice::OpenMode qtMode = append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::ReadOnly;
    if (!file->open(fd, qtMode, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        files.setLastError(std::make_error_code(std::errc::io_error));
        return 0;
    }
    files.setLastError({});
    return files.add(std::move(file));
}

// Straight from the system's handle, at its file pointer: the C runtime's descriptor remembers
// the end of the file once a read has met it and gives nothing after, however much another
// handle appends meanwhile.
std::string readBytes(OpenFiles &files, int handle)
{
    QFile *file = files.file(handle);
    if (!file || !file->isReadable())
        return {};
    const auto system = reinterpret_cast<HANDLE>(::_get_osfhandle(file->handle()));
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

std::error_code writeText(OpenFiles &files, int handle, const std::string &text)
{
    QFile *file = files.file(handle);
    if (!file || !file->isWritable())
        return std::make_error_code(std::errc::bad_file_descriptor);
    if (text.empty())
        return {};
    const auto system = reinterpret_cast<HANDLE>(::_get_osfhandle(file->handle()));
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

std::error_code replaceFile(const std::filesystem::path &path, const std::string &bytes)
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

std::error_code createFile(const std::filesystem::path &path, const std::string &bytes)
{
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return systemError();
    return fillNewFile(file, path, bytes);
}

} // namespace raffle
