// processBlock: MIDI count, trigger, parameters, pattern hand-off, tempo clock, swing,
// gate levels, smoothing and mix, with the glitch repeater's two steps (GlitchRepeater.h).
//
// Shape: everything that is constant for a block is worked out once before the sample loop, the
// playing state is copied into locals, one of a few specialised loops runs (gate idle, gate active,
// gate active with chaos; writing one channel or two), and the locals go back into the fields.
// The loops read no atomic and make no call on their common path; their state lives in locals
// that nothing the loop writes through a pointer can alias, so the compiler may keep it in
// registers. While the step position stays clear of every edge the gate levels are reused
// (runActive explains why that is exact); near an edge each sample is evaluated in full.
// The hand-off of the shared pattern is PatternExchange.cpp's: a try-lock once per block, and the
// loop reads only the block's own copy.
//
// Arithmetic types are part of the behaviour: the clock and the step position are double, the
// smoothers float, and the ramp and slice lengths come from float quotients widened to double
// (10 ms is 479 samples at 48 kHz, a 30 ms slice 1,439).
//
// Robustness beyond the plain rules (none changes the result of an input the rules define, except
// the wrap at the held pattern's length, which replaces playing steps beyond it fully open):
//  - a block before prepareToPlay (no sample rate, no history), or after a prepareToPlay at a rate
//    that is not finite, not above 0 or above maxSampleRate, passes through unchanged;
//  - a tempo that is not finite counts as no tempo (120 BPM);
//  - parameter values that are not finite take their defaults, and all are held to their ranges;
//  - a position that is not finite, or too large for an int64, never reaches an integer
//    conversion: a huge one is reduced with fmod (exact), a non-finite one plays step 0;
//  - a NaN pattern level plays as 0, so it cannot reach the smoothers;
//  - counters saturate instead of overflowing;
//  - the step index wraps at the length of the pattern the block holds (when not empty), so a
//    failed hand-off never plays a step beyond that pattern;
//  - a buffer without channels moves the state on over silence and writes nothing.
// Input samples reach only the history and the output: whatever they hold, the smoothers, the
// clock and the glitch fields stay finite.
#include "engine/GlitchRepeater.h"
#include "engine/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/** Below this magnitude a double converts to int64 exactly (and at or above 2^53 every double is
    an even whole number). */
constexpr double int64ConversionLimit = 4611686018427387904.0; // 2^62

constexpr std::int64_t noIndex = std::numeric_limits<std::int64_t>::min();

/** Positions from here on (2^40 steps, far beyond any session) are evaluated on every sample. */
constexpr double fastPathLimit = 1099511627776.0;

/** Truncation toward zero of a raw integer parameter, held to its range; NaN gives the default. */
int wholeParameter (float raw, int minimum, int maximum, int fallback) noexcept
{
    if (std::isnan (raw))
        return fallback;

    return static_cast<int> (juce::jlimit (static_cast<float> (minimum), static_cast<float> (maximum), raw));
}

float finiteLevel (float level) noexcept
{
    return std::isnan (level) ? 0.0f : level;
}

/** Whether the integer part (truncated) of p is odd; false for a non-finite p. */
inline bool truncatedIsOdd (double p) noexcept
{
    if (std::abs (p) < int64ConversionLimit)
        return (static_cast<std::int64_t> (p) & 1) != 0;

    return false; // |p| >= 2^62: an even whole number; or not finite
}

inline int floorMod (std::int64_t index, int modulus) noexcept
{
    const auto r = static_cast<int> (index % modulus);
    return r < 0 ? r + modulus : r;
}

/** floor (p) mod modulus for a p at or beyond the int64 conversion limit (a whole number there),
    or 0 for a position that is not finite. */
int stepOfHugePosition (double p, int modulus) noexcept
{
    if (! std::isfinite (p))
        return 0;

    auto r = std::fmod (p, static_cast<double> (modulus)); // exact

    if (r < 0.0)
        r += static_cast<double> (modulus);

    return juce::jlimit (0, modulus - 1, static_cast<int> (r));
}

/** What the sample loop needs from the block: worked out once, read-only in the loop. */
struct BlockConstants
{
    const float* pattern = nullptr; // the block's copy of the pattern
    int patternLength = 0;          // may be 0 (then every step plays fully open)
    int modulus = 1;                // step index wraps here: the pattern length, or steps when empty
    double rateFactor = 1.0;
    double beatIncrement = 0.0;
    bool swingOn = false;
    float swingShift = 0.0f; // 0.45 × swing, formed in float
    bool widthOn = false;
    int widthSteps = 0;
    float mix = 1.0f;
    float dry = 0.0f;
};

/** The playing state that the sample loop moves. */
struct LoopState
{
    Smoother gainLeft, gainRight;
    double beatPosition = 0.0;
    qvzorv::glitch::Working glitch;
    int step = -1; // channel 0's step at the last sample
};

/** The gate level of one step while open and while closed: open × pattern[step] with open 1 or 0,
    or 1.0 for both when the step lies beyond the pattern. */
struct StepLevels
{
    float open = 1.0f;
    float closed = 1.0f;
};

inline StepLevels levelsOfStep (const BlockConstants& c, int step) noexcept
{
    if (step < c.patternLength)
        return { finiteLevel (c.pattern[step]), 0.0f };

    return {};
}

/** The sample loop while the gate is active. Chaos: the glitch step runs (chaos > 0).
    WriteRight: the buffer has a second channel to write.

    The gate levels of a sample follow from its raw position q = rate factor × beatPosition as
    the rules compute them (evaluate, below). Every evaluation also works out an interval of q
    around the evaluated one on which parity, floor (p) and the open flag, and so the levels,
    cannot change: its real boundaries (integers, nine tenths, the swing shift) pulled in by a
    margin far above the rounding of p = q − shift. While q stays inside, a sample costs one
    product, one sum and two comparisons; at and near every edge the exact evaluation runs, so
    the result is the same as evaluating every sample, sample for sample. */
template <bool Chaos, bool WriteRight>
void runActive (LoopState& state, const BlockConstants& constants, const float* inLeft, const float* inRight,
    float* outLeft, float* outRight, int numSamples) noexcept
{
    // Locals: nothing the loop stores through the output pointers can alias them.
    auto s = state;
    const auto c = constants;

    auto cachedIndex = noIndex; // floor (p) for which the step levels below were looked up
    StepLevels left, right;
    auto levelL = std::numeric_limits<float>::quiet_NaN();
    auto levelR = std::numeric_limits<float>::quiet_NaN();
    auto fastLow = std::numeric_limits<double>::infinity(); // empty until the first evaluation
    auto fastHigh = -std::numeric_limits<double>::infinity();

    const auto lookUp = [&] (int step) noexcept
    {
        s.step = step;
        left = levelsOfStep (c, step);
        right = c.widthOn ? levelsOfStep (c, floorMod (static_cast<std::int64_t> (step) + c.widthSteps, c.modulus))
                          : left;
    };

    const auto evaluate = [&] (double q) noexcept
    {
        // Swing: the integer part (truncated) of the position odd, p −= 0.45 × swing, the product
        // formed in float and subtracted in double.
        auto p = q;
        const bool swung = c.swingOn && truncatedIsOdd (q);

        if (swung)
            p -= static_cast<double> (c.swingShift);

        // step = floor (p) mod steps; open for the first nine tenths of the step.
        double fraction = 0.0;
        const bool ordinary = std::abs (p) < int64ConversionLimit;

        if (ordinary)
        {
            auto index = static_cast<std::int64_t> (p);

            if (static_cast<double> (index) > p)
                --index;

            fraction = p - static_cast<double> (index);

            if (index != cachedIndex)
            {
                cachedIndex = index;
                lookUp (floorMod (index, c.modulus));
            }
        }
        else
        {
            cachedIndex = noIndex;
            lookUp (stepOfHugePosition (p, c.modulus));
        }

        const bool open = fraction < 0.9;
        const auto newLevelL = open ? left.open : left.closed;
        const auto newLevelR = open ? right.open : right.closed;

        // Giving a smoother the target it was given before changes nothing (its target is still
        // that value): the call is made on a change only.
        if (! juce::exactlyEqual (newLevelL, levelL))
        {
            s.gainLeft.setTargetValue (newLevelL);
            levelL = newLevelL;
        }

        if (! juce::exactlyEqual (newLevelR, levelR))
        {
            s.gainRight.setTargetValue (newLevelR);
            levelR = newLevelR;
        }

        // The interval of q on which nothing of the above can change.
        if (ordinary && q >= 0.0 && q < fastPathLimit && p >= 0.0)
        {
            const auto k = static_cast<double> (static_cast<std::int64_t> (q)); // parity slot [k, k + 1)
            const auto j = static_cast<double> (cachedIndex);                   // floor (p)
            const auto shift = swung ? static_cast<double> (c.swingShift) : 0.0;
            const auto low = juce::jmax (k, (open ? j : j + 0.9) + shift);
            const auto high = juce::jmin (k + 1.0, (open ? j + 0.9 : j + 1.0) + shift);
            const auto margin = 1.0e-9 + 1.0e-12 * q;
            // Rounding is monotonic: every q' from the evaluated q up to the upper bound gives
            // the same results, so the evaluated q may stand as the lower bound.
            fastLow = juce::jmin (low + margin, q);
            fastHigh = high - margin;
        }
        else
        {
            fastLow = std::numeric_limits<double>::infinity();
            fastHigh = -std::numeric_limits<double>::infinity();
        }
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto inL = inLeft[i];
        const auto inR = inRight[i];

        qvzorv::glitch::writeHistory (s.glitch, inL, inR);

        // Clock: the position before this sample's advance.
        const auto q = c.rateFactor * s.beatPosition;
        s.beatPosition += c.beatIncrement;

        auto wetL = inL;
        auto wetR = inR;

        if constexpr (Chaos)
            qvzorv::glitch::step (s.glitch, wetL, wetR);

        if (! (q >= fastLow && q < fastHigh)) // also for a q that is not a number
            evaluate (q);

        const auto gL = s.gainLeft.getNextValue();
        const auto gR = s.gainRight.getNextValue();

        outLeft[i] = gL * wetL * c.mix + c.dry * inL;

        if constexpr (WriteRight)
            outRight[i] = c.mix * gR * wetR + c.dry * inR;
    }

    state = s;
}

/** The sample loop while the gate is idle: both targets 0, no clock, no glitch. */
template <bool WriteRight>
void runIdle (LoopState& state, const BlockConstants& constants, const float* inLeft, const float* inRight,
    float* outLeft, float* outRight, int numSamples) noexcept
{
    auto s = state;
    const auto c = constants;

    if (numSamples > 0)
    {
        s.gainLeft.setTargetValue (0.0f);
        s.gainRight.setTargetValue (0.0f);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto inL = inLeft[i];
        const auto inR = inRight[i];

        qvzorv::glitch::writeHistory (s.glitch, inL, inR);

        const auto gL = s.gainLeft.getNextValue();
        const auto gR = s.gainRight.getNextValue();

        outLeft[i] = gL * inL * c.mix + c.dry * inL;

        if constexpr (WriteRight)
            outRight[i] = c.mix * gR * inR + c.dry * inR;
    }

    state = s;
}

void runSamples (bool gateActive, bool chaosOn, LoopState& state, const BlockConstants& constants, const float* inL,
    const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    if (outR != nullptr)
    {
        if (! gateActive)
            runIdle<true> (state, constants, inL, inR, outL, outR, numSamples);
        else if (chaosOn)
            runActive<true, true> (state, constants, inL, inR, outL, outR, numSamples);
        else
            runActive<false, true> (state, constants, inL, inR, outL, outR, numSamples);
    }
    else
    {
        if (! gateActive)
            runIdle<false> (state, constants, inL, inR, outL, outR, numSamples);
        else if (chaosOn)
            runActive<true, false> (state, constants, inL, inR, outL, outR, numSamples);
        else
            runActive<false, false> (state, constants, inL, inR, outL, outR, numSamples);
    }
}
} // namespace

bool QuorvaneZorvGateAudioProcessor::peekFirstPatternEntry (float& level) const noexcept
{
    {
        const juce::SpinLock::ScopedTryLockType lock (patternLock);

        if (lock.isLocked())
        {
            if (pattern.empty())
                return false;

            level = finiteLevel (pattern.front());
            return true;
        }
    }

    // The message thread is editing: the pattern this thread holds stands in for it.
    if (blockPattern.length <= 0)
        return false;

    level = finiteLevel (blockPattern.levels[0]);
    return true;
}

void QuorvaneZorvGateAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // Denormals flush to zero for the whole call.
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    const auto sampleRate = getSampleRate();
    const auto historyLength = history.getNumSamples();

    // Before prepareToPlay, or after one at a rate the gate does not play at, there is no history:
    // the audio passes through unchanged, and no step is played.
    if (! isPlayableSampleRate (sampleRate) || historyLength <= 0)
    {
        currentStep.store (-1, std::memory_order_relaxed);
        return;
    }

    // Output channels beyond the inputs are cleared.
    const auto totalInputs = getTotalNumInputChannels();

    for (auto ch = totalInputs; ch < juce::jmin (getTotalNumOutputChannels(), numChannels); ++ch)
        buffer.clear (ch, 0, numSamples);

    // MIDI: counted from the bytes, whatever the channel and the position; nothing is changed.
    bool noteOnFlag = false;

    for (const auto metadata : midiMessages)
    {
        if (metadata.numBytes < 3)
            continue;

        const auto kind = metadata.data[0] & 0xf0;
        const auto data1 = metadata.data[1];
        const auto data2 = metadata.data[2];

        if (kind == 0x90 && data2 != 0)
        {
            if (heldNotes < std::numeric_limits<int>::max())
                ++heldNotes;

            noteOnFlag = true;
        }
        else if (kind == 0x80 || kind == 0x90)
        {
            heldNotes = juce::jmax (0, heldNotes - 1);
        }
        else if (kind == 0xb0 && data1 == 123)
        {
            heldNotes = 0;
        }
    }

    // Peak of the input as it arrives, over every channel of the buffer.
    const auto peak = buffer.getMagnitude (0, numSamples);

    // Trigger. Compared in single precision: a peak of exactly 0.002f does not trigger.
    const bool triggered = heldNotes > 0 || peak > 0.002f;

    if (triggered)
    {
        if (! gateActive || noteOnFlag)
        {
            // The restart comes before this block's regeneration (below): the first entry of the
            // pattern as it is now.
            beatPosition = 0.0;
            historyWritePos = 0;
            gateActive = true;

            if (float first = 0.0f; peekFirstPatternEntry (first))
            {
                gainLeft.setCurrentAndTargetValue (first);
                gainRight.setCurrentAndTargetValue (first);
            }
        }

        silentSamples = 0;
    }
    else if (gateActive)
    {
        const auto counted = static_cast<std::int64_t> (silentSamples) + numSamples;
        silentSamples = static_cast<int> (juce::jmin<std::int64_t> (counted, std::numeric_limits<int>::max()));

        if (static_cast<double> (silentSamples) > 0.5 * sampleRate)
            gateActive = false; // this whole block already runs idle
    }

    // Parameters, once per block, in host order (atomic loads; relaxed is enough).
    const auto steps = wholeParameter (params.steps->load (std::memory_order_relaxed), 2, qvzorv::maxSteps, 16);
    auto pulses = wholeParameter (params.pulses->load (std::memory_order_relaxed), 0, qvzorv::maxSteps, 8);
    const auto rotation = wholeParameter (params.rotation->load (std::memory_order_relaxed), -16, 16, 0);
    const auto swing = qvzorv::playableValue (params.swing->load (std::memory_order_relaxed), 0.0f, 1.0f, 0.0f);
    const auto chaos = qvzorv::playableValue (params.glitch->load (std::memory_order_relaxed), 0.0f, 1.0f, 0.0f);
    const auto rate = wholeParameter (params.rate->load (std::memory_order_relaxed), 0, 3, 2);
    const auto smooth = qvzorv::playableSmoothingMs (params.smooth->load (std::memory_order_relaxed));
    const auto mix = qvzorv::playableValue (params.mix->load (std::memory_order_relaxed), 0.0f, 1.0f, 1.0f);
    const auto width = qvzorv::playableValue (params.width->load (std::memory_order_relaxed), 0.0f, 16.0f, 0.0f);

    // The pattern cannot have more pulses than steps.
    pulses = juce::jmin (pulses, steps);

    // Pattern: regenerated when the arguments changed, and this block's copy taken, without
    // waiting (PatternExchange.cpp). The restart above came first on purpose: it took the first
    // entry of the pattern in place before this regeneration. From here on only blockPattern is
    // read.
    takePatternForBlock (steps, pulses, rotation);

    // Tempo, afresh for every block.
    auto bpm = 120.0;

    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            if (const auto hostBpm = position->getBpm())
                if (std::isfinite (*hostBpm))
                    bpm = *hostBpm;

    // Steps per beat and beats per sample.
    const auto rateFactor = rate == 1 ? 2.0 : rate == 2 ? 4.0
                                          : rate == 3   ? 8.0
                                                        : 1.0;
    const auto beatIncrement = bpm / 60.0 / sampleRate;

    // Smoothing time: a ramp in progress stops where it is; the next target starts a ramp of
    // the new length. Seconds in float (never below 2 ms), widened to double for the product.
    if (std::abs (lastSmoothingMs - smooth) > 0.1f)
    {
        const auto currentLeft = gainLeft.getCurrentValue();
        const auto currentRight = gainRight.getCurrentValue();
        const auto rampSeconds = juce::jmax (smooth / 1000.0f, 0.002f);
        gainLeft.reset (sampleRate, static_cast<double> (rampSeconds));
        gainRight.reset (sampleRate, static_cast<double> (rampSeconds));
        gainLeft.setCurrentAndTargetValue (currentLeft);
        gainRight.setCurrentAndTargetValue (currentRight);
        lastSmoothingMs = smooth;
    }

    // This thread's generator.
    auto& generator = qvzorv::glitch::threadGenerator();

    // Dry gain.
    const auto dry = 1.0f - mix;

    // The sample loop.
    if (numSamples <= 0)
        return; // no sample: currentStep and the glitch state stay as they are

    const bool chaosOn = chaos > 0.0f;

    BlockConstants constants;
    constants.pattern = blockPattern.levels.data();
    constants.patternLength = blockPattern.length;
    constants.modulus = blockPattern.length > 0 ? blockPattern.length : steps;
    constants.rateFactor = rateFactor;
    constants.beatIncrement = beatIncrement;
    constants.swingOn = swing > 0.01f;
    constants.swingShift = 0.45f * swing;
    constants.widthOn = width > 0.1f;
    constants.widthSteps = static_cast<int> (width);
    constants.mix = mix;
    constants.dry = dry;

    LoopState state;
    state.gainLeft = gainLeft;
    state.gainRight = gainRight;
    state.beatPosition = beatPosition;
    state.step = currentStep.load (std::memory_order_relaxed);

    auto& g = state.glitch;
    g.historyL = history.getWritePointer (0);
    g.historyR = history.getNumChannels() > 1 ? history.getWritePointer (1) : nullptr;
    g.historyLength = historyLength;
    g.writePos = historyWritePos >= 0 && historyWritePos < historyLength ? historyWritePos : 0;
    g.active = glitchActive;
    g.pos = glitchPos;
    g.length = glitchLength;
    g.countdown = glitchCountdown;
    g.sampleRate = sampleRate;
    g.pauseSamples = static_cast<int> (0.5 * sampleRate);
    g.burstThreshold = chaos * qvzorv::glitch::burstChancePerChaos;
    g.rng = qvzorv::glitch::Generator::from (generator);

    if (numChannels > 0)
    {
        const auto* inL = buffer.getReadPointer (0);
        const auto* inR = totalInputs > 1 && numChannels > 1 ? buffer.getReadPointer (1) : inL;
        auto* outL = buffer.getWritePointer (0);
        auto* outR = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;
        runSamples (gateActive, chaosOn, state, constants, inL, inR, outL, outR, numSamples);
    }
    else
    {
        // No channel at all: the state moves on over silence, and nothing is written.
        constexpr int chunk = 64;
        float silence[chunk]{};
        float discard[chunk];

        for (int start = 0; start < numSamples; start += chunk)
            runSamples (gateActive, chaosOn, state, constants, silence, silence, discard, nullptr,
                juce::jmin (chunk, numSamples - start));
    }

    gainLeft = state.gainLeft;
    gainRight = state.gainRight;
    beatPosition = state.beatPosition;
    historyWritePos = g.writePos;
    glitchActive = gateActive && chaosOn && g.active;
    glitchPos = g.pos;
    glitchLength = g.length;
    glitchCountdown = g.countdown;
    g.rng.storeInto (generator);

    // Stored once per block with the last sample's value: only the editor's timer reads it.
    currentStep.store (gateActive ? state.step : -1, std::memory_order_relaxed);
}
