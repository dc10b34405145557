// How a test program runs its GoogleTest tests and ends: every test program's main ends with
// RunAllTestsAlone (TestMain.cpp is the main of those that need nothing before it).
#pragma once
#include <cstdint>

// RUN_ALL_TESTS's result. Under Windows the tests run on a thread of their own, and the result
// comes once every other thread of the process has ended: a thread still alive when the
// program ends can take the program down under Wine after it has printed its result, and
// GoogleTest starts one (the watcher of the first thread that uses a per-thread value:
// SCOPED_TRACE, a failure), which ends only after the thread it watches. A thread that has
// not ended after a deadline only a hung thread reaches is named, and the result is 1.
int32_t RunAllTestsAlone();
