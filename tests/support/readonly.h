#pragma once

// Files and folders that the code under test can read but not write.

#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace raffle::testing {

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

} // namespace raffle::testing
