// Music through the media-control player (MP3, and MIDI played from an MP3
// of the same name). The player is not in this build yet: music is silent
// and never reports playing; these do-nothing bodies are replaced when it lands.
#pragma once

inline void MP3_Play(const char*, bool) {}
inline void MP3_Stop() {}
inline void MP3_SetVolume(float) {}
inline bool MP3_IsPlaying()
{
    return false;
}
