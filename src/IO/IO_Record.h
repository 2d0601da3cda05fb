// Input recording and playback ("-record" and "-playback"): every step's
// game-side keyboard and mouse state as one 3,034-byte little-endian record,
// a file being a plain sequence of records without header. A recorded run
// played back reproduces the same key and mouse state step by step.
#pragma once

#include <cstdint>

constexpr int32_t INPUT_RECORD_FRAME_SIZE = 3034;

// The game side as one step record, and back. Reading sets both copies of
// device 0's window position, recomputes the shared string length and reads
// every flag byte as 0 or 1.
void InputRecord_Encode(uint8_t* frame);
void InputRecord_Decode(const uint8_t* frame);

// Opens the file for the run ("rb" for playback, which switches recording
// off; "w+b" for recording, replacing the file), closing any file open
// before. A file that cannot be opened leaves the mode on with no file, so
// that reads and writes do nothing; the runner log says why.
void Input_OpenRecordFile(const char* path, bool playback);
void Input_CloseRecordFile();
bool Input_IsRecording();
bool Input_IsPlayingBack();

// One step from the file into the game side; nothing once the file has
// ended (a damaged last record ends it too, with a runner-log message).
void Input_ReadRecordedStep();
// One step from the game side into the file, flushed at once.
void Input_WriteRecordedStep();
