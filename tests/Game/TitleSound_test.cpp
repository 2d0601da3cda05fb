// The title's sound: at the first step the title music and the spoken title
// play, and the real program is heard through OpenAL Soft's wave-file
// device. The capture is kept as "title_capture.wav" in the build folder.
#include "GameRun.h"

#include "Fixtures/WaveFile.h"
#include "Sound/Audio_Main.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace TitleSoundTests {

using namespace Game;

TEST(TitleSound, TheTitleMusicAndTheSpokenTitlePlayAtTheFirstStep)
{
    bool music = false, voice = false;
    GameRun::after[9] = [&](CInstance*) {
        if (GameRun::StepNumber() != 1) return;
        music = Audio_IsPlaying(sound::snd_1_edit);
        voice = Audio_IsPlaying(sound::vo_title);
    };
    std::string log;
    ASSERT_EQ(GameRun::Play({{}, {}}, &log), 0) << log;
    GameRun::after[9] = nullptr;
    EXPECT_TRUE(music);
    EXPECT_TRUE(voice);
}

// Root-mean-square level of both channels over [from, to) seconds.
double Level(const WaveFile::Samples& w, double from, double to)
{
    const size_t first = size_t(from * w.rate), last = std::min(w.left.size(), size_t(to * w.rate));
    double sum = 0;
    for (size_t i = first; i < last; ++i) sum += w.left[i] * w.left[i] + w.right[i] * w.right[i];
    return last > first ? std::sqrt(sum / double(2 * (last - first))) : 0;
}

// The first sample heard (above 1 %), or the end when none was.
size_t Onset(const WaveFile::Samples& w)
{
    size_t onset = 0;
    while (onset < w.left.size() && std::fabs(w.left[onset]) < 0.01f) ++onset;
    return onset;
}

// Seconds the wave file holds after its first sound (0 before there is one).
double SecondsHeard(const std::string& wave)
{
    WaveFile::Samples w;
    if (!WaveFile::Read(wave, w) || w.rate <= 0) return 0;
    return double(w.left.size() - Onset(w)) / w.rate;
}

TEST(TitleSound, TheRealProgramIsHeard)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("dds_heard_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string wave = (folder / "title.wav").string();
    std::ofstream(folder / "alsoft.conf") << "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\n"
                                             "sample-type = int16\n[wave]\nfile = "
                                          << wave << "\n";
    // The game has no end of its own: it is stopped once 2.2 s were written
    // after the first sound (the device opens while the window is made, a
    // while before the first frame), or after 20 s.
    const std::string program = fs::absolute(GameRun::BuildFolder()).string() + "/deep-drill-squad";
    const std::string command = "cd '" + folder.string() + "' && ALSOFT_CONF=alsoft.conf ALSOFT_DRIVERS=wave "
                                "SDL_VIDEODRIVER=offscreen exec '" + program + "' > /dev/null 2> errors.txt";
    const int status = GameRun::RunUntilSignalled(command, [&] { return SecondsHeard(wave) >= 2.2; }, 20, SIGINT);
    std::stringstream errors;
    errors << std::ifstream(folder / "errors.txt").rdbuf();
    EXPECT_TRUE(GameRun::ExitedCleanly(status)) << "status " << status << "\n" << errors.str();
    WaveFile::Samples w;
    ASSERT_TRUE(WaveFile::Read(wave, w)) << "no wave at " << wave;
    fs::copy_file(wave, GameRun::BuildFolder() + "/title_capture.wav", fs::copy_options::overwrite_existing);
    fs::remove_all(folder);

    // The first sound heard, then the next two seconds of it.
    const size_t onset = Onset(w);
    const double start = double(onset) / w.rate;
    ASSERT_GT(double(w.left.size()) / w.rate, start + 1.5) << "too little was heard";
    float peak = 0;
    for (size_t i = onset; i < w.left.size(); ++i) peak = std::max({peak, std::fabs(w.left[i]), std::fabs(w.right[i])});
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 0.99f) << "clipped";
    EXPECT_GT(Level(w, start, start + 1.0), 0.05) << "music and voice";
    EXPECT_GT(Level(w, start + 1.0, start + 1.5), 0.02) << "the music goes on";
}

} // namespace TitleSoundTests
