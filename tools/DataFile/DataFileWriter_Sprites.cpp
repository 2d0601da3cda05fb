/*
 * Writes sprite and background records behind an offset list, each record's offset being set just
 * before its first byte. A record is a fixed head followed by parts that depend on the major
 * version and the record's own type, and an early `continue` ends it where the shorter layouts
 * stop. Images are named through texture-page labels, so these writers need no knowledge of where
 * the entries lie. Masks are packed to bits and skeleton texts scrambled on the way out.
 */
#include "DataFile/DataFileWriter_Sprites.h"

#include "Skeleton/Skeleton_Scramble.h"

namespace DataFile {

namespace {

// Packs eight pixels to a byte, the leftmost in the highest bit, and starts each row on a new
// byte. With width 10 the stride is 2, and x = 9 falls in byte 1 as 0x80 >> 1 = 0x40. Pixels past
// the end of a short mask count as 0, so height × stride bytes are always written.
void PackedMask(ChunkBuilder& c, const std::vector<uint8_t>& mask, int32_t width, int32_t height)
{
    const int32_t stride = (width + 7) / 8;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t b = 0; b < stride; ++b) {
            uint8_t byte = 0;
            for (int32_t bit = 0; bit < 8; ++bit) {
                const int32_t x = b * 8 + bit;
                const size_t at = size_t(y) * width + x;
                // The last byte of a row can reach past the width; without the first test its
                // spare bits would pick up pixels of the next row.
                if (x < width && at < mask.size() && mask[at]) byte |= static_cast<uint8_t>(0x80 >> bit);
            }
            c.U8(byte);
        }
    }
}

// One word, the lengths and the page size, then the scrambled texts and the
// page image.
void SkeletonData(ChunkBuilder& c, const SpriteSpec& s)
{
    // Copies, because the scrambling works in place and the spec must stay unchanged.
    std::string json = s.skeletonJson, atlas = s.skeletonAtlas;
    Skeleton_Scramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
    Skeleton_Scramble(reinterpret_cast<uint8_t*>(atlas.data()), atlas.size());
    c.U32(0).U32(uint32_t(json.size())).U32(uint32_t(atlas.size())).U32(uint32_t(s.skeletonPage.size()));
    c.I32(s.skeletonPageWidth).I32(s.skeletonPageHeight);
    c.Bytes(json.data(), json.size()).Bytes(atlas.data(), atlas.size());
    c.Bytes(s.skeletonPage.data(), s.skeletonPage.size());
}

} // namespace

TexturePageEntrySpec UntrimmedEntry(int16_t page, int16_t x, int16_t y, int16_t width, int16_t height)
{
    // Source, target and bounding sizes are all equal and the target offset is 0, which is what
    // makes the entry untrimmed. The values follow the struct's field order, with the page last.
    return TexturePageEntrySpec{x, y, width, height, 0, 0, width, height, width, height, page};
}

void Sprt(Writer& writer, const std::vector<SpriteSpec>& sprites, uint32_t major)
{
    ChunkBuilder& c = writer.Chunk("SPRT");
    const std::vector<size_t> slots = RecordOffsetList(c, sprites);
    for (size_t i = 0; i < sprites.size(); ++i) {
        const SpriteSpec& s = sprites[i];
        if (!s.present) continue;
        c.SetLocal(slots[i], c.Size());
        c.Text(s.name).I32(s.width).I32(s.height).I32(s.left).I32(s.right).I32(s.bottom).I32(s.top);
        c.U32(s.transparent).U32(s.smooth).U32(s.preload).I32(s.bboxMode).U32(s.precise).I32(s.xorigin).I32(s.yorigin);
        if (s.versioned) {
            // The -1 stands where the plain layout has its frame count, and no count can be
            // negative, so the two layouts can be told apart.
            c.I32(-1).U32(1).I32(s.type);
            if (major >= 2) c.F32(s.playbackSpeed);
            if (s.type == 1) {
                c.U32(0).Bytes(s.vectorStream.data(), s.vectorStream.size());
                continue;
            }
            if (s.type == 2) {
                SkeletonData(c, s);
                continue;
            }
            if (major >= 2) c.I32(static_cast<int32_t>(s.frames.size()));
        } else {
            c.I32(static_cast<int32_t>(s.frames.size()));
        }
        for (int32_t frame : s.frames) TexturePageRef(c, frame);
        c.I32(static_cast<int32_t>(s.masks.size()));
        // Every mask is packed with the sprite's full size, not that of its bounding box.
        for (const std::vector<uint8_t>& mask : s.masks) PackedMask(c, mask, s.width, s.height);
    }
}

void Bgnd(Writer& writer, const std::vector<BackgroundSpec>& backgrounds, uint32_t major)
{
    ChunkBuilder& c = writer.Chunk("BGND");
    const std::vector<size_t> slots = RecordOffsetList(c, backgrounds);
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        const BackgroundSpec& b = backgrounds[i];
        if (!b.present) continue;
        c.SetLocal(slots[i], c.Size());
        c.Text(b.name).U32(b.transparent).U32(b.smooth).U32(b.preload);
        TexturePageRef(c, b.entry);
        if (major < 2) continue;
        c.I32(b.tileSetVersion);
        // Below tile-set version 2 the record ends with the version word alone.
        if (b.tileSetVersion < 2) continue;
        c.I32(b.tileWidth).I32(b.tileHeight).I32(b.borderX).I32(b.borderY).I32(b.tileColumns);
        c.I32(b.framesPerTile).I32(b.tileCount).U32(0).U64(static_cast<uint64_t>(b.frameTime));
        // The list's length is not written, so it must equal framesPerTile × tileCount from the
        // words above.
        for (int32_t frame : b.tileFrames) c.I32(frame);
    }
}

BackgroundSpec TileSet(const std::string& name, int32_t entry, int32_t side, int32_t columns, int32_t count)
{
    BackgroundSpec b;
    b.name = name;
    b.entry = entry;
    b.tileSetVersion = 2;
    b.tileWidth = b.tileHeight = side;
    b.tileColumns = columns;
    b.framesPerTile = 1;
    b.tileCount = count;
    // One frame per tile makes the list exactly `count` long: for 3 tiles it is 0, 1, 2.
    for (int32_t i = 0; i < count; ++i) b.tileFrames.push_back(i);
    return b;
}

} // namespace DataFile
