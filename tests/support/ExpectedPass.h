// The message pump's sleep in milliseconds when the queue is empty, in the step that ends each
// pass of the main loop, written out here independently of the program's own constant. The loop
// tests build the whole expected pass around it (ExpectedPass, tests/loop/MainLoopTests.cpp); the
// observer's bound on a witness's links is made of it (LinkMilliseconds, tests/observer/ObserverRules.h).
#pragma once

enum { ExpectedPumpSleep = 10 };
