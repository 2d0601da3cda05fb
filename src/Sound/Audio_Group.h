// The audio-group table named by the "AGRP" chunk. Group 0 is the game data
// itself and always counts as loaded; the other groups' sounds lie in their
// own files and are refused by the play routines until their group is loaded.
#pragma once

#include <cstdint>
#include <string>

enum class AudioGroupState : int32_t { Unloaded = 0, Loading = 1, Loaded = 2, Unloading = 3 };

struct AudioGroup {
    AudioGroupState state = AudioGroupState::Unloaded;
    int32_t index = 0;
    std::string name;
};

// Makes `count` groups, all unloaded, each with its index.
void AudioGroup_CreateTable(int32_t count);
void AudioGroup_SetName(int32_t group, const char* name);
int32_t AudioGroup_Count();
AudioGroup* AudioGroup_Get(int32_t group);
// True for group 0 and for a loaded group.
bool AudioGroup_IsLoaded(int32_t group);
// "<undefined>" for an index outside the table.
const char* AudioGroup_Name(int32_t group);
void AudioGroup_Destroy();
