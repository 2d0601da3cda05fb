// DDS images: the first surface of DXT1, DXT3 and DXT5 block-compressed
// images and of uncompressed 24- and 32-bit images with channel masks; and
// pixels made into what a DXT5 texture of them shows.
#include "Graphics_API/Graphics_ImageDecode.h"

#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kHeaderBytes = 128; // "DDS " and the 124-byte header
constexpr uint32_t kFourCCFlag = 0x4, kRgbFlag = 0x40, kAlphaFlag = 0x1;

// Assembles the bytes lowest first, so the result depends neither on the machine's byte order nor
// on p being aligned.
uint32_t Load32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads four characters in the same order as the header field, so the two compare directly; code
// must have at least four.
uint32_t FourCC(const char* code)
{
    return Load32(reinterpret_cast<const uint8_t*>(code));
}

struct Rgb {
    uint32_t r, g, b;
};

Rgb From565(uint32_t c)
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // The top bits are repeated in the empty low ones so that the full range is reached: 31
    // becomes 248 + 7 = 255, where a plain shift would stop at 248.
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

uint32_t Argb(uint32_t a, Rgb c)
{
    return a << 24 | c.r << 16 | c.g << 8 | c.b;
}

// Divides by the sum of the weights and rounds down: 255 and 0 at weights 2 and 1 give 170.
Rgb Mix(Rgb x, Rgb y, uint32_t wx, uint32_t wy)
{
    const uint32_t w = wx + wy;
    return {(x.r * wx + y.r * wy) / w, (x.g * wx + y.g * wy) / w, (x.b * wx + y.b * wy) / w};
}

// A 4 × 4 colour block into 16 ARGB words, alphas from `alpha` (null: opaque,
// or transparent black for index 3 of a three-colour DXT1 block).
void ColourBlock(const uint8_t* block, bool dxt1, const uint8_t* alpha, uint32_t* out)
{
    const uint32_t c0 = block[0] | uint32_t(block[1]) << 8, c1 = block[2] | uint32_t(block[3]) << 8;
    const Rgb a = From565(c0), b = From565(c1);
    // In DXT1 the order of the two end points picks the mode: c0 above c1 gives two blends at
    // thirds, otherwise there is one halfway blend and black. The other formats use four colours
    // whatever the order.
    const bool fourColours = !dxt1 || c0 > c1;
    const Rgb colours[4] = {a, b, fourColours ? Mix(a, b, 2, 1) : Mix(a, b, 1, 1), fourColours ? Mix(a, b, 1, 2) : Rgb{0, 0, 0}};
    const uint32_t indices = Load32(block + 4);
    for (int i = 0; i < 16; ++i) {
        // Pixels run row by row from the lowest bits: an index word of 0xE4 gives the first four
        // pixels colours 0, 1, 2 and 3.
        const uint32_t index = (indices >> (2 * i)) & 3;
        const uint32_t opacity = alpha != nullptr ? alpha[i] : (!fourColours && index == 3 ? 0 : 255);
        out[i] = Argb(opacity, colours[index]);
    }
}

// DXT3: 4 bits of alpha a pixel.
void ExplicitAlpha(const uint8_t* block, uint8_t* alpha)
{
    for (int i = 0; i < 16; ++i) {
        // The low half of a byte comes first, and 17 stretches 0 to 15 over 0 to 255: 0x8F gives
        // 255, then 136.
        const uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
        alpha[i] = uint8_t(nibble * 17);
    }
}

// The eight alpha levels of a DXT5 block's two end points.
void AlphaLevels(uint32_t a0, uint32_t a1, uint32_t* levels)
{
    levels[0] = a0;
    levels[1] = a1;
    // A larger first end point gives six blends between the two; 255 and 0 yield 218 at index 2
    // and 36 at index 7. Otherwise, equal end points included, there are four blends and the last
    // two indices are fixed at 0 and 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) levels[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i) levels[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        levels[6] = 0;
        levels[7] = 255;
    }
}

// DXT5: two end points and 3 bits of index a pixel.
void InterpolatedAlpha(const uint8_t* block, uint8_t* alpha)
{
    uint32_t levels[8];
    AlphaLevels(block[0], block[1], levels);
    uint64_t bits = 0;
    // The six index bytes are joined first because a 3-bit index can straddle two of them, as
    // pixel 2 does with bits 6 to 8.
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) alpha[i] = uint8_t(levels[(bits >> (3 * i)) & 7]);
}

// The channel a mask selects, scaled to 8 bits; `fallback` without a mask.
uint32_t Channel(uint32_t pixel, uint32_t mask, uint32_t fallback)
{
    if (mask == 0) return fallback;
    // The search for the lowest set bit ends because a zero mask has already returned. For mask
    // 0xF800 the shift is 11 and the top value 31, so pixel 0x8000 gives 16 × 255 / 31 = 131.
    uint32_t shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const uint32_t top = mask >> shift;
    return ((pixel & mask) >> shift) * 255 / top;
}

} // namespace

uint32_t* DdsDecode(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height)
{
    *width = *height = -1;
    // The length is tested before the header is read. Every early return leaves both sizes at -1.
    if (bytes == nullptr || count < kHeaderBytes || std::memcmp(bytes, "DDS ", 4) != 0 || Load32(bytes + 4) != 124)
        return nullptr;
    const uint32_t h = Load32(bytes + 12), w = Load32(bytes + 16);
    const uint32_t formatFlags = Load32(bytes + 80), fourCC = Load32(bytes + 84), bits = Load32(bytes + 88);
    if (!Image_SizeIsValid(w, h)) return nullptr;
    const uint8_t* data = bytes + kHeaderBytes;
    const uint64_t available = count - kHeaderBytes;
    // Rounds up to whole blocks: a width of 5 needs 2. The 64-bit type keeps the size products
    // below from wrapping before they are compared with the available bytes.
    const uint64_t blocksWide = (w + 3) / 4, blocksHigh = (h + 3) / 4;

    int blockBytes = 0;
    if (formatFlags & kFourCCFlag) {
        if (fourCC == FourCC("DXT1")) blockBytes = 8;
        else if (fourCC == FourCC("DXT3") || fourCC == FourCC("DXT5")) blockBytes = 16;
        else return nullptr;
        if (blocksWide * blocksHigh * uint64_t(blockBytes) > available) return nullptr;
    } else if (!(formatFlags & kRgbFlag) || (bits != 24 && bits != 32) || uint64_t(w) * h * (bits / 8) > available) {
        return nullptr;
    }

    // Allocated only after the format and data length are accepted, so the refusals above have
    // nothing to release. The buffer is not freed here; it passes to the caller.
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(w) * h * 4, __FILE__, __LINE__, false));
    if (blockBytes != 0) {
        for (uint64_t by = 0; by < blocksHigh; ++by) {
            for (uint64_t bx = 0; bx < blocksWide; ++bx) {
                const uint8_t* block = data + (by * blocksWide + bx) * uint64_t(blockBytes);
                uint8_t alpha[16];
                uint32_t decoded[16];
                if (fourCC == FourCC("DXT1")) {
                    ColourBlock(block, true, nullptr, decoded);
                } else {
                    if (fourCC == FourCC("DXT3")) ExplicitAlpha(block, alpha);
                    else InterpolatedAlpha(block, alpha);
                    // In 16-byte blocks the first 8 bytes hold alpha and the colour part follows.
                    ColourBlock(block + 8, false, alpha, decoded);
                }
                for (uint32_t i = 0; i < 16; ++i) {
                    const uint64_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // Drops the padding of edge blocks: at width 5 the second block contributes
                    // only its first column.
                    if (x < w && y < h) pixels[y * w + x] = decoded[i];
                }
            }
        }
    } else {
        const uint32_t rMask = Load32(bytes + 92), gMask = Load32(bytes + 96), bMask = Load32(bytes + 100);
        // Without the alpha flag the mask counts as 0 and Channel falls back to 255, making the
        // image opaque.
        const uint32_t aMask = (formatFlags & kAlphaFlag) ? Load32(bytes + 104) : 0;
        const uint32_t step = bits / 8;
        // Rows are read as directly following one another, with no padding between them.
        for (uint64_t i = 0; i < uint64_t(w) * h; ++i) {
            const uint8_t* p = data + i * step;
            const uint32_t pixel = step == 4 ? Load32(p) : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            pixels[i] = Channel(pixel, aMask, 255) << 24 | Channel(pixel, rMask, 0) << 16 | Channel(pixel, gMask, 0) << 8 |
                        Channel(pixel, bMask, 0);
        }
    }
    *width = int32_t(w);
    *height = int32_t(h);
    return pixels;
}

namespace {

uint32_t To565(uint32_t r, uint32_t g, uint32_t b)
{
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}

// A squared distance is enough for ranking, and alpha takes no part in it.
uint32_t Distance(Rgb x, uint32_t pixel)
{
    const int dr = int(x.r) - int((pixel >> 16) & 255), dg = int(x.g) - int((pixel >> 8) & 255);
    const int db = int(x.b) - int(pixel & 255);
    return uint32_t(dr * dr + dg * dg + db * db);
}

// One 4 × 4 block of ARGB words as a DXT5 block: alpha in the eight levels
// between the block's extremes, colour in the four between the corners of
// its bounding box, each pixel on the nearest.
void EncodeDxt5Block(const uint32_t* in, uint8_t* block)
{
    uint32_t aMin = 255, aMax = 0, lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        aMin = std::min(aMin, in[i] >> 24);
        aMax = std::max(aMax, in[i] >> 24);
        for (int c = 0; c < 3; ++c) {
            const uint32_t v = (in[i] >> (16 - 8 * c)) & 255;
            lo[c] = std::min(lo[c], v);
            hi[c] = std::max(hi[c], v);
        }
    }
    uint32_t levels[8];
    // The larger alpha goes first to get the levels with six blends. If the block has a single
    // alpha, the other mode applies, but level 0 matches exactly and is chosen.
    AlphaLevels(aMax, aMin, levels);
    uint64_t alphaBits = 0;
    for (int i = 0; i < 16; ++i) {
        const int a = int(in[i] >> 24);
        uint64_t best = 0;
        for (uint64_t k = 1; k < 8; ++k)
            if (std::abs(int(levels[k]) - a) < std::abs(int(levels[best]) - a)) best = k;
        alphaBits |= best << (3 * i);
    }
    block[0] = uint8_t(aMax);
    block[1] = uint8_t(aMin);
    for (int i = 0; i < 6; ++i) block[2 + i] = uint8_t(alphaBits >> (8 * i));

    // The corners take each channel's extreme separately, so they need not be colours of the
    // block: pure red and pure blue give magenta and black.
    const uint32_t c0 = To565(hi[0], hi[1], hi[2]), c1 = To565(lo[0], lo[1], lo[2]);
    // Expanding the rounded end points again makes the search use the colours ColourBlock will
    // produce; the blends must keep the same weights and order as there.
    const Rgb a = From565(c0), b = From565(c1);
    const Rgb colours[4] = {a, b, Mix(a, b, 2, 1), Mix(a, b, 1, 2)};
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t best = 0;
        // The strict comparison keeps the lowest index on a tie.
        for (uint32_t k = 1; k < 4; ++k)
            if (Distance(colours[k], in[i]) < Distance(colours[best], in[i])) best = k;
        indices |= best << (2 * i);
    }
    block[8] = uint8_t(c0), block[9] = uint8_t(c0 >> 8), block[10] = uint8_t(c1), block[11] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i) block[12 + i] = uint8_t(indices >> (8 * i));
}

} // namespace

// Works in place: a block is read in full before it is written, and the repeated edge pixels come
// from that same block, so no block sees another's output. A width or height of 0 leaves the loops
// without work.
void Dxt5_Requantise(uint32_t* pixels, int32_t width, int32_t height)
{
    for (int32_t by = 0; by < height; by += 4) {
        for (int32_t bx = 0; bx < width; bx += 4) {
            // Pixels past the edge repeat the last row and column.
            uint32_t in[16], out[16];
            for (int i = 0; i < 16; ++i)
                in[i] = pixels[size_t(std::min(by + i / 4, height - 1)) * size_t(width) + size_t(std::min(bx + i % 4, width - 1))];
            uint8_t block[16], alpha[16];
            EncodeDxt5Block(in, block);
            InterpolatedAlpha(block, alpha);
            ColourBlock(block + 8, false, alpha, out);
            for (int i = 0; i < 16; ++i)
                if (by + i / 4 < height && bx + i % 4 < width) pixels[size_t(by + i / 4) * size_t(width) + size_t(bx + i % 4)] = out[i];
        }
    }
}
