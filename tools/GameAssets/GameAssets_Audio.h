// Sound for the game's assets: mono sample buffers, the little synthesiser
// the effects and the music are made with, and the WAV and Ogg Vorbis images
// the data file carries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GameAssets {

// Mono samples in [-1, 1].
struct Pcm {
    int32_t rate = 22050;
    std::vector<float> samples;

    double Seconds() const { return double(samples.size()) / rate; }
    // Adds `other` (same rate) from `at` seconds on, growing as needed.
    void Mix(const Pcm& other, double at, double gain = 1.0);
    // Scales the loudest sample to `peak`.
    void Normalise(double peak);
};

// Oscillators by phase in cycles: one period per unit.
double Sine(double phase);
double Square(double phase, double duty = 0.5);
double Saw(double phase);
double Triangle(double phase);
// Repeatable white noise in [-1, 1].
double WhiteNoise(uint32_t n, uint32_t seed);

// A tone whose frequency moves from `from` to `to` Hz (exponentially) over
// `seconds`, shaped by attack and decay times; `wave` picks the oscillator.
enum class Wave { Sine, Square, Saw, Triangle, Noise };
Pcm Tone(Wave wave, double from, double to, double seconds, double attack, double decay, int32_t rate = 22050,
         uint32_t seed = 1);
// A one-pole low-pass over the whole buffer.
void LowPass(Pcm& pcm, double cutoff);
void HighPass(Pcm& pcm, double cutoff);

// 16-bit PCM RIFF WAVE image.
std::vector<uint8_t> EncodeWav(const Pcm& pcm);
// Reads a 16-bit PCM WAVE file (mono, or the first channel); empty on failure.
Pcm ReadWav(const std::string& path);
// An Ogg Vorbis image (variable bit rate at `quality`, -0.1 to 1); the stream
// serial is fixed so that builds repeat byte for byte.
std::vector<uint8_t> EncodeOgg(const Pcm& pcm, float quality, int serial);

} // namespace GameAssets
