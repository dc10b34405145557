// The main loop and its sweep rule.
#pragma once

// One pass: every segment's requests (a lit one advances its sweep), then SampleTime,
// then PumpStep(10).
void MainLoopPass();

// Runs passes while RunFlag is not 0; RunFlag is tested only before each pass.
void RunMainLoop();
