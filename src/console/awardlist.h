#pragma once

#include "ledger/ledger.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QPixmap>

#include <filesystem>
#include <string>
#include <vector>

namespace raffle {

// The current event's awards, newest first, as the console's table shows them: a model over
// the ledger that reads a page at a time as the view scrolls (canFetchMore / fetchMore), so
// that an event of 100,000 awards costs the rows on screen, not 100,000 rows in memory at
// once. Photos show as thumbnails of the linked file in the data folder, decoded when a row
// is first drawn and kept for a few hundred rows.
class AwardList final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, KioskColumn, PrizeColumn, CardColumn, PhotoColumn, StateColumn, ColumnCount };
    // The rows read at a time.
    static constexpr int pageSize = 200;
    static constexpr QSize thumbnailSize{48, 36};

    AwardList(Ledger &ledger, std::filesystem::path dataDirectory, QObject *parent = nullptr);

    // Reads the list again from the newest award: `listed` awards in all (the glance's
    // count), of `kiosk` (empty: every kiosk).
    void reload(const std::string &kiosk, std::int64_t listed);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The award of a row, nullptr for none.
    const WinnerRow *award(int row) const;

private:
    QPixmap thumbnail(const std::string &photo) const;

    Ledger &m_ledger;
    const std::filesystem::path m_dataDirectory;
    std::string m_kiosk;
    std::int64_t m_listed = 0;
    bool m_exhausted = false; // the ledger gave fewer than a page: nothing older is left
    std::vector<WinnerRow> m_rows;
    mutable QCache<QString, QPixmap> m_thumbnails{400};
};

// "2026-12-16T16:34:28+08:00" as the operator reads it: "2026-12-16 16:34:28".
QString localTimeText(const std::string &isoTime);

// The state column: "已领取", or "已撤销" with the void's reason.
QString stateText(const WinnerRow &award);

} // namespace raffle
