// Fuzzes loadPresetFile: the input becomes a preset file in the run's own preset folder and is
// loaded. No crash, leak, hang or large allocation; parameters stay finite and in range.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    qvfuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    QuorvaneZorvGateAudioProcessor processor;
    const auto file = processor.getPresetFolder().getChildFile ("Fuzz.qvp");

    if (! file.replaceWithData (data, size))
        return 0;

    processor.loadPresetFile (file);
    qvfuzz::checkProcessorIsSound (processor);
    return 0;
}
