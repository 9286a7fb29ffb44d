#include "core/filepath.h"

#include "core/gbk.h"

#include <QDir>
#include <QFile>

namespace raffle {

std::filesystem::path pathFromGbk(std::string_view gbkName)
{
    return pathFromQt(gbk::decode(gbkName));
}

std::filesystem::path pathFromQt(const QString &name)
{
#ifdef _WIN32
    // Either separator; held in the system's own form, as the paths made by appending to it.
    return std::filesystem::path(name.toStdWString()).make_preferred();
#else
    const QByteArray native = QFile::encodeName(name);
    return std::filesystem::path(std::string(native.constData(), static_cast<std::size_t>(native.size())));
#endif
}

QString qtPath(const std::filesystem::path &path)
{
#ifdef _WIN32
    // Qt's form, whatever separators the path was made with: Qt names files with '/', and
    // names compared with or shown beside Qt's must read the same.
    return QDir::fromNativeSeparators(QString::fromStdWString(path.native()));
#else
    const std::string &native = path.native();
    return QFile::decodeName(QByteArray(native.data(), static_cast<qsizetype>(native.size())));
#endif
}

} // namespace raffle
