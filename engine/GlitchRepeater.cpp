// The glitch repeater's random generator: one juce::Random per thread, in thread-local storage
// rather than in the processor, and the seam through which tests seed it.
#include "engine/GlitchRepeater.h"

namespace qvzorv::glitch
{
juce::Random& threadGenerator()
{
    // Default construction seeds it randomly (setSeedRandomly) on the thread's first block. In
    // builds without JUCE's leak detector juce::Random is trivially destructible, so no
    // thread-exit handler is registered for it.
    thread_local juce::Random generator;
    return generator;
}

void reseedThreadGeneratorForTesting (juce::int64 seed)
{
    threadGenerator().setSeed (seed);
}
} // namespace qvzorv::glitch
