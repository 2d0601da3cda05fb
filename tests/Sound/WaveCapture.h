// What a test hears: a child run of this test program plays a scene with
// OpenAL Soft's wave-file writer as its device (an alsoft.conf in a private
// folder, ALSOFT_CONF pointing at it), and the parent reads the written wave
// back to measure levels, timing and frequencies.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace WaveCapture {

constexpr int32_t kRate = 44100;

struct Recording {
    int32_t rate = 0;
    int32_t channels = 0;
    std::vector<float> left, right; // -1 .. 1
    std::map<std::string, double> marks; // seconds since the device opened, as the scene reported them
    double latency = 0;                  // from the scene's "play" mark to the first sound heard
    // The mean of both channels.
    float Mono(size_t i) const { return (left[i] + right[i]) * 0.5f; }
    // When what the scene did at a mark is heard.
    double At(const std::string& mark) const { return marks.at(mark) + latency; }
};

// The child's exit code when a mark could not be pinned to the device's
// time: the scene is run again (a few times at most).
constexpr int kRunAgain = 3;

// Runs scene `name` in a child process and reads what it wrote; false with
// a reason in `error` when the child or the file failed. Every scene marks
// "play" when it starts its first sound.
bool Record(const std::string& name, Recording& out, std::string& error);

// Root-mean-square level of [from, to) seconds: of the mono mix, or of one channel.
double Level(const Recording& r, double from, double to, int channel = -1);
// Frequency of [from, to) seconds by counting zero crossings of the mono mix.
double Frequency(const Recording& r, double from, double to);
// The first time from `from` on at which the level of a 10 ms window rises
// above `threshold`; -1 when it never does.
double Onset(const Recording& r, double from, double threshold);
// The last time at which a 10 ms window is above `threshold`.
double End(const Recording& r, double threshold);

// In the child: the scene being recorded (empty in an ordinary run), and a
// mark written to the parent.
std::string SceneName();
void Mark(const std::string& name, double seconds);

} // namespace WaveCapture
