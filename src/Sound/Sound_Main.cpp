/*
 * Keeps the legacy sounds in a table and ties them to the hardware layer's slots. Sound_Init
 * builds the table from the chunk, Wave_Init then links the sounds to their audio bytes, and
 * Sound_Prepare opens the device and loads the sounds marked for preloading; the others are loaded
 * when their handle is first asked for. An index stays with its sound: deleting leaves a gap and
 * adding appends. Sounds and names lie in two arrays that share these indices.
 */
#include "Sound/Sound_Main.h"

#include "Platform/Console.h"
#include "Support/Support_SaveArea.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_DataFile.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Sound_Chunk.h"
#include "Sound/Sound_Hardware.h"

#include <cstring>
#include <memory>

namespace {

std::vector<std::unique_ptr<SoundAsset>> s_sounds;
// Same length as s_sounds and indexed alike; code that adds to one must add to the other.
std::vector<std::string> s_names;

bool Off()
{
    return !Audio_SoundOn();
}

// The part of a path after its last folder separator, and its extension.
std::string FilePart(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path)
{
    // Searching the file part alone keeps a dot in a folder name out: "v1.2/boom" has no
    // extension.
    const std::string file = FilePart(path);
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? std::string() : file.substr(dot);
}

} // namespace

void SoundAsset::Reset()
{
    kind = -1;
    extension.clear();
    fileName.clear();
    file.clear();
    file.shrink_to_fit();
    volume = 1.0;
    effects = 0;
    pan = 0.0;
    preload = true;
    handle = -1;
}

void SoundAsset::Discard()
{
    handle = -1;
}

void SoundAsset::Restore()
{
    // True when the extension begins with ".mp3". Kind 0 is left out and so loaded as a sample
    // even then.
    if (kind != 0 && extension.rfind(".mp3", 0) == 0) {
        handle = Sound_NewSlot(1);
        return;
    }
    if (kind >= 0 && kind != 3) {
        // Without audio bytes the handle stays as it is, so no slot is used up.
        if (waveData == nullptr && file.empty()) return;
        handle = waveData != nullptr ? Sound_SlotFromImage(waveData, kind)
                                     : Sound_SlotFromBytes(file.data(), uint32_t(file.size()), kind);
    } else if (kind == 3) {
        handle = Sound_NewSlot(1);
    }
    // Effects and pan are not applied by this system.
    if (handle >= 0) Sound_SetVolume(handle, float(volume), 0);
}

void SoundAsset::Preload()
{
    if (preload) Restore();
}

bool SoundAsset::LoadFile(const char* path, int32_t newKind, bool newPreload)
{
    Reset();
    std::string found;
    if ((found = SaveArea_FindExisting(path)).empty()) return false;
    int64_t size = 0;
    uint8_t* bytes = File_ReadWhole(found, &size);
    if (bytes == nullptr) return false;
    file.assign(bytes, bytes + size);
    MemoryManager::Free(bytes);
    extension = ExtensionOf(path);
    fileName = FilePart(path);
    kind = newKind;
    preload = newPreload;
    if (preload) Restore();
    return true;
}

bool Sound_Init(uint8_t* payload, uint32_t length, uint8_t*)
{
    g_runnerConsole->Output("Sound_Init()\n");
    std::vector<std::optional<SoundChunkEntry>> slots;
    if (!SoundChunk_Read(payload, length, slots)) return false;
    s_sounds.clear();
    s_sounds.resize(slots.size());
    s_names.assign(slots.size(), std::string());
    for (size_t i = 0; i < slots.size(); ++i) {
        // An empty slot keeps its null entry, so the later indices still match the data file.
        if (!slots[i]) continue;
        const SoundChunkEntry& e = *slots[i];
        auto s = std::make_unique<SoundAsset>();
        s->kind = e.kind;
        s->extension = e.extension != nullptr ? e.extension : "";
        s->fileName = e.fileName != nullptr ? e.fileName : "";
        s->effects = e.effects;
        s->volume = e.volume;
        s->pan = e.word6;
        s->preload = e.word7 != 0;
        s->waveIndex = e.audioIndex;
        s_sounds[i] = std::move(s);
        s_names[i] = e.name != nullptr ? e.name : "";
    }
    return true;
}

bool Wave_Init(uint8_t* payload, uint32_t length, uint8_t*)
{
    g_runnerConsole->Output("Wave_Init()\n");
    // The list may claim more than it holds: a count of 5 in 12 bytes gives min(5, (12 - 4) / 4) =
    // 2 offsets to use. Under 4 bytes there is no count to read.
    const uint32_t listed = length >= 4 ? std::min(DataFile_LoadU32(payload), (length - 4) / 4) : 0;
    for (auto& s : s_sounds) {
        if (!s) continue;
        s->waveData = nullptr;
        if (s->waveIndex < 0 || uint32_t(s->waveIndex) >= listed) continue;
        const uint32_t at = DataFile_LoadU32(payload + 4 + 4 * size_t(s->waveIndex));
        uint32_t bytes = 0;
        // An entry that does not fit the data leaves the sound without a sample.
        if (at == 0 || !DataFile_InRange(at, 4)) continue;
        bytes = DataFile_LoadU32(g_DataFile.base + at);
        // The sum is made in 64 bits so that an offset near the 32-bit limit cannot wrap round.
        // The pointer kept is that of the byte count, as Sound_SlotFromImage expects.
        if (DataFile_InRange(uint64_t(at) + 4, bytes)) s->waveData = g_DataFile.base + at;
    }
    return true;
}

bool Sound_Prepare()
{
    SoundHardware::Init();
    // Emptied before preloading, which fills the table from index 0 again.
    Sound_ClearSlots();
    Audio_Init();
    Sound_PreloadAll();
    return true;
}

void Sound_PreloadAll()
{
    if (Off()) return;
    for (auto& s : s_sounds)
        if (s) s->Preload();
}

int32_t SoundGetHardwareHandle(SoundAsset* sound)
{
    // A negative handle means not loaded yet, so a sound without preloading is loaded on first
    // use. The result can still be -1 when it has no audio bytes.
    if (sound->handle < 0) sound->Restore();
    return sound->handle;
}

int32_t Sound_Add(const char* file, int32_t kind, bool preload)
{
    auto s = std::make_unique<SoundAsset>();
    if (!s->LoadFile(file, kind, preload)) return -1;
    std::string name = FilePart(file);
    // "sfx/boom.wav" is entered under the name "boom".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    s_sounds.push_back(std::move(s));
    s_names.push_back(name);
    return int32_t(s_sounds.size()) - 1;
}

bool Sound_Replace(int32_t index, const char* file, int32_t kind, bool preload)
{
    // Bounds alone are checked, so an index whose sound was deleted can be filled again.
    if (index < 0 || size_t(index) >= s_sounds.size()) return false;
    auto s = std::make_unique<SoundAsset>();
    const bool loaded = s->LoadFile(file, kind, preload);
    s_sounds[size_t(index)] = std::move(s);
    return loaded;
}

bool Sound_Delete(int32_t index)
{
    if (!Sound_IsValid(index)) return false;
    // The element stays as null, so the indices of other sounds do not shift.
    s_sounds[size_t(index)].reset();
    s_names[size_t(index)].clear();
    return true;
}

int32_t Sound_Find(const char* name)
{
    // The first match wins; gaps are passed over.
    for (size_t i = 0; i < s_names.size(); ++i)
        if (s_sounds[i] && name != nullptr && s_names[i] == name) return int32_t(i);
    return -1;
}

const char* Sound_GetName(int32_t index)
{
    return Sound_IsValid(index) ? s_names[size_t(index)].c_str() : "<undefined>";
}

bool Sound_IsValid(int32_t index)
{
    return index >= 0 && size_t(index) < s_sounds.size() && s_sounds[size_t(index)] != nullptr;
}

SoundAsset* Sound_ByIndex(int32_t index)
{
    return Sound_IsValid(index) ? s_sounds[size_t(index)].get() : nullptr;
}

int32_t Sound_Count()
{
    return int32_t(s_sounds.size());
}

void Sound_StopAll()
{
    if (Off()) return;
    // Music slots have no sample, and Stop ignores null.
    for (int32_t i = 0; i < Sound_SlotCount(); ++i) SoundHardware::Stop(Sound_Slot(i)->sample.get());
    SoundHardware::StopMusic();
}

void Sound_Clear()
{
    s_sounds.clear();
    s_names.clear();
}

void SoundTick()
{
    if (Off()) return;
    SoundHardware::Tick();
    Audio_Tick();
}

void Sound_Quit()
{
    SoundHardware::Quit();
}
