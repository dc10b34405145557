// The pseudo-random generator (model/RandomGenerator.cpp) and the start levels drawn from it
// (model/StartLevels.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/RandomGenerator.h"
#include "model/StartLevels.h"
#include "tests/support/ExpectedStartLevels.h"

namespace {

const uint32_t StartState = 0xFFFFFFFFu;
const double TwoTo31 = 2147483648.0;

class Generator : public ::testing::Test {
protected:
    void SetUp() override
    {
        RandomState = StartState;
    }
    void TearDown() override
    {
        RandomState = StartState;
    }
};

// RandomState is constant-initialised, so this copy, made during dynamic initialisation
// before main and before any test has drawn, sees the program's start value.
const uint32_t RandomStateBeforeMain = RandomState;

TEST_F(Generator, StartsAtAllBitsSet)
{
    EXPECT_EQ(0xFFFFFFFFu, RandomStateBeforeMain);
}

// Points on the generator's run from its start state: the state after the given call and the
// top 31 bits of it, which that call returns as a fraction of 2^31. Worked out by hand with
// Python from the congruence (x * 134775813 + 1) mod 2^32.
struct RunPoint {
    int32_t Call;
    uint32_t State;
    uint32_t Top31Bits;
};

const RunPoint RunFromTheStart[] = {
    {1, 0xF7F77BFCu, 2080095742u},   {2, 0x33A35BEDu, 433171958u},      {3, 0x84FEFFA2u, 1115652049u},
    {4, 0x21DA862Bu, 283984661u},    {5, 0xDFCACAD8u, 1877304684u},     {6, 0x064D5639u, 52865820u},
    {1000, 0x62B27337u, 827931035u}, {10000, 0xF0FCE12Fu, 2021552279u},
};

TEST_F(Generator, RunFromTheStartState)
{
    int32_t calls = 0;
    for (const RunPoint& point : RunFromTheStart) {
        double r = 0.0;
        while (calls < point.Call) {
            r = NextRandom();
            calls++;
            ASSERT_GE(r, 0.0) << "call " << calls;
            ASSERT_LT(r, 1.0) << "call " << calls;
        }
        EXPECT_EQ(point.State, RandomState) << "after call " << point.Call;
        EXPECT_EQ(point.Top31Bits / TwoTo31, r) << "call " << point.Call;   // exact: a 31-bit fraction
    }
}

// One step from chosen states: the fraction's extremes (a new state of 0 or 1 gives 0; one of
// 0xFFFFFFFE or 0xFFFFFFFF gives the largest, 1 - 2^-31) and both sides of each edge between
// the quarters of the fractions, where the start level changes. The state before is the one
// whose step leads to the new state, worked out with Python as
// (new - 1) * pow(134775813, -1, 2**32) % 2**32.
struct ChosenState {
    uint32_t Before;
    uint32_t After;
    uint32_t Top31Bits;
    int32_t Level;
};

const ChosenState ChosenStates[] = {
    {0x26B05733u, 0x00000000u, 0u, 1},          {0x00000000u, 0x00000001u, 0u, 1},
    {0xB4110599u, 0x3FFFFFFEu, 536870911u, 1},  {0x8D60AE66u, 0x3FFFFFFFu, 536870911u, 1},
    {0x66B05733u, 0x40000000u, 536870912u, 2},  {0x40000000u, 0x40000001u, 536870912u, 2},
    {0xCD60AE66u, 0x7FFFFFFFu, 1073741823u, 2}, {0xA6B05733u, 0x80000000u, 1073741824u, 3},
    {0x0D60AE66u, 0xBFFFFFFFu, 1610612735u, 3}, {0xE6B05733u, 0xC0000000u, 1610612736u, 4},
    {0x74110599u, 0xFFFFFFFEu, 2147483647u, 4}, {0x4D60AE66u, 0xFFFFFFFFu, 2147483647u, 4},
};

class GeneratorExtremes : public Generator, public ::testing::WithParamInterface<ChosenState> {};

TEST_P(GeneratorExtremes, OneStepGivesTheFractionAndTheLevel)
{
    const ChosenState& state = GetParam();
    RandomState = state.Before;
    double r = NextRandom();
    EXPECT_EQ(state.After, RandomState);
    EXPECT_EQ(state.Top31Bits / TwoTo31, r);

    RandomState = state.Before;
    EXPECT_EQ(state.Level, DrawStartLevel());
    EXPECT_EQ(state.After, RandomState) << "a start level takes exactly one step";
}

INSTANTIATE_TEST_SUITE_P(ExtremesAndQuarterEdges, GeneratorExtremes, ::testing::ValuesIn(ChosenStates),
                         [](const ::testing::TestParamInfo<ChosenState>& info) {
                             char name[32];
                             std::snprintf(name, sizeof name, "NewState%08X", static_cast<unsigned>(info.param.After));
                             return std::string(name);
                         });

TEST_F(Generator, LevelsOfALongRunStayInOneToFour)
{
    for (int32_t draw = 1; draw <= 10000; draw++) {
        int32_t level = DrawStartLevel();
        ASSERT_GE(level, 1) << "draw " << draw;
        ASSERT_LE(level, 4) << "draw " << draw;
    }
}

TEST_F(Generator, TheFortyTwoStartLevelsOfEveryRun)
{
    for (int32_t run = 1; run <= 2; run++) {
        RandomState = StartState;
        for (int32_t digit = 1; digit <= 6; digit++)
            for (int32_t segment = 1; segment <= 7; segment++)
                EXPECT_EQ(ExpectedStartLevel[digit][segment], DrawStartLevel())
                    << "run " << run << ", digit " << digit << " segment " << segment;
        EXPECT_EQ(0xC9447325u, RandomState) << "run " << run;
    }
}

}   // namespace
