// The legacy sound system's hardware layer: OpenAL through freealut, four
// sources per loaded sample, a growable table of slots, and the music that
// goes to the media-control player. SoundHardware::Init opens the one OpenAL
// device and context both sound systems use. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct HardwareSound {
    uint32_t buffer = 0;
    uint32_t sources[4] = {0, 0, 0, 0};
    int32_t next = 0; // the source the next play takes
    float volume = 1.0f;
    float fadeStep = 0.0f;
    int32_t fadeSteps = 0;
    ~HardwareSound();
};

struct SoundSlot {
    bool inUse = false;
    int32_t kind = 0; // 1 is music (never holds a sample)
    std::unique_ptr<HardwareSound> sample;
};

namespace SoundHardware {
// Starts opening the device on a thread of its own, so that it opens while
// the window and graphics device are made; Init waits for it (and opens the
// device itself when this was not called).
void BeginOpen();
void Init();
void Quit();
bool Initialised();
// A sample from a WAV, AU or raw image; null (with a message) when it cannot be read.
std::unique_ptr<HardwareSound> Load(const uint8_t* image, uint32_t size);
void Play(HardwareSound* sound, bool loop);
void Stop(HardwareSound* sound);
bool Playing(const HardwareSound* sound);
void SetVolume(HardwareSound* sound, float target, int32_t milliseconds);
void SetMusicVolume(float target, int32_t milliseconds);
void SetMasterVolume(float volume);
float MasterVolume();
void Tick();
void PlayMP3(const char* name, bool loop);
void PlayMIDI(const char* name, bool loop);
void StopMusic();
const std::string& MusicName();
float MusicVolume();
} // namespace SoundHardware

// Slots: the first free one is reused, else the table grows by one.
int32_t Sound_NewSlot(int32_t kind);
int32_t Sound_SlotFromImage(const uint8_t* entry, int32_t kind);
int32_t Sound_SlotFromBytes(const uint8_t* bytes, uint32_t size, int32_t kind);
SoundSlot* Sound_Slot(int32_t index);
int32_t Sound_SlotCount();
void Sound_ClearSlots();

void Sound_Play(const char* fileName, int32_t slot, bool loop);
void Sound_Stop(const char* fileName, int32_t slot);
bool Sound_IsPlaying(const char* fileName, int32_t slot);
void Sound_SetVolume(int32_t slot, float volume, int32_t milliseconds);
void Sound_SetMasterVolume(float volume);
