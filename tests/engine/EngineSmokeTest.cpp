/*
 * Checks that a newly constructed processor starts with a 16-step pattern.
 */
#include "engine/ProcessorTestAccess.h"

#include <gtest/gtest.h>

TEST (EngineSmoke, ConstructsWithDefaultPattern)
{
    QuorvaneZorvGateAudioProcessor processor;
    EXPECT_EQ (processor.copyPattern().size(), 16u);
}
