// The pure Euclidean step-mask generator: spreads pulses over steps with a double-precision
// accumulator (its rounding is part of the sound) and rotates the result.
#pragma once

#include <vector>

namespace qvzorv
{
/** The most steps a pattern can have (the maximum of the "steps" parameter). */
inline constexpr int maxSteps = 32;

/** Writes the step mask (1.0 active, 0.0 rest) of `steps` entries into mask, which must hold at
    least `steps` floats. Allocates nothing, so the audio thread may call it. steps <= 0 writes nothing. */
void fillEuclideanPattern (int steps, int pulses, int rotation, float* mask) noexcept;
} // namespace qvzorv

/** The step mask as a list of `steps` entries; empty for steps <= 0. */
std::vector<float> makeEuclideanPattern (int steps, int pulses, int rotation);
