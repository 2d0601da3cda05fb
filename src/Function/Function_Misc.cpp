// Miscellaneous built-ins: performing events from script code, defining and
// calling native-library functions, variables by name, alarms, game speed,
// debug output, and the window and clipboard routines.
#include "Function/Function_Misc.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Base/Error_Context.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Extension/Extension_Native.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Graphics_API/Graphics_Device.h"
#include "Host_Clipboard.h"
#include "Host_System.h"
#include "Object/Object_Class.h"
#include "Object/Object_Instance.h"
#include "Object/Object_Main.h"
#include "Option/Option_Header.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Event.h"
#include "Run/Run_Frame.h"
#include "Code/Code_BuiltinServices.h"

#include <cstring>
#include <iterator>

namespace {

// ---------------------------------------------------------------------------
// Events.

BUILTIN_ROUTINE(F_EventPerform) { Event_Perform(self, other, GetArgInt32(args, 0), GetArgInt32(args, 1)); }

BUILTIN_ROUTINE(F_EventUser) { Event_Perform(self, other, 7, GetArgInt32(args, 0) + 10); }

BUILTIN_ROUTINE(F_EventPerformObject)
{
    Event_PerformAs(self, other, GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2));
}

// The running event of the parent of the object whose code runs; inside the
// parent's code event_object names the parent, so the chain continues upward.
BUILTIN_ROUTINE(F_EventInherited)
{
    const int32_t object = g_currentEvent.object;
    if (!Object_Exists(object)) return;
    const int32_t parent = Object_Get(object)->m_parentIndex;
    if (!Object_Exists(parent)) return;
    Event_PerformAs(self, other, parent, g_currentEvent.type, g_currentEvent.number);
}

// ---------------------------------------------------------------------------
// Native-library functions.

const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

void StoreDefinition(RValue& result, int32_t index)
{
    ValueSetReal(result, index);
    if (index == -1) Error_ReportRuntime("Error defining an external function.", false);
}

BUILTIN_ROUTINE(F_ExternalDefine)
{
    ValueSetReal(result, -1.0);
    if (argc < 5) {
        Error_ReportRuntime("Wrong number of arguments to external_define()", false);
        return;
    }
    const char* library = TextOrEmpty(GetArgString(args, 0));
    const char* name = TextOrEmpty(GetArgString(args, 1));
    const int32_t convention = GetArgInt32(args, 2);
    const bool textResult = GetArgInt32(args, 3) == EXTERNAL_KIND_STRING;
    const int32_t count = GetArgInt32(args, 4);
    if (static_cast<int64_t>(argc) != static_cast<int64_t>(count) + 5) {
        Error_ReportRuntime("Wrong number of arguments to external_define()", false);
        return;
    }
    if (count > EXTERNAL_MAX_ARGUMENTS) {
        Error_ReportRuntime("DLL functions can have at most 16 arguments", false);
        return;
    }
    int32_t kinds[EXTERNAL_MAX_ARGUMENTS] = {};
    for (int32_t j = 0; j < count; ++j) kinds[j] = GetArgInt32(args, 5 + j);
    if (count > 4) {
        for (int32_t j = 0; j < count; ++j) {
            if (kinds[j] != 0) {
                Error_ReportRuntime("DLL functions with more than 4 arguments cannot have string arguments", false);
                return;
            }
        }
    }
    for (int32_t& kind : kinds) kind = kind == EXTERNAL_KIND_STRING ? 1 : 0;
    StoreDefinition(result, DLL_Define(library, name, convention, count, kinds, textResult));
}

// external_define0 .. external_define8: (library, name, [kinds of the first
// four,] result kind); from five arguments on every argument is a number.
template <int Count>
BUILTIN_ROUTINE(F_ExternalDefineN)
{
    constexpr int kindArguments = Count <= 4 ? Count : 0;
    int32_t kinds[EXTERNAL_MAX_ARGUMENTS] = {};
    for (int j = 0; j < kindArguments; ++j) kinds[j] = GetArgInt32(args, 2 + j) == EXTERNAL_KIND_STRING ? 1 : 0;
    const bool textResult = GetArgInt32(args, 2 + kindArguments) == EXTERNAL_KIND_STRING;
    StoreDefinition(result, DLL_Define(TextOrEmpty(GetArgString(args, 0)), TextOrEmpty(GetArgString(args, 1)), 0,
                                       Count, kinds, textResult));
}

template <int Count>
BUILTIN_ROUTINE(F_ExternalCallN)
{
    External_Call(GetArgInt32(args, 0), Count, args + 1, &result);
}

BUILTIN_ROUTINE(F_ExternalCall)
{
    if (argc < 1 || GetArgInt32(args, 0) < 0) {
        ValueSetReal(result, -1.0);
        return;
    }
    // No definition takes more arguments than this, so such a call matches none.
    if (argc - 1 > EXTERNAL_MAX_ARGUMENTS) {
        ValueSetReal(result, 0.0);
        return;
    }
    RValue local;
    ValueMakeReal(local, 0.0);
    External_Call(GetArgInt32(args, 0), argc - 1, args + 1, &local);
    ValueFree(result);
    result = local;
}

BUILTIN_ROUTINE(F_ExternalFree)
{
    if (const char* library = GetArgString(args, 0)) External_Free(library);
}

// ---------------------------------------------------------------------------
// Debug output.

BUILTIN_ROUTINE(F_ShowDebugMessage)
{
    if (args[0].kind == VALUE_STRING) {
        g_scriptConsole->Output("%s\n", TextOrEmpty(ValueStringText(args[0])));
        return;
    }
    ValueTextBuffer text;
    ValueTextBuffer_Init(text, 256);
    ValueToText(args[0], text);
    g_scriptConsole->Output("%s\n", text.text);
    ValueTextBuffer_Free(text);
}

BUILTIN_ROUTINE(F_ShowDebugOverlay)
{
    if (GetArgBool(args, 0))
        DebugDisplayFlags |= DEBUG_DISPLAY_FRAME_TIMING;
    else
        DebugDisplayFlags &= ~DEBUG_DISPLAY_FRAME_TIMING;
}

BUILTIN_ROUTINE(F_DebugEvent)
{
    const char* text = TextOrEmpty(GetArgString(args, 0));
    MemoryManager::LogEvent("%s", text);
    if (std::strncmp(text, "DumpMemory", 6) == 0) MemoryManager::PrintTotal();
}

// ---------------------------------------------------------------------------
// Window, process and clipboard.

BUILTIN_ROUTINE(F_WindowHandle) { ValueMakePointer(result, g_windowState.handle); }
BUILTIN_ROUTINE(F_WindowDevice) { ValueMakePointer(result, g_deviceState.device); }
// Priorities -3 (idle) to 3 move the calling thread's niceness from where the
// process started; 3 is held at 2, below any real-time class, and every
// other value is the normal priority.
BUILTIN_ROUTINE(F_SetProgramPriority)
{
    const int32_t priority = GetArgInt32(args, 0);
    Host_SetThreadPriorityLevel(priority >= -3 && priority <= 3 ? priority : 0);
}
BUILTIN_ROUTINE(F_SetApplicationTitle) { Window_SetCaption(TextOrEmpty(GetArgString(args, 0))); }
BUILTIN_ROUTINE(F_ClipboardHasText) { ValueMakeReal(result, Host_ClipboardHasText() ? 1.0 : 0.0); }
// An argument without text answers 0 and leaves the clipboard alone.
BUILTIN_ROUTINE(F_ClipboardSetText)
{
    if (argc < 1 || ValueKind(args[0]) != VALUE_STRING) {
        ValueMakeReal(result, 0);
        return;
    }
    Host_ClipboardSetText(TextOrEmpty(ValueStringText(args[0])));
}
BUILTIN_ROUTINE(F_ClipboardGetText) { ValueMakeString(result, Host_ClipboardGetText().c_str()); }

// ---------------------------------------------------------------------------
// Alarms and game speed.

BUILTIN_ROUTINE(F_AlarmSet)
{
    if (self != nullptr) self->SetAlarm(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

BUILTIN_ROUTINE(F_AlarmGet) { ValueMakeReal(result, self != nullptr ? self->GetAlarm(GetArgInt32(args, 0)) : -1); }

BUILTIN_ROUTINE(F_GameSetSpeed)
{
    const double speed = GetArgReal(args, 0);
    const int32_t type = GetArgInt32(args, 1);
    if (speed < 0) {
        Error_Report("game_set_speed() - game time can't run backwards", false);
        return;
    }
    if (speed == 0)
        g_GameClock.SetFPS(0);
    else if (type == 0)
        g_GameClock.SetFPS(speed);
    else if (type == 1)
        g_GameClock.SetFPS(1000000.0 / speed);
}

BUILTIN_ROUTINE(F_GameGetSpeed)
{
    if (!(g_GameClock.m_targetFPS > 0)) {
        ValueMakeReal(result, 0.0);
        return;
    }
    const double fps = g_GameClock.GetFPS();
    ValueMakeReal(result, GetArgInt32(args, 0) == 0 ? fps : 1000000.0 / fps);
}

// ---------------------------------------------------------------------------
// Variables by name. Plain forms address the whole value; the array forms
// refuse indices of 32000 and more before the access.

constexpr int32_t kIndexLimit = ARRAY_ROW_STRIDE;

// The element index of a by-name array access; false (reported) when an index
// reaches 32000.
bool NamedIndex(RValue* args, int indexCount, int32_t* index)
{
    if (indexCount == 0) {
        *index = ARRAY_INDEX_NONE;
        return true;
    }
    const int32_t i = GetArgInt32(args, 1);
    const int32_t j = indexCount == 2 ? GetArgInt32(args, 2) : 0;
    if (i >= kIndexLimit || j >= kIndexLimit) {
        Error_ReportRuntime("Array index >= 32000", false);
        return false;
    }
    if (indexCount == 1) {
        *index = i;
        return true;
    }
    // A negative row far enough down stays negative instead of wrapping.
    const int64_t element = static_cast<int64_t>(i) * ARRAY_ROW_STRIDE + j;
    *index = element < INT32_MIN + 1 ? -1 : static_cast<int32_t>(element);
    return true;
}

// The id of the name in argument 0 for the object holding the variable,
// looked up where the game declared it: a global's slot for the global
// object, else a built-in variable's id (below 10000, which names no global
// slot) or an instance variable's slot; a name the game never declared gets a
// slot of its own, added when new.
int32_t NameId(KWObjectBase* holder, RValue* args)
{
    const int32_t scope = holder != nullptr && holder == g_globalObject ? SCOPE_GLOBAL : SCOPE_SELF;
    return Variable_IdOfNameInScope(TextOrEmpty(GetArgString(args, 0)), scope);
}

bool ReadNamed(bool global, CInstance* self, int32_t id, int32_t index, RValue* out)
{
    if (global) return id >= VARIABLE_ID_BUILTIN_LIMIT && Variable_GetGlobal(id, index, out);
    return Variable_GetByIndex(self, id, index, out);
}

template <bool Global, int IndexCount>
BUILTIN_ROUTINE(F_VariableGet)
{
    const int32_t id = NameId(Global ? g_globalObject : self, args);
    int32_t index;
    if (!NamedIndex(args, IndexCount, &index)) return;
    ReadNamed(Global, self, id, index, &result);
}

template <bool Global, int IndexCount>
BUILTIN_ROUTINE(F_VariableSet)
{
    const int32_t id = NameId(Global ? g_globalObject : self, args);
    int32_t index;
    if (!NamedIndex(args, IndexCount, &index)) return;
    RValue& value = args[IndexCount + 1];
    if (!Global)
        Variable_SetByIndex(self, id, index, &value);
    else if (id >= VARIABLE_ID_BUILTIN_LIMIT)
        Variable_SetGlobal(id, index, &value);
}

// Whether a slot id lies inside the holder's slots, so that asking about a
// name the game never declared reads as "no" without an access error.
bool HasSlotFor(KWObjectBase* holder, int32_t id)
{
    if (id < VARIABLE_ID_BUILTIN_LIMIT) return true;
    return holder != nullptr && (!holder->HasDenseSlots() || id - VARIABLE_ID_SLOT_BASE < holder->m_slotCount);
}

template <bool Global>
BUILTIN_ROUTINE(F_VariableExists)
{
    const int32_t id = NameId(Global ? g_globalObject : self, args);
    RValue value;
    ValueMakeUndefined(value);
    const bool exists = HasSlotFor(Global ? g_globalObject : self, id) &&
                        ReadNamed(Global, self, id, ARRAY_INDEX_NONE, &value) && ValueKind(value) != VALUE_UNSET;
    ValueFree(value);
    ValueMakeReal(result, exists ? 1.0 : 0.0);
}

const BuiltinTableEntry kEventBuiltins[] = {
    {"event_inherited", F_EventInherited, 0, false},
    {"event_perform", F_EventPerform, 2, false},
    {"event_user", F_EventUser, 1, false},
    {"event_perform_object", F_EventPerformObject, 3, false},
};

const BuiltinTableEntry kExternalBuiltins[] = {
    {"external_define", F_ExternalDefine, -1, true},   {"external_call", F_ExternalCall, -1, true},
    {"external_free", F_ExternalFree, 1, true},        {"external_define0", F_ExternalDefineN<0>, 3, true},
    {"external_call0", F_ExternalCallN<0>, 1, true},   {"external_define1", F_ExternalDefineN<1>, 4, true},
    {"external_call1", F_ExternalCallN<1>, 2, true},   {"external_define2", F_ExternalDefineN<2>, 5, true},
    {"external_call2", F_ExternalCallN<2>, 3, true},   {"external_define3", F_ExternalDefineN<3>, 6, true},
    {"external_call3", F_ExternalCallN<3>, 4, true},   {"external_define4", F_ExternalDefineN<4>, 7, true},
    {"external_call4", F_ExternalCallN<4>, 5, true},   {"external_define5", F_ExternalDefineN<5>, 3, true},
    {"external_call5", F_ExternalCallN<5>, 6, true},   {"external_define6", F_ExternalDefineN<6>, 3, true},
    {"external_call6", F_ExternalCallN<6>, 7, true},   {"external_define7", F_ExternalDefineN<7>, 3, true},
    {"external_call7", F_ExternalCallN<7>, 8, true},   {"external_define8", F_ExternalDefineN<8>, 3, true},
    {"external_call8", F_ExternalCallN<8>, 9, true},
};

const BuiltinTableEntry kSystemBuiltins[] = {
    {"window_handle", F_WindowHandle, 0, false},
    {"window_device", F_WindowDevice, 0, false},
    {"show_debug_message", F_ShowDebugMessage, 1, false},
    {"show_debug_overlay", F_ShowDebugOverlay, 1, false},
    {"debug_event", F_DebugEvent, 1, false},
    {"set_program_priority", F_SetProgramPriority, 1, false},
    {"set_application_title", F_SetApplicationTitle, 1, false},
    {"alarm_set", F_AlarmSet, 2, false},
    {"alarm_get", F_AlarmGet, 1, false},
    {"variable_global_exists", F_VariableExists<true>, 1, false},
    {"variable_global_get", F_VariableGet<true, 0>, 1, false},
    {"variable_global_array_get", F_VariableGet<true, 1>, 2, false},
    {"variable_global_array2_get", F_VariableGet<true, 2>, 3, false},
    {"variable_global_set", F_VariableSet<true, 0>, 2, false},
    {"variable_global_array_set", F_VariableSet<true, 1>, 3, false},
    {"variable_global_array2_set", F_VariableSet<true, 2>, 4, false},
    {"variable_local_exists", F_VariableExists<false>, 1, false},
    {"variable_local_get", F_VariableGet<false, 0>, 1, false},
    {"variable_local_array_get", F_VariableGet<false, 1>, 2, false},
    {"variable_local_array2_get", F_VariableGet<false, 2>, 3, false},
    {"variable_local_set", F_VariableSet<false, 0>, 2, false},
    {"variable_local_array_set", F_VariableSet<false, 1>, 3, false},
    {"variable_local_array2_set", F_VariableSet<false, 2>, 4, false},
    {"clipboard_has_text", F_ClipboardHasText, 0, false},
    {"clipboard_set_text", F_ClipboardSetText, 1, false},
    {"clipboard_get_text", F_ClipboardGetText, 0, false},
};

const BuiltinTableEntry kSpeedBuiltins[] = {
    {"game_set_speed", F_GameSetSpeed, 2, true},
    {"game_get_speed", F_GameGetSpeed, 1, true},
};

} // namespace

void Misc_RegisterBuiltins()
{
    Builtin_RegisterTable(kEventBuiltins);
    if (!g_SteamOn) Builtin_RegisterTable(kExternalBuiltins);
    Builtin_RegisterTable(kSystemBuiltins);
    // The variables of self by name: self is whatever holds them (the global
    // object in room creation code, a script object's slots).
    for (const char* name : {"variable_local_exists", "variable_local_get", "variable_local_array_get",
                             "variable_local_array2_get", "variable_local_set", "variable_local_array_set",
                             "variable_local_array2_set"})
        Builtin_AcceptAnyHolder(name);
    Date_RegisterBuiltins();
    Builtin_RegisterTable(kSpeedBuiltins);
    g_builtinServices.currentDate = Date_CurrentTime;
}
