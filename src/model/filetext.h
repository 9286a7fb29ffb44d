#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

class QFile;

namespace raffle {

// Every mode opens with full sharing: nothing is locked, so other processes and other
// handles may read and write the same file meanwhile.
enum class FileMode {
    Read,   // an existing file only, never created; read only, from byte 0
    Append, // create empty when missing; write only, every write lands at the end of
            // the file as it is at that moment, whoever else has written meanwhile
};

// The table of handles returned by openFile. Its owner decides how long files stay
// open: a handle lives until the next closeAllFiles on the same table. Handles are
// positive and never reused by one table, so a stale handle never reaches a newer file.
class OpenFiles {
public:
    OpenFiles();
    ~OpenFiles();
    OpenFiles(const OpenFiles &) = delete;
    OpenFiles &operator=(const OpenFiles &) = delete;

    int add(std::unique_ptr<QFile> file);
    // Why the last openFile on this table opened nothing.
    std::error_code lastError() const { return m_lastError; }
    void setLastError(std::error_code error) { m_lastError = error; }
    QFile *file(int handle) const; // nullptr for 0 or a handle no longer in the table
    void close(int handle);
    void closeAll();
    int count() const { return static_cast<int>(m_files.size()); }

private:
    std::vector<std::pair<int, std::unique_ptr<QFile>>> m_files;
    int m_lastHandle = 0;
    std::error_code m_lastError;
};

// Returns a handle, or 0 when nothing could be opened (the table's lastError says why).
// The empty path opens nothing.
int openFile(OpenFiles &files, const std::filesystem::path &path, FileMode mode);

// From the current position to the end, every byte as it is, NUL and 0x1A included. The
// empty text for handle 0, a write-only handle or a failed read.
std::string readBytes(OpenFiles &files, int handle);

// Appends the bytes at the end of the file, nothing added, at once so other handles see
// them. The whole text or nothing: when the bytes do not all fit (a full disk), the file is
// cut back to its length before the write. The error says why not every byte was written;
// handle 0 or a read-only handle writes nothing and gives EBADF.
std::error_code writeText(OpenFiles &files, int handle, const std::string &text);

// The file becomes exactly `bytes`, or stays as it was: the bytes go to a new file in the
// same folder that takes the file's name by a rename only once written whole and on the
// disk. A folder in the file's place and an existing file that may not be written are
// refused. The error says why the file stayed as it was.
std::error_code replaceFile(const std::filesystem::path &path, const std::string &bytes);

// A new file holding exactly `bytes`; an existing file of that name is never touched. A new
// file whose bytes cannot all be written is removed again.
std::error_code createFile(const std::filesystem::path &path, const std::string &bytes);

// Closes one handle at once; handle 0 or one already closed is ignored.
void closeFile(OpenFiles &files, int handle);

void closeAllFiles(OpenFiles &files);

// Why a file could not be read or written, in GBK for the operator: "磁盘已满".
std::string fileErrorText(std::error_code error);

// Callers ignore the result: a missing file is no error.
bool deleteFile(const std::filesystem::path &path);

// Cuts at every occurrence of the separator that begins on a character boundary. The
// elements between two separators may be empty; the bytes after the last one form an
// element only when they are not empty; the empty text gives no element at all.
std::vector<std::string> splitText(const std::string &text, const std::string &separator);

} // namespace raffle
