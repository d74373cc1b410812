// Test support for the gate's render tests through the bundle: a hosted instance with its play head
// and its parameters set by name in plain values, block schedules with zero-length blocks, and the
// analysis of a rendered gain curve into edges (where a ramp starts) and ramps.
//
// How the expected values are worked out: at sample rate sr, tempo bpm and rate factor f (1, 2, 4,
// 8 for rates 0..3) a step lasts L = sr × 60 / bpm / f samples; the step position of sample i
// (counted from a restart) is i / L, accumulated in double precision, so an edge at step position
// b lies at sample b × L give or take one sample. The gate target changes at the edge and the
// smoother's linear ramp starts on that very sample: after N = floor (float (ms / 1000) × sr)
// samples (at least 2 ms) it has reached the new level exactly.
#pragma once

#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace qvtest::gate
{
/** The plain range of each hosted parameter, by name. */
inline std::pair<float, float> rangeOf (const juce::String& name)
{
    if (name == "Steps")
        return { 2.0f, 32.0f };
    if (name == "Density")
        return { 0.0f, 32.0f };
    if (name == "Shift")
        return { -16.0f, 16.0f };
    if (name == "Rate")
        return { 0.0f, 3.0f };
    if (name == "Smoothness")
        return { 0.0f, 200.0f };
    if (name == "Stereo Offset")
        return { 0.0f, 16.0f };
    return { 0.0f, 1.0f }; // Swing, Chaos, Mix
}

/** A block of a render: its length and the MIDI at offsets inside it (a zero-length block may
    carry MIDI at offset 0). */
struct Block
{
    int length = 0;
    std::vector<std::pair<int, juce::MidiMessage>> midi;
};

/** The bundle loaded and prepared as a DAW does, with a play head. */
struct HostedGate
{
    explicit HostedGate (double rate = 48000.0, int block = 512, int numChannels = 2, std::optional<double> bpm = 120.0)
        : sampleRate (rate), blockSize (block), channels (numChannels)
    {
        plugin = loadPlugin (rate, block);

        if (plugin == nullptr)
            return;

        playHead.bpm = bpm;
        plugin->setPlayHead (&playHead);
        prepare (*plugin, rate, block, numChannels);
    }

    HostedGate (const HostedGate&) = delete;
    HostedGate& operator= (const HostedGate&) = delete; // the plug-in holds a pointer to playHead

    bool loaded() const { return plugin != nullptr; }

    /** Sets a parameter by name to a plain value. The JUCE VST3 host queues the change and hands
        it to the plug-in with the next processBlock, at the block's first sample. */
    void set (const juce::String& name, float plainValue)
    {
        auto* parameter = findParameter (*plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
        const auto [lo, hi] = rangeOf (name);
        setPlain (*parameter, plainValue, lo, hi);
    }

    /** Renders `input` in blocks of the instance's block size. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, const std::vector<TimedMidi>& midi = {},
        std::vector<TimedMidi>* midiOut = nullptr)
    {
        return qvtest::render (*plugin, input, blockSize, midi, midiOut);
    }

    /** Renders `input` in the given blocks (their lengths must add up to the input's). */
    juce::AudioBuffer<float> renderBlocks (const juce::AudioBuffer<float>& input, const std::vector<Block>& blocks)
    {
        juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
        int start = 0;

        for (const auto& b : blocks)
        {
            juce::AudioBuffer<float> buffer (input.getNumChannels(), b.length);

            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                if (b.length > 0)
                    buffer.copyFrom (ch, 0, input, ch, start, b.length);

            juce::MidiBuffer midiBuffer;

            for (const auto& [offset, message] : b.midi)
                midiBuffer.addEvent (message, offset);

            plugin->processBlock (buffer, midiBuffer);

            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                if (b.length > 0)
                    output.copyFrom (ch, start, buffer, ch, 0, b.length);

            start += b.length;
        }

        EXPECT_EQ (start, input.getNumSamples());
        return output;
    }

    /** One untriggered block of silence: the parameters set so far arrive and the pattern is
        regenerated before anything triggers (a restart takes the first entry of the pattern in
        place before its block's regeneration), and the gains, idle, fade to 0. */
    void prime()
    {
        render (constantSignal (channels, 1024, 0.0f));
    }

    double sampleRate;
    int blockSize;
    int channels;
    TestPlayHead playHead;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

/** One channel of a buffer as a vector. */
inline std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int ch)
{
    const auto* p = buffer.getReadPointer (ch);
    return { p, p + buffer.getNumSamples() };
}

/** out / level: the gate's gain when the input is the constant level (exact for 0.5). */
inline std::vector<float> gainOf (const juce::AudioBuffer<float>& output, int ch, float level)
{
    auto g = channel (output, ch);

    for (auto& v : g)
        v /= level;

    return g;
}

/** Where the curve starts to move after standing still (or turns round): a ramp's first sample. */
struct Edge
{
    int sample = 0;
    bool rising = false;

    bool operator== (const Edge& other) const { return sample == other.sample && rising == other.rising; }
};

inline std::vector<Edge> edgesOf (const std::vector<float>& curve, float valueBefore)
{
    std::vector<Edge> edges;
    auto last = valueBefore;
    int direction = 0; // 0 standing, +1 rising, -1 falling

    for (int i = 0; i < (int) curve.size(); ++i)
    {
        const auto v = curve[(size_t) i];
        const auto d = v > last ? 1 : v < last ? -1
                                               : 0;

        // A ramp's last sample snaps to the target exactly, which after an overshoot of the
        // float accumulation is a tiny turn followed by a standstill: that is no edge.
        const bool snap = direction != 0 && (i + 1 == (int) curve.size() || curve[(size_t) i + 1] == v);

        if (d != 0 && d != direction && ! snap)
            edges.push_back ({ i, d > 0 });

        direction = d;
        last = v;
    }

    return edges;
}

/** An expected edge at a step position (in steps from the restart). */
struct ExpectedEdge
{
    double position = 0.0;
    bool rising = false;
};

/** Checks the edges of a curve against the expected ones at step length L, ±1 sample. */
inline void expectEdges (const std::vector<Edge>& actual, const std::vector<ExpectedEdge>& expected, double stepLength)
{
    ASSERT_EQ (actual.size(), expected.size()) << "number of edges";

    for (size_t k = 0; k < expected.size(); ++k)
    {
        const auto at = expected[k].position * stepLength;
        EXPECT_NEAR (actual[k].sample, at, 1.0) << "edge " << k << " at step position " << expected[k].position;
        EXPECT_EQ (actual[k].rising, expected[k].rising) << "edge " << k << " at step position " << expected[k].position;
    }
}

/** The float drift allowed to the framework's linear smoother after a ramp of n samples. */
inline float rampTolerance (int n)
{
    return 2.0e-6f + 1.6e-8f * (float) n;
}

/** Checks a linear ramp from `from` to `to` over n samples starting at `start`: sample start + k
    holds from + (k + 1) (to − from) / n, and the last one is `to` exactly. */
inline void expectRamp (const std::vector<float>& g, int start, int n, float from, float to)
{
    ASSERT_LE (start + n, (int) g.size());

    for (int k = 0; k < n - 1; ++k)
    {
        const auto expected = (double) from + (double) (k + 1) * ((double) to - (double) from) / (double) n;
        ASSERT_NEAR ((double) g[(size_t) (start + k)], expected, (double) rampTolerance (n)) << "ramp sample " << k << " of " << n;
    }

    EXPECT_EQ (g[(size_t) (start + n - 1)], to) << "the ramp ends on the target exactly";
}

/** Ramp length in samples: floor (max (float (ms / 1000), 0.002) × sample rate). */
inline int rampLength (float ms, double sampleRate)
{
    return (int) std::floor ((double) std::max (ms / 1000.0f, 0.002f) * sampleRate);
}
} // namespace qvtest::gate
