// Watching a running clock from another process.
#include "tests/robustness/ClockObservation.h"

#include <cstdio>
#include <cstring>

#include "tests/support/ExpectedGlyphs.h"

// AnswerMilliseconds bounds one bar's reply. The other three are the limits that FindBarProblem
// checks; its messages spell the same numbers out as text, so both must change together.
enum { AnswerMilliseconds = 3000, BarMinimum = 0, BarMaximum = 10, TopLevel = 5 };

int32_t WatchedBarId(int32_t digit, int32_t segment)
{
    // Digit 2, segment 3 gives 1023. Segments stay below 10, so no two bars share an id.
    return 1000 + 10 * digit + segment;
}

int32_t GlyphSegment(int32_t digit, int32_t segment)
{
    return ExpectedSegment(digit, segment);
}

void WindowsPath(const char* path, char* out, size_t size)
{
    // /tmp/a.exe becomes Z:\tmp\a.exe; a path without a leading slash gets no drive, but its
    // slashes are still turned. snprintf cuts a path that does not fit and ends it with a zero, so
    // the loop stops inside the buffer.
    std::snprintf(out, size, "%s%s", path[0] == '/' ? "Z:" : "", path);
    for (char* letter = out; *letter != 0; letter++)
        if (*letter == '/')
            *letter = '\\';
}

int32_t StartClock(const char* program, PROCESS_INFORMATION* started)
{
    char commandLine[MAX_PATH + 2];
    WindowsPath(program, commandLine, sizeof commandLine);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::memset(started, 0, sizeof *started);
    // After a success the process and thread handles in started are the caller's to close.
    return CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, started) != 0;
}

struct ClockSearch {
    DWORD ProcessId;
    HWND Found;
};

static BOOL CALLBACK LookAtWindow(HWND window, LPARAM parameter)
{
    ClockSearch* search = reinterpret_cast<ClockSearch*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // GetWindowTextA reads another process's caption without asking that process, so a hung window
    // cannot block the search. A longer caption is cut to 31 characters and still differs from the
    // one sought.
    char caption[32] = "";
    GetWindowTextA(window, caption, sizeof caption);
    if (processId == search->ProcessId && IsWindowVisible(window) && std::strcmp(caption, "Quorvale") == 0) {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindClockWindow(DWORD processId)
{
    ClockSearch search = {processId, 0};
    // EnumWindows also returns FALSE when the callback stops it on a match, so its result cannot
    // tell a match from an error. Found decides, and it stays 0 without a match.
    EnumWindows(LookAtWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

HWND WaitForClockWindow(DWORD processId, int32_t milliseconds)
{
    DWORD start = GetTickCount();
    for (;;) {
        HWND clock = FindClockWindow(processId);
        // The search comes before the deadline test, so even 0 milliseconds gives one look. The
        // unsigned subtraction survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32
        // ms.
        if (clock != 0 || static_cast<int32_t>(GetTickCount() - start) > milliseconds)
            return clock;
        Sleep(20);
    }
}

static int32_t ReadBar(HWND control, BarReading* bar)
{
    // Clearing first leaves Read at 0 on both early returns. FindBarProblem then reports the bar,
    // and DigitOfBars sees page 0, which is neither lit nor dark.
    std::memset(bar, 0, sizeof *bar);
    if (control == 0)
        return 0;
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    DWORD_PTR answer = 0;
    // The platform carries the structure across to the clock's process and back.
    if (!SendMessageTimeoutA(control, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&info), SMTO_NORMAL,
                             AnswerMilliseconds, &answer) ||
        answer == 0)
        return 0;
    bar->Read = 1;
    bar->Minimum = info.nMin;
    bar->Maximum = info.nMax;
    bar->Page = static_cast<int32_t>(info.nPage);
    bar->Position = info.nPos;
    return 1;
}

// One reader thread per bar: the clock answers sent messages only when it looks at its
// queue, once a pass, so 42 requests one after another would span many passes and mix
// the bars of different moments. Sent together, they are answered within one look.
struct BarReadingThread {
    HWND Bar;
    BarReading* Into;
    int32_t Read;
    HANDLE Start;
    HANDLE Done;
};

// These 42 readers must stay within the 64 handles that WaitForMultipleObjects accepts in one
// call.
enum { ReaderCount = WatchedDigits * WatchedSegments };
static BarReadingThread Readers[ReaderCount];
static int32_t ReadersStarted = 0;

static DWORD WINAPI ReadBarWhenAsked(void* parameter)
{
    BarReadingThread* reader = static_cast<BarReadingThread*>(parameter);
    for (;;) {
        WaitForSingleObject(reader->Start, INFINITE);
        reader->Read = ReadBar(reader->Bar, reader->Into);
        SetEvent(reader->Done);
    }
}

static int32_t StartReaders()
{
    if (ReadersStarted)
        return 1;
    for (BarReadingThread& reader : Readers) {
        // Both events reset themselves when a wait succeeds, so one SetEvent lets a reader make
        // one reading and then wait again.
        reader.Start = CreateEventA(NULL, FALSE, FALSE, NULL);
        reader.Done = CreateEventA(NULL, FALSE, FALSE, NULL);
        if (reader.Start == 0 || reader.Done == 0)
            return 0;
        HANDLE thread = CreateThread(NULL, 0, ReadBarWhenAsked, &reader, 0, NULL);
        if (thread == 0)
            return 0;
        CloseHandle(thread);   // it runs until the process ends
    }
    ReadersStarted = 1;
    return 1;
}

static char DigitOfBars(const ClockReading& reading, int32_t digit)
{
    for (int32_t value = 0; value <= 9; value++) {
        int32_t matches = 1;
        for (int32_t segment = 1; segment <= WatchedSegments; segment++) {
            int32_t page = reading.Bars[digit][segment].Page;
            // A page that is neither lit nor dark becomes -1 and matches no glyph flag, so a
            // single such bar turns the whole digit into a question mark.
            int32_t lit = page == ObservedLitPage ? 1 : page == ObservedDarkPage ? 0 : -1;
            matches = matches && lit == GlyphSegment(value, segment);
        }
        if (matches)
            return static_cast<char>('0' + value);
    }
    return '?';
}

int32_t ReadClock(HWND clock, ClockReading* reading)
{
    std::memset(reading, 0, sizeof *reading);
    if (!StartReaders())
        return 0;
    HANDLE done[ReaderCount];
    for (int32_t digit = 1; digit <= WatchedDigits; digit++) {
        for (int32_t segment = 1; segment <= WatchedSegments; segment++) {
            // Digits and segments count from 1 and the array from 0: digit 2, segment 3 is reader
            // 9.
            BarReadingThread& reader = Readers[(digit - 1) * WatchedSegments + segment - 1];
            reader.Bar = GetDlgItem(clock, WatchedBarId(digit, segment));
            reader.Into = &reading->Bars[digit][segment];
            done[&reader - Readers] = reader.Done;
            SetEvent(reader.Start);
        }
    }
    // Each request gives up by itself after 3000 ms, so 6000 ms leaves room for the slowest
    // reader. After a timeout the loop below does not look at Read, because all is already 0.
    int32_t all = WaitForMultipleObjects(ReaderCount, done, TRUE, 2 * AnswerMilliseconds) == WAIT_OBJECT_0;
    for (const BarReadingThread& reader : Readers)
        all = all && reader.Read;
    for (int32_t digit = 1; digit <= WatchedDigits; digit++)
        reading->TimeText[digit - 1] = DigitOfBars(*reading, digit);
    reading->TimeText[WatchedDigits] = 0;
    return all;
}

void TimeTextOf(const SYSTEMTIME& time, char text[WatchedDigits + 1])
{
    // The remainders keep each field at two digits, so the text fills exactly six characters and
    // its zero: 9:05:07 gives 090507.
    std::snprintf(text, WatchedDigits + 1, "%02u%02u%02u", time.wHour % 100u, time.wMinute % 100u, time.wSecond % 100u);
}

int32_t WaitForShownTime(HWND clock, int32_t milliseconds, ClockReading* reading)
{
    DWORD start = GetTickCount();
    for (;;) {
        SYSTEMTIME before, after;
        char textBefore[WatchedDigits + 1], textAfter[WatchedDigits + 1];
        GetLocalTime(&before);
        // The local time is taken on both sides of the reading: with 120459 before and 120500
        // after, either text is accepted.
        int32_t read = ReadClock(clock, reading);
        GetLocalTime(&after);
        TimeTextOf(before, textBefore);
        TimeTextOf(after, textAfter);
        // The bars change in the pass after the sample, so a reading that spans a change
        // of the second may show either side of it.
        if (read && (std::strcmp(reading->TimeText, textBefore) == 0 || std::strcmp(reading->TimeText, textAfter) == 0))
            return 1;
        if (static_cast<int32_t>(GetTickCount() - start) > milliseconds)
            return 0;
        Sleep(15);
    }
}

int32_t FindBarProblem(const ClockReading& reading, char* problem, size_t size)
{
    for (int32_t digit = 1; digit <= WatchedDigits; digit++) {
        for (int32_t segment = 1; segment <= WatchedSegments; segment++) {
            const BarReading& bar = reading.Bars[digit][segment];
            const char* broken = 0;
            // This test comes first because a bar that did not answer is all zeros and would
            // otherwise be reported as having a wrong range.
            if (!bar.Read)
                broken = "does not answer";
            else if (bar.Minimum != BarMinimum || bar.Maximum != BarMaximum)
                broken = "range is not 0..10";
            else if (bar.Page != ObservedLitPage && bar.Page != ObservedDarkPage)
                broken = "page is neither 5 nor 1";
            else if (bar.Position < 0 || bar.Position > TopLevel)
                broken = "position is outside 0..5";
            if (broken != 0) {
                std::snprintf(problem, size, "bar %d %s (range %d..%d, page %d, position %d)",
                              WatchedBarId(digit, segment), broken, bar.Minimum, bar.Maximum, bar.Page, bar.Position);
                return 1;
            }
        }
    }
    return 0;
}

void PrintReading(const char* label, const ClockReading& reading)
{
    std::printf("%s: shows %s, bars (page:position)", label, reading.TimeText);
    for (int32_t digit = 1; digit <= WatchedDigits; digit++) {
        std::printf(" |");
        for (int32_t segment = 1; segment <= WatchedSegments; segment++)
            std::printf(" %d:%d", reading.Bars[digit][segment].Page, reading.Bars[digit][segment].Position);
    }
    std::printf("\n");
}

int32_t CloseClock(HWND clock, HANDLE process, int32_t milliseconds, DWORD* exitCode)
{
    // Posted, not sent, so this call returns at once even when the clock is hung; the wait below
    // sets the limit.
    PostMessageA(clock, WM_SYSCOMMAND, SC_CLOSE, 0);
    *exitCode = STILL_ACTIVE;
    // On a timeout exitCode keeps STILL_ACTIVE and the process is left running, since nothing here
    // ends it by force.
    if (WaitForSingleObject(process, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0)
        return 0;
    GetExitCodeProcess(process, exitCode);
    return 1;
}
