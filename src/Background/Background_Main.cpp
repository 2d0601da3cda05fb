/*
 * Holds the program's backgrounds in a table whose index is the handle callers use. Reading the
 * data file's chunk fills it, later additions append at the end, and deletion leaves an empty
 * slot, so the remaining indices keep their meaning. Names given as web addresses start a download
 * whose callback finds the background again by index and decodes the image into it; other names
 * are looked up and read at once. Every function here shares the one global table.
 */
#include "Background/Background_Main.h"

#include "Code/Code_Constant.h"
#include "IO/IO_Http.h"
#include "Support/Support_SaveArea.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The two lists run in parallel and must grow and shrink together. A live background has a name,
// possibly an empty one, while an empty slot holds null in both. The background pointers are
// owning, so whatever removes one must delete it.
struct BackgroundTable {
    std::vector<Background*> backgrounds;
    std::vector<std::unique_ptr<char[]>> names;
};
BackgroundTable g_backgrounds;

std::unique_ptr<char[]> CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

// True also for an empty slot, so a caller that needs a live background has to test for null as
// well.
bool InTable(int32_t index)
{
    return index >= 0 && index < Background_Count();
}

// An empty slot gets a new background (with an empty name).
Background* EnsureBackground(int32_t index)
{
    // The index is not checked here; callers test InTable first.
    if (g_backgrounds.backgrounds[index] == nullptr) {
        g_backgrounds.backgrounds[index] = new Background();
        g_backgrounds.names[index] = CopyText("");
    }
    return g_backgrounds.backgrounds[index];
}

// Drops the slot just appended for an addition that failed.
void DropLastSlot()
{
    // Correct only while the failed addition is still the last slot, so nothing may be appended
    // between Background_AddNew and this call.
    delete g_backgrounds.backgrounds.back();
    g_backgrounds.backgrounds.pop_back();
    g_backgrounds.names.pop_back();
}

int32_t AddFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    std::string path;
    // The file is looked up before a slot is made, so a missing file leaves the table untouched.
    if ((path = SaveArea_FindExisting(name)).empty()) return -1;
    const int32_t index = Background_AddNew();
    if (!g_backgrounds.backgrounds[index]->LoadFromFile(path.c_str(), transparent, smooth, preload, keepAlpha)) {
        DropLastSlot();
        return -1;
    }
    return index;
}

bool ReplaceFromFile(int32_t index, const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha)
{
    std::string path;
    if (!InTable(index) || (path = SaveArea_FindExisting(name)).empty()) return false;
    return EnsureBackground(index)->LoadFromFile(path.c_str(), transparent, smooth, preload, keepAlpha);
}

// The user data of a background's download. Flags: 1 transparent, 2 smooth,
// 4 preload.
struct BackgroundDownload {
    // An index is kept rather than a pointer, because the background may be deleted before the
    // download ends.
    int32_t index;
    uint32_t flags;
};

// Event 60, with the background's image decoded when it came.
int32_t Background_OnDownload(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map)
{
    const auto* r = static_cast<const HTTP_REQ_CONTEXT_WIN32*>(request);
    const auto* d = static_cast<const BackgroundDownload*>(userData);
    Background* background = Background_Get(d->index);
    bool loaded = false;
    // A background deleted in the meantime gives null here; the image is then skipped but the
    // event is still reported, with loaded false.
    if (Http_BroughtBody(r) && background != nullptr) {
        const bool transparent = (d->flags & 1) != 0;
        loaded = background->DecodeImage(r->m_url, r->m_data, uint32_t(r->m_received), transparent,
                                         (d->flags & 2) != 0, (d->flags & 4) != 0, !transparent);
    }
    *map = Http_ImageEventMap(r, d->index, loaded);
    return 60;
}

void Background_FreeDownloadData(HTTP_REQ_CONTEXT* request)
{
    // Pairs with the allocation in StartDownload; the pointer is nulled so the request doesn't
    // keep a dangling one.
    delete static_cast<BackgroundDownload*>(request->m_userData);
    request->m_userData = nullptr;
}

void StartDownload(int32_t index, const char* url, bool transparent, bool smooth, bool preload)
{
    // Packs the three choices into bits that Background_OnDownload unpacks: transparent and
    // preload without smooth give 1 + 4 = 5.
    const uint32_t flags = uint32_t(transparent) | uint32_t(smooth) << 1 | uint32_t(preload) << 2;
    Http_Get(url, Background_OnDownload, Background_FreeDownloadData, new BackgroundDownload{index, flags});
}

} // namespace

bool Background_Size(int32_t index, int32_t* width, int32_t* height)
{
    const Background* background = Background_Get(index);
    if (background == nullptr) return false;
    *width = background->GetWidth();
    *height = background->GetHeight();
    return true;
}

bool Background_LoadChunk(uint8_t* payload, uint32_t length, uint8_t*)
{
    Background_FreeTable();
    uint32_t count;
    if (!DataFile_OffsetList(payload, length, count, "background")) return false;
    const uint32_t chunkStart = DataFile_OffsetOf(payload), chunkEnd = chunkStart + length;
    // All slots exist as null from the start, so a record offset of 0 leaves a gap and later
    // backgrounds keep their file index.
    g_backgrounds.backgrounds.assign(count, nullptr);
    g_backgrounds.names.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The offsets follow a 4-byte count, so the one for index 3 is at byte 16 of the payload.
        const uint32_t record = DataFile_LoadU32(payload + 4 + 4 * i);
        if (record == 0) continue;
        // Owned locally until the record and its name have both been checked, so an early return
        // frees it. Backgrounds stored before the failure stay in the table until
        // Background_FreeTable.
        auto background = std::make_unique<Background>();
        if (!background->LoadRecord(record, chunkStart, chunkEnd)) return false;
        // The first word of the record is the offset of its name. LoadRecord must succeed first,
        // since it proves that the record lies inside the chunk.
        const char* name = DataFile_Text(DataFile_LoadU32(g_DataFile.base + record), "background name");
        if (DataFile_IsDamaged()) return false;
        g_backgrounds.backgrounds[i] = background.release();
        g_backgrounds.names[i] = CopyText(name != nullptr ? name : "");
    }
    return true;
}

void Background_FreeTable()
{
    for (Background* background : g_backgrounds.backgrounds) delete background;
    g_backgrounds.backgrounds.clear();
    g_backgrounds.names.clear();
}

void Background_InitTextures()
{
    for (Background* background : g_backgrounds.backgrounds)
        if (background != nullptr) background->RebuildTexture();
}

void Background_Shutdown()
{
    Background_FreeTable();
}

int32_t Background_Count()
{
    return static_cast<int32_t>(g_backgrounds.backgrounds.size());
}

bool Background_Exists(int32_t index)
{
    return Background_Get(index) != nullptr;
}

const char* Background_GetName(int32_t index)
{
    // The returned text belongs to the table and goes away when the background is deleted or the
    // table is freed.
    return Background_Exists(index) ? g_backgrounds.names[index].get() : "<undefined>";
}

int32_t Background_Find(const char* name)
{
    if (name == nullptr) return -1;
    // The slot is tested before the name, as an empty slot has no name to compare. The lowest
    // index wins when names repeat, and case matters.
    for (int32_t i = 0; i < Background_Count(); ++i)
        if (g_backgrounds.backgrounds[i] != nullptr && std::strcmp(g_backgrounds.names[i].get(), name) == 0) return i;
    return -1;
}

Background* Background_Get(int32_t index)
{
    return InTable(index) ? g_backgrounds.backgrounds[index] : nullptr;
}

int32_t Background_AddNew()
{
    // The count before the append is the new index: with 12 slots in use or empty, the new one is
    // 12 and is named "__newbackground12".
    const int32_t index = Background_Count();
    char name[40];
    std::snprintf(name, sizeof name, "__newbackground%d", index);
    g_backgrounds.backgrounds.push_back(new Background());
    g_backgrounds.names.push_back(CopyText(name));
    return index;
}

void Background_AddSlot()
{
    Background_AddNew();
}

int32_t Background_Add(const char* name, bool transparent, bool smooth, bool preload)
{
    if (name == nullptr) return -1;
    if (File_IsWebAddress(name)) {
        // An empty background until its image arrives (event 60).
        const int32_t index = Background_AddNew();
        // The index is returned at once, before it is known whether the download will succeed.
        StartDownload(index, name, transparent, smooth, preload);
        return index;
    }
    // Alpha is kept from the file only when transparency was not asked for; Background_AddAlpha
    // asks for both.
    return AddFromFile(name, transparent, smooth, preload, !transparent);
}

int32_t Background_AddAlpha(const char* name, bool preload)
{
    if (name == nullptr) return -1;
    return AddFromFile(name, true, false, preload, true);
}

bool Background_Replace(int32_t index, const char* name, bool transparent, bool smooth, bool preload)
{
    if (name == nullptr || !InTable(index)) return false;
    if (File_IsWebAddress(name)) {
        EnsureBackground(index);
        StartDownload(index, name, transparent, smooth, preload);
        // A started download also gives false, since the image is only replaced later, in
        // Background_OnDownload.
        return false;
    }
    return ReplaceFromFile(index, name, transparent, smooth, preload, !transparent);
}

bool Background_ReplaceAlpha(int32_t index, const char* name, bool preload)
{
    if (name == nullptr) return false;
    return ReplaceFromFile(index, name, true, false, preload, true);
}

bool Background_Delete(int32_t index)
{
    if (!Background_Exists(index)) return false;
    delete g_backgrounds.backgrounds[index];
    // The slot is emptied, not erased: deleting index 2 of 5 leaves a count of 5, and the next
    // addition gets index 5.
    g_backgrounds.backgrounds[index] = nullptr;
    g_backgrounds.names[index].reset();
    return true;
}

int32_t Background_Duplicate(int32_t index)
{
    const Background* source = Background_Get(index);
    if (source == nullptr) return -1;
    // Appending may move the list, but source stays valid because the list holds pointers to the
    // backgrounds.
    const int32_t copy = Background_AddNew();
    Background* background = g_backgrounds.backgrounds[copy];
    background->Assign(*source);
    // A copy of a page-backed background is given its own image here; one whose source had an
    // image already got a duplicate from Assign.
    background->ReadBackBitmap();
    return copy;
}

bool Background_Assign(int32_t destination, int32_t source)
{
    if (!InTable(destination) || !Background_Exists(source)) return false;
    Background* to = EnsureBackground(destination);
    const Background* from = g_backgrounds.backgrounds[source];
    // Assigning a background to itself would clear it before copying, so that case is skipped and
    // still counts as success. The destination keeps its own name.
    if (to != from) to->Assign(*from);
    return true;
}

void Background_RegisterModule()
{
    // Connects the table to the data file code: one function reads the chunk, another empties the
    // table on reset, and Background_Find serves lookups by name.
    DataFile_RegisterChunkReader("BGND", Background_LoadChunk);
    DataFile_RegisterTableReset(TableReset::Backgrounds, Background_FreeTable);
    g_assetLookups[ASSET_BACKGROUND] = Background_Find;
}
