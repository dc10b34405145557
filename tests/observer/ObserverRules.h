// The observer's rules, with no platform header, so that they run on recorded and made-up
// readings natively too (tests/observer/ObserverRuleTests.cpp): a reading and its evidence of
// one look (JudgeWhole), the bars' rules, the time the bars spell, and the watch over readings
// (the sweep, the time shown, the goals). docs/RELIABILITY.md, "The judge", states each rule,
// its premise and its argument; its glossary names the terms used here.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tests/support/ExpectedBars.h"
#include "tests/support/ExpectedPass.h"

enum {
    // The bars, numbered 1..42 (BarIdOfNumber).
    ObservedBars = ExpectedDigits * ExpectedSegments,
    // A reading that cannot yet tell from when it may show a time (EarliestShownTime: the first
    // few of a watch, or any while the clock makes no pass) may show one up to this much older
    // than the start of the first reading that showed the bars as they were before their last
    // change (ShownBefore). The clock samples the time once a pass and shows it in the next, so
    // this bounds how long two passes may take on a busy machine; a clock held up for longer is
    // told by a watch that counts passes (docs/RELIABILITY.md, "The time shown").
    ShownLagMilliseconds = 1000,
    // How long the clock may take to answer one read; only a clock that stopped takes longer.
    AnswerMilliseconds = 30000,
    // The deadline of every wait: a clock that runs, however busy the machine, is far faster.
    HungMilliseconds = 60000,
    DayMilliseconds = 86400 * 1000,
    // The longest a witness's reads may lie apart, from the send of one to the answer of the
    // next. Ten passes between them would bring its thumb back to its place; each follows the
    // end of a look, which comes only when none of the 42 readers' reads waits, and then either
    // the pump's sleep or a message taken from the queue: ten ends within 30 ms leave room for
    // two sleeps at most, so eight messages taken in those 30 ms (docs/RELIABILITY.md, "Whole
    // readings").
    LinkMilliseconds = 3 * ExpectedPumpSleep,
};

// What one read of a bar answered.
struct BarValues {
    int32_t Read;   // 0 when the bar was not found or did not answer
    int32_t Minimum;
    int32_t Maximum;
    int32_t Page;
    int32_t Position;
    int32_t TrackPosition;
};

// What one bar answered to the reads of one reading (ReadClock): the values of its second round's
// read, which the reading keeps, and the first round's; the performance counter before the
// second round's read was sent and after it was answered, after the first round's was answered,
// before the third round's was sent, and before and after the read that waited for the clock's
// look; of all its reads from the first round to the third, how many there were, whether any
// showed other values than the first round's (Moved) and the longest time from the send of one
// to the answer of the next (LongestLinkMicroseconds); and whether its third round was read.
struct BarReading {
    int32_t Read;
    int32_t Minimum;
    int32_t Maximum;
    int32_t Page;
    int32_t Position;
    int32_t TrackPosition;
    BarValues FirstValues;
    int64_t SentAt;
    int64_t AnsweredAt;
    int64_t FirstAnsweredAt;
    int64_t LastSentAt;
    int64_t WaitingSentAt;
    int64_t WaitingAnsweredAt;
    int32_t Reads;
    int32_t Moved;
    int32_t LongestLinkMicroseconds;
    int32_t RoundsRead;
};

// Why a reading is, or is not, whole (JudgeWhole).
enum WholeEvidence {
    EvidenceWhole = 1,      // the rounds in order, and a witness: a lit bar at an end of its sweep,
                            // the same in all its reads of the three rounds, links under LinkMilliseconds
    EvidenceIncomplete,     // some bar did not answer
    EvidenceNotReadAgain,   // some bar's rounds were not all read, or not each after the round before
    EvidenceNoWitness,      // no lit bar at an end of its sweep read the same in all three rounds
};

// One reading of all 42 bars. Bars[digit][segment] numbered from 1 like the clock's grids;
// LocalBefore and LocalAfter (the observer's local time, ms of the day) enclose it, and EndedAt
// (performance counter) ends it: the clock answered every read between them.
//
// Whole: the evidence shows that the clock answered every read of the reading in one look at
// its queue, so that the reading shows the bars as they stood between two passes (JudgeWhole).
struct ClockReading {
    BarReading Bars[ExpectedDigits + 1][ExpectedSegments + 1];
    int64_t EndedAt;
    int32_t LocalBefore;
    int32_t LocalAfter;
    int32_t Complete;                    // 1 when all 42 bars answered
    int32_t SpanMicroseconds;            // from the first read sent to the end of the reading
    int32_t WaitMicroseconds;            // how long the reads that waited for the clock's look waited:
                                         // from the last one sent to the first answer
    int32_t Whole;                       // 1 when Evidence is EvidenceWhole
    int32_t Evidence;                    // a WholeEvidence
    int32_t EvidenceBar;                 // the number of the bar that the evidence names, 0 for none
    int32_t Reads;                       // reads of all bars together
    char TimeText[ExpectedDigits + 1];   // '?' for a digit whose bars spell no glyph
};

// The bars numbered 1..42 in the clock's request order: digit by digit, segments 1..7.
int32_t BarIdOfNumber(int32_t number);
BarReading* BarOfNumber(ClockReading* reading, int32_t number);
const BarReading* BarOfNumber(const ClockReading* reading, int32_t number);

// The one rule for a whole reading. Each bar is read in three rounds, each round's read sent after
// every bar's read of the round before was answered (the reads in between keep the clock's look
// going). A witness is a lit bar that shows an end of its sweep (0 or the top level, each at one
// place of the cycle) in all its reads of the three rounds, its links under LinkMilliseconds: its
// thumb moves at every pass and comes back to that place only ten passes on, which the links rule
// out, so all its reads were answered in one look. Every bar's second round was sent after the
// witness's first round was answered and answered before the witness's third was sent: in that
// same look. So the second round shows the bars as they stood between two passes
// (docs/RELIABILITY.md, "Whole readings"). Sets Whole, Evidence and EvidenceBar (the witness, or
// the bar whose rounds are missing).
void JudgeWhole(ClockReading* reading);
// What the evidence says, in words, for the failure messages ("whole: bar 1023, lit at an end of
// its sweep, ..."), and its one-word name for the probe's lines (whole, incomplete, notreadagain,
// nowitness).
void DescribeEvidence(const ClockReading& reading, char* text, size_t size);
const char* EvidenceName(int32_t evidence);

// The six digits the bars' pages spell (ExpectedLitPage lit, ExpectedDarkPage dark, digits
// as in ExpectedGlyphs.h), '?' for any other look of a digit.
void DecodeReading(ClockReading* reading);
int32_t SecondOfDay(const char* text);
void TimeTextOfMillisecond(int32_t millisecondOfDay, char text[ExpectedDigits + 1]);
// The bars that the time lights: lit[digit][segment] set to 1 for every segment lit in the time
// of some second from marginSeconds before from to marginSeconds after to (ms of the day).
void MarkLitSeconds(int32_t from, int32_t to, int32_t marginSeconds,
                    int32_t lit[ExpectedDigits + 1][ExpectedSegments + 1]);
// The first thing about the bars that breaks the clock's rules (the range, pages and top
// level of ExpectedBars.h), written to problem; 0 when there is none.
int32_t FindBarProblem(const ClockReading& reading, char* problem, size_t size);
// A reading in full: the time shown, when it was read, its span, reads and evidence, and every
// bar's page and position.
void PrintReading(const char* label, const ClockReading& reading);
// 1 when some bar shows another page or position in the later reading: a pass lay between.
int32_t BarsChanged(const ClockReading& earlier, const ClockReading& later);

// ---- watching: what a caller waits for, counted over consecutive readings

struct WatchGoal {
    int32_t Passes;          // passes seen: readings after which some bar changed
    int32_t SinglePasses;    // readings one pass after the one the sweep last followed
                             // (ReadingPasses 1): every thumb lit in both took one step
    int32_t Positions;       // every thumb lit in all readings (one at least) seen at so many places
    int32_t NewSeconds;      // changes of the time shown
    int32_t ShowsTime;       // 1: the last reading shows the second in which it ended
                             // (ShowsCurrentSecond)
    int32_t WholeReadings;   // whole readings, whose sweep is judged strictly
};

enum { WatchHistory = 32 };

struct WatchProgress {
    int32_t Readings;
    int32_t Passes;
    int32_t SinglePasses;
    int32_t NewSeconds;
    int32_t LitThroughout[ObservedBars + 1];   // by bar number
    int32_t PositionsSeen[ObservedBars + 1];   // a bit per position
    // The sweep followed over the readings that a count of passes explains (see ReadingPasses):
    // the last one, its index, and where each thumb lit in it may be in its sweep, a bit per
    // place of ExpectedSweep, narrowed reading by reading (0 for a dark one); the readings since
    // that no count explains.
    ClockReading Followed;
    int32_t FollowedIndex;
    int32_t Phases[ObservedBars + 1];
    int32_t UnexplainedInRow;
    int32_t LastPasses;                   // of the last reading: ReadingPasses
    int32_t LastSince;                    // and ReadingSince
    char LastShown[ExpectedDigits + 1];   // the last time decoded without a '?'
    ClockReading Last;
    // Of the latest readings, by reading count modulo WatchHistory: when each began (ms of the
    // day), and whether it differed from the one before (then a pass lay between them).
    int32_t BeganAt[WatchHistory];
    int32_t Changed[WatchHistory];
    // The start of the first reading that showed the bars as the last one shows them, and of the
    // first that showed them as they were before the last change (ShownBefore): a clock held up
    // inside a loop of the platform answers reads but makes no pass, and its first pass after
    // shows the time it sampled before it was held up.
    int32_t ShowingSince;
    int32_t ShownBefore;
    // The sweep over the whole readings: the last of them, its index and its thumbs' places;
    // the sweep faults seen, the first one's readings.
    ClockReading Proven;
    int32_t ProvenReadings;
    int32_t ProvenIndex;
    int32_t ProvenPhases[ObservedBars + 1];
    int32_t SweepFaults;
    int32_t FaultIndex;
    int32_t FaultSince;
    ClockReading FaultBase;
    ClockReading FaultReading;
};

// The passes between the last reading and the last one before it that the sweep followed
// (ReadingSince, an index of the watch's readings), told by the sweep: every pass moves every
// lit thumb one step, so the fewest passes (modulo the sweep's ten) that carry every thumb lit in
// both from the places at which the readings so far put it to the place it now shows. -1 for the
// first reading and for one that no count explains (one whose reads came from several looks of
// the clock, some thumbs read a pass or more after others). Such a reading is set aside; after
// UnexplainedBeforeAnew of them in a row the places are taken afresh from the last, as from the
// first. A count of half the cycle or more is -1 too, and the places are taken afresh: five
// passes on look like five back, and nine on like one back, so from so far apart neither the
// count nor the way a thumb goes can be told (taken as the fewest, a watch that fell nine passes
// behind once would count every pass after as nine). This count serves the goal singles= only; the verdict on the sweep
// is the whole readings' (FollowProvenSweep). UnexplainedBeforeAnew: a watch of a correct clock that read three
// readings in a row across passes has lost the places; a faulty clock gains nothing from it, since only whole readings
// are judged.
enum { UnexplainedBeforeAnew = 3 };
int32_t ReadingPasses(const WatchProgress& progress);
int32_t ReadingSince(const WatchProgress& progress);
void StartProgress(WatchProgress* progress);
void AddReading(WatchProgress* progress, const ClockReading& reading);
// No goal is reached once the watch has seen a sweep fault: two whole readings, the same
// second or one apart, whose thumbs no one count of passes explains.
int32_t GoalReached(const WatchProgress& progress, const WatchGoal& goal);
// Names the first sweep fault and prints both its readings in full.
void PrintSweepFault(const WatchProgress& progress);
// The fewest places at which a thumb lit throughout has been seen, 0 when none was.
int32_t FewestPositions(const WatchProgress& progress);
// The observer's local time (ms of the day) at the start of a reading that the clock answered at
// least two passes before the last one; -1 when the readings kept do not show one. The last
// reading shows a time that the clock sampled after it: a pass shows the time sampled in the
// pass before, and that sampling follows the answers of the pass before that.
int32_t EarliestShownTime(const WatchProgress& progress);
// The one rule for the time shown. ShownFrom: the earliest moment (ms of the day) whose second
// the last reading may show: EarliestShownTime when the watch knows it, else the start of the
// first reading that showed the bars as they were before their last change (ShownBefore) less
// ShownLagMilliseconds (wrapped into the day). ShownSeconds: how many seconds the rule allows,
// from the second of ShownFrom to that of the end of the reading. ShowsLocalTime: 1 when the
// last reading is complete and shows one of them, 0 otherwise.
int32_t ShownFrom(const WatchProgress& progress);
int32_t ShownSeconds(const WatchProgress& progress);
int32_t ShowsLocalTime(const WatchProgress& progress);
// 1 when the last reading shows the local time and that is the second in which the reading
// ended: the clock has caught up with the time. A clock a second late never shows it (one a
// second early can, in a reading that ends in the next second; the end-to-end time tests tell
// that one). A clock that runs shows it in every reading that ends within the second in which
// the clock sampled the time it shows, on a slow machine too, where ShownSeconds is rarely 1.
int32_t ShowsCurrentSecond(const WatchProgress& progress);
