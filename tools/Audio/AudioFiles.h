// Sound images made by code: tones as 16-bit PCM, RIFF WAVE images of them,
// and Ogg Vorbis files through the loomwright-oggenc tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace AudioFiles {

// A sine of `frequency` Hz, interleaved over `channels`, peak `amplitude` (0..1).
std::vector<int16_t> Tone(double frequency, double seconds, int32_t rate, int32_t channels, double amplitude);
// A RIFF WAVE image of 16-bit samples.
std::vector<uint8_t> WaveImage(const std::vector<int16_t>& samples, int32_t channels, int32_t rate);
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);
// The loomwright-oggenc program of the build: beside the running program or
// one folder up (benchmarks live in a folder of their own).
std::string EncoderPath();
// Encodes samples as an Ogg Vorbis file with loomwright-oggenc; false when it fails.
bool WriteOgg(const std::string& path, const std::vector<int16_t>& samples, int32_t channels, int32_t rate,
              float quality = 0.3f);

} // namespace AudioFiles
