// The input module's lifetime and its once-per-step update: the snapshot of
// the window side into the game side (or a replayed step), game pads,
// virtual buttons and recording. Main thread only.
#pragma once

// After the window and the graphics exist ("IO Init"): clears the state,
// resets the key map, opens the "-record" or "-playback" file and makes the
// virtual-button table.
void Input_Init();
// End of the run: game pads, the record file, the virtual-button table.
void Input_End();
// The start-up's and the shutdown's names for the two above.
void IO_Init();
void IO_Shutdown();

// Once per step, early in the step: this step's pressed and released flags
// are rebuilt from the window side (or read from the playback file), then the
// game pads, the virtual buttons and the recording follow.
void Input_Update();
// The window side into the game side; its pressed, released and wheel flags
// start over.
void Input_Snapshot();

// Empties the keyboard string and clears the key tables and device 0's
// buttons and wheel on both sides (io_clear, errors, room start, dialogs).
void Input_Clear();

// The window-side pointer slots over the game-side ones; the main loop calls
// it before every frame.
void PointerSlots_Copy();

// Installs the module's services (built-in variables, the error reporter's
// input clearing); called from
// Runner_RegisterModules at the start of every pass.
void IO_RegisterModule();
