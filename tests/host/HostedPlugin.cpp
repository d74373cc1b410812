/*
 * Loads the built VST3 bundle through the framework's VST3 host and drives it as a DAW would.
 * describePlugin feeds loadPlugin, and prepare sets a matching mono or stereo layout before
 * preparing the instance. The two state helpers share getComponent to reach the raw IComponent.
 * render needs an instance already prepared with the input's channel count, and it returns the
 * audio and, on request, the MIDI the plug-in passes out.
 */
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

namespace qvtest
{
juce::File bundleFile()
{
    // The path is a preprocessor definition fixed when the tests are compiled.
    return juce::File (QVZORV_BUNDLE_PATH);
}

juce::PluginDescription describePlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundleFile().getFullPathName());
    EXPECT_EQ (types.size(), 1) << "bundle: " << bundleFile().getFullPathName();
    // With no types found an empty description is returned, so loading then fails instead of
    // dereferencing; with several, the first is used after the expectation fails.
    return types.isEmpty() ? juce::PluginDescription {} : *types.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describePlugin(), sampleRate, blockSize, error);
    // EXPECT rather than ASSERT, so a null instance still reaches the caller, who must check it.
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

void prepare (juce::AudioPluginInstance& instance, double sampleRate, int blockSize, int numChannels)
{
    // Any count other than 1 asks for stereo, so 4 channels would still get a stereo layout.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    EXPECT_TRUE (instance.setBusesLayout (layout));
    instance.setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance.prepareToPlay (sampleRate, blockSize);
}

Steinberg::Vst::IComponent* getComponent (juce::AudioPluginInstance& instance)
{
    // Only a VST3 instance calls visitVST3Client; for any other the pointer stays null.
    struct Visitor final : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

juce::MemoryBlock getComponentState (juce::AudioPluginInstance& instance)
{
    auto* component = getComponent (instance);

    if (component == nullptr)
        return {};

    // An expectation failure here still returns whatever the stream holds.
    Steinberg::MemoryStream stream;
    EXPECT_EQ (component->getState (&stream), Steinberg::kResultOk);
    return { stream.getData(), static_cast<size_t> (stream.getSize()) };
}

bool setComponentState (juce::AudioPluginInstance& instance, const void* data, size_t size)
{
    auto* component = getComponent (instance);

    if (component == nullptr)
        return false;

    Steinberg::MemoryStream stream;
    Steinberg::int32 written = 0;

    // An empty input writes nothing, so setState receives an empty stream.
    if (size > 0)
        stream.write (const_cast<void*> (data), static_cast<Steinberg::int32> (size), &written);

    Steinberg::int64 pos = 0;
    // Writing leaves the position at the end; seeking back to 0 lets setState read from the first
    // byte.
    stream.seek (0, Steinberg::IBStream::kIBSeekSet, &pos);
    return component->setState (&stream) == Steinberg::kResultOk;
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& input, int blockSize,
                                 const std::vector<TimedMidi>& midi, std::vector<TimedMidi>* midiOut)
{
    const auto numChannels = input.getNumChannels();
    const auto total = input.getNumSamples();
    juce::AudioBuffer<float> output (numChannels, total);
    juce::AudioBuffer<float> block (numChannels, std::max (blockSize, 1));

    // With an empty input the loop still runs once, so a zero-length block reaches the plug-in;
    // the step is at least 1 so start always advances.
    for (int start = 0; start < total || (total == 0 && start == 0); start += std::max (blockSize, 1))
    {
        // The last block is shorter: 1,000 samples in blocks of 512 give 0..511, then 488 samples
        // from 512.
        const auto n = std::min (blockSize, total - start);
        block.setSize (numChannels, n, false, false, true);

        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);

        juce::MidiBuffer midiBuffer;

        // Events get offsets within their block: with blocks of 512 an event at 5,000 lands in the
        // block from 4,608 at offset 392. A zero-length block still takes an event at exactly its
        // start.
        for (const auto& event : midi)
            if (event.sample >= start && (event.sample < start + n || (n == 0 && event.sample == start)))
                midiBuffer.addEvent (event.message, event.sample - start);

        instance.processBlock (block, midiBuffer);

        for (int ch = 0; ch < numChannels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);

        // After processBlock the buffer holds the plug-in's output MIDI, converted back to
        // absolute positions.
        if (midiOut != nullptr)
            for (const auto metadata : midiBuffer)
                midiOut->push_back ({ start + metadata.samplePosition, metadata.getMessage() });

        if (total == 0)
            break;
    }

    return output;
}

juce::AudioBuffer<float> constantSignal (int numChannels, int numSamples, float value)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, numSamples);

    return buffer;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    // The first parameter whose name matches wins; nullptr when none does.
    for (auto* p : instance.getParameters())
        if (p->getName (1024) == name)
            return p;

    return nullptr;
}

void setPlain (juce::AudioProcessorParameter& parameter, float plainValue, float minValue, float maxValue)
{
    // Maps linearly into 0..1: plain 8 in the range 0..16 gives 0.5.
    parameter.setValueNotifyingHost ((plainValue - minValue) / (maxValue - minValue));
}
} // namespace qvtest
