// The processor's life: what a new processor holds, what prepareToPlay resets and allocates, what
// releaseResources leaves alone, and its answers to the framework (name, MIDI, programs, buses).
#include "engine/GateEngineHarness.h"
#include "engine/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using Access = ProcessorTestAccess;

/** The ramp length of a smoothed gain in samples, measured on a copy: from a settled value, the
    number of getNextValue calls until a new target is reached. */
int measureRampLength (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gain)
{
    gain.setCurrentAndTargetValue (1.0f);
    gain.setTargetValue (0.0f);

    int samples = 0;

    while (gain.isSmoothing() && samples < 1'000'000)
    {
        gain.getNextValue();
        ++samples;
    }

    return samples;
}

bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (buffer.findMinMax (ch, 0, buffer.getNumSamples()) != juce::Range<float>())
            return false;

    return true;
}

/** Puts the processor into a state that a played block could leave: every playing field away from
    what prepareToPlay sets, a step edit, a current step and a non-silent history. */
void dirtyPlayingState (QuorvaneZorvGateAudioProcessor& p)
{
    Access::gainLeft (p).setTargetValue (0.25f);
    Access::gainRight (p).setTargetValue (0.5f);
    Access::beatPosition (p) = 7.25;
    Access::gateActive (p) = true;
    Access::silentSamples (p) = 123;
    Access::heldNotes (p) = 2;
    Access::historyWritePos (p) = 17;
    Access::glitchActive (p) = true;
    Access::glitchPos (p) = 5;
    Access::glitchLength (p) = 321;
    Access::glitchCountdown (p) = 99;

    auto& history = Access::history (p);
    for (int ch = 0; ch < history.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (history.getWritePointer (ch), 0.5f, history.getNumSamples());

    p.setStepVelocity (3, 0.3f);
    p.currentStep = 6;
}
/** What every prepareToPlay leaves: clock at 0, gate idle, no notes, no burst, no pause. */
void expectPreparedClockGateAndGlitch (QuorvaneZorvGateAudioProcessor& p)
{
    EXPECT_EQ (Access::beatPosition (p), 0.0);
    EXPECT_FALSE (Access::gateActive (p));
    EXPECT_EQ (Access::silentSamples (p), 0);
    EXPECT_EQ (Access::heldNotes (p), 0);
    EXPECT_EQ (Access::historyWritePos (p), 0);
    EXPECT_FALSE (Access::glitchActive (p));
    EXPECT_EQ (Access::glitchPos (p), 0);
    EXPECT_EQ (Access::glitchCountdown (p), 0);
}

} // namespace

//==============================================================================
TEST (ProcessorLifecycle, ANewProcessorHoldsItsInitialState)
{
    QuorvaneZorvGateAudioProcessor p;

    EXPECT_EQ (p.uiWidth.load(), 1000);
    EXPECT_EQ (p.uiHeight.load(), 600);
    EXPECT_EQ (p.currentStep.load(), -1);

    EXPECT_EQ (p.copyStepVelocities(), std::vector<float> (32, 1.0f));
    EXPECT_EQ (p.copyPattern(), (std::vector<float>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1})) << "16/8/0";
    EXPECT_EQ (p.getRememberedPatternArguments(), (std::array<int, 3>{16, 8, 0}));

    for (auto* gain : {&Access::gainLeft (p), &Access::gainRight (p)})
    {
        EXPECT_EQ (gain->getCurrentValue(), 0.0f);
        EXPECT_EQ (gain->getTargetValue(), 0.0f);
        EXPECT_FALSE (gain->isSmoothing());
    }

    EXPECT_EQ (Access::lastSmoothingMs (p), -1.0f);
    EXPECT_EQ (Access::beatPosition (p), 0.0);
    EXPECT_FALSE (Access::gateActive (p));
    EXPECT_EQ (Access::silentSamples (p), 0);
    EXPECT_EQ (Access::heldNotes (p), 0);
    EXPECT_EQ (Access::history (p).getNumChannels(), 0);
    EXPECT_EQ (Access::history (p).getNumSamples(), 0);
    EXPECT_EQ (Access::historyWritePos (p), 0);
    EXPECT_FALSE (Access::glitchActive (p));
    EXPECT_EQ (Access::glitchPos (p), 0);
    EXPECT_EQ (Access::glitchLength (p), 0);
    EXPECT_EQ (Access::glitchCountdown (p), 0);
}

TEST (ProcessorLifecycle, PrepareSetsRampLengthsAndHistoryFromTheSampleRate)
{
    // Ramp = floor (double (max (float (ms) / 1000.0f, 0.002f)) * sampleRate): the quotient and the
    // maximum in single precision, so 10 ms lies just below 0.01 s. History = (int) sampleRate.
    struct Case
    {
        double sampleRate;
        float smoothMs;
        int ramp, history;
        const char* why;
    };
    const Case cases[] = {
        {48000.0, 10.0f, 479, 48000, "0.0099999998 * 48000 = 479.99999"},
        {48000.0, 0.0f, 96, 48000, "the 2 ms floor: 0.0020000001 * 48000 = 96.000005"},
        {44100.0, 0.0f, 88, 44100, "0.0020000001 * 44100 = 88.2"},
        {96000.0, 200.0f, 19200, 96000, "0.2 as a float is 0.20000000298, * 96000 = 19200.0003"},
        {44100.9, 10.0f, 441, 44100, "history truncates the rate; 0.0099999998 * 44100.9 = 441.009"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.smoothMs << " ms: " << c.why);
        QuorvaneZorvGateAudioProcessor p;
        qvtest::setValue (p, "smooth", c.smoothMs);
        p.prepareToPlay (c.sampleRate, 512);

        EXPECT_EQ (Access::lastSmoothingMs (p), c.smoothMs);

        for (auto* gain : {&Access::gainLeft (p), &Access::gainRight (p)})
        {
            EXPECT_EQ (gain->getCurrentValue(), 1.0f);
            EXPECT_EQ (gain->getTargetValue(), 1.0f);
            EXPECT_FALSE (gain->isSmoothing());
            EXPECT_EQ (measureRampLength (*gain), c.ramp);
        }

        const auto& history = Access::history (p);
        EXPECT_EQ (history.getNumChannels(), 2);
        EXPECT_EQ (history.getNumSamples(), c.history);
        EXPECT_TRUE (isSilent (history));
    }
}

TEST (ProcessorLifecycle, APreparedProcessorStartsIdle)
{
    QuorvaneZorvGateAudioProcessor p;
    p.prepareToPlay (48000.0, 512);

    expectPreparedClockGateAndGlitch (p);
    EXPECT_EQ (p.currentStep.load(), -1);
    EXPECT_EQ (p.copyPattern(), makeEuclideanPattern (16, 8, 0));
    EXPECT_EQ (Access::blockPattern (p), p.copyPattern()) << "the audio thread starts with the pattern in place";
}

TEST (ProcessorLifecycle, ASecondPrepareResetsPlayingStateButKeepsPatternEdits)
{
    QuorvaneZorvGateAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    const auto* storage = Access::history (p).getReadPointer (0);

    dirtyPlayingState (p);
    const auto editedPattern = p.copyPattern();
    const auto editedVelocities = p.copyStepVelocities();
    ASSERT_EQ (editedPattern[3], 0.3f);

    p.prepareToPlay (48000.0, 256);

    EXPECT_EQ (Access::history (p).getReadPointer (0), storage) << "same truncated rate: the storage is kept";
    EXPECT_EQ (Access::history (p).getNumSamples(), 48000);
    EXPECT_TRUE (isSilent (Access::history (p)));

    for (auto* gain : {&Access::gainLeft (p), &Access::gainRight (p)})
    {
        EXPECT_EQ (gain->getCurrentValue(), 1.0f);
        EXPECT_EQ (gain->getTargetValue(), 1.0f);
        EXPECT_FALSE (gain->isSmoothing());
    }

    expectPreparedClockGateAndGlitch (p);
    EXPECT_EQ (Access::glitchLength (p), 321) << "a burst sets the slice length before using it";

    EXPECT_EQ (p.currentStep.load(), 6);
    EXPECT_EQ (p.copyPattern(), editedPattern);
    EXPECT_EQ (p.copyStepVelocities(), editedVelocities);
    EXPECT_EQ (p.getRememberedPatternArguments(), (std::array<int, 3>{16, 8, 0}));
    EXPECT_EQ (p.uiWidth.load(), 1000);
    EXPECT_EQ (p.uiHeight.load(), 600);

    // Another rate renews the storage at its own length.
    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (Access::history (p).getNumChannels(), 2);
    EXPECT_EQ (Access::history (p).getNumSamples(), 44100);
    EXPECT_EQ (measureRampLength (Access::gainLeft (p)), 440) << "0.0099999998 * 44100 = 440.99999";
}

TEST (ProcessorLifecycle, ReleaseResourcesChangesNothing)
{
    QuorvaneZorvGateAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    dirtyPlayingState (p);

    const auto gainLeft = Access::gainLeft (p);
    const auto pattern = p.copyPattern();
    const auto* storage = Access::history (p).getReadPointer (0);

    p.releaseResources();

    EXPECT_EQ (Access::gainLeft (p).getCurrentValue(), gainLeft.getCurrentValue());
    EXPECT_EQ (Access::gainLeft (p).getTargetValue(), 0.25f);
    EXPECT_EQ (Access::gainRight (p).getTargetValue(), 0.5f);
    EXPECT_EQ (Access::beatPosition (p), 7.25);
    EXPECT_TRUE (Access::gateActive (p));
    EXPECT_EQ (Access::silentSamples (p), 123);
    EXPECT_EQ (Access::heldNotes (p), 2);
    EXPECT_EQ (Access::historyWritePos (p), 17);
    EXPECT_TRUE (Access::glitchActive (p));
    EXPECT_EQ (Access::glitchPos (p), 5);
    EXPECT_EQ (Access::glitchLength (p), 321);
    EXPECT_EQ (Access::glitchCountdown (p), 99);
    EXPECT_EQ (Access::history (p).getReadPointer (0), storage);
    EXPECT_EQ (Access::history (p).getSample (1, 47999), 0.5f);
    EXPECT_EQ (Access::lastSmoothingMs (p), 10.0f);
    EXPECT_EQ (p.currentStep.load(), 6);
    EXPECT_EQ (p.copyPattern(), pattern);
}

TEST (ProcessorLifecycle, SmoothingThatIsNotFiniteAtPrepareCountsAsTheDefault)
{
    // As in every block: a smoothing time that is not finite plays as the default 10 ms (479
    // samples at 48 kHz), and the next finite value is followed at once. 50 ms: 50 / 1000 in
    // float is 0.050000000745, × 48000 = 2400.0000358, so 2,400 samples.
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity() };

    for (const auto special : specials)
    {
        SCOPED_TRACE (special);
        qvtest::GateEngine engine (48000.0, 512);
        auto& p = engine.processor;
        p.apvts.getRawParameterValue ("smooth")->store (special); // what a host's NaN becomes

        p.prepareToPlay (48000.0, 512);
        EXPECT_EQ (Access::lastSmoothingMs (p), 10.0f);
        EXPECT_EQ (measureRampLength (Access::gainLeft (p)), 479);
        EXPECT_EQ (measureRampLength (Access::gainRight (p)), 479);

        // The host sets 10 ms again: that is what plays already.
        engine.set ("smooth", 10.0f);
        engine.block (512, 0.0f);
        EXPECT_EQ (measureRampLength (Access::gainLeft (p)), 479);

        engine.set ("smooth", 50.0f);
        engine.block (512, 0.0f);
        EXPECT_EQ (Access::lastSmoothingMs (p), 50.0f);
        EXPECT_EQ (measureRampLength (Access::gainLeft (p)), 2400);
        EXPECT_EQ (measureRampLength (Access::gainRight (p)), 2400);
    }
}

TEST (ProcessorLifecycle, RatesTheGateDoesNotPlayAtPassAudioThroughUntilASensiblePrepare)
{
    // The gate plays at rates above 0 up to 1,536,000 Hz. At any other rate prepareToPlay keeps no
    // history (the storage of the rate before is released) and derives nothing from the rate; the
    // blocks pass through unchanged, even with a note held, and no step is played: the step that
    // was playing before goes dark. The next sensible prepare plays again.
    const double rates[] = { -48000.0, 0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             1536000.5, 3.0e9, 2147483647.0, 1.0e12, std::numeric_limits<double>::max() };

    for (const auto rate : rates)
    {
        SCOPED_TRACE (rate);
        qvtest::GateEngine engine (48000.0, 512);
        auto& p = engine.processor;
        ASSERT_EQ (Access::history (p).getNumSamples(), 48000);

        // Playing at 48 kHz: a step of 6,000 samples, so the first block plays step 0.
        engine.block (512, 0.5f, { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });
        ASSERT_EQ (p.currentStep.load(), 0);

        p.setRateAndBufferSizeDetails (rate, 512); // as a host does before prepareToPlay
        p.prepareToPlay (rate, 512);
        EXPECT_EQ (Access::history (p).getNumSamples(), 0);
        EXPECT_FALSE (Access::gateActive (p));
        EXPECT_EQ (p.currentStep.load(), -1);

        const auto out = engine.block (512, 0.5f, { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (out.getSample (ch, i), 0.5f) << "channel " << ch << ", sample " << i;

        EXPECT_EQ (p.currentStep.load(), -1);

        // A sensible rate again: a history of one second, the 10 ms ramp, and the gate plays. The
        // default pattern's step 0 is a rest, so a note closes the gate at once: 0.5 × 0.
        p.setRateAndBufferSizeDetails (44100.0, 512);
        p.prepareToPlay (44100.0, 512);
        EXPECT_EQ (Access::history (p).getNumSamples(), 44100);
        EXPECT_EQ (measureRampLength (Access::gainLeft (p)), 440);

        const auto played = engine.block (512, 0.5f, { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });
        EXPECT_TRUE (Access::gateActive (p));
        EXPECT_EQ (p.currentStep.load(), 0);
        EXPECT_EQ (played.getSample (0, 0), 0.0f);
    }

    // The highest rate plays, with a history of one second.
    qvtest::GateEngine highest (1536000.0, 512);
    EXPECT_EQ (Access::history (highest.processor).getNumSamples(), 1536000);
    highest.block (512, 0.5f, { { 0, juce::MidiMessage::noteOn (1, 60, 1.0f) } });
    EXPECT_EQ (highest.processor.currentStep.load(), 0);
}

//==============================================================================
TEST (ProcessorFramework, AnswersTheFrameworksQuestions)
{
    QuorvaneZorvGateAudioProcessor p;

    EXPECT_EQ (p.getName(), "Quorvane Zorv Gate");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBypassParameter(), nullptr) << "the wrapper adds the host's bypass";
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getProgramName (7), "");
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
}

TEST (ProcessorFramework, DeclaresOneStereoBusEachWay)
{
    QuorvaneZorvGateAudioProcessor p;

    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);

    for (const auto isInput : {true, false})
    {
        const auto* bus = p.getBus (isInput, 0);
        EXPECT_EQ (bus->getName(), isInput ? "Input" : "Output");
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
        EXPECT_TRUE (bus->isEnabledByDefault());
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
    }
}

TEST (ProcessorFramework, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    const auto none = std::optional<Set>{};

    struct Case
    {
        const char* name;
        std::optional<Set> input, output; // nullopt: the layout has no such bus
        bool accepted;
    };
    const Case cases[] = {
        {"mono / mono", Set::mono(), Set::mono(), true},
        {"stereo / stereo", Set::stereo(), Set::stereo(), true},
        {"mono / stereo", Set::mono(), Set::stereo(), false},
        {"stereo / mono", Set::stereo(), Set::mono(), false},
        {"disabled / stereo", Set::disabled(), Set::stereo(), false},
        {"no input / stereo", none, Set::stereo(), false},
        {"stereo / disabled", Set::stereo(), Set::disabled(), false},
        {"disabled / disabled", Set::disabled(), Set::disabled(), false},
        {"mono / no output", Set::mono(), none, false},
        {"one discrete / one discrete", Set::discreteChannels (1), Set::discreteChannels (1), false},
        {"two discrete / two discrete", Set::discreteChannels (2), Set::discreteChannels (2), false},
        {"5.1 / 5.1", Set::create5point1(), Set::create5point1(), false},
        {"LCR / LCR", Set::createLCR(), Set::createLCR(), false},
    };

    QuorvaneZorvGateAudioProcessor p;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;

        if (c.input.has_value())
            layout.inputBuses.add (*c.input);

        if (c.output.has_value())
            layout.outputBuses.add (*c.output);

        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.name;
    }

    // An accepted layout is applied as it was asked for.
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (Set::mono());
    mono.outputBuses.add (Set::mono());
    ASSERT_TRUE (p.setBusesLayout (mono));
    EXPECT_EQ (p.getMainBusNumInputChannels(), 1);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 1);
}
