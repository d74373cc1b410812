// The gate through the built bundle: step timeline, smoothing ramps, rates and tempos,
// swing, stereo offset, mix and mono, rendered through the VST3 host with a play head.
// Expected values come from the rules (GateHostSupport.h explains the arithmetic); edges are
// checked to ±1 sample, ramps to the float drift of the framework's linear smoother.
//
// Unless a case says otherwise: 48 kHz, 120 BPM, sixteenths (a step is 6,000 samples), blocks of
// 512, input constant 0.5 (it triggers every block; the gain is out / 0.5 exactly), mix 1.
#include "host/GateHostSupport.h"

#include <gtest/gtest.h>

using namespace qvtest::gate;
using qvtest::constantSignal;

namespace
{
constexpr float level = 0.5f;

/** The step length in samples for a sample rate, a tempo and a rate (0..3). */
double stepLength (double sampleRate, double bpm, int rate)
{
    const double factor[] = { 1.0, 2.0, 4.0, 8.0 };
    return sampleRate * 60.0 / bpm / factor[rate];
}
} // namespace

//============================================================================== default timeline
TEST (GateRender, DefaultTimeline)
{
    // Pattern 16/8/0: .x.x.x.x... Step 0 is a rest (the restart puts the gains at 0); step 1 opens
    // at 6,000 and ramps up over 479 samples (10 ms: 10 / 1000 in float lies below 0.01); it
    // closes at 0.9 of the step, 5,400 samples later, and ramps down; step 2 is a rest; step 3
    // opens at 18,000.
    HostedGate gate;
    ASSERT_TRUE (gate.loaded());

    const auto out = gate.render (constantSignal (2, 20000, level));
    const auto g = gainOf (out, 0, level);
    const auto edges = edgesOf (g, 0.0f);

    expectEdges (edges, { { 1.0, true }, { 1.9, false }, { 3.0, true } }, 6000.0);
    ASSERT_EQ (edges.size(), 3u);

    const auto open = edges[0].sample, close = edges[1].sample;
    RecordProperty ("step1_ramp_start", open);
    RecordProperty ("step1_close_start", close);
    std::cout << "step 1 ramps up from sample " << open << ", closes from " << close << "\n";

    for (int i = 0; i < open; ++i)
        ASSERT_EQ (g[(size_t) i], 0.0f) << "step 0 is closed, sample " << i;

    expectRamp (g, open, 479, 0.0f, 1.0f);

    for (int i = open + 478; i < close; ++i)
        ASSERT_EQ (g[(size_t) i], 1.0f) << i;

    expectRamp (g, close, 479, 1.0f, 0.0f);

    for (int i = close + 478; i < edges[2].sample; ++i)
        ASSERT_EQ (g[(size_t) i], 0.0f) << i;

    // Both channels alike without a stereo offset.
    EXPECT_EQ (channel (out, 0), channel (out, 1));
}

//============================================================================== ramp lengths
TEST (GateRender, RampLengthsFollowSmoothingAndSampleRate)
{
    struct Case
    {
        float ms;
        double sampleRate;
        int expected; // floor (float (ms / 1000), at least 0.002, × sample rate)
    };

    const Case cases[] = {
        { 10.0f, 48000.0, 479 },
        { 10.0f, 44100.0, 440 },
        { 0.0f, 48000.0, 96 },
        { 0.0f, 44100.0, 88 },
        { 50.0f, 48000.0, 2400 },
        { 5.0f, 96000.0, 479 },
        { 100.0f, 44100.0, 4410 },
        { 200.0f, 96000.0, 19200 },
        { 1.0f, 48000.0, 96 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.ms) + " ms at " + juce::String (c.sampleRate) + " Hz");
        ASSERT_EQ (rampLength (c.ms, c.sampleRate), c.expected);

        // Quarter notes at 120 BPM: half a second per step, long enough for the 200 ms ramp.
        HostedGate gate (c.sampleRate, 512);
        ASSERT_TRUE (gate.loaded());
        gate.set ("Smoothness", c.ms);
        gate.set ("Rate", 0.0f);
        gate.prime();

        const auto L = stepLength (c.sampleRate, 120.0, 0);
        const auto out = gate.render (constantSignal (2, (int) (2.5 * L), level));
        const auto g = gainOf (out, 0, level);
        const auto edges = edgesOf (g, 0.0f);
        expectEdges (edges, { { 1.0, true }, { 1.9, false } }, L);

        if (edges.size() == 2)
        {
            expectRamp (g, edges[0].sample, c.expected, 0.0f, 1.0f);
            expectRamp (g, edges[1].sample, c.expected, 1.0f, 0.0f);
        }
    }
}

TEST (GateRender, SmoothingChangeDuringPlay)
{
    // 10 ms (479 samples) until sample 6,144, in the middle of step 1's ramp; then 100 ms (4,800).
    // The ramp in progress stops where it is and the next sample starts a new ramp of 4,800
    // samples from there to the same target; the closing ramp at 11,400 also takes 4,800.
    HostedGate gate;
    ASSERT_TRUE (gate.loaded());

    const auto first = gate.render (constantSignal (2, 6144, level));
    gate.set ("Smoothness", 100.0f);
    const auto second = gate.render (constantSignal (2, 12000, level));

    auto g = gainOf (first, 0, level);
    const auto g2 = gainOf (second, 0, level);
    g.insert (g.end(), g2.begin(), g2.end());

    const auto edges = edgesOf (g, 0.0f);
    expectEdges (edges, { { 1.0, true }, { 1.9, false }, { 3.0, true } }, 6000.0);
    ASSERT_EQ (edges.size(), 3u);

    const auto open = edges[0].sample;
    const auto reached = g[6143];
    EXPECT_NEAR (reached, (float) (6143 - open + 1) / 479.0f, rampTolerance (479));
    expectRamp (g, 6144, 4800, reached, 1.0f);
    expectRamp (g, edges[1].sample, 4800, 1.0f, 0.0f);
}

//============================================================================== rates and tempos
TEST (GateRender, RatesAndTempos)
{
    enum class Tempo
    {
        value,      // the play head reports bpm
        noBpm,      // a position without a tempo
        noPosition, // the play head gives no position
        noPlayHead, // no play head at all
    };

    struct Case
    {
        int rate;
        Tempo tempo;
        double bpm;
        double expectedStep; // samples: 48,000 × 60 / bpm (120 when there is none) / (1, 2, 4, 8)
    };

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    const Case cases[] = {
        { 0, Tempo::value, 120.0, 24000.0 },
        { 1, Tempo::value, 120.0, 12000.0 },
        { 2, Tempo::value, 120.0, 6000.0 },
        { 3, Tempo::value, 120.0, 3000.0 },
        { 0, Tempo::value, 60.0, 48000.0 },
        { 1, Tempo::value, 60.0, 24000.0 },
        { 2, Tempo::value, 60.0, 12000.0 },
        { 3, Tempo::value, 60.0, 6000.0 },
        { 0, Tempo::noBpm, 0.0, 24000.0 },
        { 2, Tempo::noBpm, 0.0, 6000.0 },
        { 3, Tempo::noBpm, 0.0, 3000.0 },
        { 1, Tempo::noPosition, 0.0, 12000.0 },
        { 2, Tempo::noPlayHead, 0.0, 6000.0 },
        // Mend: a tempo that is not finite counts as no tempo.
        { 2, Tempo::value, nan, 6000.0 },
        { 2, Tempo::value, inf, 6000.0 },
        { 3, Tempo::value, 174.0, 48000.0 * 60.0 / 174.0 / 8.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + juce::String (c.rate) + ", tempo kind " + juce::String ((int) c.tempo) + ", bpm " + juce::String (c.bpm));
        HostedGate gate;
        ASSERT_TRUE (gate.loaded());

        if (c.tempo == Tempo::value)
            gate.playHead.bpm = c.bpm;
        else if (c.tempo == Tempo::noBpm)
            gate.playHead.bpm.reset();
        else if (c.tempo == Tempo::noPosition)
            gate.playHead.providePosition = false;
        else
            gate.plugin->setPlayHead (nullptr);

        gate.set ("Rate", (float) c.rate);
        gate.prime();

        const auto out = gate.render (constantSignal (2, (int) (3.2 * c.expectedStep), level));
        const auto edges = edgesOf (gainOf (out, 0, level), 0.0f);
        expectEdges (edges, { { 1.0, true }, { 1.9, false }, { 3.0, true } }, c.expectedStep);
    }
}

TEST (GateRender, TempoZeroStandsTheClockStill)
{
    // All 16 steps active: after the restart step 0 plays open for as long as the gate is active.
    HostedGate gate (48000.0, 512, 2, 0.0);
    ASSERT_TRUE (gate.loaded());
    gate.set ("Density", 16.0f);
    gate.prime();

    const auto input = constantSignal (2, 96000, level);
    const auto out = gate.render (input);

    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), level) << i;

    // The same at 120 BPM closes at 0.9 of step 0.
    HostedGate moving;
    ASSERT_TRUE (moving.loaded());
    moving.set ("Density", 16.0f);
    moving.prime();
    const auto edges = edgesOf (gainOf (moving.render (constantSignal (2, 7000, level)), 0, level), 1.0f);
    expectEdges (edges, { { 0.9, false }, { 1.0, true } }, 6000.0);
}

//============================================================================== swing
TEST (GateRender, SwingDelaysOddSteps)
{
    // d = 0.45 × swing (in float): an odd step's slot plays the preceding even step's level while
    // its position minus d stays below 0.9 of the even step, is closed up to d, and plays the odd
    // step from d to min (d + 0.9, 1). Swing 0.01 or less changes nothing. Smoothing 0 (96-sample
    // ramps) keeps every edge apart.
    //   rotation 0: odd steps active (.x.x), the restart's gain is 0;
    //   rotation 1: even steps active (x.x.), the restart's gain is 1.
    struct Case
    {
        float swing;
        int rotation;
        std::vector<ExpectedEdge> edges;
    };

    const Case cases[] = {
        { 0.0f, 0, { { 1.0, true }, { 1.9, false }, { 3.0, true }, { 3.9, false } } },
        { 0.01f, 0, { { 1.0, true }, { 1.9, false }, { 3.0, true }, { 3.9, false } } },
        { 0.5f, 0, { { 1.225, true }, { 2.0, false }, { 3.225, true }, { 4.0, false } } },
        { 1.0f, 0, { { 1.45, true }, { 2.0, false }, { 3.45, true }, { 4.0, false } } },
        { 0.0f, 1, { { 0.9, false }, { 2.0, true }, { 2.9, false }, { 4.0, true } } },
        { 0.01f, 1, { { 0.9, false }, { 2.0, true }, { 2.9, false }, { 4.0, true } } },
        { 0.5f, 1, { { 0.9, false }, { 1.0, true }, { 1.125, false }, { 2.0, true }, { 2.9, false }, { 3.0, true }, { 3.125, false }, { 4.0, true } } },
        { 1.0f, 1, { { 0.9, false }, { 1.0, true }, { 1.35, false }, { 2.0, true }, { 2.9, false }, { 3.0, true }, { 3.35, false }, { 4.0, true } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("swing " + juce::String (c.swing) + ", rotation " + juce::String (c.rotation));
        HostedGate gate;
        ASSERT_TRUE (gate.loaded());
        gate.set ("Swing", c.swing);
        gate.set ("Shift", (float) c.rotation);
        gate.set ("Smoothness", 0.0f);
        gate.prime();

        const auto out = gate.render (constantSignal (2, 25200, level));
        expectEdges (edgesOf (gainOf (out, 0, level), c.rotation == 0 ? 0.0f : 1.0f), c.edges, 6000.0);
    }
}

//============================================================================== stereo offset
TEST (GateRender, StereoOffsetMovesTheRightChannel)
{
    // Pattern 16/5/0: ...x..x..x..x..x (steps 3, 6, 9, 12, 15). The right channel plays step +
    // offset truncated (mod 16) when the offset is above 0.1: 0.05 and 0.5 play the same step,
    // 1.0 one step later in the pattern (so it opens a step earlier), 3.7 three steps.
    struct Case
    {
        float width;
        std::vector<ExpectedEdge> right; // empty: the right channel equals the left
    };

    const Case cases[] = {
        { 0.05f, {} },
        { 0.5f, {} },
        { 1.0f, { { 2.0, true }, { 2.9, false }, { 5.0, true }, { 5.9, false } } },
        { 3.7f, { { 0.0, true }, { 0.9, false }, { 3.0, true }, { 3.9, false }, { 6.0, true }, { 6.9, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("offset " + juce::String (c.width));
        HostedGate gate;
        ASSERT_TRUE (gate.loaded());
        gate.set ("Density", 5.0f);
        gate.set ("Stereo Offset", c.width);
        gate.set ("Smoothness", 0.0f);
        gate.prime();

        const auto out = gate.render (constantSignal (2, 43200, level));
        expectEdges (edgesOf (gainOf (out, 0, level), 0.0f), { { 3.0, true }, { 3.9, false }, { 6.0, true }, { 6.9, false } }, 6000.0);

        if (c.right.empty())
            EXPECT_EQ (channel (out, 1), channel (out, 0));
        else
            expectEdges (edgesOf (gainOf (out, 1, level), 0.0f), c.right, 6000.0);
    }
}

//============================================================================== mix and mono
TEST (GateRender, MixZeroPassesTheInputBitForBit)
{
    // Noise (no negative zeros), chaos 1 with swing, offset and notes: the dry part is the input
    // times 1, the wet part times 0.
    HostedGate gate;
    ASSERT_TRUE (gate.loaded());
    gate.set ("Mix", 0.0f);
    gate.set ("Chaos", 1.0f);
    gate.set ("Swing", 0.7f);
    gate.set ("Stereo Offset", 2.5f);

    juce::Random random (17);
    juce::AudioBuffer<float> input (2, 48000 * 6);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, random.nextFloat() - 0.5f);

    const auto out = gate.render (input, { { 100, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });

    for (int ch = 0; ch < 2; ++ch)
        ASSERT_EQ (std::memcmp (out.getReadPointer (ch), input.getReadPointer (ch), sizeof (float) * (size_t) input.getNumSamples()), 0)
            << "channel " << ch;
}

TEST (GateRender, MixHalf)
{
    // out = g × 0.5 × 0.5 + 0.5 × 0.5: 0.25 while closed, 0.5 while open.
    HostedGate gate;
    ASSERT_TRUE (gate.loaded());
    gate.set ("Mix", 0.5f);
    gate.prime();

    const auto out = gate.render (constantSignal (2, 12000, level));
    EXPECT_EQ (out.getSample (0, 0), 0.25f);
    EXPECT_EQ (out.getSample (0, 3000), 0.25f);
    EXPECT_EQ (out.getSample (0, 9000), 0.5f);
    EXPECT_EQ (out.getSample (1, 9000), 0.5f);
    EXPECT_EQ (out.getSample (0, 11999), 0.25f);
}

TEST (GateRender, MonoMatchesTheLeftChannelOfStereo)
{
    // Mono in and out: inR = inL and only channel 0 is written; the stereo offset has no effect.
    HostedGate mono (48000.0, 512, 1);
    HostedGate stereo;
    ASSERT_TRUE (mono.loaded() && stereo.loaded());

    for (auto* gate : { &mono, &stereo })
    {
        gate->set ("Stereo Offset", 3.7f);
        gate->set ("Swing", 0.4f);
        gate->set ("Density", 5.0f);
        gate->prime();
    }

    const auto monoOut = mono.render (constantSignal (1, 30000, level));
    const auto stereoOut = stereo.render (constantSignal (2, 30000, level));

    ASSERT_EQ (monoOut.getNumChannels(), 1);
    EXPECT_EQ (channel (monoOut, 0), channel (stereoOut, 0));
    EXPECT_NE (channel (stereoOut, 1), channel (stereoOut, 0));
}

//============================================================================== sample rates
TEST (GateRender, RatesItDoesNotPlayAtPassTheAudioThrough)
{
    // The gate plays at sample rates above 0 up to 1,536,000 Hz. A host that sets up processing at
    // any other rate gets its audio back unchanged, even with a note held, and the next set-up at a
    // sensible rate plays the default timeline again: step 0 closed, step 1 opening at 6,000.
    const double rates[] = { -48000.0, 0.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), 3.0e9, 1.0e12 };

    for (const auto rate : rates)
    {
        SCOPED_TRACE (rate);
        HostedGate gate;
        ASSERT_TRUE (gate.loaded());

        // Released first, as a host does between set-ups: an active instance asked for the rate
        // it already has is left as it is by the framework's host.
        gate.plugin->releaseResources();
        qvtest::prepare (*gate.plugin, rate, 512);
        const auto input = constantSignal (2, 4096, level);
        const auto out = gate.render (input, { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });
        EXPECT_EQ (channel (out, 0), channel (input, 0));
        EXPECT_EQ (channel (out, 1), channel (input, 1));

        gate.plugin->releaseResources();
        qvtest::prepare (*gate.plugin, 48000.0, 512);
        const auto played = gate.render (constantSignal (2, 8000, level));
        const auto edges = edgesOf (gainOf (played, 0, level), 0.0f);
        expectEdges (edges, { { 1.0, true } }, 6000.0);
    }
}
