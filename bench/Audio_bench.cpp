// The audio engine at work: 64 looping WAV voices and 4 looping Ogg streams
// beside the game, with the sound tick at 60 frames a second.
//
// BM_SoundTick times one sound tick (the legacy tick and Audio_Tick: fades,
// gains, emitters, the streamer's update) while the scene plays. The scene
// run then takes the process's CPU time (user and system, /proc/self/stat)
// over some seconds after a second of warm-up: the tick, the four Ogg
// workers and OpenAL's mixer, as percent of one core, the way the LOVE scene
// (bench/love_audio) measures itself; bench/compare_love_audio.sh runs both.
//
// Options (the scene only, without Google Benchmark): --scene SECONDS,
// --wav-voices N, --ogg-streams N; --write-sounds FOLDER writes the scene's
// sounds (tone.wav, stream1.ogg ...) and ends.
#include "Audio/AudioFiles.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Sounds.h"
#include "Option/Option_RunnerOptions.h"
#include "Option/Option_RunnerState.h"
#include "Platform/Platform_Thread.h"
#include "Platform/Platform_Timing.h"
#include "Runner/Runner_Startup.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Sound_Main.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int32_t kRate = 44100;
constexpr int kStreams = 4;

struct SceneOptions {
    int wavVoices = 64;
    int oggStreams = kStreams;
    double seconds = 5.0;
};

// The scene's sounds: a one-second 440 Hz WAV tone, and four ten-second
// stereo Ogg files of other tones.
bool WriteSounds(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    if (!AudioFiles::WriteFile(folder + "/tone.wav",
                               AudioFiles::WaveImage(AudioFiles::Tone(440, 1.0, kRate, 1, 0.3), 1, kRate)))
        return false;
    for (int i = 1; i <= kStreams; ++i) {
        const std::string path = folder + "/stream" + std::to_string(i) + ".ogg";
        if (std::filesystem::exists(path)) continue;
        if (!AudioFiles::WriteOgg(path, AudioFiles::Tone(220.0 * i, 10.0, kRate, 2, 0.2), 2, kRate)) return false;
    }
    return true;
}

// Process CPU seconds, as the LOVE scene reads them.
double CpuSeconds()
{
    std::ifstream in("/proc/self/stat");
    std::string line;
    std::getline(in, line);
    const char* rest = std::strrchr(line.c_str(), ')');
    unsigned long utime = 0, stime = 0;
    // After ") " come the state and 10 more fields before utime and stime.
    std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

class Scene {
public:
    explicit Scene(const SceneOptions& options)
    {
        m_folder = std::filesystem::temp_directory_path() / ("lw_audio_bench_" + std::to_string(getpid()));
        if (!WriteSounds(m_folder.string())) {
            std::fprintf(stderr, "the scene's sounds could not be written (loomwright-oggenc)\n");
            std::exit(1);
        }
        g_RunnerOptions = RunnerOptions{};
        g_RunnerOptions.flags |= OPTION_USE_AUDIO_ENGINE;
        g_Runner.gameFolder = m_folder.string() + "/";
        Runner_RegisterModules();
        DataFile::Writer w = DataFile::SmallGame();
        std::vector<DataFile::SoundSpec> sounds(1 + kStreams);
        sounds[0].name = "tone";
        for (int i = 1; i <= kStreams; ++i) {
            sounds[size_t(i)].name = "stream" + std::to_string(i);
            sounds[size_t(i)].kind = AUDIO_KIND_STREAM_FILE;
            sounds[size_t(i)].fileName = sounds[size_t(i)].name + ".ogg";
        }
        DataFile::Sond(w, sounds);
        DataFile::Audo(w, {{AudioFiles::ReadFile((m_folder / "tone.wav").string())}});
        m_block = w.Build();
        DataFile_SetBlock(m_block.data(), uint32_t(m_block.size()));
        DataFile_ForEachChunk(m_block.data(), uint32_t(m_block.size()), [](const DataChunk& c) {
            bool known = false;
            if (std::strcmp(c.tag, "SOND") == 0 || std::strcmp(c.tag, "AUDO") == 0)
                DataFile_FindChunkReader(c.tag, known)(c.payload, c.length, g_DataFile.base);
            return true;
        });
        Sound_Prepare();
        Audio_PrepareSounds();
        for (int i = 0; i < options.wavVoices; ++i) Audio_PlaySound(0, 5, 1);
        for (int i = 1; i <= options.oggStreams; ++i) Audio_PlaySound(i, 5, 1);
    }

    ~Scene()
    {
        Sound_Quit();
        Sound_Clear();
        Audio_FreeSounds();
        DataFile_SetBlock(nullptr, 0);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Frames at 60 a second for `seconds`.
    static void Run(double seconds)
    {
        const int64_t frame = 1000000 / 60, start = Timing_Microseconds();
        int64_t next = start;
        while (Timing_Microseconds() - start < int64_t(seconds * 1e6)) {
            SoundTick();
            next += frame;
            const int64_t wait = next - Timing_Microseconds();
            if (wait > 0) Thread_Sleep(int(wait / 1000));
        }
    }

private:
    std::filesystem::path m_folder;
    std::vector<uint8_t> m_block;
};

void BM_SoundTick(benchmark::State& state)
{
    Scene scene{SceneOptions{}};
    Scene::Run(0.5);
    for (auto _ : state) SoundTick();
    state.counters["voices"] = double(g_Audio.voices.size());
}
BENCHMARK(BM_SoundTick)->Unit(benchmark::kMicrosecond);

// CPU of the whole process over the scene, as percent of one core.
double SceneCpuPercent(const SceneOptions& options)
{
    Scene scene(options);
    Scene::Run(1.0);
    const double cpu = CpuSeconds();
    const int64_t wall = Timing_Microseconds();
    Scene::Run(options.seconds);
    return 100.0 * (CpuSeconds() - cpu) / (double(Timing_Microseconds() - wall) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    SceneOptions options;
    bool sceneOnly = false;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--write-sounds") == 0) return WriteSounds(argv[i + 1]) ? 0 : 1;
        if (std::strcmp(argv[i], "--scene") == 0) options.seconds = std::atof(argv[i + 1]), sceneOnly = true;
        if (std::strcmp(argv[i], "--wav-voices") == 0) options.wavVoices = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--ogg-streams") == 0) options.oggStreams = std::atoi(argv[i + 1]);
    }
    if (!sceneOnly) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::printf("engine: %.2f%% of one core (%d WAV voices, %d Ogg streams)\n", SceneCpuPercent(options),
                options.wavVoices, options.oggStreams);
    return 0;
}
