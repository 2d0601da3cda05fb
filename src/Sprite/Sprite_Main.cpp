/*
 * Keeps the table of sprites and names by sprite number, with a name map beside it for lookups.
 * The chunk reader fills the table from the data file; run-time additions append a slot, load an
 * image into it and give the slot back when a local load fails. For a web address the slot exists
 * at once, and the completion callback finds the sprite again by number and decodes the downloaded
 * bytes into it. Sprites point at name text owned by the table, so Bind must follow whenever a
 * slot gets a new sprite or name. Sprite_RegisterModule has to run before the data file is read,
 * since it registers the chunk reader.
 */
#include "Sprite/Sprite_Main.h"

#include "Platform/Console.h"
#include "Code/Code_Constant.h"
#include "IO/IO_Http.h"
#include "Support/Support_SaveArea.h"
#include "Object/Object_Instance.h"
#include "Sprite/Sprite_NameMap.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"
#include "Code/Code_BuiltinServices.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace {

// Both vectors have the same length, and a null sprite marks an empty slot. The sprites are owned
// here through raw pointers, so whoever clears a slot must delete its sprite.
struct SpriteTable {
    std::vector<CSprite*> sprites;
    // Separate heap blocks, so the text stays at its address when the vector grows and the m_name
    // pointers remain good.
    std::vector<std::unique_ptr<char[]>> names;
};
SpriteTable g_sprites;

// The text must not be null; the extra byte carries the terminator.
std::unique_ptr<char[]> CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

// Puts the slot's number and name into its sprite.
void Bind(int32_t number)
{
    // The slot must hold a sprite here; callers that may meet an empty one go through EnsureSprite
    // first.
    CSprite* sprite = g_sprites.sprites[number];
    sprite->m_index = number;
    sprite->m_name = g_sprites.names[number].get();
}

// The old table size becomes the new number, so with seven slots the next is number 7, named
// "__newsprite7". Both vectors grow before Bind, which reads from both.
int32_t AppendSlot()
{
    const int32_t number = Sprite_Count();
    // Large enough for any number: 11 characters of prefix, up to 10 digits and the terminator
    // make 22.
    char name[32];
    std::snprintf(name, sizeof name, "__newsprite%d", number);
    g_sprites.sprites.push_back(new CSprite());
    g_sprites.names.push_back(CopyText(name));
    Bind(number);
    SpriteNameMap::Insert(g_sprites.names[number].get(), number);
    return number;
}

// Drops the last slot again (an addition that failed); its name leaves the map.
void GiveBackSlot()
{
    // The map entry goes while the name text still exists; the pop below frees it. The number is
    // then given to the next slot appended.
    SpriteNameMap::Remove(g_sprites.names.back().get());
    delete g_sprites.sprites.back();
    g_sprites.sprites.pop_back();
    g_sprites.names.pop_back();
}

bool HasVectorExtension(const std::string& path)
{
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".kws") == 0;
}

// A local file loaded into a sprite; keep alpha as the callers ask.
bool LoadLocal(CSprite* sprite, const std::string& path, int32_t frames, bool precise, bool transparent, bool smooth,
               bool preload, int32_t xorigin, int32_t yorigin, bool keepAlpha)
{
    // A vector file takes only the origin; frame count and flags do not reach it.
    if (HasVectorExtension(path)) return sprite->LoadVectorFile(path.c_str(), xorigin, yorigin);
    return sprite->LoadFromFile(path.c_str(), frames, precise, transparent, smooth, preload, xorigin, yorigin,
                                keepAlpha);
}

// An empty slot gets a new sprite (with an empty name).
CSprite* EnsureSprite(int32_t number)
{
    // A sprite already in the slot is kept and loaded anew in place, so pointers to it held
    // elsewhere stay good.
    if (g_sprites.sprites[number] == nullptr) {
        g_sprites.sprites[number] = new CSprite();
        g_sprites.names[number] = CopyText("");
    }
    return g_sprites.sprites[number];
}

// The user data of a sprite's download. Flags: 1 precise, 2 transparent,
// 4 smooth, 8 preload.
struct SpriteDownload {
    // The sprite is remembered by number, not by pointer, because it may be deleted before the
    // image arrives.
    int32_t number, frames, xorigin, yorigin;
    uint32_t flags;
};

// Event 60, with the frames made from the image when it came.
int32_t Sprite_DownloadComplete(HTTP_REQ_CONTEXT* request, void* userData, int32_t* map)
{
    const auto* r = static_cast<const HTTP_REQ_CONTEXT_WIN32*>(request);
    const auto* d = static_cast<const SpriteDownload*>(userData);
    // Null when the sprite was deleted in the meantime; the image is then dropped, but the event
    // is still reported with loaded as false.
    CSprite* sprite = Sprite_ByIndex(d->number);
    bool loaded = false;
    if (Http_BroughtBody(r) && sprite != nullptr) {
        const bool transparent = (d->flags & 2) != 0;
        // Keeping alpha is the opposite of transparent, as for local files in Sprite_Add. The
        // preload bit is not read here, since LoadFromPixels sets m_preload itself.
        loaded = sprite->LoadFromData(r->m_data, uint32_t(r->m_received), d->frames, (d->flags & 1) != 0, transparent,
                                      (d->flags & 4) != 0, d->xorigin, d->yorigin, !transparent);
        if (!loaded) g_runnerConsole->Output("Failed to decode data in Sprite_Add %s\n", r->m_url);
    }
    *map = Http_ImageEventMap(r, d->number, loaded);
    return 60;
}

void Sprite_DownloadRelease(HTTP_REQ_CONTEXT* request)
{
    // Ends the ownership that began with the new in StartDownload; the pointer is cleared so that
    // it cannot be deleted twice.
    delete static_cast<SpriteDownload*>(request->m_userData);
    request->m_userData = nullptr;
}

void StartDownload(int32_t number, const char* url, int32_t frames, bool precise, bool transparent, bool smooth,
                   bool preload, int32_t xorigin, int32_t yorigin)
{
    // Precise and smooth alone give 1 | 4 = 5; Sprite_DownloadComplete takes the bits apart in the
    // same layout.
    const uint32_t flags = uint32_t(precise) | uint32_t(transparent) << 1 | uint32_t(smooth) << 2 |
                           uint32_t(preload) << 3;
    Http_Get(url, Sprite_DownloadComplete, Sprite_DownloadRelease,
             new SpriteDownload{number, frames, xorigin, yorigin, flags});
}

// Services of instances and built-in variables.
int32_t FrameCount(int32_t number)
{
    const CSprite* sprite = Sprite_ByIndex(number);
    // -1 tells a missing sprite from one that has no frames.
    return sprite != nullptr ? sprite->m_numFrames : -1;
}

bool IsSkeleton(int32_t number)
{
    const CSprite* sprite = Sprite_ByIndex(number);
    return sprite != nullptr && sprite->m_type == SPRITE_SKELETON;
}

bool SpriteSize(int32_t number, int32_t* width, int32_t* height, int32_t* xorigin, int32_t* yorigin)
{
    const CSprite* sprite = Sprite_ByIndex(number);
    // The four outputs stay unwritten when there is no such sprite.
    if (sprite == nullptr) return false;
    *width = sprite->m_width;
    *height = sprite->m_height;
    *xorigin = sprite->m_xOrigin;
    *yorigin = sprite->m_yOrigin;
    return true;
}

} // namespace

int32_t Sprite_Count()
{
    return static_cast<int32_t>(g_sprites.sprites.size());
}

bool Sprite_IsValid(int32_t number)
{
    return Sprite_ByIndex(number) != nullptr;
}

CSprite* Sprite_ByIndex(int32_t number)
{
    // Null stands both for a number outside the table and for an empty slot, so callers need one
    // check for the two.
    return number >= 0 && number < Sprite_Count() ? g_sprites.sprites[number] : nullptr;
}

const char* Sprite_GetName(int32_t number)
{
    // The text belongs to the table: callers must not free it or keep it past the sprite's
    // deletion.
    return Sprite_IsValid(number) ? g_sprites.names[number].get() : "<undefined>";
}

int32_t Sprite_Find(const char* name)
{
    return SpriteNameMap::Find(name);
}

bool Sprite_LoadChunk(uint8_t* payload, uint32_t length, uint8_t*)
{
    // The old sprites and names go first, so the numbers of the new table start from 0.
    Sprite_DeleteAll();
    uint32_t count;
    if (!DataFile_OffsetList(payload, length, count, "sprite")) return false;
    const uint32_t chunkStart = DataFile_OffsetOf(payload), chunkEnd = chunkStart + length;
    g_sprites.sprites.assign(count, nullptr);
    g_sprites.names.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The payload starts with the count, followed by offsets of four bytes each: the one for
        // sprite 2 is at byte 4 + 4 * 2 = 12.
        const uint32_t record = DataFile_LoadU32(payload + 4 + 4 * i);
        // A zero offset leaves the slot empty instead of closing the gap, so later sprites keep
        // their numbers.
        if (record == 0) continue;
        // Held by the unique_ptr until the record and its name have been read, so an early return
        // deletes the unfinished sprite and the slot stays null.
        auto sprite = std::make_unique<CSprite>();
        if (!sprite->LoadRecord(record, chunkStart, chunkEnd)) return false;
        // The first four bytes of a record are the offset of its name.
        const char* name = DataFile_Text(DataFile_LoadU32(g_DataFile.base + record), "sprite name");
        if (DataFile_IsDamaged()) return false;
        g_sprites.sprites[i] = sprite.release();
        g_sprites.names[i] = CopyText(name != nullptr ? name : "");
        Bind(static_cast<int32_t>(i));
        SpriteNameMap::Insert(g_sprites.names[i].get(), static_cast<int32_t>(i));
    }
    return true;
}

int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                   int32_t xorigin, int32_t yorigin)
{
    if (name == nullptr) return -1;
    if (File_IsWebAddress(name)) {
        // The sprite stays without frames until its image arrives (event 60).
        const int32_t number = AppendSlot();
        StartDownload(number, name, frames, precise, transparent, smooth, preload, xorigin, yorigin);
        return number;
    }
    std::string path;
    // Looked up before a slot is appended, so a missing file leaves the table unchanged.
    if ((path = SaveArea_FindExisting(name)).empty()) return -1;
    const int32_t number = AppendSlot();
    // Transparent and keeping alpha exclude each other here; Sprite_AddAlpha is the way to have
    // both.
    if (!LoadLocal(g_sprites.sprites[number], path, frames, precise, transparent, smooth, preload, xorigin, yorigin,
                   !transparent)) {
        GiveBackSlot();
        return -1;
    }
    Bind(number);
    return number;
}

bool Sprite_Replace(int32_t number, const char* name, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xorigin, int32_t yorigin)
{
    if (number < 0 || number >= Sprite_Count() || name == nullptr) return false;
    if (File_IsWebAddress(name)) {
        // The slot must hold a sprite before the download starts, because the completion callback
        // does not create one.
        EnsureSprite(number);
        Bind(number);
        StartDownload(number, name, frames, precise, transparent, smooth, preload, xorigin, yorigin);
        return false;
    }
    std::string path;
    if ((path = SaveArea_FindExisting(name)).empty()) return false;
    // EnsureSprite fills an empty slot before the load, so the slot holds a sprite even when false
    // is returned.
    const bool loaded =
        LoadLocal(EnsureSprite(number), path, frames, precise, transparent, smooth, preload, xorigin, yorigin,
                  !transparent);
    Bind(number);
    SpriteNameMap::Insert(g_sprites.names[number].get(), number);
    return loaded;
}

int32_t Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xorigin,
                        int32_t yorigin)
{
    std::string path;
    if (name == nullptr || (path = SaveArea_FindExisting(name)).empty()) return -1;
    const int32_t number = AppendSlot();
    // Fixed as transparent, not smooth and with alpha kept. There is no web address branch, so the
    // name has to lead to a local file.
    if (!LoadLocal(g_sprites.sprites[number], path, frames, precise, true, false, preload, xorigin, yorigin, true)) {
        GiveBackSlot();
        return -1;
    }
    Bind(number);
    return number;
}

bool Sprite_ReplaceAlpha(int32_t number, const char* name, int32_t frames, bool precise, bool preload,
                         int32_t xorigin, int32_t yorigin)
{
    if (number < 0 || number >= Sprite_Count()) return false;
    std::string path;
    if (name == nullptr || (path = SaveArea_FindExisting(name)).empty()) return false;
    const bool loaded =
        LoadLocal(EnsureSprite(number), path, frames, precise, true, false, preload, xorigin, yorigin, true);
    // Done after a failed load as well, because EnsureSprite may have made a new sprite that has
    // no number or name yet.
    Bind(number);
    return loaded;
}

int32_t Sprite_AddNew()
{
    return AppendSlot();
}

int32_t Sprite_Duplicate(int32_t number)
{
    const CSprite* source = Sprite_ByIndex(number);
    if (source == nullptr) return -1;
    // The source pointer survives this: the vector may move its pointers when it grows, but not
    // the sprites themselves.
    const int32_t copy = AppendSlot();
    CSprite* sprite = g_sprites.sprites[copy];
    sprite->Assign(*source);
    // A copy of a sprite on the data file's pages has entries but no images. Reading them back
    // gives it own frames, which Merge and SetAlphaFromSprite require. If that fails, the copy
    // keeps the file entries and its number is still returned.
    if (sprite->m_bitmaps.empty() && sprite->ReadBackFrames()) sprite->MakeFramesOwn();
    Bind(copy);
    return copy;
}

bool Sprite_Assign(int32_t destination, int32_t source)
{
    // Only the range is checked, since an empty destination slot is filled below; an empty source
    // is refused.
    if (destination < 0 || destination >= Sprite_Count()) return false;
    const CSprite* from = Sprite_ByIndex(source);
    if (from == nullptr) return false;
    CSprite* to = EnsureSprite(destination);
    // Assign resets its target first, so copying a sprite onto itself would lose the frames.
    if (to != from) to->Assign(*from);
    Bind(destination);
    return true;
}

bool Sprite_Delete(int32_t number)
{
    if (!Sprite_IsValid(number)) return false;
    // The map entry is removed while the name text is still there.
    SpriteNameMap::Remove(g_sprites.names[number].get());
    delete g_sprites.sprites[number];
    // The slot itself stays, so the numbers of the other sprites do not shift.
    g_sprites.sprites[number] = nullptr;
    g_sprites.names[number].reset();
    return true;
}

void Sprite_InitTextures()
{
    for (CSprite* sprite : g_sprites.sprites) {
        if (sprite == nullptr) continue;
        sprite->CreateTextures();
        sprite->BuildOwnEntries();
    }
}

void Sprite_DeleteAll()
{
    // Deleting null does nothing, so empty slots need no check. The sprites go before the names
    // that their m_name points at.
    for (CSprite* sprite : g_sprites.sprites) delete sprite;
    g_sprites.sprites.clear();
    g_sprites.names.clear();
    SpriteNameMap::Clear();
}

void Sprite_Reset()
{
    Sprite_DeleteAll();
}

void Sprite_FreeAll()
{
    // Textures are released while the sprites still exist, before Sprite_DeleteAll deletes them.
    for (CSprite* sprite : g_sprites.sprites)
        if (sprite != nullptr) sprite->FreeTextures();
    Sprite_DeleteAll();
    SpriteNameMap::Init();
}

bool Sprite_GetPlaybackSpeed(int32_t number, float* speed)
{
    const CSprite* sprite = Sprite_ByIndex(number);
    // The speed is left unwritten on false, so the caller must check the answer before using it.
    if (sprite == nullptr) return false;
    *speed = sprite->m_playbackSpeed;
    return true;
}

// Other modules reach sprites through these function pointers; FrameCount, IsSkeleton and
// SpriteSize are local to the unnamed namespace and can be called from elsewhere only this way.
void Sprite_RegisterModule()
{
    DataFile_RegisterChunkReader("SPRT", Sprite_LoadChunk);
    DataFile_RegisterTableReset(TableReset::Sprites, Sprite_Reset);
    g_instanceHooks.spriteFrameCount = FrameCount;
    g_instanceHooks.spriteIsSkeleton = IsSkeleton;
    g_builtinServices.spriteIsValid = Sprite_IsValid;
    g_builtinServices.spriteSize = SpriteSize;
    g_assetLookups[ASSET_SPRITE] = Sprite_Find;
}
