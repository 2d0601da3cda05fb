// The sounds chunk ("SOND") as both sound systems read it: a count, offsets
// (0 for an empty slot) and entries of nine words whose texts are offsets
// into the data file.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Byte offsets of an entry's words, for readers that look at single fields.
namespace SoundEntryField {
constexpr uint32_t kName = 0, kKind = 4, kExtension = 8, kFileName = 12, kEffects = 16, kVolume = 20, kWord6 = 24,
                   kWord7 = 28, kAudioIndex = 32;
constexpr uint32_t kEntryBytes = 36; // nine words
} // namespace SoundEntryField

struct SoundChunkEntry {
    const char* name = nullptr;      // texts point into the data file; null for none
    int32_t kind = 0;
    const char* extension = nullptr;
    const char* fileName = nullptr;
    int32_t effects = 0;
    float volume = 1.0f;
    float word6 = 0.0f;              // the audio engine's pitch, the legacy system's pan
    int32_t word7 = 0;               // the audio engine's group, the legacy system's preload flag
    int32_t audioIndex = 0;          // the entry in the audio chunk
};

// Every slot of the chunk; false (the data file marked damaged) when the list
// or an entry does not fit.
bool SoundChunk_Read(const uint8_t* payload, uint32_t length, std::vector<std::optional<SoundChunkEntry>>& slots);
