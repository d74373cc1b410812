// The plug-in's buses as a VST3 host sees them: the audio and MIDI event buses that the component
// declares, and the audio layouts it accepts or refuses when the host asks.
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>

namespace
{
using namespace Steinberg;

juce::String toString (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
} // namespace

TEST (PluginBuses, ComponentDeclaresAudioAndMidiBuses)
{
    auto plugin = qvtest::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto* component = qvtest::getComponent (*plugin);
    ASSERT_NE (component, nullptr);

    struct Case
    {
        Vst::MediaType type;
        Vst::BusDirection direction;
        const char* name;
        int32 channels; // audio: speakers of the default stereo layout; events: MIDI channels
    };
    const Case cases[] = {
        {Vst::kAudio, Vst::kInput, "Input", 2},
        {Vst::kAudio, Vst::kOutput, "Output", 2},
        {Vst::kEvent, Vst::kInput, "MIDI Input", 16},
        {Vst::kEvent, Vst::kOutput, "MIDI Output", 16},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (component->getBusCount (c.type, c.direction), 1);

        Vst::BusInfo info{};
        ASSERT_EQ (component->getBusInfo (c.type, c.direction, 0, info), kResultOk);
        EXPECT_EQ (toString (info.name), c.name);
        EXPECT_EQ (info.channelCount, c.channels);
        EXPECT_EQ (info.busType, Vst::kMain);
        EXPECT_EQ (info.mediaType, c.type);
        EXPECT_EQ (info.direction, c.direction);
    }

    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
    EXPECT_TRUE (plugin->acceptsMidi());
}

TEST (PluginBuses, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    auto plugin = qvtest::loadPlugin();
    ASSERT_NE (plugin, nullptr);

    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set input, output;
        bool accepted;
    };
    // Two rules of VST3 itself decide some rows: a host may deactivate any audio bus (the
    // framework's wrapper then keeps the processor's own layout and feeds it silence), and VST3
    // has no single discrete channel: the framework sends one as the mono speaker arrangement.
    // Everything else a host can ask is the processor's rule: mono/mono or stereo/stereo.
    const Case cases[] = {
        {"mono / mono", Set::mono(), Set::mono(), true},
        {"stereo / stereo", Set::stereo(), Set::stereo(), true},
        {"mono / stereo", Set::mono(), Set::stereo(), false},
        {"stereo / mono", Set::stereo(), Set::mono(), false},
        {"5.1 / 5.1", Set::create5point1(), Set::create5point1(), false},
        {"LCR / LCR", Set::createLCR(), Set::createLCR(), false},
        {"mono / 5.1", Set::mono(), Set::create5point1(), false},
        {"disabled / stereo: the host deactivates the input", Set::disabled(), Set::stereo(), true},
        {"stereo / disabled: the host deactivates the output", Set::stereo(), Set::disabled(), true},
        {"one discrete / one discrete: sent as mono", Set::discreteChannels (1), Set::discreteChannels (1), true},
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted) << c.name;
    }

    // Asking changes nothing; applying mono then gives one channel each way.
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);

    qvtest::prepare (*plugin, 48000.0, 256, 1);
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 1);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 1);
    plugin->releaseResources();
}
