// Shared by the fuzz targets: a private HOME (so the preset folder is the run's own), the
// framework's message manager, and the checks that every restored state must pass.
#pragma once

#include "engine/PluginProcessor.h"

#include <cmath>
#include <cstdlib>

namespace qvfuzz
{
/** Once per run: a fresh HOME under the temp folder (removed at exit) and the framework set up. */
inline void initialise()
{
    static char homeTemplate[] = "/tmp/qvzorv-fuzz-home-XXXXXX";

    if (mkdtemp (homeTemplate) != nullptr)
        setenv ("HOME", homeTemplate, 1);

    // Set up for the whole run and never shut down: libFuzzer leaves through exit(), and a static
    // initialiser would be torn down after the framework's own statics are gone.
    juce::initialiseJuce_GUI();

    std::atexit ([] { juce::File (homeTemplate).deleteRecursively(); });
}

/** Every parameter finite and inside its range, and a block of audio comes out finite. */
inline void checkProcessorIsSound (QuorvaneZorvGateAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto v = parameter->getValue();

        if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
            __builtin_trap();
    }

    processor.prepareToPlay (8000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, (i % 7) * 0.1f - 0.3f);

    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                __builtin_trap();
}
} // namespace qvfuzz
