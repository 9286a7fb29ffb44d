#pragma once

// A workbook or a CSV file read back as another program reads it: openpyxl and the csv
// module, from Debian's own Python.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace raffle::testing {

// Empty where the files can be read back; else why not: under Wine a test cannot wait for a
// Linux program, and Debian's Python is one.
inline QString fileReaderMissing()
{
#ifdef _WIN32
    return QStringLiteral("openpyxl runs in Debian's Python, which a program under Wine cannot wait for");
#else
    return {};
#endif
}

namespace detail {

// What the script prints as JSON, or {"error": what it wrote on standard error}.
inline QJsonDocument runPython(const char *script, const QString &file)
{
    // Debian's own Python, which holds python3-openpyxl, before any other on the PATH.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), file});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QJsonDocument(QJsonObject{{QStringLiteral("error"), QString::fromUtf8(process.readAllStandardError())}});
    return QJsonDocument::fromJson(process.readAllStandardOutput());
}

} // namespace detail

// The workbook as a spreadsheet reads it, through openpyxl: per sheet its rows, the cells' types ("s" text, "n"
// number, "f" formula), its frozen cell and its column widths; the sheet names in order
// under "sheets".
inline QJsonObject readWorkbook(const QString &file)
{
    const char *script = R"py(
import json, sys, openpyxl
from openpyxl.utils.escape import unescape
# A control character in a text is stored in the file's own escape (a carriage return as
# "_x000D_"), which a spreadsheet reads back as the character and openpyxl leaves as is.
def value(cell):
    return unescape(cell) if isinstance(cell, str) else cell
book = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": book.sheetnames}
for sheet in book.worksheets:
    out[sheet.title] = {
        "rows": [[value(cell) for cell in row] for row in sheet.iter_rows(values_only=True)],
        "types": [[cell.data_type for cell in row] for row in sheet.iter_rows()],
        "freeze": sheet.freeze_panes,
        "widths": {name: column.width for name, column in sheet.column_dimensions.items()},
    }
print(json.dumps(out, ensure_ascii=False))
)py";
    return detail::runPython(script, file).object();
}

// The CSV file's records as Python's csv module reads them, the byte-order mark taken off.
inline QJsonArray readCsv(const QString &file)
{
    const char *script = R"py(
import csv, json, sys
with open(sys.argv[1], newline="", encoding="utf-8-sig") as f:
    print(json.dumps(list(csv.reader(f)), ensure_ascii=False))
)py";
    const QJsonDocument records = detail::runPython(script, file);
    return records.isArray() ? records.array() : QJsonArray{records.object()};
}

} // namespace raffle::testing
