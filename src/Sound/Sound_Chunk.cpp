#include "Sound/Sound_Chunk.h"

#include "Support/Support_DataFile.h"

#include <cstring>

namespace {

constexpr uint32_t kEntryWords = 9;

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
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = DataFile_LoadU32(payload + 4 + 4 * i);
        if (at == 0) continue;
        if (!DataFile_CheckArray(at, kEntryWords, 4, "sound entry")) return false;
        const uint8_t* e = g_DataFile.base + at;
        SoundChunkEntry entry;
        entry.name = DataFile_Text(DataFile_LoadU32(e), "sound name");
        entry.kind = int32_t(DataFile_LoadU32(e + 4));
        entry.extension = DataFile_Text(DataFile_LoadU32(e + 8), "sound extension");
        entry.fileName = DataFile_Text(DataFile_LoadU32(e + 12), "sound file name");
        entry.effects = int32_t(DataFile_LoadU32(e + 16));
        entry.volume = FloatAt(e + 20);
        entry.word6 = FloatAt(e + 24);
        entry.word7 = int32_t(DataFile_LoadU32(e + 28));
        entry.audioIndex = int32_t(DataFile_LoadU32(e + 32));
        if (DataFile_IsDamaged()) return false;
        slots[i] = entry;
    }
    return true;
}
