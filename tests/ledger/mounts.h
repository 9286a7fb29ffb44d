#pragma once

// Real file systems for the ledger's fault tests: a small tmpfs that fills up, and a folder
// made read-only by a bind mount, which stops root as well. They are mounted in the test
// process's own mount namespace, seen by no other process and gone with it however it ends.
// Windows has no such mounts: there every case that needs one is skipped, with that reason.

#include <QByteArray>
#include <QFile>
#include <QString>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#endif

#include <cerrno>
#include <cstring>

namespace raffle::testing {

// Moves the test process into a mount namespace of its own. Empty when that worked, else
// why not (a process without CAP_SYS_ADMIN may not mount).
inline QString enterOwnMountNamespace()
{
#ifdef _WIN32
    return QStringLiteral("Windows has no mount namespace of a process's own, no tmpfs and no read-only bind mount");
#else
    static const QString reason = [] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("this process may not mount file systems: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }();
    return reason;
#endif
}

// A mount over `folder` until the guard ends.
class Mount {
public:
    // A tmpfs of `bytes` bytes.
    static Mount tmpfs(const QString &folder, qint64 bytes)
    {
        Mount mount(folder);
#ifdef _WIN32
        (void)bytes;
        mount.m_error = ENOSYS;
#else
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mount.m_error = ::mount("tmpfs", mount.m_folder.constData(), "tmpfs", 0, options.constData()) == 0 ? 0 : errno;
#endif
        return mount;
    }

    // The folder itself, read-only: its files can be read and nothing in it written.
    static Mount readOnly(const QString &folder)
    {
        Mount mount(folder);
#ifdef _WIN32
        mount.m_error = ENOSYS;
#else
        const char *path = mount.m_folder.constData();
        if (::mount(path, path, nullptr, MS_BIND, nullptr) != 0) {
            mount.m_error = errno;
        } else if (::mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            mount.m_error = errno;
            ::umount2(path, MNT_DETACH);
        } else {
            mount.m_error = 0;
        }
#endif
        return mount;
    }

    Mount(Mount &&other) noexcept : m_folder(std::move(other.m_folder)), m_error(other.m_error)
    {
        other.m_error = -1;
    }
    Mount &operator=(Mount &&) = delete;
    ~Mount()
    {
        unmount();
    }

    // Empty when mounted, else why not.
    QString error() const
    {
        return m_error == 0 ? QString()
                            : QStringLiteral("mount: %1").arg(QString::fromLocal8Bit(std::strerror(m_error)));
    }

    void unmount()
    {
#ifndef _WIN32
        if (m_error == 0)
            ::umount2(m_folder.constData(), MNT_DETACH);
#endif
        m_error = -1;
    }

private:
    explicit Mount(const QString &folder) : m_folder(QFile::encodeName(folder)) {}

    QByteArray m_folder;
    int m_error = -1;
};

} // namespace raffle::testing
