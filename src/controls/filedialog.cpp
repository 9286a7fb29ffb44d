/*
 * Runs modal Qt file dialogs for opening and saving, and turns the confirmed choice into an
 * absolute path with native separators. The open dialog translates its '|' separated filter into
 * Qt's form and remembers name and folder between calls. The save dialog keeps no state: its start
 * folder, name and filter come from the suggested path each time.
 */
#include "controls/filedialog.h"

#include "core/filepath.h"
#include "core/gbk.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <utility>

namespace raffle {

FileDialog::~FileDialog() = default;

std::filesystem::path FileDialog::fileName() const
{
    return m_fileName;
}

void FileDialog::setFileName(const std::filesystem::path &path)
{
    // Sets the name only; the folder the next open() starts in does not follow it.
    m_fileName = path;
}

QtFileDialog::QtFileDialog(std::string filter) : m_filter(std::move(filter)) {}

std::string QtFileDialog::pictureFilter()
{
    return "jpg文件（*.jpg）|*.jpg|所有文件(*.*)|*.*"_gbk;
}

std::string QtFileDialog::filter() const
{
    return m_filter;
}

QStringList QtFileDialog::qtFilters(const std::string &pipeFilter)
{
    // Split after decoding: a GBK trail byte may be 0x7C, the code of '|'.
    const QStringList parts = gbk::decode(pipeFilter).split(QLatin1Char('|'));
    QStringList filters;
    // Stepping by pairs while i + 1 is in range leaves out an unpaired end: "a|*.x|b" gives three
    // parts, and the loop stops after i = 0.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &description = parts[i];
        QString patterns = parts[i + 1];
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        // Qt separates the patterns of one filter with spaces.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The two-argument arg() fills both places in one pass, so a "%2" inside a description
        // stays text. simplified() closes the double space that "*.a; *.b" leaves.
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.simplified());
    }
    return filters;
}

bool QtFileDialog::open(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(m_directory.isEmpty() ? QDir::currentPath() : m_directory);
    const QStringList filters = qtFilters(m_filter);
    // An empty list has no first() to select, so the dialog then keeps its own default filter.
    if (!filters.isEmpty()) {
        // Each entry reads as its description alone ("jpg文件（*.jpg）"), which already names
        // its patterns; Qt would repeat them after it.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
    // Both early returns come before any member is written, so a cancelled dialog keeps the
    // earlier name and folder.
    if (dialog.exec() != QDialog::Accepted)
        return false;

    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    const QFileInfo file(chosen.first());
    m_fileName = pathFromQt(QDir::toNativeSeparators(file.absoluteFilePath()));
    m_directory = file.absolutePath();
    return true;
}

SaveDialog::~SaveDialog() = default;

std::optional<std::filesystem::path> QtSaveDialog::ask(QWidget *parent, const std::filesystem::path &suggested)
{
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QFileInfo start(qtPath(suggested));
    dialog.setDirectory(start.absolutePath());
    const QString workbook = gbk::decode("Excel 工作簿 (*.xlsx)"_gbk);
    const QString csv = gbk::decode("CSV 文件 (*.csv)"_gbk);
    dialog.setNameFilters({workbook, csv});
    // A suggested name ending in .csv or .CSV starts on the CSV filter; any other ending, or none,
    // starts on the workbook.
    dialog.selectNameFilter(start.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ? csv : workbook);
    dialog.selectFile(start.fileName());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    QString name = chosen.first();
    const QString suffix = QFileInfo(name).suffix().toLower();
    // The ending is added, not swapped: "list.v2" has the suffix "v2" and becomes "list.v2.xlsx"
    // under the workbook filter, while "list.CSV" stays as typed under either filter.
    if (suffix != QLatin1String("xlsx") && suffix != QLatin1String("csv"))
        name += dialog.selectedNameFilter() == csv ? QLatin1String(".csv") : QLatin1String(".xlsx");
    return pathFromQt(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
}

} // namespace raffle
