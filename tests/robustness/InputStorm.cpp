// A storm of posted input against the running clock from a second process: mouse and
// keyboard messages at random places and keys, commands with random ids, system commands,
// activation, scroll notifications with every code, timers and private messages, drawn
// from a numbered start state so that any run can be replayed. Afterwards the clock must
// still show the right time with every bar in its rules, no thumb moved for good, no loop
// of the platform left open, and it must still close with exit code 0.
// Usage: InputStorm PROGRAM [MESSAGES [REPLAYNUMBER]]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/observer/ClockObserver.h"

enum {
    DefaultMessages = 50000,
    BatchSize = 2000,   // far below the platform's limit of 10000 posted messages per queue
    ProgressFenceMessages = 100,
};

// Bits of the key data of a keyboard message: Alt held, the key was down, the key goes up.
enum : LPARAM { AltDown = 1 << 29, KeyWasDown = 1 << 30, KeyGoingUp = static_cast<LPARAM>(1u << 31) };

static uint32_t StormState = 0;

// A 32-bit linear congruential step; the high bits are the draw.
static uint32_t NextDraw()
{
    StormState = StormState * 1664525u + 1013904223u;
    return StormState >> 8;
}

static uint32_t Below(uint32_t count)
{
    return NextDraw() % count;
}

struct StormTarget {
    HWND Clock;
    DWORD Thread;
    HWND Bars[ObservedBars];
    RECT BarClients[ObservedBars];
    RECT ClockClient;
};

static StormTarget Target;
static uint32_t ReplayNumber = 0;
static int32_t PostedCount = 0;
static int32_t RetriedPosts = 0;
static int32_t Failures = 0;

static void Fail(const char* what)
{
    std::printf("FAIL %s\n", what);
    Failures++;
}

// Waits and tries again while the queue is full; 0 when the clock no longer takes messages.
static int32_t PostUncounted(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    LONGLONG start = CounterNow();
    for (;;) {
        BOOL posted = window == 0 ? PostThreadMessageA(Target.Thread, message, wParam, lParam)
                                  : PostMessageA(window, message, wParam, lParam);
        if (posted)
            return 1;
        if (!IsWindow(Target.Clock) || CounterMilliseconds(start, CounterNow()) > HungMilliseconds)
            return 0;
        RetriedPosts++;
        Sleep(5);
    }
}

static int32_t Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    int32_t posted = PostUncounted(window, message, wParam, lParam);
    PostedCount += posted;
    return posted;
}

// ---- what the storm is made of

static HWND AnyBar(int32_t* index)
{
    *index = static_cast<int32_t>(Below(ObservedBars));
    return Target.Bars[*index];
}

// A window of the clock and a point in its client area, as client coordinates.
static HWND MouseTarget(POINT* point)
{
    RECT area = Target.ClockClient;
    HWND window = Target.Clock;
    if (Below(5) != 0) {
        int32_t index;
        window = AnyBar(&index);
        area = Target.BarClients[index];
    }
    point->x = area.left + static_cast<LONG>(Below(static_cast<uint32_t>(area.right - area.left) + 1));
    point->y = area.top + static_cast<LONG>(Below(static_cast<uint32_t>(area.bottom - area.top) + 1));
    return window;
}

// Buttons and modifier keys as the mouse messages carry them.
static WPARAM MouseKeys()
{
    static const WPARAM Keys[] = {0, MK_LBUTTON, MK_RBUTTON, MK_MBUTTON, MK_SHIFT, MK_CONTROL, MK_LBUTTON | MK_SHIFT};
    return Keys[Below(sizeof Keys / sizeof Keys[0])];
}

// Points only inside the client areas: a right click there never reaches the caption,
// where the platform would open the system menu.
static int32_t PostMouse()
{
    static const UINT Messages[] = {
        WM_MOUSEMOVE,   WM_MOUSEMOVE,   WM_MOUSEMOVE,     WM_LBUTTONDOWN, WM_LBUTTONUP,  WM_LBUTTONDBLCLK,
        WM_RBUTTONDOWN, WM_RBUTTONUP,   WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP,  WM_MBUTTONDBLCLK,
        WM_XBUTTONDOWN, WM_XBUTTONUP,   WM_MOUSEWHEEL,    WM_MOUSEHWHEEL, WM_MOUSEHOVER, WM_MOUSELEAVE,
        WM_NCMOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP,
    };
    UINT message = Messages[Below(sizeof Messages / sizeof Messages[0])];
    POINT point;
    HWND window = MouseTarget(&point);
    WPARAM wParam = MouseKeys();
    if (message == WM_XBUTTONDOWN || message == WM_XBUTTONUP)
        wParam = MAKEWPARAM(wParam, Below(2) + 1);
    if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) {
        wParam = MAKEWPARAM(wParam, static_cast<WORD>((static_cast<int32_t>(Below(5)) - 2) * WHEEL_DELTA));
        ClientToScreen(window, &point);   // wheel messages carry screen coordinates
    }
    if (message == WM_NCMOUSEMOVE) {
        static const WPARAM HitCodes[] = {HTCLIENT, HTNOWHERE, HTCAPTION, HTBORDER};
        wParam = HitCodes[Below(4)];
        ClientToScreen(window, &point);
    }
    return Post(window, message, wParam, MAKELPARAM(point.x, point.y));
}

// Keys without a meaning to the platform's menu and close handling. F10 and the Alt keys
// enter menu mode on their release, and Alt+F4 closes the window, so they come only in the
// episodes below; no key data here has the Alt bit.
static const WPARAM StormKeys[] = {
    'A',      'C',       'M',       'Q',        'S',       'X',        'Z',     '0',        '5',        '9',
    VK_SPACE, VK_RETURN, VK_ESCAPE, VK_TAB,     VK_BACK,   VK_UP,      VK_DOWN, VK_LEFT,    VK_RIGHT,   VK_HOME,
    VK_END,   VK_PRIOR,  VK_NEXT,   VK_INSERT,  VK_DELETE, VK_F1,      VK_F2,   VK_F4,      VK_F5,      VK_F9,
    VK_F11,   VK_F12,    VK_SHIFT,  VK_CONTROL, VK_APPS,   VK_NUMPAD0, VK_ADD,  VK_CAPITAL, VK_NUMLOCK, VK_SCROLL,
};

static int32_t PostKeyboard()
{
    static const UINT Messages[] = {WM_KEYDOWN,    WM_KEYDOWN,  WM_KEYUP,   WM_KEYUP,   WM_CHAR,
                                    WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR, WM_DEADCHAR};
    UINT message = Messages[Below(sizeof Messages / sizeof Messages[0])];
    int32_t index;
    HWND window = Below(3) == 0 ? Target.Clock : AnyBar(&index);
    WPARAM key = StormKeys[Below(sizeof StormKeys / sizeof StormKeys[0])];
    LPARAM data = 1 | static_cast<LPARAM>(MapVirtualKeyA(static_cast<UINT>(key), MAPVK_VK_TO_VSC) << 16);
    if (message == WM_KEYUP || message == WM_SYSKEYUP)
        data |= KeyWasDown | KeyGoingUp;
    if (message == WM_CHAR || message == WM_SYSCHAR || message == WM_DEADCHAR)
        key = 1 + Below(126);
    return Post(window, message, key, data);
}

static int32_t PostCommand()
{
    static const WPARAM Ids[] = {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDCLOSE, IDHELP, 0};
    int32_t index;
    WPARAM id = Below(3) == 0   ? Ids[Below(10)]
                : Below(3) == 0 ? ExpectedBarId(1 + Below(6), 1 + Below(7))
                                : Below(0x10000);
    LPARAM source = 0;
    uint32_t kind = Below(3);
    if (kind == 1)
        source = reinterpret_cast<LPARAM>(AnyBar(&index));
    if (kind == 2)
        source = static_cast<LPARAM>(NextDraw());
    HWND window = Below(4) == 0 ? AnyBar(&index) : Target.Clock;
    return Post(window, WM_COMMAND, MAKEWPARAM(id, Below(0x10000)), source);
}

// System commands that open no loop of the platform. SC_CLOSE ends the clock, SC_TASKLIST
// and SC_SCREENSAVE start other programs, and SC_DEFAULT, SC_MONITORPOWER and
// SC_CONTEXTHELP act on the whole system or close the window, so none of them is sent;
// SC_MOVE, SC_SIZE, SC_KEYMENU, SC_MOUSEMENU and the scroll commands come in episodes.
static int32_t PostSystemCommand()
{
    static const WPARAM Commands[] = {SC_MINIMIZE,   SC_MAXIMIZE, SC_RESTORE, SC_RESTORE, SC_NEXTWINDOW,
                                      SC_PREVWINDOW, SC_ARRANGE,  SC_HOTKEY,  0x0010,     0xE000};
    WPARAM command = Commands[Below(sizeof Commands / sizeof Commands[0])];
    if (command == 0x0010 || command == 0xE000)
        command += Below(0xE000 / 16) * 16;   // the range left to programs: no meaning here
    LPARAM where = command == SC_HOTKEY ? reinterpret_cast<LPARAM>(Target.Clock) : 0;
    return Post(Target.Clock, WM_SYSCOMMAND, command | Below(16), where);
}

// An episode opens one of the platform's own loops inside the clock's thread (moving,
// sizing, the menu in keyboard or mouse mode, tracking a scroll bar of the window) and
// closes it with the messages that follow at once in the queue: Escape twice (the popup,
// then menu mode), a button release and WM_CANCELMODE. Nothing random comes between, so
// no random key can pick an item of the open system menu, Close among them.
static int32_t PostEpisode()
{
    HWND clock = Target.Clock;
    LPARAM escapeData = 1 | static_cast<LPARAM>(MapVirtualKeyA(VK_ESCAPE, MAPVK_VK_TO_VSC) << 16);
    LPARAM altData = 1 | AltDown | static_cast<LPARAM>(MapVirtualKeyA(VK_MENU, MAPVK_VK_TO_VSC) << 16);
    int32_t ok = 1;
    switch (Below(9)) {
    case 0:
        ok &= Post(clock, WM_SYSCOMMAND, SC_MOVE, 0);
        break;
    case 1:
        ok &= Post(clock, WM_SYSCOMMAND, SC_SIZE, 0);
        break;
    case 2:
        ok &= Post(clock, WM_SYSCOMMAND, SC_KEYMENU, Below(2) == 0 ? ' ' : 'a' + Below(26));
        break;
    case 3:
        ok &= Post(clock, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, 0);
        break;
    case 4:
        ok &= Post(clock, WM_SYSCOMMAND, Below(2) == 0 ? (SC_VSCROLL | HTVSCROLL) : (SC_HSCROLL | HTHSCROLL), 0);
        break;
    case 5:   // Alt pressed and released alone
        ok &= Post(clock, WM_SYSKEYDOWN, VK_MENU, altData);
        ok &= Post(clock, WM_SYSKEYUP, VK_MENU, altData | KeyWasDown | KeyGoingUp);
        break;
    case 6:   // F10 pressed and released
        ok &= Post(clock, WM_KEYDOWN, VK_F10, 1);
        ok &= Post(clock, WM_KEYUP, VK_F10, 1 | KeyWasDown | KeyGoingUp);
        break;
    case 7:   // Alt with a letter or the space bar, as the translated character
        ok &= Post(clock, WM_SYSCHAR, Below(2) == 0 ? ' ' : 'a' + Below(26), 1 | AltDown);
        break;
    default:   // a system menu asked for by a right click on the caption
        ok &= Post(clock, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(clock), -1);
        break;
    }
    ok &= Post(clock, WM_KEYDOWN, VK_ESCAPE, escapeData);
    ok &= Post(clock, WM_KEYDOWN, VK_ESCAPE, escapeData);
    ok &= Post(clock, WM_LBUTTONUP, 0, 0);
    ok &= Post(clock, WM_CANCELMODE, 0, 0);
    return ok;
}

static int32_t PostActivation()
{
    static const WPARAM States[] = {WA_INACTIVE, WA_ACTIVE, WA_CLICKACTIVE};
    int32_t index;
    LPARAM other = Below(2) == 0 ? 0 : reinterpret_cast<LPARAM>(AnyBar(&index));
    if (Below(2) == 0)
        return Post(Target.Clock, WM_ACTIVATE, MAKEWPARAM(States[Below(3)], Below(2)), other);
    HWND window = Below(4) == 0 ? AnyBar(&index) : Target.Clock;
    return Post(window, WM_NCACTIVATE, Below(2), Below(4) == 0 ? -1 : 0);
}

// Every scroll code in turn, SB_LINEUP to SB_ENDSCROLL, for horizontal and vertical.
static int32_t PostScroll(uint32_t turn)
{
    int32_t index;
    HWND bar = AnyBar(&index);
    UINT message = (turn / 9) % 2 == 0 ? WM_VSCROLL : WM_HSCROLL;
    WPARAM code = turn % 9;
    WPARAM position = Below(2) == 0 ? Below(11) : Below(0x10000);
    LPARAM source = Below(8) == 0 ? 0 : reinterpret_cast<LPARAM>(bar);
    HWND window = Below(6) == 0 ? bar : Target.Clock;
    return Post(window, message, MAKEWPARAM(code, position), source);
}

// Timer messages with lParam 0: a nonzero lParam would be called as a timer procedure.
static int32_t PostTimer()
{
    int32_t index;
    HWND window = Below(2) == 0 ? Target.Clock : AnyBar(&index);
    return Post(window, WM_TIMER, Below(4) == 0 ? Below(4) : Below(0x10000), 0);
}

static int32_t PostPrivate()
{
    int32_t index;
    HWND window = Below(2) == 0 ? Target.Clock : AnyBar(&index);
    UINT message = Below(4) == 0   ? WM_USER + Below(8)
                   : Below(2) == 0 ? WM_USER + Below(0x8000 - WM_USER)
                                   : WM_APP + Below(0x4000);
    return Post(window, message, NextDraw(), static_cast<LPARAM>(NextDraw()));
}

static int32_t PostOther()
{
    if (Below(4) == 0)
        return Post(0, WM_QUIT, Below(256), 0);   // to the thread: ends nothing
    if (Below(3) == 0)
        return Post(Target.Clock, WM_QUIT, Below(256), 0);
    return Post(Target.Clock, WM_NULL, NextDraw(), 0);
}

// One draw of the storm; a few messages at most.
static int32_t PostOneDraw(uint32_t* scrollTurn)
{
    uint32_t draw = Below(100);
    if (draw < 28)
        return PostMouse();
    if (draw < 56)
        return PostKeyboard();
    if (draw < 63)
        return PostCommand();
    if (draw < 67)
        return PostSystemCommand();
    if (draw < 69)
        return PostEpisode();
    if (draw < 74)
        return PostActivation();
    if (draw < 84)
        return PostScroll((*scrollTurn)++);
    if (draw < 89)
        return PostTimer();
    if (draw < 97)
        return PostPrivate();
    return PostOther();
}

// ---- pacing

// A batch takes as long as the machine makes it, so its deadline runs from the last sign that
// the clock takes messages: progress fences, WM_SETREDRAW posted every ProgressFenceMessages messages
// to the fence window of the clock's thread (a window the storm never aims at), each one
// setting the style bit WS_VISIBLE that the one before cleared. Only a clock that stopped
// taking messages goes HungMilliseconds without passing one.
static HWND ProgressFence = 0;
static int32_t ProgressFenceVisible = 0;
static int32_t ProgressFencesPosted = 0;
static int32_t LastProgressFenceSeen = 0;
static LONGLONG LastProgress = 0;

static int32_t PostProgressFence()
{
    if (ProgressFence == 0)
        return 1;
    ProgressFenceVisible = !ProgressFenceVisible;
    ProgressFencesPosted++;
    return PostUncounted(ProgressFence, WM_SETREDRAW, ProgressFenceVisible, 0);
}

// 1 while the clock has shown a sign of taking messages within the deadline.
static int32_t StillTakingMessages(const void*)
{
    LONGLONG now = CounterNow();
    if (ProgressFence != 0 && IsStyleVisible(ProgressFence) != LastProgressFenceSeen) {
        LastProgressFenceSeen = !LastProgressFenceSeen;
        LastProgress = now;
    }
    return IsWindow(Target.Clock) && CounterMilliseconds(LastProgress, now) <= HungMilliseconds;
}

// The drain fence is the first bar, not the fence window of the clock's thread: the batch
// leaves the bar visible, and the drain fence's WM_SETREDRAW FALSE, posted last and counted among the
// storm's messages (the replay's batches are cut by that count), takes WS_VISIBLE away from its
// style once everything before it has been handled; it serves a clock without a fence window
// too, and waits as long as the progress fences show the clock taking messages.
static int32_t WaitForQueueDrained()
{
    HWND drainFence = Target.Bars[0];
    if (!Post(drainFence, WM_SETREDRAW, FALSE, 0) || !WaitForStyleVisible(drainFence, 0, StillTakingMessages, 0))
        return 0;
    if (!Post(drainFence, WM_SETREDRAW, TRUE, 0) || !WaitForStyleVisible(drainFence, 1, StillTakingMessages, 0))
        return 0;
    RedrawWindow(drainFence, NULL, NULL, RDW_INVALIDATE | RDW_FRAME);
    return 1;
}

// ---- the run

static int32_t CollectTarget(HWND clock)
{
    Target.Clock = clock;
    Target.Thread = GetWindowThreadProcessId(clock, NULL);
    GetClientRect(clock, &Target.ClockClient);
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++) {
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++) {
            int32_t index = (digit - 1) * ExpectedSegments + segment - 1;
            Target.Bars[index] = GetDlgItem(clock, ExpectedBarId(digit, segment));
            if (Target.Bars[index] == 0)
                return 0;
            GetClientRect(Target.Bars[index], &Target.BarClients[index]);
        }
    }
    return 1;
}

// The platform's loops that a storm can open: none may be left running.
static void CheckNoLoopLeft()
{
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    if (!GetGUIThreadInfo(Target.Thread, &gui)) {
        Fail("the clock's thread state cannot be read");
        return;
    }
    DWORD loops = GUI_INMENUMODE | GUI_INMOVESIZE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE;
    if ((gui.flags & loops) != 0 || gui.hwndCapture != 0 || gui.hwndMenuOwner != 0 || gui.hwndMoveSize != 0) {
        char what[160];
        std::snprintf(what, sizeof what,
                      "a loop is still open in the clock (flags 0x%lx, capture %p, menu %p, move %p)", gui.flags,
                      static_cast<void*>(gui.hwndCapture), static_cast<void*>(gui.hwndMenuOwner),
                      static_cast<void*>(gui.hwndMoveSize));
        Fail(what);
    }
}

static void CheckAfterStorm(const ClockReading& before, const RECT& windowBefore)
{
    CheckNoLoopLeft();
    ClockReading after;
    if (!WaitForShownTime(Target.Clock, HungMilliseconds, &after)) {
        PrintReading("after", after);
        Fail("the clock did not show the local time after the storm, in the time only a hung clock takes");
    }
    // The bars that the time may have lit from the reading before the storm, which showed the
    // local time, to this one, one second more on both sides.
    int32_t everLit[ExpectedDigits + 1][ExpectedSegments + 1] = {};
    MarkLitSeconds(before.LocalBefore, after.LocalAfter, 1, everLit);
    char problem[160];
    if (FindBarProblem(after, problem, sizeof problem))
        Fail(problem);
    for (int32_t digit = 1; digit <= ExpectedDigits; digit++) {
        for (int32_t segment = 1; segment <= ExpectedSegments; segment++) {
            const BarReading& was = before.Bars[digit][segment];
            const BarReading& now = after.Bars[digit][segment];
            if (!everLit[digit][segment] && now.Position != was.Position) {
                std::snprintf(problem, sizeof problem, "dark bar %d moved from %d to %d", ExpectedBarId(digit, segment),
                              was.Position, now.Position);
                Fail(problem);
            }
        }
    }
    // Still running: the lit thumbs move.
    WatchGoal moving = {};
    moving.Positions = 2;
    ClockReading later;
    if (!WaitForGoal(Target.Clock, moving, HungMilliseconds, &later)) {
        PrintReading("last", later);
        Fail("no lit thumb was seen at two places after the storm, in the time only a hung clock takes");
    }
    RECT windowAfter;
    GetWindowRect(Target.Clock, &windowAfter);
    if (!EqualRect(&windowAfter, &windowBefore) || IsIconic(Target.Clock) || IsZoomed(Target.Clock)) {
        std::snprintf(problem, sizeof problem,
                      "the window is at %ld,%ld-%ld,%ld (was %ld,%ld-%ld,%ld), iconic %d, zoomed %d", windowAfter.left,
                      windowAfter.top, windowAfter.right, windowAfter.bottom, windowBefore.left, windowBefore.top,
                      windowBefore.right, windowBefore.bottom, IsIconic(Target.Clock) ? 1 : 0,
                      IsZoomed(Target.Clock) ? 1 : 0);
        Fail(problem);
    }
}

// What the storm leaves behind on purpose: a button still down, a window minimised or
// maximised, the window told it is inactive. Taken back the way a user would.
static int32_t PostTidyUp()
{
    int32_t ok = 1;
    LPARAM escapeData = 1 | static_cast<LPARAM>(MapVirtualKeyA(VK_ESCAPE, MAPVK_VK_TO_VSC) << 16);
    for (int32_t round = 0; round < 4; round++) {
        ok &= Post(Target.Clock, WM_LBUTTONUP, 0, 0);
        ok &= Post(Target.Clock, WM_KEYDOWN, VK_ESCAPE, escapeData);
        ok &= Post(Target.Clock, WM_CANCELMODE, 0, 0);
    }
    // A bar that took the capture on a button press lets go on a release or a cancel of its own.
    for (int32_t index = 0; index < ObservedBars; index++) {
        ok &= Post(Target.Bars[index], WM_LBUTTONUP, 0, 0);
        ok &= Post(Target.Bars[index], WM_CANCELMODE, 0, 0);
    }
    ok &= Post(Target.Clock, WM_SYSCOMMAND, SC_RESTORE, 0);
    ok &= Post(Target.Clock, WM_SYSCOMMAND, SC_RESTORE, 0);
    ok &= Post(Target.Clock, WM_NCACTIVATE, TRUE, 0);
    ok &= Post(Target.Clock, WM_ACTIVATE, WA_ACTIVE, 0);
    return ok;
}

int main(int argc, char** argv)
{
    std::setvbuf(stdout, NULL, _IONBF, 0);
    if (argc < 2) {
        std::fprintf(stderr, "usage: InputStorm PROGRAM [MESSAGES [REPLAYNUMBER]]\n");
        return 2;
    }
    int32_t messages = argc > 2 ? std::atoi(argv[2]) : DefaultMessages;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    ReplayNumber = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], NULL, 0))
                            : static_cast<uint32_t>(now.QuadPart * 2654435761u) ^ (GetCurrentProcessId() << 16);
    StormState = ReplayNumber;
    std::printf("storm: replay number %lu, %d messages\n", static_cast<unsigned long>(ReplayNumber), messages);

    PROCESS_INFORMATION clockProcess;
    if (!StartClock(argv[1], 0, &clockProcess)) {
        std::printf("FAIL cannot start %s\n", argv[1]);
        return 1;
    }
    HWND clock = WaitForClockWindow(clockProcess.dwProcessId, HungMilliseconds);
    ClockReading before;
    if (clock == 0 || !CollectTarget(clock))
        Fail("the clock's window with its 42 bars did not appear");
    else if (!WaitForShownTime(clock, HungMilliseconds, &before)) {
        PrintReading("last", before);
        Fail("the clock did not show the local time before the storm, in the time only a hung clock takes");
    }

    if (Failures == 0) {
        RECT windowBefore;
        GetWindowRect(clock, &windowBefore);
        ProgressFence = FindFenceWindow(Target.Thread);
        // Without a window for progress fences, the queue is drained as often as they would come.
        int32_t batchSize = ProgressFence != 0 ? BatchSize : ProgressFenceMessages;
        if (ProgressFence == 0)
            std::printf("storm: no window for progress fences; batches of %d messages\n", batchSize);
        else
            LastProgressFenceSeen = ProgressFenceVisible = IsStyleVisible(ProgressFence);
        DWORD startTicks = GetTickCount();
        uint32_t scrollTurn = 0;
        int32_t alive = 1;
        while (alive && PostedCount < messages) {
            int32_t batchEnd = PostedCount + batchSize;
            int32_t nextFence = PostedCount + ProgressFenceMessages;
            LastProgress = CounterNow();
            while (alive && PostedCount < batchEnd && PostedCount < messages) {
                alive = PostOneDraw(&scrollTurn);
                if (alive && PostedCount >= nextFence) {
                    alive = PostProgressFence();
                    nextFence += ProgressFenceMessages;
                }
            }
            alive = alive && WaitForQueueDrained();
            if (alive && PostedCount % 10000 < batchSize && PostedCount < messages)
                std::printf("storm: %d messages handled after %lu ms\n", PostedCount,
                            static_cast<unsigned long>(GetTickCount() - startTicks));
        }
        LastProgress = CounterNow();
        alive = alive && PostTidyUp() && WaitForQueueDrained();
        // The progress fences' window as it was.
        if (alive && ProgressFence != 0 && ProgressFenceVisible != 0)
            alive = PostProgressFence() && WaitForQueueDrained();
        std::printf("storm: %d messages posted in %lu ms (and %d progress fences), %d posts retried\n", PostedCount,
                    static_cast<unsigned long>(GetTickCount() - startTicks), ProgressFencesPosted, RetriedPosts);
        if (!alive) {
            DWORD code = STILL_ACTIVE;
            GetExitCodeProcess(clockProcess.hProcess, &code);
            std::printf("FAIL the clock stopped taking messages after %d (process %s, exit code %lu)\n", PostedCount,
                        code == STILL_ACTIVE ? "still running" : "ended", code);
            Failures++;
        } else {
            CheckAfterStorm(before, windowBefore);
        }
    }

    DWORD exitCode = STILL_ACTIVE;
    if (Failures == 0) {
        if (!CloseClock(clock, clockProcess.hProcess, HungMilliseconds, &exitCode))
            Fail("SC_CLOSE did not end the clock");
        else if (exitCode != 0)
            Fail("the clock ended with an exit code other than 0");
    }
    if (exitCode == STILL_ACTIVE) {
        TerminateProcess(clockProcess.hProcess, 99);
        WaitForSingleObject(clockProcess.hProcess, HungMilliseconds);
    }
    StopReaders();
    if (Failures != 0) {
        std::printf("FAIL storm with replay number %lu; replay it with: InputStorm %s %d %lu\n",
                    static_cast<unsigned long>(ReplayNumber), argv[1], messages,
                    static_cast<unsigned long>(ReplayNumber));
        return 1;
    }
    std::printf("ok: the clock shows the time, its bars keep their rules and it closed with exit code 0\n");
    return 0;
}
