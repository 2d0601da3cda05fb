/*
 * Makes mono sounds from formulas or reads them from WAV files, reshapes them in place, and
 * encodes them as WAV or Ogg Vorbis. Samples are floats with full scale at ±1, and mixing may go
 * beyond that, so levels are best settled with Normalise before encoding. Times are in seconds and
 * frequencies in hertz, both turned into samples through the sound's own rate, which must be set
 * before filtering or mixing.
 */
#include "GameAssets/GameAssets_Audio.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace GameAssets {

// Adds `other` from `at` seconds on, lengthening this sound with silence where needed. At a rate
// of 44100, 0.5 s starts at sample 22050, and a negative time starts at 0. Nothing is resampled,
// so both sounds should share one rate.
void Pcm::Mix(const Pcm& other, double at, double gain)
{
    const size_t start = size_t(std::max(0.0, at) * rate);
    if (samples.size() < start + other.samples.size()) samples.resize(start + other.samples.size(), 0.0f);
    for (size_t i = 0; i < other.samples.size(); ++i) samples[start + i] += float(other.samples[i] * gain);
}

void Pcm::Normalise(double peak)
{
    float loudest = 0;
    for (float s : samples) loudest = std::max(loudest, std::fabs(s));
    // Silence has no peak to scale by, and the division below would be by zero.
    if (loudest <= 0) return;
    const float scale = float(peak / loudest);
    for (float& s : samples) s *= scale;
}

// In these four functions the phase counts cycles, not radians, so 1.0 is one full period.
double Sine(double phase) { return std::sin(2 * M_PI * phase); }
double Square(double phase, double duty) { return phase - std::floor(phase) < duty ? 1.0 : -1.0; }
double Saw(double phase) { return 2 * (phase - std::floor(phase)) - 1; }
// Starts at its peak: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
double Triangle(double phase) { return 1 - 4 * std::fabs(phase - std::floor(phase + 0.5)); }

// Hashes the sample number with the seed and keeps no state, so the same arguments give the same
// noise on every run.
double WhiteNoise(uint32_t n, uint32_t seed)
{
    uint32_t h = n * 0x9E3779B1u ^ seed * 0x85EBCA77u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // Maps the low 24 bits to -1 up to just below 1: 0 gives -1 and 0x800000 gives 0.
    return (h & 0xFFFFFF) / double(0x800000) - 1.0;
}

Pcm Tone(Wave wave, double from, double to, double seconds, double attack, double decay, int32_t rate,
         uint32_t seed)
{
    Pcm pcm;
    pcm.rate = rate;
    const size_t count = size_t(seconds * rate);
    pcm.samples.resize(count);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / rate;
        // The pitch glides by equal ratios, not equal steps: from 400 to 100 Hz it passes 200 Hz
        // at half time. Both ends must be above 0.
        const double frequency = from * std::pow(to / from, t / seconds);
        // Summed sample by sample, since frequency × t would give the wrong pitch while the
        // frequency is moving.
        phase += frequency / rate;
        double v = 0;
        switch (wave) {
        case Wave::Sine: v = Sine(phase); break;
        case Wave::Square: v = Square(phase); break;
        case Wave::Saw: v = Saw(phase); break;
        case Wave::Triangle: v = Triangle(phase); break;
        case Wave::Noise: v = WhiteNoise(uint32_t(i), seed); break;
        }
        const double rise = attack > 0 ? std::min(1.0, t / attack) : 1.0;
        // Decay begins once the attack is over and falls to about 37 % after `decay` seconds. A
        // value of 0 switches either stage off.
        const double fall = decay > 0 ? std::exp(-std::max(0.0, t - attack) / decay) : 1.0;
        // A short fade at the very end keeps the tail from clicking.
        const double tail = std::min(1.0, (seconds - t) / 0.005);
        // The tail factor reaches down over the last 5 ms; 2 ms before the end it is 0.4.
        pcm.samples[i] = float(v * rise * fall * tail);
    }
    return pcm;
}

// A one-pole filter: the output moves a fraction `a` of the way towards each sample. A cutoff of
// 1000 Hz at a rate of 44100 gives a ≈ 0.13, and a higher cutoff brings it nearer to 1.
void LowPass(Pcm& pcm, double cutoff)
{
    const double a = 1 - std::exp(-2 * M_PI * cutoff / pcm.rate);
    double y = 0;
    for (float& s : pcm.samples) s = float(y += a * (s - y));
}

void HighPass(Pcm& pcm, double cutoff)
{
    // What the low-pass removes is the high part, so the filtered copy is subtracted from the
    // untouched original.
    Pcm low = pcm;
    LowPass(low, cutoff);
    for (size_t i = 0; i < pcm.samples.size(); ++i) pcm.samples[i] -= low.samples[i];
}

namespace {

// Shifts give little-endian bytes, as WAV requires, whatever the machine's own order.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// The top byte is widened to unsigned before its shift, because from 0x80 up it would reach the
// sign bit of an int.
uint32_t GetU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace

// Builds a 44-byte header and 16-bit mono samples. The first size field counts everything after
// itself: 3 samples make 6 data bytes, a field of 42 and a file of 50 bytes.
std::vector<uint8_t> EncodeWav(const Pcm& pcm)
{
    const uint32_t dataBytes = uint32_t(pcm.samples.size() * 2);
    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutU32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 1); // PCM
    PutU16(out, 1); // mono
    PutU32(out, uint32_t(pcm.rate));
    // Bytes per second, then bytes per frame and bits per sample; all three assume one 16-bit
    // channel.
    PutU32(out, uint32_t(pcm.rate) * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    // Clamping comes first, since a sample beyond full scale would otherwise wrap round to the
    // opposite sign.
    for (float s : pcm.samples) PutU16(out, uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))));
    return out;
}

// Keeps only the first channel of a 16-bit file. The result has no samples if the file cannot be
// opened, is not a WAV, or has no usable data.
Pcm ReadWav(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Pcm pcm;
    pcm.samples.clear();
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return pcm;
    uint16_t channels = 0, bits = 0;
    // Walks the chunks, each an 8-byte head and a body. The format chunk must come before the
    // data: until it is read `bits` is 0 and a data chunk is passed over.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t length = GetU32(&bytes[at + 4]);
        const uint8_t* body = &bytes[at + 8];
        // Limits a chunk that claims more than the file holds to the bytes really there.
        const size_t available = std::min<size_t>(length, bytes.size() - at - 8);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && available >= 16) {
            channels = GetU16(body + 2);
            pcm.rate = int32_t(GetU32(body + 4));
            bits = GetU16(body + 14);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0 && bits == 16 && channels > 0) {
            // Streamed WAVs may give a data length of "unknown": read what is there.
            const size_t frames = (length == 0xFFFFFFFFu ? bytes.size() - at - 8 : available) / (2u * channels);
            // Steps a whole frame at a time, and the cast restores the sign: 0x8000 becomes -1.0.
            for (size_t f = 0; f < frames; ++f) pcm.samples.push_back(int16_t(GetU16(body + f * 2 * channels)) / 32768.0f);
            return pcm;
        }
        // Chunks start on even offsets, so an odd length of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + length + (length & 1);
    }
    return pcm;
}

// Encodes one channel at a variable bit rate; the result is empty if the encoder rejects the rate
// or quality. Samples pass through three stages: analysis blocks, then packets, then the pages
// that are copied to the output.
std::vector<uint8_t> EncodeOgg(const Pcm& pcm, float quality, int serial)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, pcm.rate, quality) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    auto append = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    // The three header packets must go in this order. The flush after them ends their last page,
    // so that audio starts on a fresh one.
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) append(page);

    constexpr size_t CHUNK = 4096;
    for (size_t at = 0;; at += CHUNK) {
        // For 10000 samples the pieces are 4096, 4096, 1808 and then 0; an empty sound goes
        // straight to the 0.
        const size_t n = at < pcm.samples.size() ? std::min(CHUNK, pcm.samples.size() - at) : 0;
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            std::memcpy(buffer[0], pcm.samples.data() + at, n * sizeof(float));
        }
        vorbis_analysis_wrote(&dsp, int(n)); // 0 marks the end
        // One piece can yield several blocks or none yet, so everything that is ready is drained
        // before more goes in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) append(page);
            }
        }
        // Tested only after draining, because the end mark itself releases the last blocks.
        if (n == 0) break;
    }
    while (ogg_stream_flush(&stream, &page) != 0) append(page);

    // Cleared in reverse order of setup, with `info` last because the analysis state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

} // namespace GameAssets
