// Writers of the sound ("SOND"), audio ("AUDO") and audio-group ("AGRP")
// chunks, the inverse of their readers.
#pragma once

#include "DataFile/DataFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace DataFile {

// One sounds-chunk entry. The audio engine and the legacy sound system read
// the same nine words; where they read a word differently both names are given.
struct SoundSpec {
    bool present = true;
    std::string name;
    int32_t kind = 101;           // audio engine: 100 file stream, 101 WAV, 102 memory stream, 103 decode at load
    std::string extension = ".wav";
    std::string fileName;
    int32_t effects = 0;
    float volume = 1.0f;
    float pitch = 1.0f;           // legacy: the pan
    int32_t group = 0;            // legacy: the preload flag
    int32_t audioIndex = 0;       // the entry in "AUDO"
};
void Sond(Writer& writer, const std::vector<SoundSpec>& sounds);

// "AUDO": one entry per image (a byte count, then the bytes); an empty image
// with `absent` set writes offset 0.
struct AudioEntrySpec {
    std::vector<uint8_t> image;
    bool absent = false;
};
void Audo(Writer& writer, const std::vector<AudioEntrySpec>& entries);

// "AGRP": the audio groups' names, group 0 first.
void Agrp(Writer& writer, const std::vector<std::string>& groupNames);

// A group file "audiogroup<n>.dat": a container holding one "AUDO" chunk
// whose offsets count from the file's first byte.
std::vector<uint8_t> AudioGroupFile(const std::vector<AudioEntrySpec>& entries);

} // namespace DataFile
