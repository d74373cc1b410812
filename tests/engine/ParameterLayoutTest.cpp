// The nine parameters as the processor declares them: order, IDs, names, kinds, ranges, defaults,
// the framework's default texts, and how normalised values map to plain values.
#include "engine/ProcessorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
struct ParameterCase
{
    const char* id;
    const char* name;
    bool isInt;
    float min, max, interval, plainDefault, normalisedDefault;
    const char* defaultText;
};

// Normalised default = (default - min) / (max - min). Integer parameters show their whole number;
// float parameters have an interval of 0.01 and so show two decimals.
const ParameterCase parameterCases[] = {
    {"steps", "Steps", true, 2.0f, 32.0f, 1.0f, 16.0f, 14.0f / 30.0f, "16"},
    {"pulses", "Density", true, 0.0f, 32.0f, 1.0f, 8.0f, 0.25f, "8"},
    {"rotation", "Shift", true, -16.0f, 16.0f, 1.0f, 0.0f, 0.5f, "0"},
    {"swing", "Swing", false, 0.0f, 1.0f, 0.01f, 0.0f, 0.0f, "0.00"},
    {"glitch", "Chaos", false, 0.0f, 1.0f, 0.01f, 0.0f, 0.0f, "0.00"},
    {"rate", "Rate", true, 0.0f, 3.0f, 1.0f, 2.0f, 2.0f / 3.0f, "2"},
    {"smooth", "Smoothness", false, 0.0f, 200.0f, 0.01f, 10.0f, 0.05f, "10.00"},
    {"mix", "Mix", false, 0.0f, 1.0f, 0.01f, 1.0f, 1.0f, "1.00"},
    {"width", "Stereo Offset", false, 0.0f, 16.0f, 0.01f, 0.0f, 0.0f, "0.00"},
};
} // namespace

TEST (ParameterLayout, NineParametersInHostOrder)
{
    QuorvaneZorvGateAudioProcessor p;
    const auto& parameters = p.getParameters();
    ASSERT_EQ (parameters.size(), 9);

    for (int i = 0; i < 9; ++i)
    {
        const auto& c = parameterCases[i];
        SCOPED_TRACE (c.id);

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), c.id);
        EXPECT_EQ (parameter->getVersionHint(), 0);
        EXPECT_EQ (parameter->getName (100), c.name);
        EXPECT_EQ (p.apvts.getParameter (c.id), parameter);

        EXPECT_EQ (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr, c.isInt);
        EXPECT_EQ (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr, !c.isInt);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, c.min);
        EXPECT_EQ (range.end, c.max);
        EXPECT_FLOAT_EQ (range.interval, c.interval);
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);

        EXPECT_FLOAT_EQ (parameter->getDefaultValue(), c.normalisedDefault);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), c.plainDefault);
        EXPECT_EQ (p.apvts.getRawParameterValue (c.id)->load(), c.plainDefault) << "a new processor starts at the default";
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.defaultText);

        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());
    }

    // The tree that the state chunk and the preset files carry.
    EXPECT_EQ (p.apvts.state.getType().toString(), "Parameters");
    EXPECT_EQ (p.apvts.undoManager, nullptr);
}

TEST (ParameterLayout, NormalisedValuesMapToPlainValues)
{
    // Integer: min + v * (max - min), rounded to the nearest whole number. Float: the same line,
    // snapped to the nearest multiple of 0.01 above the minimum.
    struct Case
    {
        const char* id;
        float normalised, plain;
        const char* text;
    };
    const Case cases[] = {
        {"steps", 0.5f, 17.0f, "17"},  // 2 + 15
        {"steps", 0.49f, 17.0f, "17"}, // 2 + 14.7 rounds up
        {"steps", 0.0f, 2.0f, "2"},
        {"steps", 1.0f, 32.0f, "32"},
        {"pulses", 1.0f, 32.0f, "32"},
        {"rotation", 0.5f, 0.0f, "0"}, // -16 + 16
        {"rotation", 0.0f, -16.0f, "-16"},
        {"rotation", 1.0f, 16.0f, "16"},
        {"rate", 0.2f, 1.0f, "1"},         // 0.6 rounds to 1
        {"swing", 0.123f, 0.12f, "0.12"},  // 0.123 snaps down
        {"glitch", 0.876f, 0.88f, "0.88"}, // 0.876 snaps up
        {"smooth", 1.0f, 200.0f, "200.00"},
        {"smooth", 0.05f, 10.0f, "10.00"},
        {"width", 0.5f, 8.0f, "8.00"},
        {"mix", 0.0f, 0.0f, "0.00"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " at " << c.normalised);
        QuorvaneZorvGateAudioProcessor p;
        auto* parameter = p.apvts.getParameter (c.id);

        EXPECT_EQ (parameter->getText (c.normalised, 100), c.text);
        parameter->setValueNotifyingHost (c.normalised);
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue (c.id)->load(), c.plain) << "what the engine reads";
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->convertTo0to1 (c.plain)) << "the value held is the snapped one";
    }
}
