#include "engine/EuclideanPattern.h"

#include <algorithm>

namespace qvzorv
{
void fillEuclideanPattern (int steps, int pulses, int rotation, float* mask) noexcept
{
    if (steps <= 0)
        return;

    std::fill (mask, mask + steps, 0.0f);

    if (pulses <= 0)
        return;

    if (pulses >= steps)
    {
        std::fill (mask, mask + steps, 1.0f);
        return;
    }

    // The accumulator is carried by repeated addition, never recomputed as (j + 1) * ratio:
    // its rounding decides some patterns (6 steps with 1 pulse give no active step at all).
    const auto ratio = static_cast<double> (pulses) / static_cast<double> (steps);
    auto acc = 0.0;

    for (int j = 0; j < steps; ++j)
    {
        const auto next = acc + ratio;

        if (static_cast<long long> (next) > static_cast<long long> (acc))
            mask[j] = 1.0f;

        acc = next;
    }

    if (rotation != 0)
    {
        auto r = rotation % steps;

        if (r < 0)
            r += steps;

        // Rotate right by r: entry k moves to (k + r) mod steps, so a positive rotation plays later.
        if (r != 0)
            std::rotate (mask, mask + (steps - r), mask + steps);
    }
}
} // namespace qvzorv

std::vector<float> makeEuclideanPattern (int steps, int pulses, int rotation)
{
    std::vector<float> mask (static_cast<size_t> (std::max (steps, 0)), 0.0f);
    qvzorv::fillEuclideanPattern (steps, pulses, rotation, mask.data());
    return mask;
}
