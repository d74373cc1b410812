// The parameters, programs, tail and editor as a VST3 host sees them.
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace
{
using namespace Steinberg;

struct ParameterCase
{
    const char* name;
    float normalisedDefault, plainDefault;
    const char* defaultText;
};

// In host order. Normalised default = (default - min) / (max - min); the texts are the framework's
// defaults: whole numbers for integer parameters, two decimals for a step of 0.01.
const ParameterCase parameterCases[] = {
    {"Steps", 14.0f / 30.0f, 16.0f, "16"},          // 2..32
    {"Density", 8.0f / 32.0f, 8.0f, "8"},           // 0..32
    {"Shift", 16.0f / 32.0f, 0.0f, "0"},            // -16..16
    {"Swing", 0.0f, 0.0f, "0.00"},                  // 0..1
    {"Chaos", 0.0f, 0.0f, "0.00"},                  // 0..1
    {"Rate", 2.0f / 3.0f, 2.0f, "2"},               // 0..3
    {"Smoothness", 10.0f / 200.0f, 10.0f, "10.00"}, // 0..200
    {"Mix", 1.0f, 1.0f, "1.00"},                    // 0..1
    {"Stereo Offset", 0.0f, 0.0f, "0.00"},          // 0..16
};

juce::String toString (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
} // namespace

TEST (PluginParameters, NineParametersThenTheBypass)
{
    auto plugin = qvtest::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto& parameters = plugin->getParameters();
    ASSERT_GE (parameters.size(), 10);

    for (int i = 0; i < 9; ++i)
    {
        const auto& c = parameterCases[i];
        SCOPED_TRACE (c.name);
        auto* parameter = parameters[i];

        EXPECT_EQ (parameter->getName (1024), c.name);
        EXPECT_NEAR (parameter->getDefaultValue(), c.normalisedDefault, 1.0e-6f);
        EXPECT_NEAR (parameter->getValue(), c.normalisedDefault, 1.0e-6f) << "a new instance starts at its defaults";
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 1024), c.defaultText);
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.defaultText);
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 1024).getFloatValue(), c.plainDefault);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_EQ (parameter->getLabel(), "");
    }

    // The framework's wrapper appends its bypass right after them; whatever else it adds (its MIDI
    // controller mapping) comes later still and is not automatable.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (parameters[9], bypass);

    for (int i = 10; i < parameters.size(); ++i)
        ASSERT_FALSE (parameters[i]->isAutomatable()) << parameters[i]->getName (1024);
}

TEST (PluginParameters, NormalisedValuesMapToPlainValues)
{
    auto plugin = qvtest::loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // Integer: min + v * (max - min), rounded; float: the same line snapped to 0.01.
    struct Case
    {
        const char* name;
        float normalised;
        const char* text;
    };
    const Case cases[] = {
        {"Steps", 0.5f, "17"},  // 2 + 15
        {"Steps", 0.49f, "17"}, // 2 + 14.7 rounds to 17
        {"Steps", 0.0f, "2"},
        {"Steps", 1.0f, "32"},
        {"Shift", 0.5f, "0"}, // -16 + 16
        {"Shift", 0.0f, "-16"},
        {"Swing", 0.123f, "0.12"}, // 0.123 snaps to 0.12
        {"Smoothness", 1.0f, "200.00"},
        {"Smoothness", 0.05f, "10.00"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.name << " at " << c.normalised);
        auto* parameter = qvtest::findParameter (*plugin, c.name);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getText (c.normalised, 1024), c.text);
        parameter->setValueNotifyingHost (c.normalised);
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.text);
    }
}

TEST (PluginParameters, OneUnnamedProgramNoTailAndAnEditor)
{
    auto plugin = qvtest::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    qvtest::prepare (*plugin, 48000.0, 512);

    // The component's unit information lists one program list with one program of empty name.
    // With a single program the wrapper publishes no program-change parameter, so the framework's
    // host, which finds programs through that parameter, counts none.
    auto* component = qvtest::getComponent (*plugin);
    ASSERT_NE (component, nullptr);
    Vst::IUnitInfo* unitInfo = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IUnitInfo::iid, reinterpret_cast<void**> (&unitInfo)), kResultOk);
    ASSERT_NE (unitInfo, nullptr);

    EXPECT_EQ (unitInfo->getProgramListCount(), 1);
    Vst::ProgramListInfo list{};
    ASSERT_EQ (unitInfo->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.programCount, 1);
    Vst::String128 name{};
    ASSERT_EQ (unitInfo->getProgramName (list.id, 0, name), kResultOk);
    EXPECT_EQ (toString (name), "");
    unitInfo->release();

    EXPECT_EQ (plugin->getNumPrograms(), 0);
    EXPECT_EQ (qvtest::findParameter (*plugin, "Program"), nullptr);

    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (plugin->hasEditor());
    plugin->releaseResources();
}
