#pragma once

#include <QString>

#include <filesystem>
#include <string_view>

// Where files are is a matter of the file system, not of GBK: a folder may carry any name
// the system allows, whether GBK can spell it or not. Paths are therefore held as
// std::filesystem::path in the system's file-name encoding (UTF-8 on Linux, UTF-16 on
// Windows); only the program's own file names start out as GBK literals, and they are
// converted here, once, on their way into a path.
namespace raffle {

// A GBK file name, or a relative path of GBK names separated by '/', as a path.
std::filesystem::path pathFromGbk(std::string_view gbkName);

// A name from a Qt API (a chosen file, an application path) as a path; either separator is
// taken on Windows, where the path holds the system's '\\'.
std::filesystem::path pathFromQt(const QString &name);

// The path for Qt's file APIs (QFile, QSaveFile, QDir) and for showing: Qt's form, with '/'
// between names on every system.
QString qtPath(const std::filesystem::path &path);

} // namespace raffle
