// The randomiser: the order of its draws, the values it leaves in the parameters and the pattern,
// what the host hears of it, and its hand-over to a running audio thread.
#include "engine/ProcessorTestAccess.h"
#include "engine/Randomiser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Processor = QuorvaneZorvGateAudioProcessor;
using qvtest::setValue;
using qvtest::valueOf;

int intValueOf (Processor& p, const char* id) { return juce::roundToInt (valueOf (p, id)); }

struct Snapshot
{
    std::array<float, 9> values {};
    std::vector<float> velocities;

    bool operator== (const Snapshot& o) const { return values == o.values && velocities == o.velocities; }
};

Snapshot snapshot (Processor& p)
{
    Snapshot s;
    for (size_t i = 0; i < 9; ++i)
        s.values[i] = valueOf (p, qvzorv::ParamIDs::all[i]);
    s.velocities = p.copyStepVelocities();
    return s;
}
} // namespace

TEST (Randomiser, DrawsInTheDocumentedOrder)
{
    // A second generator with the same seed walks the draw table by hand: steps, pulses, rotation,
    // swing, chance, glitch (only when chance > 0.6), rate, smooth, mix, width, 32 velocities.
    bool sawGlitchDrawn = false, sawGlitchSkipped = false;

    for (juce::int64 seed = 1; seed <= 200; ++seed)
    {
        juce::Random drawn (seed), reference (seed);
        const auto s = qvzorv::drawRandomSettings (drawn);

        const auto steps = reference.nextInt (30) + 2;
        EXPECT_EQ (s.steps, steps);
        EXPECT_EQ (s.pulses, reference.nextInt (steps) + 1);
        EXPECT_EQ (s.rotation, reference.nextInt (32) - 16);
        EXPECT_EQ (s.swing, reference.nextFloat() * 0.4f);

        if (reference.nextFloat() > 0.6f)
        {
            sawGlitchDrawn = true;
            EXPECT_EQ (s.glitch, reference.nextFloat() * 0.4f);
        }
        else
        {
            sawGlitchSkipped = true;
            EXPECT_EQ (s.glitch, 0.0f);
        }

        EXPECT_EQ (s.rate, reference.nextInt (4));
        EXPECT_EQ (s.smooth, reference.nextFloat() * 100.0f);
        EXPECT_EQ (s.mix, reference.nextFloat() * 0.5f + 0.5f);
        EXPECT_EQ (s.width, reference.nextFloat() * 8.0f);

        for (const auto v : s.velocities)
            EXPECT_EQ (v, reference.nextFloat() * 0.4f + 0.6f);

        // Nothing more was drawn than the table lists.
        EXPECT_EQ (drawn.nextInt(), reference.nextInt());
    }

    EXPECT_TRUE (sawGlitchDrawn);
    EXPECT_TRUE (sawGlitchSkipped);
}

TEST (Randomiser, LeavesEveryValueInItsRangeAndThePatternInStep)
{
    // Bounds after the snap to each parameter's grid: steps 2..31, pulses 1..steps, rotation
    // -16..15, rate 0..3, swing and glitch 0..0.4, smooth 0..100, mix 0.5..1, width 0..8 (a drawn
    // value just below a bound may snap onto it); velocities 0.6 up to below 1.
    Processor processor;
    int glitchZero = 0;
    constexpr int calls = 1000;

    for (int call = 0; call < calls; ++call)
    {
        processor.randomizeParameters();

        const auto steps = intValueOf (processor, "steps");
        const auto pulses = intValueOf (processor, "pulses");
        const auto rotation = intValueOf (processor, "rotation");
        ASSERT_GE (steps, 2);
        ASSERT_LE (steps, 31);
        ASSERT_GE (pulses, 1);
        ASSERT_LE (pulses, steps);
        ASSERT_GE (rotation, -16);
        ASSERT_LE (rotation, 15);
        ASSERT_GE (intValueOf (processor, "rate"), 0);
        ASSERT_LE (intValueOf (processor, "rate"), 3);

        for (const auto& [id, low, high] : { std::tuple { "swing", 0.0f, 0.4f }, std::tuple { "glitch", 0.0f, 0.4f },
                                             std::tuple { "smooth", 0.0f, 100.0f }, std::tuple { "mix", 0.5f, 1.0f },
                                             std::tuple { "width", 0.0f, 8.0f } })
        {
            ASSERT_GE (valueOf (processor, id), low) << id;
            ASSERT_LE (valueOf (processor, id), high + 1.0e-5f) << id;
        }

        glitchZero += valueOf (processor, "glitch") == 0.0f ? 1 : 0;

        const auto velocities = processor.copyStepVelocities();
        ASSERT_EQ (velocities.size(), 32u);

        for (const auto v : velocities)
        {
            ASSERT_GE (v, 0.6f);
            ASSERT_LT (v, 1.0f);
        }

        // The pattern was regenerated from the values the parameters now hold, so block
        // processing finds nothing changed; step 0 plays at its new velocity whatever the mask
        // says, every other step follows the mask.
        const auto remembered = processor.getRememberedPatternArguments();
        ASSERT_EQ (remembered, (std::array<int, 3> { steps, pulses, rotation }));

        const auto pattern = processor.copyPattern();
        const auto mask = makeEuclideanPattern (steps, pulses, rotation);
        ASSERT_EQ (pattern.size(), static_cast<size_t> (steps));
        ASSERT_EQ (pattern[0], velocities[0]);

        for (size_t i = 1; i < pattern.size(); ++i)
            ASSERT_EQ (pattern[i], mask[i] > 0.5f ? velocities[i] : 0.0f) << "step " << i;
    }

    // Glitch is 0 when the chance draw is at most 0.6, and when a drawn glitch below 0.005 snaps
    // to 0: p = 0.6 + 0.4 * 0.0125 = 0.605. Over 1000 calls that is 605 with a standard
    // deviation of about 15.5; the bounds lie more than six deviations away.
    EXPECT_GT (glitchZero, 510);
    EXPECT_LT (glitchZero, 700);
}

TEST (Randomiser, StepZeroPlaysUntilTheNextRegeneration)
{
    // With rotation 0 and fewer pulses than steps the mask always rests on step 0, so look for
    // such a draw; the forced step lasts only until the pattern is regenerated.
    Processor processor;

    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        processor.randomizeParameters();
        const auto [steps, pulses, rotation] = processor.getRememberedPatternArguments();

        if (makeEuclideanPattern (steps, pulses, rotation)[0] > 0.5f)
            continue;

        const auto velocity0 = processor.copyStepVelocities()[0];
        EXPECT_EQ (processor.copyPattern()[0], velocity0);

        processor.updatePattern (steps, pulses, rotation == 0 ? 1 : 0);
        processor.updatePattern (steps, pulses, rotation);
        EXPECT_EQ (processor.copyPattern()[0], 0.0f);
        return;
    }

    FAIL() << "no draw left step 0 at rest";
}

TEST (Randomiser, TellsTheHostOfAllNineChangesInOrder)
{
    struct Recorder final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { indices.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<int> indices;
    };

    Processor processor;
    Recorder recorder;
    processor.addListener (&recorder);
    processor.randomizeParameters();
    processor.removeListener (&recorder);

    // The host's indices follow the layout: steps, pulses, rotation, swing, glitch, rate, smooth,
    // mix, width.
    EXPECT_EQ (recorder.indices, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST (Randomiser, TwoCallsGiveDifferentSettings)
{
    Processor processor;
    processor.randomizeParameters();
    const auto first = snapshot (processor);
    processor.randomizeParameters();
    EXPECT_FALSE (snapshot (processor) == first);
}

TEST (RandomiserConcurrency, RandomisesWhileTheAudioThreadPlays)
{
    // The audio thread runs blocks (taking the pattern with its try-lock) while the message thread
    // randomises and copies the pattern for the display, and a host thread saves and restores the
    // state chunk. ThreadSanitizer reports any access outside the hand-over rules.
    Processor processor;
    processor.prepareToPlay (48000.0, 128);

    std::atomic<bool> running { true };
    std::atomic<int> audioBlocks { 0 }, hostRounds { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

        while (running)
        {
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            processor.processBlock (buffer, midi);
            ++audioBlocks;
        }
    });

    std::thread host ([&]
    {
        while (running)
        {
            juce::MemoryBlock chunk;
            processor.getStateInformation (chunk);
            processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
            ++hostRounds;
        }
    });

    while (audioBlocks == 0 || hostRounds == 0)
        std::this_thread::yield();

    for (int i = 0; i < 2000; ++i)
    {
        processor.randomizeParameters();
        const auto pattern = processor.copyPattern();
        ASSERT_GE (pattern.size(), 2u);
        ASSERT_LE (pattern.size(), 32u);
    }

    running = false;
    audio.join();
    host.join();
    EXPECT_GT (audioBlocks.load(), 1);
    EXPECT_GT (hostRounds.load(), 1);
}
