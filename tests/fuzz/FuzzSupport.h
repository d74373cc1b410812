// Shared by the fuzz targets: a private HOME (so the preset folder is the run's own), the
// framework set up once, processors built once per run and set back to the same start before
// every input, and the checks that every input must leave true.
#pragma once

#include "engine/GlitchRepeater.h"
#include "engine/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qvfuzz
{
constexpr double sampleRate = 8000.0;
constexpr int blockSize = 512;

/** A fresh HOME (removed at exit) and the framework set up. HOME goes to shared memory where
    there is some: the preset target writes and reads a file for every input. */
inline void setUpProcess()
{
    static char home[64]{};

    for (const auto* base : { "/dev/shm", "/tmp" })
    {
        std::snprintf (home, sizeof (home), "%s/qvzorv-fuzz-home-XXXXXX", base);

        if (mkdtemp (home) != nullptr)
            break;

        home[0] = 0;
    }

    if (home[0] == 0)
        __builtin_trap(); // never the user's own documents folder

    setenv ("HOME", home, 1);

    // Set up for the whole run and never shut down: libFuzzer leaves through exit(), and a static
    // initialiser would be torn down after the framework's own statics are gone.
    juce::initialiseJuce_GUI();

    std::atexit ([]
        { juce::File (home).deleteRecursively(); });
}

/** Prepares the processor as a host does: the rate and block size first, then prepareToPlay. */
inline void prepareAsHost (QuorvaneZorvGateAudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

/** A processor built once per run (building one costs far more than most inputs) and set back
    before every input to the settings it started with, so that each input is checked on its own.
    Made with new and never deleted: the run ends in exit(), after the framework's statics. */
struct Rig
{
    Rig()
    {
        prepareAsHost (processor);
        processor.getStateInformation (startingChunk);
        startingState = processor.apvts.state;
    }

    /** The starting parameters and sizes again, if an input changed them. An input that is
        ignored leaves the parameter state's tree in place, and only a new tree brings new sizes. */
    void reset()
    {
        if (! tookNewState (startingState))
            return;

        processor.setStateInformation (startingChunk.getData(), static_cast<int> (startingChunk.getSize()));

        if (! tookNewState (startingState))
            __builtin_trap(); // the plug-in refused its own chunk

        startingState = processor.apvts.state;
    }

    /** Whether the parameter state has taken a new tree since `before` (a handle on its tree then):
        a restore or a preset load replaces the tree, an input that is ignored leaves it. */
    bool tookNewState (const juce::ValueTree& before) const { return processor.apvts.state != before; }

    juce::MemoryBlock currentChunk()
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation (chunk);
        return chunk;
    }

    QuorvaneZorvGateAudioProcessor processor;
    juce::MemoryBlock startingChunk;
    juce::ValueTree startingState;
};

/** An input that was ignored left every setting as it was: the chunk is the starting one. */
inline void checkNothingChanged (Rig& rig)
{
    if (rig.currentChunk() != rig.startingChunk)
        __builtin_trap();
}

/** What the plug-in writes after taking an input, another instance reads back: it takes the
    chunk, and every parameter and both sizes come out the same. */
inline void checkChunkReadsBack (Rig& writer, Rig& reader)
{
    // The reader is not set back first: the chunk names every parameter and both sizes.
    const auto chunk = writer.currentChunk();
    const auto before = reader.processor.apvts.state;
    reader.processor.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));

    if (! reader.tookNewState (before))
        __builtin_trap();

    for (const auto* id : qvzorv::ParamIDs::all)
        if (reader.processor.apvts.getRawParameterValue (id)->load() != writer.processor.apvts.getRawParameterValue (id)->load())
            __builtin_trap();

    if (reader.processor.uiWidth.load() != writer.processor.uiWidth.load() || reader.processor.uiHeight.load() != writer.processor.uiHeight.load())
        __builtin_trap();
}

/** Every parameter is finite and inside its range, and the gate plays: prepared as a host prepares
    it, with a note held, its played step moves, and every sample that comes out is finite. */
inline void checkProcessorPlays (QuorvaneZorvGateAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const auto v = parameter->getValue();

        if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
            __builtin_trap();
    }

    prepareAsHost (processor);
    qvzorv::glitch::reseedThreadGeneratorForTesting (1); // the same bursts for the same input

    // No play head: 120 BPM. The shortest stretch in which one step is played is an odd step at
    // 1/32 with full swing, which takes the first 0.45 of its slot away: 275 samples. Blocks
    // shorter than that watch the played step finely enough that no step can be missed. The
    // longest wait is a step at 1/4, one beat, and swing delays an odd step by less than half a
    // step: two beats always reach the next step.
    constexpr int samplesPerBeat = static_cast<int> (sampleRate * 60.0 / 120.0);
    constexpr int shortestStep = samplesPerBeat / 8 * 55 / 100;
    constexpr int watchSamples = 64;
    constexpr int maxBlocks = 2 * samplesPerBeat / watchSamples + 1;
    static_assert (watchSamples < shortestStep && watchSamples <= blockSize);

    // Made once: allocations cost a sanitized run more than the processing does.
    static juce::AudioBuffer<float> buffer (2, watchSamples);
    static juce::MidiBuffer noteOn (juce::MidiMessage::noteOn (1, 60, 1.0f));
    static juce::MidiBuffer noEvents;

    int firstStep = -1;

    for (int block = 0; block < maxBlocks; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);

            for (int i = 0; i < watchSamples; ++i)
                samples[i] = static_cast<float> ((block * watchSamples + i + ch) % 7) * 0.1f - 0.3f;
        }

        processor.processBlock (buffer, block == 0 ? noteOn : noEvents);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* samples = buffer.getReadPointer (ch);

            for (int i = 0; i < watchSamples; ++i)
                if (! std::isfinite (samples[i]))
                    __builtin_trap();
        }

        // A held note keeps the gate active: it always plays a step.
        const auto step = processor.currentStep.load();

        if (step < 0)
            __builtin_trap();

        if (block == 0)
            firstStep = step;
        else if (step != firstStep)
            return;
    }

    __builtin_trap(); // the step never moved: the gate did not run
}

/** The processors of a fuzzing run: the one every input goes to, and one that reads back what it
    writes. */
struct Rigs
{
    Rig subject;
    Rig reader;
};

/** Once per run, from LLVMFuzzerInitialize: HOME, the framework and the two processors, and the
    starting settings checked to play. Made with new and never deleted (see Rig). */
inline Rigs& initialise()
{
    setUpProcess();
    auto* rigs = new Rigs();
    checkProcessorPlays (rigs->subject.processor);
    return *rigs;
}

/** Sets the subject back to its starting settings, hands it one input through `take`, and checks
    the outcome: an input that is ignored changed nothing; one that is taken is read back by the
    reader and leaves a gate that plays. */
template <typename Take>
void takeInput (Rigs& rigs, Take&& take)
{
    rigs.subject.reset();
    const auto before = rigs.subject.processor.apvts.state;
    take (rigs.subject.processor);

    if (rigs.subject.tookNewState (before))
    {
        checkChunkReadsBack (rigs.subject, rigs.reader);
        checkProcessorPlays (rigs.subject.processor);
    }
    else
    {
        // The starting settings, which play (checked once at start-up).
        checkNothingChanged (rigs.subject);
    }
}
} // namespace qvfuzz
