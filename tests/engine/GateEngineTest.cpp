// Block processing at engine level: what the host cannot see (the playing state, the
// pattern hand-off, the order of restart and regeneration) and the mends for inputs outside the
// plain rules (a block before prepareToPlay, tempos and positions that are not finite or absurd,
// non-finite input samples). The audible behaviour is tested through the bundle in
// tests/host/GateRenderTest.cpp.
#include "engine/GateEngineHarness.h"
#include "engine/GlitchRepeater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using qvtest::EngineMidi;
using qvtest::GateEngine;
using Access = ProcessorTestAccess;

juce::MidiMessage noteOn (int note = 60) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }

constexpr auto infinity = std::numeric_limits<double>::infinity();
constexpr auto notANumber = std::numeric_limits<double>::quiet_NaN();

/** First sample at or after `from` whose output differs from out[from − 1]. */
int firstChange (const juce::AudioBuffer<float>& out, int channel, int from)
{
    for (int i = from; i < out.getNumSamples(); ++i)
        if (out.getSample (channel, i) != out.getSample (channel, i - 1))
            return i;

    return -1;
}

void expectPlayingStateFinite (QuorvaneZorvGateAudioProcessor& p)
{
    EXPECT_TRUE (std::isfinite (Access::gainLeft (p).getCurrentValue()));
    EXPECT_TRUE (std::isfinite (Access::gainLeft (p).getTargetValue()));
    EXPECT_TRUE (std::isfinite (Access::gainRight (p).getCurrentValue()));
    EXPECT_TRUE (std::isfinite (Access::gainRight (p).getTargetValue()));
    EXPECT_TRUE (std::isfinite (Access::beatPosition (p)));
    EXPECT_TRUE (std::isfinite (Access::lastSmoothingMs (p)));

    const auto length = Access::history (p).getNumSamples();
    EXPECT_GE (Access::historyWritePos (p), 0);
    EXPECT_LT (Access::historyWritePos (p), length);
    EXPECT_GE (Access::glitchPos (p), 0);
    EXPECT_LE (Access::glitchLength (p), length);
    EXPECT_LE (Access::glitchCountdown (p), 7 * length);
}
} // namespace

TEST (GateEngine, BlockBeforePrepareToPlayPassesThrough)
{
    QuorvaneZorvGateAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 256);

    for (int i = 0; i < 256; ++i)
    {
        buffer.setSample (0, i, 0.5f);
        buffer.setSample (1, i, -0.25f);
    }

    juce::MidiBuffer midi;
    midi.addEvent (noteOn(), 0);
    processor.processBlock (buffer, midi);

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), 0.5f);
        ASSERT_EQ (buffer.getSample (1, i), -0.25f);
    }

    EXPECT_EQ (Access::heldNotes (processor), 0) << "nothing moves before prepareToPlay";
    EXPECT_FALSE (Access::gateActive (processor));
    EXPECT_EQ (processor.currentStep.load(), -1);
    EXPECT_EQ (midi.getNumEvents(), 1);
}

TEST (GateEngine, PatternArgumentsAreClampedAndRegeneratedOnChange)
{
    GateEngine engine;
    engine.set ("steps", 12.0f);
    engine.set ("pulses", 20.0f);
    engine.block (64, 0.0f);

    // pulses 20 with 12 steps plays as pulses 12: updatePattern received 12.
    EXPECT_EQ (engine.processor.getRememberedPatternArguments(), (std::array<int, 3>{ 12, 12, 0 }));
    EXPECT_EQ (Access::blockPattern (engine.processor), std::vector<float> (12, 1.0f));
}

TEST (GateEngine, RestartTakesTheFirstEntryBeforeTheBlocksRegeneration)
{
    // 16/8/0 has a rest on step 0; rotation 1 makes step 0 active. The block that restarts and
    // changes the rotation takes the old first entry (0) at once, then ramps to the new one.
    GateEngine engine;
    engine.set ("rotation", 1.0f);
    const auto out = engine.block (8, 0.5f);

    EXPECT_FLOAT_EQ (out.getSample (0, 0), 0.5f * (1.0f / 479.0f));
    EXPECT_FLOAT_EQ (out.getSample (0, 7), 0.5f * (8.0f / 479.0f));
    EXPECT_EQ (engine.processor.getRememberedPatternArguments(), (std::array<int, 3>{ 16, 8, 1 }));
}

TEST (GateEngine, RestartTakesTheSharedPatternsFirstEntryAsItIsNow)
{
    GateEngine engine;
    engine.processor.setStepVelocity (0, 0.7f); // a rest drawn above 0 plays at the drawn level
    const auto out = engine.block (16, 0.5f);

    EXPECT_EQ (Access::gainLeft (engine.processor).getTargetValue(), 0.7f);
    EXPECT_EQ (out.getSample (0, 0), 0.7f * 0.5f);
    EXPECT_EQ (out.getSample (1, 15), 0.7f * 0.5f);
}

TEST (GateEngine, AFailedHandOffPlaysThePatternItHolds)
{
    GateEngine engine;
    engine.block (512, 0.5f); // active, 16-step pattern taken
    ASSERT_EQ (Access::blockPattern (engine.processor).size(), 16u);

    engine.set ("steps", 5.0f);
    {
        // The message thread holds the pattern (here: this thread; the try-lock fails all the same).
        const juce::SpinLock::ScopedLockType hold (Access::patternLock (engine.processor));
        int highest = 0;

        for (int b = 0; b < 200; ++b) // 100,000 samples: more than 16 steps of 6,000
        {
            engine.block (500, 0.5f);
            highest = std::max (highest, engine.processor.currentStep.load());
        }

        EXPECT_EQ (Access::blockPattern (engine.processor).size(), 16u) << "the block plays on with what it has";
        EXPECT_EQ (highest, 15) << "the step index wraps at the held pattern's length, not at the new steps";
    }

    engine.block (512, 0.5f);
    EXPECT_EQ (Access::blockPattern (engine.processor).size(), 5u) << "the next block takes the new pattern";
    EXPECT_EQ (engine.processor.getRememberedPatternArguments(), (std::array<int, 3>{ 5, 5, 0 }));
    EXPECT_LT (engine.processor.currentStep.load(), 5);
}

TEST (GateEngine, CurrentStepIsStoredOncePerBlockWithTheLastSamplesStep)
{
    GateEngine engine;
    EXPECT_EQ (engine.processor.currentStep.load(), -1);

    engine.block (5000, 0.5f); // last sample: p = 4999 × 4 × 2 / 48000 ≈ 0.83, step 0
    EXPECT_EQ (engine.processor.currentStep.load(), 0);
    engine.block (6000, 0.5f); // last sample: p ≈ 1.83, step 1
    EXPECT_EQ (engine.processor.currentStep.load(), 1);

    engine.block (0, 0.5f);
    EXPECT_EQ (engine.processor.currentStep.load(), 1) << "a zero-length block leaves it";

    Access::silentSamples (engine.processor) = 24000;
    engine.block (1, 0.0f); // idle
    EXPECT_EQ (engine.processor.currentStep.load(), -1);
}

TEST (GateEngine, ZeroLengthBlockStillCountsTriggersAndSmooths)
{
    GateEngine engine;
    engine.set ("smooth", 50.0f);
    engine.block (0, 0.0f, { { 0, noteOn() } });

    EXPECT_EQ (Access::heldNotes (engine.processor), 1);
    EXPECT_TRUE (Access::gateActive (engine.processor));
    EXPECT_EQ (Access::lastSmoothingMs (engine.processor), 50.0f);
    EXPECT_EQ (engine.processor.currentStep.load(), -1) << "no sample: currentStep keeps its value";
}

TEST (GateEngine, SmoothingIsReappliedOnlyBeyondATenthOfAMillisecond)
{
    GateEngine engine;
    struct Step
    {
        float smooth;
        float expectedLast;
    };
    // A slow sweep re-applies the ramp each time the value has moved more than 0.1 ms from the one
    // last applied, not from the previous block's.
    const Step sweep[] = { { 10.06f, 10.0f }, { 10.12f, 10.12f }, { 10.18f, 10.12f }, { 10.24f, 10.24f }, { 10.3f, 10.24f } };

    for (const auto& s : sweep)
    {
        engine.set ("smooth", s.smooth);
        engine.block (32, 0.0f);
        EXPECT_FLOAT_EQ (Access::lastSmoothingMs (engine.processor), s.expectedLast) << s.smooth;
    }
}

TEST (GateEngine, ATempoThatIsNotFiniteCountsAsNoTempo)
{
    for (const auto bpm : { notANumber, infinity, -infinity })
    {
        GateEngine engine;
        engine.playHead.bpm = bpm;
        const auto out = engine.render (qvtest::constant (2, 12000, 0.5f), 512);
        const auto edge = firstChange (out, 0, 1);
        EXPECT_NEAR (edge, 6000, 1) << "bpm " << bpm << ": step 1 opens as at 120 BPM";
    }
}

TEST (GateEngine, AbsurdPositionsAndTemposStayDefined)
{
    // Every one of these would be undefined behaviour in a plain int conversion of floor (p).
    const double positions[] = { 1.0e300, -1.0e300, 9.3e18, -9.3e18, 4.6116860184273879e18, 1.0e16 + 1.0,
        infinity, -infinity, notANumber, -0.5, -17.25 };

    for (const auto position : positions)
    {
        for (const auto swing : { 0.0f, 1.0f })
        {
            GateEngine engine;
            engine.set ("swing", swing);
            engine.set ("width", 3.7f);
            engine.block (16, 0.5f); // restart
            Access::beatPosition (engine.processor) = position;
            const auto out = engine.block (256, 0.5f);

            const auto step = engine.processor.currentStep.load();
            EXPECT_GE (step, 0) << position;
            EXPECT_LT (step, 16) << position;
            EXPECT_TRUE (std::isfinite (Access::gainLeft (engine.processor).getCurrentValue())) << position;
            EXPECT_TRUE (std::isfinite (out.getSample (0, 255))) << position;
        }
    }

    // -17.25 beats at sixteenths is position -69: floor -69 mod 16 = 11 (made non-negative).
    GateEngine negative;
    negative.block (16, 0.5f);
    Access::beatPosition (negative.processor) = -17.25;
    negative.playHead.bpm = 0.0;
    negative.block (1, 0.5f);
    EXPECT_EQ (negative.processor.currentStep.load(), 11);

    for (const auto bpm : { 1.0e300, -1.0e300, std::numeric_limits<double>::max(), -120.0, 1.0e-300 })
    {
        GateEngine engine;
        engine.playHead.bpm = bpm;
        engine.set ("swing", 0.5f);
        engine.render (qvtest::constant (2, 4096, 0.5f), 512);
        const auto step = engine.processor.currentStep.load();
        EXPECT_GE (step, 0) << bpm;
        EXPECT_LT (step, 16) << bpm;
        EXPECT_TRUE (std::isfinite (Access::gainLeft (engine.processor).getCurrentValue())) << bpm;
    }
}

TEST (GateEngine, NonFiniteInputNeverPoisonsTheGatesState)
{
    qvzorv::glitch::reseedThreadGeneratorForTesting (3);
    GateEngine engine;
    engine.set ("glitch", 1.0f);
    engine.set ("width", 2.0f);
    engine.set ("swing", 0.3f);

    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::max() };

    for (int b = 0; b < 400; ++b)
    {
        juce::AudioBuffer<float> block (2, 480);

        for (int i = 0; i < 480; ++i)
        {
            block.setSample (0, i, specials[(size_t) (b + i) % 5]);
            block.setSample (1, i, specials[(size_t) (b + 2 * i) % 5]);
        }

        juce::MidiBuffer midi;
        engine.processor.processBlock (block, midi);
        expectPlayingStateFinite (engine.processor);

        if (HasFailure())
            return;
    }

    // Clean input with chaos 0 plays clean at once: nothing of the noise stayed in the gate.
    engine.set ("glitch", 0.0f);
    const auto out = engine.block (4800, 0.5f);

    for (int i = 0; i < 4800; ++i)
        ASSERT_TRUE (std::isfinite (out.getSample (0, i)) && std::isfinite (out.getSample (1, i))) << i;
}

TEST (GateEngine, NonFiniteParameterValuesTakeTheirDefaults)
{
    GateEngine engine;

    // The raw values themselves, as a broken host path could leave them.
    for (const auto* id : qvzorv::ParamIDs::all)
        engine.processor.apvts.getRawParameterValue (id)->store (std::numeric_limits<float>::quiet_NaN());

    const auto out = engine.render (qvtest::constant (2, 12000, 0.5f), 512);
    EXPECT_EQ (engine.processor.getRememberedPatternArguments(), (std::array<int, 3>{ 16, 8, 0 }));
    EXPECT_NEAR (firstChange (out, 0, 1), 6000, 1) << "defaults: sixteenths at 120 BPM";
    expectPlayingStateFinite (engine.processor);
}

TEST (GateEngine, ABufferWithoutChannelsStillMovesTheState)
{
    GateEngine engine;
    juce::AudioBuffer<float> none (0, 300);
    juce::MidiBuffer midi;
    midi.addEvent (noteOn(), 0);
    engine.processor.processBlock (none, midi);

    EXPECT_TRUE (Access::gateActive (engine.processor));
    EXPECT_EQ (Access::historyWritePos (engine.processor), 300) << "the history took 300 samples of silence";
    EXPECT_EQ (engine.processor.currentStep.load(), 0);
}
