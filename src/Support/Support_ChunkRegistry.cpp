/*
 * Holds what other modules register at startup: a reader for each data file chunk, reset routines
 * for each table and registrars for each builtin group. Chunk readers are looked up by tag, while
 * resets and registrars run in the order they were added. Runner_ClearRegistries empties all
 * three, so registrations must come after it.
 */
#include "Support/Support_ChunkRegistry.h"

#include "Platform/Console.h"

#include <cstring>
#include <vector>

namespace {

struct ChunkEntry {
    // Four bytes with no terminator, hence memcmp rather than strcmp.
    char tag[4];
    ChunkReaderRoutine reader;
};

// Every tag the data file may carry; readers are filled in by their modules.
const char* const kKnownTags[] = {"GEN7", "GENL", "GEN8", "OPTN", "EXTN", "SOND", "AGRP", "SPRT", "BGND",
                                  "PATH", "SCPT", "GLOB", "SHDR", "FONT", "TMLN", "OBJT", "ROOM", "DAFL",
                                  "TPAG", "CODE", "VARI", "FUNC", "STRG", "TXTR", "AUDO", "LANG", "HELP",
                                  "RASP", "PSPS", "STAT"};

std::vector<ChunkEntry> s_chunks;
std::vector<void (*)()> s_resets[static_cast<int>(TableReset::Count)];
std::vector<void (*)()> s_groups[static_cast<int>(BuiltinGroup::Count)];

// The pointer leads into the vector and holds only until the next push_back or clear.
ChunkEntry* Find(const char* tag)
{
    for (ChunkEntry& e : s_chunks)
        if (std::memcmp(e.tag, tag, 4) == 0) return &e;
    return nullptr;
}

} // namespace

void DataFile_RegisterChunkReader(const char* tag, ChunkReaderRoutine reader)
{
    // The last registration of a tag wins; a tag outside kKnownTags is appended and counts as
    // known from then on.
    if (ChunkEntry* e = Find(tag)) {
        e->reader = reader;
        return;
    }
    ChunkEntry e{};
    std::memcpy(e.tag, tag, 4);
    e.reader = reader;
    s_chunks.push_back(e);
}

ChunkReaderRoutine DataFile_FindChunkReader(const char* tag, bool& known)
{
    // Seeds the known tags on first use, which also empties the resets and groups.
    if (s_chunks.empty()) Runner_ClearRegistries();
    const ChunkEntry* e = Find(tag);
    // Tells two null answers apart: a seeded tag without a reader gives known true, an
    // unregistered tag gives false.
    known = e != nullptr;
    return e == nullptr ? nullptr : e->reader;
}

void DataFile_RegisterTableReset(TableReset which, void (*reset)())
{
    s_resets[static_cast<int>(which)].push_back(reset);
}

void DataFile_RunTableReset(TableReset which)
{
    // A reset must not register another for the same table, as growing the vector would invalidate
    // this loop.
    for (auto reset : s_resets[static_cast<int>(which)]) reset();
}

const char* BuiltinGroup_Label(BuiltinGroup group)
{
    static const char* const kLabels[] = {"HighScore..", "Game..", "Math..", "Graphic..", "Action..",
                                          "File..", "Resource..", "Interaction..", "3D..", "Particle..",
                                          "Misc..", "DS..", "Sound..", "Physics..", "Gamepad..",
                                          "Buffers..", "Networking..", "Shaders..", "Kiwa.."};
    // Checks the number of labels only; their order must follow the enum by hand.
    static_assert(sizeof kLabels / sizeof kLabels[0] == static_cast<size_t>(BuiltinGroup::Count));
    return kLabels[static_cast<int>(group)];
}

void Runner_RegisterBuiltinGroup(BuiltinGroup group, void (*registrar)())
{
    s_groups[static_cast<int>(group)].push_back(registrar);
}

void Runner_RunBuiltinGroup(BuiltinGroup group)
{
    for (auto registrar : s_groups[static_cast<int>(group)]) registrar();
}

void Runner_ClearRegistries()
{
    s_chunks.clear();
    // Goes through the normal registration with a null reader, so a module's later call fills in
    // the existing entry.
    for (const char* tag : kKnownTags) DataFile_RegisterChunkReader(tag, nullptr);
    for (auto& list : s_resets) list.clear();
    for (auto& list : s_groups) list.clear();
}
