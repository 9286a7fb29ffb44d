#pragma once

#include <cstdint>
#include <random>

namespace raffle {

// The program's one pseudo-random generator, seeded once at start-up from the
// millisecond clock (tests seed it themselves).
class RandomGenerator {
public:
    void seed(std::uint64_t value) { m_engine.seed(static_cast<std::mt19937::result_type>(value ^ (value >> 32))); }

    // A uniform integer from the inclusive range between `a` and `b`; a range given
    // upside down is swapped, so drawInclusive(40, 1) draws from 1 .. 40.
    std::int32_t drawInclusive(std::int32_t a, std::int32_t b);

private:
    std::mt19937 m_engine;
};

} // namespace raffle
