#pragma once

// Which file a name leads to, as the system tells files apart: the inode on POSIX, the file
// index on Windows (each within its volume; the tests compare files of one folder). Only
// looked up on POSIX (stat, never open: closing a descriptor of the ledger's files in the
// process would drop its locks); on Windows a handle that asks for no access, which leaves
// SQLite's locks and sharing alone.

#include <QDir>
#include <QFile>
#include <QString>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace raffle::testing {

enum class Links { Follow, LookAtTheLink };

// 0 when nothing is at `path`.
inline quint64 fileIdentity(const QString &path, Links links = Links::Follow)
{
#ifdef _WIN32
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (links == Links::Follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle =
        ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), 0,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    return known ? (quint64(info.nFileIndexHigh) << 32 | info.nFileIndexLow) : 0;
#else
    struct stat status {};
    const QByteArray native = QFile::encodeName(path);
    const int found =
        links == Links::Follow ? ::stat(native.constData(), &status) : ::lstat(native.constData(), &status);
    return found == 0 ? status.st_ino : 0;
#endif
}

} // namespace raffle::testing
