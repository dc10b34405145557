// The run that every test program's main ends with (TestRun.h).
#include "tests/support/TestRun.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>

namespace {

enum { ThreadsDeadline = 60000 };

DWORD WINAPI RunTests(LPVOID)
{
    return static_cast<DWORD>(RUN_ALL_TESTS());
}

// Waits for one other thread of this process that still runs; 1 when there was one, 0 when
// this thread is alone, -1 when one had not ended by the deadline (and is named).
int32_t WaitForAnotherThread(DWORD deadline)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "the threads of the test program could not be listed (error %lu)\n", GetLastError());
        return -1;
    }
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    DWORD other = 0;
    for (BOOL found = Thread32First(snapshot, &entry); found && other == 0; found = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId())
            other = entry.th32ThreadID;
    }
    CloseHandle(snapshot);
    if (other == 0)
        return 0;
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, other);
    if (thread == NULL)
        return 1;   // it ended between the list and the question
    DWORD now = GetTickCount();
    DWORD left = static_cast<int32_t>(deadline - now) > 0 ? deadline - now : 0;
    DWORD waited = WaitForSingleObject(thread, left);
    CloseHandle(thread);
    if (waited != WAIT_OBJECT_0) {
        std::fprintf(stderr, "thread %lu of the test program still runs %d s after its tests ended\n", other,
                     ThreadsDeadline / 1000);
        return -1;
    }
    return 1;
}

}   // namespace

int32_t RunAllTestsAlone()
{
    HANDLE tests = CreateThread(NULL, 0, RunTests, NULL, 0, NULL);
    if (tests == NULL) {
        std::fprintf(stderr, "the thread of the tests could not be started (error %lu)\n", GetLastError());
        return 1;
    }
    WaitForSingleObject(tests, INFINITE);
    DWORD result = 1;
    GetExitCodeThread(tests, &result);
    CloseHandle(tests);
    std::fflush(stdout);
    DWORD deadline = GetTickCount() + ThreadsDeadline;
    int32_t waited;
    while ((waited = WaitForAnotherThread(deadline)) == 1) {
    }
    return waited == 0 ? static_cast<int32_t>(result) : 1;
}

#else

int32_t RunAllTestsAlone()
{
    return RUN_ALL_TESTS();
}

#endif
