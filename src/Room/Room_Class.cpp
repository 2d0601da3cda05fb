// The room record: construction, reset and the ROOM record reader.
#include "Room/Room_Class.h"

#include "Platform/Console.h"
#include "Code/Code_Main.h"
#include "Object/Object_Instance.h"
#include "Object/Object_Main.h"
#include "Option/Option_Header.h"
#include "Room/Room_Main.h"
#include "Support/Support_DataFile.h"

#include <cstdlib>
#include <cstring>

// Starts with all hooks null. Each call in this file tests its hook first, so a room can be built,
// loaded and destroyed without layers, cameras or physics.
RoomHooks g_roomHooks = {};

namespace {

constexpr int32_t LAYER_MAP_CAPACITY = 128;

// Does not check the offset. Callers must first have the range confirmed by DataFile_CheckArray,
// as Load and ReadRecordList do.
uint32_t WordAt(uint64_t offset)
{
    return DataFile_LoadU32(g_DataFile.base + offset);
}

float FloatAt(uint64_t offset)
{
    // The word's bits are copied into the float, so no numeric conversion takes place.
    const uint32_t bits = WordAt(offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A float from the file truncated to 32 bits; a value out of range, or no
// number, gives INT32_MIN, as the machine's conversion does.
int32_t TruncatedInt(float value)
{
    // The upper bound is strict because 2147483648 is exact as a float but one more than an
    // int32_t can hold. NaN fails both comparisons and gives INT32_MIN too.
    return value >= -2147483648.0f && value < 2147483648.0f ? static_cast<int32_t>(value) : INT32_MIN;
}

// The copy comes from strdup and must be released with std::free, not delete.
char* CopyText(const char* text)
{
    return text != nullptr ? strdup(text) : nullptr;
}

// A list word of the record: 0 or the offset of {count, offsets}; every
// listed record of `recordBytes` bytes must fit the file, and at most `limit`
// records are allowed.
bool ReadRecordList(uint32_t listOffset, uint64_t recordBytes, uint32_t limit, std::vector<uint32_t>& records,
                    const char* what)
{
    // Load passes the same vector for all four lists, so the records of the previous list must go
    // first.
    records.clear();
    if (listOffset == 0) return true;
    uint32_t count;
    // The count has to be readable before it can be used to check the offsets behind it. The
    // 64-bit sum keeps an offset near the 32-bit limit from wrapping round.
    if (!DataFile_U32(listOffset, count, what) || !DataFile_CheckArray(uint64_t(listOffset) + 4, count, 4, what))
        return false;
    if (count > limit) {
        DataFile_Damaged("a room lists %u %s; a room has %u", count, what, limit);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = WordAt(uint64_t(listOffset) + 4 + 4 * uint64_t(i));
        // Checked before it is added, so a caller may read `recordBytes` bytes at any offset in a
        // list that was accepted. After a failure the vector may be partly filled, and callers
        // give up.
        if (!DataFile_CheckArray(at, 1, recordBytes, what)) return false;
        records.push_back(at);
    }
    return true;
}

} // namespace

// The order matters: Reset writes through the background and view pointers and calls the layer
// hook, so the maps and the slots must exist before it runs.
RoomObject::RoomObject() : m_self(this)
{
    if (g_roomHooks.layerInitMaps) g_roomHooks.layerInitMaps(this, LAYER_MAP_CAPACITY);
    for (auto& b : m_backgrounds) b = new RoomBackground;
    for (auto& v : m_views) v = new RoomView;
    Reset();
}

// Reset is used once more to release instances, tiles, cameras and layers, so the slots and the
// layer maps are freed only after it.
RoomObject::~RoomObject()
{
    if (m_physicsWorld != nullptr && g_roomHooks.physicsWorldDestroy) g_roomHooks.physicsWorldDestroy(m_physicsWorld);
    m_physicsWorld = nullptr;
    m_data.reset();
    std::free(m_caption);
    // Set to null because Reset frees the caption and the creation code text again; freeing null
    // does nothing.
    m_caption = nullptr;
    std::free(m_creationCodeText);
    m_creationCodeText = nullptr;
    Reset();
    for (auto& b : m_backgrounds) delete b;
    for (auto& v : m_views) delete v;
    if (g_roomHooks.layerFreeMaps) g_roomHooks.layerFreeMaps(this);
    std::free(m_name);
}

// Puts the room back to its defaults but keeps its name, which only SetName and the destructor
// release.
void RoomObject::Reset()
{
    std::free(m_caption);
    m_caption = nullptr;
    m_width = 640;
    m_height = 480;
    m_speed = 30;
    m_persistent = 0;
    m_colour = 0xC0C0C0;
    m_drawBackgroundColour = 1;
    std::free(m_creationCodeText);
    m_creationCodeText = nullptr;
    m_usesPhysics = 0;
    for (RoomBackground* b : m_backgrounds) *b = RoomBackground{};
    m_viewsEnabled = m_clearViewBackground = m_clearDisplayBuffer = 0;
    for (RoomView* v : m_views) {
        // Both ids are read before the view is overwritten with defaults. The surface id is put
        // back in either case. From major version 2 on the view's camera is destroyed and its id
        // dropped; before that the id is kept.
        const int32_t camera = v->cameraId;
        const int32_t surface = v->surfaceId;
        *v = RoomView{};
        v->surfaceId = surface;
        if (g_GameHeader.major >= 2) {
            if (camera != -1 && g_roomHooks.cameraDestroy) g_roomHooks.cameraDestroy(camera);
        } else {
            v->cameraId = camera;
        }
    }
    DeleteAllActive();
    DeleteAllDeactivated();
    m_createdIds.clear();
    m_createdIds.shrink_to_fit();
    FreeTiles();
    // A remembered position would point into tiles that have just been freed.
    m_tileFindCache = -1;
    if (g_roomHooks.layerFreeRoom) g_roomHooks.layerFreeRoom(this);
}

void RoomObject::SetCaption(const char* caption)
{
    // The old text is freed before the new one is copied, so the room's own m_caption must not be
    // passed in. SetName has the same rule for m_name.
    std::free(m_caption);
    m_caption = CopyText(caption);
}

void RoomObject::SetName(const char* name)
{
    std::free(m_name);
    m_name = CopyText(name);
}

namespace {

// One warning for a room whose creation code, or an instance's, names code
// without a routine: that code does nothing.
void WarnOfCodeWithoutRoutine(const char* roomName, const CCode* creationCode, const RoomRecordData& data)
{
    // The room's own code is looked at first, then the instances in order; the search stops at the
    // first hit, which keeps it to one warning per load.
    const CCode* lacking = Code_LacksRoutine(creationCode) ? creationCode : nullptr;
    for (size_t i = 0; lacking == nullptr && i < data.instances.size(); ++i) {
        // Expects the position that Code_Add returned, not the index stored in the file, so this
        // runs after Load has converted the records.
        const CCode* code = Code_Get(data.instances[i].codePosition);
        if (Code_LacksRoutine(code)) lacking = code;
    }
    if (lacking == nullptr) return;
    g_runnerConsole->Output("Room %s: its creation code names code %d, which has no routine; it does nothing\n",
                            roomName != nullptr ? roomName : "", lacking->m_codeIndex);
}

} // namespace

// Returns false when the data file is damaged. The room is reset before anything is read, so after
// a failure it may hold some new fields and defaults elsewhere.
bool RoomObject::Load(uint32_t at)
{
    Reset();
    const int version = g_GameHeader.bytecodeVersion;
    // The counts are in words, while the offsets below are in bytes: 14 words cover offsets 0 to
    // 52, and 22 words reach the float at 84.
    if (!DataFile_CheckArray(at, version >= 6 ? 22 : 14, 4, "room record")) return false;
    auto word = [at](int offset) { return WordAt(uint64_t(at) + offset); };
    const uint32_t nameOffset = word(0), captionOffset = word(4);
    const char* name = nameOffset != 0 ? DataFile_Text(nameOffset, "room name") : nullptr;
    const char* caption = captionOffset != 0 ? DataFile_Text(captionOffset, "room caption") : nullptr;
    // Both texts are checked together before either is stored, so a damaged name or caption leaves
    // the old name in place.
    if (DataFile_IsDamaged()) return false;
    SetName(name);
    SetCaption(caption);
    m_width = static_cast<int32_t>(word(8));
    m_height = static_cast<int32_t>(word(12));
    m_speed = static_cast<int32_t>(word(16));
    m_persistent = word(20) != 0;
    m_colour = word(24);
    m_drawBackgroundColour = word(28) != 0;
    const int32_t codeIndex = static_cast<int32_t>(word(32));
    if (Object_GameHasCode()) {
        m_creationCodeText = CopyText("");
        // An index of -1 means that the room has no creation code.
        m_creationCode = codeIndex != -1 ? Code_Get(Code_Add(codeIndex, false)) : nullptr;
    }
    const uint32_t flags = word(36);
    m_viewsEnabled = (flags & 1) != 0;
    m_clearViewBackground = (flags & 2) != 0;
    // This bit works the other way round: set, it turns clearing off. Flags of 0x00020003 give
    // views on, both clears on and format 2.
    m_clearDisplayBuffer = (flags & 4) == 0;
    const int16_t format = static_cast<int16_t>(flags >> 16);
    if (version >= 6) {
        m_usesPhysics = word(56) != 0;
        // Gravity is cut to whole numbers, so 9.8 becomes 9 before it reaches the physics world.
        m_gravityX = TruncatedInt(FloatAt(uint64_t(at) + 76));
        m_gravityY = TruncatedInt(FloatAt(uint64_t(at) + 80));
        m_pixelsToMetres = FloatAt(uint64_t(at) + 84);
        if (m_usesPhysics && g_roomHooks.physicsWorldCreate) {
            // From major version 2 on the physics rate comes from the game header; before that it
            // is the room's own speed, which must therefore be read already.
            const int32_t rate = g_GameHeader.major >= 2 ? TruncatedInt(g_GameHeader.framesPerSecond) : m_speed;
            m_physicsWorld = g_roomHooks.physicsWorldCreate(m_pixelsToMetres, rate);
            if (m_physicsWorld != nullptr && g_roomHooks.physicsWorldSetGravity)
                g_roomHooks.physicsWorldSetGravity(m_physicsWorld, float(m_gravityX), float(m_gravityY));
        }
    }

    std::vector<uint32_t> records;
    // The limit equals the number of slots, so record i can go straight to slot i. Slots beyond
    // the list keep the defaults from Reset.
    if (!ReadRecordList(word(40), 40, ROOM_BACKGROUND_SLOTS, records, "backgrounds")) return false;
    for (size_t i = 0; i < records.size(); ++i) {
        const uint64_t r = records[i];
        RoomBackground& b = *m_backgrounds[i];
        b.visible = WordAt(r) != 0;
        b.foreground = WordAt(r + 4) != 0;
        b.index = static_cast<int32_t>(WordAt(r + 8));
        b.x = float(int32_t(WordAt(r + 12)));
        b.y = float(int32_t(WordAt(r + 16)));
        b.tileHorizontal = WordAt(r + 20) != 0;
        b.tileVertical = WordAt(r + 24) != 0;
        b.hspeed = float(int32_t(WordAt(r + 28)));
        b.vspeed = float(int32_t(WordAt(r + 32)));
        b.blend = 0xFFFFFF;
        b.alpha = 1;
        int32_t width = 0, height = 0;
        // A stretched background is scaled to the room: 640 over a width of 320 gives 2. The size
        // tests prevent a division by zero, and without a known size the default scale stays.
        if (WordAt(r + 36) != 0 && g_roomHooks.backgroundSize && g_roomHooks.backgroundSize(b.index, &width, &height) &&
            width > 0) {
            b.xscale = float(m_width) / float(width);
            if (height > 0) b.yscale = float(m_height) / float(height);
        }
    }
    if (!ReadRecordList(word(44), 56, ROOM_VIEW_SLOTS, records, "views")) return false;
    for (size_t i = 0; i < records.size(); ++i) {
        const uint64_t r = records[i];
        RoomView& v = *m_views[i];
        v.visible = WordAt(r) != 0;
        v.xview = float(int32_t(WordAt(r + 4)));
        v.yview = float(int32_t(WordAt(r + 8)));
        v.wview = float(int32_t(WordAt(r + 12)));
        v.hview = float(int32_t(WordAt(r + 16)));
        v.xport = int32_t(WordAt(r + 20));
        v.yport = int32_t(WordAt(r + 24));
        v.wport = int32_t(WordAt(r + 28));
        v.hport = int32_t(WordAt(r + 32));
        v.angle = 0;
        v.hborder = int32_t(WordAt(r + 36));
        v.vborder = int32_t(WordAt(r + 40));
        v.hspeed = int32_t(WordAt(r + 44));
        v.vspeed = int32_t(WordAt(r + 48));
        v.object = int32_t(WordAt(r + 52));
        // Done last because the camera is made from the view's fields, which must all be filled
        // in.
        if (g_GameHeader.major >= 2 && g_roomHooks.cameraCreateFromView) v.cameraId = g_roomHooks.cameraCreateFromView(v);
    }

    // Filled aside and handed to m_data only when both lists have been read, so a damaged list
    // never leaves a half-filled record there.
    auto data = std::make_shared<RoomRecordData>();
    data->speed = m_speed;
    // With this limit the count is bounded only by what fits in the file.
    if (!ReadRecordList(word(48), sizeof(RoomInstanceRecord), UINT32_MAX, records, "instances")) return false;
    data->hasInstanceList = !records.empty();
    for (uint32_t r : records) {
        RoomInstanceRecord record;
        // Copied out byte by byte because an offset in the file need not be aligned for the
        // structure.
        std::memcpy(&record, g_DataFile.base + r, sizeof record);
        record.codePosition = Code_Add(record.codePosition, false);
        data->instances.push_back(record);
    }
    WarnOfCodeWithoutRoutine(m_name, m_creationCode, *data);
    if (!ReadRecordList(word(52), sizeof(RoomTileRecord), UINT32_MAX, records, "tiles")) return false;
    for (uint32_t r : records) {
        RoomTileRecord record;
        std::memcpy(&record, g_DataFile.base + r, sizeof record);
        data->tiles.push_back(record);
    }
    // Must come before the layer hook, which is given this room.
    m_data = std::move(data);

    if (format >= 2) {
        // This format has a 23rd word, the layer offset at byte 88, which the first check did not
        // cover. The format is signed, so values from 0x8000 up are negative and skip this part.
        if (!DataFile_CheckArray(at, 23, 4, "room record")) return false;
        if (g_roomHooks.layerLoadFromRoomData && !g_roomHooks.layerLoadFromRoomData(this, word(88))) return false;
    }
    return true;
}
