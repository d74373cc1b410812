// The Euclidean step mask, the pattern that the step velocities make of it, step edits from the
// editor, and the consistency of the copies that the editor takes.
#include "engine/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** "x" for an entry of 1.0, "." for 0.0 and "?" for anything else, index 0 first. */
std::string toSteps (const std::vector<float>& levels)
{
    std::string text;

    for (auto level : levels)
        text += level == 1.0f ? 'x' : (level == 0.0f ? '.' : '?');

    return text;
}

int countActive (const std::vector<float>& mask)
{
    return static_cast<int> (std::count (mask.begin(), mask.end(), 1.0f));
}

struct PatternCase
{
    int steps, pulses, rotation;
    const char* expected;
    const char* why;
};

// Worked out from the accumulator rule: entry j is active when the whole part of
// acc + pulses/steps (a double, carried by repeated addition) exceeds that of acc; the mask is then
// rotated right by r = rotation mod steps (0 <= r < steps).
const PatternCase patternCases[] = {
    {16, 8, 0, ".x.x.x.x.x.x.x.x", "ratio 0.5 is exact: crossings at j = 1, 3, ..., 15"},
    {16, 5, 0, "...x..x..x..x..x", "ratio 0.3125 is exact: sums 1.25, 2.1875, 3.125, 4.0625, 5 at j = 3, 6, 9, 12, 15"},
    {16, 5, 2, ".x...x..x..x..x.", "the row above rotated right by 2"},
    {16, 4, -3, "x...x...x...x...", "...x...x...x...x rotated right by 13"},
    {8, 3, 0, "..x..x.x", "ratio 0.375 is exact: sums 1.125, 2.25, 3 at j = 2, 5, 7"},
    {8, 3, 1, "x..x..x.", "..x..x.x rotated right by 1"},
    {8, 3, -1, ".x..x.x.", "..x..x.x rotated right by 7 (left by 1)"},
    {8, 3, 9, "x..x..x.", "9 mod 8 = 1"},
    {8, 3, -10, "x..x.x..", "-10 mod 8 = -2, plus 8 gives r = 6"},
    {12, 5, 0, "..x.x..x.x.x", "5/12 summed: 1.25, 2.08, 3.33, 4.17 and exactly 5.0 cross at j = 2, 4, 7, 9, 11"},
    {7, 3, 0, "..x.x..", "3/7 summed: crossings at j = 2 and 4; the last sum is 2.9999999999999996, so the third pulse is lost"},
    {7, 2, -16, ".x.....", "2/7 summed: 1 is crossed at j = 3, the last sum is 1.9999999999999996; -16 mod 7 = -2 gives r = 5"},
    {6, 1, 0, "......", "1/6 summed six times gives 0.9999999999999999: no crossing at all"},
    {9, 3, 0, "..x...x.x", "1/3 summed: 1.0 at j = 2, but 1.9999999999999998 at j = 5, so the second pulse comes at j = 6; 3.0 at j = 8"},
    {5, 7, 3, "xxxxx", "pulses >= steps: all active, rotation not applied"},
    {12, 0, 5, "............", "no pulses: all rests"},
};

class PatternFixture : public ::testing::Test
{
protected:
    QuorvaneZorvGateAudioProcessor processor;

    std::vector<float> pattern() const { return processor.copyPattern(); }
    std::vector<float> velocities() const { return processor.copyStepVelocities(); }
};
} // namespace

//==============================================================================
TEST (EuclideanPattern, WorkedExamples)
{
    for (const auto& c : patternCases)
    {
        SCOPED_TRACE (testing::Message() << c.steps << "/" << c.pulses << "/" << c.rotation << ": " << c.why);

        EXPECT_EQ (toSteps (makeEuclideanPattern (c.steps, c.pulses, c.rotation)), c.expected);

        // The processor's pattern is the mask at the default velocities of 1.0.
        QuorvaneZorvGateAudioProcessor processor;
        processor.updatePattern (c.steps, c.pulses, c.rotation);
        EXPECT_EQ (toSteps (processor.copyPattern()), c.expected);
    }
}

TEST (EuclideanPattern, RotationAndPulseCountHoldForEveryArgument)
{
    // For every step count and pulse count the parameters allow: a rotation of r moves entry k of
    // the unrotated mask to (k + r) mod steps, rotation + steps changes nothing, and the
    // accumulator can lose at most the last pulse (its sum may end just below pulses).
    for (int steps = 2; steps <= 32; ++steps)
    {
        for (int pulses = 0; pulses <= 32; ++pulses)
        {
            SCOPED_TRACE (testing::Message() << steps << " steps, " << pulses << " pulses");
            const auto base = makeEuclideanPattern (steps, pulses, 0);
            ASSERT_EQ (static_cast<int> (base.size()), steps);
            EXPECT_EQ (countActive (base) + std::count (base.begin(), base.end(), 0.0f), steps) << "entries are 0 or 1 only";

            if (pulses >= steps)
                EXPECT_EQ (countActive (base), steps);
            else if (pulses == 0)
                EXPECT_EQ (countActive (base), 0);
            else
                EXPECT_TRUE (countActive (base) == pulses || countActive (base) == pulses - 1) << toSteps (base);

            for (int rotation = -16; rotation <= 16; ++rotation)
            {
                const auto rotated = makeEuclideanPattern (steps, pulses, rotation);
                const auto r = ((rotation % steps) + steps) % steps;

                for (int k = 0; k < steps; ++k)
                    ASSERT_EQ (rotated[(size_t) ((k + r) % steps)], base[(size_t) k]) << "rotation " << rotation << ", entry " << k;

                ASSERT_EQ (makeEuclideanPattern (steps, pulses, rotation + steps), rotated) << "rotation " << rotation;
            }
        }
    }
}

TEST (EuclideanPattern, NoStepsGiveAnEmptyMask)
{
    EXPECT_TRUE (makeEuclideanPattern (0, 3, 1).empty());
    EXPECT_TRUE (makeEuclideanPattern (-4, 3, 1).empty());
}

//==============================================================================
TEST_F (PatternFixture, VelocitiesSetTheLevelsOfActiveStepsAtRegeneration)
{
    // 8/3/0 has active steps 2, 5 and 7. Velocity 0.5 plays as drawn; 0.005 counts as unset and
    // plays at 1.0 once the pattern is regenerated.
    processor.updatePattern (8, 3, 0);
    processor.setStepVelocity (2, 0.5f);
    processor.setStepVelocity (5, 0.005f);
    processor.updatePattern (8, 3, 0);

    EXPECT_EQ (pattern(), (std::vector<float>{0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ (velocities()[5], 0.005f) << "the velocity itself is kept as drawn";
}

TEST_F (PatternFixture, VelocityThresholdForUnsetSteps)
{
    // A velocity above 0.01 (single precision) plays as drawn, 0.01 or less plays at 1.0.
    struct Case
    {
        float velocity, plays;
    };
    const Case cases[] = {{1.0f, 1.0f}, {0.75f, 0.75f}, {0.0101f, 0.0101f}, {0.01f, 1.0f}, {0.0f, 1.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.velocity);
        processor.setStepVelocity (1, c.velocity); // step 1 is active in the default 16/8/0
        processor.updatePattern (16, 8, 0);
        EXPECT_EQ (pattern()[1], c.plays);
    }
}

TEST_F (PatternFixture, StepEditsOutsideThePatternChangeNothing)
{
    processor.updatePattern (12, 5, 0);
    const auto patternBefore = pattern();
    const auto velocitiesBefore = velocities();

    // Step 12 lies beyond the 12-step pattern but inside the 32 velocities: still ignored.
    for (int step : {-1, 12, 31, 32, 1000})
    {
        SCOPED_TRACE (step);
        processor.setStepVelocity (step, 0.3f);
        EXPECT_EQ (pattern(), patternBefore);
        EXPECT_EQ (velocities(), velocitiesBefore);
    }

    EXPECT_EQ (processor.getRememberedPatternArguments(), (std::array<int, 3>{12, 5, 0}));
}

TEST_F (PatternFixture, StepEditsAreLimitedAndLastUntilRegeneration)
{
    // Default 16/8/0: step 0 is a rest, steps 1 and 3 are active.
    processor.setStepVelocity (1, 1.7f);
    processor.setStepVelocity (3, -0.2f);
    processor.setStepVelocity (0, 0.4f);

    auto edited = pattern();
    EXPECT_EQ (edited[1], 1.0f) << "1.7 is limited to 1";
    EXPECT_EQ (edited[3], 0.0f) << "-0.2 is limited to 0 and the step falls silent at once";
    EXPECT_EQ (edited[0], 0.4f) << "a rest drawn above 0 plays at the drawn level";
    EXPECT_EQ (velocities()[1], 1.0f);
    EXPECT_EQ (velocities()[3], 0.0f);
    EXPECT_EQ (velocities()[0], 0.4f);
    EXPECT_EQ (processor.getRememberedPatternArguments(), (std::array<int, 3>{16, 8, 0})) << "an edit regenerates nothing";

    processor.updatePattern (16, 8, 0);
    const auto regenerated = pattern();
    EXPECT_EQ (regenerated[0], 0.0f) << "the mask makes step 0 a rest again";
    EXPECT_EQ (regenerated[3], 1.0f) << "velocity 0 counts as unset: the active step plays at 1.0";
    EXPECT_EQ (toSteps (regenerated), ".x.x.x.x.x.x.x.x");
    EXPECT_EQ (velocities()[0], 0.4f) << "the rest keeps its drawn velocity for when it becomes active";
}

TEST_F (PatternFixture, ReducingStepsKeepsTheVelocitiesOfDroppedSteps)
{
    processor.setStepVelocity (13, 0.3f); // active in 16/8/0

    processor.updatePattern (8, 4, 0);
    EXPECT_EQ (pattern().size(), 8u);
    EXPECT_EQ (velocities().size(), 32u);
    EXPECT_EQ (velocities()[13], 0.3f);

    processor.updatePattern (16, 8, 0);
    EXPECT_EQ (pattern()[13], 0.3f) << "raising steps again brings the velocity back";
}

TEST_F (PatternFixture, CopiesAndRememberedArgumentsDescribeThePatternInPlace)
{
    struct Case
    {
        int steps, pulses, rotation;
    };
    // The arguments are remembered exactly as passed: pulses above steps and a rotation beyond
    // the step count are not normalised.
    const Case cases[] = {{12, 5, 0}, {8, 3, 9}, {5, 7, 3}, {32, 32, -16}, {2, 0, 16}};

    processor.setStepVelocity (2, 0.25f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.steps << "/" << c.pulses << "/" << c.rotation);
        processor.updatePattern (c.steps, c.pulses, c.rotation);

        EXPECT_EQ (processor.getRememberedPatternArguments(), (std::array<int, 3>{c.steps, c.pulses, c.rotation}));

        // The pattern is the mask with the velocities applied: step 2 at 0.25, the rest at 1.0.
        const auto mask = makeEuclideanPattern (c.steps, c.pulses, c.rotation);
        auto expected = mask;

        if (mask.size() > 2 && mask[2] == 1.0f)
            expected[2] = 0.25f;

        EXPECT_EQ (pattern(), expected);
        EXPECT_EQ (velocities().size(), 32u);
    }
}

TEST_F (PatternFixture, ConcurrentCopiesNeverSeeAHalfMadePattern)
{
    // The message thread's copy for the display must see a whole pattern, never a mix of two, while
    // another thread regenerates. 8/3/0 and 16/5/2 differ in length and in their levels.
    const auto a = makeEuclideanPattern (8, 3, 0);
    const auto b = makeEuclideanPattern (16, 5, 2);
    processor.updatePattern (8, 3, 0);
    std::atomic<bool> stop{false};

    std::thread writer ([&]
        {
        while (! stop.load())
        {
            processor.updatePattern (16, 5, 2);
            processor.updatePattern (8, 3, 0);
        } });

    // Read until both patterns have been seen often enough to have raced with the writer.
    int mixed = 0, seenA = 0, seenB = 0;

    for (int i = 0; i < 2'000'000 && (seenA < 2000 || seenB < 2000); ++i)
    {
        const auto copy = processor.copyPattern();
        const auto args = processor.getRememberedPatternArguments();

        seenA += copy == a ? 1 : 0;
        seenB += copy == b ? 1 : 0;

        if (copy != a && copy != b)
            ++mixed;

        if (args != std::array<int, 3>{8, 3, 0} && args != std::array<int, 3>{16, 5, 2})
            ++mixed;
    }

    stop = true;
    writer.join();
    EXPECT_GT (seenA, 0);
    EXPECT_GT (seenB, 0);
    EXPECT_EQ (mixed, 0);
}
