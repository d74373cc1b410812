// The audio engine: QuorvaneZorvGateAudioProcessor owns the parameters, the Euclidean pattern and
// its step velocities, the gate's trigger/clock/smoothing state, the glitch history and the
// remembered editor size. Each concern's code lives in its own file (see the comments below).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/EuclideanPattern.h"
#include "engine/Parameters.h"

#include <array>
#include <atomic>
#include <vector>

class QuorvaneZorvGateAudioProcessor : public juce::AudioProcessor
{
public:
    QuorvaneZorvGateAudioProcessor();
    ~QuorvaneZorvGateAudioProcessor() override;

    //============================================================================== framework answers
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override; // BlockProcessing.cpp

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;         // StateChunk.cpp
    void setStateInformation (const void* data, int sizeInBytes) override;   // StateChunk.cpp

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The highest sample rate the gate plays at, well above any audio interface; every count
        derived from it (half a second, a 200 ms ramp, the longest glitch slice) fits in an int. */
    static constexpr double maxSampleRate = 1536000.0;

    /** Above 0 and at most maxSampleRate (false for NaN). prepareToPlay at any other rate keeps no
        history, and the blocks that follow pass their audio through unchanged. */
    static constexpr bool isPlayableSampleRate (double rate) noexcept { return rate > 0.0 && rate <= maxSampleRate; }

    //============================================================================== engine operations
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout(); // Parameters.cpp

    /** Regenerates the pattern from the step mask and the velocities (PatternExchange.cpp).
        Takes the pattern lock, waiting for it: never call it on the audio thread. */
    void updatePattern (int steps, int pulses, int rotation);

    /** Sets one step's level in the pattern and its velocity; message thread (PatternExchange.cpp). */
    void setStepVelocity (int step, float level);

    /** A consistent copy of the pattern, for the editor (PatternExchange.cpp). */
    std::vector<float> copyPattern() const;

    /** A consistent copy of the 32 step velocities (PatternExchange.cpp). */
    std::vector<float> copyStepVelocities() const;

    /** The arguments of the last regeneration, {steps, pulses, rotation} (PatternExchange.cpp). */
    std::array<int, 3> getRememberedPatternArguments() const;

    /** New random values for the nine parameters and the 32 velocities (Randomiser.cpp). */
    void randomizeParameters();

    /** The preset folder: Documents/Quorvane/ZorvGate/Presets (PresetFiles.cpp). */
    juce::File getPresetFolder() const;
    void savePreset (const juce::String& name);             // PresetFiles.cpp
    void loadPresetFile (const juce::File& file);           // PresetFiles.cpp

    //============================================================================== shared with the editor
    /** Remembered editor size; written by the editor and the state restore, read by both. */
    std::atomic<int> uiWidth { 1000 };
    std::atomic<int> uiHeight { 600 };

    /** The step being played (channel 0), -1 while the gate is idle. Audio thread writes it,
        the editor's timer reads it; relaxed order is enough. */
    std::atomic<int> currentStep { -1 };

    juce::AudioProcessorValueTreeState apvts;

private:
    friend struct ProcessorTestAccess; // lets the engine tests look at the playing state

    /** Creates the preset folder when nothing exists at its path (PresetFiles.cpp). */
    void createPresetFolderIfMissing() const;

    /** Whether the state chunk written after the parameter state has taken `tree` (from a state
        chunk or a preset file) passes the reader's check, so that a new instance reads it back.
        A tree for which it would not, or that the parameter state can't take (a child whose id is
        a NaN number), is refused (StateChunk.cpp). */
    bool chunkReadsBackAfterTaking (const juce::ValueTree& tree) const;

    /** The tree that a preset record's `size` tree bytes give when loaded: read with the tree
        check, below the preset size limit, and passing chunkReadsBackAfterTaking. An invalid tree
        when the load refuses them. The save measures what it writes with it (PresetFiles.cpp). */
    juce::ValueTree presetTreeThatLoads (const void* treeBytes, size_t size) const;

    /** Rebuilds `pattern` and the remembered arguments; the caller holds patternLock. */
    void regeneratePatternLocked (int steps, int pulses, int rotation) noexcept;

    /** Audio thread, once per block: tries the pattern lock without waiting; when it gets it,
        regenerates if the arguments changed and copies the pattern into blockPattern. When the
        lock is busy the block plays on with the copy it already has (PatternExchange.cpp). */
    void takePatternForBlock (int steps, int pulses, int rotation) noexcept;

    /** Audio thread, at a restart (BlockProcessing.cpp): the first entry of the shared pattern,
        taken under a try-lock before the block's regeneration; when the lock is busy, the first
        entry of blockPattern. False when the pattern is empty. */
    bool peekFirstPatternEntry (float& level) const noexcept;

    //============================================================================== shared pattern data
    // pattern, stepVelocities and the remembered arguments are shared between the audio thread and
    // the message thread, and guarded by patternLock (PatternExchange.cpp explains the hand-off).
    std::vector<float> pattern;          // one level per step, 0 = rest; capacity reserved for 32
    std::vector<float> stepVelocities;   // 32 entries
    int lastSteps = -1;
    int lastPulses = -1;
    int lastRotation = -999;
    mutable juce::SpinLock patternLock;

    /** The audio thread's own copy of the pattern for the current block (audio thread only). */
    struct BlockPattern
    {
        std::array<float, qvzorv::maxSteps> levels {};
        int length = 0;
    };
    BlockPattern blockPattern;

    //============================================================================== playing state
    // Touched only by processBlock and prepareToPlay, which the host never runs at the same time.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainLeft;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainRight;
    float lastSmoothingMs = -1.0f;
    double beatPosition = 0.0;
    bool gateActive = false;
    int silentSamples = 0;
    int heldNotes = 0;

    juce::AudioBuffer<float> history;
    int historyWritePos = 0;
    bool glitchActive = false;
    int glitchPos = 0;
    int glitchLength = 0;
    int glitchCountdown = 0;

    // Raw parameter values, looked up once at construction (atomic loads, once per block).
    struct ParameterPointers
    {
        std::atomic<float>* steps = nullptr;
        std::atomic<float>* pulses = nullptr;
        std::atomic<float>* rotation = nullptr;
        std::atomic<float>* swing = nullptr;
        std::atomic<float>* glitch = nullptr;
        std::atomic<float>* rate = nullptr;
        std::atomic<float>* smooth = nullptr;
        std::atomic<float>* mix = nullptr;
        std::atomic<float>* width = nullptr;
    };
    ParameterPointers params;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneZorvGateAudioProcessor)
};
