/*
 * Loads libpq once, on first use, and hands out its function table or the reason there is none.
 * The names looked up and the members filled come from one macro list, which keeps their order the
 * same.
 */
#include "ledger/libpq.h"

namespace raffle::pg {

namespace {

void fill(LibPq &functions, const std::vector<void *> &addresses)
{
    std::size_t index = 0;
    RAFFLE_LIBPQ_FUNCTIONS(RAFFLE_LATE_ASSIGN)
}

const platform::LateLibrary<LibPq> &library()
{
    static const platform::LateLibrary<LibPq> loaded(libPqFile.c_str(), "PostgreSQL client library",
                                                     {RAFFLE_LIBPQ_FUNCTIONS(RAFFLE_LATE_NAME)}, fill);
    return loaded;
}

} // namespace

const LibPq *libPq()
{
    return library().functions();
}

std::string libPqProblem()
{
    return library().problem();
}

} // namespace raffle::pg
