#include "Sound/Audio_Group.h"

#include <vector>

namespace {
std::vector<AudioGroup> s_groups;
}

void AudioGroup_CreateTable(int32_t count)
{
    s_groups.assign(size_t(count > 0 ? count : 0), AudioGroup{});
    for (size_t i = 0; i < s_groups.size(); ++i) s_groups[i].index = int32_t(i);
}

void AudioGroup_SetName(int32_t group, const char* name)
{
    if (AudioGroup* g = AudioGroup_Get(group)) g->name = name != nullptr ? name : "";
}

int32_t AudioGroup_Count()
{
    return int32_t(s_groups.size());
}

AudioGroup* AudioGroup_Get(int32_t group)
{
    return group >= 0 && size_t(group) < s_groups.size() ? &s_groups[size_t(group)] : nullptr;
}

bool AudioGroup_IsLoaded(int32_t group)
{
    if (group == 0) return true;
    const AudioGroup* g = AudioGroup_Get(group);
    return g != nullptr && g->state == AudioGroupState::Loaded;
}

const char* AudioGroup_Name(int32_t group)
{
    const AudioGroup* g = AudioGroup_Get(group);
    return g != nullptr ? g->name.c_str() : "<undefined>";
}

void AudioGroup_Destroy()
{
    s_groups.clear();
}
