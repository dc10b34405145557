// A pass of the main loop as the tests expect it, written out here independently of the
// program's own constant: each bar's requests, one reading of the clock, and one step of the
// message pump, which sleeps this many milliseconds when the queue is empty. Seen from outside:
// between two pump steps that answer the messages sent to the clock lies at least that sleep,
// unless the first step took a posted message from the queue (the observer's ShownWhole).
#pragma once

enum { ExpectedPumpSleep = 10 };
