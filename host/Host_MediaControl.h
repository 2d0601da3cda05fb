// Media-control command strings, as the runner sends them for music and CD
// audio. A music file is opened under an alias ("open \"<path>\" type
// mpegvideo alias <name>"), decoded with libmpg123 and played on an OpenAL
// source of its own; it answers "set", "play [repeat]", "pause", "resume",
// "seek ... to start", "stop", "close", "setaudio ... volume to <0..1000>"
// and "status ... mode". This machine has no CD drive: every command to
// "cdaudio" fails as one to a missing drive does. Any other command is not
// understood and fails. Main thread only; the OpenAL context must be current.
#pragma once

#include <cstdint>

enum : uint32_t {
    MCI_OK = 0,
    MCI_ERROR_UNKNOWN_COMMAND = 1,
    MCI_ERROR_UNKNOWN_ALIAS = 2,
    MCI_ERROR_NO_CD_DRIVE = 3,
    MCI_ERROR_CANNOT_OPEN_FILE = 4,
    MCI_ERROR_BAD_ARGUMENT = 5,
    MCI_ERROR_ALIAS_IN_USE = 6,
    MCI_ERROR_NO_AUDIO_DEVICE = 7,
};

// Carries out one command; the answer text (at most replySize - 1 bytes)
// goes into `reply` when one is given. 0 on success, else an error code.
uint32_t Host_MciSendString(const char* command, char* reply, uint32_t replySize);
// The text of an error code.
void Host_MciGetErrorString(uint32_t error, char* text, uint32_t size);
// Every open music file closed (the sound system's shutdown).
void Host_MciCloseAll();
