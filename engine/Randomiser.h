// The randomiser's draws: new values for the nine parameters and the 32 step velocities, taken
// from one generator in a fixed order.
#pragma once

#include "engine/EuclideanPattern.h"

#include <juce_core/juce_core.h>

#include <array>

namespace qvzorv
{
struct RandomSettings
{
    int steps = 0;       // 2 to 31
    int pulses = 0;      // 1 to steps
    int rotation = 0;    // -16 to 15
    float swing = 0.0f;  // below 0.4
    float glitch = 0.0f; // 0 unless the chance draw exceeded 0.6, then below 0.4
    int rate = 0;        // 0 to 3
    float smooth = 0.0f; // below 100
    float mix = 0.0f;    // 0.5 to below 1
    float width = 0.0f;  // below 8
    std::array<float, maxSteps> velocities {}; // 0.6 to below 1
};

/** Draws, in this order: steps, pulses, rotation, swing, the glitch chance, glitch (only when the
    chance exceeds 0.6; otherwise every later draw moves one place earlier), rate, smooth, mix,
    width, then the 32 velocities. Float values are single precision. */
RandomSettings drawRandomSettings (juce::Random& random);
} // namespace qvzorv
