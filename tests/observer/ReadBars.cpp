// The observer's readings: the bars of the clock's window, read from a thread per bar, each bar
// read in three rounds, each sent after every read of the round before was answered (ReadClock), the bench's
// single reads (AskBars), and the performance counter they are timed by.
#include "tests/observer/ClockObserver.h"

#include <cstdlib>
#include <cstring>

static LONGLONG CounterFrequency()
{
    static LARGE_INTEGER Frequency = {};
    if (Frequency.QuadPart == 0)
        QueryPerformanceFrequency(&Frequency);
    return Frequency.QuadPart;
}

LONGLONG CounterNow()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double CounterMilliseconds(LONGLONG from, LONGLONG to)
{
    return static_cast<double>(to - from) * 1000.0 / static_cast<double>(CounterFrequency());
}

static int32_t CounterMicroseconds(LONGLONG from, LONGLONG to)
{
    return static_cast<int32_t>(CounterMilliseconds(from, to) * 1000.0);
}

int32_t MillisecondOfDay(const SYSTEMTIME& time)
{
    return ((time.wHour * 60 + time.wMinute) * 60 + time.wSecond) * 1000 + time.wMilliseconds;
}

// ---- reading the bars

// One reader thread per bar: the clock answers another process's reads only when it looks
// at its queue, once a pass, so 42 reads one after another would span many passes and mix the
// bars of different moments. Sent together, they are answered within one look, or a few.
struct BarReader {
    HWND Bar;
    HANDLE Start;
    BarReading Reading;
};

static BarReader Readers[ObservedBars + 1];
static int32_t ReadersStarted = 0;
// QUORVALE_TEAR_MS=N: in every other reading at random, each reader waits a random 0..N ms
// before it asks, so that the answers of that reading spread over several looks, as on a
// slow machine (scripts/slow-machine.sh).
static int32_t TearMilliseconds = 0;
static volatile LONG TearDraws = 0;

// A multiplicative hash of a shared count: every reader and every reading draws anew.
static uint32_t TearDraw()
{
    return static_cast<uint32_t>(InterlockedIncrement(&TearDraws)) * 2654435761u >> 16;
}
static HWND ReadersWindow = 0;
static volatile LONG Unanswered = 0;
static HANDLE AllAnswered = 0;
// The reads of the reading under way not yet answered, of its first round and of its second: a
// reader reads its bar again until it sees the round's count 0 before it sends, so that its read
// of the next round leaves after every read of the round before was answered.
static volatile LONG FirstRoundUnanswered = 0;
static volatile LONG SecondRoundUnanswered = 0;
// 1 while a reading asks for more than the first reads (ReadClock, not AskBars).
static volatile LONG ReadingAgain = 0;

static BarValues ReadBar(HWND bar)
{
    BarValues values = {};
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    DWORD_PTR answer = 0;
    // The platform carries the structure across to the clock's process and back.
    values.Read = bar != 0 &&
                  SendMessageTimeoutA(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info), SMTO_NORMAL,
                                      AnswerMilliseconds, &answer) != 0 &&
                  answer != 0;
    if (values.Read) {
        values.Minimum = info.nMin;
        values.Maximum = info.nMax;
        values.Page = static_cast<int32_t>(info.nPage);
        values.Position = info.nPos;
        values.TrackPosition = info.nTrackPos;
    }
    return values;
}

static int32_t SameValues(const BarValues& values, const BarValues& reading)
{
    return values.Read == reading.Read && values.Minimum == reading.Minimum && values.Maximum == reading.Maximum &&
           values.Page == reading.Page && values.Position == reading.Position &&
           values.TrackPosition == reading.TrackPosition;
}

template <typename Values> static void TakeValues(Values* taken, const BarValues& values)
{
    taken->Read = values.Read;
    taken->Minimum = values.Minimum;
    taken->Maximum = values.Maximum;
    taken->Page = values.Page;
    taken->Position = values.Position;
    taken->TrackPosition = values.TrackPosition;
}

// Reads the bar again, each read sent as soon as the one before came back, until the count of
// the round has come to 0 before a send: that read, the first sent after every read of the round
// was answered, is returned with its send and answer. Every read is compared with the first
// round's values (Moved) and its link measured, from the send of the read before, before the
// clock answered it, to its answer: every look of the clock between the two answers lies within.
static BarValues ReadUntilRoundAnswered(BarReader* reader, volatile LONG* round, LONGLONG* previousSent,
                                        LONGLONG* sentAt, LONGLONG* answeredAt)
{
    BarReading* reading = &reader->Reading;
    for (;;) {
        int32_t next = InterlockedCompareExchange(round, 0, 0) == 0;
        LONGLONG sent = CounterNow();
        BarValues again = ReadBar(reader->Bar);
        LONGLONG now = CounterNow();
        int32_t link = CounterMicroseconds(*previousSent, now);
        reading->LongestLinkMicroseconds =
            link > reading->LongestLinkMicroseconds ? link : reading->LongestLinkMicroseconds;
        reading->Moved = reading->Moved || !SameValues(again, reading->FirstValues);
        reading->Reads++;
        *previousSent = sent;
        if (next || !again.Read) {
            *sentAt = sent;
            *answeredAt = now;
            return again;
        }
    }
}

// The reads of one bar for one reading. For AskBars one read. For ReadClock, first a read that
// waits in the clock's queue for its next look; then, sent as soon as that is answered, while the
// look goes on, the first round's read; then reads again until every bar's first round has been
// answered, the last of them the second round's read, whose values the reading keeps; then again
// until every bar's second round has been answered, the last the third round's read. The reads
// in between keep the clock's look going while the others arrive (JudgeWhole says what the
// rounds prove).
static void ReadForReading(BarReader* reader)
{
    BarReading* reading = &reader->Reading;
    std::memset(reading, 0, sizeof *reading);
    BarValues values = {};
    if (ReadingAgain) {
        reading->WaitingSentAt = CounterNow();
        values = ReadBar(reader->Bar);
        reading->WaitingAnsweredAt = CounterNow();
        reading->Reads++;
    }
    LONGLONG previousSent = 0;
    if (!ReadingAgain || values.Read) {
        previousSent = reading->SentAt = CounterNow();
        values = ReadBar(reader->Bar);
        reading->AnsweredAt = CounterNow();
        reading->Reads++;
    }
    TakeValues(&reading->FirstValues, values);
    reading->FirstAnsweredAt = reading->AnsweredAt;
    reading->LastSentAt = reading->SentAt;
    TakeValues(reading, values);
    InterlockedDecrement(&FirstRoundUnanswered);
    if (!ReadingAgain || !values.Read) {
        InterlockedDecrement(&SecondRoundUnanswered);
        return;
    }
    values =
        ReadUntilRoundAnswered(reader, &FirstRoundUnanswered, &previousSent, &reading->SentAt, &reading->AnsweredAt);
    TakeValues(reading, values);
    InterlockedDecrement(&SecondRoundUnanswered);
    if (!values.Read)
        return;
    LONGLONG answered = 0;
    values = ReadUntilRoundAnswered(reader, &SecondRoundUnanswered, &previousSent, &reading->LastSentAt, &answered);
    reading->RoundsRead = values.Read;
}

static HANDLE ReaderThreads[ObservedBars + 1];
static volatile LONG ReadersStopping = 0;
// A reading of all 42 bars wakes every reader with one event, so that the reads leave as close
// together as the platform lets them: two events that take turns, one a reading (AllStart,
// AllGeneration): each reader, once it has read for one, waits on the other, which was reset
// before the one it read for was set.
static HANDLE AllStart[2] = {0, 0};
static volatile LONG AllGeneration = 0;
// With QUORVALE_TEAR_MS, whether this reading's readers wait before they ask: every other one
// at random, so that a watch holds both torn readings and whole ones.
static volatile LONG TearThisReading = 0;

static DWORD WINAPI ReadBarWhenAsked(void* parameter)
{
    BarReader* reader = static_cast<BarReader*>(parameter);
    LONG generation = 1;
    for (;;) {
        HANDLE starts[2] = {reader->Start, AllStart[generation % 2]};
        if (WaitForMultipleObjects(2, starts, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
            generation++;
        if (ReadersStopping)
            return 0;
        if (TearMilliseconds > 0 && TearThisReading)
            Sleep(TearDraw() % static_cast<uint32_t>(TearMilliseconds + 1));
        ReadForReading(reader);
        if (InterlockedDecrement(&Unanswered) == 0)
            SetEvent(AllAnswered);
    }
}

static int32_t StartReaders()
{
    if (ReadersStarted)
        return 1;
    CounterFrequency();
    char tear[16] = "";
    if (GetEnvironmentVariableA("QUORVALE_TEAR_MS", tear, sizeof tear) > 0)
        TearMilliseconds = std::atoi(tear);
    AllAnswered = CreateEventA(NULL, FALSE, FALSE, NULL);
    AllStart[0] = CreateEventA(NULL, TRUE, FALSE, NULL);
    AllStart[1] = CreateEventA(NULL, TRUE, FALSE, NULL);
    if (AllAnswered == 0 || AllStart[0] == 0 || AllStart[1] == 0)
        return 0;
    AllGeneration = 0;
    for (int32_t number = 1; number <= ObservedBars; number++) {
        BarReader* reader = &Readers[number];
        reader->Start = CreateEventA(NULL, FALSE, FALSE, NULL);
        if (reader->Start == 0)
            return 0;
        ReaderThreads[number] = CreateThread(NULL, 0, ReadBarWhenAsked, reader, 0, NULL);
        if (ReaderThreads[number] == 0)
            return 0;
    }
    ReadersStarted = 1;
    return 1;
}

void StopReaders()
{
    if (!ReadersStarted)
        return;
    ReadersStopping = 1;
    for (int32_t number = 1; number <= ObservedBars; number++)
        SetEvent(Readers[number].Start);
    // A reader still waiting for its bar's answer ends once that answer or its timeout comes.
    if (WaitForMultipleObjects(ObservedBars, &ReaderThreads[1], TRUE, HungMilliseconds) != WAIT_OBJECT_0)
        return;
    for (int32_t number = 1; number <= ObservedBars; number++) {
        CloseHandle(ReaderThreads[number]);
        CloseHandle(Readers[number].Start);
    }
    CloseHandle(AllAnswered);
    CloseHandle(AllStart[0]);
    CloseHandle(AllStart[1]);
    ReadersWindow = 0;
    ReadersStopping = 0;
    ReadersStarted = 0;
}

// The bars are looked up once per window: the observer watches one window at a time, and a
// lookup in another process's window costs the platform a request of its own.
static void AimReaders(HWND clock)
{
    if (clock == ReadersWindow)
        return;
    for (int32_t number = 1; number <= ObservedBars; number++)
        Readers[number].Bar = GetDlgItem(clock, BarIdOfNumber(number));
    ReadersWindow = clock;
}

static void SendReaders(HWND clock, int32_t first, int32_t last, int32_t again)
{
    AimReaders(clock);
    ResetEvent(AllAnswered);
    Unanswered = last - first + 1;
    FirstRoundUnanswered = last - first + 1;
    SecondRoundUnanswered = last - first + 1;
    ReadingAgain = again;
    if (first == 1 && last == ObservedBars) {
        LONG generation = ++AllGeneration;
        ResetEvent(AllStart[(generation + 1) % 2]);
        SetEvent(AllStart[generation % 2]);
        return;
    }
    for (int32_t number = first; number <= last; number++)
        SetEvent(Readers[number].Start);
}

void AskBars(HWND clock, int32_t first, int32_t last)
{
    if (StartReaders())
        SendReaders(clock, first, last, 0);
}

int32_t BarsAnswered()
{
    return Unanswered == 0;
}

BarReading LastBarReading(int32_t number)
{
    return Readers[number].Reading;
}

int32_t ReadClock(HWND clock, ClockReading* reading)
{
    std::memset(reading, 0, sizeof *reading);
    if (!StartReaders())
        return 0;
    if (TearMilliseconds > 0)
        TearThisReading = TearDraw() % 2;
    SYSTEMTIME local;
    GetLocalTime(&local);
    reading->LocalBefore = MillisecondOfDay(local);
    SendReaders(clock, 1, ObservedBars, 1);
    // Each reader gives up after its own timeout, so all of them end.
    WaitForSingleObject(AllAnswered, INFINITE);
    reading->EndedAt = CounterNow();
    GetLocalTime(&local);
    reading->LocalAfter = MillisecondOfDay(local);
    LONGLONG firstSent = Readers[1].Reading.WaitingSentAt;
    LONGLONG lastSent = firstSent;
    LONGLONG firstAnswer = Readers[1].Reading.WaitingAnsweredAt;
    for (int32_t number = 1; number <= ObservedBars; number++) {
        const BarReading& bar = Readers[number].Reading;
        *BarOfNumber(reading, number) = bar;
        firstSent = bar.WaitingSentAt < firstSent ? bar.WaitingSentAt : firstSent;
        lastSent = bar.WaitingSentAt > lastSent ? bar.WaitingSentAt : lastSent;
        firstAnswer = bar.WaitingAnsweredAt < firstAnswer ? bar.WaitingAnsweredAt : firstAnswer;
    }
    reading->SpanMicroseconds = CounterMicroseconds(firstSent, reading->EndedAt);
    reading->WaitMicroseconds = CounterMicroseconds(lastSent, firstAnswer);
    JudgeWhole(reading);
    DecodeReading(reading);
    return reading->Complete;
}
