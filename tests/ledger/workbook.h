#pragma once

// A workbook read back as another program reads it: openpyxl, from Debian's own Python.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace raffle::testing {

// The workbook as openpyxl reads it: per sheet its rows, its frozen cell and its column
// widths; the sheet names in order under "sheets".
inline QJsonObject readWorkbook(const QString &file)
{
    const char *script = R"py(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": book.sheetnames}
for sheet in book.worksheets:
    out[sheet.title] = {
        "rows": [list(row) for row in sheet.iter_rows(values_only=True)],
        "freeze": sheet.freeze_panes,
        "widths": {name: column.width for name, column in sheet.column_dimensions.items()},
    }
print(json.dumps(out, ensure_ascii=False))
)py";
    // Debian's own Python, which holds python3-openpyxl, before any other on the PATH.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), file});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {{QStringLiteral("error"), QString::fromUtf8(process.readAllStandardError())}};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

} // namespace raffle::testing
