#pragma once

// libxlsxwriter, which writes the winners' workbook, loaded at the first export
// (platform/latelibrary.h): it brings a cryptography library whose loading every start would pay.
// The declarations are the library's own header's.

#include "platform/latelibrary.h"

#include <xlsxwriter.h>

#include <string>

namespace raffle {

// The functions of libxlsxwriter the export calls, named as the library names them.
#define RAFFLE_XLSXWRITER_FUNCTIONS(X)                                                                                 \
    X(format_set_bold)                                                                                                 \
    X(lxw_strerror)                                                                                                    \
    X(workbook_add_format)                                                                                             \
    X(workbook_add_worksheet)                                                                                          \
    X(workbook_close)                                                                                                  \
    X(workbook_new_opt)                                                                                                \
    X(worksheet_freeze_panes)                                                                                          \
    X(worksheet_set_column)                                                                                            \
    X(worksheet_write_number)                                                                                          \
    X(worksheet_write_string)

struct LibXlsxWriter {
    RAFFLE_XLSXWRITER_FUNCTIONS(RAFFLE_LATE_MEMBER)
};

// The file Debian's libxlsxwriter package installs (its ABI version 4).
inline const std::string libXlsxWriterFile = platform::libraryFile("libxlsxwriter", 4);

// The library, loaded at the first call from any thread; nullptr when it cannot be loaded,
// and then libXlsxWriterProblem() says why (English).
const LibXlsxWriter *libXlsxWriter();
std::string libXlsxWriterProblem();

} // namespace raffle
