/*
 * Turns the sound list into one optional entry per slot, leaving a slot with offset 0 empty so
 * that the indices hold. The list and each entry are checked before they are read, and a failure
 * ends the reading with false.
 */
#include "Sound/Sound_Chunk.h"

#include "Support/Support_DataFile.h"

#include <cstring>

namespace {

// memcpy reads the four bytes as a float whatever their alignment.
float FloatAt(const uint8_t* p)
{
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

} // namespace

bool SoundChunk_Read(const uint8_t* payload, uint32_t length, std::vector<std::optional<SoundChunkEntry>>& slots)
{
    uint32_t count = 0;
    slots.clear();
    if (!DataFile_OffsetList(payload, length, count, "sound")) return false;
    slots.resize(count);
    using namespace SoundEntryField;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = DataFile_LoadU32(payload + 4 + 4 * i);
        if (at == 0) continue;
        if (!DataFile_CheckArray(at, kEntryBytes / 4, 4, "sound entry")) return false;
        const uint8_t* e = g_DataFile.base + at;
        SoundChunkEntry entry;
        entry.name = DataFile_Text(DataFile_LoadU32(e + kName), "sound name");
        entry.kind = int32_t(DataFile_LoadU32(e + kKind));
        entry.extension = DataFile_Text(DataFile_LoadU32(e + kExtension), "sound extension");
        entry.fileName = DataFile_Text(DataFile_LoadU32(e + kFileName), "sound file name");
        entry.effects = int32_t(DataFile_LoadU32(e + kEffects));
        entry.volume = FloatAt(e + kVolume);
        entry.word6 = FloatAt(e + kWord6);
        entry.word7 = int32_t(DataFile_LoadU32(e + kWord7));
        entry.audioIndex = int32_t(DataFile_LoadU32(e + kAudioIndex));
        // The text lookups return pointers, not a result, so the damage mark is checked before the
        // entry is kept.
        if (DataFile_IsDamaged()) return false;
        slots[i] = entry;
    }
    return true;
}
