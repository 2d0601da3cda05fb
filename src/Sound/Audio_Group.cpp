/*
 * Loads and unloads audio groups by moving a record through unloaded, loading, loaded and
 * unloading. AudioGroup_StartLoad reads and checks the file on the calling thread, then a loader
 * thread prepares the sounds and reports through the progress counters. AudioGroup_Tick ends both
 * transitions once the loader or the last voice has finished. The table must exist and
 * AudioGroup_SetUpMembers must have run before a load, because a group without counted members is
 * refused.
 */
#include "Sound/Audio_Group.h"

#include "Platform/Console.h"
#include "IO/IO_Async.h"
#include "Option/Option_RunnerState.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Sound.h"
#include "Support/Support_DataFile.h"
#include "Support/Support_DsPool.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Header of a group file: container tag and length, then the audio chunk's
// tag and length; the chunk body follows.
constexpr size_t kChunkTagAt = 8;
constexpr size_t kChunkLengthAt = 12;
constexpr size_t kChunkBodyAt = 16;

// A group's index is its place here. The records sit behind pointers, so the address handed to a
// loader thread stays valid while the table grows.
std::vector<std::unique_ptr<AudioGroup>> s_groups;

const char* StateName(AudioGroupState state)
{
    switch (state) {
    case AudioGroupState::Unloaded: return "Unloaded";
    case AudioGroupState::Loading: return "Loading...";
    case AudioGroupState::Loaded: return "Loaded";
    case AudioGroupState::Unloading: return "Unloading...";
    }
    return "";
}

void SetState(AudioGroup& g, AudioGroupState state)
{
    g.state = state;
    g_runnerConsole->Output("Audio group %d -> %s\n", g.index, StateName(state));
}

// An empty file reads as success with an empty vector; WellFormed turns it down afterwards.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A group file whose audio chunk is tagged "AUDO" at byte 8 with a length
// that is not 0 and fits the file.
bool WellFormed(const std::vector<uint8_t>& file)
{
    // The size test comes first so that bytes 8 to 15 exist before they are read, and so that the
    // subtraction below cannot wrap. A 100-byte file may declare at most 84 body bytes.
    if (file.size() < kChunkBodyAt || std::memcmp(file.data() + kChunkTagAt, "AUDO", 4) != 0) return false;
    const uint32_t length = DataFile_LoadU32(file.data() + kChunkLengthAt);
    return length != 0 && length <= file.size() - kChunkBodyAt;
}

int LoaderRoutine(Thread* thread)
{
    Audio_PrepareGroupSounds(static_cast<AudioGroup*>(thread->m_userData)->index);
    return 0;
}

// The loader has ended (or never ran).
bool LoaderDone(const AudioGroup& g)
{
    return g.loader == nullptr || g.loader->m_running.load() == 0;
}

// Blocks until the thread ends. The joinable test makes a repeated call do nothing, since a thread
// can be joined just once.
void WaitForLoader(AudioGroup& g)
{
    if (g.loader != nullptr && g.loader->m_handle.joinable()) g.loader->Wait();
}

// An unloaded group keeps no buffer and no pointer into its freed file.
void ReleaseMembers(AudioGroup& g)
{
    for (AudioSound* s : g.members) {
        s->ReleaseBuffer();
        s->data = nullptr;
        s->oggImage = nullptr;
        s->oggImageSize = 0;
    }
    // clear keeps the capacity, so shrink_to_fit asks for the memory back.
    g.file.clear();
    g.file.shrink_to_fit();
}

} // namespace

void AudioGroup_CreateTable(int32_t count)
{
    AudioGroup_Destroy();
    for (int32_t i = 0; i < count; ++i) {
        s_groups.push_back(std::make_unique<AudioGroup>());
        s_groups.back()->index = i;
    }
}

void AudioGroup_SetName(int32_t group, const char* name)
{
    if (AudioGroup* g = AudioGroup_Get(group)) g->name = name != nullptr ? name : "";
}

void AudioGroup_SetUpMembers()
{
    for (auto& g : s_groups) {
        g->memberCount = 0;
        g->members.clear();
    }
    // Empty sound slots and group ids outside the table are passed over. The lists hold plain
    // pointers, so they are good just as long as the sounds in g_AudioAssets live.
    for (auto& s : g_AudioAssets)
        if (AudioGroup* g = s ? AudioGroup_Get(s->groupId) : nullptr) ++g->memberCount;
    for (auto& s : g_AudioAssets) {
        AudioGroup* g = s ? AudioGroup_Get(s->groupId) : nullptr;
        if (g != nullptr && int32_t(g->members.size()) < g->memberCount) g->members.push_back(s.get());
    }
}

int32_t AudioGroup_Count()
{
    return int32_t(s_groups.size());
}

AudioGroup* AudioGroup_Get(int32_t group)
{
    return group >= 0 && size_t(group) < s_groups.size() ? s_groups[size_t(group)].get() : nullptr;
}

// A group that is unloading already counts as not loaded, so the play calls start nothing new
// while AudioGroup_Tick waits for it to fall silent.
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

int32_t AudioGroup_Progress(int32_t group)
{
    if (group == 0) return 100;
    AudioGroup* g = AudioGroup_Get(group);
    if (g == nullptr) return 0;
    if (g->state == AudioGroupState::Loaded) return 100;
    if (g->state != AudioGroupState::Loading) return 0;
    // The loader thread writes this value while the main thread reads it.
    g->progressMutex.Lock();
    const int32_t progress = g->progress;
    g->progressMutex.Unlock();
    return progress;
}

bool AudioGroup_StartLoad(int32_t group)
{
    AudioGroup* g = group != 0 ? AudioGroup_Get(group) : nullptr;
    if (g == nullptr || g->memberCount == 0 || g->state != AudioGroupState::Unloaded) return false;
    char name[128];
    std::snprintf(name, sizeof name, "audiogroup%d.dat", group);
    if (!ReadWhole(Runner_GameFolder() + name, g->file)) {
        g_runnerConsole->Output("Failed to load %s\n", name);
        return false;
    }
    if (!WellFormed(g->file)) {
        g_runnerConsole->Output("Format error loading %s\n", name);
        ReleaseMembers(*g);
        return false;
    }
    SetState(*g, AudioGroupState::Loading);
    g->prepared = 0;
    g->progress = 0;
    const uint32_t length = DataFile_LoadU32(g->file.data() + kChunkLengthAt);
    // From here on the file buffer must keep its address, because member sounds point into it
    // until ReleaseMembers clears them.
    Audio_WAVs(g->file.data() + kChunkBodyAt, length, g->file.data(), g->file.size(), group);
    // The previous load's loader has ended (the group was loaded since);
    // joining it lets the record start again.
    WaitForLoader(*g);
    if (g->loader == nullptr) g->loader = std::make_unique<Thread>();
    if (!g->loader->Start(LoaderRoutine, g)) {
        // A loader that cannot start must not count as a finished load.
        g_runnerConsole->Output("Failed to load %s\n", name);
        ReleaseMembers(*g);
        SetState(*g, AudioGroupState::Unloaded);
        return false;
    }
    return true;
}

bool AudioGroup_StartUnload(int32_t group)
{
    AudioGroup* g = group != 0 ? AudioGroup_Get(group) : nullptr;
    if (g == nullptr || g->state != AudioGroupState::Loaded) return false;
    // The stop that follows is deferred, so the file stays until AudioGroup_Tick finds no active
    // voice of the group.
    SetState(*g, AudioGroupState::Unloading);
    Audio_StopGroup(group);
    return true;
}

void AudioGroup_AdvanceProgress(int32_t group)
{
    AudioGroup* g = AudioGroup_Get(group);
    // A group without members would divide by zero below.
    if (g == nullptr || g->memberCount == 0) return;
    ++g->prepared;
    g->progressMutex.Lock();
    // Multiplying before dividing keeps the integer result useful: with 3 members the steps are
    // 33, 66 and 100.
    g->progress = g->prepared * 100 / g->memberCount;
    g->progressMutex.Unlock();
}

void AudioGroup_Tick()
{
    // Starts at 1 because group 0 has no file of its own to load or free.
    for (size_t i = 1; i < s_groups.size(); ++i) {
        AudioGroup& g = *s_groups[i];
        if (g.state == AudioGroupState::Unloading && Audio_GroupIdle(g.index)) {
            ReleaseMembers(g);
            SetState(g, AudioGroupState::Unloaded);
        } else if (g.state == AudioGroupState::Loading && LoaderDone(g)) {
            WaitForLoader(g);
            // The state changes before the event is queued, so a handler that asks finds the group
            // loaded.
            SetState(g, AudioGroupState::Loaded);
            AsyncResult_Queue(CreateDsMap({{"type", 0, "audiogroup_load"}, {"group_id", double(g.index), nullptr}}),
                              72);
        }
    }
}

void AudioGroup_Destroy()
{
    // Loaders hold raw pointers to these records, so they are joined before the records go.
    for (auto& g : s_groups) WaitForLoader(*g);
    s_groups.clear();
}
