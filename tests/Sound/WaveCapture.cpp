/*
 * Plays a named scene in a child process of the same test program, with OpenAL Soft writing its
 * output to a wave file, and measures the recording. Record passes the scene's name and a marks
 * file through the environment; in the child, SceneName and Mark read them back. The parent then
 * loads the wave and the marks into a Recording, on which Level, Frequency, Onset and End work in
 * seconds from the start of the file.
 */
#include "Sound/WaveCapture.h"

#include "Fixtures/WaveFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace WaveCapture {

namespace {

bool ReadWave(const std::string& path, Recording& r)
{
    WaveFile::Samples samples;
    if (!WaveFile::Read(path, samples)) return false;
    r.rate = samples.rate;
    r.channels = samples.channels;
    r.left = std::move(samples.left);
    r.right = std::move(samples.right);
    return true;
}

size_t Sample(const Recording& r, double seconds)
{
    // Times are clamped to the recording: a negative one becomes sample 0 and one past the end
    // becomes the size. At a rate of 48000, 0.5 seconds is sample 24000.
    return std::min(r.left.size(), size_t(std::max(0.0, seconds) * r.rate));
}

} // namespace

bool Record(const std::string& name, Recording& out, std::string& error)
{
    namespace fs = std::filesystem;
    // The process id and scene name keep test processes running side by side out of each other's
    // files.
    const fs::path folder = fs::temp_directory_path() / ("lw_capture_" + std::to_string(::getpid()) + "_" + name);
    fs::create_directories(folder);
    const std::string wave = (folder / "capture.wav").string(), marks = (folder / "marks.txt").string();
    {
        // The stream lives in its own block so that the file is flushed and closed before the
        // child reads it.
        std::ofstream conf(folder / "alsoft.conf");
        conf << "[general]\ndrivers = wave\nfrequency = " << kRate
             << "\nchannels = stereo\nsample-type = int16\nhrtf = false\n[wave]\nfile = " << wave << "\n";
    }
    std::vector<std::string> env;
    // Inherited settings of these two families are dropped, or a developer's own OpenAL Soft
    // configuration or an outer capture could compete with the values added below.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "ALSOFT_", 7) != 0 && std::strncmp(*e, "LW_CAPTURE_", 11) != 0) env.push_back(*e);
    env.push_back("ALSOFT_DRIVERS=wave");
    env.push_back("ALSOFT_CONF=" + (folder / "alsoft.conf").string());
    env.push_back("LW_CAPTURE_SCENE=" + name);
    env.push_back("LW_CAPTURE_MARKS=" + marks);
    // These pointers lead into the strings of env, which must not be changed from here until the
    // child has been started.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = fs::read_symlink("/proc/self/exe").string();
    // The scene is a disabled test, so an ordinary run skips it; the second flag lets this run
    // reach it.
    std::string filter = "--gtest_filter=WaveScene.DISABLED_Play", disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {program.data(), filter.data(), disabled.data(), nullptr};
    int status = -1;
    // The first run is unconditional, as status means nothing before it. Further runs follow only
    // while the child exits with kRunAgain, up to five in all.
    for (int run = 0; run < 5 && (run == 0 || (WIFEXITED(status) && WEXITSTATUS(status) == kRunAgain)); ++run) {
        // Mark appends to the file, so marks from an earlier run would otherwise mix with the new
        // ones.
        fs::remove(marks);
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0 ||
            waitpid(pid, &status, 0) != pid) {
            error = "the scene could not be run";
            return false;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = WIFEXITED(status) && WEXITSTATUS(status) == kRunAgain ? "the scene's marks were unsure in 5 runs"
                                                                       : "the scene failed";
        return false;
    }
    std::ifstream in(marks);
    std::string key;
    double seconds;
    while (in >> key >> seconds) out.marks[key] = seconds;
    const bool read = ReadWave(wave, out);
    if (!read) error = "no wave was written at " + wave;
    // Latency is the delay from the "play" mark to the first window louder than 0.02: a mark at
    // 0.080 and an onset at 0.105 give 0.025 seconds.
    if (read && out.marks.count("play") != 0) out.latency = Onset(out, 0, 0.02) - out.marks["play"];
    // Keep the file beside the build for people to listen to.
    if (const char* dir = std::getenv("LW_TEST_BINARY_DIR"); dir != nullptr && read)
        fs::copy_file(wave, fs::path(dir) / ("capture_" + name + ".wav"), fs::copy_options::overwrite_existing);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return read;
}

// Root mean square of the samples in the range; an empty range gives 0. Channel 0 is left, 1 is
// right and any other value the mono mix. A full sine of amplitude 0.5 measures about 0.354.
double Level(const Recording& r, double from, double to, int channel)
{
    const size_t a = Sample(r, from), b = Sample(r, to);
    if (b <= a) return 0.0;
    double sum = 0;
    for (size_t i = a; i < b; ++i) {
        const double v = channel == 0 ? r.left[i] : channel == 1 ? r.right[i] : r.Mono(i);
        sum += v * v;
    }
    return std::sqrt(sum / double(b - a));
}

// Counts sign changes, two per period: 440 crossings in half a second are 220 periods, so 440 Hz.
// It suits a single clean tone, since noise around zero adds crossings.
double Frequency(const Recording& r, double from, double to)
{
    const size_t a = Sample(r, from), b = Sample(r, to);
    size_t crossings = 0;
    for (size_t i = a + 1; i < b; ++i)
        if ((r.Mono(i - 1) < 0) != (r.Mono(i) < 0)) ++crossings;
    return b > a ? double(crossings) / 2.0 / (double(b - a) / r.rate) : 0.0;
}

// Windows of 10 ms move on by 5 ms, so the answer is the start of a window and no finer than that
// step; -1 when nothing is loud enough.
double Onset(const Recording& r, double from, double threshold)
{
    for (double t = from; t + 0.01 < double(r.left.size()) / r.rate; t += 0.005)
        if (Level(r, t, t + 0.01) > threshold) return t;
    return -1.0;
}

// Scans to the end of the recording, since a pause may lie between two loud parts, and answers the
// end of the last loud window, or -1.
double End(const Recording& r, double threshold)
{
    double last = -1.0;
    for (double t = 0; t + 0.01 < double(r.left.size()) / r.rate; t += 0.005)
        if (Level(r, t, t + 0.01) > threshold) last = t + 0.01;
    return last;
}

std::string SceneName()
{
    const char* name = std::getenv("LW_CAPTURE_SCENE");
    return name != nullptr ? name : "";
}

// Does nothing outside a capture. Record reads the file back word by word, so a name must hold no
// spaces, and a name marked twice keeps its last time.
void Mark(const std::string& name, double seconds)
{
    const char* path = std::getenv("LW_CAPTURE_MARKS");
    if (path == nullptr) return;
    std::ofstream out(path, std::ios::app);
    out << name << ' ' << seconds << '\n';
}

} // namespace WaveCapture
