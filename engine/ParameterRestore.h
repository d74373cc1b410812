// Hands a restored tree (from a state chunk or a preset file) to the parameter state, keeping
// values that are not finite away from the parameters.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qvzorv
{
/** Replaces the parameter state by `tree` (under the parameter state's own lock, inside
    replaceState). A parameter entry whose value would reach the parameter as NaN or an infinity
    first gets the parameter's current value instead, so that parameter keeps its value; every
    other entry is taken as the framework takes it. */
void restoreParameterState (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree tree);
} // namespace qvzorv
