/*
 * Assembles a chunked binary game file in memory and writes it to disk. The per-chunk methods of
 * Writer append payload bytes to a ChunkBuilder, leaving a zero word where a file offset or string
 * index is not known yet and noting it as a hole. Build then works on a copy of the chunks: it
 * pools the texts, fills the string chunk, fixes where each chunk lands and only then patches the
 * holes. Positions are therefore relative to their chunk's payload until Build adds its start, and
 * chunks keep the order in which they were added.
 */
#include "DataFile/DataFileWriter.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace DataFile {

namespace {

// Stores the low byte first whatever the host's byte order, so 0x12345678 becomes 78 56 34 12. The
// four bytes must already exist; nothing is grown or checked here.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

ChunkBuilder& ChunkBuilder::U8(uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}

ChunkBuilder& ChunkBuilder::U16(uint16_t v)
{
    m_bytes.push_back(static_cast<uint8_t>(v));
    m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

ChunkBuilder& ChunkBuilder::U32(uint32_t v)
{
    m_bytes.resize(m_bytes.size() + 4);
    PutU32(m_bytes, m_bytes.size() - 4, v);
    return *this;
}

ChunkBuilder& ChunkBuilder::U64(uint64_t v)
{
    U32(static_cast<uint32_t>(v));
    return U32(static_cast<uint32_t>(v >> 32));
}

ChunkBuilder& ChunkBuilder::F32(float v)
{
    uint32_t bits;
    // Copies the bit pattern, so 1.5 is stored as 0x3FC00000; a cast would convert it to the
    // integer 1.
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

ChunkBuilder& ChunkBuilder::Bytes(const void* data, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + length);
    return *this;
}

ChunkBuilder& ChunkBuilder::Zeros(size_t count)
{
    m_bytes.resize(m_bytes.size() + count, 0);
    return *this;
}

ChunkBuilder& ChunkBuilder::Text(const std::string& text)
{
    // The hole has to be noted before its placeholder is written, because its position is the
    // payload size at this moment.
    m_holes.push_back({Hole::kText, m_bytes.size(), text});
    return U32(0);
}

ChunkBuilder& ChunkBuilder::StringIndex(const std::string& text)
{
    m_holes.push_back({Hole::kStringIndex, m_bytes.size(), text});
    return U32(0);
}

ChunkBuilder& ChunkBuilder::Label(const std::string& name)
{
    // Takes up no bytes: the name stands for the position of whatever is written next.
    m_labels.emplace_back(name, m_bytes.size());
    return *this;
}

ChunkBuilder& ChunkBuilder::LabelRef(const std::string& name)
{
    m_holes.push_back({Hole::kLabel, m_bytes.size(), name});
    return U32(0);
}

size_t ChunkBuilder::LocalSlot()
{
    m_holes.push_back({Hole::kLocal, m_bytes.size(), {}});
    U32(0);
    // U32 adds bytes but no hole, so the last hole is still the one noted above.
    return m_holes.size() - 1;
}

void ChunkBuilder::SetLocal(size_t slot, size_t payloadPosition)
{
    m_holes[slot].local = payloadPosition;
}

void ChunkBuilder::PatchU32(size_t payloadPosition, uint32_t v)
{
    // For plain words: a word that is also a hole is overwritten again when Build fills the holes.
    PutU32(m_bytes, payloadPosition, v);
}

void ChunkBuilder::Truncate(size_t payloadPosition)
{
    if (payloadPosition >= m_bytes.size()) return;
    m_bytes.resize(payloadPosition);
    // Holes past the cut must go too, or Build would patch offsets over whatever is written there
    // next and pool texts that are no longer used. A label exactly at the cut stays, since it
    // names the next byte to be written.
    std::erase_if(m_holes, [payloadPosition](const Hole& h) { return h.position >= payloadPosition; });
    std::erase_if(m_labels, [payloadPosition](const auto& l) { return l.second > payloadPosition; });
}

ChunkBuilder& Writer::Chunk(const std::string& tag)
{
    // A deque keeps references to its elements valid when more are appended, so one chunk can
    // still be filled after another is added.
    return m_chunks.emplace_back(tag);
}

void Writer::Gen8(const HeaderSpec& h)
{
    ChunkBuilder& c = Chunk("GEN8");
    c.U8(h.debugFlags).U8(h.bytecodeVersion).U16(0);
    c.Text(h.fileName).Text(h.configName);
    c.U32(h.lastInstanceId).U32(h.lastTileId).U32(h.gameId);
    c.Bytes(h.guid, sizeof h.guid);
    c.Text(h.gameName);
    c.U32(h.major).U32(h.minor).U32(h.release).U32(h.build);
    c.U32(h.windowWidth).U32(h.windowHeight).U32(h.infoFlags);
    c.Zeros(28);
    c.Text(h.displayName);
    c.U64(h.activeTargets).U64(h.functionClasses);
    c.U32(h.steamAppId).U32(h.debuggerPort);
    // Where older versions keep the room order.
    const uint8_t v = h.bytecodeVersion;
    // The fields above take 128 bytes, so from version 14 on nothing is cut. Each lower limit
    // drops more from the end: 124 the debugger port, 120 the app id, 112 the function classes,
    // 104 the active targets, 100 the display name. Below version 8 the cut at 36 falls inside the
    // guid, keeping its first 12 bytes and dropping the game name with its hole. A field added or
    // resized above shifts all these numbers.
    c.Truncate(v < 8 ? 36 : v < 10 ? 100 : v == 10 ? 104 : v == 11 ? 112 : v == 12 ? 120 : v == 13 ? 124 : 128);
    c.U32(static_cast<uint32_t>(h.roomOrder.size()));
    for (uint32_t room : h.roomOrder) c.U32(room);
    c.Zeros(40);
    c.F32(h.framesPerSecond);
}

void Writer::Optn(const OptionsSpec& o)
{
    ChunkBuilder& c = Chunk("OPTN");
    auto text = [&c](const std::string& s) {
        // Text would pool an empty string and store a real offset to it; offset 0 means there is
        // no text.
        if (s.empty()) c.NoText();
        else c.Text(s);
    };
    if (o.newLayout) {
        // The old layout starts with a flag word of 0 or 1, so this first word tells the two
        // apart.
        c.U32(0x80000000u).U32(o.layoutVersion).U64(o.flags);
        c.U32(o.scale).U32(o.windowColour).U32(o.colourDepth).U32(o.resolution).U32(o.frequency);
        c.U32(o.value36).U32(o.value40).U32(0).U32(0);
        text(o.storedText);
        c.U32(o.zeroOrOne);
    } else {
        // Old layout: one word per flag at fixed offsets, numeric fields between.
        static const std::pair<uint32_t, uint32_t> kFlagWords[] = {
            {0x1, 0}, {0x2, 4}, {0x4, 8}, {0x8, 12}, {0x10, 16}, {0x20, 24}, {0x40, 28},
            {0x80, 36}, {0x100, 52}, {0x200, 60}, {0x400, 64}, {0x800, 68}, {0x1000, 72},
            {0x2000, 76}, {0x4000, 80}, {0x8000, 88}, {0x10000, 92}, {0x20000, 108},
            {0x40000, 116}, {0x100000, 124}, {0x200000, 128}, {0x400000, 132}, {0x800000, 136}};
        c.Zeros(140);
        for (auto [bit, at] : kFlagWords) c.PatchU32(at, (o.flags & bit) ? 1 : 0);
        c.PatchU32(20, o.scale);
        c.PatchU32(32, o.windowColour);
        c.PatchU32(40, o.colourDepth);
        c.PatchU32(44, o.resolution);
        c.PatchU32(48, o.frequency);
        c.PatchU32(56, o.value36);
        c.PatchU32(84, o.value40);
        c.PatchU32(112, o.zeroOrOne);
        if (!o.storedText.empty()) {
            // The text offset at 104 is a hole; rebuild the tail around it.
            std::vector<uint8_t> head(c.m_bytes.begin(), c.m_bytes.begin() + 104);
            // Text puts its hole at the current end, so the payload is first cut to 104 bytes. The
            // placeholder replaces bytes 104 to 107 and the 32 bytes of tail bring the size back
            // to 140, leaving the other fixed offsets unchanged.
            std::vector<uint8_t> tail(c.m_bytes.begin() + 108, c.m_bytes.end());
            c.m_bytes = head;
            c.Text(o.storedText);
            c.Bytes(tail.data(), tail.size());
        }
    }
    c.U32(static_cast<uint32_t>(o.constants.size()));
    for (const auto& [name, value] : o.constants) {
        text(name);
        text(value);
    }
}

void Writer::Lang(const LanguageSpec& l)
{
    ChunkBuilder& c = Chunk("LANG");
    c.U32(1).U32(static_cast<uint32_t>(l.languages.size())).U32(static_cast<uint32_t>(l.keys.size()));
    for (const auto& key : l.keys) c.Text(key);
    for (const auto& lang : l.languages) {
        c.Text(lang.name).Text(lang.region);
        // Each language gets exactly one offset per key: missing translations become empty texts
        // and surplus ones are ignored.
        for (size_t i = 0; i < l.keys.size(); ++i) c.Text(i < lang.texts.size() ? lang.texts[i] : std::string());
    }
}

void Writer::Strg()
{
    Chunk("STRG");
    m_hasStrg = true;
}

void Writer::AddString(const std::string& text)
{
    m_extraStrings.push_back(text);
}

void Writer::Glob(const std::vector<uint32_t>& codeIndices)
{
    ChunkBuilder& c = Chunk("GLOB");
    c.U32(static_cast<uint32_t>(codeIndices.size()));
    for (uint32_t index : codeIndices) c.U32(index);
}

void Writer::Scpt(const std::vector<ScriptSpec>& scripts)
{
    ChunkBuilder& c = Chunk("SCPT");
    c.U32(static_cast<uint32_t>(scripts.size()));
    std::vector<size_t> slots;
    for (const auto& s : scripts) {
        if (s.name.empty()) c.U32(0);
        else slots.push_back(c.LocalSlot());
    }
    size_t next = 0;
    for (const auto& s : scripts) {
        if (s.name.empty()) continue;
        // Only named scripts own a slot, so slots are counted apart from scripts. For the names a,
        // empty, b the list is 16 bytes (count, slot, 0, slot), and the 8-byte records land at 16
        // and 24.
        c.SetLocal(slots[next++], c.Size());
        c.Text(s.name).U32(s.codeIndex);
    }
}

void Writer::EmptyChunk(const std::string& tag)
{
    Chunk(tag);
}

void Writer::Raw(const std::string& tag, const std::vector<uint8_t>& payload)
{
    Chunk(tag).Bytes(payload.data(), payload.size());
}

std::vector<uint8_t> Writer::Build() const
{
    // Pool every text in first-use order.
    std::vector<std::string> pool;
    std::map<std::string, size_t> poolIndex;
    auto pooled = [&](const std::string& s) {
        // A text is given the next index only when first seen, so repeated texts share one entry.
        if (poolIndex.emplace(s, pool.size()).second) pool.push_back(s);
    };
    for (const auto& chunk : m_chunks)
        for (const auto& hole : chunk.m_holes)
            if (hole.kind == ChunkBuilder::Hole::kText || hole.kind == ChunkBuilder::Hole::kStringIndex) pooled(hole.name);
    for (const auto& s : m_extraStrings) pooled(s);

    // Filling the string chunk changes it, so a copy keeps Build const and repeatable.
    std::deque<ChunkBuilder> chunks = m_chunks;
    if (!m_hasStrg && !pool.empty()) chunks.emplace_back("STRG");

    // The string chunk: count, the entries' offsets, then the entries, each
    // a text's length with the text after it. Other chunks' text offsets
    // point at the text itself.
    std::vector<size_t> textAt(pool.size());
    for (auto& chunk : chunks) {
        // A string chunk that already has bytes, such as one added with Raw, is left as it was
        // given.
        if (chunk.m_tag != "STRG" || !chunk.m_bytes.empty()) continue;
        chunk.U32(static_cast<uint32_t>(pool.size()));
        std::vector<size_t> slots;
        for (size_t i = 0; i < pool.size(); ++i) slots.push_back(chunk.LocalSlot());
        for (size_t i = 0; i < pool.size(); ++i) {
            chunk.SetLocal(slots[i], chunk.Size());
            chunk.U32(static_cast<uint32_t>(pool[i].size()));
            // The list slot points at the length word, but text holes need the first character, 4
            // bytes later. For the pool ab, c the lengths sit at 12 and 19 and the texts at 16 and
            // 23, as the closing zero byte is not counted in the length.
            textAt[i] = chunk.Size();
            chunk.Bytes(pool[i].data(), pool[i].size()).U8(0);
        }
        // Texts resolve into the first string chunk.
        chunk.Label("\x01strings");
        break;
    }

    // Lay the chunks out and note where each payload begins.
    std::vector<size_t> payloadAt;
    std::map<std::string, size_t> labels;
    // Skips the FORM tag and its size word. Each chunk adds an 8-byte header, so the first payload
    // starts at 16, and after 20 bytes of payload the next starts at 44.
    size_t position = 8;
    size_t stringsAt = 0;
    for (const auto& chunk : chunks) {
        payloadAt.push_back(position + 8);
        for (const auto& [name, at] : chunk.m_labels) {
            // This label only marks which chunk holds the texts; its own position is ignored,
            // because textAt counts from the payload start.
            if (name == "\x01strings") stringsAt = position + 8;
            else labels[name] = position + 8 + at;
        }
        position += 8 + chunk.m_bytes.size();
    }

    std::vector<uint8_t> out(position);
    std::memcpy(out.data(), "FORM", 4);
    PutU32(out, 4, static_cast<uint32_t>(position - 8));
    for (size_t i = 0; i < chunks.size(); ++i) {
        const ChunkBuilder& chunk = chunks[i];
        const size_t at = payloadAt[i];
        // Shorter tags are padded with spaces and longer ones cut to four characters.
        char tag[4] = {' ', ' ', ' ', ' '};
        std::memcpy(tag, chunk.m_tag.data(), std::min<size_t>(4, chunk.m_tag.size()));
        std::memcpy(out.data() + at - 8, tag, 4);
        PutU32(out, at - 4, static_cast<uint32_t>(chunk.m_bytes.size()));
        if (!chunk.m_bytes.empty()) std::memcpy(out.data() + at, chunk.m_bytes.data(), chunk.m_bytes.size());
        for (const auto& hole : chunk.m_holes) {
            size_t value = 0;
            switch (hole.kind) {
            case ChunkBuilder::Hole::kText: value = stringsAt + textAt[poolIndex.at(hole.name)]; break;
            case ChunkBuilder::Hole::kLabel: {
                auto found = labels.find(hole.name);
                // A reference to a label that was never defined becomes 0.
                value = found == labels.end() ? 0 : found->second;
                break;
            }
            // A slot never given a position resolves to the start of the payload.
            case ChunkBuilder::Hole::kLocal: value = at + hole.local; break;
            case ChunkBuilder::Hole::kStringIndex: value = poolIndex.at(hole.name); break;
            }
            PutU32(out, at + hole.position, static_cast<uint32_t>(value));
        }
    }
    return out;
}

bool Writer::WriteFile(const std::string& path) const
{
    return WriteBytes(path, Build());
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    // An empty file writes nothing (an empty vector's data may be null).
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first so that the file is closed even after a short write; it also flushes
    // buffered bytes, so its failure counts as a failed write.
    return std::fclose(f) == 0 && ok;
}

Writer SmallGame()
{
    Writer w;
    HeaderSpec header;
    header.gameName = "small";
    header.displayName = "Small Game";
    w.Gen8(header);
    w.Optn(OptionsSpec{});
    LanguageSpec lang;
    lang.keys = {"hello"};
    lang.languages = {{"English", "GB", {"Hello"}}};
    w.Lang(lang);
    w.EmptyChunk("CODE");
    w.EmptyChunk("VARI");
    w.EmptyChunk("FUNC");
    w.Scpt({{"scr_start", 0}, {"scr_end", 1}});
    w.Glob({});
    w.Strg();
    return w;
}

} // namespace DataFile
