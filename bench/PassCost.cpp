// What the requests of one main-loop pass cost on this machine, and what finding each bar
// with GetDlgItem first adds to them, as the clock must. In a dialog with the clock's 42
// visible bars it runs passes like the clock's (the requests for the current local time,
// then one message or a 10 ms sleep), alternately sending to kept handles and looking each
// bar up before its request, so both kinds meet the same conditions pass by pass.
//
// Its first line of input names the Linux file with this thread's CPU time in ns (the
// driver finds the process and sends Z:\proc\PID\task\PID\schedstat); it is read before
// and after the requests of every pass. Prints the medians per pass:
//   requests kept|lookup CPU_US WALL_US REQUESTS   the requests of one pass
//   rest kept|lookup WALL_US                       the rest of it: time, queue, sleep
//   sleep WALL_US                                  what Sleep(10) takes
//   passes COUNT                                   passes of each kind
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BareBarLayout.h"
#include "bench/BareWindow.h"

enum { PassesEach = 200, Warmup = 20 };

static LARGE_INTEGER Frequency;
static HWND Dialog = 0;
static HANDLE CpuFile = INVALID_HANDLE_VALUE;

static double WallMicros()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1e6 / static_cast<double>(Frequency.QuadPart);
}

// The thread's CPU time so far: the file is opened once and read again from its start. The
// path names the thread itself, since Wine opens files in the wineserver's process.
static double CpuMicros()
{
    char text[128] = "";
    DWORD got = 0;
    OVERLAPPED start = {};
    if (!ReadFile(CpuFile, text, sizeof text - 1, &got, &start))
        return 0;
    text[got] = 0;
    return std::strtod(text, NULL) / 1000.0;
}

static INT_PTR CALLBACK PassCostProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

static double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int main()
{
    char path[MAX_PATH] = "";
    if (std::fgets(path, sizeof path, stdin) != 0)
        path[std::strcspn(path, "\r\n")] = 0;
    CpuFile = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (CpuFile == INVALID_HANDLE_VALUE) {
        std::printf("error cannot read %s\n", path);
        return 1;
    }
    QueryPerformanceFrequency(&Frequency);
    Dialog = CreateBareDialog("Pass cost", PassCostProc);
    if (Dialog == 0)
        return 1;
    StartBareBars(Dialog);

    std::vector<double> cpu[2], wall[2], rest[2], requests[2], sleeps;
    for (int32_t pass = 0; pass < Warmup + 2 * PassesEach; pass++) {
        // The first passes paint a newly shown window and are left out.
        int32_t counted = pass >= Warmup;
        int32_t lookUp = pass % 2;
        double cpuBefore = CpuMicros();
        double start = WallMicros();
        int32_t sent = SendBareRequests(Dialog, lookUp);
        double sentAt = WallMicros();
        double cpuAfter = CpuMicros();
        LightBareBars();
        MSG message;
        if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            double sleepStart = WallMicros();
            Sleep(10);
            if (counted)
                sleeps.push_back(WallMicros() - sleepStart);
        }
        if (!counted)
            continue;
        cpu[lookUp].push_back(cpuAfter - cpuBefore);
        wall[lookUp].push_back(sentAt - start);
        rest[lookUp].push_back(WallMicros() - sentAt);
        requests[lookUp].push_back(sent);
    }
    const char* names[2] = {"kept", "lookup"};
    for (int32_t kind = 0; kind < 2; kind++) {
        std::printf("requests %s %.1f %.1f %.1f\n", names[kind], Median(cpu[kind]), Median(wall[kind]),
                    Median(requests[kind]));
        std::printf("rest %s %.1f\n", names[kind], Median(rest[kind]));
    }
    std::printf("sleep %.1f\n", Median(sleeps));
    std::printf("passes %d\n", PassesEach);
    std::fflush(stdout);
    DestroyWindow(Dialog);
    return 0;
}
