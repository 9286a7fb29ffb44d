#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

// Loading a shared library while the program runs: dlopen on Linux, LoadLibraryExW from the
// program's own folder and the system's on Windows (never the working directory, which may be
// the data folder).
namespace raffle::platform {

// The file of a system library by its name and ABI version: "libpq.so.5" on Linux,
// "libpq.dll" (beside the program) on Windows.
std::string libraryFile(std::string_view name, int abiVersion);

// The addresses of `names` in `file`, in their order, loaded and never unloaded (what the
// library made may live until the program ends); empty, and `problem` says why ("<what> not
// available (<the loader's reason>)"), when the file cannot be loaded or lacks a name.
std::vector<void *> loadLibrary(const char *file, const char *what, const std::vector<const char *> &names,
                                std::string &problem);

// Where a module of the program's own (`name` without its suffix) is looked for, in order. A
// Windows copy is always one folder: "<programFolder>/<name>.dll". On Linux: beside the
// program (a build or a portable copy), then where an installation puts it relative to the
// program (bin/ and <relativeLibFolder>/raffle/ under one prefix), then in
// <libFolder>/raffle/ of the configured prefix.
QStringList moduleFiles(const QString &programFolder, const QString &name, const QString &relativeLibFolder,
                        const QString &libFolder);

// Before the application object exists: lets Qt find the plugins a Windows copy carries
// beside the program, a folder it otherwise finds only through that object. Nothing on Linux,
// where Qt's plugins lie in its own folders.
void addProgramFolderToLibraryPaths();

} // namespace raffle::platform
