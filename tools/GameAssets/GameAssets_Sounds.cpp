/*
 * Gathers effects, music and voice lines into one list ordered by sound index. Voice lines are
 * read from WAV files, filtered and encoded as Ogg, while effects are stored as WAV. Each entry
 * carries both its encoded bytes and its samples.
 */
#include "GameAssets/GameAssets_Sounds.h"

#include "Game_Resources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace GameAssets {

namespace {

constexpr float VOICE_QUALITY = 0.3f;

// A radio voice: the band of a small speaker, a little driven.
Pcm OverTheRadio(Pcm voice)
{
    HighPass(voice, 300);
    LowPass(voice, 3400);
    voice.Normalise(1.0);
    // Dividing by tanh(1.6) keeps a full-scale sample at 1 while quieter ones rise: 0.5 becomes
    // about 0.72. The peak is brought to 1 first so that each line is driven equally.
    for (float& s : voice.samples) s = float(std::tanh(1.6 * s) / std::tanh(1.6));
    voice.Normalise(0.85);
    return voice;
}

} // namespace

SoundArt Effect(int32_t index, const std::string& name, const Pcm& pcm)
{
    return {index, name, SoundArt::Storage::Wav, EncodeWav(pcm), pcm};
}

std::vector<SoundArt> MakeVoices(const std::string& voiceFolder)
{
    using namespace Game::sound;
    const std::pair<int32_t, const char*> lines[] = {{vo_title, "vo_title"}, {vo_codes, "vo_codes"}, {vo_win, "vo_win"}};
    std::vector<SoundArt> voices;
    for (const auto& [index, name] : lines) {
        const std::string path = voiceFolder + "/" + name + ".wav";
        Pcm spoken = ReadWav(path);
        // A line without samples is reported and left out; the others are still made.
        if (spoken.samples.empty()) {
            std::fprintf(stderr, "no voice line in %s\n", path.c_str());
            continue;
        }
        spoken = OverTheRadio(spoken);
        voices.push_back({index, name, SoundArt::Storage::OggDecoded, EncodeOgg(spoken, VOICE_QUALITY, index + 1), spoken});
    }
    return voices;
}

std::vector<SoundArt> MakeSounds(const std::string& voiceFolder)
{
    std::vector<SoundArt> all = MakeEffects();
    for (std::vector<SoundArt> more : {MakeMusic(), MakeVoices(voiceFolder)})
        for (SoundArt& s : more) all.push_back(std::move(s));
    std::sort(all.begin(), all.end(), [](const SoundArt& a, const SoundArt& b) { return a.index < b.index; });
    return all;
}

} // namespace GameAssets
