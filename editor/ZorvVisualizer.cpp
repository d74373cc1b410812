#include "editor/ZorvVisualizer.h"

#include "editor/Palette.h"

#include <algorithm>

namespace
{
// Levels at or below this draw as a rest.
constexpr float restThreshold = 0.01f;

// Drawn levels this close to either end snap to it, so a full or silent step is easy to hit.
constexpr float snapToSilence = 0.05f;
constexpr float snapToFull = 0.95f;
} // namespace

void ZorvVisualizer::mouseDown (const juce::MouseEvent& e) { handleStepMouse (e.position.x, e.position.y); }

void ZorvVisualizer::mouseDrag (const juce::MouseEvent& e) { handleStepMouse (e.position.x, e.position.y); }

// Every point of the rectangle takes the mouse, the gaps between the bars included.
bool ZorvVisualizer::hitTest (int, int) { return true; }

void ZorvVisualizer::handleStepMouse (float x, float y)
{
    const auto numSteps = static_cast<int> (pattern.size());
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    // Without an area the quotients below are infinite or NaN: there is nothing to aim at.
    if (numSteps == 0 || width <= 0.0f || height <= 0.0f)
        return;

    // All in single precision, column width first, so an edit lands in the same column that
    // paint() draws. Clamping after the truncation lets a drag past either edge edit the
    // first or last step.
    const auto columnWidth = width / static_cast<float> (numSteps);
    const auto step = juce::jlimit (0, numSteps - 1, static_cast<int> (x / columnWidth));

    auto level = 1.0f - y / height;

    if (level < 0.0f)
        level = 0.0f;
    else
    {
        level = std::min (level, 1.0f);

        if (level < snapToSilence)
            level = 0.0f;
        else if (level > snapToFull)
            level = 1.0f;
    }

    if (onStepChanged)
        onStepChanged (step, level);
}

void ZorvVisualizer::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    g.setColour (Palette::displayBackground());
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 4.0f);

    if (pattern.empty())
    {
        g.setColour (Palette::white());
        g.drawText ("NO DATA", juce::Rectangle<float> (0.0f, 0.0f, width, height), juce::Justification::centred, true);
        return;
    }

    // Each bar sits 1 pixel in from both sides of its column, so neighbours stand 2 apart.
    const auto numSteps = pattern.size();
    const auto columnWidth = width / static_cast<float> (numSteps);
    const auto barWidth = columnWidth - 2.0f;

    for (size_t i = 0; i < numSteps; ++i)
    {
        const auto level = pattern[i];
        const auto x = static_cast<float> (i) * columnWidth + 1.0f;
        const auto isCurrent = static_cast<int> (i) == currentStep;

        if (level > restThreshold)
        {
            const auto base = isCurrent ? Palette::white() : Palette::accent();
            g.setColour (base.withAlpha (level * 0.5f + 0.5f));
            g.fillRoundedRectangle (x, height - level * height, barWidth, level * height, 2.0f);
        }
        else
        {
            g.setColour (isCurrent ? Palette::grey().withAlpha (0.5f) : Palette::restStep());
            g.fillRoundedRectangle (x, height - height * 0.1f, barWidth, height * 0.1f, 2.0f);
        }

        if (isCurrent)
        {
            g.setColour (Palette::white().withAlpha (0.6f));
            g.drawRoundedRectangle (x, 0.0f, barWidth, height, 2.0f, 1.0f);
        }
    }
}
