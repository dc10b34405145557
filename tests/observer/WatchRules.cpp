// The observer's rules over readings, with no platform header (ObserverRules.h): the evidence
// of a whole reading, the time the bars spell and the bars' rules, and over a watch the passes
// and the sweep followed, the sweep judged over whole readings (sweep faults), the
// time shown (EarliestShownTime, ShownFrom, ShowsLocalTime) and the goals.
#include "tests/observer/ObserverRules.h"

#include <cstdio>
#include <cstring>

#include "tests/support/ExpectedGlyphs.h"
#include "tests/support/ExpectedSweep.h"

int32_t BarIdOfNumber(int32_t number)
{
    return ExpectedBarId((number - 1) / ExpectedSegments + 1, (number - 1) % ExpectedSegments + 1);
}

BarReading* BarOfNumber(ClockReading* reading, int32_t number)
{
    return &reading->Bars[(number - 1) / ExpectedSegments + 1][(number - 1) % ExpectedSegments + 1];
}

const BarReading* BarOfNumber(const ClockReading* reading, int32_t number)
{
    return &reading->Bars[(number - 1) / ExpectedSegments + 1][(number - 1) % ExpectedSegments + 1];
}

// ---- the evidence of a whole reading

// A witness: lit at an end of its sweep, where its thumb stands at one place of the cycle only,
// the same in every read from its first round to its third, none of them a link apart.
static int32_t IsWitness(const BarReading& bar)
{
    return bar.Read && bar.RoundsRead && !bar.Moved && bar.Page == ExpectedLitPage &&
           (bar.Position == 0 || bar.Position == ExpectedTopLevel) &&
           bar.LongestLinkMicroseconds < LinkMilliseconds * 1000;
}

void JudgeWhole(ClockReading* reading)
{
    reading->Complete = 1;
    reading->Reads = 0;
    int64_t lastFirstAnswer = 0, firstSecondSent = 0, lastSecondAnswer = 0, firstThirdSent = 0;
    for (int32_t number = 1; number <= ObservedBars; number++) {
        const BarReading& bar = *BarOfNumber(reading, number);
        reading->Complete = reading->Complete && bar.Read;
        reading->Reads += bar.Reads;
        int32_t first = number == 1;
        lastFirstAnswer = first || bar.FirstAnsweredAt > lastFirstAnswer ? bar.FirstAnsweredAt : lastFirstAnswer;
        firstSecondSent = first || bar.SentAt < firstSecondSent ? bar.SentAt : firstSecondSent;
        lastSecondAnswer = first || bar.AnsweredAt > lastSecondAnswer ? bar.AnsweredAt : lastSecondAnswer;
        firstThirdSent = first || bar.LastSentAt < firstThirdSent ? bar.LastSentAt : firstThirdSent;
    }
    int32_t evidence = EvidenceWhole;
    int32_t named = 0;
    for (int32_t number = 1; number <= ObservedBars && evidence == EvidenceWhole; number++) {
        const BarReading& bar = *BarOfNumber(reading, number);
        if (!bar.Read)
            evidence = EvidenceIncomplete;
        else if (!bar.RoundsRead)
            evidence = EvidenceNotReadAgain;
        named = evidence == EvidenceWhole ? 0 : number;
    }
    // The counters show each round sent after every read of the round before was answered.
    if (evidence == EvidenceWhole && (firstSecondSent < lastFirstAnswer || firstThirdSent < lastSecondAnswer))
        evidence = EvidenceNotReadAgain;
    for (int32_t number = 1; number <= ObservedBars && evidence == EvidenceWhole && named == 0; number++)
        named = IsWitness(*BarOfNumber(reading, number)) ? number : 0;
    if (evidence == EvidenceWhole && named == 0)
        evidence = EvidenceNoWitness;
    reading->Evidence = evidence;
    reading->EvidenceBar = named;
    reading->Whole = evidence == EvidenceWhole;
}

void DescribeEvidence(const ClockReading& reading, char* text, size_t size)
{
    int32_t id = reading.EvidenceBar > 0 ? BarIdOfNumber(reading.EvidenceBar) : 0;
    switch (reading.Evidence) {
    case EvidenceWhole:
        std::snprintf(text, size, "whole: bar %d, lit at an end of its sweep, the same in all three rounds (%d reads)",
                      id, reading.Reads);
        return;
    case EvidenceIncomplete:
        std::snprintf(text, size, "not whole: bar %d did not answer", id);
        return;
    case EvidenceNotReadAgain:
        if (id > 0)
            std::snprintf(text, size, "not whole: bar %d was not read in all three rounds", id);
        else
            std::snprintf(text, size, "not whole: a round was sent before the round before was answered");
        return;
    case EvidenceNoWitness:
        std::snprintf(text, size, "not whole: no lit bar at an end of its sweep read the same in all three rounds");
        return;
    default:
        std::snprintf(text, size, "not judged");
    }
}

const char* EvidenceName(int32_t evidence)
{
    static const char* const Names[] = {"none", "whole", "incomplete", "notreadagain", "nowitness"};
    return evidence >= EvidenceWhole && evidence <= EvidenceNoWitness ? Names[evidence] : Names[0];
}

// ---- the time the bars spell, and the bars' rules

void DecodeReading(ClockReading* reading)
{
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++) {
        char shown = '?';
        for (int32_t value = 0; value <= 9; value++) {
            int32_t matches = 1;
            for (int32_t segment = 1; segment <= ExpectedSegments; segment++) {
                int32_t page = reading->Bars[digit][segment].Page;
                int32_t lit = page == ExpectedLitPage ? 1 : page == ExpectedDarkPage ? 0 : -1;
                matches = matches && lit == ExpectedSegment(value, segment);
            }
            if (matches)
                shown = static_cast<char>('0' + value);
        }
        reading->TimeText[digit - 1] = shown;
    }
    reading->TimeText[ExpectedDigits] = 0;
}

int32_t SecondOfDay(const char* text)
{
    return ((text[0] - '0') * 10 + text[1] - '0') * 3600 + ((text[2] - '0') * 10 + text[3] - '0') * 60 +
           (text[4] - '0') * 10 + text[5] - '0';
}

void TimeTextOfMillisecond(int32_t millisecondOfDay, char text[ExpectedDigits + 1])
{
    int32_t second = (millisecondOfDay / 1000 % 86400 + 86400) % 86400;
    std::snprintf(text, ExpectedDigits + 1, "%02d%02d%02d", second / 3600, second / 60 % 60, second % 60);
}

void MarkLitSeconds(int32_t from, int32_t to, int32_t marginSeconds,
                    int32_t lit[ExpectedDigits + 1][ExpectedSegments + 1])
{
    int32_t first = from / 1000 - marginSeconds;
    int32_t last = to / 1000 + marginSeconds;
    if (to < from)
        last += 86400;   // read across midnight
    for (int32_t second = first; second <= last; second++) {
        char text[ExpectedDigits + 1];
        TimeTextOfMillisecond(second * 1000, text);
        for (int32_t digit = 1; digit <= ExpectedDigits; digit++)
            for (int32_t segment = 1; segment <= ExpectedSegments; segment++)
                lit[digit][segment] |= ExpectedSegment(text[digit - 1] - '0', segment);
    }
}

int32_t FindBarProblem(const ClockReading& reading, char* problem, size_t size)
{
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++) {
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++) {
            const BarReading& bar = reading.Bars[digit][segment];
            const char* broken = 0;
            if (!bar.Read)
                broken = "does not answer";
            else if (bar.Minimum != ExpectedMinimum || bar.Maximum != ExpectedMaximum)
                broken = "range is not that of a segment";
            else if (bar.Page != ExpectedLitPage && bar.Page != ExpectedDarkPage)
                broken = "page is neither the lit nor the dark one";
            else if (bar.Position < 0 || bar.Position > ExpectedTopLevel)
                broken = "position is outside the sweep";
            if (broken != 0) {
                std::snprintf(problem, size,
                              "bar %d %s (range %d..%d, page %d, position %d; expected range %d..%d, page %d lit or %d "
                              "dark, position 0..%d)",
                              ExpectedBarId(digit, segment), broken, bar.Minimum, bar.Maximum, bar.Page, bar.Position,
                              ExpectedMinimum, ExpectedMaximum, ExpectedLitPage, ExpectedDarkPage, ExpectedTopLevel);
                return 1;
            }
        }
    }
    return 0;
}

void PrintReading(const char* label, const ClockReading& reading)
{
    char evidence[160];
    DescribeEvidence(reading, evidence, sizeof evidence);
    char before[ExpectedDigits + 1];
    char after[ExpectedDigits + 1];
    TimeTextOfMillisecond(reading.LocalBefore, before);
    TimeTextOfMillisecond(reading.LocalAfter, after);
    std::printf("%s: shows %s, read %s.%03d..%s.%03d (span %d us, %s), bars (page:position)", label, reading.TimeText,
                before, reading.LocalBefore % 1000, after, reading.LocalAfter % 1000, reading.SpanMicroseconds,
                evidence);
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++) {
        std::printf(" |");
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++)
            std::printf(" %d:%d", reading.Bars[digit][segment].Page, reading.Bars[digit][segment].Position);
    }
    std::printf("\n");
}

int32_t BarsChanged(const ClockReading& earlier, const ClockReading& later)
{
    for (int32_t number = 1; number <= ObservedBars; number++) {
        const BarReading& was = *BarOfNumber(&earlier, number);
        const BarReading& now = *BarOfNumber(&later, number);
        if (was.Page != now.Page || was.Position != now.Position)
            return 1;
    }
    return 0;
}

// ---- watching

void StartProgress(WatchProgress* progress)
{
    std::memset(progress, 0, sizeof *progress);
}

static int32_t BitCount(int32_t bits)
{
    int32_t count = 0;
    for (; bits != 0; bits &= bits - 1)
        count++;
    return count;
}

// The places of the sweep at which a thumb shows a position.
static int32_t PhasesAt(int32_t position)
{
    int32_t phases = 0;
    for (int32_t phase = 0; phase < ExpectedSweepCycle; phase++)
        if (ExpectedSweep[phase] == position)
            phases |= 1 << phase;
    return phases;
}

static int32_t Advanced(int32_t phases, int32_t passes)
{
    int32_t advanced = 0;
    for (int32_t phase = 0; phase < ExpectedSweepCycle; phase++)
        if (phases & (1 << phase))
            advanced |= 1 << ((phase + passes) % ExpectedSweepCycle);
    return advanced;
}

static int32_t IsLit(const BarReading& bar)
{
    return bar.Read && bar.Page == ExpectedLitPage;
}

// The fewest passes (0..9: the sweep repeats after ten) that take every thumb lit in the base
// reading and in the new one from its places to the one the new reading shows; -1 when no
// count does.
static int32_t SweepPasses(const ClockReading& base, const int32_t* phases, const ClockReading& reading)
{
    for (int32_t passes = 0; passes < ExpectedSweepCycle; passes++) {
        int32_t fits = 1;
        for (int32_t number = 1; number <= ObservedBars && fits; number++) {
            const BarReading& bar = *BarOfNumber(&reading, number);
            if (IsLit(bar) && IsLit(*BarOfNumber(&base, number)))
                fits = (Advanced(phases[number], passes) & PhasesAt(bar.Position)) != 0;
        }
        if (fits)
            return passes;
    }
    return -1;
}

// The places of every lit thumb are taken from this reading, narrowed by the passes from the
// base reading when they are known.
static void TakeAsBase(ClockReading* base, int32_t* phases, const ClockReading& reading, int32_t passes)
{
    for (int32_t number = 1; number <= ObservedBars; number++) {
        const BarReading& bar = *BarOfNumber(&reading, number);
        int32_t places = IsLit(bar) ? PhasesAt(bar.Position) : 0;
        if (passes >= 0 && IsLit(*BarOfNumber(base, number)))
            places &= Advanced(phases[number], passes);
        phases[number] = places;
    }
    *base = reading;
}

static void TakeAsFollowed(WatchProgress* progress, const ClockReading& reading, int32_t passes)
{
    TakeAsBase(&progress->Followed, progress->Phases, reading, passes);
    progress->FollowedIndex = progress->Readings;
    progress->UnexplainedInRow = 0;
}

// Both readings show a time, the same or one second apart: no segment lit in both can have
// been dark between them, which takes two changes of the time.
static int32_t LitThroughoutBetween(const ClockReading& earlier, const ClockReading& later)
{
    if (std::strchr(earlier.TimeText, '?') != 0 || std::strchr(later.TimeText, '?') != 0)
        return 0;
    return (SecondOfDay(later.TimeText) - SecondOfDay(earlier.TimeText) + 86400) % 86400 <= 1;
}

// The sweep over the whole readings: each must be one count of passes on from the last one,
// or the clock moved its thumbs otherwise than one step a pass all together (a sweep fault). A count of half the cycle
// or more, or a change of the time that may have darkened a segment between them, cannot be judged: the places are
// taken afresh.
static void FollowProvenSweep(WatchProgress* progress, const ClockReading& reading)
{
    if (!reading.Whole)
        return;
    int32_t judged = progress->ProvenReadings > 0 && LitThroughoutBetween(progress->Proven, reading);
    int32_t passes = judged ? SweepPasses(progress->Proven, progress->ProvenPhases, reading) : -1;
    if (judged && passes < 0 && progress->SweepFaults++ == 0) {
        progress->FaultIndex = progress->Readings;
        progress->FaultSince = progress->ProvenIndex;
        progress->FaultBase = progress->Proven;
        progress->FaultReading = reading;
    }
    TakeAsBase(&progress->Proven, progress->ProvenPhases, reading,
               passes >= 0 && passes < ExpectedSweepCycle / 2 ? passes : -1);
    progress->ProvenIndex = progress->Readings;
    progress->ProvenReadings++;
}

static void FollowSweep(WatchProgress* progress, const ClockReading& reading)
{
    FollowProvenSweep(progress, reading);
    int32_t passes = progress->Readings > 0 ? SweepPasses(progress->Followed, progress->Phases, reading) : -1;
    // Half a cycle or more: n passes on and n passes back show the same places, so the count,
    // and the way each thumb goes, are not known, and the places are taken afresh, as from the
    // first reading and after UnexplainedBeforeAnew in a row that no count explains.
    progress->LastPasses = passes < ExpectedSweepCycle / 2 ? passes : -1;
    progress->LastSince = progress->FollowedIndex;
    if (passes >= 0 || progress->Readings == 0 || ++progress->UnexplainedInRow == UnexplainedBeforeAnew)
        TakeAsFollowed(progress, reading, progress->LastPasses);
}

int32_t ReadingPasses(const WatchProgress& progress)
{
    return progress.LastPasses;
}

int32_t ReadingSince(const WatchProgress& progress)
{
    return progress.LastSince;
}

void AddReading(WatchProgress* progress, const ClockReading& reading)
{
    int32_t changed = progress->Readings > 0 && BarsChanged(progress->Last, reading);
    FollowSweep(progress, reading);
    for (int32_t number = 1; number <= ObservedBars; number++) {
        const BarReading& bar = *BarOfNumber(&reading, number);
        int32_t lit = IsLit(bar);
        progress->LitThroughout[number] = (progress->Readings == 0 || progress->LitThroughout[number]) && lit;
        if (lit && bar.Position >= 0 && bar.Position <= ExpectedTopLevel)
            progress->PositionsSeen[number] |= 1 << bar.Position;
    }
    if (progress->Readings > 0) {
        progress->Passes += changed;
        progress->SinglePasses += progress->LastPasses == 1;
    }
    if (std::strchr(reading.TimeText, '?') == 0) {
        if (progress->LastShown[0] != 0 && std::strcmp(progress->LastShown, reading.TimeText) != 0)
            progress->NewSeconds++;
        std::memcpy(progress->LastShown, reading.TimeText, sizeof progress->LastShown);
    }
    if (progress->Readings == 0)
        progress->ShownBefore = reading.LocalBefore;
    else if (changed)
        progress->ShownBefore = progress->ShowingSince;
    if (progress->Readings == 0 || changed)
        progress->ShowingSince = reading.LocalBefore;
    progress->BeganAt[progress->Readings % WatchHistory] = reading.LocalBefore;
    progress->Changed[progress->Readings % WatchHistory] = changed;
    progress->Readings++;
    progress->Last = reading;
}

// Readings follow one another: each is sent after the one before has been answered, so no
// read of it is answered in an earlier pass than any read of that one. A change between two
// readings shows that some read of the later one came a pass after the same bar's read in the
// earlier one: so across a change, the latest pass of a reading lies beyond the latest pass
// of the reading before the one before. Walking back over two such steps finds a reading
// whose every read was answered two passes or more before the last reading's first.
int32_t EarliestShownTime(const WatchProgress& progress)
{
    int32_t last = progress.Readings - 1;
    int32_t current = last - 1;
    int32_t steps = 0;
    while (current >= 0 && last - current < WatchHistory) {
        if (steps == 2)
            return progress.BeganAt[current % WatchHistory];
        if (current >= 2 && progress.Changed[current % WatchHistory]) {
            current -= 2;
            steps++;
        } else {
            current -= 1;
        }
    }
    return -1;
}

int32_t ShownFrom(const WatchProgress& progress)
{
    int32_t earliest = EarliestShownTime(progress);
    if (earliest >= 0)
        return earliest;
    return (progress.ShownBefore - ShownLagMilliseconds + DayMilliseconds) % DayMilliseconds;
}

int32_t ShownSeconds(const WatchProgress& progress)
{
    int32_t from = ShownFrom(progress) / 1000;
    return (progress.Last.LocalAfter / 1000 - from + 86400) % 86400 + 1;
}

int32_t ShowsLocalTime(const WatchProgress& progress)
{
    const ClockReading& last = progress.Last;
    if (progress.Readings == 0 || !last.Complete || std::strchr(last.TimeText, '?') != 0)
        return 0;
    int32_t from = ShownFrom(progress) / 1000;
    int32_t shown = (SecondOfDay(last.TimeText) - from + 86400) % 86400;
    return shown < ShownSeconds(progress);
}

int32_t ShowsCurrentSecond(const WatchProgress& progress)
{
    return ShowsLocalTime(progress) && SecondOfDay(progress.Last.TimeText) == progress.Last.LocalAfter / 1000;
}

void PrintSweepFault(const WatchProgress& progress)
{
    std::printf("the thumbs did not sweep one step a pass together: no count of passes carries every thumb lit in "
                "both from reading %d to reading %d, both whole (the rule of the sweep over whole readings)\n",
                progress.FaultSince, progress.FaultIndex);
    PrintReading("  the earlier", progress.FaultBase);
    PrintReading("  the later", progress.FaultReading);
}

int32_t FewestPositions(const WatchProgress& progress)
{
    int32_t fewest = 0;
    for (int32_t number = 1; number <= ObservedBars; number++) {
        if (!progress.LitThroughout[number])
            continue;
        int32_t count = BitCount(progress.PositionsSeen[number]);
        fewest = fewest == 0 || count < fewest ? count : fewest;
    }
    return fewest;
}

int32_t GoalReached(const WatchProgress& progress, const WatchGoal& goal)
{
    return progress.Readings > 0 && progress.SweepFaults == 0 && progress.Passes >= goal.Passes &&
           progress.SinglePasses >= goal.SinglePasses && progress.NewSeconds >= goal.NewSeconds &&
           (goal.Positions == 0 || FewestPositions(progress) >= goal.Positions) &&
           (!goal.ShowsTime || ShowsCurrentSecond(progress)) && progress.ProvenReadings >= goal.WholeReadings;
}
