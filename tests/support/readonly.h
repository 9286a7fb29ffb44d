#pragma once

// Files and folders that the code under test can read but not write.

#include <QFile>
#include <QString>
#include <QStringList>

#ifdef _WIN32
#include <QDir>
#include <QUuid>

#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>
#include <utility>
#include <vector>

namespace raffle::testing {

#ifdef _WIN32
// For the guard's lifetime the `readOnly` files and folders carry the read-only attribute, and
// the `writable` ones do not; the attributes are given back by the destructor. Windows keeps a
// folder's read-only attribute for the shell alone, and under Wine no attribute stops an
// administrator, so the guard is active only when the system really refuses: a file made in
// each read-only folder and each read-only file opened for writing are tried.
class WriteProtection {
public:
    WriteProtection(const QStringList &readOnly, const QStringList &writable)
    {
        for (const QString &path : readOnly)
            change(path, true);
        for (const QString &path : writable)
            change(path, false);
        m_active = m_changedAll;
        for (const QString &path : readOnly)
            m_active = m_active && !mayWrite(path);
    }
    ~WriteProtection()
    {
        for (auto it = m_attributes.rbegin(); it != m_attributes.rend(); ++it)
            ::SetFileAttributesW(it->first.c_str(), it->second);
    }
    WriteProtection(const WriteProtection &) = delete;
    WriteProtection &operator=(const WriteProtection &) = delete;

    // False when the system lets this process write where the guard forbids it.
    bool active() const { return m_active; }

private:
    static std::wstring native(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

    void change(const QString &path, bool readOnly)
    {
        const std::wstring name = native(path);
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            m_changedAll = false;
            return;
        }
        m_attributes.emplace_back(name, attributes);
        const DWORD changed = readOnly ? attributes | FILE_ATTRIBUTE_READONLY : attributes & ~FILE_ATTRIBUTE_READONLY;
        if (!::SetFileAttributesW(name.c_str(), changed))
            m_changedAll = false;
    }

    static bool mayWrite(const QString &path)
    {
        const std::wstring name = native(path);
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        const std::wstring probe =
            folder ? name + L"\\.probe-" + QUuid::createUuid().toString(QUuid::Id128).toStdWString() : name;
        const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          folder ? CREATE_NEW : OPEN_EXISTING,
                                          folder ? FILE_FLAG_DELETE_ON_CLOSE : FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        ::CloseHandle(file);
        return true;
    }

    std::vector<std::pair<std::wstring, DWORD>> m_attributes;
    bool m_changedAll = true;
    bool m_active = false;
};
#else
// For the guard's lifetime the `readOnly` files and folders can be read but not written,
// while the `writable` ones stay open to reading and writing. Permissions do not stop
// root, so a test run as root also acts as the user nobody (the effective user id only)
// until the guard ends; the modes below let nobody through the test's folders. Every mode
// and the user are given back by the destructor, however the test ends.
class WriteProtection {
public:
    WriteProtection(const QStringList &readOnly, const QStringList &writable)
    {
        for (const QString &path : readOnly)
            change(path, 0555, 0444);
        for (const QString &path : writable)
            change(path, 0777, 0666);
        if (::geteuid() == 0)
            m_droppedRoot = ::seteuid(nobody) == 0;
        m_active = ::geteuid() != 0 && m_changedAll;
    }
    ~WriteProtection()
    {
        if (m_droppedRoot)
            (void)::seteuid(0);
        for (auto it = m_modes.rbegin(); it != m_modes.rend(); ++it)
            ::chmod(it->first.constData(), it->second);
    }
    WriteProtection(const WriteProtection &) = delete;
    WriteProtection &operator=(const WriteProtection &) = delete;

    // False when the protection could not be set up (root that cannot become nobody).
    bool active() const { return m_active; }

private:
    static constexpr uid_t nobody = 65534;

    void change(const QString &path, mode_t folderMode, mode_t fileMode)
    {
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        if (::stat(native.constData(), &info) != 0) {
            m_changedAll = false;
            return;
        }
        m_modes.emplace_back(native, info.st_mode & 07777);
        if (::chmod(native.constData(), S_ISDIR(info.st_mode) ? folderMode : fileMode) != 0)
            m_changedAll = false;
    }

    std::vector<std::pair<QByteArray, mode_t>> m_modes;
    bool m_changedAll = true;
    bool m_droppedRoot = false;
    bool m_active = false;
};

#endif

} // namespace raffle::testing
