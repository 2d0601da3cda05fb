/*
 * Writes each shader's texts and attribute names in line, and for extended shaders a table of
 * offset and size pairs followed by the blobs themselves.
 */
#include "DataFile/DataFileWriter_Shaders.h"

namespace DataFile {

void Shdr(Writer& writer, const std::vector<ShaderSpec>& shaders)
{
    ChunkBuilder& c = writer.Chunk("SHDR");
    const std::vector<size_t> slots = RecordOffsetList(c, shaders);
    for (size_t i = 0; i < shaders.size(); ++i) {
        const ShaderSpec& s = shaders[i];
        if (!s.present) continue;
        c.SetLocal(slots[i], c.Size());
        c.Text(s.name).U32(uint32_t(s.type) | (s.extended ? 0x80000000u : 0u));
        for (const std::string& text : s.texts) {
            if (text.empty())
                c.NoText();
            else
                c.Text(text);
        }
        c.U32(uint32_t(s.attributes.size()));
        for (const std::string& attribute : s.attributes) c.Text(attribute);
        if (!s.extended) continue;
        c.U32(s.version);
        // Version 0 has no pairs, version 1 has four, and 2 or above has six. Blobs beyond that
        // number are not written.
        const size_t pairs = s.version >= 2 ? 6 : s.version >= 1 ? 4 : 0;
        std::vector<size_t> blobSlots;
        for (size_t b = 0; b < pairs; ++b) {
            // A missing or empty blob still takes its pair, as 0 and 0, so later blobs keep their
            // positions.
            const bool has = b < s.blobs.size() && !s.blobs[b].empty();
            blobSlots.push_back(has ? c.LocalSlot() : SIZE_MAX);
            if (!has) c.U32(0);
            c.U32(has ? uint32_t(s.blobs[b].size()) : 0);
        }
        for (size_t b = 0; b < pairs; ++b) {
            if (blobSlots[b] == SIZE_MAX) continue;
            c.SetLocal(blobSlots[b], c.Size());
            c.Bytes(s.blobs[b].data(), s.blobs[b].size());
        }
    }
}

} // namespace DataFile
