#pragma once

// What the ledger's tests put at the ledger's name when it is to be no file: a FIFO, a
// socket, a folder, a link to nothing, links in a circle.

#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QMetaType>
#include <QString>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace raffle::testing {

enum class Entry { Fifo, Socket, Folder, LinkToNothing, LinkLoop };

// Makes `entry` at `path`; empty when it worked, else why not.
inline QString make(Entry entry, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    switch (entry) {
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
    case Entry::Folder:
        // With a file of its own, which must stay in it.
        if (!QDir().mkpath(path) || !writeFile(path + QStringLiteral("/inside.txt"), "kept"))
            return QStringLiteral("mkdir failed");
        return {};
    case Entry::LinkToNothing:
        return QFile::link(QStringLiteral("nowhere/raffle.db"), path) ? QString() : QStringLiteral("link failed");
    case Entry::LinkLoop:
        if (!QFile::link(path + QStringLiteral(".other"), path) || !QFile::link(path, path + QStringLiteral(".other")))
            return QStringLiteral("link failed");
        return {};
    }
    return {};
}

// Each entry of the folder with the file it is (its inode), looked up with lstat: what an
// export that wrote nothing leaves as it found, none opened (a FIFO would wait, and closing a
// descriptor of the ledger's files would drop its locks).
inline QMap<QString, qulonglong> folderEntries(const QString &folder)
{
    QMap<QString, qulonglong> entries;
    for (const QString &name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat status {};
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        entries.insert(name, ::lstat(path.constData(), &status) == 0 ? status.st_ino : 0);
    }
    return entries;
}

// The kind of entry at `path` as lstat sees it, the link not followed; 0 when there is none.
inline mode_t kindAt(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

} // namespace raffle::testing

Q_DECLARE_METATYPE(raffle::testing::Entry)
