// One fuzz input as an audio-group file: written as "audiogroup1.dat" beside
// a game whose group 1 holds a WAV sound, an Ogg sound streamed from memory
// and one decoded at load (entries 0, 1 and 2 of the file's audio chunk);
// loaded as audio_group_load loads it (the loader thread prepares the
// sounds), each sound played for a few frames of the sound tick, then the
// group unloaded. The game is read once per process, on the sound device of
// OpenAL's null driver, and its sounds prepared as the runner prepares them.
// Shared by the libFuzzer target and the test that
// runs it over mutated seeds.
#pragma once

#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Sounds.h"
#include "FuzzSupport.h"
#include "IO/IO_Async.h"
#include "Option/Option_RunnerOptions.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Startup.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Sound_Main.h"
#include "Support/Support_DataFile.h"

#include <chrono>
#include <cstdint>
#include <iterator>
#include <thread>
#include <vector>

namespace FuzzAudioGroup {

// The sounds of group 1 (sound 0 is group 0's), in the order of their
// entries in the group file, and their kinds.
constexpr int32_t kFirstGroupSound = 1;
constexpr int32_t kGroupKinds[] = {101, 102, 103};
constexpr int32_t kGroupSounds = int32_t(std::size(kGroupKinds));

// The game: options that choose the audio engine, its sounds, groups
// "audiogroup_default" and "sfx", and group 0's one image (a WAV header's
// worth of zeros).
inline std::vector<uint8_t> Game()
{
    DataFile::Writer w;
    w.Gen8({});
    DataFile::OptionsSpec options;
    options.flags |= OPTION_USE_AUDIO_ENGINE;
    w.Optn(options);
    std::vector<DataFile::SoundSpec> sounds(1 + kGroupSounds);
    sounds[0].name = "base";
    for (int32_t i = 0; i < kGroupSounds; ++i) {
        DataFile::SoundSpec& s = sounds[size_t(kFirstGroupSound + i)];
        s.name = "sound" + std::to_string(i);
        s.kind = kGroupKinds[i];
        s.extension = s.kind == 101 ? ".wav" : ".ogg";
        s.group = 1;
        s.audioIndex = i;
    }
    DataFile::Sond(w, sounds);
    DataFile::Agrp(w, {"audiogroup_default", "sfx"});
    DataFile::Audo(w, {{std::vector<uint8_t>(44, 0)}});
    return w.Build();
}

inline bool Start()
{
    static std::vector<uint8_t> block;
    static const bool started = [] {
        FuzzSupport::StartHeadless();
        FuzzSupport::Folder();
        FuzzSupport::OpenSound();
        FuzzSupport::Quiet quiet;
        block = Game();
        if (!FuzzSupport::ReadGame(block)) return false;
        Sound_Prepare();
        Audio_PrepareSounds();
        return AudioGroup_Count() == 2;
    }();
    return started;
}

// Frames of the sound tick until `done`, for at most two seconds.
template <class Done>
bool TickUntil(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        SoundTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void Load(const uint8_t* data, size_t size)
{
    if (!Start()) return;
    FuzzSupport::Quiet quiet;
    FuzzSupport::WriteFile("audiogroup1.dat", data, size);
    if (AudioGroup_StartLoad(1) && TickUntil([] { return AudioGroup_IsLoaded(1); })) {
        for (int32_t i = 0; i < kGroupSounds; ++i) Audio_PlaySound(kFirstGroupSound + i, 5, 0);
        for (int frame = 0; frame < 4; ++frame) SoundTick();
        Audio_StopAll(true);
        AudioGroup_StartUnload(1);
        TickUntil([] { return AudioGroup_Get(1)->state == AudioGroupState::Unloaded; });
    }
    AsyncRequests_Clear();
}

} // namespace FuzzAudioGroup
