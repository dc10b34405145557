// Parts 3.1 and 3.2: the generator and the start levels drawn from it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "model/RandomGenerator.h"
#include "model/StartLevels.h"

namespace {

const uint32_t Multiplier = 134775813u;   // 0x08088405
const uint32_t StartState = 0xFFFFFFFFu;
const double TwoTo31 = 2147483648.0;

// The inverse of the multiplier modulo 2^32, by Newton's iteration: each step doubles the
// number of correct low bits, and x = a is right in the low 3 bits for any odd a.
uint32_t MultiplierInverse()
{
    uint32_t inverse = Multiplier;
    for (int step = 0; step < 5; step++)
        inverse *= 2u - Multiplier * inverse;
    return inverse;
}

// The state whose step leads to the given one.
uint32_t PredecessorOf(uint32_t state)
{
    return (state - 1u) * MultiplierInverse();
}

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

TEST_F(Generator, InverseOfTheMultiplier)
{
    EXPECT_EQ(1u, Multiplier * MultiplierInverse());
    EXPECT_EQ(0xD94FA8CDu, MultiplierInverse());   // verified independently (Python pow(a, -1, 2**32))
}

// RandomState is constant-initialised, so this copy, made during dynamic initialisation
// before main and before any test has drawn, sees the program's start value.
const uint32_t RandomStateBeforeMain = RandomState;

TEST_F(Generator, StartsAtAllBitsSet)
{
    EXPECT_EQ(0xFFFFFFFFu, RandomStateBeforeMain);
}

TEST_F(Generator, FirstCallFromTheStartState)
{
    double r = NextRandom();
    EXPECT_EQ(0xF7F77BFCu, RandomState);
    EXPECT_EQ(2080095742.0 / TwoTo31, r);   // exact: a 31-bit fraction
    EXPECT_NEAR(0.968620061, r, 1e-9);
}

TEST_F(Generator, EachCallIsOneStepOfTheCongruence)
{
    uint32_t expected = StartState;
    for (int call = 0; call < 1000; call++) {
        double r = NextRandom();
        expected = expected * Multiplier + 1u;
        ASSERT_EQ(expected, RandomState) << "call " << call;
        ASSERT_EQ(static_cast<double>(expected >> 1) / TwoTo31, r) << "call " << call;
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

struct Extreme {
    uint32_t NewState;
    uint32_t Predecessor;   // verified constant; the test also derives it
    double R;
};

class GeneratorExtremes : public Generator, public ::testing::WithParamInterface<Extreme> {};

TEST_P(GeneratorExtremes, FractionMadeFromTheNewState)
{
    const Extreme& extreme = GetParam();
    EXPECT_EQ(extreme.Predecessor, PredecessorOf(extreme.NewState));
    RandomState = PredecessorOf(extreme.NewState);
    double r = NextRandom();
    EXPECT_EQ(extreme.NewState, RandomState);
    EXPECT_EQ(extreme.R, r);
    EXPECT_LT(r, 1.0);
    EXPECT_GE(r, 0.0);
}

const double Largest = 1.0 - 1.0 / TwoTo31;

INSTANTIATE_TEST_SUITE_P(
    SmallestAndLargest, GeneratorExtremes,
    ::testing::Values(Extreme{0x00000000u, 0x26B05733u, 0.0}, Extreme{0x00000001u, 0x00000000u, 0.0},
                      Extreme{0xFFFFFFFEu, 0x74110599u, Largest}, Extreme{0xFFFFFFFFu, 0x4D60AE66u, Largest}),
    [](const ::testing::TestParamInfo<Extreme>& info) {
        char name[32];
        std::snprintf(name, sizeof name, "NewState%08X", static_cast<unsigned>(info.param.NewState));
        return std::string(name);
    });

TEST_F(Generator, LargestFractionStaysBelowOneAndGivesLevelFour)
{
    RandomState = PredecessorOf(0xFFFFFFFFu);
    EXPECT_EQ(4, DrawStartLevel());
    RandomState = PredecessorOf(0xFFFFFFFEu);
    EXPECT_EQ(4, DrawStartLevel());
    RandomState = PredecessorOf(0u);
    EXPECT_EQ(1, DrawStartLevel());
    RandomState = PredecessorOf(1u);
    EXPECT_EQ(1, DrawStartLevel());
}

TEST_F(Generator, StartLevelIsOnePlusTheTopTwoBitsOfTheNewState)
{
    // Around each boundary of the four quarters, and a stretch of ordinary draws.
    const uint32_t states[] = {0x00000000u, 0x3FFFFFFFu, 0x40000000u, 0x7FFFFFFFu, 0x80000000u,
                               0xBFFFFFFFu, 0xC0000000u, 0xFFFFFFFFu, 0x3FFFFFFEu, 0x40000001u};
    for (uint32_t state : states) {
        RandomState = PredecessorOf(state);
        int32_t level = DrawStartLevel();
        EXPECT_EQ(state, RandomState);
        EXPECT_EQ(static_cast<int32_t>(1 + (state >> 30)), level) << std::hex << state;
    }
    RandomState = StartState;
    for (int call = 0; call < 10000; call++) {
        int32_t level = DrawStartLevel();
        ASSERT_EQ(static_cast<int32_t>(1 + (RandomState >> 30)), level) << "call " << call;
        ASSERT_GE(level, 1);
        ASSERT_LE(level, 4);
    }
}

// The 42 start levels in draw order, one row per digit.
const int32_t StartLevelTable[6][7] = {
    {4, 1, 3, 1, 4, 1, 2}, {4, 2, 4, 3, 4, 2, 3}, {4, 3, 2, 4, 1, 4, 3},
    {4, 1, 2, 4, 1, 3, 3}, {2, 1, 4, 2, 2, 4, 3}, {2, 1, 4, 3, 4, 1, 4},
};

TEST_F(Generator, TheFortyTwoStartLevelsOfEveryRun)
{
    for (int run = 0; run < 2; run++) {
        RandomState = StartState;
        for (int digit = 1; digit <= 6; digit++)
            for (int segment = 1; segment <= 7; segment++)
                EXPECT_EQ(StartLevelTable[digit - 1][segment - 1], DrawStartLevel())
                    << "run " << run << ", digit " << digit << " segment " << segment;
        EXPECT_EQ(0xC9447325u, RandomState) << "run " << run;
    }
}

TEST_F(Generator, EachDrawIsExactlyOneStep)
{
    for (int draw = 0; draw < 42; draw++) {
        uint32_t before = RandomState;
        DrawStartLevel();
        ASSERT_EQ(before * Multiplier + 1u, RandomState) << "draw " << draw;
    }
    EXPECT_EQ(0xC9447325u, RandomState);
}

}   // namespace
