/*
 * Generates sine samples, wraps them in a WAVE image in memory, and moves whole files to and from
 * disk. Ogg output chains these steps: the samples go to a temporary WAVE file, a child process
 * encodes it, and its exit status becomes the result. Failures come back as false or as an empty
 * vector.
 */
#include "Audio/AudioFiles.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace AudioFiles {

namespace {

// Writes the low byte first, as RIFF requires, whatever the byte order of the host: 0x01020304
// becomes 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

} // namespace

std::vector<int16_t> Tone(double frequency, double seconds, int32_t rate, int32_t channels, double amplitude)
{
    // The conversion truncates, so a fraction of a frame at the end is dropped.
    const size_t frames = size_t(seconds * rate);
    std::vector<int16_t> samples(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i) {
        // Scaling by 32767 keeps an amplitude of 1 within int16_t on both sides; a larger
        // amplitude would not fit.
        const double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * double(i) / rate);
        for (int32_t c = 0; c < channels; ++c) samples[i * size_t(channels) + size_t(c)] = int16_t(std::lround(v));
    }
    return samples;
}

std::vector<uint8_t> WaveImage(const std::vector<int16_t>& samples, int32_t channels, int32_t rate)
{
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 4 bytes for WAVE, 24 for the format
    // chunk and 8 for the data header make 36.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, uint16_t(channels));
    Put32(out, uint32_t(rate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo gives 176400 and 4.
    Put32(out, uint32_t(rate * channels * 2));
    Put16(out, uint16_t(channels * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (int16_t s : samples) Put16(out, uint16_t(s));
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail only when they are flushed here.
    return std::fclose(f) == 0 && written;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives the same empty vector as an empty file.
    if (f == nullptr) return bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

std::string EncoderPath()
{
    namespace fs = std::filesystem;
    std::error_code error;
    // With the error argument, a failed lookup yields an empty path instead of an exception, and
    // the search goes on to the bare name at the end.
    const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path();
    for (const fs::path& candidate : {folder / "loomwright-oggenc", folder.parent_path() / "loomwright-oggenc"})
        if (fs::exists(candidate, error)) return candidate.string();
    return "loomwright-oggenc";
}

bool WriteOgg(const std::string& path, const std::vector<int16_t>& samples, int32_t channels, int32_t rate,
              float quality)
{
    const std::string encoder = EncoderPath();
    const std::string wave = path + ".wav";
    if (!WriteFile(wave, WaveImage(samples, channels, rate))) return false;
    const std::string q = std::to_string(quality);
    char* argv[] = {const_cast<char*>(encoder.c_str()), const_cast<char*>(wave.c_str()),
                    const_cast<char*>(path.c_str()), const_cast<char*>(q.c_str()), nullptr};
    pid_t pid = 0;
    int status = -1;
    const bool ran = posix_spawn(&pid, encoder.c_str(), nullptr, nullptr, argv, environ) == 0 &&
                     waitpid(pid, &status, 0) == pid;
    // The child reads this file, so it may go only after waitpid has returned. It is removed
    // whether or not the encoding worked.
    unlink(wave.c_str());
    return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace AudioFiles
