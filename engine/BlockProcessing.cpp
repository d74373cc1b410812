// processBlock: trigger, clock, gate, smoothing and mix. (Placeholder: passes audio through.)
#include "engine/PluginProcessor.h"

void QuorvaneZorvGateAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
}
