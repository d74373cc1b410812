// The randomiser. (Placeholder.)
#include "engine/PluginProcessor.h"

void QuorvaneZorvGateAudioProcessor::randomizeParameters() {}
