// Shared by the two benchmark binaries: the cases, the counters and a main that runs the
// framework (some cases load the bundle) in a scratch HOME, so the plug-in's preset folder is
// created there and not in the user's documents.
#pragma once

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace qvbench
{
inline constexpr double sampleRate = 48000.0;

/** What the gate is doing while it is measured. */
enum class Load
{
    idle,   // no trigger: the gate has gone idle and fades nothing (history still written)
    active, // a held note keeps the gate running through the default pattern
    chaos,  // active, with chaos 1, stereo offset 3.7 and swing 0.5: the busiest loop
};

inline const char* nameOf (Load load)
{
    switch (load)
    {
    case Load::idle:
        return "idle";
    case Load::active:
        return "active";
    case Load::chaos:
        return "chaos+offset";
    }

    return "";
}

/** Nanoseconds per stereo frame (time_per_frame, shown with an SI prefix: "3.3n" is 3.3 ns) and
    the real-time factor (realtime_x: seconds of audio processed per second of processing; the
    library prints a rate with "/s", so "5.6k/s" reads as 5,600 times real time). */
inline void setCounters (benchmark::State& state, int blockSize)
{
    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.counters["time_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (static_cast<int64_t> (frames));
}

/** A main with the framework running and a scratch HOME. */
inline int runBenchmarks (int argc, char** argv)
{
    char homeTemplate[] = "/tmp/qvzorv-bench-XXXXXX";
    const char* home = mkdtemp (homeTemplate);

    if (home == nullptr)
        return 2;

    setenv ("HOME", home, 1);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();

        benchmark::Shutdown();
    }

    juce::File (home).deleteRecursively();
    return result;
}
} // namespace qvbench
