// Music through the media-control player: one MP3 file at a time, opened
// under the alias "MediaFile<n>" (n grows with every file and returns to 0
// when a playing or paused music is stopped). The legacy sound system plays
// its music (MP3, and MIDI from an MP3 of the same name) through these.
#pragma once

// Opens and plays a file (a name not starting with a slash or backslash is
// in the game's folder) at the current music volume.
void MP3_Play(const char* fileName, bool loop);
// Stops and closes the music while it plays or is paused.
void MP3_Stop();
// Volume 1.0 is full; applied only while a music is open.
void MP3_SetVolume(float volume);
bool MP3_IsPlaying();
// Playing or paused.
bool MP3_IsActive();
// The alias number of the current music (0 for none).
int MP3_AliasNumber();
