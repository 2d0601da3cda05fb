// Crash handling for headless runs: a crash prints one fixed line on standard
// output and ends the process with exit code 1, so test drivers see a plain
// failure instead of a core dump or a hang.
#pragma once

void Host_InstallCrashHandlers();
