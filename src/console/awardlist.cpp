/*
 * Feeds a table view with the ledger's awards, newest first, read a page at a time as the view
 * asks for more. A reload fixes the kiosk filter and the expected total and fetches the first
 * page; later pages continue from the last row held. Cells are made on demand from those rows,
 * with the ledger's GBK texts decoded for display. Photos are read from the data folder when their
 * cell is first drawn, then kept as thumbnails.
 */
#include "console/awardlist.h"

#include "core/filepath.h"
#include "core/gbk.h"
#include "core/regularfile.h"

#include <QColor>
#include <QImage>

namespace raffle {

namespace {

// A photo is a JPEG of a few hundred kilobytes; anything far larger is none of the kiosk's.
constexpr qint64 photoFileLimit = 16 * 1024 * 1024;

// A photo's name as the ledger keeps it, relative to the data folder ("okpic/...jpg"). A
// name that leaves the folder (absolute, or through "..") is no photo of this kiosk: a
// shared server's rows are other programs' words, and they choose no file here.
std::optional<std::filesystem::path> photoFile(const std::filesystem::path &folder, const std::string &name)
{
    if (name.empty())
        return std::nullopt;
    const std::filesystem::path relative = pathFromGbk(name);
    // Joining a path with a rooted right-hand side drops the folder on the left, so such names
    // must be refused before the join below.
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
        return std::nullopt;
    // Whole path components are compared: "okpic/../x.jpg" is refused, while "okpic/a..b.jpg"
    // passes.
    for (const std::filesystem::path &part : relative) {
        if (part == "..")
            return std::nullopt;
    }
    return folder / relative;
}

} // namespace

// Nineteen characters are ten of date, the "T" at index 10 and eight of time. A shorter or empty
// text comes through without an error.
QString localTimeText(const std::string &isoTime)
{
    // The date and the time of day, without the offset the ledger keeps beside them.
    QString text = QString::fromStdString(isoTime.substr(0, 19));
    if (text.size() > 10 && text[10] == u'T')
        text[10] = u' ';
    return text;
}

QString stateText(const WinnerRow &award)
{
    if (!award.voided())
        return QStringLiteral("已领取");
    return QStringLiteral("已撤销: ") + gbk::decode(award.voidReason);
}

AwardList::AwardList(Ledger &ledger, std::filesystem::path dataDirectory, QObject *parent)
    : QAbstractTableModel(parent), m_ledger(ledger), m_dataDirectory(std::move(dataDirectory))
{
}

void AwardList::reload(const std::string &kiosk, std::int64_t listed)
{
    // The view drops its indexes and cached cells between the begin and end calls, so the rows may
    // change only there.
    beginResetModel();
    m_kiosk = kiosk;
    m_listed = listed;
    m_rows.clear();
    m_exhausted = false;
    m_rows = m_ledger.awardsNewestFirst(m_kiosk, 0, pageSize);
    m_exhausted = m_rows.size() < static_cast<std::size_t>(pageSize);
    endResetModel();
}

int AwardList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int AwardList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool AwardList::canFetchMore(const QModelIndex &parent) const
{
    // The total stops the paging when it is an exact multiple of the page size, where the last
    // page is full and m_exhausted stays false.
    return !parent.isValid() && !m_exhausted && !m_rows.empty() && static_cast<std::int64_t>(m_rows.size()) < m_listed;
}

void AwardList::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Continuing below the last landing id, not at a row offset, keeps awards added since the
    // reload from shifting the page and repeating rows. The query comes before beginInsertRows,
    // which needs the number of new rows.
    std::vector<WinnerRow> page = m_ledger.awardsNewestFirst(m_kiosk, m_rows.back().landingId, pageSize);
    m_exhausted = page.size() < static_cast<std::size_t>(pageSize);
    if (page.empty())
        return;
    const int first = static_cast<int>(m_rows.size());
    // The last row is inclusive: 3 rows after 100 are announced as 100 to 102. An empty page would
    // give a last row before the first, hence the return above.
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
    endInsertRows();
}

// The pointer leads into m_rows, so it holds only until the next reload or fetched page.
const WinnerRow *AwardList::award(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    return &m_rows[static_cast<std::size_t>(row)];
}

QPixmap AwardList::thumbnail(const std::string &photo) const
{
    const QString key = gbk::decode(photo);
    if (const QPixmap *known = m_thumbnails.object(key))
        return *known;
    QPixmap picture;
    if (const std::optional<std::filesystem::path> file = photoFile(m_dataDirectory, photo)) {
        if (const std::optional<QByteArray> bytes = readRegularFile(*file, photoFileLimit)) {
            QImage image;
            if (image.loadFromData(*bytes))
                picture =
                    QPixmap::fromImage(image.scaled(thumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    // A failed read is stored too, as a null pixmap, so repaints don't go back to the disk for it.
    // The cache owns the new object and may delete it at once, so the local copy is returned.
    m_thumbnails.insert(key, new QPixmap(picture));
    return picture;
}

QVariant AwardList::data(const QModelIndex &index, int role) const
{
    const WinnerRow *row = award(index.row());
    if (!row)
        return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case TimeColumn:
            return localTimeText(row->time);
        case KioskColumn:
            return gbk::decode(row->kiosk);
        case PrizeColumn:
            return gbk::decode(row->prizeName);
        case CardColumn:
            return gbk::decode(row->card);
        case PhotoColumn:
            return row->photo.empty() ? QString() : gbk::decode(row->photo);
        case StateColumn:
            return stateText(*row);
        default:
            return {};
        }
    }
    if (role == Qt::DecorationRole && index.column() == PhotoColumn && !row->photo.empty()) {
        const QPixmap picture = thumbnail(row->photo);
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    // Voided is tested first and greys the whole row; green is left for the state cell of a
    // standing award.
    if (role == Qt::ForegroundRole && row->voided())
        return QColor(150, 150, 150);
    if (role == Qt::ForegroundRole && index.column() == StateColumn)
        return QColor(0, 128, 0);
    return {};
}

QVariant AwardList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by section, so the order here must match the column constants used in data().
    static const char *const headers[ColumnCount] = {"时间", "机台", "奖品", "卡号", "照片", "状态"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(headers[section]) : QVariant();
}

} // namespace raffle
