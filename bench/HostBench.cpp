// processBlock of the built bundle, loaded through the framework's VST3 host as a DAW loads it
// (tests/host/HostedPlugin.h): 48 kHz stereo, blocks of 64, 512 and 4096, the gate idle, active,
// and active with chaos 1 and a stereo offset; beside two baselines measured in the same run: the
// same hosted bundle bypassed (the framework's bypass: the VST3 round trip, the wrapper's buffer
// handling and a pass-through) and a trivial juce::AudioProcessor pass-through called directly.
// Not a timed test: run by hand (build/<dir>/bench_host) in a Release build.
#include "BenchSupport.h"
#include "host/HostedPlugin.h"

namespace
{
using qvbench::Load;

/** The smallest processor there is: passes its audio through. */
class PassThrough final : public juce::AudioProcessor
{
public:
    PassThrough()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "PassThrough"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

struct Fixture
{
    explicit Fixture (int blockSize) : source (2, blockSize), buffer (2, blockSize)
    {
        juce::Random random (1);

        // Quiet noise (below the trigger threshold): the gate runs only while a note is held.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                source.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.0015f);
    }

    void refill()
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (ch), source.getReadPointer (ch), source.getNumSamples());
    }

    juce::AudioBuffer<float> source, buffer;
    juce::MidiBuffer midi;
};

/** The bundle, loaded and prepared at 48 kHz stereo with the play head; nullptr (and the
    benchmark marked as failed) when it does not load. */
std::unique_ptr<juce::AudioPluginInstance> loadPrepared (benchmark::State& state, int blockSize, qvtest::TestPlayHead& playHead)
{
    auto instance = qvtest::loadPlugin (qvbench::sampleRate, blockSize);

    if (instance == nullptr)
    {
        state.SkipWithError ("the bundle did not load");
        return nullptr;
    }

    instance->setPlayHead (&playHead);
    qvtest::prepare (*instance, qvbench::sampleRate, blockSize);
    return instance;
}

void setPlain (juce::AudioPluginInstance& instance, const char* name, float plain, float lo, float hi)
{
    if (auto* parameter = qvtest::findParameter (instance, name))
        qvtest::setPlain (*parameter, plain, lo, hi);
}

void hostedProcessBlock (benchmark::State& state, Load load)
{
    const auto blockSize = static_cast<int> (state.range (0));
    qvtest::TestPlayHead playHead (120.0);
    auto instance = loadPrepared (state, blockSize, playHead);

    if (instance == nullptr)
        return;

    if (load == Load::chaos)
    {
        setPlain (*instance, "Chaos", 1.0f, 0.0f, 1.0f);
        setPlain (*instance, "Stereo Offset", 3.7f, 0.0f, 16.0f);
        setPlain (*instance, "Swing", 0.5f, 0.0f, 1.0f);
    }

    Fixture f (blockSize);

    if (load != Load::idle)
        f.midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    f.refill();
    instance->processBlock (f.buffer, f.midi); // the note stays held from here on

    for (int b = 0; b < 100; ++b)
    {
        f.midi.clear();
        f.refill();
        instance->processBlock (f.buffer, f.midi);
    }

    for (auto _ : state)
    {
        f.refill();
        f.midi.clear(); // the host's buffer comes back holding the plug-in's MIDI output
        instance->processBlock (f.buffer, f.midi);
        benchmark::DoNotOptimize (f.buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    qvbench::setCounters (state, blockSize);
    state.SetLabel ((juce::String ("hosted bundle, ") + qvbench::nameOf (load)).toStdString());
    instance->releaseResources();
}

void hostedBypassed (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    qvtest::TestPlayHead playHead (120.0);
    auto instance = loadPrepared (state, blockSize, playHead);

    if (instance == nullptr)
        return;
    Fixture f (blockSize);

    for (auto _ : state)
    {
        f.refill();
        f.midi.clear();
        instance->processBlockBypassed (f.buffer, f.midi);
        benchmark::DoNotOptimize (f.buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    qvbench::setCounters (state, blockSize);
    state.SetLabel ("baseline: hosted bundle, framework bypass");
    instance->releaseResources();
}

void directPassThrough (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    PassThrough processor;
    processor.setRateAndBufferSizeDetails (qvbench::sampleRate, blockSize);
    processor.prepareToPlay (qvbench::sampleRate, blockSize);
    juce::AudioProcessor& asBase = processor; // called through the base, as a host does
    Fixture f (blockSize);

    for (auto _ : state)
    {
        f.refill();
        asBase.processBlock (f.buffer, f.midi);
        benchmark::DoNotOptimize (f.buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    qvbench::setCounters (state, blockSize);
    state.SetLabel ("baseline: juce::AudioProcessor pass-through, direct");
}
} // namespace

BENCHMARK (directPassThrough)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK (hostedBypassed)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (hostedProcessBlock, idle, Load::idle)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (hostedProcessBlock, active, Load::active)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (hostedProcessBlock, chaos_offset, Load::chaos)->Arg (64)->Arg (512)->Arg (4096);

int main (int argc, char** argv)
{
    return qvbench::runBenchmarks (argc, argv);
}
