#pragma once

// Small file fixtures the tests share.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>

namespace raffle::testing {

// A byte string from a literal, embedded NUL bytes included.
template <std::size_t N> QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The file's bytes; an empty array when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's bytes for comparisons, with a marker that no fixture contains when the file
// cannot be read, so a missing file never passes for an empty one.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The same, but a file that does not exist reads as a null array, so that "no file" and
// "an empty file" compare apart.
inline QByteArray fileBytesOrNull(const QString &path)
{
    return QFile::exists(path) ? fileBytes(path) : QByteArray();
}

} // namespace raffle::testing
