/*
 * Builds library names and candidate paths as plain strings, without checking that the files
 * exist, and binds symbols through dlopen and dlsym.
 */
#include "platform/libraries.h"

#include <dlfcn.h>

namespace raffle::platform {

std::string libraryFile(std::string_view name, int abiVersion)
{
    return std::string(name) + ".so." + std::to_string(abiVersion);
}

std::vector<void *> loadLibrary(const char *file, const char *what, const std::vector<const char *> &names,
                                std::string &problem)
{
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails this call
    // and not a later one; RTLD_LOCAL keeps its symbols out of libraries loaded afterwards.
    void *library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Reading dlerror clears it, so it is called once and kept.
        const char *error = ::dlerror();
        problem = std::string(what) + " not available (" + (error ? error : file) + ")";
        return {};
    }
    std::vector<void *> addresses;
    for (const char *name : names) {
        void *address = ::dlsym(library, name);
        if (!address) {
            problem = std::string(what) + " not available (" + file + " lacks " + name + ")";
            return {};
        }
        addresses.push_back(address);
    }
    return addresses;
}

QStringList moduleFiles(const QString &programFolder, const QString &name, const QString &relativeLibFolder,
                        const QString &libFolder)
{
    const QString file = name + QStringLiteral(".so");
    // For "/usr/bin", "x" and "lib64" the second entry is "/usr/bin/../lib64/raffle/x.so"; the
    // ".." stays unresolved.
    return {programFolder + QLatin1Char('/') + file,
            programFolder + QStringLiteral("/../") + relativeLibFolder + QStringLiteral("/raffle/") + file,
            libFolder + QStringLiteral("/raffle/") + file};
}

void addProgramFolderToLibraryPaths() {}

} // namespace raffle::platform
