#pragma once

// One table for both back ends: what a ledger holds, and resumes after each restart, once
// its awards took a slot of two units down to none. tst_ledger runs it on the kiosk's file,
// tst_pgledger on a server of its own; each then checks its own rows.

#include "ledger/ledger.h"
#include "ledgerfixtures.h"

#include <QtTest>

#include <functional>
#include <memory>

namespace raffle::testing {

// The settings the awards start from: sampleSettings() with two units in slot 1.
inline LedgerSettings emptiedSlotSettings()
{
    LedgerSettings settings = sampleSettings();
    settings.prizes[0] = prize("电饭煲", 2, pictureBytes('a'));
    return settings;
}

// After `ledger` recorded the apply of emptiedSlotSettings() at 16:00, awards in slot 1 at
// 16:01 and 16:02 (card 8002) and landings that award nothing: the event, the winners and
// the stock, now and after two restarts through `open`. On return `ledger` is the last one
// opened; a failure returns at once, as QCOMPARE does.
inline void checkEmptiedSlotResumes(std::unique_ptr<Ledger> &ledger,
                                    const std::function<std::unique_ptr<Ledger>()> &open)
{
    LedgerEvent expected;
    expected.id = 1;
    expected.settings = emptiedSlotSettings();
    expected.settings.prizes[0].name = "谢谢参与"_gbk; // as the kiosk names an emptied slot
    expected.settings.prizes[0].quantity = "0";
    expected.settings.prizes[0].stock = 0;
    expected.winnerCount = 2;
    const QStringList expectedWinners{
        QStringLiteral("1 2026-12-16T16:01:00+01:00 机台一 slot 1 电饭煲 card  photo "),
        QStringLiteral("1 2026-12-16T16:02:00+01:00 机台一 slot 1 电饭煲 card 8002 photo ")};
    const QStringList expectedStock{QStringLiteral("slot 1 电饭煲: applied 2, awarded 2, left 0"),
                                    QStringLiteral("slot 2 保温杯: applied 10, awarded 0, left 10"),
                                    QStringLiteral("slot 3 纪念品 \"大号\", 红色: applied 100, awarded 0, left 100"),
                                    QStringLiteral("slot 4 钥匙扣: applied 50, awarded 0, left 50")};
    for (int restart = 0; restart < 2; ++restart) {
        QCOMPARE(describe(ledger->currentEvent()), describe(expected));
        QCOMPARE(describe(ledger->winners(false)), expectedWinners);
        QCOMPARE(describe(ledger->stock()), expectedStock);
        ledger.reset();
        ledger = open();
    }
}

} // namespace raffle::testing
