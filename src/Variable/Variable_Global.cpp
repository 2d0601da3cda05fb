#include "Variable/Variable_Global.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Base/Error_Context.h"
#include "Code/Code_Main.h"
#include "Code/Code_Variable.h"
#include "IO/IO_ViewMouseMap.h"
#include "Host_Folders.h"
#include "Object/Object_Class.h"
#include "Object/Object_Instance.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerState.h"
#include "Platform/Platform_Timing.h"
#include "Room/Room_Main.h"
#include "Run/Run_Event.h"
#include "Run/Run_Frame.h"
#include "Run/Run_Room.h"
#include "Run/Run_RoomRequest.h"
#include "Support/Support_ChunkRegistry.h"
#include "Variable/Variable_Convert.h"
#include "Variable/Variable_GlobalParts.h"
#include "Variable/Variable_Instance.h"
#include "Code/Code_BuiltinServices.h"

#include <string>

namespace {

using GlobalVariables::Entry;

constexpr const char* kArgumentError = "illegal access of argument, argument is not provided to script";
constexpr int32_t kArgumentSlots = 16;
constexpr int32_t kNoMoreLives = 6, kNoMoreHealth = 9;

bool SetString(RValue* out, const char* text)
{
    ValueSetString(*out, text != nullptr ? text : "");
    return true;
}

bool SetReal(RValue* out, double value)
{
    ValueSetReal(*out, value);
    return true;
}

// ---------------------------------------------------------------------------
// Arguments of the running script call.

bool GetArgumentRelative(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_ArgumentRelative ? 1.0 : 0.0);
}

// The argument array holds exactly argument_count values: a subscript at or
// past it is refused, for writes as for reads, so nothing lands outside it.
bool ArgumentProvided(int32_t index)
{
    if (g_argumentBase != nullptr && index >= 0 && index < g_argumentCount) return true;
    Error_ReportRuntime(kArgumentError, true);
    return false;
}

bool GetArgument(KWObjectBase*, int32_t index, RValue* out)
{
    ValueFree(*out);
    if (!ArgumentProvided(index)) return true;
    const RValue& arg = g_argumentBase[index];
    switch (ValueKind(arg)) {
    case VALUE_REAL: case VALUE_BOOL: case VALUE_STRING: case VALUE_ARRAY: case VALUE_PTR: case VALUE_OBJECT:
    case VALUE_INT32: case VALUE_ITERATOR: case VALUE_INT64:
        ValueCopy(*out, arg);
        break;
    default:
        break;
    }
    return true;
}

bool SetArgument(KWObjectBase*, int32_t index, RValue* value)
{
    const int32_t slot = Variable_Slot(index, kArgumentSlots);
    if (!ArgumentProvided(slot)) return false;
    ValueAssign(g_argumentBase[slot], *value);
    return true;
}

template <int32_t N>
bool GetArgumentN(KWObjectBase*, int32_t index, RValue* out)
{
    ValueFree(*out);
    if (g_argumentBase != nullptr && g_argumentCount > N) ArrayGetElement(*out, g_argumentBase[N], index);
    return true;
}

template <int32_t N>
bool SetArgumentN(KWObjectBase*, int32_t index, RValue* value)
{
    if (!ArgumentProvided(N)) return false;
    ArraySetElement(g_argumentBase[N], *value, index);
    return true;
}

bool GetArgumentCount(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_argumentCount);
}

// ---------------------------------------------------------------------------
// Constants and game identity.

bool GetDebugMode(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, (g_GameHeader.debugFlags & 1) ? 0.0 : 1.0);
}

template <intptr_t P>
bool GetPointer(KWObjectBase*, int32_t, RValue* out)
{
    ValueFree(*out);
    ValueMakePointer(*out, reinterpret_cast<void*>(P));
    return true;
}

bool GetUndefined(KWObjectBase*, int32_t, RValue* out)
{
    ValueFree(*out);
    return true;
}

bool GetNull(KWObjectBase*, int32_t, RValue* out)
{
    ValueFree(*out);
    out->kind = VALUE_NULL;
    return true;
}

bool GetGameId(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_RunGlobals.gameId);
}

bool GetGameGuid(KWObjectBase*, int32_t, RValue* out)
{
    ValueSetString(*out, nullptr);
    return true;
}

bool GetDisplayName(KWObjectBase*, int32_t, RValue* out)
{
    // Until the header names the game for display, the window's first caption: the game's name.
    const std::string& name = g_GameHeader.displayName.empty() ? g_GameHeader.gameName : g_GameHeader.displayName;
    return SetString(out, name.c_str());
}

bool GetProjectName(KWObjectBase*, int32_t, RValue* out)
{
    return SetString(out, g_GameHeader.gameName.c_str());
}

bool GetSaveId(KWObjectBase*, int32_t, RValue* out)
{
    return SetString(out, Runner_SaveFolder().c_str());
}

bool GetWorkingDirectory(KWObjectBase*, int32_t, RValue* out)
{
    return SetString(out, g_Runner.workingDirectory.c_str());
}

bool GetTempDirectory(KWObjectBase*, int32_t, RValue* out)
{
    return SetString(out, Host_TempFolderCreate().c_str());
}

bool GetProgramDirectory(KWObjectBase*, int32_t, RValue* out)
{
    std::string folder = Host_FolderOf(Runner_ProgramPath());
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return SetString(out, folder.c_str());
}

// ---------------------------------------------------------------------------
// The room request, transitions, score, lives and health.

bool GetRoom(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_currentRoom.index);
}

// The value is converted before rounding, whatever its kind (an int32 value
// names its room like a real one).
bool SetRoom(KWObjectBase*, int32_t, RValue* value)
{
    Command_GotoRoom(Variable_Rounded(*value));
    return true;
}

bool GetRoomFirst(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, Room_First());
}

bool GetRoomLast(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, Room_Last());
}

bool GetTransitionKind(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_RunGlobals.transitionKind);
}

bool SetTransitionKind(KWObjectBase*, int32_t, RValue* value)
{
    g_RunGlobals.transitionKind = Variable_Rounded(*value);
    g_runnerConsole->Output("BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
                            "SV_TransitionKind() .\n");
    g_RunGlobals.transitionKind = 0;
    return true;
}

bool GetZero(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, 0.0);
}

bool SetIgnored(KWObjectBase*, int32_t, RValue*)
{
    return true;
}

bool GetScore(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_RunGlobals.score);
}

bool SetScore(KWObjectBase*, int32_t, RValue* value)
{
    g_RunGlobals.score = Variable_Rounded(*value);
    return true;
}

bool GetLives(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_RunGlobals.lives);
}

// The new value is stored before the event runs, so the event reads it.
bool SetLives(KWObjectBase*, int32_t, RValue* value)
{
    const int32_t before = g_RunGlobals.lives;
    g_RunGlobals.lives = Variable_Rounded(*value);
    if (before > 0 && g_RunGlobals.lives < 1) Event_PerformAll(EVENT_OTHER, kNoMoreLives);
    return true;
}

bool GetHealth(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_RunGlobals.health);
}

bool SetHealth(KWObjectBase*, int32_t, RValue* value)
{
    const double before = g_RunGlobals.health;
    g_RunGlobals.health = ValueToReal(*value);
    if (before > 0.0 && g_RunGlobals.health <= 0.0) Event_PerformAll(EVENT_OTHER, kNoMoreHealth);
    return true;
}

// ---------------------------------------------------------------------------
// The room's instances.

bool GetInstanceCount(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_currentRoom.room != nullptr ? g_currentRoom.room->m_active.count : 0);
}

bool GetInstanceId(KWObjectBase*, int32_t index, RValue* out)
{
    return SetReal(out, Variable_InstanceIdAt(index));
}

// ---------------------------------------------------------------------------
// Mouse and keyboard of device 0.

bool GetMouseX(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, Input_GetMouseRoomX(0));
}

bool GetMouseY(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, Input_GetMouseRoomY(0));
}

bool GetMouseButton(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_builtinServices.getMouseButton ? g_builtinServices.getMouseButton(0) : 0);
}

bool GetMouseLastButton(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_builtinServices.getMouseLastButton ? g_builtinServices.getMouseLastButton(0) : 0);
}

// Only the buttons 1 (left), 2 (right) and 3 (middle) are stored.
bool SetMouseButton(KWObjectBase*, int32_t, RValue* value)
{
    const int32_t button = Variable_Rounded(*value);
    if (button >= 1 && button <= 3 && g_builtinServices.setMouseButton) g_builtinServices.setMouseButton(button, 0);
    return true;
}

bool SetMouseLastButton(KWObjectBase*, int32_t, RValue* value)
{
    const int32_t button = Variable_Rounded(*value);
    if (button >= 1 && button <= 3 && g_builtinServices.setMouseLastButton)
        g_builtinServices.setMouseLastButton(button, 0);
    return true;
}

bool GetKeyboardKey(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_builtinServices.getKeyboardKey ? g_builtinServices.getKeyboardKey() : 0);
}

bool SetKeyboardKey(KWObjectBase*, int32_t, RValue* value)
{
    const int32_t key = Variable_Rounded(*value);
    if (key >= 0 && key <= 255 && g_builtinServices.setKeyboardKey) g_builtinServices.setKeyboardKey(key);
    return true;
}

bool GetKeyboardLastKey(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_builtinServices.getKeyboardLastKey ? g_builtinServices.getKeyboardLastKey() : 0);
}

bool SetKeyboardLastKey(KWObjectBase*, int32_t, RValue* value)
{
    const int32_t key = Variable_Rounded(*value);
    if (g_builtinServices.setKeyboardLastKey) g_builtinServices.setKeyboardLastKey(key);
    return true;
}

// The 16-bit character as UTF-8.
bool GetKeyboardLastChar(KWObjectBase*, int32_t, RValue* out)
{
    const uint32_t c = g_builtinServices.getKeyboardLastChar ? g_builtinServices.getKeyboardLastChar() : 0;
    char text[4] = {};
    if (c < 0x80) {
        text[0] = static_cast<char>(c);
    } else if (c < 0x800) {
        text[0] = static_cast<char>(0xC0 | (c >> 6));
        text[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text[0] = static_cast<char>(0xE0 | (c >> 12));
        text[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text[2] = static_cast<char>(0x80 | (c & 0x3F));
    }
    return SetString(out, text);
}

bool SetKeyboardLastChar(KWObjectBase*, int32_t, RValue* value)
{
    if (ValueKind(*value) != VALUE_STRING) return true;
    const char* text = ValueStringText(*value);
    const uint8_t first = text != nullptr ? static_cast<uint8_t>(text[0]) : 0;
    if (g_builtinServices.setKeyboardLastChar) g_builtinServices.setKeyboardLastChar(first);
    return true;
}

bool GetKeyboardString(KWObjectBase*, int32_t, RValue* out)
{
    return SetString(out, g_builtinServices.getKeyboardString ? g_builtinServices.getKeyboardString() : "");
}

bool SetKeyboardString(KWObjectBase*, int32_t, RValue* value)
{
    const char* text = ValueKind(*value) == VALUE_STRING ? ValueStringText(*value) : nullptr;
    if (ValueKind(*value) == VALUE_STRING && text == nullptr) text = "";
    if (g_builtinServices.setKeyboardString) g_builtinServices.setKeyboardString(text);
    return true;
}

bool GetCursorSprite(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_RunGlobals.cursorSprite);
}

bool SetCursorSprite(KWObjectBase*, int32_t, RValue* value)
{
    g_RunGlobals.cursorSprite = Variable_Rounded(*value);
    return true;
}

// ---------------------------------------------------------------------------
// Score, lives and health display.

template <bool RunGlobals::*Field>
bool GetShow(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_RunGlobals.*Field ? 1.0 : 0.0);
}

template <bool RunGlobals::*Field>
bool SetShow(KWObjectBase*, int32_t, RValue* value)
{
    g_RunGlobals.*Field = Variable_Flag(*value);
    if (Field == &RunGlobals::showScore) g_RunGlobals.showScoreSet = true;
    return true;
}

// A caption or error text takes the text of an assigned string; any other
// value empties it.
const char* AssignedText(RValue* value)
{
    const char* text = ValueKind(*value) == VALUE_STRING ? ValueStringText(*value) : nullptr;
    return text != nullptr ? text : "";
}

bool GetScoreCaption(KWObjectBase*, int32_t, RValue* out)
{
    const auto& caption = g_RunGlobals.scoreCaption;
    return SetString(out, caption.empty() ? "" : caption.front().c_str());
}

bool SetScoreCaption(KWObjectBase*, int32_t, RValue* value)
{
    g_RunGlobals.scoreCaption.assign(1, AssignedText(value));
    return true;
}

template <std::string RunGlobals::*Field>
bool GetCaption(KWObjectBase*, int32_t, RValue* out)
{
    return SetString(out, (g_RunGlobals.*Field).c_str());
}

template <std::string RunGlobals::*Field>
bool SetCaption(KWObjectBase*, int32_t, RValue* value)
{
    g_RunGlobals.*Field = AssignedText(value);
    return true;
}

// ---------------------------------------------------------------------------
// Frame rate, clock and date.

bool GetFps(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_FrameTimers.framesPerSecond);
}

bool GetFpsReal(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_builtinServices.fpsReal ? g_builtinServices.fpsReal() : 0.0f);
}

bool GetCurrentTime(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, static_cast<double>(Timing_Microseconds() / 1000));
}

std::tm CurrentDate()
{
    std::tm date = {};
    if (g_builtinServices.currentDate) {
        g_builtinServices.currentDate(&date);
    } else {
        const std::time_t now = std::time(nullptr);
        localtime_r(&now, &date);
    }
    return date;
}

template <int std::tm::*Field, int Offset>
bool GetDateField(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, CurrentDate().*Field + Offset);
}

// ---------------------------------------------------------------------------
// The event being performed, errors, surfaces.

template <int32_t CurrentEvent::*Field>
bool GetEventField(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_currentEvent.*Field);
}

bool GetErrorOccurred(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_error.occurred ? 1.0 : 0.0);
}

// Converted like any number, whatever the value's kind.
bool SetErrorOccurred(KWObjectBase*, int32_t, RValue* value)
{
    g_error.occurred = ValueToReal(*value) >= 0.5;
    return true;
}

bool GetErrorLast(KWObjectBase*, int32_t, RValue* out)
{
    return SetString(out, g_error.last.c_str());
}

// An assigned string becomes the text; any other value empties it.
bool SetErrorLast(KWObjectBase*, int32_t, RValue* value)
{
    const char* text = ValueKind(*value) == VALUE_STRING ? ValueStringText(*value) : nullptr;
    g_error.last = text != nullptr ? text : "";
    return true;
}

bool GetApplicationSurface(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, g_builtinServices.applicationSurface ? g_builtinServices.applicationSurface() : -1);
}

// Placeholder readers of the platform variables while the platform module
// does not register its own.
bool GetPlatformZero(KWObjectBase*, int32_t, RValue* out)
{
    return SetReal(out, 0.0);
}

#define LW_ARG(n) {"argument" #n, GetArgumentN<n>, SetArgumentN<n>}

const Entry kLeadingGlobals[] = {
    {"argument_relative", GetArgumentRelative, nullptr},
    {"argument", GetArgument, SetArgument},
    LW_ARG(0), LW_ARG(1), LW_ARG(2), LW_ARG(3), LW_ARG(4), LW_ARG(5), LW_ARG(6), LW_ARG(7),
    LW_ARG(8), LW_ARG(9), LW_ARG(10), LW_ARG(11), LW_ARG(12), LW_ARG(13), LW_ARG(14), LW_ARG(15),
    {"argument_count", GetArgumentCount, nullptr},
    {"debug_mode", GetDebugMode, nullptr},
    {"pointer_invalid", GetPointer<-1>, nullptr},
    {"pointer_null", GetPointer<0>, nullptr},
    {"undefined", GetUndefined, nullptr},
    {"null", GetNull, nullptr},
    {"room", GetRoom, SetRoom},
    {"room_first", GetRoomFirst, nullptr},
    {"room_last", GetRoomLast, nullptr},
    {"transition_kind", GetTransitionKind, SetTransitionKind},
    {"transition_steps", GetZero, SetIgnored},
    {"score", GetScore, SetScore},
    {"lives", GetLives, SetLives},
    {"health", GetHealth, SetHealth},
    {"game_id", GetGameId, nullptr},
    {"game_guid", GetGameGuid, nullptr},
    {"game_display_name", GetDisplayName, nullptr},
    {"game_project_name", GetProjectName, nullptr},
    {"game_save_id", GetSaveId, nullptr},
    {"working_directory", GetWorkingDirectory, nullptr},
    {"temp_directory", GetTempDirectory, nullptr},
    {"program_directory", GetProgramDirectory, nullptr},
    {"instance_count", GetInstanceCount, nullptr},
    {"instance_id", GetInstanceId, nullptr},
};

#undef LW_ARG

const Entry kTrailingGlobals[] = {
    {"mouse_x", GetMouseX, nullptr},
    {"mouse_y", GetMouseY, nullptr},
    {"mouse_button", GetMouseButton, SetMouseButton},
    {"mouse_lastbutton", GetMouseLastButton, SetMouseLastButton},
    {"keyboard_key", GetKeyboardKey, SetKeyboardKey},
    {"keyboard_lastkey", GetKeyboardLastKey, SetKeyboardLastKey},
    {"keyboard_lastchar", GetKeyboardLastChar, SetKeyboardLastChar},
    {"keyboard_string", GetKeyboardString, SetKeyboardString},
    {"cursor_sprite", GetCursorSprite, SetCursorSprite},
    {"show_score", GetShow<&RunGlobals::showScore>, SetShow<&RunGlobals::showScore>},
    {"show_lives", GetShow<&RunGlobals::showLives>, SetShow<&RunGlobals::showLives>},
    {"show_health", GetShow<&RunGlobals::showHealth>, SetShow<&RunGlobals::showHealth>},
    {"caption_score", GetScoreCaption, SetScoreCaption},
    {"caption_lives", GetCaption<&RunGlobals::livesCaption>, SetCaption<&RunGlobals::livesCaption>},
    {"caption_health", GetCaption<&RunGlobals::healthCaption>, SetCaption<&RunGlobals::healthCaption>},
    {"fps", GetFps, nullptr},
    {"fps_real", GetFpsReal, nullptr},
    {"current_time", GetCurrentTime, nullptr},
    {"current_year", GetDateField<&std::tm::tm_year, 1900>, nullptr},
    {"current_month", GetDateField<&std::tm::tm_mon, 1>, nullptr},
    {"current_day", GetDateField<&std::tm::tm_mday, 0>, nullptr},
    {"current_weekday", GetDateField<&std::tm::tm_wday, 0>, nullptr},
    {"current_hour", GetDateField<&std::tm::tm_hour, 0>, nullptr},
    {"current_minute", GetDateField<&std::tm::tm_min, 0>, nullptr},
    {"current_second", GetDateField<&std::tm::tm_sec, 0>, nullptr},
    {"event_type", GetEventField<&CurrentEvent::type>, nullptr},
    {"event_number", GetEventField<&CurrentEvent::number>, nullptr},
    {"event_object", GetEventField<&CurrentEvent::object>, nullptr},
    {"event_action", GetZero, nullptr},
    {"secure_mode", GetZero, nullptr},
    {"error_occurred", GetErrorOccurred, SetErrorOccurred},
    {"error_last", GetErrorLast, SetErrorLast},
    {"application_surface", GetApplicationSurface, nullptr},
};

const char* const kPlatformNames[] = {"os_type", "os_device", "os_version", "os_browser", "browser_width",
                                      "browser_height"};

void RegisterAll(const Entry* entries, int count)
{
    for (int i = 0; i < count; ++i) BuiltinVariable_Register(entries[i].name, entries[i].getter, entries[i].setter);
}

template <std::size_t N>
void RegisterAll(const Entry (&entries)[N])
{
    RegisterAll(entries, static_cast<int>(N));
}

} // namespace

int32_t Variable_InstanceIdAt(int32_t n)
{
    if (g_currentRoom.room == nullptr || n < 0) return -4;
    for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr; i = i->m_next, --n)
        if (n == 0) return i->id;
    return -4;
}

void BuiltinVariables_RegisterGlobals()
{
    using namespace GlobalVariables;
    RegisterAll(kLeadingGlobals);
    RegisterAll(kRoomEntries, kRoomEntryCount);
    RegisterAll(kBackgroundEntries, kBackgroundEntryCount);
    RegisterAll(kViewEntries, kViewEntryCount);
    RegisterAll(kTrailingGlobals);
    if (g_builtinServices.registerPlatformVariables) {
        g_builtinServices.registerPlatformVariables();
    } else {
        for (const char* name : kPlatformNames) BuiltinVariable_Register(name, GetPlatformZero, nullptr);
    }
}

void BuiltinVariables_Init()
{
    BuiltinVariable_FreeAll();
    BuiltinVariables_RegisterInstance();
    BuiltinVariables_RegisterGlobals();
}
