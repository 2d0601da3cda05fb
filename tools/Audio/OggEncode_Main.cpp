// loomwright-oggenc: encodes a 16-bit PCM WAV file as Ogg Vorbis.
//   loomwright-oggenc <input.wav> <output.ogg> [quality -0.1 .. 1.0]
// Used at build time for the game's streamed sounds and by tests.
#include <vorbis/vorbisenc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Each byte is widened before its shift, so a high top byte never shifts into the sign bit of an
// int.
uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Pcm {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples; // interleaved
};

// Walks the RIFF chunks until the first data chunk that follows a format chunk, skipping the
// others. Returns false for anything but 16-bit PCM in one or two channels, and when no such data
// chunk is found.
bool ReadWave(const char* path, Pcm& pcm)
{
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    size_t at = 12;
    bool haveFormat = false;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = U32(&bytes[at + 4]);
        const uint8_t* body = &bytes[at + 8];
        // The loop condition guarantees at + 8 <= bytes.size(), so the subtraction cannot wrap.
        // Past this check the whole chunk body lies inside the buffer.
        if (size > bytes.size() - at - 8) return false;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            const int format = body[0] | body[1] << 8;
            pcm.channels = body[2] | body[3] << 8;
            pcm.rate = int(U32(body + 4));
            const int bits = body[14] | body[15] << 8;
            if (format != 1 || bits != 16 || pcm.channels < 1 || pcm.channels > 2) return false;
            haveFormat = true;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0 && haveFormat) {
            // An odd last byte is dropped. The copy takes the bytes as they stand, so it relies on
            // a little-endian host.
            pcm.samples.resize(size / 2);
            std::memcpy(pcm.samples.data(), body, pcm.samples.size() * 2);
            return true;
        }
        // Chunks are padded to an even length, and the pad byte is not part of the size: a chunk
        // of size 5 takes 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return false;
}

void WritePage(FILE* out, const ogg_page& page)
{
    std::fwrite(page.header, 1, size_t(page.header_len), out);
    std::fwrite(page.body, 1, size_t(page.body_len), out);
}

} // namespace

// Exits with 2 for missing arguments, 1 when reading, set-up or closing the output fails, and 0 on
// success.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <input.wav> <output.ogg> [quality]\n", argv[0]);
        return 2;
    }
    Pcm pcm;
    if (!ReadWave(argv[1], pcm)) {
        std::fprintf(stderr, "%s: not a 16-bit PCM WAV file\n", argv[1]);
        return 1;
    }
    const float quality = argc > 3 ? float(std::atof(argv[3])) : 0.3f;
    // Opened only after the input has been read, so a bad input file leaves an existing output
    // untouched.
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.rate, quality) != 0) {
        std::fprintf(stderr, "the encoder refuses %d channels at %d Hz\n", pcm.channels, pcm.rate);
        std::fclose(out);
        return 1;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 20261214);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    // A Vorbis stream must begin with these three packets in this order, or a decoder cannot set
    // itself up.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // Flushing forces the headers out even though they do not fill a page, so the audio starts on
    // a page of its own.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) WritePage(out, page);

    const size_t frames = pcm.samples.size() / size_t(pcm.channels);
    const size_t step = 4096;
    bool ended = false;
    // Runs until the end-of-stream page is written, not just until the samples run out. With 10000
    // frames the passes take 4096, 4096, 1808 and then 0.
    for (size_t done = 0; !ended;) {
        const size_t count = frames - done < step ? frames - done : step;
        if (count == 0) {
            // A count of zero tells the encoder that the input is over, which lets it finish the
            // last blocks and mark the final packet.
            vorbis_analysis_wrote(&dsp, 0);
        } else {
            // The encoder wants one float array per channel, so the interleaved samples are split
            // up here and scaled into -1 to just below 1.
            float** channels = vorbis_analysis_buffer(&dsp, int(count));
            for (size_t i = 0; i < count; ++i)
                for (int c = 0; c < pcm.channels; ++c)
                    channels[c][i] = pcm.samples[(done + i) * size_t(pcm.channels) + size_t(c)] / 32768.0f;
            vorbis_analysis_wrote(&dsp, int(count));
            done += count;
        }
        // One submission can complete several blocks or none, so every ready block is drained
        // before more samples go in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is taken here, because the bitrate manager hands the packets out in the
            // loop below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    WritePage(out, page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
    }
    // The clearing runs from the users to what they use: the block and the analysis state refer to
    // the info, which therefore goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return std::fclose(out) == 0 ? 0 : 1;
}
