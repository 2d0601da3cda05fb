/*
 * Reads the game header in two passes over the same payload, both filling g_GameHeader.
 * Header_PreScan takes the names, the version numbers and the global switches; Header_Load takes
 * the ids, the room order and the frame rate, and reads the window again. The pre-scan must come
 * first, because Header_Load tests the major version and g_ScriptObjectsOn without setting them.
 * Field positions depend on the bytecode version in the second byte, so the length is checked
 * against that version before its fields are read.
 */
#include "Runner/Runner_Header.h"

#include "Graphics_API/Graphics_ImageDecode.h"
#include "Javascript/JS_Environment.h"
#include "Runner/Runner_Options.h"
#include "Runner/Runner_State.h"
#include "Support/Support_DataFile.h"

#include <cstring>

namespace {

// The payload must hold `needed` bytes for the fields a version reads.
bool Need(uint32_t length, uint64_t needed)
{
    if (length >= needed) return true;
    DataFile_Damaged("the header chunk is %u bytes, too short for its version (needs %llu)", length,
                     static_cast<unsigned long long>(needed));
    return false;
}

int32_t I32(const uint8_t* p, uint32_t at)
{
    return static_cast<int32_t>(DataFile_LoadU32(p + at));
}

// Two little words joined, the low one first.
uint64_t U64(const uint8_t* p, uint32_t at)
{
    return uint64_t(DataFile_LoadU32(p + at)) | uint64_t(DataFile_LoadU32(p + at + 4)) << 32;
}

// A header text field: its offset at `at` in the payload, as an owned copy.
bool TextField(const uint8_t* p, uint32_t at, std::string& out, const char* what)
{
    const uint32_t offset = DataFile_LoadU32(p + at);
    const char* text = DataFile_Text(offset, what);
    // Offset zero stands for an absent text and gives an empty string; any other offset without a
    // text is a failure.
    if (offset != 0 && text == nullptr) return false;
    out = text == nullptr ? "" : text;
    return true;
}

// Where the room order (its count, then the indices) lies in the header of a
// bytecode version.
uint32_t RoomOrderOffset(uint8_t version)
{
    if (version < 8) return 36;
    if (version < 10) return 100;
    switch (version) {
    case 10: return 104;
    case 11: return 112;
    case 12: return 120;
    case 13: return 124;
    default: return 128;
    }
}

// The window's size and flags. The size becomes the window and the
// application surface, so it must be one a texture can have.
bool ReadWindow(const uint8_t* p, GameHeader& h)
{
    h.windowWidth = I32(p, 60);
    h.windowHeight = I32(p, 64);
    h.infoFlags = DataFile_LoadU32(p + 68);
    // Cleared here so that both passes, which each reload the flags from the file, honour the
    // option.
    if (g_RunnerOptions.inAWindow) h.infoFlags &= ~HEADER_INFO_FULLSCREEN;
    const auto fits = [](int32_t side) { return side > 0 && side <= IMAGE_MAX_SIDE; };
    if (fits(h.windowWidth) && fits(h.windowHeight)) return true;
    DataFile_Damaged("the header's window size %dx%d is outside 1x1 to %dx%d", h.windowWidth, h.windowHeight,
                     IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
    return false;
}

} // namespace

bool Header_PreScan(uint8_t* p, uint32_t length)
{
    GameHeader& h = g_GameHeader;
    if (!Need(length, 60)) return false;
    h.payload = p;
    h.length = length;
    h.debugFlags = p[0];
    h.bytecodeVersion = p[1];
    const uint8_t v = h.bytecodeVersion;
    // Each minimum is the end of the last fixed field read for that version: 72 for version 8
    // covers the window flags at 68, and 120 for version 12 covers the eight bytes at 112.
    if (!Need(length, v > 13 ? 128 : v > 12 ? 124 : v >= 12 ? 120 : v > 10 ? 112 : v > 9 ? 104 : v > 7 ? 72 : 60))
        return false;
    const uint32_t fileNameOffset = DataFile_LoadU32(p + 4);
    // Unlike the other names this stays a pointer into the data block, so Game_UnloadData has to
    // clear it.
    h.fileName = DataFile_Text(fileNameOffset, "header file name");
    if (!TextField(p, 8, h.configName, "header configuration name") || !TextField(p, 40, h.gameName, "header game name"))
        return false;
    if (fileNameOffset != 0 && h.fileName == nullptr) return false;
    g_RunGlobals.gameId = I32(p, 20);
    h.major = I32(p, 44);
    h.minor = I32(p, 48);
    h.release = I32(p, 52);
    h.build = I32(p, 56);
    // Only ever switched on here: a value already set survives, and the header flag below can add
    // to it.
    g_SteamOn = g_SteamOn || g_Runner.launchReturn || g_RunnerOptions.steam;
    if (v > 9 && !TextField(p, 100, h.displayName, "header display name")) return false;
    if (v > 10) h.activeTargets = U64(p, 104);
    // Versions without this field get every bit set.
    h.functionClasses = v >= 12 ? U64(p, 112) : ~0ull;
    if (v > 12) h.steamAppId = I32(p, 120);
    if (v > 13) h.debuggerPort = I32(p, 124);
    if (v > 7) {
        if (!ReadWindow(p, h)) return false;
        if (h.infoFlags & HEADER_INFO_STEAM) g_SteamOn = true;
        g_ScriptObjectsOn = (h.infoFlags & HEADER_INFO_SCRIPT_OBJECTS) != 0;
    }
    g_NewCodeFormat = v > 14;
    g_FormatLevel = 800;
    g_NewBehaviour = h.major > 1;
    return true;
}

bool Header_Load(uint8_t* p, uint32_t length, uint8_t*)
{
    GameHeader& h = g_GameHeader;
    if (!Need(length, 2)) return false;
    const uint32_t orderAt = RoomOrderOffset(p[1]);
    // Covers the room count itself; the room indices are checked once the count is known.
    if (!Need(length, orderAt + 4)) return false;
    h.payload = p;
    h.length = length;
    h.bytecodeVersion = p[1];
    g_RunGlobals.gameId = I32(p, 20);
    std::memcpy(h.guid, p + 24, sizeof h.guid);
    h.lastInstanceId = I32(p, 12);
    h.lastTileId = I32(p, 16);
    if (h.bytecodeVersion > 7 && !ReadWindow(p, h)) return false;
    const uint32_t rooms = DataFile_LoadU32(p + orderAt);
    const uint64_t afterCount = uint64_t(orderAt) + 4;
    // Multiplied in 64 bits and tested before the resize, so a false count can neither wrap nor
    // claim memory.
    if (uint64_t(rooms) * 4 > length - afterCount) {
        DataFile_CountDoesNotFit("header's room", rooms, 4, length - afterCount);
        return false;
    }
    h.roomOrder.resize(rooms);
    for (uint32_t i = 0; i < rooms; ++i) h.roomOrder[i] = I32(p, orderAt + 4 + 4 * i);
    h.hasFramesPerSecond = false;
    if (h.bytecodeVersion > 13 && h.major > 1) {
        // In these versions the order starts at 128, so its indices end at 132 + 4 * rooms and
        // this field lies 40 bytes further on. With 10 rooms the indices end at 172 and the field
        // is at 212.
        const uint64_t at = 172 + uint64_t(rooms) * 4;
        if (at + 4 > length) {
            DataFile_Damaged("the header chunk ends before its frames-per-second field (%u bytes after %u rooms)",
                             length, rooms);
            return false;
        }
        uint32_t bits = DataFile_LoadU32(p + at);
        // Copies the bit pattern; an assignment would convert the integer's value instead.
        std::memcpy(&h.framesPerSecond, &bits, 4);
        h.hasFramesPerSecond = true;
    }
    // The object runtime's built-in objects, before the other chunks are read.
    if (g_ScriptObjectsOn) JS_SetupGlobalEnvironment();
    return true;
}
