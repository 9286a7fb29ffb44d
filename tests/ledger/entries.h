#pragma once

// What the ledger's tests put at the ledger's name when it is to be no file: a FIFO, a
// socket, a folder, a link to nothing, links in a circle. Windows has a folder of these:
// there the others are skipped, with the reason.

#include "support/fileidentity.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <sys/stat.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstring>

namespace raffle::testing {

enum class Entry { Fifo, Socket, Folder, LinkToNothing, LinkLoop };

// Makes `entry` at `path`; empty when it worked, else why not.
inline QString make(Entry entry, const QString &path)
{
#ifdef _WIN32
    if (entry != Entry::Folder) {
        // QFile::link makes a shell shortcut there, a file of its own.
        return entry == Entry::Fifo     ? QStringLiteral("Windows has no FIFO at a file's name")
               : entry == Entry::Socket ? QStringLiteral("Windows has no socket at a file's name")
                                        : QStringLiteral("a symbolic link needs a privilege an ordinary Windows "
                                                         "user lacks");
    }
#else
    const QByteArray native = QFile::encodeName(path);
#endif
    switch (entry) {
#ifndef _WIN32
    case Entry::Fifo:
        if (::mkfifo(native.constData(), 0644) != 0)
            return QStringLiteral("mkfifo failed");
        return {};
    case Entry::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (native.size() >= static_cast<qsizetype>(sizeof address.sun_path))
            return QStringLiteral("the socket's path is too long");
        std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = ::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        ::close(socket);
        return bound ? QString() : QStringLiteral("bind failed");
    }
#endif
    case Entry::Folder:
        // With a file of its own, which must stay in it.
        if (!QDir().mkpath(path) || !writeFile(path + QStringLiteral("/inside.txt"), "kept"))
            return QStringLiteral("mkdir failed");
        return {};
#ifndef _WIN32
    case Entry::LinkToNothing:
        return QFile::link(QStringLiteral("nowhere/raffle.db"), path) ? QString() : QStringLiteral("link failed");
    case Entry::LinkLoop:
        if (!QFile::link(path + QStringLiteral(".other"), path) || !QFile::link(path, path + QStringLiteral(".other")))
            return QStringLiteral("link failed");
        return {};
#endif
    default:
        break;
    }
    return {};
}

// Each entry of the folder with the file it is (fileidentity.h), a link not followed: what an
// export that wrote nothing leaves as it found, none opened on POSIX (a FIFO would wait, and
// closing a descriptor of the ledger's files would drop its locks).
inline QMap<QString, qulonglong> folderEntries(const QString &folder)
{
    QMap<QString, qulonglong> entries;
    for (const QString &name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        entries.insert(name, fileIdentity(folder + u'/' + name, Links::LookAtTheLink));
    }
    return entries;
}

// The kind of entry at `path` as lstat sees it, the link not followed; 0 when there is none.
inline mode_t kindAt(const QString &path)
{
#ifdef _WIN32
    const QFileInfo info(path);
    return !info.exists() ? 0 : info.isDir() ? S_IFDIR : S_IFREG;
#else
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
#endif
}

} // namespace raffle::testing

Q_DECLARE_METATYPE(raffle::testing::Entry)
