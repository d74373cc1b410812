// What triggers the gate, through the built bundle: the peak
// threshold, the idle hold in whole blocks, restarts on note-ons, the MIDI count (note-off below
// zero, velocity 0, controller 123, a note-on and note-off in one quiet block), zero-length
// blocks, and MIDI passing to the output unchanged.
//
// Set-up of most cases: all 16 steps active ("Density" 16) and tempo 0, so that an active gate
// holds gain 1 on step 0 and an idle one has faded to 0; the input is a quiet carrier (0.001, below
// the threshold) so that the gain shows in the output while only MIDI or a loud sample triggers.
#include "host/GateHostSupport.h"

#include <gtest/gtest.h>

using namespace qvtest::gate;
using qvtest::constantSignal;
using qvtest::TimedMidi;

namespace
{
constexpr float carrier = 0.001f;

juce::MidiMessage noteOn (int note = 60, int channel = 1, int velocity = 100)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
}

juce::MidiMessage noteOff (int note = 60, int channel = 1) { return juce::MidiMessage::noteOff (channel, note); }

/** A gate whose active state shows as gain 1 and idle as gain 0 (see the file comment). */
struct HoldingGate : HostedGate
{
    explicit HoldingGate (double sampleRate = 48000.0, int blockSize = 512) : HostedGate (sampleRate, blockSize, 2, 0.0)
    {
        if (loaded())
        {
            set ("Density", 16.0f);
            prime();
        }
    }
};

/** Index of the first sample at which out differs from in (-1 if none). */
int firstDeparture (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int from = 0)
{
    for (int i = from; i < in.getNumSamples(); ++i)
        if (out.getSample (0, i) != in.getSample (0, i))
            return i;

    return -1;
}

/** Checks that the gate is open (out == in) on [from, to) and starts to close at `to`. */
void expectActiveUntil (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int from, int to)
{
    EXPECT_EQ (firstDeparture (out, in, from), to);
    ASSERT_LT (to, out.getNumSamples());
    EXPECT_LT (out.getSample (0, to), in.getSample (0, to)) << "the gain falls from the idle block's first sample";
}
} // namespace

//============================================================================== threshold
TEST (GateTrigger, PeakThresholdIsStrictInSinglePrecision)
{
    struct Case
    {
        float level;
        bool triggers;
    };

    // The peak must exceed 0.002f: a block at exactly 0.002f does not trigger.
    const Case cases[] = { { 0.0019f, false }, { 0.002f, false }, { 0.0021f, true }, { 0.5f, true }, { -0.0021f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("level " + juce::String (c.level, 6));
        HoldingGate gate;
        ASSERT_TRUE (gate.loaded());

        const auto input = constantSignal (2, 4096, c.level);
        const auto out = gate.render (input);

        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (0, i), c.triggers ? c.level : 0.0f) << i;
    }
}

TEST (GateTrigger, ASingleLoudSampleTriggersItsWholeBlock)
{
    // The sample at 5,000 lies in the block 4,608..5,119: the restart acts from 4,608 on.
    HoldingGate gate;
    ASSERT_TRUE (gate.loaded());

    auto input = constantSignal (2, 12000, carrier);
    input.setSample (0, 5000, 0.5f);
    const auto out = gate.render (input);

    for (int i = 0; i < 4608; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;

    EXPECT_EQ (firstDeparture (out, input, 4608), -1) << "active (gain 1) from the block's first sample";
}

//============================================================================== idle hold
TEST (GateTrigger, IdleHoldCountsWholeBlocks)
{
    // Block 0 holds a loud sample; every later block is silent (the carrier). Silent block j
    // (counting from 1) brings the count to j × block size; the first with a count above half the
    // sample rate runs idle: j = floor (sampleRate / 2 / block) + 1, starting at sample j × block.
    struct Case
    {
        double sampleRate;
        int blockSize;
        int idleBlock;
    };

    const Case cases[] = {
        { 48000.0, 512, 47 }, // 46 blocks = 23,552 still active; the 47th (24,064) idle
        { 48000.0, 480, 51 }, // 50 blocks = 24,000 is not above 24,000
        { 48000.0, 64, 376 },
        { 44100.0, 512, 44 },
        { 44100.0, 100, 221 },
        { 96000.0, 1024, 47 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, blocks of " + juce::String (c.blockSize));
        HoldingGate gate (c.sampleRate, c.blockSize);
        ASSERT_TRUE (gate.loaded());

        auto input = constantSignal (2, (c.idleBlock + 3) * c.blockSize, carrier);
        input.setSample (1, 0, 0.5f);
        const auto out = gate.render (input);

        EXPECT_EQ (out.getSample (1, 0), 0.5f);
        expectActiveUntil (out, input, 1, c.idleBlock * c.blockSize);
    }
}

//============================================================================== MIDI
TEST (GateTrigger, NoteOnWhileActiveRestartsThePattern)
{
    // Default pattern at 120 BPM, a held note from sample 0. A second note-on on the last sample of
    // block 15 (8,191) restarts the pattern from the block's first sample (7,680): the gains jump to
    // the rest of step 0 at once, and step 1 opens again 6,000 samples later.
    HostedGate gate;
    ASSERT_TRUE (gate.loaded());

    const auto input = constantSignal (2, 20000, carrier);
    const auto out = gate.render (input, { { 0, noteOn (60) }, { 8191, noteOn (64) } });
    const auto g = gainOf (out, 0, carrier);

    const auto edges = edgesOf (g, 0.0f);
    ASSERT_GE (edges.size(), 3u);
    EXPECT_NEAR (edges[0].sample, 6000, 1);
    EXPECT_EQ (out.getSample (0, 7679), carrier) << "step 1 open before the restart";
    EXPECT_EQ (out.getSample (0, 7680), 0.0f) << "restart: gains at step 0's level at once";
    EXPECT_EQ (edges[1].sample, 7680);
    EXPECT_FALSE (edges[1].rising);
    EXPECT_NEAR (edges[2].sample, 7680 + 6000, 1);
    EXPECT_TRUE (edges[2].rising);
}

TEST (GateTrigger, MidiCounting)
{
    // Blocks of 512. Each case's events, then the block whose start the gate opens at and the
    // block whose start it goes idle at (47 silent blocks after the count reached 0, the block
    // of that event counting as the first).
    struct Case
    {
        const char* name;
        std::vector<TimedMidi> midi;
        int activeFromBlock;
        int idleFromBlock;
    };

    const Case cases[] = {
        // A note-off with no note held leaves the count at 0, so the later note-on counts 1.
        { "note-off below zero", { { 512, noteOff (60) }, { 1536, noteOn (60) }, { 2560, noteOff (60) } }, 3, 5 + 46 },
        // A note-on with velocity 0 counts as a note-off.
        { "velocity 0", { { 1536, noteOn (60) }, { 2600, noteOn (60, 1, 0) } }, 3, 5 + 46 },
        // Two notes held; controller 123 (any channel) clears the count.
        { "controller 123", { { 1536, noteOn (60) }, { 1540, noteOn (62, 2) }, { 2600, juce::MidiMessage::controllerEvent (7, 123, 0) } }, 3, 5 + 46 },
        // Two notes, released one by one: idle only after the second.
        { "two notes", { { 1536, noteOn (60) }, { 1540, noteOn (62) }, { 2600, noteOff (60) }, { 5200, noteOff (62) } }, 3, 10 + 46 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HoldingGate gate;
        ASSERT_TRUE (gate.loaded());

        const auto input = constantSignal (2, (c.idleFromBlock + 3) * 512, carrier);
        const auto out = gate.render (input, c.midi);

        for (int i = 0; i < c.activeFromBlock * 512; ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f) << "idle before the note, sample " << i;

        expectActiveUntil (out, input, c.activeFromBlock * 512, c.idleFromBlock * 512);
    }
}

TEST (GateTrigger, NoteOnAndOffInOneQuietBlockNeitherStartsNorRestarts)
{
    {
        SCOPED_TRACE ("idle gate stays idle");
        HoldingGate gate;
        ASSERT_TRUE (gate.loaded());
        const auto input = constantSignal (2, 4096, carrier);
        const auto out = gate.render (input, { { 600, noteOn (60) }, { 700, noteOff (60) } });

        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (0, i), 0.0f) << i;
    }

    {
        SCOPED_TRACE ("active gate is not restarted and its hold goes on");
        HoldingGate gate;
        ASSERT_TRUE (gate.loaded());
        auto input = constantSignal (2, 50 * 512, carrier);
        input.setSample (0, 0, 0.5f);
        const auto out = gate.render (input, { { 13 * 512 + 10, noteOn (60) }, { 13 * 512 + 20, noteOff (60) } });
        expectActiveUntil (out, input, 1, 47 * 512);
    }

    {
        SCOPED_TRACE ("default pattern: no restart in step 1");
        HostedGate gate;
        ASSERT_TRUE (gate.loaded());
        auto input = constantSignal (2, 12000, carrier);
        input.setSample (0, 0, 0.5f);
        const auto out = gate.render (input, { { 13 * 512 + 10, noteOn (60) }, { 13 * 512 + 20, noteOff (60) } });
        const auto edges = edgesOf (gainOf (out, 1, carrier), 0.0f);
        ASSERT_EQ (edges.size(), 2u);
        EXPECT_NEAR (edges[0].sample, 6000, 1);
        EXPECT_NEAR (edges[1].sample, 11400, 1);
    }
}

//============================================================================== zero-length blocks
TEST (GateTrigger, ZeroLengthBlocks)
{
    // Zero-length blocks between others change nothing in the audio...
    HostedGate plain, interleaved;
    ASSERT_TRUE (plain.loaded() && interleaved.loaded());

    const auto input = constantSignal (2, 20 * 512, 0.5f);
    const auto reference = plain.render (input);

    std::vector<Block> blocks;

    for (int b = 0; b < 20; ++b)
    {
        blocks.push_back ({ 0, {} });
        blocks.push_back ({ 512, {} });

        if (b % 3 == 0)
            blocks.push_back ({ 0, {} });
    }

    const auto out = interleaved.renderBlocks (input, blocks);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (channel (out, ch), channel (reference, ch)) << "channel " << ch;

    // ...but their MIDI counts: a note-on in a zero-length block at 7,680 restarts the pattern.
    HostedGate gate;
    ASSERT_TRUE (gate.loaded());
    auto quiet = constantSignal (2, 15 * 512 + 8000, carrier);
    quiet.setSample (0, 0, 0.5f);

    std::vector<Block> schedule;

    for (int b = 0; b < 15; ++b)
        schedule.push_back ({ 512, {} });

    schedule.push_back ({ 0, { { 0, noteOn (60) } } });

    for (int b = 0; b < 16; ++b)
        schedule.push_back ({ 500, {} });

    const auto restarted = gate.renderBlocks (quiet, schedule);
    EXPECT_EQ (restarted.getSample (0, 7679), carrier) << "step 1 open";
    EXPECT_EQ (restarted.getSample (0, 7680), 0.0f) << "restarted on step 0 (a rest)";
    const auto edges = edgesOf (gainOf (restarted, 0, carrier), 0.0f);
    ASSERT_GE (edges.size(), 3u);
    EXPECT_NEAR (edges[2].sample, 7680 + 6000, 1);
}

//============================================================================== MIDI output
TEST (GateTrigger, MidiPassesToTheOutputUnchanged)
{
    HostedGate gate;
    ASSERT_TRUE (gate.loaded());

    const std::vector<TimedMidi> midi = {
        { 10, noteOn (60, 1, 100) },
        { 300, noteOff (60, 1) },
        { 400, juce::MidiMessage::controllerEvent (2, 7, 90) },
        { 520, juce::MidiMessage::pitchWheel (3, 12000) },
        { 700, juce::MidiMessage::controllerEvent (1, 123, 0) },
        { 900, noteOn (72, 16, 1) },
        { 1000, juce::MidiMessage::channelPressureChange (4, 77) },
        { 1100, juce::MidiMessage::aftertouchChange (5, 64, 33) },
        { 1300, noteOn (61, 9, 127) },
        { 1700, noteOff (61, 9) },
        { 1800, noteOff (72, 16) },
    };

    std::vector<TimedMidi> midiOut;
    gate.render (constantSignal (2, 4096, 0.1f), midi, &midiOut);

    ASSERT_EQ (midiOut.size(), midi.size());

    for (size_t k = 0; k < midi.size(); ++k)
    {
        EXPECT_EQ (midiOut[k].sample, midi[k].sample) << "event " << k;
        EXPECT_EQ (midiOut[k].message.getDescription(), midi[k].message.getDescription()) << "event " << k;
        EXPECT_EQ (juce::MemoryBlock (midiOut[k].message.getRawData(), (size_t) midiOut[k].message.getRawDataSize()),
            juce::MemoryBlock (midi[k].message.getRawData(), (size_t) midi[k].message.getRawDataSize()))
            << "event " << k << ": " << midi[k].message.getDescription();
    }
}
