#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class QFile;

// Files and folders as the system has them: POSIX calls on Linux, the wide Windows API on
// Windows (files_linux.cpp, files_windows.cpp). Errors are errno values on both, so the
// operator reads the same reason whichever system refused.
namespace raffle::platform {

// A name from a Qt API as a path in the system's file-name encoding (bytes on Linux, UTF-16
// with '\\' on Windows, which takes either slash), and a path in Qt's form ('/' everywhere).
std::filesystem::path pathFromQt(const QString &name);
QString qtPath(const std::filesystem::path &path);

// A file name for the C libraries that take narrow names (libmpg123, the workbook writer):
// the system's bytes on Linux, UTF-8 on Windows, where they open the name through the wide API.
std::string libraryFileName(const std::filesystem::path &path);

// Whether this process, with its effective user, may create files in an existing folder. A
// read-only mount refuses root as well.
bool mayCreateFilesIn(const std::filesystem::path &folder);

// Whether this process, with its effective user, may write an existing file.
bool mayWrite(const std::filesystem::path &file);

// The folder that holds the user's application data: $XDG_DATA_HOME or ~/.local/share on
// Linux, %LOCALAPPDATA% (this PC's, not a roaming profile's) on Windows.
std::filesystem::path userDataHome();

// Folders whose every subfolder holds installed programs or the system itself (the program
// folders and the Windows folder); none on Linux, whose program folders are fixed names.
std::vector<std::filesystem::path> systemProgramRoots();

// See core/regularfile.h.
std::optional<QByteArray> readRegularFile(const std::filesystem::path &path, qint64 maxBytes);

// What a name holds, looked at without ever waiting on it: opening a FIFO to read waits for
// a writer, for good if none comes. A link is followed to what it names; only a regular file
// is opened (without blocking), and looked at again through what was opened, in case it was
// replaced in between.
struct Entry {
    enum class Kind {
        Missing,    // nothing at the name
        Regular,    // a regular file; `empty` and `head` say what it begins with
        NotAFile,   // a FIFO, a socket, a device, a folder; with `error` set, a link to nothing
                    // (ENOENT) or links in a circle (ELOOP)
        Unreadable, // an entry the system does not let this process look at; `error` says why
    };
    Kind kind = Kind::Missing;
    int error = 0;      // errno
    bool empty = false; // a regular file of no bytes
    std::string head;   // up to `headBytes` of a regular file's first bytes

    static Entry of(Kind kind, int error = 0)
    {
        Entry entry;
        entry.kind = kind;
        entry.error = error;
        return entry;
    }
};
Entry lookAt(const std::filesystem::path &name, std::size_t headBytes);

// Whether the file an open handle holds (a Windows HANDLE, as SQLite's file layer gives it)
// is no longer the one at `name`: deleted, about to be, or another file in its place. Always
// false on Linux, where no such handle is handed out.
bool heldFileGone(void *handle, const std::filesystem::path &name);

// A file opened with every sharing allowed, for reading from byte 0 or for appending (made
// empty when missing; every write lands at the end as it is at that moment); null with the
// reason in `error` when it cannot be opened, a folder included.
enum class Access { Read, Append };
std::unique_ptr<QFile> openShared(const std::filesystem::path &path, Access access, std::error_code &error);

// From the file's position to its end as it is while reading, every byte as it is.
std::string readToEnd(QFile &file);

// Appends all of `bytes` at the end of a file openShared opened for appending, or leaves the
// file as long as it was: a write cut short by a full disk is taken back.
std::error_code appendWhole(QFile &file, std::string_view bytes);

// See replaceFile and createFile in model/filetext.h: a new file beside the old one, on the
// disk before it takes the name by a rename that is on the disk too (fsync and rename on
// Linux, FlushFileBuffers and MoveFileExW with WRITE_THROUGH on Windows).
std::error_code replaceFile(const std::filesystem::path &path, std::string_view bytes);
std::error_code createFile(const std::filesystem::path &path, std::string_view bytes);

// fopen of any name the folder may hold (the wide _wfopen on Windows).
std::FILE *openCFile(const std::filesystem::path &path, const char *mode);
// Removes a file; false when it could not be.
bool removeFile(const std::filesystem::path &path);
// Makes a new, empty file and closes it; false with errno set when the name is taken or
// cannot be made.
bool createEmptyFile(const std::filesystem::path &path);
// The file's bytes on the disk, not only in the system's cache; false with errno set.
bool syncToDisk(const std::filesystem::path &file);
// `from` takes the name `to` in one step, over a file there, the new name on the disk when
// it returns on Windows; EISDIR when a folder holds the name.
std::error_code renameOver(const std::filesystem::path &from, const std::filesystem::path &to);

// The name of an errno value ("EMLINK"), or nullptr where the system does not name them.
const char *errorName(int error);

} // namespace raffle::platform
