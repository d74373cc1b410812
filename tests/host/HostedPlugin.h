// Test support: loads the built VST3 bundle through the framework's VST3 host, as a DAW does,
// and drives it (audio and MIDI rendering with a tempo, raw IComponent state).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "support/TestPlayHead.h"

#include <memory>
#include <optional>
#include <vector>

namespace Steinberg::Vst
{
class IComponent;
}

namespace qvtest
{
/** The built bundle's path. */
juce::File bundleFile();

/** The bundle's single plug-in description (fails the test when there is not exactly one). */
juce::PluginDescription describePlugin();

/** A new instance of the plug-in, created through juce::VST3PluginFormat. The caller prepares
    it (or uses prepare() below). */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate = 48000.0, int blockSize = 512);

/** Sets the layout, then prepares the instance to play. */
void prepare (juce::AudioPluginInstance&, double sampleRate, int blockSize, int numChannels = 2);

/** The plug-in's IComponent (not reference counted here; valid while the instance lives). */
Steinberg::Vst::IComponent* getComponent (juce::AudioPluginInstance&);

/** IComponent::getState as the host receives it: the plug-in's chunk followed by the
    framework's own trailer. */
juce::MemoryBlock getComponentState (juce::AudioPluginInstance&);

/** IComponent::setState with exactly these bytes. Returns the result code's success. */
bool setComponentState (juce::AudioPluginInstance&, const void* data, size_t size);

/** A MIDI message at an absolute sample position of a render. */
struct TimedMidi
{
    int sample = 0;
    juce::MidiMessage message;
};

/** Feeds `input` through the instance in blocks of blockSize (the last block may be shorter),
    with the MIDI events placed in the block that holds their sample. Returns the output; every
    MIDI event that the plug-in passes out is appended to midiOut (with absolute positions) when
    it is given. The instance must already be prepared with input's channel count. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance&, const juce::AudioBuffer<float>& input, int blockSize,
                                 const std::vector<TimedMidi>& midi = {}, std::vector<TimedMidi>* midiOut = nullptr);

/** A buffer of `numSamples` samples on each channel, all at `value`. */
juce::AudioBuffer<float> constantSignal (int numChannels, int numSamples, float value);

/** The plug-in's parameter with that ID (the hosted parameter's ID is its VST3 parameter ID, so
    it is found by name), or nullptr. */
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance&, const juce::String& name);

/** Sets a hosted parameter to a plain (denormalised) value through its normalised range. */
void setPlain (juce::AudioProcessorParameter&, float plainValue, float minValue, float maxValue);
} // namespace qvtest
