// Block processing against a plain reference: the gate's and the glitch repeater's rules written
// out sample by sample exactly as they are worded (juce::SmoothedValue, juce::Random, std::floor), with none of
// the engine's shortcuts (parameters hoisted, state in locals, the step levels and the open flag
// reused while the position stays inside an interval, a copy of the generator's seed). Random
// sessions (sample rates, mono and stereo, block sizes including 0 and 1, parameter changes,
// tempos, MIDI, loud, quiet and silent input, chaos) must come out bit for bit the same.
#include "engine/GateEngineHarness.h"
#include "engine/GlitchRepeater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
using Access = ProcessorTestAccess;

// Parameter values as the reference reads them; the defaults only seed a Parameters before
// readBack overwrites every field.
struct Parameters
{
    // rate is an index, not a factor: process maps 1 to 2, 2 to 4, 3 to 8 and anything else to 1
    // step per beat.
    int steps = 16, pulses = 8, rotation = 0, rate = 2;
    float swing = 0.0f, chaos = 0.0f, smooth = 10.0f, mix = 1.0f, width = 0.0f;
};

/** prepareToPlay's playing state, then block processing and the glitch repeater, sample by
    sample, as the rules are worded. */
struct ReferenceGate
{
    // The ramp is at least 2 ms even for smooth 0. Both gains start settled at 1, and the history
    // holds one second, e.g. 22050 samples at 22050 Hz.
    ReferenceGate (double rate, juce::int64 seed, float smoothMs) : sampleRate (rate), random (seed)
    {
        lastSmoothingMs = smoothMs;
        const auto rampSeconds = std::max (smoothMs / 1000.0f, 0.002f);
        gainLeft.reset (sampleRate, (double) rampSeconds);
        gainRight.reset (sampleRate, (double) rampSeconds);
        gainLeft.setCurrentAndTargetValue (1.0f);
        gainRight.setCurrentAndTargetValue (1.0f);
        historyL.assign ((size_t) (int) sampleRate, 0.0f);
        historyR.assign ((size_t) (int) sampleRate, 0.0f);
        updatePattern (16, 8, 0);
    }

    void updatePattern (int steps, int pulses, int rotation)
    {
        // Records the arguments so that process regenerates only when steps, pulses or rotation
        // actually change.
        pattern = makeEuclideanPattern (steps, pulses, rotation); // all velocities 1.0
        lastSteps = steps;
        lastPulses = pulses;
        lastRotation = rotation;
    }

    // MIDI is counted for the whole block before any sample, and event positions are ignored. The
    // gate decision is then made once per block from the block's peak. Only after that does the
    // per-sample loop run.
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, Parameters prm, std::optional<double> hostBpm,
        int totalInputs)
    {
        const auto n = buffer.getNumSamples();
        bool noteOn = false;

        for (const auto m : midi)
        {
            const auto msg = m.getMessage();

            if (msg.isNoteOn())
            {
                ++heldNotes;
                noteOn = true;
            }
            else if (msg.isNoteOff())
            {
                // Clamped so that a note-off with no held note cannot drive the count negative. By
                // JUCE's defaults a note-on of velocity 0 lands in this branch, not the one above.
                heldNotes = std::max (0, heldNotes - 1);
            }
            else if (msg.isController() && msg.getControllerNumber() == 123)
            {
                // Controller 123 clears every held note at once; other controllers, such as 7, are
                // ignored.
                heldNotes = 0;
            }
        }

        // Peak over all channels. An empty block gives 0, so only held notes can keep the gate
        // triggered then.
        const auto peak = buffer.getMagnitude (0, n);

        // A level of 0.0015 counts as silence here; 0.5 triggers.
        if (heldNotes > 0 || peak > 0.002f)
        {
            // Restarts on the first trigger and on any note-on, even while already active. The
            // history's contents stay, and only the write index goes back to 0. The gains jump to
            // the pattern as it stood before this block's regeneration below.
            if (! gateActive || noteOn)
            {
                beatPosition = 0.0;
                historyWritePos = 0;
                gateActive = true;

                if (! pattern.empty())
                {
                    gainLeft.setCurrentAndTargetValue (pattern[0]);
                    gainRight.setCurrentAndTargetValue (pattern[0]);
                }
            }

            silentSamples = 0;
        }
        else if (gateActive)
        {
            // Counted in whole blocks, so the block that crosses half a second runs idle from its
            // first sample. At 48000 Hz the gate idles once 24001 silent samples have accumulated.
            silentSamples += n;

            if ((double) silentSamples > 0.5 * sampleRate)
                gateActive = false;
        }

        // Clamped before the comparison, so pulses 20 with steps 12 compares and builds as 12 of
        // 12.
        prm.pulses = std::min (prm.pulses, prm.steps);

        if (prm.steps != lastSteps || prm.pulses != lastPulses || prm.rotation != lastRotation)
            updatePattern (prm.steps, prm.pulses, prm.rotation);

        // A missing or non-finite tempo falls back to 120. A tempo of 0 is kept and freezes the
        // position.
        auto bpm = 120.0;

        if (hostBpm.has_value() && std::isfinite (*hostBpm))
            bpm = *hostBpm;

        const auto rateFactor = prm.rate == 1 ? 2.0 : prm.rate == 2 ? 4.0
                                                  : prm.rate == 3   ? 8.0
                                                                    : 1.0;
        // Beats per sample: 120 bpm at 48000 Hz gives 1/24000, and rate 2 turns that into 1/6000
        // steps per sample.
        const auto increment = bpm / 60.0 / sampleRate;

        // Only a change above 0.1 ms rebuilds the ramp, so 10 to 10.05 keeps the old one while 10
        // to 10.2 rebuilds. reset snaps the values, so the current gains are saved and restored,
        // which also drops any ramp in progress.
        if (std::abs (lastSmoothingMs - prm.smooth) > 0.1f)
        {
            const auto l = gainLeft.getCurrentValue(), r = gainRight.getCurrentValue();
            const auto rampSeconds = std::max (prm.smooth / 1000.0f, 0.002f);
            gainLeft.reset (sampleRate, (double) rampSeconds);
            gainRight.reset (sampleRate, (double) rampSeconds);
            gainLeft.setCurrentAndTargetValue (l);
            gainRight.setCurrentAndTargetValue (r);
            lastSmoothingMs = prm.smooth;
        }

        const auto dry = 1.0f - prm.mix;
        const auto H = (int) historyL.size();

        for (int i = 0; i < n; ++i)
        {
            const auto inL = buffer.getSample (0, i);
            const auto inR = totalInputs > 1 ? buffer.getSample (1, i) : inL;

            // Written every sample, idle or not. A mono input writes inL into both histories.
            historyL[(size_t) historyWritePos] = inL;
            historyR[(size_t) historyWritePos] = inR;
            historyWritePos = (historyWritePos + 1) % H;

            double p = 0.0;

            if (gateActive)
            {
                // The position is taken before the increment, so the first sample after a restart
                // sits exactly on step 0.
                p = rateFactor * beatPosition;
                beatPosition += increment;

                // Odd steps are pulled back by 0.45 × swing steps. With swing 1, p = 1.2 becomes
                // 0.75 and still plays step 0. Swing 0.01 is not above 0.01f, so it has no effect.
                if (prm.swing > 0.01f && ((long long) p) % 2 != 0)
                    p -= (double) (0.45f * prm.swing);
            }

            auto wetL = inL, wetR = inR;

            // Chaos 0 or an idle gate cuts a burst without a fade but leaves glitchCountdown as it
            // was. On reactivation the remaining count acts as a pause.
            if (prm.chaos <= 0.0f || ! gateActive)
            {
                glitchActive = false;
            }
            else if (glitchActive)
            {
                // The write index and glitchPos each advance by one per sample, so the read moves
                // two samples per sample. It starts one slice length behind the write head. Adding
                // H before the second modulo keeps a negative sum in range.
                const auto index = (((historyWritePos + glitchPos - glitchLength) % H) + H) % H;
                // 200-sample ramps at both ends of each pass. In a slice shorter than 400 samples
                // the fade-in wins where the two overlap.
                const auto fade = glitchPos < 200                  ? (float) glitchPos / 200.0f
                                  : glitchPos > glitchLength - 200 ? (float) (glitchLength - glitchPos) / 200.0f
                                                                   : 1.0f;
                wetL = historyL[(size_t) index] * fade;
                wetR = historyR[(size_t) index] * fade;

                if (++glitchPos == glitchLength)
                    glitchPos = 0;

                // The countdown measures the burst's total length; when it runs out it becomes a
                // pause of half a second.
                if (--glitchCountdown <= 0)
                {
                    glitchCountdown = (int) (0.5 * sampleRate);
                    glitchActive = false;
                }
            }
            else
            {
                // The countdown falls on every waiting sample, but a random draw happens only once
                // it is below zero. Short-circuiting keeps the generator's draw count exact. The
                // per-sample chance is chaos × 0.0005.
                if (--glitchCountdown < 0 && random.nextFloat() < prm.chaos * 0.0005f)
                {
                    glitchActive = true;
                    // The float quotient lies just below the exact value, so 30 ms at 48000 Hz
                    // gives 1439 samples, not 1440.
                    glitchLength = (int) ((double) ((float) (30 + random.nextInt (70)) / 1000.0f) * sampleRate);
                    glitchPos = 0;
                    // Repeats run from 2 to 7 whole slices.
                    glitchCountdown = (2 + random.nextInt (6)) * glitchLength;
                }
            }

            float levelL = 1.0f, levelR = 1.0f;

            if (gateActive)
            {
                const auto steps = (int) pattern.size();
                // fmod keeps the sign of a negative p, hence the wrap below.
                auto step = (int) std::fmod (std::floor (p), (double) steps);

                if (step < 0)
                    step += steps;

                currentStep = step;
                // A step is open for the first 90% of its length and closed for the last 10%.
                const auto open = p - std::floor (p) < 0.9 ? 1.0f : 0.0f;
                levelL = open * pattern[(size_t) step];

                // The width is truncated to an integer offset, so 3.7 reads the step 3 ahead. A
                // width of 0.5 takes this branch with offset 0, which gives the same level as the
                // left channel.
                if (prm.width > 0.1f)
                    levelR = open * pattern[(size_t) ((step + (int) prm.width) % steps)];
                else
                    levelR = levelL;
            }
            else
            {
                // An idle gate ramps both gains toward 0 rather than cutting.
                currentStep = -1;
                levelL = levelR = 0.0f;
            }

            // The targets are set every sample; the ramp restarts only when a target actually
            // differs.
            gainLeft.setTargetValue (levelL);
            gainRight.setTargetValue (levelR);
            const auto gL = gainLeft.getNextValue();
            const auto gR = gainRight.getNextValue();

            // The two channels multiply in different orders. Float rounding can make a reordering
            // differ in the last bit, which the exact comparison would catch.
            buffer.setSample (0, i, gL * wetL * prm.mix + dry * inL);

            // A mono buffer gets only channel 0 written, with inR equal to inL.
            if (buffer.getNumChannels() >= 2)
                buffer.setSample (1, i, prm.mix * gR * wetR + dry * inR);
        }
    }

    double sampleRate;
    juce::Random random;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainLeft, gainRight;
    float lastSmoothingMs = -1.0f;
    double beatPosition = 0.0;
    bool gateActive = false;
    // currentStep is -1 while idle. silentSamples counts whole silent blocks since the last
    // trigger.
    int silentSamples = 0, heldNotes = 0, currentStep = -1;
    std::vector<float> historyL, historyR, pattern;
    int historyWritePos = 0;
    bool glitchActive = false;
    int glitchPos = 0, glitchLength = 0, glitchCountdown = 0;
    int lastSteps = -1, lastPulses = -1, lastRotation = -999;
};

/** The parameter values as the engine reads them (raw, snapped to each parameter's grid). */
Parameters readBack (QuorvaneZorvGateAudioProcessor& p)
{
    // Reads the raw atomic values, so the reference sees exactly what the engine reads for the
    // same block.
    const auto raw = [&p] (const char* id)
    { return p.apvts.getRawParameterValue (id)->load(); };
    Parameters prm;
    // The integer parameters are truncated by the cast.
    prm.steps = (int) raw ("steps");
    prm.pulses = (int) raw ("pulses");
    prm.rotation = (int) raw ("rotation");
    prm.swing = raw ("swing");
    prm.chaos = raw ("glitch");
    prm.rate = (int) raw ("rate");
    prm.smooth = raw ("smooth");
    prm.mix = raw ("mix");
    prm.width = raw ("width");
    return prm;
}

// Each element is equally likely; repeated entries, as in chaoses or mixes, weight a value.
template <typename T, size_t N>
T pick (juce::Random& r, const T (&values)[N])
{
    return values[(size_t) r.nextInt ((int) N)];
}

// Every choice comes from one generator seeded by the scenario number, so a failing scenario
// replays identically.
void runSession (juce::int64 scenario)
{
    juce::Random r (scenario);
    const double rates[] = { 44100.0, 48000.0, 96000.0, 22050.0, 8000.0 };
    const auto sampleRate = pick (r, rates);
    // Mono one time in four.
    const auto channels = r.nextInt (4) == 0 ? 1 : 2;
    const auto seed = r.nextInt64();

    // The engine's thread generator and the reference share one seed, so their draws line up one
    // for one.
    qvzorv::glitch::reseedThreadGeneratorForTesting (seed);
    qvtest::GateEngine engine (sampleRate, 512, channels);
    // The reference starts from the engine's current smoothing value, so its first block makes no
    // spurious rebuild.
    ReferenceGate reference (sampleRate, seed, readBack (engine.processor).smooth);

    const int blockSizes[] = { 0, 1, 17, 64, 128, 441, 512, 1024, 4096 };
    const float swings[] = { 0.0f, 0.01f, 0.2f, 0.5f, 0.73f, 1.0f };
    const float chaoses[] = { 0.0f, 0.0f, 0.3f, 1.0f };
    const float smooths[] = { 0.0f, 3.0f, 10.0f, 10.05f, 10.2f, 47.5f, 200.0f };
    const float mixes[] = { 0.0f, 0.35f, 1.0f, 1.0f };
    const float widths[] = { 0.0f, 0.05f, 0.5f, 1.0f, 3.7f, 15.5f };
    // Covers a frozen clock (0), a missing tempo (nullopt) and fractional tempos.
    const std::optional<double> tempos[] = { 120.0, 120.0, 60.0, 174.3, 87.0, 0.0, std::nullopt, 300.0 };
    const float levels[] = { 0.0f, 0.0015f, 0.5f, 0.5f };

    std::optional<double> bpm = 120.0;
    auto level = 0.5f;
    const auto blocks = 300;

    for (int b = 0; b < blocks; ++b)
    {
        // Between blocks, as a host does: parameters, tempo and the input's loudness may change.
        if (r.nextInt (6) == 0)
            engine.set ("steps", (float) (2 + r.nextInt (31)));
        if (r.nextInt (6) == 0)
            engine.set ("pulses", (float) r.nextInt (33));
        if (r.nextInt (8) == 0)
            engine.set ("rotation", (float) (r.nextInt (33) - 16));
        if (r.nextInt (6) == 0)
            engine.set ("swing", pick (r, swings));
        if (r.nextInt (8) == 0)
            engine.set ("glitch", pick (r, chaoses));
        if (r.nextInt (8) == 0)
            engine.set ("rate", (float) r.nextInt (4));
        if (r.nextInt (8) == 0)
            engine.set ("smooth", pick (r, smooths));
        if (r.nextInt (10) == 0)
            engine.set ("mix", pick (r, mixes));
        if (r.nextInt (8) == 0)
            engine.set ("width", pick (r, widths));
        if (r.nextInt (10) == 0)
            bpm = pick (r, tempos);
        if (r.nextInt (12) == 0)
            level = pick (r, levels);

        engine.playHead.bpm = bpm;
        const auto n = pick (r, blockSizes);
        juce::AudioBuffer<float> block (channels, n);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                block.setSample (ch, i, (r.nextFloat() * 2.0f - 1.0f) * level);

        juce::MidiBuffer midi;
        // MIDI arrives in about one block in ten, with 0 to 3 events; an empty block puts every
        // event at 0.
        const auto events = r.nextInt (10) == 0 ? r.nextInt (4) : 0;

        for (int e = 0; e < events; ++e)
        {
            const auto at = n > 0 ? r.nextInt (n) : 0;

            switch (r.nextInt (4))
            {
            case 0:
            case 1:
                midi.addEvent (juce::MidiMessage::noteOn (1 + r.nextInt (16), 60 + r.nextInt (5), (juce::uint8) (r.nextInt (3) == 0 ? 0 : 90)), at);
                break;
            case 2:
                midi.addEvent (juce::MidiMessage::noteOff (1, 60 + r.nextInt (5)), at);
                break;
            default:
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + r.nextInt (16), r.nextInt (2) == 0 ? 123 : 7, 0), at);
                break;
            }
        }

        // The reference gets a copy of the same input and runs first. Both read the parameters as
        // they stand before processBlock.
        auto expected = block;
        reference.process (expected, midi, readBack (engine.processor), bpm, channels);
        engine.processor.processBlock (block, midi);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (block.getSample (ch, i), expected.getSample (ch, i))
                    << "scenario " << scenario << ", block " << b << ", channel " << ch << ", sample " << i;

        // With no samples the reference's loop never updates currentStep, so empty blocks are not
        // compared.
        if (n > 0)
            ASSERT_EQ (engine.processor.currentStep.load(), reference.currentStep) << "scenario " << scenario << ", block " << b;

        auto& p = engine.processor;
        // The internal state is checked after every block, so a divergence shows up in the block
        // where it starts, even before it is audible.
        ASSERT_EQ (Access::beatPosition (p), reference.beatPosition) << "block " << b;
        ASSERT_EQ (Access::gateActive (p), reference.gateActive) << "block " << b;
        ASSERT_EQ (Access::heldNotes (p), reference.heldNotes) << "block " << b;
        ASSERT_EQ (Access::silentSamples (p), reference.silentSamples) << "block " << b;
        ASSERT_EQ (Access::historyWritePos (p), reference.historyWritePos) << "block " << b;
        ASSERT_EQ (Access::glitchActive (p), reference.glitchActive) << "block " << b;
        ASSERT_EQ (Access::glitchPos (p), reference.glitchPos) << "block " << b;
        ASSERT_EQ (Access::glitchLength (p), reference.glitchLength) << "block " << b;
        ASSERT_EQ (Access::glitchCountdown (p), reference.glitchCountdown) << "block " << b;
        ASSERT_EQ (Access::gainLeft (p).getCurrentValue(), reference.gainLeft.getCurrentValue()) << "block " << b;
        ASSERT_EQ (Access::gainRight (p).getCurrentValue(), reference.gainRight.getCurrentValue()) << "block " << b;
        // Equal seeds show that both made the same number of draws.
        ASSERT_EQ (qvzorv::glitch::threadGenerator().getSeed(), reference.random.getSeed()) << "block " << b;
    }
}
} // namespace

TEST (GateReference, RandomSessionsMatchTheRulesBitForBit)
{
    // ASSERT in runSession only leaves that function, so the loop stops here at the first fatal
    // failure.
    for (juce::int64 scenario = 1; scenario <= 60; ++scenario)
    {
        runSession (scenario);

        if (HasFatalFailure())
            return;
    }
}
