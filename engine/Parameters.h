// The nine automatable parameters: their IDs, shared by the engine and the editor's knobs.
// The layout itself (names, ranges, defaults, host order) is built in Parameters.cpp.
#pragma once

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
