// The observer's rules on their own, natively: the evidence of a whole reading, the sweep over
// whole readings, the time shown and the goals, each seen passing and failing, on made-up
// readings and on readings recorded from real runs (tests/observer/traces: lines as the probe
// prints them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/observer/ObserverRules.h"
#include "tests/support/ExpectedGlyphs.h"
#include "tests/support/ExpectedSweep.h"

namespace {

// ---- readings made up

// A reading of a clock that shows the time text, each lit thumb at the place of the sweep given
// by its phase (phases[number]); every bar read in three rounds, each round sent after every read
// of the round before was answered, unchanged, links of 1 ms: whole wherever a lit thumb stands at
// an end of its sweep.
ClockReading MadeReading(const char* text, const int32_t* phases, int32_t localBefore)
{
    ClockReading reading = {};
    for (int32_t number = 1; number <= ObservedBars; number++) {
        BarReading* bar = BarOfNumber(&reading, number);
        int32_t digit = (number - 1) / ExpectedSegments;
        int32_t segment = (number - 1) % ExpectedSegments + 1;
        int32_t lit = ExpectedSegment(text[digit] - '0', segment);
        bar->Read = 1;
        bar->Minimum = ExpectedMinimum;
        bar->Maximum = ExpectedMaximum;
        bar->Page = lit ? ExpectedLitPage : ExpectedDarkPage;
        bar->Position = lit ? ExpectedSweep[phases[number] % ExpectedSweepCycle] : 1;
        bar->TrackPosition = bar->Position;
        bar->FirstValues = {1, bar->Minimum, bar->Maximum, bar->Page, bar->Position, bar->TrackPosition};
        bar->FirstAnsweredAt = 1000 + number;
        bar->SentAt = 2000 + number;
        bar->AnsweredAt = 3000 + number;
        bar->LastSentAt = 4000 + number;
        bar->Reads = 6;
        bar->RoundsRead = 1;
        bar->LongestLinkMicroseconds = 1000;
    }
    reading.LocalBefore = localBefore;
    reading.LocalAfter = localBefore + 5;
    JudgeWhole(&reading);
    DecodeReading(&reading);
    return reading;
}

// The phases of a clock's thumbs some passes on: every lit thumb one step a pass.
std::vector<int32_t> PhasesAfter(int32_t passes)
{
    std::vector<int32_t> phases(ObservedBars + 1);
    for (int32_t number = 1; number <= ObservedBars; number++)
        phases[number] = number * 3 + passes;   // thumbs at many places, in step
    return phases;
}

ClockReading ReadingAfter(const char* text, int32_t passes, int32_t localBefore)
{
    return MadeReading(text, PhasesAfter(passes).data(), localBefore);
}

// The reading as one without the evidence of one look: every bar changed in its rounds.
void Unproven(ClockReading* reading)
{
    for (int32_t number = 1; number <= ObservedBars; number++)
        BarOfNumber(reading, number)->Moved = 1;
    JudgeWhole(reading);
}

int32_t NumberOfBar(int32_t id)
{
    for (int32_t number = 1; number <= ObservedBars; number++)
        if (BarIdOfNumber(number) == id)
            return number;
    return 0;
}

// ---- the evidence of a whole reading

// 123456 with the thumbs of PhasesAfter(0): the lit thumbs at an end of their sweep, the witnesses,
// are those of bars 1023, 1036 and 1065 (at 0) and 1044 and 1057 (at 5).
const int32_t Witnesses[] = {1023, 1036, 1044, 1057, 1065};

BarReading* Bar(ClockReading* reading, int32_t id)
{
    return BarOfNumber(reading, NumberOfBar(id));
}

int32_t IsWitnessId(int32_t id)
{
    for (int32_t witness : Witnesses)
        if (witness == id)
            return 1;
    return 0;
}

struct EvidenceCase {
    // cppcheck-suppress unusedStructMember ; the test's name, read by INSTANTIATE_TEST_SUITE_P
    const char* Name;
    void (*Change)(ClockReading* reading);
    int32_t Evidence;
    int32_t NamedBar;   // the witness, or the bar whose rounds are missing, by id; 0 for none
};

const EvidenceCase EvidenceCases[] = {
    {"ThreeRoundsUnchanged", [](ClockReading*) {}, EvidenceWhole, 1023},
    {"FirstWitnessMoved", [](ClockReading* reading) { Bar(reading, 1023)->Moved = 1; }, EvidenceWhole, 1036},
    {"EveryWitnessMoved",
     [](ClockReading* reading) {
         for (int32_t id : Witnesses)
             Bar(reading, id)->Moved = 1;
     },
     EvidenceNoWitness, 0},
    {"WitnessesJustUnderTheLink",
     [](ClockReading* reading) {
         for (int32_t id : Witnesses)
             Bar(reading, id)->LongestLinkMicroseconds = LinkMilliseconds * 1000 - 1;
     },
     EvidenceWhole, 1023},
    {"WitnessesTheLinkApart",
     [](ClockReading* reading) {
         for (int32_t id : Witnesses)
             Bar(reading, id)->LongestLinkMicroseconds = LinkMilliseconds * 1000;
     },
     EvidenceNoWitness, 0},
    // A lit thumb between the ends shows its place again a few passes on (4, 5, 4): no witness.
    {"NoLitThumbAtAnEnd",
     [](ClockReading* reading) {
         for (int32_t id : Witnesses)
             Bar(reading, id)->Position = 4;
     },
     EvidenceNoWitness, 0},
    {"DarkBarAtAnEndIsNoWitness",
     [](ClockReading* reading) {
         for (int32_t id : Witnesses)
             Bar(reading, id)->Page = ExpectedDarkPage;
         Bar(reading, 1011)->Position = 0;
     },
     EvidenceNoWitness, 0},
    // The others' second round is held in the witness's look by the rounds' order alone.
    {"OthersMovedStillWhole",
     [](ClockReading* reading) {
         for (int32_t number = 1; number <= ObservedBars; number++)
             if (!IsWitnessId(BarIdOfNumber(number))) {
                 BarOfNumber(reading, number)->Moved = 1;
                 BarOfNumber(reading, number)->LongestLinkMicroseconds = 1000000;
             }
     },
     EvidenceWhole, 1023},
    // The observer before the evidence read every bar once, as the recorded failures were read.
    {"ReadOnce",
     [](ClockReading* reading) {
         for (int32_t number = 1; number <= ObservedBars; number++) {
             BarOfNumber(reading, number)->Reads = 1;
             BarOfNumber(reading, number)->RoundsRead = 0;
         }
     },
     EvidenceNotReadAgain, 1011},
    {"ThirdRoundNotRead", [](ClockReading* reading) { Bar(reading, 1017)->RoundsRead = 0; }, EvidenceNotReadAgain,
     1017},
    // The readers' word that each round left after the round before was answered, which the
    // counters do not bear out: the premise is checked, not taken on trust.
    {"SecondRoundBeforeTheFirstAnswered",
     [](ClockReading* reading) { Bar(reading, 1017)->SentAt = Bar(reading, 1067)->FirstAnsweredAt - 1; },
     EvidenceNotReadAgain, 0},
    {"ThirdRoundBeforeTheSecondAnswered",
     [](ClockReading* reading) { Bar(reading, 1011)->LastSentAt = Bar(reading, 1067)->AnsweredAt - 1; },
     EvidenceNotReadAgain, 0},
    {"NoAnswer", [](ClockReading* reading) { Bar(reading, 1011)->Read = 0; }, EvidenceIncomplete, 1011},
};

class Evidence : public ::testing::TestWithParam<EvidenceCase> {};

TEST_P(Evidence, NamesWitnessOrWhatIsMissing)
{
    const EvidenceCase& test = GetParam();
    ClockReading reading = ReadingAfter("123456", 0, 1000);
    ASSERT_EQ(reading.Evidence, EvidenceWhole) << "the made-up reading itself";
    test.Change(&reading);
    JudgeWhole(&reading);
    char words[200];
    DescribeEvidence(reading, words, sizeof words);
    EXPECT_EQ(reading.Evidence, test.Evidence) << words;
    EXPECT_EQ(reading.Whole, test.Evidence == EvidenceWhole) << words;
    EXPECT_EQ(reading.EvidenceBar, test.NamedBar ? NumberOfBar(test.NamedBar) : 0) << words;
    if (test.NamedBar != 0) {
        EXPECT_NE(std::strstr(words, std::to_string(test.NamedBar).c_str()), nullptr) << words;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Evidence, ::testing::ValuesIn(EvidenceCases),
                         [](const ::testing::TestParamInfo<EvidenceCase>& info) { return info.param.Name; });

// ---- readings recorded: probe lines

// A probe's "sample ..." line as the reading it printed: its timing, its evidence, the time shown
// and every bar's min:max:page:pos (the per-bar reads behind the evidence are not printed).
ClockReading ParseSample(const std::string& line)
{
    ClockReading reading = {};
    std::istringstream words(line);
    std::string word;
    std::string evidence = "none";
    while (words >> word) {
        size_t equals = word.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = word.substr(0, equals);
        std::string value = word.substr(equals + 1);
        if (key == "before")
            reading.LocalBefore = std::stoi(value);
        else if (key == "after")
            reading.LocalAfter = std::stoi(value);
        else if (key == "span")
            reading.SpanMicroseconds = std::stoi(value);
        else if (key == "wait")
            reading.WaitMicroseconds = std::stoi(value);
        else if (key == "evidence")
            evidence = value;
        else if (key == "reads")
            reading.Reads = std::stoi(value);
        else if (key == "bar")
            reading.EvidenceBar = std::stoi(value) == 0 ? 0 : NumberOfBar(std::stoi(value));
        else if (key == "bars") {
            std::istringstream bars(value);
            std::string bar;
            for (int32_t number = 1; number <= ObservedBars && std::getline(bars, bar, ','); number++) {
                BarReading* read = BarOfNumber(&reading, number);
                read->Read = std::sscanf(bar.c_str(), "%d:%d:%d:%d", &read->Minimum, &read->Maximum, &read->Page,
                                         &read->Position) == 4;
                read->TrackPosition = read->Position;
            }
        }
    }
    for (int32_t evidenceCode = EvidenceWhole; evidenceCode <= EvidenceNoWitness; evidenceCode++)
        if (evidence == EvidenceName(evidenceCode))
            reading.Evidence = evidenceCode;
    reading.Whole = reading.Evidence == EvidenceWhole;
    reading.Complete = 1;
    for (int32_t number = 1; number <= ObservedBars; number++)
        reading.Complete = reading.Complete && BarOfNumber(&reading, number)->Read;
    DecodeReading(&reading);
    return reading;
}

struct Trace {
    std::string Name;
    std::vector<ClockReading> Readings;
};

// The traces of a file: "trace NAME" starts one, each "sample ..." line is a reading of it, and
// "#" lines say where they come from.
std::vector<Trace> ReadTraces(const char* file)
{
    std::vector<Trace> traces;
    std::ifstream input(std::string(QUORVALE_TRACES) + "/" + file);
    std::string line;
    while (std::getline(input, line)) {
        if (line.rfind("trace ", 0) == 0)
            traces.push_back({line.substr(6), {}});
        else if (line.rfind("sample ", 0) == 0 && !traces.empty())
            traces.back().Readings.push_back(ParseSample(line));
    }
    return traces;
}

WatchProgress Replay(const std::vector<ClockReading>& readings)
{
    WatchProgress progress;
    StartProgress(&progress);
    for (const ClockReading& reading : readings)
        AddReading(&progress, reading);
    return progress;
}

// The seven failures of a correct clock under heavy load, read by the observer that judged
// readings whole by their timing alone: none was read again, so none is whole, and the rule of
// the sweep over whole readings judges none of them. Taken as whole, the same readings break
// that rule: two of their reads were answered a look apart, which only the evidence can show.
TEST(RecordedUnderLoad, NoneIsWholeAndNoneIsJudged)
{
    std::vector<Trace> traces = ReadTraces("HeavyLoad.txt");
    ASSERT_EQ(traces.size(), 8u) << "the seven recorded failures, one of them in two watches";
    int32_t pairs = 0;
    for (const Trace& trace : traces) {
        SCOPED_TRACE(trace.Name);
        ASSERT_FALSE(trace.Readings.empty());
        for (const ClockReading& reading : trace.Readings)
            EXPECT_EQ(reading.Evidence, EvidenceNotReadAgain);
        WatchProgress progress = Replay(trace.Readings);
        EXPECT_EQ(progress.ProvenReadings, 0);
        EXPECT_EQ(progress.SweepFaults, 0);
        if (trace.Readings.size() < 2)
            continue;
        std::vector<ClockReading> asWhole = trace.Readings;
        for (ClockReading& reading : asWhole) {
            reading.Evidence = EvidenceWhole;
            reading.Whole = 1;
        }
        WatchProgress judged = Replay(asWhole);
        EXPECT_EQ(judged.SweepFaults, 1) << "taken as whole, the pair breaks the rule of the sweep";
        EXPECT_EQ(judged.FaultSince, 0);
        EXPECT_EQ(judged.FaultIndex, 1);
        pairs++;
    }
    EXPECT_EQ(pairs, 4) << "four of the failures printed both readings";
}

// A correct clock read by the observer with its evidence, on a slow machine (two cores, each
// shared with a busy loop) and quietly: whole readings and readings without evidence mixed, no
// sweep fault, and the goals reached.
TEST(RecordedCorrectClock, PassesEveryRule)
{
    std::vector<Trace> traces = ReadTraces("CorrectClock.txt");
    ASSERT_GE(traces.size(), 2u);
    for (const Trace& trace : traces) {
        SCOPED_TRACE(trace.Name);
        WatchProgress progress;
        StartProgress(&progress);
        int32_t unproven = 0;
        for (const ClockReading& reading : trace.Readings) {
            AddReading(&progress, reading);
            unproven += !reading.Whole;
            if (EarliestShownTime(progress) >= 0) {
                EXPECT_TRUE(ShowsLocalTime(progress) || !reading.Whole) << "reading " << progress.Readings - 1;
            }
        }
        EXPECT_EQ(progress.SweepFaults, 0);
        EXPECT_GE(progress.ProvenReadings, 2);
        EXPECT_GE(FewestPositions(progress), 2);
        if (trace.Name.find("slow") != std::string::npos) {
            EXPECT_GT(unproven, 0) << "a slow machine's trace holds readings without the evidence";
        }
    }
}

// ---- the sweep over whole readings

struct SweepCase {
    // cppcheck-suppress unusedStructMember ; the test's name, read by INSTANTIATE_TEST_SUITE_P
    const char* Name;
    // Two whole readings: the time each shows and the passes of each thumb since the first.
    const char* EarlierTime;
    const char* LaterTime;
    int32_t Passes;
    int32_t SecondsPasses;   // the passes of the thumbs of the two seconds digits (bars 1051..1067)
    int32_t Fault;
};

const SweepCase SweepCases[] = {
    {"OnePassInStep", "120000", "120000", 1, 1, 0},
    {"NoPass", "120000", "120000", 0, 0, 0},
    {"FourPassesInStep", "120000", "120001", 4, 4, 0},
    // The seconds' thumbs two steps a pass: no one count carries them and the others.
    {"SecondsTwoStepsAPass", "120000", "120000", 1, 2, 1},
    {"OneThumbBehind", "120000", "120000", 2, 1, 1},
    // Two changes of the time apart a segment may have gone dark and lit again in between: the
    // pair is not judged.
    {"TwoSecondsApartNotJudged", "120000", "120002", 1, 3, 0},
};

class Sweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(Sweep, OneCountOfPassesForEveryLitThumb)
{
    const SweepCase& test = GetParam();
    std::vector<int32_t> later = PhasesAfter(test.Passes);
    std::vector<int32_t> seconds = PhasesAfter(test.SecondsPasses);
    for (int32_t number = 4 * ExpectedSegments + 1; number <= ObservedBars; number++)
        later[number] = seconds[number];
    WatchProgress progress =
        Replay({ReadingAfter(test.EarlierTime, 0, 43200000), MadeReading(test.LaterTime, later.data(), 43200020)});
    EXPECT_EQ(progress.SweepFaults, test.Fault);
    EXPECT_EQ(progress.ProvenReadings, 2);
    WatchGoal goal = {};
    EXPECT_EQ(GoalReached(progress, goal), !test.Fault) << "no goal is reached after a sweep fault";
}

INSTANTIATE_TEST_SUITE_P(Cases, Sweep, ::testing::ValuesIn(SweepCases),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.Name; });

// A reading without the evidence is set aside by the sweep's rule, however far off it is.
TEST(Sweep, ReadingWithoutEvidenceNotJudged)
{
    ClockReading first = ReadingAfter("120000", 0, 43200000);
    std::vector<int32_t> uneven = PhasesAfter(1);
    uneven[NumberOfBar(1023)] += 1;
    ClockReading torn = MadeReading("120000", uneven.data(), 43200020);
    Unproven(&torn);
    WatchProgress progress = Replay({first, torn});
    EXPECT_EQ(progress.SweepFaults, 0);
    EXPECT_EQ(progress.ProvenReadings, 1);
    EXPECT_EQ(ReadingPasses(progress), -1) << "no count explains it";
    // The same reading whole is a fault.
    torn.Evidence = EvidenceWhole;
    torn.Whole = 1;
    EXPECT_EQ(Replay({first, torn}).SweepFaults, 1);
}

// The count that serves the goals: readings that no count explains are set aside, and after
// three in a row the places are taken afresh from the last.
TEST(FollowedSweep, TakenAfreshAfterThreeUnexplained)
{
    const int32_t unexplained = 3;
    std::vector<ClockReading> readings = {ReadingAfter("120000", 0, 43200000)};
    for (int32_t index = 1; index <= unexplained; index++) {
        std::vector<int32_t> uneven = PhasesAfter(index);
        uneven[NumberOfBar(1023)] += 1;
        readings.push_back(MadeReading("120000", uneven.data(), 43200000 + 20 * index));
        Unproven(&readings.back());
    }
    readings.push_back(ReadingAfter("120000", unexplained + 1, 43200100));
    WatchProgress progress;
    StartProgress(&progress);
    for (size_t index = 0; index < readings.size(); index++) {
        AddReading(&progress, readings[index]);
        if (index >= 1 && index <= unexplained) {
            EXPECT_EQ(ReadingPasses(progress), -1) << "reading " << index;
        }
    }
    // The last one follows the third unexplained, whose places were taken afresh: its lit
    // thumbs but 1023 moved one step from there, and 1023 one step from its own.
    EXPECT_EQ(ReadingSince(progress), unexplained);
    EXPECT_EQ(progress.SweepFaults, 0);
}

// ---- the time shown

// Readings 20 ms apart, each a pass after the one before, the time text of each given: the
// watch's verdict on the last.
struct TimeCase {
    // cppcheck-suppress unusedStructMember ; the test's name, read by INSTANTIATE_TEST_SUITE_P
    const char* Name;
    int32_t StartMillisecond;   // of the first reading
    std::vector<const char*> Shown;
    int32_t ShowsLocalTime;
    int32_t ShowsCurrentSecond;
};

const TimeCase TimeCases[] = {
    {"CurrentSecond", 43200500, {"120000", "120000", "120000", "120000"}, 1, 1},
    // The first reading may show a time up to ShownLagMilliseconds older than its start.
    {"FirstReadingASecondLate", 43201200, {"120000"}, 1, 0},
    {"FirstReadingTwoSecondsLate", 43202200, {"120000"}, 0, 0},
    // Once the watch has seen passes, two passes back bound the time shown.
    {"LateAfterPasses", 43201900, {"120000", "120000", "120000", "120000", "120000", "120000"}, 0, 0},
    {"AtTheChange", 43200940, {"120000", "120000", "120001", "120001"}, 1, 1},
    {"AheadOfTheTime", 43200100, {"120000", "120000", "120002", "120002"}, 0, 0},
    {"AcrossMidnight", 86399950, {"235959", "235959", "000000", "000000"}, 1, 1},
};

class TimeShown : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeShown, WithinTheSecondsAllowed)
{
    const TimeCase& test = GetParam();
    WatchProgress progress;
    StartProgress(&progress);
    for (size_t index = 0; index < test.Shown.size(); index++) {
        int32_t start = (test.StartMillisecond + 20 * static_cast<int32_t>(index)) % DayMilliseconds;
        AddReading(&progress, ReadingAfter(test.Shown[index], static_cast<int32_t>(index), start));
    }
    EXPECT_EQ(ShowsLocalTime(progress), test.ShowsLocalTime) << "from " << ShownFrom(progress);
    EXPECT_EQ(ShowsCurrentSecond(progress), test.ShowsCurrentSecond);
    WatchGoal goal = {};
    goal.ShowsTime = 1;
    EXPECT_EQ(GoalReached(progress, goal), test.ShowsCurrentSecond);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeShown, ::testing::ValuesIn(TimeCases),
                         [](const ::testing::TestParamInfo<TimeCase>& info) { return info.param.Name; });

// The earliest moment a reading may show: the start of a reading two changes back, walking back
// over two readings at each change; the first reading's own start less the lag until then.
TEST(TimeShown, EarliestIsTwoChangesBack)
{
    WatchProgress progress;
    StartProgress(&progress);
    AddReading(&progress, ReadingAfter("120000", 0, 43200100));
    EXPECT_EQ(EarliestShownTime(progress), -1);
    EXPECT_EQ(ShownFrom(progress), 43200100 - ShownLagMilliseconds);
    const int32_t starts[] = {43200120, 43200140, 43200160, 43200180, 43200200};
    for (int32_t index = 0; index < 5; index++)
        AddReading(&progress, ReadingAfter("120000", index + 1, starts[index]));
    // Readings 0..5, each changed: from the last, back over 4 and 3 to 2, over 2 and 1 to 0.
    EXPECT_EQ(EarliestShownTime(progress), 43200100);
    // A reading that changed nothing (no pass between) starts the walk one further on: back
    // over 5 and 4 to 3, over 3 and 2 to 1.
    AddReading(&progress, ReadingAfter("120000", 5, 43200220));
    EXPECT_EQ(EarliestShownTime(progress), 43200120);
}

// ---- the goals

TEST(Goals, WholeReadingsCountOnlyWholeOnes)
{
    WatchGoal goal = {};
    goal.WholeReadings = 3;
    WatchProgress progress;
    StartProgress(&progress);
    for (int32_t index = 0; index < 6; index++) {
        ClockReading reading = ReadingAfter("120000", index, 43200000 + 20 * index);
        if (index % 2 == 1) {
            Unproven(&reading);
        }
        AddReading(&progress, reading);
        EXPECT_EQ(GoalReached(progress, goal), index >= 4) << "reading " << index;
    }
    EXPECT_EQ(progress.ProvenReadings, 3);
}

TEST(Goals, PassesAndPositions)
{
    WatchGoal goal = {};
    goal.Passes = 3;
    WatchProgress progress;
    StartProgress(&progress);
    const int32_t passes[] = {0, 0, 1, 2, 3};
    for (int32_t index = 0; index < 5; index++)
        AddReading(&progress, ReadingAfter("120000", passes[index], 43200000 + 20 * index));
    EXPECT_EQ(progress.Passes, 3);
    // Four places of the sweep in a row: a thumb at a turn of its sweep shows three positions.
    EXPECT_EQ(FewestPositions(progress), 3);
    goal.Positions = 3;
    EXPECT_TRUE(GoalReached(progress, goal));
    goal.Positions = 4;
    EXPECT_FALSE(GoalReached(progress, goal));
    goal.Positions = 3;
    goal.Passes = 4;
    EXPECT_FALSE(GoalReached(progress, goal));
}

// ---- the bars' rules

TEST(Bars, ProblemsNamed)
{
    ClockReading reading = ReadingAfter("123456", 0, 1000);
    char problem[200];
    EXPECT_EQ(FindBarProblem(reading, problem, sizeof problem), 0);
    EXPECT_STREQ(reading.TimeText, "123456");
    BarOfNumber(&reading, 9)->Page = 3;
    DecodeReading(&reading);
    EXPECT_EQ(FindBarProblem(reading, problem, sizeof problem), 1);
    EXPECT_NE(std::strstr(problem, "bar 1022 page is neither"), nullptr) << problem;
    EXPECT_STREQ(reading.TimeText, "1?3456");
    BarOfNumber(&reading, 9)->Page = ExpectedLitPage;
    BarOfNumber(&reading, 9)->Position = ExpectedTopLevel + 1;
    EXPECT_EQ(FindBarProblem(reading, problem, sizeof problem), 1);
    EXPECT_NE(std::strstr(problem, "outside the sweep"), nullptr) << problem;
}

TEST(Bars, LitSecondsAcrossMidnight)
{
    int32_t lit[ExpectedDigits + 1][ExpectedSegments + 1] = {};
    MarkLitSeconds(86399500, 200, 0, lit);   // 235959 and 000000
    // Digit 6 showed 9 and 0: segment 4 (middle) lit in 9, dark in 0; segment 2 (lower left)
    // lit in 0 only.
    EXPECT_EQ(lit[6][4], 1);
    EXPECT_EQ(lit[6][2], 1);
    // Digit 1 showed 2 and 0: the upper left segment (1) is dark in 2 and lit in 0.
    EXPECT_EQ(lit[1][1], 1);
    int32_t before[ExpectedDigits + 1][ExpectedSegments + 1] = {};
    MarkLitSeconds(86399500, 86399600, 0, before);
    EXPECT_EQ(before[1][1], 0) << "23:59:59 alone does not light the upper left of its 2";
}

}   // namespace
