/*
 * Passes late loads to the platform layer, whose header latelibrary.h thus need not include.
 */
#include "ledger/latelibrary.h"

#include "platform/libraries.h"

namespace raffle {

std::vector<void *> loadLateLibrary(const char *file, const char *what, const std::vector<const char *> &names,
                                    std::string &problem)
{
    // An empty result makes LateLibrary::functions() return null.
    return platform::loadLibrary(file, what, names, problem);
}

} // namespace raffle
