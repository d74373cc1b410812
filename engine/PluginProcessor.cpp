// The processor's lifecycle and its answers to the framework: construction, prepareToPlay,
// bus layouts, programs and the factory function.
#include "engine/PluginProcessor.h"
#include "editor/PluginEditor.h"

QuorvaneZorvGateAudioProcessor::QuorvaneZorvGateAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", createParameterLayout())
{
    using namespace qvzorv;
    params.steps = apvts.getRawParameterValue (ParamIDs::steps);
    params.pulses = apvts.getRawParameterValue (ParamIDs::pulses);
    params.rotation = apvts.getRawParameterValue (ParamIDs::rotation);
    params.swing = apvts.getRawParameterValue (ParamIDs::swing);
    params.glitch = apvts.getRawParameterValue (ParamIDs::glitch);
    params.rate = apvts.getRawParameterValue (ParamIDs::rate);
    params.smooth = apvts.getRawParameterValue (ParamIDs::smooth);
    params.mix = apvts.getRawParameterValue (ParamIDs::mix);
    params.width = apvts.getRawParameterValue (ParamIDs::width);

    createPresetFolderIfMissing();

    // Storage for the largest pattern is reserved once, so no regeneration ever allocates.
    pattern.reserve (static_cast<size_t> (maxSteps));
    stepVelocities.assign (static_cast<size_t> (maxSteps), 1.0f);
    updatePattern (16, 8, 0);
}

QuorvaneZorvGateAudioProcessor::~QuorvaneZorvGateAudioProcessor() = default;

const juce::String QuorvaneZorvGateAudioProcessor::getName() const { return "Quorvane Zorv Gate"; }

void QuorvaneZorvGateAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // As in every block: a smoothing time that is not finite counts as the default, so the next
    // block compares the knob's value with a number and follows it at once.
    const auto smoothMs = qvzorv::playableSmoothingMs (params.smooth->load());
    lastSmoothingMs = smoothMs;

    // At a rate the gate does not play at, nothing is derived from the rate: no ramp length, and
    // no history (its storage is released), so the blocks that follow pass through unchanged and
    // no step is played from here on.
    const auto playable = isPlayableSampleRate (sampleRate);

    if (playable)
    {
        // Single-precision quotient, double-precision product: 10 ms at 48 kHz gives 479 samples.
        const auto rampSeconds = std::max (smoothMs / 1000.0f, 0.002f);
        gainLeft.reset (sampleRate, static_cast<double> (rampSeconds));
        gainRight.reset (sampleRate, static_cast<double> (rampSeconds));
    }
    else
    {
        currentStep.store (-1, std::memory_order_relaxed);
    }

    gainLeft.setCurrentAndTargetValue (1.0f);
    gainRight.setCurrentAndTargetValue (1.0f);

    beatPosition = 0.0;
    gateActive = false;
    silentSamples = 0;
    heldNotes = 0;

    const auto historyLength = playable ? static_cast<int> (sampleRate) : 0;

    if (history.getNumChannels() != 2 || history.getNumSamples() != historyLength)
        history.setSize (2, historyLength, false, false, false);

    history.clear();

    historyWritePos = 0;
    glitchActive = false;
    glitchPos = 0;
    glitchCountdown = 0;

    bool empty = false;
    {
        const juce::SpinLock::ScopedLockType lock (patternLock);
        empty = pattern.empty();
    }

    if (empty)
        updatePattern (16, 8, 0);

    // Until a block has taken the pattern, the audio thread's copy is the current pattern.
    {
        const juce::SpinLock::ScopedLockType lock (patternLock);
        blockPattern.length = static_cast<int> (pattern.size());
        std::copy (pattern.begin(), pattern.end(), blockPattern.levels.begin());
    }
}

void QuorvaneZorvGateAudioProcessor::releaseResources() {}

double QuorvaneZorvGateAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuorvaneZorvGateAudioProcessor::acceptsMidi() const { return true; }
bool QuorvaneZorvGateAudioProcessor::producesMidi() const { return false; }
bool QuorvaneZorvGateAudioProcessor::isMidiEffect() const { return false; }

bool QuorvaneZorvGateAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* QuorvaneZorvGateAudioProcessor::createEditor()
{
    return new QuorvaneZorvGateAudioProcessorEditor (*this);
}

int QuorvaneZorvGateAudioProcessor::getNumPrograms() { return 1; }
int QuorvaneZorvGateAudioProcessor::getCurrentProgram() { return 0; }
void QuorvaneZorvGateAudioProcessor::setCurrentProgram (int) {}
const juce::String QuorvaneZorvGateAudioProcessor::getProgramName (int) { return {}; }
void QuorvaneZorvGateAudioProcessor::changeProgramName (int, const juce::String&) {}

bool QuorvaneZorvGateAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvaneZorvGateAudioProcessor();
}
