#pragma once

#include <string>

namespace raffle {

// Why the system refused to write a file, in a few words for the operator (GBK): a full
// disk, no permission, no folder. Empty for an error number without such words; the
// caller then says what it knows.
std::string writeFailureReason(int error);

} // namespace raffle
