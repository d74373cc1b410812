// The shared pattern data (pattern, step velocities, remembered arguments) and how the threads
// hand it over.
//
// One juce::SpinLock, patternLock, guards all of it. Every change (a regeneration, a step edit,
// a randomisation's velocities + regeneration + first-entry write) and every copy for the
// display happens inside one hold of that lock, so no thread ever sees a half-made pattern.
//
// The audio thread never waits: once per block it *tries* the lock (takePatternForBlock). If it
// gets it, it regenerates when steps, pulses or rotation changed and copies the pattern into
// its own fixed-size blockPattern; if the message thread holds the lock at that moment, the
// block plays on with the copy it already has and the next block looks again. The sample loop
// reads only blockPattern, whose length always matches its levels, so a failed hand-off can
// never make the audio thread read beyond the pattern it holds.
//
// The message thread holds the lock only for a copy of at most 32 floats or a regeneration of at
// most 32 steps, never around a file, a host notification or another lock. Storage for 32
// steps is reserved at construction, so a regeneration allocates nothing.
#include "engine/PluginProcessor.h"

void QuorvaneZorvGateAudioProcessor::regeneratePatternLocked (int steps, int pulses, int rotation) noexcept
{
    jassert (steps >= 0 && steps <= qvzorv::maxSteps);
    steps = juce::jlimit (0, qvzorv::maxSteps, steps);

    std::array<float, qvzorv::maxSteps> mask {};
    qvzorv::fillEuclideanPattern (steps, pulses, rotation, mask.data());

    pattern.resize (static_cast<size_t> (steps), 0.0f); // within the reserved capacity

    if (stepVelocities.size() < static_cast<size_t> (qvzorv::maxSteps))
        stepVelocities.resize (static_cast<size_t> (qvzorv::maxSteps), 1.0f);

    for (int i = 0; i < steps; ++i)
    {
        if (mask[(size_t) i] > 0.5f)
        {
            const auto v = stepVelocities[(size_t) i];
            pattern[(size_t) i] = v > 0.01f ? v : 1.0f;
        }
        else
        {
            pattern[(size_t) i] = 0.0f;
        }
    }

    lastSteps = steps;
    lastPulses = pulses;
    lastRotation = rotation;
}

void QuorvaneZorvGateAudioProcessor::updatePattern (int steps, int pulses, int rotation)
{
    const juce::SpinLock::ScopedLockType lock (patternLock);
    regeneratePatternLocked (steps, pulses, rotation);
}

void QuorvaneZorvGateAudioProcessor::setStepVelocity (int step, float level)
{
    if (std::isnan (level))
        return; // not a level: nothing to draw

    const juce::SpinLock::ScopedLockType lock (patternLock);

    if (step < 0 || step >= static_cast<int> (pattern.size()))
        return;

    level = juce::jlimit (0.0f, 1.0f, level);
    pattern[(size_t) step] = level;

    if (step < qvzorv::maxSteps)
        stepVelocities[(size_t) step] = level;
}

std::vector<float> QuorvaneZorvGateAudioProcessor::copyPattern() const
{
    std::vector<float> copy;
    copy.reserve (static_cast<size_t> (qvzorv::maxSteps)); // allocate before taking the lock

    const juce::SpinLock::ScopedLockType lock (patternLock);
    copy.assign (pattern.begin(), pattern.end());
    return copy;
}

std::vector<float> QuorvaneZorvGateAudioProcessor::copyStepVelocities() const
{
    std::vector<float> copy;
    copy.reserve (static_cast<size_t> (qvzorv::maxSteps));

    const juce::SpinLock::ScopedLockType lock (patternLock);
    copy.assign (stepVelocities.begin(), stepVelocities.end());
    return copy;
}

std::array<int, 3> QuorvaneZorvGateAudioProcessor::getRememberedPatternArguments() const
{
    const juce::SpinLock::ScopedLockType lock (patternLock);
    return { lastSteps, lastPulses, lastRotation };
}

void QuorvaneZorvGateAudioProcessor::takePatternForBlock (int steps, int pulses, int rotation) noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (patternLock);

    if (! lock.isLocked())
        return; // the message thread is editing: play on with the copy we have

    if (steps != lastSteps || pulses != lastPulses || rotation != lastRotation)
        regeneratePatternLocked (steps, pulses, rotation);

    blockPattern.length = static_cast<int> (pattern.size());
    std::copy (pattern.begin(), pattern.end(), blockPattern.levels.begin());
}
