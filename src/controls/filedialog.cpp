#include "controls/filedialog.h"

#include "core/filepath.h"
#include "core/gbk.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <utility>

namespace raffle {

FileDialog::~FileDialog() = default;

std::filesystem::path FileDialog::fileName() const
{
    return m_fileName;
}

void FileDialog::setFileName(const std::filesystem::path &path)
{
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
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString &description = parts[i];
        QString patterns = parts[i + 1];
        if (description.isEmpty() && patterns.isEmpty())
            continue;
        // Qt separates the patterns of one filter with spaces.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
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
    if (!filters.isEmpty()) {
        // Each entry reads as its description alone ("jpg文件（*.jpg）"), which already names
        // its patterns; Qt would repeat them after it.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.first());
    }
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

namespace {

// Qt's save dialog, asking before it replaces the file that will be written. A name
// without one of the offered endings gets the chosen filter's ending first, and the
// question is about that file: Qt's own asks about the name as typed, so "raffle.db"
// typed for the workbook raffle.db.xlsx would ask to replace raffle.db, and say nothing
// when raffle.db.xlsx is there.
class ExportFileDialog final : public QFileDialog {
public:
    ExportFileDialog(QWidget *parent, QString workbook, QString csv)
        : QFileDialog(parent), m_workbook(std::move(workbook)), m_csv(std::move(csv))
    {
        setNameFilters({m_workbook, m_csv});
    }

    const QString &workbookFilter() const { return m_workbook; }
    const QString &csvFilter() const { return m_csv; }

    // The file to write, once accepted.
    QString chosen() const
    {
        const QStringList files = selectedFiles();
        return files.isEmpty() ? QString() : withEnding(files.first());
    }

protected:
    void accept() override
    {
        const QStringList files = selectedFiles();
        const QString typed = files.value(0);
        const QString file = withEnding(typed);
        // A typed name with its ending, or a folder to open: Qt's own handling.
        if (typed.isEmpty() || file == typed || QFileInfo(typed).isDir()) {
            QFileDialog::accept();
            return;
        }
        // Qt's own question in Qt's own words (translated with its texts), about the file
        // that will be written.
        if (QFileInfo::exists(file) &&
            QMessageBox::warning(this, windowTitle(),
                                 tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(file).fileName()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        QDialog::accept();
    }

private:
    QString withEnding(const QString &name) const
    {
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("csv"))
            return name;
        return name + (selectedNameFilter() == m_csv ? QLatin1String(".csv") : QLatin1String(".xlsx"));
    }

    QString m_workbook;
    QString m_csv;
};

} // namespace

std::optional<std::filesystem::path> QtSaveDialog::ask(QWidget *parent, const std::filesystem::path &suggested)
{
    ExportFileDialog dialog(parent, gbk::decode("Excel 工作簿 (*.xlsx)"_gbk), gbk::decode("CSV 文件 (*.csv)"_gbk));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QFileInfo start(qtPath(suggested));
    dialog.setDirectory(start.absolutePath());
    const bool csv = start.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    dialog.selectNameFilter(csv ? dialog.csvFilter() : dialog.workbookFilter());
    dialog.selectFile(start.fileName());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString name = dialog.chosen();
    if (name.isEmpty())
        return std::nullopt;
    return pathFromQt(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
}

} // namespace raffle
