// The clock's message pump as seen from outside: a pump step that finds no message in the
// queue sleeps this long before the next pass, written out here independently of the
// program's own constant. Between two steps that answer the messages sent to the clock lies at
// least one such sleep, unless the first step took a posted message from the queue.
#pragma once

enum { ExpectedPumpSleepMilliseconds = 10 };
