#include "ledger/libpq.h"

#include <dlfcn.h>

namespace raffle::pg {

namespace {

struct Loaded {
    LibPq functions;
    bool complete = false;
    std::string problem;
};

Loaded load()
{
    Loaded loaded;
    const char *file = libPqFile;
    // Never closed: connections and results may live until the program ends.
    void *library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *error = ::dlerror();
        loaded.problem = std::string("PostgreSQL client library not available (") + (error ? error : file) + ")";
        return loaded;
    }
    std::string missing;
#define RAFFLE_LIBPQ_RESOLVE(name)                                                                                     \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                              \
    if (!loaded.functions.name && missing.empty())                                                                     \
        missing = #name;
    RAFFLE_LIBPQ_FUNCTIONS(RAFFLE_LIBPQ_RESOLVE)
#undef RAFFLE_LIBPQ_RESOLVE
    if (!missing.empty()) {
        loaded.problem = std::string("PostgreSQL client library ") + file + " lacks " + missing;
        return loaded;
    }
    loaded.complete = true;
    return loaded;
}

const Loaded &loaded()
{
    static const Loaded library = load();
    return library;
}

} // namespace

const LibPq *libPq()
{
    return loaded().complete ? &loaded().functions : nullptr;
}

std::string libPqProblem()
{
    return loaded().problem;
}

} // namespace raffle::pg
