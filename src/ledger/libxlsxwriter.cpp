/*
 * Loads libxlsxwriter once, when either function below is first called, and keeps the outcome for
 * later calls. The names looked up and the members filled come from one macro list, so their order
 * agrees.
 */
#include "ledger/libxlsxwriter.h"

namespace raffle {

namespace {

void fill(LibXlsxWriter &functions, const std::vector<void *> &addresses)
{
    std::size_t index = 0;
    RAFFLE_XLSXWRITER_FUNCTIONS(RAFFLE_LATE_ASSIGN)
}

const platform::LateLibrary<LibXlsxWriter> &library()
{
    static const platform::LateLibrary<LibXlsxWriter> loaded(libXlsxWriterFile.c_str(), "workbook library",
                                                             {RAFFLE_XLSXWRITER_FUNCTIONS(RAFFLE_LATE_NAME)}, fill);
    return loaded;
}

} // namespace

const LibXlsxWriter *libXlsxWriter()
{
    return library().functions();
}

std::string libXlsxWriterProblem()
{
    return library().problem();
}

} // namespace raffle
