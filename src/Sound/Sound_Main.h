// The legacy sound system's sound table: one SoundAsset per sound of the
// "SOND" chunk (when the options do not choose the audio engine) or added at
// run time, and the per-frame sound tick of both systems. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SoundAsset {
    int32_t kind = -1;           // 0, 2 samples; 1, 3 music
    std::string extension;       // with its dot
    std::string fileName;
    std::vector<uint8_t> file;   // a file added at run time
    bool preload = true;
    int32_t effects = 0;
    double volume = 1.0;
    double pan = 0.0;
    int32_t handle = -1;         // slot index, -1 while not loaded
    const uint8_t* waveData = nullptr; // the audio entry (byte count, then bytes), checked to fit
    int32_t waveIndex = 0;

    void Reset();
    void Discard();
    void Restore();
    void Preload();
    // Loads a file from the save area or the game folder; false when missing.
    bool LoadFile(const char* file, int32_t kind, bool preload);
};

bool Sound_Init(uint8_t* payload, uint32_t length, uint8_t* block);
bool Wave_Init(uint8_t* payload, uint32_t length, uint8_t* block);

// The prepare step: the hardware opened, the slots emptied, the audio engine
// started, the preloaded sounds loaded and the audio engine's sounds prepared.
bool Sound_Prepare();
void Sound_PreloadAll();
int32_t SoundGetHardwareHandle(SoundAsset* sound);

int32_t Sound_Add(const char* file, int32_t kind, bool preload);
bool Sound_Replace(int32_t index, const char* file, int32_t kind, bool preload);
bool Sound_Delete(int32_t index);
int32_t Sound_Find(const char* name);
const char* Sound_GetName(int32_t index);
bool Sound_IsValid(int32_t index);
SoundAsset* Sound_ByIndex(int32_t index);
int32_t Sound_Count();
void Sound_StopAll();

// Before the chunks are read, and at shutdown.
void Sound_Clear();

// Once a frame: the legacy tick, then the audio engine's.
void SoundTick();
// End of a pass: the hardware closed (the audio engine shut down with it).
void Sound_Quit();
