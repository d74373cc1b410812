#include "engine/ParameterRestore.h"

#include <cmath>
#include <limits>

namespace qvzorv
{
namespace
{
// The names under which the parameter state keeps each parameter's entry in its tree.
const juce::Identifier parameterIdProperty { "id" };
const juce::Identifier parameterValueProperty { "value" };

/** Whether the parameter state's own conversion (var to float) gives a finite number. */
bool reachesParameterAsFinite (const juce::var& value) noexcept
{
    const auto asDouble = static_cast<double> (value);
    return std::isfinite (asDouble) && std::abs (asDouble) <= static_cast<double> (std::numeric_limits<float>::max());
}
} // namespace

void restoreParameterState (juce::AudioProcessorValueTreeState& apvts, juce::ValueTree tree)
{
    // The parameter state connects every child of the root whose "id" names one of its parameters,
    // whatever the child's type, and sets the parameter from its "value".
    for (auto child : tree)
    {
        const auto* value = child.getPropertyPointer (parameterValueProperty);

        if (value == nullptr || reachesParameterAsFinite (*value))
            continue;

        if (auto* current = apvts.getRawParameterValue (child.getProperty (parameterIdProperty).toString()))
            child.setProperty (parameterValueProperty, current->load(), nullptr);
    }

    apvts.replaceState (tree);
}
} // namespace qvzorv
