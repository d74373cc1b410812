// randomizeParameters: the nine parameters are sent to the host one by one, outside any lock of
// ours; then the velocities, the regeneration and the first-step write go to the shared pattern
// data in one hold of patternLock, so the audio thread sees either none or all of them.
#include "engine/Randomiser.h"
#include "engine/PluginProcessor.h"

namespace qvzorv
{
RandomSettings drawRandomSettings (juce::Random& random)
{
    RandomSettings s;
    s.steps = random.nextInt (30) + 2;
    s.pulses = random.nextInt (s.steps) + 1;
    s.rotation = random.nextInt (32) - 16;
    s.swing = random.nextFloat() * 0.4f;

    const auto chance = random.nextFloat();
    s.glitch = chance > 0.6f ? random.nextFloat() * 0.4f : 0.0f;

    s.rate = random.nextInt (4);
    s.smooth = random.nextFloat() * 100.0f;
    s.mix = random.nextFloat() * 0.5f + 0.5f;
    s.width = random.nextFloat() * 8.0f;

    for (auto& v : s.velocities)
        v = random.nextFloat() * 0.4f + 0.6f;

    return s;
}
} // namespace qvzorv

void QuorvaneZorvGateAudioProcessor::randomizeParameters()
{
    juce::Random random; // seeds itself; one generator per call
    const auto s = qvzorv::drawRandomSettings (random);

    // The whole-number and wide-range parameters go through their own range (snapped, then
    // normalised); swing, glitch and mix already run from 0 to 1 and are sent as drawn.
    const auto sendSnapped = [this] (const char* id, float value)
    {
        if (auto* p = apvts.getParameter (id))
        {
            const auto& range = p->getNormalisableRange();
            p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        }
    };
    const auto sendNormalised = [this] (const char* id, float value)
    {
        if (auto* p = apvts.getParameter (id))
            p->setValueNotifyingHost (value);
    };

    using namespace qvzorv;
    sendSnapped (ParamIDs::steps, static_cast<float> (s.steps));
    sendSnapped (ParamIDs::pulses, static_cast<float> (s.pulses));
    sendSnapped (ParamIDs::rotation, static_cast<float> (s.rotation));
    sendNormalised (ParamIDs::swing, s.swing);
    sendNormalised (ParamIDs::glitch, s.glitch);
    sendSnapped (ParamIDs::rate, static_cast<float> (s.rate));
    sendSnapped (ParamIDs::smooth, s.smooth);
    sendNormalised (ParamIDs::mix, s.mix);
    sendSnapped (ParamIDs::width, s.width);

    const juce::SpinLock::ScopedLockType lock (patternLock);
    std::copy (s.velocities.begin(), s.velocities.end(), stepVelocities.begin());
    regeneratePatternLocked (s.steps, s.pulses, s.rotation);
    pattern[0] = stepVelocities[0]; // step 0 plays until the next regeneration
}
