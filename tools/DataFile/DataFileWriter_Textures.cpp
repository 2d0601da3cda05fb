/*
 * Writes texture-page entries and page images, using two kinds of pointer. Entries carry labels,
 * so records in other chunks can refer to them by index, while pages are reached by offsets set
 * within their own chunk.
 */
#include "DataFile/DataFileWriter_Textures.h"

#include "Raster/Raster_PNG.h"

namespace DataFile {

std::string TexturePageLabel(size_t index)
{
    return "tpag:" + std::to_string(index);
}

void TexturePageRef(ChunkBuilder& c, int32_t index)
{
    // Tested before the cast, which would turn -1 into a huge index and so into a label that no
    // entry defines.
    if (index < 0) c.U32(0);
    else c.LabelRef(TexturePageLabel(size_t(index)));
}

void Tpag(Writer& writer, const std::vector<TexturePageEntrySpec>& entries)
{
    ChunkBuilder& c = writer.Chunk("TPAG");
    c.U32(static_cast<uint32_t>(entries.size()));
    // These references come before the labels they name, which are placed in the next loop.
    for (size_t i = 0; i < entries.size(); ++i) c.LabelRef(TexturePageLabel(i));
    for (size_t i = 0; i < entries.size(); ++i) {
        const TexturePageEntrySpec& e = entries[i];
        c.Label(TexturePageLabel(i));
        // Eleven 16-bit words, 22 bytes an entry, in this fixed order. The cast keeps the bits of
        // negative values: -1 becomes 0xFFFF.
        for (int16_t v : {e.sourceX, e.sourceY, e.sourceWidth, e.sourceHeight, e.targetX, e.targetY, e.targetWidth,
                          e.targetHeight, e.boundingWidth, e.boundingHeight, e.page})
            c.U16(static_cast<uint16_t>(v));
    }
}

void Txtr(Writer& writer, const std::vector<TexturePageSpec>& pages)
{
    ChunkBuilder& c = writer.Chunk("TXTR");
    c.U32(static_cast<uint32_t>(pages.size()));
    // Two levels of offsets: the list points to the page records, and each record points to its
    // image. The images follow after all the records.
    std::vector<size_t> entrySlots, imageSlots;
    for (size_t i = 0; i < pages.size(); ++i) entrySlots.push_back(c.LocalSlot());
    for (size_t i = 0; i < pages.size(); ++i) {
        c.SetLocal(entrySlots[i], c.Size());
        c.U32(pages[i].option);
        imageSlots.push_back(c.LocalSlot());
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        c.SetLocal(imageSlots[i], c.Size());
        c.Bytes(pages[i].image.data(), pages[i].image.size());
    }
}

std::vector<uint8_t> EncodePNG(const uint32_t* argb, int32_t width, int32_t height)
{
    return Raster::EncodePNG(argb, width, height);
}

} // namespace DataFile
