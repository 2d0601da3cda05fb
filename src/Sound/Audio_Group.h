// The audio-group table named by the "AGRP" chunk. Group 0 is the game data
// itself and always counts as loaded; the other groups' sounds lie in their
// own files "audiogroup<n>.dat" beside the game. A load reads the file and
// prepares its sounds on a loader thread; the tick then marks the group
// loaded and posts event 72. The play routines refuse a group's sounds until
// it is loaded.
#pragma once

#include "Platform/Platform_Mutex.h"
#include "Platform/Platform_Thread.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AudioSound;

enum class AudioGroupState : int32_t { Unloaded = 0, Loading = 1, Loaded = 2, Unloading = 3 };

struct AudioGroup {
    AudioGroupState state = AudioGroupState::Unloaded;
    int32_t index = 0;
    int32_t memberCount = 0;          // sounds naming this group, counted at game start
    int32_t prepared = 0;             // members prepared by the current load (loader thread)
    int32_t progress = 0;             // 0 to 100, under progressMutex
    Mutex progressMutex{"AudioGroupProgress"};
    std::vector<uint8_t> file;        // the group file while the group is loaded
    std::string name;
    std::unique_ptr<Thread> loader;   // made on the first load and kept
    std::vector<AudioSound*> members; // in the order of the sound table
};

// Makes `count` groups, all unloaded, each with its index.
void AudioGroup_CreateTable(int32_t count);
void AudioGroup_SetName(int32_t group, const char* name);
// Counts and lists each group's member sounds (the prepare step).
void AudioGroup_SetUpMembers();
int32_t AudioGroup_Count();
AudioGroup* AudioGroup_Get(int32_t group);
// True for group 0 and for a loaded group.
bool AudioGroup_IsLoaded(int32_t group);
// "<undefined>" for an index outside the table.
const char* AudioGroup_Name(int32_t group);
// 100 for group 0 and a loaded group, the loader's progress while loading, else 0.
int32_t AudioGroup_Progress(int32_t group);

// audio_group_load and audio_group_unload: true when the load or the unload has begun.
bool AudioGroup_StartLoad(int32_t group);
bool AudioGroup_StartUnload(int32_t group);
// One more member prepared (the loader thread, once per sound).
void AudioGroup_AdvanceProgress(int32_t group);
// Once a frame from the audio tick: finished loads and unloads completed.
void AudioGroup_Tick();
// Every loader waited for, then every record freed.
void AudioGroup_Destroy();
