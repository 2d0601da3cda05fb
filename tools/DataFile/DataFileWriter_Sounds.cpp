/*
 * Each writer reserves one slot per entry first, then, just before a record goes in, stores the
 * chunk's current size in its slot as the record's offset. Missing entries are skipped, so their
 * slots are left as reserved. An audio-group file reuses the audio writer in a container of its
 * own.
 */
#include "DataFile/DataFileWriter_Sounds.h"

namespace DataFile {

void Sond(Writer& writer, const std::vector<SoundSpec>& sounds)
{
    ChunkBuilder& c = writer.Chunk("SOND");
    // Slots are indexed like `sounds`, absent entries included, so a gap does not renumber the
    // sounds after it.
    const auto slots = OffsetSlots(c, sounds, [](const SoundSpec& s) { return s.present; });
    for (size_t i = 0; i < sounds.size(); ++i) {
        const SoundSpec& s = sounds[i];
        if (!s.present) continue;
        c.SetLocal(slots[i], c.Size());
        c.Text(s.name).I32(s.kind);
        if (s.extension.empty()) c.NoText();
        else c.Text(s.extension);
        if (s.fileName.empty()) c.NoText();
        else c.Text(s.fileName);
        c.I32(s.effects).F32(s.volume).F32(s.pitch).I32(s.group).I32(s.audioIndex);
    }
}

void Audo(Writer& writer, const std::vector<AudioEntrySpec>& entries)
{
    ChunkBuilder& c = writer.Chunk("AUDO");
    const auto slots = OffsetSlots(c, entries, [](const AudioEntrySpec& e) { return !e.absent; });
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].absent) continue;
        // Images start on a 4-byte boundary, as the WAV and Ogg readers expect of aligned data.
        while (c.Size() % 4 != 0) c.U8(0);
        // Must follow the padding: at size 13, three zeros come first and the slot gets 16. The
        // count below leaves the padding out.
        c.SetLocal(slots[i], c.Size());
        c.U32(static_cast<uint32_t>(entries[i].image.size())).Bytes(entries[i].image.data(), entries[i].image.size());
    }
}

void Agrp(Writer& writer, const std::vector<std::string>& groupNames)
{
    ChunkBuilder& c = writer.Chunk("AGRP");
    const auto slots = OffsetSlots(c, groupNames, [](const std::string&) { return true; });
    for (size_t i = 0; i < groupNames.size(); ++i) {
        c.SetLocal(slots[i], c.Size());
        c.Text(groupNames[i]);
    }
}

std::vector<uint8_t> AudioGroupFile(const std::vector<AudioEntrySpec>& entries)
{
    Writer writer;
    Audo(writer, entries);
    return writer.Build();
}

} // namespace DataFile
