// The about panel: dims the whole editor and shows a centred 500 x 280 panel with the product's
// title, credits, version, links and an OK button that hides it again.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Laid over the whole editor by its owner, which sizes, shows and hides it. While shown it
    takes every click outside its buttons and ignores it, so nothing beneath it reacts. It keeps
    no state between showings. Message thread only. */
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
