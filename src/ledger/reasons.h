#pragma once

#include <string>

namespace raffle {

// Why the system refused to write a file, in a few words for the operator (GBK): a full
// disk, no permission, no folder. Empty for an error number without such words; the
// caller then says what it knows.
std::string writeFailureReason(int error);

// Why the system refused to let the ledger's file be read, for the operator (GBK): no
// permission, a link to nothing, links that lead round in a circle; otherwise the system's
// own words.
std::string readFailureReason(int error);

// Why the shared server cannot be reached, for the operator (GBK): a few Chinese words for
// the causes a kiosk meets (the server not running, refusing, not found, a wrong password,
// no answer in time), found in libpq's or the ledger's own English message `message`
// (UTF-8). Any other message is told as it is, in GBK.
std::string connectionFailureReason(const std::string &message);

} // namespace raffle
