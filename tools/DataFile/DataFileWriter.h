// Writes game data files: the chunked "FORM" container the runner reads.
//
// A file is built chunk by chunk, in the order the chunks should appear.
// Every chunk kind has its own writer method; a writer fills a ChunkBuilder,
// which knows how to leave holes for offsets that are only known once the
// whole file is laid out:
//   - Text(s)        the offset of the first character of a pooled,
//                    length-prefixed text (in "STRG", whose own offset list
//                    points at each entry's length word);
//   - Label/LabelRef a named position anywhere in the file, referred to from
//                    anywhere (records that point into other chunks);
//   - Local          a position inside the same chunk, as a file offset.
// Build() lays the chunks out, adds "STRG" at the end when texts were used but
// no Strg() call placed it, and fills every hole.
//
// Adding a writer for a new chunk kind: add a spec struct and a method that
// calls Chunk("TAG") and writes the payload through the returned builder.
#pragma once

#include <cstdint>
#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace DataFile {

class ChunkBuilder {
public:
    explicit ChunkBuilder(std::string tag) : m_tag(std::move(tag)) {}

    ChunkBuilder& U8(uint8_t v);
    ChunkBuilder& U16(uint16_t v);
    ChunkBuilder& U32(uint32_t v);
    ChunkBuilder& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    ChunkBuilder& U64(uint64_t v);
    ChunkBuilder& F32(float v);
    ChunkBuilder& Bytes(const void* data, size_t length);
    ChunkBuilder& Zeros(size_t count);
    // A 32-bit file offset of the pooled text; an empty optional text (null)
    // writes 0 ("no text").
    ChunkBuilder& Text(const std::string& text);
    ChunkBuilder& NoText() { return U32(0); }
    // The index of the pooled text in the string chunk (bytecode's string
    // constants name texts by index).
    ChunkBuilder& StringIndex(const std::string& text);
    // Marks the current position under a file-wide name.
    ChunkBuilder& Label(const std::string& name);
    // A 32-bit file offset of a label (which may be defined in a later chunk).
    ChunkBuilder& LabelRef(const std::string& name);
    // A 32-bit file offset of a position in this chunk's payload, filled in
    // later with SetLocal (returns the slot).
    size_t LocalSlot();
    void SetLocal(size_t slot, size_t payloadPosition);
    // Overwrites a 32-bit word already written at a payload position.
    void PatchU32(size_t payloadPosition, uint32_t v);
    // Drops everything written from a payload position on.
    void Truncate(size_t payloadPosition);

    size_t Size() const { return m_bytes.size(); }
    const std::string& Tag() const { return m_tag; }

private:
    friend class Writer;
    struct Hole {
        enum Kind { kText, kLabel, kLocal, kStringIndex } kind;
        size_t position;
        std::string name; // text or label
        size_t local = 0;
    };
    std::string m_tag;
    std::vector<uint8_t> m_bytes;
    std::vector<Hole> m_holes;
    std::vector<std::pair<std::string, size_t>> m_labels;
};

// A resource chunk's leading count and record offsets: 0 for an absent
// record (`present` false), else a slot to fill with SetLocal when the record
// is placed (SIZE_MAX for the absent ones).
template <class Spec>
std::vector<size_t> RecordOffsetList(ChunkBuilder& c, const std::vector<Spec>& specs)
{
    return OffsetSlots(c, specs, [](const Spec& s) { return s.present; });
}

// "GEN8": the game header. Every field is written whatever the bytecode
// version, except that below version 14 the room order takes the place the
// version gives it, over the fields that come later; the reader decides which
// ones it reads.
struct HeaderSpec {
    uint8_t debugFlags = 0;
    uint8_t bytecodeVersion = 16;
    std::string fileName = "game";
    std::string configName = "Default";
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    uint8_t guid[16] = {};
    std::string gameName = "game";
    uint32_t major = 1, minor = 0, release = 0, build = 0;
    uint32_t windowWidth = 640, windowHeight = 480;
    uint32_t infoFlags = 0;
    std::string displayName = "Game";
    uint64_t activeTargets = 0;
    uint64_t functionClasses = ~0ull;
    uint32_t steamAppId = 0;
    uint32_t debuggerPort = 6502;
    std::vector<uint32_t> roomOrder;
    float framesPerSecond = 0.0f;
};

// "OPTN" in either layout. `flags` uses the new layout's bits; the old layout
// writes each bit as its own word.
struct OptionsSpec {
    bool newLayout = true;
    uint32_t layoutVersion = 2; // new layout only
    uint64_t flags = 0x10 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x10000 | 0x40000;
    uint32_t scale = 100;
    uint32_t windowColour = 0xFFFFFF;
    uint32_t colourDepth = 0, resolution = 0, frequency = 0;
    uint32_t value36 = 0, value40 = 0; // stored-only values (old layout: words 56, 84)
    std::string storedText;             // stored-only text (empty: none)
    uint32_t zeroOrOne = 0;
    std::vector<std::pair<std::string, std::string>> constants;
};

// "LANG": keys and, per language, its name, region and translations.
struct LanguageSpec {
    struct Language {
        std::string name, region;
        std::vector<std::string> texts; // one per key
    };
    std::vector<std::string> keys;
    std::vector<Language> languages;
};

// "SCPT": one entry per script index; an empty name leaves the index empty.
struct ScriptSpec {
    std::string name;
    uint32_t codeIndex = 0;
};

class Writer {
public:
    // A new chunk appended at the end; the reference stays valid while the
    // writer lives.
    ChunkBuilder& Chunk(const std::string& tag);

    void Gen8(const HeaderSpec& header);
    void Optn(const OptionsSpec& options);
    void Lang(const LanguageSpec& language);
    // Places the string chunk here; it lists every text pooled by the end of
    // the build, in the order they were first used or added.
    void Strg();
    void AddString(const std::string& text);
    void Glob(const std::vector<uint32_t>& codeIndices);
    void Scpt(const std::vector<ScriptSpec>& scripts);
    void EmptyChunk(const std::string& tag); // e.g. CODE, VARI, FUNC of a compiled game
    // A chunk of raw bytes (unknown tags, damaged payloads in tests).
    void Raw(const std::string& tag, const std::vector<uint8_t>& payload);

    std::vector<uint8_t> Build() const;
    // Builds and writes the file; false when it cannot be written.
    bool WriteFile(const std::string& path) const;

private:
    std::deque<ChunkBuilder> m_chunks;
    std::vector<std::string> m_extraStrings;
    bool m_hasStrg = false;
};

// A chunk's leading record count and one offset slot per record, each filled
// with SetLocal when its record is placed; an absent record writes offset 0
// (its slot is SIZE_MAX).
template <class Spec, class IsPresent>
std::vector<size_t> OffsetSlots(ChunkBuilder& c, const std::vector<Spec>& specs, IsPresent present)
{
    c.U32(static_cast<uint32_t>(specs.size()));
    std::vector<size_t> slots;
    for (const Spec& s : specs) slots.push_back(present(s) ? c.LocalSlot() : (c.U32(0), SIZE_MAX));
    return slots;
}

// A small complete game file: header, options, language, strings, global
// code list, scripts and the empty CODE/VARI/FUNC chunks of a compiled game.
Writer SmallGame();

// Writes a file of raw bytes; false on failure.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace DataFile
