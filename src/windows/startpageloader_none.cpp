// Built when no start address is set: there is nothing to load, ever.
#include "windows/browserview.h"

namespace raffle {

namespace {

class NoStartPageLoader final : public StartPageLoader {
public:
    void load(const QUrl &) override {}
};

} // namespace

std::unique_ptr<StartPageLoader> makeStartPageLoader()
{
    return std::make_unique<NoStartPageLoader>();
}

} // namespace raffle
