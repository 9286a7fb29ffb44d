#include "ledger/ledger.h"

#include <algorithm>
#include <cctype>

namespace raffle {

std::unique_ptr<Ledger> openLedger(const std::string &setting, const std::filesystem::path &file, std::string kiosk,
                                   const Clock &clock, LedgerUse use)
{
    // A blank setting is an unset one: the kiosk keeps its own file.
    const bool blank =
        std::all_of(setting.begin(), setting.end(), [](unsigned char c) { return std::isspace(c) != 0; });
    if (blank)
        return openSqliteLedger(file, std::move(kiosk), clock, use);
    return openPostgresLedger(setting, std::move(kiosk), clock);
}

} // namespace raffle
