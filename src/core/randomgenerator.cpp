/*
 * Draws uniformly between two bounds given in either order, advancing the shared engine with each
 * draw.
 */
#include "core/randomgenerator.h"

#include <utility>

namespace raffle {

std::int32_t RandomGenerator::drawInclusive(std::int32_t a, std::int32_t b)
{
    if (a > b)
        std::swap(a, b);
    std::uniform_int_distribution<std::int64_t> distribution(a, b);
    return static_cast<std::int32_t>(distribution(m_engine));
}

} // namespace raffle
