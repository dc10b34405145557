// ClockProbe: a console observer that finds the running clock's window from another process,
// reads and samples its 42 bars and sends it messages, printing one line per finding.
//
// ClockProbe [OPTIONS] COMMAND [ARGUMENTS]
// ClockProbe serve              reads such command lines (OPTIONS COMMAND [ARGUMENTS]) from
//                               standard input, one a line, and answers each with its lines
//                               and then "end status=N" (N the exit code the command would
//                               give), until the end of the input; one process answers all
//                               the questions of a test about one clock
//   options:  --pid PID         only a window of this process (a Windows process id)
//             --window HWND     this window, whatever its caption
//             --exclude HWND    not this window (repeatable)
//             --wait MS         how long to wait for the window to appear (default 5000)
//             --hidden          a hidden window too (by default only a shown one: the clock
//                               shows its window once the bars are made and set)
//   list                        every window captioned "Quorvale": "window ..." lines
//   find                        the window, its rects, styles and the GUI state of its thread
//   bars                        one "bar ..." line per bar, 1011 .. 1067, all read at once;
//                               each says the time they show (shows=HHMMSS, '?' for a digit
//                               that spells no glyph) and the earliest moment of the day (from=
//                               ms) whose second they may show (ShownFrom)
//   watch PERIOD DURATION [GOAL...]
//                               a "sample ..." line of all bars every PERIOD ms (0: one after
//                               another, each waiting for the clock's next look at its queue)
//                               for DURATION ms;
//                               with goals, until all are reached (DURATION is then the
//                               deadline), then a "watched ..." line that says whether they were:
//                               passes=N     so many passes seen (readings that changed)
//                               singles=N    so many pairs of whole readings one pass apart,
//                                            told by the sweep (torn ones are set aside)
//                               positions=N  every thumb lit throughout seen at N places
//                               seconds=N    so many changes of the time shown
//                               shows=1      the bars show the local time
//                               whole=N      so many whole readings (JudgeWhole)
//                               stdin        until a line (or the end) on standard input
//                                            (not in serve: there the input holds commands)
//                               a sample says, like a bar line, shows= and from=
//   send MESSAGE [WPARAM [LPARAM]]       SendMessageTimeout; then whether the window still exists
//   post MESSAGE [WPARAM [LPARAM]]       PostMessage to the window
//   postthread MESSAGE [WPARAM [LPARAM]] PostThreadMessage to the window's thread
//   key VK                      posts WM_KEYDOWN and WM_KEYUP of that key to the window
//   closebutton                 the screen point of the caption's close button, by hit testing
//   cursor                      the cursor's screen position
//   fence                       waits until the clock has handled every message posted to it
//                               before (a WM_SETREDRAW posted to COM's hidden window of its
//                               thread flips that window's WS_VISIBLE, then flips it back)
// Numbers may be decimal, 0x hexadecimal, or one of the names in MessageNames below.
// Every line is a kind followed by key=value fields. Exit code 0, 1 when the window is not
// found or a request fails, 2 for a bad command line.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/observer/ClockObserver.h"

enum { HitTestClose = 20 };

struct NamedNumber {
    const char* Name;
    uint32_t Value;
};

static const NamedNumber MessageNames[] = {
    {"WM_NULL", WM_NULL},
    {"WM_CLOSE", WM_CLOSE},
    {"WM_QUIT", WM_QUIT},
    {"WM_KEYDOWN", WM_KEYDOWN},
    {"WM_KEYUP", WM_KEYUP},
    {"WM_CHAR", WM_CHAR},
    {"WM_COMMAND", WM_COMMAND},
    {"WM_SYSCOMMAND", WM_SYSCOMMAND},
    {"WM_NCHITTEST", WM_NCHITTEST},
    {"WM_DESTROY", WM_DESTROY},
    {"SC_CLOSE", SC_CLOSE},
    {"SC_MINIMIZE", SC_MINIMIZE},
    {"SC_MAXIMIZE", SC_MAXIMIZE},
    {"SC_MOVE", SC_MOVE},
    {"VK_ESCAPE", VK_ESCAPE},
    {"VK_RETURN", VK_RETURN},
    {"VK_TAB", VK_TAB},
    {"VK_SPACE", VK_SPACE},
    {"VK_UP", VK_UP},
    {"VK_DOWN", VK_DOWN},
    {"VK_F4", VK_F4},
    {"IDOK", IDOK},
    {"IDCANCEL", IDCANCEL},
};

static uintptr_t HandleValue(HWND window)
{
    return reinterpret_cast<uintptr_t>(window);
}

static void PrintWindowLine(HWND window)
{
    DWORD processId = 0;
    DWORD threadId = GetWindowThreadProcessId(window, &processId);
    std::printf("window hwnd=0x%lx pid=%lu thread=%lu\n", static_cast<unsigned long>(HandleValue(window)),
                static_cast<unsigned long>(processId), static_cast<unsigned long>(threadId));
}

static BOOL CALLBACK ListWindow(HWND window, LPARAM parameter)
{
    if (IsClockWindow(window, *reinterpret_cast<const WindowFilter*>(parameter)))
        PrintWindowLine(window);
    return TRUE;
}

static int32_t ParseNumber(const char* text, uint32_t* value)
{
    for (const NamedNumber& named : MessageNames) {
        if (std::strcmp(named.Name, text) == 0) {
            *value = named.Value;
            return 1;
        }
    }
    char* end = 0;
    long long number = std::strtoll(text, &end, 0);
    if (end == text || *end != 0)
        return 0;
    *value = static_cast<uint32_t>(number);
    return 1;
}

static void PrintWindowDetails(HWND window)
{
    DWORD processId = 0;
    DWORD threadId = GetWindowThreadProcessId(window, &processId);
    char caption[64] = "";
    char className[64] = "";
    GetWindowTextA(window, caption, sizeof caption);
    GetClassNameA(window, className, sizeof className);
    for (char* character = caption; *character != 0; character++)
        if (*character == ' ')
            *character = '_';
    RECT outer = {0, 0, 0, 0};
    RECT client = {0, 0, 0, 0};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    GUITHREADINFO gui;
    std::memset(&gui, 0, sizeof gui);
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(threadId, &gui);
    std::printf("window hwnd=0x%lx pid=%lu thread=%lu caption=%s class=%s style=0x%08lx exstyle=0x%08lx visible=%d "
                "enabled=%d left=%ld top=%ld right=%ld bottom=%ld clientleft=%ld clienttop=%ld clientright=%ld "
                "clientbottom=%ld active=0x%lx focus=0x%lx capture=0x%lx guiflags=0x%lx foreground=0x%lx\n",
                static_cast<unsigned long>(HandleValue(window)), static_cast<unsigned long>(processId),
                static_cast<unsigned long>(threadId), caption, className,
                static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE)),
                static_cast<unsigned long>(GetWindowLongA(window, GWL_EXSTYLE)), IsWindowVisible(window) ? 1 : 0,
                IsWindowEnabled(window) ? 1 : 0, outer.left, outer.top, outer.right, outer.bottom, client.left,
                client.top, client.right, client.bottom, static_cast<unsigned long>(HandleValue(gui.hwndActive)),
                static_cast<unsigned long>(HandleValue(gui.hwndFocus)),
                static_cast<unsigned long>(HandleValue(gui.hwndCapture)), static_cast<unsigned long>(gui.flags),
                static_cast<unsigned long>(HandleValue(GetForegroundWindow())));
}

static int32_t PrintBars(HWND window)
{
    ClockReading reading;
    ReadClock(window, &reading);
    WatchProgress progress;
    StartProgress(&progress);
    AddReading(&progress, reading);
    int32_t status = 0;
    for (int32_t number = 1; number <= ObservedBars; number++) {
        const BarReading& bar = *BarOfNumber(&reading, number);
        int32_t id = BarIdOfNumber(number);
        HWND control = GetDlgItem(window, id);
        if (!bar.Read) {
            std::printf("bar id=%d hwnd=0x%lx read=0\n", id, static_cast<unsigned long>(HandleValue(control)));
            status = 1;
            continue;
        }
        RECT place = {0, 0, 0, 0};
        GetWindowRect(control, &place);
        // The control's own geometry does not cross processes (SBM_GETSCROLLBARINFO comes back
        // empty under Wine), so the arrow size is the system metric the control uses.
        std::printf("bar id=%d hwnd=0x%lx read=1 style=0x%08lx visible=%d min=%d max=%d page=%d pos=%d trackpos=%d "
                    "left=%ld top=%ld right=%ld bottom=%ld arrow=%d before=%d after=%d shows=%s from=%d\n",
                    id, static_cast<unsigned long>(HandleValue(control)),
                    static_cast<unsigned long>(GetWindowLongA(control, GWL_STYLE)), IsWindowVisible(control) ? 1 : 0,
                    bar.Minimum, bar.Maximum, bar.Page, bar.Position, bar.TrackPosition, place.left, place.top,
                    place.right, place.bottom, GetSystemMetrics(SM_CXVSCROLL), reading.LocalBefore, reading.LocalAfter,
                    reading.TimeText, ShownFrom(progress));
    }
    return status;
}

// One sample: the observer's local time just before and just after; in microseconds, the span
// from the first read sent to the end and how long the reads that waited for the clock's look
// waited (ClockReading's WaitMicroseconds); whether it is whole (JudgeWhole) and why (evidence=, EvidenceName, with the
// bar it names, bar=, and the reads of all bars, reads=); the passes since the last sample that the sweep explains and
// its index (passes -1 for the first and for one that the sweep does not explain, see ReadingPasses); the time shown
// and the earliest moment whose second it may show (ShownFrom), and min:max:page:pos of every bar.
static void PrintSample(int32_t sampleIndex, const ClockReading& reading, const WatchProgress& progress)
{
    std::printf("sample n=%d before=%d after=%d span=%d wait=%d whole=%d evidence=%s bar=%d reads=%d ok=%d passes=%d "
                "since=%d shows=%s from=%d bars=",
                sampleIndex, reading.LocalBefore, reading.LocalAfter, reading.SpanMicroseconds,
                reading.WaitMicroseconds, reading.Whole, EvidenceName(reading.Evidence),
                reading.EvidenceBar > 0 ? BarIdOfNumber(reading.EvidenceBar) : 0, reading.Reads, reading.Complete,
                ReadingPasses(progress), ReadingSince(progress), reading.TimeText, ShownFrom(progress));
    for (int32_t number = 1; number <= ObservedBars; number++) {
        const BarReading& bar = *BarOfNumber(&reading, number);
        std::printf("%s%d:%d:%d:%d", number == 1 ? "" : ",", bar.Minimum, bar.Maximum, bar.Page, bar.Position);
    }
    std::printf("\n");
}

static volatile LONG StopAsked = 0;
static HANDLE InputThread = 0;
enum { InputLeft = 2 };   // StopAsked once the probe ends without waiting for the line
// 1 in serve: standard input holds the commands.
static int32_t Serving = 0;

static DWORD WINAPI WaitForInput(void*)
{
    char line[64];
    (void)std::fgets(line, sizeof line, stdin);
    // Left by a probe that is ending, the thread must not be ending itself as the process ends.
    if (InterlockedCompareExchange(&StopAsked, 1, 0) == InputLeft)
        WaitForSingleObject(GetCurrentThread(), INFINITE);
    return 0;
}

struct SampleLines {
    int32_t Printed;
    int32_t Incomplete;
    int32_t UntilInput;
};

// Prints each sample as the watch takes it; ends the watch at an incomplete one, and when
// standard input asks.
static int32_t PrintEachSample(const ClockReading& reading, const WatchProgress& progress, void* context)
{
    SampleLines* lines = static_cast<SampleLines*>(context);
    PrintSample(lines->Printed++, reading, progress);
    // A watch in the background is followed as it goes.
    if (lines->UntilInput)
        std::fflush(stdout);
    lines->Incomplete = !reading.Complete;
    return lines->Incomplete || StopAsked;
}

// Samples every period ms (0: one after another) until the goal is reached, the watch is
// stopped through standard input, or the duration has passed; without a goal, for the duration.
static int32_t Watch(HWND window, int32_t period, int32_t duration, const WatchGoal& goal, int32_t hasGoal,
                     int32_t untilInput)
{
    if (untilInput)
        InputThread = CreateThread(NULL, 0, WaitForInput, NULL, 0, NULL);
    WatchProgress progress;
    ClockReading reading;
    SampleLines lines = {0, 0, untilInput};
    LONGLONG started = CounterNow();
    int32_t end =
        WatchClock(window, hasGoal ? &goal : 0, duration, period, PrintEachSample, &lines, &progress, &reading);
    int32_t reached = end == WatchReached || (end == WatchTimeUp && !hasGoal);
    std::printf("watched samples=%d milliseconds=%ld passes=%d singles=%d seconds=%d positions=%d whole=%d "
                "sweepfaults=%d fault=%d faultsince=%d reached=%d\n",
                lines.Printed, static_cast<long>(CounterMilliseconds(started, CounterNow())), progress.Passes,
                progress.SinglePasses, progress.NewSeconds, FewestPositions(progress), progress.ProvenReadings,
                progress.SweepFaults, progress.SweepFaults ? progress.FaultIndex : -1,
                progress.SweepFaults ? progress.FaultSince : -1, reached);
    return lines.Incomplete ? 1 : 0;
}

// Goals for a watch: passes=N singles=N positions=N seconds=N shows=1 whole=N, and stdin.
static int32_t ParseGoal(const char* word, WatchGoal* goal, int32_t* untilInput)
{
    struct NamedGoal {
        const char* Name;
        int32_t* Value;
    };
    const NamedGoal names[] = {
        {"passes=", &goal->Passes},      {"singles=", &goal->SinglePasses}, {"positions=", &goal->Positions},
        {"seconds=", &goal->NewSeconds}, {"shows=", &goal->ShowsTime},      {"whole=", &goal->WholeReadings},
    };
    if (std::strcmp(word, "stdin") == 0 && !Serving) {
        *untilInput = 1;
        return 1;
    }
    for (const NamedGoal& name : names) {
        size_t length = std::strlen(name.Name);
        uint32_t value = 0;
        if (std::strncmp(word, name.Name, length) == 0 && ParseNumber(word + length, &value)) {
            *name.Value = static_cast<int32_t>(value);
            return 1;
        }
    }
    return 0;
}

static int32_t SendToWindow(HWND window, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    DWORD_PTR result = 0;
    LRESULT sent = SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, AnswerMilliseconds, &result);
    // Looked at at once: a window that its process leaves in place still exists here.
    int32_t exists = IsWindow(window) ? 1 : 0;
    int32_t visible = IsWindowVisible(window) ? 1 : 0;
    std::printf("sent message=0x%x ok=%d result=%ld window=%d visible=%d\n", message, sent != 0 ? 1 : 0,
                static_cast<long>(result), exists, visible);
    return sent != 0 ? 0 : 1;
}

static int32_t HitTest(HWND window, int32_t x, int32_t y, int32_t* code)
{
    DWORD_PTR result = 0;
    LRESULT sent =
        SendMessageTimeoutA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, AnswerMilliseconds, &result);
    *code = static_cast<int32_t>(result);
    return sent != 0;
}

// The close button sits at the right end of the caption bar; the system's metrics give a
// first guess, and hit testing, asked of the window itself, confirms it or finds it nearby.
static int32_t PrintCloseButton(HWND window)
{
    RECT outer = {0, 0, 0, 0};
    GetWindowRect(window, &outer);
    int32_t frameX = GetSystemMetrics(SM_CXDLGFRAME);
    int32_t frameY = GetSystemMetrics(SM_CYDLGFRAME);
    int32_t guessX = outer.right - frameX - GetSystemMetrics(SM_CXSIZE) / 2 - 2;
    int32_t guessY = outer.top + frameY + GetSystemMetrics(SM_CYCAPTION) / 2;
    int32_t code = 0;
    if (HitTest(window, guessX, guessY, &code) && code == HitTestClose) {
        std::printf("closebutton x=%d y=%d code=%d\n", guessX, guessY, code);
        return 0;
    }
    for (int32_t dy = -8; dy <= 8; dy += 4) {
        for (int32_t dx = -12; dx <= 12; dx += 4) {
            if (HitTest(window, guessX + dx, guessY + dy, &code) && code == HitTestClose) {
                std::printf("closebutton x=%d y=%d code=%d\n", guessX + dx, guessY + dy, code);
                return 0;
            }
        }
    }
    std::printf("closebutton found=0\n");
    return 1;
}

static int32_t Usage()
{
    std::fprintf(stderr,
                 "usage: ClockProbe [--pid PID] [--window HWND] [--exclude HWND] [--wait MS] [--hidden] COMMAND ...\n"
                 "       ClockProbe serve   (such lines on standard input)\n"
                 "commands: list, find, bars, watch PERIOD DURATION, send|post|postthread MESSAGE [W [L]],\n"
                 "          key VK, closebutton, cursor, fence\n");
    return 2;
}

// The message and its two optional parameters, from argument index first on.
static int32_t ParseMessage(int argc, char** argv, int32_t first, uint32_t values[3])
{
    values[1] = 0;
    values[2] = 0;
    if (first >= argc || first + 3 < argc)
        return 0;
    for (int32_t index = first; index < argc; index++)
        if (!ParseNumber(argv[index], &values[index - first]))
            return 0;
    return 1;
}

static int32_t RunCommand(HWND window, int argc, char** argv, int32_t next)
{
    const char* command = argv[next];
    uint32_t values[3] = {0, 0, 0};
    if (std::strcmp(command, "find") == 0) {
        PrintWindowDetails(window);
        return 0;
    }
    if (std::strcmp(command, "bars") == 0)
        return PrintBars(window);
    if (std::strcmp(command, "watch") == 0) {
        if (argc < next + 3 || !ParseNumber(argv[next + 1], &values[0]) || !ParseNumber(argv[next + 2], &values[1]))
            return Usage();
        WatchGoal goal = {};
        int32_t untilInput = 0;
        for (int32_t index = next + 3; index < argc; index++)
            if (!ParseGoal(argv[index], &goal, &untilInput))
                return Usage();
        int32_t hasGoal = goal.Passes || goal.SinglePasses || goal.Positions || goal.NewSeconds || goal.ShowsTime ||
                          goal.WholeReadings;
        return Watch(window, static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1]), goal, hasGoal,
                     untilInput);
    }
    if (std::strcmp(command, "send") == 0) {
        if (!ParseMessage(argc, argv, next + 1, values))
            return Usage();
        return SendToWindow(window, values[0], values[1], values[2]);
    }
    if (std::strcmp(command, "post") == 0 || std::strcmp(command, "postthread") == 0) {
        if (!ParseMessage(argc, argv, next + 1, values))
            return Usage();
        BOOL posted = std::strcmp(command, "post") == 0
                          ? PostMessageA(window, values[0], values[1], values[2])
                          : PostThreadMessageA(GetWindowThreadProcessId(window, NULL), values[0], values[1], values[2]);
        std::printf("posted message=0x%x ok=%d\n", values[0], posted ? 1 : 0);
        return posted ? 0 : 1;
    }
    if (std::strcmp(command, "key") == 0) {
        if (argc != next + 2 || !ParseNumber(argv[next + 1], &values[0]))
            return Usage();
        uint32_t scanCode = MapVirtualKeyA(values[0], MAPVK_VK_TO_VSC);
        BOOL down = PostMessageA(window, WM_KEYDOWN, values[0], 1 | (scanCode << 16));
        BOOL up = PostMessageA(window, WM_KEYUP, values[0], 1 | (scanCode << 16) | 0xC0000000u);
        std::printf("posted key=0x%x ok=%d\n", values[0], down && up ? 1 : 0);
        return down && up ? 0 : 1;
    }
    if (std::strcmp(command, "closebutton") == 0)
        return PrintCloseButton(window);
    if (std::strcmp(command, "fence") == 0) {
        LONGLONG start = CounterNow();
        int32_t handled = WaitUntilPostedHandled(window, HungMilliseconds);
        std::printf("fence ok=%d milliseconds=%ld\n", handled,
                    static_cast<long>(CounterMilliseconds(start, CounterNow())));
        return handled ? 0 : 1;
    }
    return Usage();
}

// One command line: the options, then the command and its arguments from argv[next] on.
static int32_t RunArguments(int argc, char** argv, int32_t next)
{
    WindowFilter filter;
    ClockFilter(&filter, 0);
    HWND given = 0;
    uint32_t waitMilliseconds = 5000;
    uint32_t value = 0;
    while (next + 1 < argc && std::strncmp(argv[next], "--", 2) == 0) {
        if (std::strcmp(argv[next], "--hidden") == 0) {
            filter.Hidden = 1;
            next += 1;
            continue;
        }
        if (!ParseNumber(argv[next + 1], &value))
            return Usage();
        if (std::strcmp(argv[next], "--pid") == 0)
            filter.ProcessId = value;
        else if (std::strcmp(argv[next], "--window") == 0)
            given = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
        else if (std::strcmp(argv[next], "--exclude") == 0 && filter.ExcludedCount < ExcludedCapacity)
            filter.Excluded[filter.ExcludedCount++] = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
        else if (std::strcmp(argv[next], "--wait") == 0)
            waitMilliseconds = value;
        else
            return Usage();
        next += 2;
    }
    if (next >= argc)
        return Usage();
    if (std::strcmp(argv[next], "list") == 0) {
        EnumWindows(ListWindow, reinterpret_cast<LPARAM>(&filter));
        return 0;
    }
    if (std::strcmp(argv[next], "cursor") == 0) {
        POINT cursor = {0, 0};
        GetCursorPos(&cursor);
        std::printf("cursor x=%ld y=%ld\n", cursor.x, cursor.y);
        return 0;
    }
    HWND window =
        given != 0 ? (IsWindow(given) ? given : 0) : WaitForWindow(filter, static_cast<int32_t>(waitMilliseconds));
    if (window == 0) {
        std::printf("window found=0\n");
        return 1;
    }
    return RunCommand(window, argc, argv, next);
}

enum { ServedLineCapacity = 4096, ServedWordCapacity = 128 };

// Command lines from standard input until its end, each answered and closed by an end line.
static void Serve()
{
    Serving = 1;
    static char Line[ServedLineCapacity];
    while (std::fgets(Line, sizeof Line, stdin) != 0) {
        char* words[ServedWordCapacity];
        int32_t count = 0;
        for (char* word = std::strtok(Line, " \t\r\n"); word != 0 && count < ServedWordCapacity;
             word = std::strtok(0, " \t\r\n"))
            words[count++] = word;
        if (count == 0)
            continue;
        int32_t status = RunArguments(count, words, 0);
        std::printf("end status=%d\n", status);
        std::fflush(stdout);
    }
}

int main(int argc, char** argv)
{
    // A large buffer: a watch prints many lines, and the console must not slow the sampling.
    static char OutputBuffer[1 << 16];
    std::setvbuf(stdout, OutputBuffer, _IOFBF, sizeof OutputBuffer);
    int32_t status = 0;
    if (argc == 2 && std::strcmp(argv[1], "serve") == 0)
        Serve();
    else
        status = RunArguments(argc, argv, 1);
    std::fflush(stdout);
    // The process ends with this thread alone: Wine ends the threads that are left, and one it
    // ends while that thread is itself ending can take a lock of the C library with it, so that
    // the process hangs in its end until wineserver kills it (docs/RELIABILITY.md, "A probe
    // killed after it had finished"). An input thread still reading holds no lock.
    StopReaders();
    if (InputThread != 0 && InterlockedCompareExchange(&StopAsked, InputLeft, 0) != 0)
        WaitForSingleObject(InputThread, HungMilliseconds);
    ExitProcess(static_cast<UINT>(status));
}
