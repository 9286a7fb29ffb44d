#include "controls/filedialog.h"

#include "core/datafolder.h"
#include "core/filepath.h"
#include "core/gbk.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <utility>

namespace raffle {

namespace {

// Types and draws every entry from its name alone. Qt's own provider asks the MIME
// database, which opens a file whose name does not settle its type (the ledger's -wal and
// -shm) to read its first bytes; that close would drop the ledger's locks. Its type names
// are also English ("Folder", "db-wal File").
class NameOnlyIconProvider final : public QFileIconProvider {
public:
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

    QIcon icon(const QFileInfo &info) const override { return QFileIconProvider::icon(info.isDir() ? Folder : File); }

    // 文件夹, "JPG 文件" from the name's ending, 文件 for a name without one.
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return gbk::decode("文件夹"_gbk);
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? gbk::decode("文件"_gbk) : suffix.toUpper() + gbk::decode(" 文件"_gbk);
    }
};

// The program's own way of writing a moment, as the file list's 修改日期 column shows it.
const QString listedTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// What the dialogs list of a folder: every entry but the ledger's files, which are never
// a picture or an export and must not be taken as one, with sizes in Chinese and the
// modification time in the program's own format (Qt's are the system locale's, English
// here).
class DialogListing final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == sizeColumn && !files()->isDir(mapToSource(index))) {
            // Qt's "295 bytes" is English and does not fit the column.
            const qint64 size = files()->size(mapToSource(index));
            return size < 1024 ? QString::number(size) + gbk::decode(" 字节"_gbk)
                               : QLocale::c().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat);
        }
        if (role == Qt::DisplayRole && index.column() == dateColumn)
            return files()->lastModified(mapToSource(index)).toString(listedTimeFormat);
        return QSortFilterProxyModel::data(index, role);
    }

    // The file model sorts as a file list does (folders first, numbers by value); the
    // listing keeps its order.
    void sort(int column, Qt::SortOrder order) override { sourceModel()->sort(column, order); }

    static constexpr int sizeColumn = 1;
    static constexpr int typeColumn = 2;
    static constexpr int dateColumn = 3;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        return !isLedgerFile(pathFromQt(files()->fileName(files()->index(row, 0, parent))));
    }

private:
    const QFileSystemModel *files() const { return static_cast<const QFileSystemModel *>(sourceModel()); }
};

// Qt's file dialog, listing through a DialogListing with names typed by `icons`, and its
// type and date columns wide enough for their texts.
void listByNameOnly(QFileDialog &dialog, QFileIconProvider &icons)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setProxyModel(new DialogListing(&dialog));
    if (auto *view = dialog.findChild<QTreeView *>()) {
        const QFontMetrics metrics(view->font());
        const int margin = 2 * metrics.horizontalAdvance(u'0');
        QHeaderView *header = view->header();
        header->resizeSection(DialogListing::typeColumn,
                              metrics.horizontalAdvance(gbk::decode("XLSX 文件"_gbk)) + margin);
        header->resizeSection(DialogListing::dateColumn,
                              metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00")) + margin);
    }
}

} // namespace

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
    // Declared before the dialog, which uses it until it is gone.
    NameOnlyIconProvider icons;
    QFileDialog dialog(parent);
    listByNameOnly(dialog, icons);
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
    // A name typed in reaches the ledger's files too; reading one as a picture would unlock
    // the ledger.
    if (isLedgerFile(pathFromQt(file.fileName())))
        return false;
    m_fileName = pathFromQt(file.absoluteFilePath());
    m_directory = file.absolutePath();
    return true;
}

void keepDialogStateIn(const std::filesystem::path &folder)
{
    // The dialogs read and write QSettings(QSettings::UserScope, "QtProject") in the native
    // format, a file in the ini format on Linux.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, qtPath(folder));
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
    NameOnlyIconProvider icons;
    ExportFileDialog dialog(parent, gbk::decode("Excel 工作簿 (*.xlsx)"_gbk), gbk::decode("CSV 文件 (*.csv)"_gbk));
    listByNameOnly(dialog, icons);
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
    return pathFromQt(QFileInfo(name).absoluteFilePath());
}

} // namespace raffle
