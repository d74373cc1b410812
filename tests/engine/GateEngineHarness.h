// Test support for the gate's engine-level tests: a prepared processor with a play head, its
// parameters set by ID in plain values, and block-by-block rendering with MIDI.
#pragma once

#include "engine/ProcessorTestAccess.h"
#include "support/TestPlayHead.h"

#include <optional>
#include <utility>
#include <vector>

namespace qvtest
{
/** A MIDI message at a sample of a render (counted from the render's first sample). */
struct EngineMidi
{
    int sample = 0;
    juce::MidiMessage message;
};

/** A processor prepared as a host prepares it: layout, rate and block size, play head. */
struct GateEngine
{
    explicit GateEngine (double sampleRate = 48000.0, int blockSize = 512, int numChannels = 2)
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Sets a parameter to a plain value, as a host or a knob does. */
    void set (const char* id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    /** Feeds input through processBlock in blocks of blockSize (the last may be shorter). */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize,
        const std::vector<EngineMidi>& midi = {})
    {
        juce::AudioBuffer<float> output (input);
        const auto total = input.getNumSamples();

        for (int start = 0; start < total; start += blockSize)
        {
            const auto n = std::min (blockSize, total - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
            juce::MidiBuffer midiBuffer;

            for (const auto& event : midi)
                if (event.sample >= start && event.sample < start + n)
                    midiBuffer.addEvent (event.message, event.sample - start);

            processor.processBlock (block, midiBuffer);
        }

        return output;
    }

    /** One block of n samples of a constant value; returns it processed. */
    juce::AudioBuffer<float> block (int numSamples, float value, const std::vector<EngineMidi>& midi = {})
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), numSamples);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);

        juce::MidiBuffer midiBuffer;

        for (const auto& event : midi)
            midiBuffer.addEvent (event.message, event.sample);

        processor.processBlock (buffer, midiBuffer);
        return buffer;
    }

    QuorvaneZorvGateAudioProcessor processor;
    TestPlayHead playHead;
};

/** A buffer of numSamples samples on each channel, all at value. */
inline juce::AudioBuffer<float> constant (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);

    return buffer;
}
} // namespace qvtest
