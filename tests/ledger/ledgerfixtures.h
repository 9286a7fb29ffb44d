#pragma once

// What the ledger's tests share: settings as a kiosk applies them, times with their UTC
// offset, the ledger's state as comparable lines, and the sqlite3 shell as another
// program reading (or locking) the file.

#include "core/gbk.h"
#include "ledger/ledger.h"
#include "support/sqlshell.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <string>
#include <vector>

namespace raffle::testing {

// 16 December 2026 at `hour:minute:second`, one hour ahead of UTC (or `offsetHours`).
inline QDateTime at(int hour, int minute, int second = 0, int offsetHours = 1)
{
    return QDateTime(QDate(2026, 12, 16), QTime(hour, minute, second), QTimeZone(offsetHours * 3600));
}

// A picture's bytes: not text, NUL bytes included, distinct per seed.
inline QByteArray pictureBytes(char seed, int size = 3000)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + seed * 7) % 256);
    return bytes;
}

inline Prize prize(const char *utf8Name, std::int32_t stock, QByteArray picture = {})
{
    Prize prize;
    prize.name = gbk::encodeOrEmpty(QString::fromUtf8(utf8Name));
    prize.quantity = std::to_string(stock);
    prize.stock = stock;
    prize.picture = std::move(picture);
    return prize;
}

// Four prizes with pictures (slot 4 without), a slogan, members mode on and music off.
inline LedgerSettings sampleSettings()
{
    LedgerSettings settings;
    settings.prizes = {prize("电饭煲", 3, pictureBytes('a')), prize("保温杯", 10, pictureBytes('b')),
                       prize("纪念品 \"大号\", 红色", 100, pictureBytes('c')), prize("钥匙扣", 50)};
    settings.slogan = "新年快乐 欢迎光临"_gbk;
    settings.membersMode = true;
    settings.music = false;
    return settings;
}

// A landing whose needle touched the slots of `touched`, in area order; what it wins is
// the ledger's to say.
inline LandingRequest landing(const QDateTime &time, std::vector<int> touched, std::string card = {})
{
    LandingRequest request;
    request.time = time;
    request.touchedSlots = std::move(touched);
    request.card = std::move(card);
    return request;
}

// A landing on one slot's area; slot 0 touches none.
inline LandingRequest landing(const QDateTime &time, int slot, std::string card = {})
{
    return landing(time, slot == 0 ? std::vector<int>{} : std::vector<int>{slot}, std::move(card));
}

inline QString text(const std::string &gbkText)
{
    return gbk::decode(gbkText);
}

// Settings of another apply: other prizes (slot 2 and 4 as in the sample, other counts), a
// slogan of their own, music on.
inline LedgerSettings otherSettings()
{
    LedgerSettings settings;
    settings.prizes = {prize("自行车", 1, pictureBytes('x', 5000)), prize("保温杯", 5), prize("雨伞", 20),
                       prize("钥匙扣", 50, pictureBytes('a'))};
    settings.slogan = "周末特惠"_gbk;
    settings.music = true;
    return settings;
}

inline QString describe(const LandingOutcome &outcome)
{
    return QStringLiteral("%1 slot %2 %3 left %4 quantity %5 winners %6")
        .arg(outcome.committed ? QStringLiteral("committed") : QStringLiteral("not committed"))
        .arg(outcome.slot)
        .arg(text(outcome.prizeName))
        .arg(outcome.stockLeft)
        .arg(text(outcome.quantity))
        .arg(outcome.winnerCount);
}

// The photo column of every row, oldest first.
inline QStringList photosOf(const std::vector<WinnerRow> &rows)
{
    QStringList photos;
    for (const WinnerRow &row : rows)
        photos << text(row.photo);
    return photos;
}

// The event as lines that QCOMPARE can show side by side; pictures by size and digest.
inline QStringList describe(const std::optional<LedgerEvent> &event)
{
    if (!event)
        return {QStringLiteral("no event")};
    QStringList lines{
        QStringLiteral("id %1, %2 winners").arg(event->id).arg(event->winnerCount),
        QStringLiteral("slogan ") + text(event->settings.slogan),
        QStringLiteral("members mode %1, music %2").arg(event->settings.membersMode).arg(event->settings.music)};
    for (std::size_t i = 0; i < 4; ++i) {
        const Prize &prize = event->settings.prizes[i];
        const QByteArray digest = QCryptographicHash::hash(prize.picture, QCryptographicHash::Md5).toHex().left(8);
        lines << QStringLiteral("slot %1: %2 | %3 | %4 | picture %5 %6")
                     .arg(i + 1)
                     .arg(text(prize.name), text(prize.quantity))
                     .arg(prize.stock)
                     .arg(prize.picture.size())
                     .arg(prize.picture.isEmpty() ? QString() : QString::fromLatin1(digest));
    }
    // A prize plan only where there is one, so that an event without one reads as ever.
    const PrizePlan &plan = event->settings.plan;
    for (std::size_t i = 0; i < 4; ++i) {
        const SlotPlan &slot = plan.perSlot[i];
        if (slot.empty())
            continue;
        lines << QStringLiteral("plan %1: limit %2 hours %3")
                     .arg(i + 1)
                     .arg(slot.dailyLimit ? QString::number(*slot.dailyLimit) : QStringLiteral("none"))
                     .arg(slot.hours
                              ? QString::fromStdString(minuteText(slot.hours->from) + "-" + minuteText(slot.hours->to))
                              : QStringLiteral("none"));
    }
    if (!plan.timeZone.empty())
        lines << QStringLiteral("time zone ") + QString::fromStdString(plan.timeZone);
    return lines;
}

inline QStringList describe(const std::vector<WinnerRow> &rows)
{
    QStringList lines;
    for (const WinnerRow &row : rows) {
        lines << QStringLiteral("%1 %2 %3 slot %4 %5 card %6 photo %7")
                     .arg(row.eventId)
                     .arg(QString::fromStdString(row.time), text(row.kiosk))
                     .arg(row.slot)
                     .arg(text(row.prizeName), text(row.card), text(row.photo));
        if (row.voided()) {
            lines.last() += QStringLiteral(" voided %1 at %2 by %3")
                                .arg(text(row.voidReason), QString::fromStdString(row.voidedAt), text(row.voidedBy));
        }
    }
    return lines;
}

inline QStringList describe(const std::vector<StockRow> &rows)
{
    QStringList lines;
    for (const StockRow &row : rows) {
        lines << QStringLiteral("slot %1 %2: applied %3, awarded %4, left %5")
                     .arg(row.slot)
                     .arg(text(row.prizeName))
                     .arg(row.applied)
                     .arg(row.awarded)
                     .arg(row.left);
        if (row.voided != 0)
            lines.last() += QStringLiteral(", voided %1").arg(row.voided);
    }
    return lines;
}

inline QString describe(VoidResult result)
{
    switch (result) {
    case VoidResult::Voided:
        return QStringLiteral("voided");
    case VoidResult::NoSuchAward:
        return QStringLiteral("no such award");
    case VoidResult::AlreadyVoided:
        return QStringLiteral("already voided");
    case VoidResult::EarlierEvent:
        return QStringLiteral("earlier event");
    case VoidResult::NotWritten:
        return QStringLiteral("not written");
    }
    return {};
}

// The sqlite3 shell (sqlshell.h) on `file`, as another program reading the ledger: its output, one
// line per row with the columns separated by '|'. A failure of the shell shows as its
// error text, so a comparison shows it.
inline QString sqliteShell(const QString &file, const QString &sql)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(sqliteShellProgram(), {QStringLiteral("-batch"), file, sql});
    if (!shell.waitForFinished(30000))
        return QStringLiteral("<sqlite3 did not finish>");
    return QString::fromUtf8(shell.readAll()).trimmed();
}

// psql as another program reading the server: one line per row, the columns separated by
// '|'; a failure shows as its error text, so a comparison shows it.
inline QString psqlShell(const QString &sql, const QString &connection)
{
    QProcess psql;
    psql.setProcessChannelMode(QProcess::MergedChannels);
    // The server's notices ("drop cascades to ...") are no answer.
    QProcessEnvironment quiet = QProcessEnvironment::systemEnvironment();
    quiet.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c client_min_messages=warning"));
    psql.setProcessEnvironment(quiet);
    psql.start(qEnvironmentVariable("RAFFLE_TEST_PSQL"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("-A"),
                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), connection, QStringLiteral("-c"), sql});
    if (!psql.waitForFinished(60000))
        return QStringLiteral("<psql did not finish>");
    return QString::fromUtf8(psql.readAll()).trimmed();
}

} // namespace raffle::testing
