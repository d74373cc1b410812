// The nine automatable parameters: their IDs, shared by the engine and the editor's knobs.
// The layout itself (names, ranges, defaults, host order) is built in Parameters.cpp.
#pragma once

#include <algorithm>
#include <cmath>

namespace qvzorv::ParamIDs
{
inline constexpr const char* steps = "steps";
inline constexpr const char* pulses = "pulses";
inline constexpr const char* rotation = "rotation";
inline constexpr const char* swing = "swing";
inline constexpr const char* glitch = "glitch";
inline constexpr const char* rate = "rate";
inline constexpr const char* smooth = "smooth";
inline constexpr const char* mix = "mix";
inline constexpr const char* width = "width";

/** All nine, in the order the host lists them. */
inline constexpr const char* all[] = { steps, pulses, rotation, swing, glitch, rate, smooth, mix, width };
} // namespace qvzorv::ParamIDs

namespace qvzorv
{
/** A float parameter's raw value as the engine plays it: held to its range, and its default when
    the value is not finite (a host can send NaN or an infinity through a normalised value). */
inline float playableValue (float raw, float minimum, float maximum, float fallback) noexcept
{
    return std::isfinite (raw) ? std::clamp (raw, minimum, maximum) : fallback;
}

/** "smooth" as the engine plays it, in ms (0 to 200, default 10). */
inline float playableSmoothingMs (float raw) noexcept { return playableValue (raw, 0.0f, 200.0f, 10.0f); }
} // namespace qvzorv
