// CD audio on the media-control device "cdaudio", reached by the cd_*
// built-ins. Errors of the device are ignored: a missing drive or disc makes
// the queries answer 0 or false and the commands do nothing. Times are in
// milliseconds.
#pragma once

#include <cstdint>
#include <string>

void CD_Init();
bool CD_Present();
int32_t CD_Number();
bool CD_Playing();
// Paused or stopped.
bool CD_Paused();
int32_t CD_Track();
int32_t CD_Length();
int32_t CD_TrackLength(int32_t track);
int32_t CD_Position();
int32_t CD_TrackPosition();
void CD_Play(int32_t first, int32_t last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int32_t milliseconds);
void CD_SetTrackPosition(int32_t milliseconds);
void CD_OpenDoor();
void CD_CloseDoor();

// MCI_command: the reply to one media-control command (empty on failure).
std::string MCI_Command(const char* command);
