// processBlock of the engine, linked directly: 48 kHz stereo, blocks of 64, 512 and 4096, with the
// gate idle, active, and active with chaos 1 and a stereo offset. Not a timed test: run by hand
// (build/<dir>/bench_engine) in a Release build.
#include "BenchSupport.h"
#include "engine/PluginProcessor.h"

namespace
{
using qvbench::Load;

void setParameter (QuorvaneZorvGateAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void engineProcessBlock (benchmark::State& state, Load load)
{
    const auto blockSize = static_cast<int> (state.range (0));
    QuorvaneZorvGateAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (qvbench::sampleRate, blockSize);
    processor.prepareToPlay (qvbench::sampleRate, blockSize);

    if (load == Load::chaos)
    {
        setParameter (processor, "glitch", 1.0f);
        setParameter (processor, "width", 3.7f);
        setParameter (processor, "swing", 0.5f);
    }

    // Quiet noise (below the trigger threshold): the gate runs only while a note is held.
    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    juce::Random random (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.0015f);

    juce::MidiBuffer midi, noMidi;

    if (load != Load::idle)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    buffer.makeCopyOf (source, true);
    processor.processBlock (buffer, midi); // the note stays held from here on

    for (int b = 0; b < 100; ++b) // idle: well past the half-second hold
    {
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, noMidi);
    }

    for (auto _ : state)
    {
        // The copy is part of every case (and of every baseline in HostBench): a host hands the
        // plug-in fresh input in each block.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (ch), source.getReadPointer (ch), blockSize);

        processor.processBlock (buffer, noMidi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    qvbench::setCounters (state, blockSize);
    state.SetLabel (qvbench::nameOf (load));
}

void copyOnly (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    source.clear();

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (ch), source.getReadPointer (ch), blockSize);

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    qvbench::setCounters (state, blockSize);
    state.SetLabel ("input copy alone");
}
} // namespace

BENCHMARK_CAPTURE (engineProcessBlock, idle, Load::idle)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (engineProcessBlock, active, Load::active)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK_CAPTURE (engineProcessBlock, chaos_offset, Load::chaos)->Arg (64)->Arg (512)->Arg (4096);
BENCHMARK (copyOnly)->Arg (64)->Arg (512)->Arg (4096);

int main (int argc, char** argv)
{
    return qvbench::runBenchmarks (argc, argv);
}
