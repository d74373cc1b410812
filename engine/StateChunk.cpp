// The plug-in state chunk. (Placeholder.)
#include "engine/PluginProcessor.h"

void QuorvaneZorvGateAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void QuorvaneZorvGateAudioProcessor::setStateInformation (const void*, int) {}
