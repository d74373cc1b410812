// The glitch repeater ("Chaos"): the history write and the glitch step of the sample loop, as
// inline code on a small working state, and the audio thread's thread-local random generator.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qvzorv::glitch
{
/** Length of a pass's fade-in and fade-out, in samples. */
inline constexpr int fadeSamples = 200;

/** A waiting sample starts a burst when its draw is below chaos × this (single precision). */
inline constexpr float burstChancePerChaos = 0.0005f;

/** This thread's generator: one juce::Random per thread, default-constructed (so seeded
    randomly) the first time it is asked for, never reseeded by the engine. Block processing asks
    for it once per block, before the sample loop; every processor whose blocks run on this thread
    draws from it. */
juce::Random& threadGenerator();

/** Test seam, for tests only: gives this thread's generator a known seed, so that the bursts of
    the blocks that run on this thread afterwards are reproducible. */
void reseedThreadGeneratorForTesting (juce::int64 seed);

/** juce::Random's generator on a seed held in a local: the same 48-bit linear congruential
    step and the same nextInt (n) and nextFloat, bit for bit (a test compares the two). The
    sample loop draws from this copy so that a draw is a few inline instructions instead of a
    call, and the seed goes back into the thread's juce::Random after the block. */
struct Generator
{
    std::uint64_t seed = 0;

    static Generator from (const juce::Random& r) noexcept { return { static_cast<std::uint64_t> (r.getSeed()) }; }
    void storeInto (juce::Random& r) const noexcept { r.setSeed (static_cast<juce::int64> (seed)); }

    /** juce::Random::nextInt(): the top 32 of the 48 state bits. */
    std::uint32_t nextBits() noexcept
    {
        seed = (seed * 0x5deece66dULL + 11u) & 0xffffffffffffULL;
        return static_cast<std::uint32_t> (seed >> 16);
    }

    /** juce::Random::nextInt (maxValue): 0 to maxValue − 1. */
    int nextInt (int maxValue) noexcept
    {
        return static_cast<int> ((static_cast<std::uint64_t> (nextBits()) * static_cast<std::uint64_t> (maxValue)) >> 32);
    }

    /** juce::Random::nextFloat(): 0 up to, but not including, 1. */
    float nextFloat() noexcept
    {
        const auto result = static_cast<float> (nextBits()) / (static_cast<float> (std::numeric_limits<std::uint32_t>::max()) + 1.0f);
        return std::min (result, 1.0f - std::numeric_limits<float>::epsilon());
    }
};

/** The history and the four glitch fields of the processor, copied into locals for one block
    (and back after it) so that the compiler keeps them in registers. */
struct Working
{
    // the history (2 channels of one second; historyR is null when it has a single channel)
    float* historyL = nullptr;
    float* historyR = nullptr;
    int historyLength = 0;
    int writePos = 0;

    // the burst
    bool active = false;
    int pos = 0;
    int length = 0;
    int countdown = 0;

    // constants of the block
    double sampleRate = 0.0;
    int pauseSamples = 0;        // 0.5 × sample rate, truncated
    float burstThreshold = 0.0f; // chaos × 0.0005, in float

    Generator rng;
};

/** Brings an index that lies outside 0..length − 1 back into it by adding or subtracting the
    length as often as needed (in practice once: a slice is shorter than the history). */
inline int wrapIndex (int index, int length) noexcept
{
    if (index < 0)
    {
        index += length;

        if (index < 0)
            index = (index % length + length) % length;
    }
    else if (index >= length)
    {
        index -= length;

        if (index >= length)
            index %= length;
    }

    return index;
}

/** History write, on every sample whatever the gate and chaos. */
forcedinline void writeHistory (Working& w, float inL, float inR) noexcept
{
    w.historyL[w.writePos] = inL;

    if (w.historyR != nullptr)
        w.historyR[w.writePos] = inR;

    if (++w.writePos >= w.historyLength)
        w.writePos = 0;
}

/** The fade of a pass at position pos of a slice of length samples: a float quotient by 200. */
forcedinline float fadeAt (int pos, int length) noexcept
{
    if (pos < fadeSamples)
        return static_cast<float> (pos) / static_cast<float> (fadeSamples);

    if (pos > length - fadeSamples)
        return static_cast<float> (length - pos) / static_cast<float> (fadeSamples);

    return 1.0f;
}

/** Glitch step of one sample while the gate is active and chaos > 0. wetL and wetR
    come in as the input and leave as what the gate multiplies. When chaos ≤ 0 or the gate is
    idle the caller does the trivial step itself: the input passes and `active` becomes false. */
forcedinline void step (Working& w, float& wetL, float& wetR) noexcept
{
    if (w.active)
    {
        // Measured from the moving write index (already past this sample's write): two history
        // samples per output sample, the last read of a pass on the sample just written.
        const auto index = wrapIndex (w.writePos + w.pos - w.length, w.historyLength);
        const auto gl = w.historyL[index];
        const auto gr = w.historyR != nullptr ? w.historyR[index] : gl;
        const auto fade = fadeAt (w.pos, w.length);

        wetL = gl * fade;
        wetR = gr * fade;

        if (++w.pos >= w.length)
            w.pos = 0;

        if (--w.countdown <= 0)
        {
            w.countdown = w.pauseSamples;
            w.active = false;
        }

        return;
    }

    // Waiting: the input passes. The countdown keeps falling below 0 while no burst starts
    // (saturating at the int minimum, which no real session reaches).
    if (w.countdown > std::numeric_limits<int>::min())
        --w.countdown;

    if (w.countdown < 0 && w.rng.nextFloat() < w.burstThreshold)
    {
        // The sample of the draw still passes the input; the burst sounds from the next one on.
        w.active = true;
        const auto sliceMs = 30 + w.rng.nextInt (70);
        w.length = static_cast<int> (static_cast<double> (static_cast<float> (sliceMs) / 1000.0f) * w.sampleRate);
        w.pos = 0;
        const auto repeats = 2 + w.rng.nextInt (6);
        w.countdown = repeats * w.length;
    }
}
} // namespace qvzorv::glitch
