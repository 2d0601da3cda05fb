// A sound test's game: a data file written with the writer (options choosing
// the audio engine, or not), its sound chunks handed to the registered
// readers, the sound prepare step run, and everything closed at the end. The
// folder beside the game is a private temporary folder.
#pragma once

#include "Audio/AudioFiles.h"
#include "Platform/Console.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Sounds.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"
#include "Option/Option_RunnerOptions.h"
#include "Runner/Runner_Startup.h"
#include "Option/Option_RunnerState.h"
#include "Sound/Audio_Emitter.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Sound_Main.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace SoundTest {

constexpr int32_t kRate = 22050;

// A WAV image of a 440 Hz tone.
inline std::vector<uint8_t> ToneWave(double seconds, double amplitude = 0.5, double frequency = 440.0)
{
    return AudioFiles::WaveImage(AudioFiles::Tone(frequency, seconds, kRate, 1, amplitude), 1, kRate);
}

// An Ogg image of a tone, encoded once per process and length.
inline std::vector<uint8_t> ToneOgg(const std::string& folder, double seconds, double amplitude = 0.5,
                                    int32_t rate = kRate, double frequency = 440.0)
{
    const std::string path = folder + "/tone_" + std::to_string(int(seconds * 1000)) + "_" +
                             std::to_string(int(amplitude * 100)) + "_" + std::to_string(rate) + "_" +
                             std::to_string(int(frequency)) + ".ogg";
    if (!std::filesystem::exists(path))
        AudioFiles::WriteOgg(path, AudioFiles::Tone(frequency, seconds, rate, 1, amplitude), 1, rate);
    return AudioFiles::ReadFile(path);
}

} // namespace SoundTest

class SoundFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_RunnerOptions = RunnerOptions{};
        g_RunnerOptions.flags |= OPTION_USE_AUDIO_ENGINE;
        Runner_RegisterModules();
        m_folder = std::filesystem::temp_directory_path() /
                   ("lw_sound_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        g_Runner.gameFolder = m_folder.string() + "/";
    }

    void TearDown() override
    {
        Sound_Quit();
        Sound_Clear();
        Audio_FreeSounds();
        g_AudioEmitters.clear();
        g_AudioListener.reset();
        g_AudioListenerMask = 1;
        DataFile_SetBlock(nullptr, 0);
        DataFile_ClearDamage();
        g_RunnerOptions = RunnerOptions{};
        g_Runner.gameFolder.clear();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Hands every chunk with a registered reader to it, as the dispatcher does;
    // false when the file was refused.
    bool Load(const DataFile::Writer& writer)
    {
        m_block = writer.Build();
        DataFile_SetBlock(m_block.data(), uint32_t(m_block.size()));
        bool ok = true;
        DataFile_ForEachChunk(m_block.data(), uint32_t(m_block.size()), [&ok](const DataChunk& c) {
            bool known = false;
            ChunkReaderRoutine reader = DataFile_FindChunkReader(c.tag, known);
            if (reader != nullptr && (std::memcmp(c.tag, "SOND", 4) == 0 || std::memcmp(c.tag, "AUDO", 4) == 0 ||
                                      std::memcmp(c.tag, "AGRP", 4) == 0))
                ok &= reader(c.payload, c.length, g_DataFile.base);
            return ok;
        });
        return ok && !DataFile_IsDamaged();
    }

    // Loads and runs the sound prepare step.
    bool LoadAndPrepare(const DataFile::Writer& writer)
    {
        if (!Load(writer)) return false;
        Sound_Prepare();
        Audio_PrepareSounds();
        return true;
    }

    // Frames of the sound tick, each followed by `milliseconds` of real time.
    static void Ticks(int count, int milliseconds = 0)
    {
        for (int i = 0; i < count; ++i) {
            SoundTick();
            if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        }
    }

    // Ticks until `done` or `seconds` have passed; answers `done`.
    template <class Done>
    static bool TickUntil(Done done, double seconds = 3.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Ticks(1, 5);
        }
        return true;
    }

    std::string Beside(const std::string& name) const { return (m_folder / name).string(); }

    std::filesystem::path m_folder;
    std::vector<uint8_t> m_block;
};
