// ClockProbe: a console observer that finds the running clock's window from another process,
// reads and samples its 42 bars and sends it messages, printing one line per finding.
//
// ClockProbe [OPTIONS] COMMAND [ARGUMENTS]
//   options:  --pid PID         only a window of this process (a Windows process id)
//             --window HWND     this window, whatever its caption
//             --exclude HWND    not this window (repeatable)
//             --wait MS         how long to wait for the window to appear (default 5000)
//             --hidden          a hidden window too (by default only a shown one: the clock
//                               shows its window once the bars are made and set)
//   list                        every window captioned "Quorvale": "window ..." lines
//   find                        the window, its rects, styles and the GUI state of its thread
//   bars                        one "bar ..." line per bar, 1011 .. 1067
//   watch PERIOD DURATION       a "sample ..." line of all bars every PERIOD ms for DURATION ms
//   send MESSAGE [WPARAM [LPARAM]]       SendMessageTimeout; then whether the window still exists
//   post MESSAGE [WPARAM [LPARAM]]       PostMessage to the window
//   postthread MESSAGE [WPARAM [LPARAM]] PostThreadMessage to the window's thread
//   key VK                      posts WM_KEYDOWN and WM_KEYUP of that key to the window
//   hittest X Y                 WM_NCHITTEST at a screen point
//   closebutton                 the screen point of the caption's close button, by hit testing
//   cursor                      the cursor's screen position
//   gone MS                     waits until the window no longer exists
// Numbers may be decimal, 0x hexadecimal, or one of the names in MessageNames below.
// Every line is a kind followed by key=value fields. Exit code 0, 1 when the window is not
// found or a request fails, 2 for a bad command line.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

enum { BarCount = 42, ExcludeCapacity = 16, SendTimeout = 3000, HitTestClose = 20 };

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

struct WindowFilter {
    DWORD ProcessId;   // 0: any
    HWND Window;       // 0: search by caption
    HWND Excluded[ExcludeCapacity];
    int32_t ExcludedCount;
    DWORD WaitMilliseconds;
    int32_t Hidden;   // 1: hidden windows match too
};

struct WindowSearch {
    const WindowFilter* Filter;
    HWND Found;
    int32_t PrintEach;
};

// One reader thread per bar: all 42 requests reach the clock together, so that its thread
// answers them within one look at its queue and the sample shows the bars between two passes.
struct BarReader {
    HWND Bar;
    HANDLE Start;
    HANDLE Done;
    SCROLLINFO Info;
    int32_t Ok;
    LARGE_INTEGER AnsweredAt;
};

static BarReader Readers[BarCount];
static LARGE_INTEGER CounterFrequency;

static int32_t BarIdAt(int32_t index)
{
    return 1000 + 10 * (index / 7 + 1) + (index % 7 + 1);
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

static uintptr_t HandleValue(HWND window)
{
    return reinterpret_cast<uintptr_t>(window);
}

static int32_t MatchesFilter(HWND window, const WindowFilter* filter)
{
    for (int32_t index = 0; index < filter->ExcludedCount; index++)
        if (filter->Excluded[index] == window)
            return 0;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (filter->ProcessId != 0 && processId != filter->ProcessId)
        return 0;
    if (!filter->Hidden && !IsWindowVisible(window))
        return 0;
    char caption[64] = "";
    GetWindowTextA(window, caption, sizeof caption);
    return std::strcmp(caption, "Quorvale") == 0;
}

static void PrintWindowLine(HWND window)
{
    DWORD processId = 0;
    DWORD threadId = GetWindowThreadProcessId(window, &processId);
    std::printf("window hwnd=0x%lx pid=%lu thread=%lu\n", static_cast<unsigned long>(HandleValue(window)),
                static_cast<unsigned long>(processId), static_cast<unsigned long>(threadId));
}

static BOOL CALLBACK VisitWindow(HWND window, LPARAM parameter)
{
    WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
    if (!MatchesFilter(window, search->Filter))
        return TRUE;
    if (search->Found == 0)
        search->Found = window;
    if (search->PrintEach)
        PrintWindowLine(window);
    return TRUE;
}

static HWND FindClockWindow(const WindowFilter* filter)
{
    if (filter->Window != 0)
        return IsWindow(filter->Window) ? filter->Window : 0;
    DWORD started = GetTickCount();
    for (;;) {
        WindowSearch search = {filter, 0, 0};
        EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
        if (search.Found != 0 || GetTickCount() - started >= filter->WaitMilliseconds)
            return search.Found;
        Sleep(20);
    }
}

static int32_t MillisecondOfDay(const SYSTEMTIME& time)
{
    return ((time.wHour * 60 + time.wMinute) * 60 + time.wSecond) * 1000 + time.wMilliseconds;
}

static int32_t ReadScrollInfo(HWND bar, SCROLLINFO* info)
{
    std::memset(info, 0, sizeof *info);
    info->cbSize = sizeof *info;
    info->fMask = SIF_ALL;
    DWORD_PTR answer = 0;
    // The other process fills the structure; the platform carries it across.
    LRESULT sent = SendMessageTimeoutW(bar, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info), SMTO_NORMAL,
                                       SendTimeout, &answer);
    return sent != 0 && answer != 0;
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

static DWORD WINAPI ReadBarLoop(void* parameter)
{
    BarReader* reader = static_cast<BarReader*>(parameter);
    for (;;) {
        WaitForSingleObject(reader->Start, INFINITE);
        reader->Ok = reader->Bar != 0 && ReadScrollInfo(reader->Bar, &reader->Info);
        QueryPerformanceCounter(&reader->AnsweredAt);
        SetEvent(reader->Done);
    }
}

// A bar that does not exist gets a reader all the same, whose reads fail.
static int32_t StartReaders(HWND window)
{
    QueryPerformanceFrequency(&CounterFrequency);
    for (int32_t index = 0; index < BarCount; index++) {
        BarReader* reader = &Readers[index];
        reader->Bar = GetDlgItem(window, BarIdAt(index));
        reader->Start = CreateEventA(NULL, FALSE, FALSE, NULL);
        reader->Done = CreateEventA(NULL, FALSE, FALSE, NULL);
        HANDLE thread = CreateThread(NULL, 0, ReadBarLoop, reader, 0, NULL);
        if (thread == 0)
            return 0;
        CloseHandle(thread);   // the thread runs until the probe ends
    }
    return 1;
}

// Reads all bars at once, with the observer's local time just before and just after; 1 when
// every reader has finished (each read may still have failed: BarReader.Ok).
static int32_t ReadAllBars(SYSTEMTIME* before, SYSTEMTIME* after)
{
    HANDLE done[BarCount];
    GetLocalTime(before);
    for (int32_t index = 0; index < BarCount; index++) {
        done[index] = Readers[index].Done;
        SetEvent(Readers[index].Start);
    }
    if (WaitForMultipleObjects(BarCount, done, TRUE, 2 * SendTimeout) != WAIT_OBJECT_0)
        return 0;
    GetLocalTime(after);
    return 1;
}

static int32_t PrintBars(HWND window)
{
    SYSTEMTIME before;
    SYSTEMTIME after;
    if (!StartReaders(window) || !ReadAllBars(&before, &after))
        return 1;
    int32_t status = 0;
    for (int32_t index = 0; index < BarCount; index++) {
        const BarReader& reader = Readers[index];
        const SCROLLINFO& info = reader.Info;
        if (!reader.Ok) {
            std::printf("bar id=%d hwnd=0x%lx read=0\n", BarIdAt(index),
                        static_cast<unsigned long>(HandleValue(reader.Bar)));
            status = 1;
            continue;
        }
        RECT place = {0, 0, 0, 0};
        GetWindowRect(reader.Bar, &place);
        // The control's own geometry does not cross processes (SBM_GETSCROLLBARINFO comes back
        // empty under Wine), so the arrow size is the system metric the control uses.
        std::printf("bar id=%d hwnd=0x%lx read=1 style=0x%08lx visible=%d min=%d max=%d page=%u pos=%d trackpos=%d "
                    "left=%ld top=%ld right=%ld bottom=%ld arrow=%d\n",
                    BarIdAt(index), static_cast<unsigned long>(HandleValue(reader.Bar)),
                    static_cast<unsigned long>(GetWindowLongA(reader.Bar, GWL_STYLE)),
                    IsWindowVisible(reader.Bar) ? 1 : 0, info.nMin, info.nMax, info.nPage, info.nPos, info.nTrackPos,
                    place.left, place.top, place.right, place.bottom, GetSystemMetrics(SM_CXVSCROLL));
    }
    return status;
}

// One sample: the observer's local time just before and just after, the spread in
// microseconds between the first and the last answer, and min:max:page:pos of every bar.
static int32_t PrintSample(int32_t sampleIndex)
{
    SYSTEMTIME before;
    SYSTEMTIME after;
    if (!ReadAllBars(&before, &after))
        return 0;
    LONGLONG first = Readers[0].AnsweredAt.QuadPart;
    LONGLONG last = first;
    int32_t ok = 1;
    for (const BarReader& reader : Readers) {
        first = reader.AnsweredAt.QuadPart < first ? reader.AnsweredAt.QuadPart : first;
        last = reader.AnsweredAt.QuadPart > last ? reader.AnsweredAt.QuadPart : last;
        ok = ok && reader.Ok;
    }
    long spread = static_cast<long>((last - first) * 1000000 / CounterFrequency.QuadPart);
    std::printf("sample n=%d before=%d after=%d spread=%ld ok=%d bars=", sampleIndex, MillisecondOfDay(before),
                MillisecondOfDay(after), spread, ok);
    for (int32_t index = 0; index < BarCount; index++) {
        const SCROLLINFO& info = Readers[index].Info;
        std::printf("%s%d:%d:%u:%d", index == 0 ? "" : ",", info.nMin, info.nMax, info.nPage, info.nPos);
    }
    std::printf("\n");
    return ok;
}

static int32_t Watch(HWND window, int32_t period, int32_t duration)
{
    if (!StartReaders(window))
        return 1;
    DWORD started = GetTickCount();
    int32_t count = 0;
    int32_t status = 0;
    while (static_cast<int32_t>(GetTickCount() - started) < duration) {
        if (!PrintSample(count)) {
            status = 1;
            break;
        }
        count++;
        if (period > 0)
            Sleep(static_cast<DWORD>(period));
    }
    std::printf("watched samples=%d milliseconds=%lu\n", count, static_cast<unsigned long>(GetTickCount() - started));
    return status;
}

static int32_t SendToWindow(HWND window, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    DWORD_PTR result = 0;
    LRESULT sent = SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, SendTimeout, &result);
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
    LRESULT sent = SendMessageTimeoutA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL, SendTimeout, &result);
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

static int32_t WaitGone(HWND window, DWORD milliseconds)
{
    DWORD started = GetTickCount();
    while (IsWindow(window)) {
        if (GetTickCount() - started >= milliseconds) {
            std::printf("gone ok=0\n");
            return 1;
        }
        Sleep(5);
    }
    std::printf("gone ok=1 milliseconds=%lu\n", static_cast<unsigned long>(GetTickCount() - started));
    return 0;
}

static int32_t Usage()
{
    std::fprintf(stderr,
                 "usage: ClockProbe [--pid PID] [--window HWND] [--exclude HWND] [--wait MS] [--hidden] COMMAND ...\n"
                 "commands: list, find, bars, watch PERIOD DURATION, send|post|postthread MESSAGE [W [L]],\n"
                 "          key VK, hittest X Y, closebutton, cursor, gone MS\n");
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
        if (argc != next + 3 || !ParseNumber(argv[next + 1], &values[0]) || !ParseNumber(argv[next + 2], &values[1]))
            return Usage();
        return Watch(window, static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1]));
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
    if (std::strcmp(command, "hittest") == 0) {
        if (argc != next + 3 || !ParseNumber(argv[next + 1], &values[0]) || !ParseNumber(argv[next + 2], &values[1]))
            return Usage();
        int32_t code = 0;
        int32_t ok = HitTest(window, static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1]), &code);
        std::printf("hittest x=%d y=%d ok=%d code=%d\n", static_cast<int32_t>(values[0]),
                    static_cast<int32_t>(values[1]), ok, code);
        return ok ? 0 : 1;
    }
    if (std::strcmp(command, "closebutton") == 0)
        return PrintCloseButton(window);
    if (std::strcmp(command, "gone") == 0) {
        if (argc != next + 2 || !ParseNumber(argv[next + 1], &values[0]))
            return Usage();
        return WaitGone(window, values[0]);
    }
    return Usage();
}

int main(int argc, char** argv)
{
    // A large buffer: a watch prints many lines, and the console must not slow the sampling.
    static char OutputBuffer[1 << 16];
    std::setvbuf(stdout, OutputBuffer, _IOFBF, sizeof OutputBuffer);
    WindowFilter filter;
    std::memset(&filter, 0, sizeof filter);
    filter.WaitMilliseconds = 5000;
    int32_t next = 1;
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
            filter.Window = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
        else if (std::strcmp(argv[next], "--exclude") == 0 && filter.ExcludedCount < ExcludeCapacity)
            filter.Excluded[filter.ExcludedCount++] = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
        else if (std::strcmp(argv[next], "--wait") == 0)
            filter.WaitMilliseconds = value;
        else
            return Usage();
        next += 2;
    }
    if (next >= argc)
        return Usage();
    int32_t status = 0;
    if (std::strcmp(argv[next], "list") == 0) {
        WindowSearch search = {&filter, 0, 1};
        EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
    } else if (std::strcmp(argv[next], "cursor") == 0) {
        POINT cursor = {0, 0};
        GetCursorPos(&cursor);
        std::printf("cursor x=%ld y=%ld\n", cursor.x, cursor.y);
    } else {
        HWND window = FindClockWindow(&filter);
        if (window == 0) {
            std::printf("window found=0\n");
            status = 1;
        } else {
            status = RunCommand(window, argc, argv, next);
        }
    }
    std::fflush(stdout);
    // The reader threads of a watch are still waiting; the process ends with them.
    ExitProcess(static_cast<UINT>(status));
}
