// The game's sounds: effects synthesised as WAV, music composed by code and
// the voice lines spoken by espeak-ng, both encoded as Ogg Vorbis.
#pragma once

#include "GameAssets/GameAssets_Audio.h"

#include <string>
#include <vector>

namespace GameAssets {

struct SoundArt {
    enum class Storage {
        Wav,         // a WAV image in the data file, one buffer when loaded
        OggStreamed, // an Ogg image in the data file, streamed from memory
        OggDecoded,  // an Ogg image in the data file, decoded whole when loaded
    };
    int32_t index; // the sound's index in the data file
    std::string name;
    Storage storage;
    std::vector<uint8_t> image;
    Pcm pcm; // what the image holds, for listening and tests
};

SoundArt Effect(int32_t index, const std::string& name, const Pcm& pcm);

// GameAssets_Effects.cpp: the 24 effects.
std::vector<SoundArt> MakeEffects();
// GameAssets_Music.cpp: the title theme and the three loops.
std::vector<SoundArt> MakeMusic();
// The spoken title and the two voice lines, from the WAV files espeak-ng
// wrote into `voiceFolder` ("vo_title.wav" ...); a line whose file is
// missing is left out and named on standard error.
std::vector<SoundArt> MakeVoices(const std::string& voiceFolder);

// Every sound, sorted by index.
std::vector<SoundArt> MakeSounds(const std::string& voiceFolder);

} // namespace GameAssets
