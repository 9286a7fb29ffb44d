#include "ledger/latelibrary.h"

#include <dlfcn.h>

namespace raffle {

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

} // namespace raffle
