/*
 * Keeps files open under integer handles and reads, appends, replaces, creates and deletes files
 * through Qt and the platform layer. openFile puts a QFile into the caller's OpenFiles table;
 * readBytes and writeText find it there by handle until closeFile or closeAllFiles destroys it.
 * Replacing, creating and deleting take a path and leave the table alone. Failures travel as
 * std::error_code, which fileErrorText turns into words for the operator.
 */
#include "model/filetext.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "platform/files.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace raffle {

OpenFiles::OpenFiles() = default;
OpenFiles::~OpenFiles() = default;

int OpenFiles::add(std::unique_ptr<QFile> file)
{
    // Incremented before use, so the first handle is 1 and 0 stays free to mean "not opened".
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
    // Erasing the entry destroys its QFile, which closes the file; a pointer got from file()
    // dangles afterwards.
    std::erase_if(m_files, [&](const auto &entry) { return entry.first == handle; });
}

void OpenFiles::closeAll()
{
    m_files.clear();
}

// Opening, reading, appending and replacing reach the system through platform/files.h.
int openFile(OpenFiles &files, const std::filesystem::path &filePath, FileMode mode)
{
    if (filePath.empty())
        return 0;
    std::error_code error;
    std::unique_ptr<QFile> file = platform::openShared(
        filePath, mode == FileMode::Append ? platform::Access::Append : platform::Access::Read, error);
    // Set on success too, which clears the error of an earlier failed open.
    files.setLastError(error);
    return file ? files.add(std::move(file)) : 0;
}

std::string readBytes(OpenFiles &files, int handle)
{
    QFile *file = files.file(handle);
    if (!file || !file->isReadable())
        return {};
    return platform::readToEnd(*file);
}

std::error_code writeText(OpenFiles &files, int handle, const std::string &text)
{
    QFile *file = files.file(handle);
    if (!file || !file->isWritable())
        return std::make_error_code(std::errc::bad_file_descriptor);
    // Checked after the handle, so even an empty text gives an error on a bad handle.
    if (text.empty())
        return {};
    // Every writable handle appends.
    return platform::appendWhole(*file, text);
}

std::error_code replaceFile(const std::filesystem::path &path, const std::string &bytes)
{
    return platform::replaceFile(path, bytes);
}

std::error_code createFile(const std::filesystem::path &path, const std::string &bytes)
{
    return platform::createFile(path, bytes);
}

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
    // The same number means something else in another category, so only these two are compared
    // with errno values.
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

// With "," as separator, "a,,b," gives "a", "" and "b".
std::vector<std::string> splitText(const std::string &text, const std::string &separator)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    // An empty separator would match at every position without advancing pos, so the loop below
    // would never end.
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
            // Steps over whole characters, because the second byte of a GBK character can equal an
            // ASCII separator such as "|" and must not cut the character in two.
            pos += static_cast<std::size_t>(gbk::characterLength(bytes, pos));
        }
    }
    if (start < bytes.size())
        parts.emplace_back(bytes.substr(start));
    return parts;
}

} // namespace raffle
