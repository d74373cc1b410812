// The audio thread's real-time rules: processBlock
// allocates nothing, in any state and also in a block that regenerates the pattern, and it never
// waits for the message thread, which edits steps, regenerates and randomises concurrently.
// The allocation counter is the engine test binary's replacement of operator new / delete (and of
// malloc where no sanitizer owns it): AllocationCounter.cpp. The suite whose name contains
// "Concurren" also runs under ThreadSanitizer (the tsan flavour of scripts/test.sh).
#include "engine/AllocationCounter.h"
#include "engine/GateEngineHarness.h"
#include "engine/GlitchRepeater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{
using qvtest::GateEngine;
using qvtest::ScopedAllocationCounter;
using Access = ProcessorTestAccess;

/** Processes one block of `input` under an allocation counter; returns the allocations seen. */
long allocationsOfBlock (QuorvaneZorvGateAudioProcessor& processor, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    // The counter lives only around processBlock, so the count holds the block's own allocations
    // and frees and nothing from setting up the buffer or MIDI.
    ScopedAllocationCounter counter;
    processor.processBlock (block, midi);
    // Allocations and frees are summed, so a block that only frees memory fails the zero checks as
    // well.
    return counter.allocations() + counter.deallocations();
}

// Fills every channel with uniform noise in [-level, level); with level 0.5, nextFloat 0.75 gives
// 0.25.
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random, float level)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * level);
}
} // namespace

TEST (GateRealTime, TheCounterSeesAllocations)
{
    // The pointers escape through a volatile, so the compiler cannot elide the allocations.
    static void* volatile escape = nullptr;
    // newCount covers the std::vector alone; mallocCount is what the HeapBlock adds on top of it.
    long newCount = 0, mallocCount = 0, frees = 0;
    {
        ScopedAllocationCounter counter;
        {
            std::vector<float> v (100);
            escape = v.data();
        }
        // Read before the HeapBlock scope so that the later difference isolates its allocation.
        newCount = counter.allocations();

        {
            juce::HeapBlock<float> block (64); // the framework's own buffers use malloc
            escape = block.get();
        }
        mallocCount = counter.allocations() - newCount;
        frees = counter.deallocations();
    }

    EXPECT_GE (newCount, 1);
    EXPECT_GE (frees, 1);

    // Only checked where the counter replaces malloc; under a sanitizer the HeapBlock's malloc may
    // go uncounted.
    if (qvtest::countsMalloc())
        EXPECT_GE (mallocCount, 1);

    // Another thread's allocations are not counted here.
    ScopedAllocationCounter counter;
    // The vector is made on the new thread, so this thread's counter sees at most the thread
    // object's own bookkeeping, hence the bound of 2.
    std::thread ([]
        {
        std::vector<int> v (1000);
        escape = v.data(); })
        .join();
    EXPECT_LE (counter.allocations(), 2); // std::thread's own state, made on this thread
}

TEST (GateRealTime, ProcessBlockAllocatesNothingInAnyState)
{
    // A fresh thread: its first block also creates the thread-local generator.
    std::thread ([]
        {
        struct Case
        {
            const char* name;
            int blockSize;
            int channels;
            std::function<void (GateEngine&)> setUp;
        };

        // Every case but "idle" is triggered by note-ons; "active, held note" needs no set-up
        // because that flag alone makes it differ from idle.
        const Case cases[] = {
            { "idle", 512, 2, [] (GateEngine&) {} },
            { "active, held note", 512, 2, [] (GateEngine&) {} },
            { "chaos 1, offset, swing", 512, 2, [] (GateEngine& e) { e.set ("glitch", 1.0f); e.set ("width", 3.7f); e.set ("swing", 0.6f); } },
            { "mono, chaos 1", 64, 1, [] (GateEngine& e) { e.set ("glitch", 1.0f); } },
            { "large blocks", 4096, 2, [] (GateEngine& e) { e.set ("glitch", 1.0f); } },
            { "no position", 256, 2, [] (GateEngine& e) { e.playHead.providePosition = false; } },
            { "no play head", 256, 2, [] (GateEngine& e) { e.processor.setPlayHead (nullptr); } },
        };

        for (const auto& c : cases)
        {
            // Reseeding for each case makes the glitch choices repeatable, so a failing block
            // number reproduces.
            qvzorv::glitch::reseedThreadGeneratorForTesting (5);
            GateEngine engine (48000.0, c.blockSize, c.channels);
            c.setUp (engine);
            juce::Random random (1);
            juce::AudioBuffer<float> block (c.channels, c.blockSize);
            juce::MidiBuffer midi;
            // The idle case gets no note-ons and near-silent input at 0.001, which keeps the gate
            // in its untriggered path.
            const bool triggered = std::string (c.name) != "idle";

            for (int b = 0; b < 400; ++b)
            {
                fillNoise (block, random, triggered ? 0.5f : 0.001f);
                midi.clear();

                // A note-on every 50 blocks cycles through all 16 MIDI channels at a varying
                // offset, e.g. b = 100 with 64-sample blocks is channel 5 at sample 36.
                if (triggered && b % 50 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1 + b % 16, 60, (juce::uint8) 90), b % c.blockSize);

                // Note-offs arrive in every case, idle included, halfway between the note-ons.
                if (b % 50 == 25)
                    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);

                // Controller 123 (all notes off) on channel 3 every 97 blocks, so it lands at
                // blocks 0, 97, 194 and so on, out of step with the notes.
                if (b % 97 == 0)
                    midi.addEvent (juce::MidiMessage::controllerEvent (3, 123, 0), 1);

                // ASSERT stops the case at the first allocating block and names the case and the
                // block.
                ASSERT_EQ (allocationsOfBlock (engine.processor, block, midi), 0) << c.name << ", block " << b;
            }
        } })
        .join();
}

TEST (GateRealTime, BlocksThatRegenerateOrResmoothAllocateNothing)
{
    GateEngine engine;
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (2);

    for (int b = 0; b < 300; ++b)
    {
        // Outside the counted block, as the host does: steps, pulses, rotation and smoothing change.
        engine.set ("steps", (float) (2 + random.nextInt (31)));
        engine.set ("pulses", (float) random.nextInt (33));
        engine.set ("rotation", (float) (random.nextInt (33) - 16));
        engine.set ("smooth", random.nextFloat() * 200.0f);
        engine.set ("rate", (float) random.nextInt (4));
        fillNoise (block, random, 0.5f);

        // Later draws can clamp to the arguments already remembered, so only block 0 is required
        // to regenerate.
        const auto before = engine.processor.getRememberedPatternArguments();
        ASSERT_EQ (allocationsOfBlock (engine.processor, block, midi), 0) << "block " << b;
        const auto after = engine.processor.getRememberedPatternArguments();

        if (b == 0)
            EXPECT_NE (before, after) << "the first block regenerates";
    }

    // Zero-length blocks and a block before prepareToPlay.
    juce::AudioBuffer<float> empty (2, 0);
    // A two-channel buffer of zero samples.
    EXPECT_EQ (allocationsOfBlock (engine.processor, empty, midi), 0);

    QuorvaneZorvGateAudioProcessor unprepared;
    // The unprepared processor gets the full 512-sample block, so its pass-through path is counted
    // too.
    EXPECT_EQ (allocationsOfBlock (unprepared, block, midi), 0);
}

//============================================================================== concurrency
TEST (GateConcurrency, AudioThreadNeverWaitsForThePatternLock)
{
    GateEngine engine;
    // Taken before the lock is held, so the audio thread already holds a 16-step pattern.
    engine.block (512, 0.5f);

    std::promise<void> released;
    auto releasedFuture = released.get_future();
    // The handshake makes sure the steps change and the audio blocks start only after the lock is
    // held; otherwise they could take the 7-step pattern first.
    std::atomic<bool> lockHeld{ false };

    // The message thread holds the pattern data (as in an edit), and keeps it until told.
    std::thread messageThread ([&]
        {
        const juce::SpinLock::ScopedLockType hold (Access::patternLock (engine.processor));
        lockHeld = true;
        releasedFuture.wait(); });

    while (! lockHeld)
        std::this_thread::yield();

    engine.set ("steps", 7.0f);
    // Running the blocks on their own thread turns a wait on the spin lock into a timeout here
    // instead of a hung test.
    auto audio = std::async (std::launch::async, [&]
        {
        for (int b = 0; b < 100; ++b)
            engine.block (512, 0.5f);

        return Access::blockPattern (engine.processor).size(); });

    const auto finished = audio.wait_for (std::chrono::seconds (60)) == std::future_status::ready;
    // Released whatever the outcome, so the message thread can be joined and a waiting audio
    // thread can finish.
    released.set_value();
    messageThread.join();

    ASSERT_TRUE (finished) << "the audio thread waited for the lock";
    EXPECT_EQ (audio.get(), 16u) << "it played on with the pattern it had";

    // With the lock free, one block is enough to take the 7-step pattern.
    engine.block (512, 0.5f);
    EXPECT_EQ (Access::blockPattern (engine.processor).size(), 7u);
}

TEST (GateConcurrency, MessageThreadEditsAndRandomisesWhileTheAudioThreadPlays)
{
    GateEngine engine;
    engine.set ("glitch", 0.5f);
    engine.set ("width", 1.5f);

    std::atomic<bool> stop{ false };
    std::atomic<long> audioAllocations{ 0 };
    std::atomic<int> audioBlocks{ 0 };
    std::atomic<int> badBlocks{ 0 };

    std::thread audioThread ([&]
        {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (9);

        // The loop ends only once stop is set and 200 blocks are done, so the count checked after
        // the join holds even on a slow machine.
        while (! stop || audioBlocks < 200)
        {
            fillNoise (block, random, 0.5f);
            midi.clear();

            // A note-on every 40 blocks keeps the gate triggered while the patterns change under
            // it.
            if (audioBlocks % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 3);

            audioAllocations += allocationsOfBlock (engine.processor, block, midi);

            // Read on the audio thread right after its own block; size must stay in the 2 to 32
            // steps range and the step must fall inside it.
            const auto held = Access::blockPattern (engine.processor);
            const auto step = engine.processor.currentStep.load (std::memory_order_relaxed);

            if (held.size() < 2 || held.size() > 32 || step >= (int) held.size()
                || ! std::isfinite (block.getSample (0, 255)) || ! std::isfinite (block.getSample (1, 255)))
                ++badBlocks;

            ++audioBlocks;
        } });

    juce::Random random (4);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);
    int edits = 0;

    // At least 1.5 s and at least 2000 edits, cycling through six kinds of message-thread work.
    while (std::chrono::steady_clock::now() < until || edits < 2000)
    {
        switch (edits % 6)
        {
        case 0:
            // Indexes 0 to 31 cover all 32 stored velocities checked below.
            engine.processor.setStepVelocity (random.nextInt (32), random.nextFloat());
            break;
        case 1:
            engine.processor.randomizeParameters();
            break;
        case 2:
            // Calls updatePattern directly with unclamped pulses up to 32, racing the audio
            // thread's own regeneration.
            engine.processor.updatePattern (2 + random.nextInt (31), random.nextInt (33), random.nextInt (33) - 16);
            break;
        case 3:
            engine.set ("steps", (float) (2 + random.nextInt (31)));
            break;
        case 4:
            engine.set ("pulses", (float) random.nextInt (33));
            engine.set ("rotation", (float) (random.nextInt (33) - 16));
            break;
        default:
        {
            // Copies taken mid-play must still have a pattern length in range and the full 32
            // velocities.
            const auto copy = engine.processor.copyPattern();
            EXPECT_GE (copy.size(), 2u);
            EXPECT_LE (copy.size(), 32u);
            EXPECT_EQ (engine.processor.copyStepVelocities().size(), 32u);
            break;
        }
        }

        ++edits;
    }

    // Setting stop alone does not end the audio loop before its 200 blocks; join waits for both.
    stop = true;
    audioThread.join();

    EXPECT_GE (audioBlocks.load(), 200);
    EXPECT_EQ (audioAllocations.load(), 0) << "the audio thread allocated";
    EXPECT_EQ (badBlocks.load(), 0);
}
