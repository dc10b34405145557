// The one place that takes messages from the thread's queue.
#pragma once
#include <cstdint>

// Hands at most one queued message to the active dialog's keyboard interface or to its
// window; sleeps the given time only when the queue is empty. Returns OpenDialogCount.
int32_t PumpStep(int32_t milliseconds);
