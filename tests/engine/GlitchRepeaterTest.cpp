// The glitch repeater ("Chaos") at engine level, with the audio thread's generator seeded
// through the test seam: the generator, slice lengths, fades, burst structure against a model
// written from the rules, the pause, the first draw after prepareToPlay, chaos 0, and what a
// gate going idle or a restart does to a burst.
//
// Set-up of most tests: tempo 0 (the clock stands still on step 0), 16 of 16 pulses (every step
// at level 1), a held note as the trigger, mix 1. The restart puts both gains at 1 and they stay
// there, so the output is exactly wetL / wetR: the input, or the burst's reads of the history.
#include "engine/GlitchRepeater.h"
#include "engine/GateEngineHarness.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using qvtest::EngineMidi;
using qvtest::GateEngine;
using Access = ProcessorTestAccess;

juce::MidiMessage noteOn (int note = 60) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage noteOff (int note = 60) { return juce::MidiMessage::noteOff (1, note); }

/** A distinct value for every input sample, so that a read of the history can be traced. */
float inputLeft (int n) { return static_cast<float> ((n * 7919) % 100003) / 100003.0f - 0.5f; }
float inputRight (int n) { return 0.1f - 0.5f * inputLeft (n); }

juce::AudioBuffer<float> tracedInput (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int n = 0; n < numSamples; ++n)
    {
        buffer.setSample (0, n, inputLeft (n));

        if (numChannels > 1)
            buffer.setSample (1, n, inputRight (n));
    }

    return buffer;
}

/** The gate held open on step 0 at gain 1, chaos as given. */
void openGate (GateEngine& engine, float chaos)
{
    engine.playHead.bpm = 0.0;
    engine.set ("pulses", 16.0f);
    engine.set ("glitch", chaos);
    engine.set ("mix", 1.0f);

    // A block of no samples regenerates the pattern before the first trigger: the restart takes
    // the first entry of the pattern that was in place before the block's regeneration.
    engine.block (0, 0.0f);
}

/** Slice length in samples: a float quotient (ms / 1000) widened to double, times the rate. */
int sliceLength (int ms, double sampleRate)
{
    return static_cast<int> (static_cast<double> (static_cast<float> (ms) / 1000.0f) * sampleRate);
}

//============================================================================== the model
/** The repeater's rules for one channel pair, written out plainly with juce::Random itself. */
struct GlitchModel
{
    struct Burst
    {
        int drawSample = 0; // the sample whose draw started it (it still passes the input)
        int length = 0;
        int repeats = 0;
    };

    GlitchModel (double rate, juce::int64 seed) : sampleRate (rate), history ((size_t) (int) rate, { 0.0f, 0.0f }), random (seed) {}

    /** One sample while the gate is active; returns wetL, wetR. */
    std::pair<float, float> step (int n, float inL, float inR, float chaos)
    {
        const auto length = static_cast<int> (history.size());
        history[(size_t) writePos] = { inL, inR };
        writePos = (writePos + 1) % length;

        if (chaos <= 0.0f)
        {
            active = false;
            return { inL, inR };
        }

        if (active)
        {
            const auto index = (((writePos + pos - sliceLen) % length) + length) % length;
            const auto fade = pos < 200              ? (float) pos / 200.0f
                              : pos > sliceLen - 200 ? (float) (sliceLen - pos) / 200.0f
                                                     : 1.0f;
            const auto wet = std::make_pair (history[(size_t) index].first * fade, history[(size_t) index].second * fade);

            if (++pos == sliceLen)
                pos = 0;

            if (--countdown <= 0)
            {
                countdown = (int) (0.5 * sampleRate);
                active = false;
            }

            return wet;
        }

        --countdown;

        if (countdown < 0)
        {
            ++draws;

            if (random.nextFloat() < chaos * 0.0005f)
            {
                active = true;
                const auto ms = 30 + random.nextInt (70);
                sliceLen = sliceLength (ms, sampleRate);
                pos = 0;
                const auto repeats = 2 + random.nextInt (6);
                countdown = repeats * sliceLen;
                bursts.push_back ({ n, sliceLen, repeats });
            }
        }

        return { inL, inR };
    }

    double sampleRate;
    std::vector<std::pair<float, float>> history;
    juce::Random random;
    int writePos = 0;
    bool active = false;
    int pos = 0, sliceLen = 0, countdown = 0;
    long draws = 0;
    std::vector<Burst> bursts;
};

/** A seed whose n-th nextFloat (0-based) is the first below 0.0005: with chaos 1 the first burst
    then starts on the n-th waiting sample. */
juce::int64 seedWithFirstBurstAtDraw (int n)
{
    for (juce::int64 seed = 1;; ++seed)
    {
        juce::Random r (seed);
        int first = -1;

        for (int i = 0; i <= n && first < 0; ++i)
            if (r.nextFloat() < 0.0005f)
                first = i;

        if (first == n)
            return seed;
    }
}
} // namespace

//============================================================================== generator
TEST (GlitchGenerator, MatchesJuceRandomBitForBit)
{
    for (const juce::int64 seed : { juce::int64{ 0 }, juce::int64{ 1 }, juce::int64{ 12345 }, juce::int64{ -987654321 },
             juce::int64{ 0x7fffffffffffffff } })
    {
        juce::Random reference (seed);
        auto generator = qvzorv::glitch::Generator::from (reference);

        for (int i = 0; i < 20000; ++i)
        {
            switch (i % 3)
            {
            case 0:
                ASSERT_EQ (generator.nextFloat(), reference.nextFloat()) << "seed " << seed << " draw " << i;
                break;
            case 1:
                ASSERT_EQ (generator.nextInt (70), reference.nextInt (70)) << "seed " << seed << " draw " << i;
                break;
            default:
                ASSERT_EQ (generator.nextInt (6), reference.nextInt (6)) << "seed " << seed << " draw " << i;
                break;
            }
        }

        juce::Random back;
        generator.storeInto (back);
        EXPECT_EQ (back.nextInt(), reference.nextInt());
    }
}

TEST (GlitchGenerator, SeamSeedsThisThreadsGenerator)
{
    qvzorv::glitch::reseedThreadGeneratorForTesting (42);
    EXPECT_EQ (qvzorv::glitch::threadGenerator().getSeed(), 42);

    // Another thread has a generator of its own, untouched by this thread's seed.
    juce::int64 otherSeed = 42;
    std::thread ([&]
        { otherSeed = qvzorv::glitch::threadGenerator().getSeed(); })
        .join();
    EXPECT_NE (otherSeed, 42);
}

//============================================================================== slices and fades
TEST (GlitchSlices, LengthsComeFromAFloatQuotient)
{
    // 30 / 1000 in float lies just below 0.03: 1,439 samples at 48 kHz, not 1,440.
    struct Case
    {
        int ms;
        double rate;
        int expected;
    };
    const Case cases[] = {
        { 30, 48000.0, 1439 },
        { 30, 44100.0, 1322 },
        { 99, 48000.0, 4751 },
        { 99, 44100.0, 4365 },
        { 50, 48000.0, 2400 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (sliceLength (c.ms, c.rate), c.expected) << c.ms << " ms at " << c.rate;

        // The repeater's own burst start, with a generator whose draws give that slice.
        for (juce::int64 seed = 1;; ++seed)
        {
            juce::Random r (seed);
            r.nextFloat();

            if (r.nextInt (70) != c.ms - 30)
                continue;

            const auto repeats = 2 + r.nextInt (6);
            qvzorv::glitch::Working w;
            std::vector<float> history (48000, 0.0f);
            w.historyL = history.data();
            w.historyLength = (int) history.size();
            w.sampleRate = c.rate;
            w.pauseSamples = (int) (0.5 * c.rate);
            w.burstThreshold = 1.0f; // every draw starts a burst
            w.rng.seed = (std::uint64_t) seed;

            float wetL = 0.25f, wetR = 0.5f;
            qvzorv::glitch::step (w, wetL, wetR);

            EXPECT_TRUE (w.active);
            EXPECT_EQ (w.length, c.expected) << c.ms << " ms at " << c.rate;
            EXPECT_EQ (w.pos, 0);
            EXPECT_EQ (w.countdown, repeats * c.expected);
            EXPECT_EQ (wetL, 0.25f) << "the sample of the draw passes the input";
            EXPECT_EQ (wetR, 0.5f);
            break;
        }
    }
}

TEST (GlitchSlices, EverySliceLengthLiesInTheSet)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        std::set<int> allowed;

        for (int ms = 30; ms <= 99; ++ms)
            allowed.insert (sliceLength (ms, rate));

        juce::Random r (7);
        qvzorv::glitch::Working w;
        std::vector<float> history ((size_t) rate, 0.0f);
        w.historyL = history.data();
        w.historyLength = (int) history.size();
        w.sampleRate = rate;
        w.burstThreshold = 1.0f;
        std::set<int> seenLengths, seenRepeats;

        for (int burst = 0; burst < 3000; ++burst)
        {
            w.active = false;
            w.countdown = 0;
            w.rng.seed = (std::uint64_t) r.nextInt64();
            float l = 0, rr = 0;
            qvzorv::glitch::step (w, l, rr);
            ASSERT_TRUE (w.active);
            seenLengths.insert (w.length);
            ASSERT_EQ (w.countdown % w.length, 0);
            seenRepeats.insert (w.countdown / w.length);
        }

        EXPECT_EQ (seenLengths, allowed) << rate;
        EXPECT_EQ (seenRepeats, (std::set<int>{ 2, 3, 4, 5, 6, 7 })) << rate;
    }
}

TEST (GlitchSlices, FadesInAndOutOver200Samples)
{
    using qvzorv::glitch::fadeAt;
    const int L = 2400;
    struct Case
    {
        int pos;
        float expected;
    };
    const Case cases[] = {
        { 0, 0.0f },
        { 100, 0.5f },
        { 199, 199.0f / 200.0f },
        { 200, 1.0f },
        { 1200, 1.0f },
        { L - 200, 1.0f },
        { L - 199, 199.0f / 200.0f },
        { L - 100, 0.5f },
        { L - 1, 1.0f / 200.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (fadeAt (c.pos, L), c.expected) << "pos " << c.pos;

    EXPECT_FLOAT_EQ (fadeAt (199, L), 0.995f);
    EXPECT_FLOAT_EQ (fadeAt (L - 1, L), 0.005f);

    // A slice shorter than 400 samples: where both fades would apply, the fade-in is used.
    EXPECT_EQ (fadeAt (180, 300), 0.9f);
}

//============================================================================== bursts in the engine
TEST (GlitchBursts, FirstWaitingSampleAfterPrepareDraws)
{
    qvzorv::glitch::reseedThreadGeneratorForTesting (1234);
    GateEngine engine;
    openGate (engine, 1.0f);
    EXPECT_EQ (Access::glitchCountdown (engine.processor), 0);

    engine.block (1, 0.0f, { { 0, noteOn() } });

    juce::Random reference (1234);
    const auto x = reference.nextFloat();
    ASSERT_GE (x, 0.0005f) << "this seed starts a burst at once; pick another";
    EXPECT_EQ (qvzorv::glitch::threadGenerator().getSeed(), reference.getSeed()) << "exactly one draw";
    EXPECT_EQ (Access::glitchCountdown (engine.processor), -1);
    EXPECT_FALSE (Access::glitchActive (engine.processor));
}

TEST (GlitchBursts, ABurstCanStartOnTheVeryFirstSample)
{
    const auto seed = seedWithFirstBurstAtDraw (0);
    qvzorv::glitch::reseedThreadGeneratorForTesting (seed);
    GateEngine engine;
    openGate (engine, 1.0f);

    const auto input = tracedInput (2, 2);
    const auto output = engine.render (input, 1, { { 0, noteOn() } });

    EXPECT_EQ (output.getSample (0, 0), input.getSample (0, 0)) << "the sample of the draw passes";
    EXPECT_EQ (output.getSample (1, 0), input.getSample (1, 0));
    EXPECT_EQ (output.getSample (0, 1), 0.0f) << "pass begins with fade 0";
    EXPECT_TRUE (Access::glitchActive (engine.processor));
}

namespace
{
struct BurstCase
{
    double sampleRate;
    int blockSize;
    juce::int64 seed;
};

class GlitchBurstStructure : public ::testing::TestWithParam<BurstCase>
{
};
} // namespace

TEST_P (GlitchBurstStructure, MatchesTheRulesSampleForSample)
{
    const auto c = GetParam();
    const auto seconds = 12;
    const auto total = (int) c.sampleRate * seconds;

    qvzorv::glitch::reseedThreadGeneratorForTesting (c.seed);
    GateEngine engine (c.sampleRate, c.blockSize);
    openGate (engine, 1.0f);

    const auto input = tracedInput (2, total);
    const auto output = engine.render (input, c.blockSize, { { 0, noteOn() } });

    GlitchModel model (c.sampleRate, c.seed);

    for (int n = 0; n < total; ++n)
    {
        const auto [wetL, wetR] = model.step (n, input.getSample (0, n), input.getSample (1, n), 1.0f);
        ASSERT_EQ (output.getSample (0, n), wetL) << "sample " << n;
        ASSERT_EQ (output.getSample (1, n), wetR) << "sample " << n;
    }

    EXPECT_EQ (qvzorv::glitch::threadGenerator().getSeed(), model.random.getSeed()) << "same number of draws";
    ASSERT_GE (model.bursts.size(), 3u) << "expected several bursts in " << seconds << " s at chaos 1";

    // The structure, checked on the output directly (independently of the model's code).
    const auto pause = (int) (0.5 * c.sampleRate);
    std::set<int> allowed;

    for (int ms = 30; ms <= 99; ++ms)
        allowed.insert (sliceLength (ms, c.sampleRate));

    for (size_t b = 0; b < model.bursts.size(); ++b)
    {
        const auto& burst = model.bursts[b];
        const auto L = burst.length;
        const auto start = burst.drawSample + 1; // the burst sounds from the sample after the draw
        const auto end = start + burst.repeats * L;

        EXPECT_TRUE (allowed.count (L) == 1) << "slice of " << L << " samples";
        EXPECT_GE (burst.repeats, 2);
        EXPECT_LE (burst.repeats, 7);

        if (b + 1 < model.bursts.size())
            EXPECT_GE (model.bursts[b + 1].drawSample, end + pause) << "the half-second pause";

        if (end + 2 > total)
            continue;

        for (int n = start; n < end; ++n)
        {
            const auto pos = (n - start) % L;
            const auto passStart = n - pos;
            // Double speed: the input sample read is 2n − passStart + 1 − L (0 before the render).
            const auto m = 2 * n - passStart + 1 - L;
            const auto fade = pos < 200 ? (float) pos / 200.0f : pos > L - 200 ? (float) (L - pos) / 200.0f
                                                                               : 1.0f;
            const auto expectedL = (m >= 0 ? input.getSample (0, m) : 0.0f) * fade;
            const auto expectedR = (m >= 0 ? input.getSample (1, m) : 0.0f) * fade;
            ASSERT_EQ (output.getSample (0, n), expectedL) << "burst " << b << " sample " << n;
            ASSERT_EQ (output.getSample (1, n), expectedR) << "burst " << b << " sample " << n;
        }

        // The input passes again right after the burst.
        EXPECT_EQ (output.getSample (0, end), input.getSample (0, end));
        EXPECT_EQ (output.getSample (0, start - 1), input.getSample (0, start - 1));
    }
}

INSTANTIATE_TEST_SUITE_P (SeededBursts, GlitchBurstStructure,
    ::testing::Values (BurstCase{ 48000.0, 512, 11 }, BurstCase{ 48000.0, 64, 2024 },
        BurstCase{ 44100.0, 441, 77 }, BurstCase{ 96000.0, 4096, 5 }));

TEST (GlitchBursts, PauseOfHalfASecondThenTheNextWaitingSampleDraws)
{
    const auto seed = seedWithFirstBurstAtDraw (0);
    juce::Random reference (seed);
    reference.nextFloat();
    const auto L = sliceLength (30 + reference.nextInt (70), 48000.0);
    const auto repeats = 2 + reference.nextInt (6);
    const auto afterBurst = reference.getSeed();

    qvzorv::glitch::reseedThreadGeneratorForTesting (seed);
    GateEngine engine;
    openGate (engine, 1.0f);

    engine.block (1, 0.1f, { { 0, noteOn() } });                  // the draw: burst starts
    engine.render (qvtest::constant (2, repeats * L, 0.1f), 512); // the whole burst
    EXPECT_FALSE (Access::glitchActive (engine.processor));
    EXPECT_EQ (Access::glitchCountdown (engine.processor), 24000);
    EXPECT_EQ (qvzorv::glitch::threadGenerator().getSeed(), afterBurst);

    engine.render (qvtest::constant (2, 24000, 0.1f), 480); // the pause: no draw
    EXPECT_EQ (Access::glitchCountdown (engine.processor), 0);
    EXPECT_EQ (qvzorv::glitch::threadGenerator().getSeed(), afterBurst) << "no draw during the pause";

    engine.block (1, 0.1f); // the next waiting sample draws
    EXPECT_EQ (Access::glitchCountdown (engine.processor), -1);
    reference.nextFloat();
    EXPECT_EQ (qvzorv::glitch::threadGenerator().getSeed(), reference.getSeed());
}

TEST (GlitchBursts, ChaosZeroMakesNoDraw)
{
    qvzorv::glitch::reseedThreadGeneratorForTesting (99);
    GateEngine engine;
    openGate (engine, 0.0f);
    Access::glitchCountdown (engine.processor) = 123;

    const auto input = tracedInput (2, 96000);
    const auto output = engine.render (input, 512, { { 0, noteOn() } });

    EXPECT_EQ (qvzorv::glitch::threadGenerator().getSeed(), 99);
    EXPECT_EQ (Access::glitchCountdown (engine.processor), 123);
    EXPECT_FALSE (Access::glitchActive (engine.processor));

    for (int n = 0; n < input.getNumSamples(); ++n)
        ASSERT_EQ (output.getSample (0, n), input.getSample (0, n)) << n;
}

TEST (GlitchBursts, ChaosDroppingToZeroStopsABurstAndKeepsTheCount)
{
    const auto seed = seedWithFirstBurstAtDraw (0);
    qvzorv::glitch::reseedThreadGeneratorForTesting (seed);
    GateEngine engine;
    openGate (engine, 1.0f);

    engine.block (64, 0.1f, { { 0, noteOn() } });
    ASSERT_TRUE (Access::glitchActive (engine.processor));
    const auto count = Access::glitchCountdown (engine.processor);

    engine.set ("glitch", 0.0f);
    const auto out = engine.block (64, 0.1f);
    EXPECT_FALSE (Access::glitchActive (engine.processor));
    EXPECT_EQ (Access::glitchCountdown (engine.processor), count);
    EXPECT_EQ (out.getSample (0, 0), 0.1f) << "the input again at once, without a fade-out";
}

TEST (GlitchBursts, AGateGoingIdleCutsABurst)
{
    const auto seed = seedWithFirstBurstAtDraw (0);
    qvzorv::glitch::reseedThreadGeneratorForTesting (seed);
    GateEngine engine;
    openGate (engine, 1.0f);

    engine.block (100, 0.001f, { { 0, noteOn() } }); // burst running from sample 1
    ASSERT_TRUE (Access::glitchActive (engine.processor));
    const auto countAtCut = Access::glitchCountdown (engine.processor);
    ASSERT_GT (countAtCut, 0);
    const auto seedAtCut = qvzorv::glitch::threadGenerator().getSeed();

    // Release the note just before the idle hold runs out: this block runs idle.
    Access::silentSamples (engine.processor) = 23990;
    const auto idle = engine.block (64, 0.001f, { { 0, noteOff() } });
    EXPECT_FALSE (Access::gateActive (engine.processor));
    EXPECT_FALSE (Access::glitchActive (engine.processor));
    EXPECT_EQ (Access::glitchCountdown (engine.processor), countAtCut);
    // Plain input, under a gain that starts to fall from 1.
    EXPECT_FLOAT_EQ (idle.getSample (0, 0), 0.001f * (1.0f - 1.0f / 479.0f));

    // Active again: the rest of the count is a pause without draws, then drawing resumes.
    engine.render (qvtest::constant (2, countAtCut, 0.001f), 512, { { 0, noteOn() } });
    EXPECT_EQ (Access::glitchCountdown (engine.processor), 0);
    EXPECT_EQ (qvzorv::glitch::threadGenerator().getSeed(), seedAtCut);
    engine.block (1, 0.001f);
    EXPECT_NE (qvzorv::glitch::threadGenerator().getSeed(), seedAtCut);
}

TEST (GlitchBursts, ARestartInTheMiddleOfABurstGoesOnFromWriteIndexZero)
{
    const auto seed = seedWithFirstBurstAtDraw (0);
    qvzorv::glitch::reseedThreadGeneratorForTesting (seed);
    GateEngine engine;
    openGate (engine, 1.0f);

    const auto input = tracedInput (2, 1000);
    engine.render (input, 500, { { 0, noteOn (60) }, { 500, noteOn (62) } });

    // Model: the same rules, the write index set back to 0 at the second block.
    GlitchModel model (48000.0, seed);
    juce::AudioBuffer<float> expected (2, 1000);

    for (int n = 0; n < 1000; ++n)
    {
        if (n == 500)
            model.writePos = 0;

        const auto [l, r] = model.step (n, input.getSample (0, n), input.getSample (1, n), 1.0f);
        expected.setSample (0, n, l);
        expected.setSample (1, n, r);
    }

    ASSERT_TRUE (model.active) << "the burst runs through the restart";
    EXPECT_TRUE (Access::glitchActive (engine.processor));
    EXPECT_EQ (Access::glitchPos (engine.processor), model.pos);
    EXPECT_EQ (Access::historyWritePos (engine.processor), 500);

    // Rerun to compare the audio itself.
    qvzorv::glitch::reseedThreadGeneratorForTesting (seed);
    GateEngine again;
    openGate (again, 1.0f);
    const auto output = again.render (input, 500, { { 0, noteOn (60) }, { 500, noteOn (62) } });

    for (int n = 0; n < 1000; ++n)
    {
        ASSERT_EQ (output.getSample (0, n), expected.getSample (0, n)) << n;
        ASSERT_EQ (output.getSample (1, n), expected.getSample (1, n)) << n;
    }
}

TEST (GlitchHistory, IsWrittenAlwaysAndMonoFillsBothChannels)
{
    GateEngine mono (48000.0, 256, 1);
    const auto input = tracedInput (1, 300);
    mono.render (input, 256); // the gate stays idle: the history is written all the same

    auto& history = Access::history (mono.processor);
    EXPECT_EQ (Access::historyWritePos (mono.processor), 300);

    for (int n = 0; n < 300; ++n)
    {
        ASSERT_EQ (history.getSample (0, n), input.getSample (0, n));
        ASSERT_EQ (history.getSample (1, n), input.getSample (0, n)) << "mono: channel 1 receives inL";
    }

    // The write index wraps at the history's length.
    GateEngine engine (1000.0, 128);
    engine.render (qvtest::constant (2, 1100, 0.0f), 128);
    EXPECT_EQ (Access::historyWritePos (engine.processor), 100);
}
