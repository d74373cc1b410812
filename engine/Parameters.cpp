// Builds the parameter layout: nine flat parameters in host order. Integer parameters are
// AudioParameterInt; float parameters use the framework's short form (step 0.01, linear).
#include "engine/PluginProcessor.h"

juce::AudioProcessorValueTreeState::ParameterLayout QuorvaneZorvGateAudioProcessor::createParameterLayout()
{
    using namespace qvzorv;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Each call adds one parameter to the layout at once, so the order of the calls below is the
    // order the host lists them in; every ID carries version hint 0.
    const auto intParam = [&layout] (const char* id, const char* name, int min, int max, int def)
    {
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 0 }, name, min, max, def));
    };
    const auto floatParam = [&layout] (const char* id, const char* name, float min, float max, float def)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, name, min, max, def));
    };

    intParam (ParamIDs::steps, "Steps", 2, 32, 16);
    // Density may exceed Steps: the pattern generator turns every step on when pulses ≥ steps (8
    // steps, 12 pulses: all 8 active) and none at 0.
    intParam (ParamIDs::pulses, "Density", 0, 32, 8);
    // A shift is taken modulo the step count, so −3 on 16 steps plays as a right rotation by 13.
    intParam (ParamIDs::rotation, "Shift", -16, 16, 0);
    floatParam (ParamIDs::swing, "Swing", 0.0f, 1.0f, 0.0f);
    floatParam (ParamIDs::glitch, "Chaos", 0.0f, 1.0f, 0.0f);
    intParam (ParamIDs::rate, "Rate", 0, 3, 2);
    // Range and default must stay equal to those in playableSmoothingMs, which clamps to them and
    // falls back to 10 ms.
    floatParam (ParamIDs::smooth, "Smoothness", 0.0f, 200.0f, 10.0f);
    floatParam (ParamIDs::mix, "Mix", 0.0f, 1.0f, 1.0f);
    floatParam (ParamIDs::width, "Stereo Offset", 0.0f, 16.0f, 0.0f);

    return layout;
}
