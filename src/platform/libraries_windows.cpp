#include "platform/libraries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace raffle::platform {

std::string libraryFile(std::string_view name, int)
{
    return std::string(name) + ".dll";
}

std::vector<void *> loadLibrary(const char *file, const char *what, const std::vector<const char *> &names,
                                std::string &problem)
{
    // A library named alone is looked for in the program's own folder and the system's, never
    // the working directory: the data folder may be the working directory, and a DLL of that
    // name there must not be loaded. A module of the program's own is given by its full path
    // (in Qt's form, given to the system with its own separators), and the libraries it imports
    // are looked for beside it first.
    const QString name = QString::fromUtf8(file);
    const std::wstring wide = QDir::toNativeSeparators(name).toStdWString();
    const DWORD search = QDir::isAbsolutePath(name) ? LOAD_WITH_ALTERED_SEARCH_PATH : LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    HMODULE library = ::LoadLibraryExW(wide.c_str(), nullptr, search);
    if (!library) {
        problem = std::string(what) + " not available (" + file + ": error " + std::to_string(::GetLastError()) + ")";
        return {};
    }
    std::vector<void *> addresses;
    for (const char *name : names) {
        void *address = reinterpret_cast<void *>(::GetProcAddress(library, name));
        if (!address) {
            problem = std::string(what) + " not available (" + file + " lacks " + name + ")";
            return {};
        }
        addresses.push_back(address);
    }
    return addresses;
}

QStringList moduleFiles(const QString &programFolder, const QString &name, const QString &, const QString &)
{
    // A Windows copy is always one folder: the module lies beside the program.
    return {programFolder + QLatin1Char('/') + name + QStringLiteral(".dll")};
}

void addProgramFolderToLibraryPaths()
{
    wchar_t program[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        QCoreApplication::addLibraryPath(QFileInfo(QString::fromWCharArray(program, int(length))).absolutePath());
}

} // namespace raffle::platform
