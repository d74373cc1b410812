// The about panel: dims the whole editor and shows a centred 500 x 280 panel with the product's
// title, credits, version, links and an OK button that hides it again.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AboutOverlay : public juce::Component
{
public:
    AboutOverlay();
    ~AboutOverlay() override = default;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::TextButton closeButton;
    juce::HyperlinkButton licenseLink;
    juce::HyperlinkButton frameworkLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
