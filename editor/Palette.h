// The editor's colours, by role. The colours that have no framework name are made from their
// ARGB strings, so every component paints exactly the same values.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Palette
{
inline juce::Colour windowBackground() { return juce::Colour::fromString ("FF121212"); }
inline juce::Colour panel() { return juce::Colour::fromString ("FF1E1E1E"); }
inline juce::Colour accent() { return juce::Colour::fromString ("FF00BFFF"); }
inline juce::Colour displayBackground() { return juce::Colour::fromString ("FF111111"); }
inline juce::Colour restStep() { return juce::Colour::fromString ("FF222222"); }

inline juce::Colour white() noexcept { return juce::Colours::white; }
inline juce::Colour grey() noexcept { return juce::Colours::grey; }
inline juce::Colour darkGrey() noexcept { return juce::Colours::darkgrey; }
inline juce::Colour black() noexcept { return juce::Colours::black; }
inline juce::Colour transparent() noexcept { return juce::Colours::transparentBlack; }
} // namespace Palette
