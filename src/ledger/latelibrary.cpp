#include "ledger/latelibrary.h"

#ifdef _WIN32
#include <windows.h>

#include <QString>
#else
#include <dlfcn.h>
#endif

namespace raffle {

#ifdef _WIN32
std::vector<void *> loadLateLibrary(const char *file, const char *what, const std::vector<const char *> &names,
                                    std::string &problem)
{
    // The program's own folder and the system's, never the working directory: the data folder
    // may be the working directory, and a DLL of that name there must not be loaded.
    const std::wstring wide = QString::fromUtf8(file).toStdWString();
    HMODULE library = ::LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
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
#else

std::vector<void *> loadLateLibrary(const char *file, const char *what, const std::vector<const char *> &names,
                                    std::string &problem)
{
    void *library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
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
#endif

} // namespace raffle
