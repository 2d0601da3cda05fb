// "options.ini" and the options chunk "OPTN".
#include "Base/Error.h"
#include "IO/IO_Window.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_Options.h"
#include "Support/Support_DataFile.h"
#include "IO/IO_IniFile.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Flag bits, the old layout's word offset of each, and the default
// (-1: the defaults leave the bit as it was).
struct FlagInfo {
    uint32_t bit;
    int32_t oldOffset; // -1: not in the old layout
    int8_t byDefault;
};
// The offsets count bytes: {0x8, 12, 0} says that bit 0x8 is the fourth 32-bit word of the old
// layout and is off by default. Loading and the defaults both walk this table, so a bit without a
// row is not taken from the chunk.
const FlagInfo kFlags[] = {
    {0x1, 0, 0},          {0x2, 4, 0},         {0x4, 8, -1},        {0x8, 12, 0},          {0x10, 16, 1},
    {0x20, 24, 0},        {0x40, 28, 0},       {0x80, 36, 0},       {0x100, 52, 0},        {0x200, 60, 1},
    {0x400, 64, 1},       {0x800, 68, 1},      {0x1000, 72, 1},     {0x2000, 76, 1},       {0x4000, 80, 1},
    {0x8000, 88, 0},      {0x10000, 92, 1},    {0x20000, 108, 0},   {0x40000, 116, 1},     {0x100000, 124, 0},
    {0x200000, 128, 0},   {0x400000, 132, 0},  {0x800000, 136, -1}, {0x1000000, -1, -1},   {0x2000000, -1, -1},
    {0x4000000, -1, -1},
};

void SetFlag(uint32_t bit, bool on)
{
    if (on) g_RunnerOptions.flags |= bit;
    else g_RunnerOptions.flags &= ~bit;
}

// The signed view matters for the first word of the chunk, whose sign tells the two layouts apart.
int32_t Word(const uint8_t* payload, uint32_t at)
{
    return static_cast<int32_t>(DataFile_LoadU32(payload + at));
}

// At countAt stands the number of constants, then 8 bytes for each: the offset of its name and
// that of its value. The caller must have made sure that the count itself lies inside the chunk.
bool ReadConstants(const uint8_t* payload, uint32_t length, uint32_t countAt)
{
    RunnerOptions& o = g_RunnerOptions;
    const uint32_t count = DataFile_LoadU32(payload + countAt);
    // Computed in 64 bits, as a count of 0x20000000 times 8 would wrap to 0 in 32 bits and pass.
    // Three constants with the count at 60 need 60 + 4 + 24 = 88 bytes. The test stands before the
    // lists are sized, so a wrong count reserves no memory.
    if (uint64_t(countAt) + 4 + uint64_t(count) * 8 > length) {
        DataFile_Damaged("the options chunk lists %u constants but is only %u bytes", count, length);
        return false;
    }
    // Both lists get their full length at once and replace the earlier ones; a name and its value
    // share the same index.
    o.constantNames.assign(count, {});
    o.constantValues.assign(count, {});
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* pair = payload + countAt + 4 + 8 * i;
        const char* name = DataFile_Text(DataFile_LoadU32(pair), "constant name");
        const char* value = DataFile_Text(DataFile_LoadU32(pair + 4), "constant value");
        if (DataFile_IsDamaged()) return false;
        o.constantNames[i] = name ? name : "";
        o.constantValues[i] = value ? value : "";
        // The two version constants are also kept as numbers. atoi gives 0 for a text that does
        // not start with one, and without such a constant the field keeps its value.
        if (o.constantNames[i] == "VersionMajor") o.gameVersionMajor = std::atoi(o.constantValues[i].c_str());
        if (o.constantNames[i] == "VersionMinor") o.gameVersionMinor = std::atoi(o.constantValues[i].c_str());
    }
    return true;
}

// The window takes the show-cursor and Alt+Enter options and the colour; the
// error reporter its every-error-fatal switch.
void ApplyOptions()
{
    // The receivers hold copies of these options, so a change to the flags or the colour reaches
    // them only through another call of this function.
    const RunnerOptions& o = g_RunnerOptions;
    g_error.everyErrorFatal = (o.flags & OPTION_EVERY_ERROR_FATAL) != 0;
    g_windowState.settings.showCursorOption = (o.flags & OPTION_SHOW_CURSOR) != 0;
    g_windowState.settings.altEnterOption = (o.flags & OPTION_ALT_ENTER_FULLSCREEN) != 0;
    Window_SetColour(o.windowColour);
}

// A text that is not found is stored as empty; the answer depends on the damage state of the data
// file, not on whether there was a text.
bool ReadStoredText(uint32_t offset)
{
    const char* text = DataFile_Text(offset, "options text");
    g_RunnerOptions.storedText = text ? text : "";
    return !DataFile_IsDamaged();
}

// Where each plain field sits in the two layouts of the options chunk.
struct OptionsLayout {
    uint32_t scale, windowColour, colourDepth, resolution, frequency;
    uint32_t storedValue1, storedValue2, storedText, zeroOrOne, constants;
};
// The values follow the order of the members above. The constant count has the highest offset in
// both layouts, which gives the shortest chunk that can be read: 60 + 4 = 64 bytes here, 140 + 4 =
// 144 in the old one.
constexpr OptionsLayout kNewLayout = {16, 20, 24, 28, 32, 36, 40, 52, 56, 60};
constexpr OptionsLayout kOldLayout = {20, 32, 40, 44, 48, 56, 84, 104, 112, 140};

bool ReadLayoutFields(const uint8_t* p, uint32_t length, const OptionsLayout& at)
{
    // Relies on Options_Load having checked the length against the layout, as the reads below do
    // not test it. Fields read before a failure keep their new values.
    RunnerOptions& o = g_RunnerOptions;
    o.scale = DataFile_LoadU32(p + at.scale);
    o.windowColour = DataFile_LoadU32(p + at.windowColour);
    o.colourDepth = Word(p, at.colourDepth);
    o.resolution = Word(p, at.resolution);
    o.frequency = Word(p, at.frequency);
    o.storedValue1 = Word(p, at.storedValue1);
    o.storedValue2 = Word(p, at.storedValue2);
    if (!ReadStoredText(DataFile_LoadU32(p + at.storedText))) return false;
    o.zeroOrOne = Word(p, at.zeroOrOne) != 0;
    return ReadConstants(p, length, at.constants);
}

} // namespace

void Options_SetDefaults()
{
    // Rows whose default is -1 are skipped, so those flags keep what they had. The closing
    // ApplyOptions passes the defaults on even if no options chunk is read afterwards.
    RunnerOptions& o = g_RunnerOptions;
    for (const FlagInfo& f : kFlags)
        if (f.byDefault >= 0) SetFlag(f.bit, f.byDefault != 0);
    o.scale = 100;
    o.windowColour = 0xFFFFFF;
    o.colourDepth = o.resolution = o.frequency = 0;
    o.storedValue1 = o.storedValue2 = 0;
    o.storedText.clear();
    o.zeroOrOne = 255;
    o.constantNames.clear();
    o.constantValues.clear();
    o.showErrors = true;
    g_error.dialogEnabled = true;
    ApplyOptions();
}

bool Options_Load(uint8_t* p, uint32_t length, uint8_t*)
{
    RunnerOptions& o = g_RunnerOptions;
    if (length < 4) {
        DataFile_Damaged("the options chunk is too short");
        return false;
    }
    // A negative first word marks the new layout, with the version at 4 and all flags packed into
    // the word at 8. Otherwise it is the old layout, where the same word is already the first flag
    // and each flag fills a word of its own.
    if (Word(p, 0) < 0) {
        if (length < 64) {
            DataFile_Damaged("the options chunk is too short for its layout");
            return false;
        }
        // Another version is turned down without reporting the data file as damaged.
        if (Word(p, 4) != 2) return false;
        const uint32_t flags = DataFile_LoadU32(p + 8);
        for (const FlagInfo& f : kFlags) {
            // Below bytecode version 5 this flag keeps its present value, so the game header has
            // to be read before the options chunk.
            if (f.bit == OPTION_VERSION5_VALUE && g_GameHeader.bytecodeVersion < 5) continue;
            SetFlag(f.bit, (flags & f.bit) != 0);
        }
        if (!ReadLayoutFields(p, length, kNewLayout)) return false;
    } else {
        if (length < 144) {
            DataFile_Damaged("the options chunk is too short for its layout");
            return false;
        }
        for (const FlagInfo& f : kFlags) {
            if (f.bit == OPTION_VERSION5_VALUE && g_GameHeader.bytecodeVersion < 5) continue;
            if (f.oldOffset >= 0) SetFlag(f.bit, Word(p, f.oldOffset) != 0);
        }
        // These two have no word in the old layout and the loop passes them over; clearing them
        // keeps a value from an earlier load from staying on.
        SetFlag(0x1000000, false);
        SetFlag(0x2000000, false);
        if (!ReadLayoutFields(p, length, kOldLayout)) return false;
    }
    // Has to follow the reading of the flags, which would otherwise turn full screen on again
    // despite -inawindow.
    if (o.inAWindow) SetFlag(OPTION_FULLSCREEN, false);
    ApplyOptions();
    return true;
}

// Keys guarded by FindKey leave the option as it was when they are absent, and the ...Given fields
// let the command line win over the file.
void Options_ReadIni(const IniFile& ini)
{
    RunnerOptions& o = g_RunnerOptions;
    if (ini.FindKey("Windows", "CreateTexturesOnDemand"))
        o.createTexturesOnDemand = ini.ReadInt("Windows", "CreateTexturesOnDemand", 0) != 0;
    if (!o.vertexBufferMethodGiven) {
        // The present method serves as the default, so a missing key changes nothing; a number
        // outside 0 to 2 is ignored.
        const int method = ini.ReadInt("Windows", "VertexBufferMethod", o.vertexBufferMethod);
        if (method >= 0 && method <= 2) o.vertexBufferMethod = method;
    }
    if (!o.manualVsyncGiven && ini.FindKey("Windows", "AlternateSyncMethod"))
        o.manualVsync = ini.ReadInt("Windows", "AlternateSyncMethod", 0) != 0;
    // A negative margin becomes 0, the same rule as for -sleepmargin.
    if (!o.sleepMarginGiven && ini.FindKey("Windows", "SleepMargin"))
        o.sleepMargin = std::max(0, ini.ReadInt("Windows", "SleepMargin", 10));
    if (ini.FindKey("Windows", "HttpTimeout"))
        o.httpTimeoutMs = std::max(1, ini.ReadInt("Windows", "HttpTimeout", o.httpTimeoutMs));
    if (ini.FindKey("Windows", "HttpMaxResponseSize"))
        o.httpMaxResponseBytes = std::max(0, ini.ReadInt("Windows", "HttpMaxResponseSize", 0));

    // The four orientations are read without a FindKey guard: a missing key allows the
    // orientation, whatever was set before.
    o.orientLandscape = ini.ReadInt("DEFAULT", "OrientLandscape", 1) != 0;
    o.orientLandscapeFlipped = ini.ReadInt("DEFAULT", "OrientLandscapeFlipped", 1) != 0;
    o.orientPortrait = ini.ReadInt("DEFAULT", "OrientPortrait", 1) != 0;
    o.orientPortraitFlipped = ini.ReadInt("DEFAULT", "OrientPortraitFlipped", 1) != 0;
    if (ini.FindKey("DEFAULT", "Debug")) {
        // Works both ways: Debug=0 turns off a debug mode that was already on.
        o.debugMode = ini.ReadInt("DEFAULT", "Debug", 0) != 0;
        if (o.debugMode) o.consoleDebugBits = 2;
    }
    if (ini.FindKey("DEFAULT", "Trace")) o.trace = ini.ReadInt("DEFAULT", "Trace", 0) != 0;
}
