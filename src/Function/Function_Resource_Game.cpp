// The script, path, timeline, object, room and asset built-ins of the
// resource group.
#include "Function/Function_ResourceRoutines.h"

#include "Background/Background_Main.h"
#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Main.h"
#include "Javascript/JS_Function.h"
#include "Object/Object_Class.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Option/Option_Header.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Main.h"
#include "Script/Script_Class.h"
#include "Script/Script_Main.h"
#include "Timeline/Timeline_Class.h"
#include "Timeline/Timeline_Main.h"

#include <algorithm>
#include <cstring>

namespace {

// Answers the calls by which a game queries and edits its scripts, paths, timelines, objects and
// rooms, and looks assets up by name. A call enters through a row of one of the five tables; the
// routine behind it turns argument 0 into a record pointer, null for an index that does not exist,
// and then reads or edits that record in place. The path, object and room families share routine
// templates that take the field reader or the edit as a template argument, so a further plain
// member needs one small function and one row. Registration hands the tables over in a fixed
// order.
void SetReal(RValue& result, double value) { ValueSetReal(result, value); }
void SetFlag(RValue& result, bool value) { ValueSetReal(result, value ? 1.0 : 0.0); }

// ---------------------------------------------------------------------------
// Scripts.

BUILTIN_ROUTINE(F_ScriptName) { Resource_SetText(result, Script_GetName(GetArgInt32(args, 0))); }
BUILTIN_ROUTINE(F_ScriptExists) { SetFlag(result, Script_Exists(GetArgInt32(args, 0))); }

// A missing script answers an empty text and reports no error, unlike script_execute, which
// reports one.
BUILTIN_ROUTINE(F_ScriptGetText)
{
    const CScript* script = Script_Exists(GetArgInt32(args, 0)) ? Script_Get(GetArgInt32(args, 0)) : nullptr;
    if (script == nullptr) {
        Resource_SetText(result, "");
        return;
    }
    // The text returned by GetText belongs to this routine: the result gets a text of its own, and
    // the buffer is then released here. Freeing it before Resource_SetText would leave the copy
    // reading released memory.
    char* text = script->GetText();
    Resource_SetText(result, text);
    MemoryManager::Free(text);
}

// Runs the script of argument 0 with at most 15 further arguments (the
// script's run sets argument_count and restores it); with the script-object
// runtime, argument 0 may instead be a function value, called with all the
// further arguments. Without any argument there is no script to run: the
// call reports it as a missing one.
constexpr int SCRIPT_ARGUMENTS_MAX = 15;

BUILTIN_ROUTINE(F_ScriptExecute)
{
    // The order of the tests matters: argc is checked before args[0] is read, and the kind and the
    // null pointer before the object is asked whether it is callable. A value that fails one of
    // them falls through and is read as a script index.
    if (g_ScriptObjectsOn && argc > 0 && ValueKind(args[0]) == VALUE_OBJECT && args[0].pObj != nullptr &&
        JS_Object_IsCallable(args[0].pObj)) {
        // Argument 0 is the function itself, so the call passes on what follows it without the
        // limit of 15: with argc 20, the function gets 19 arguments starting at args[1].
        JS_InvokeValue(reinterpret_cast<KWObjectBase*>(self), result, args[0], argc - 1, args + 1);
        return;
    }
    // With no arguments args[0] must not be read; -1 sends the call into the report for a missing
    // script.
    const int32_t script = argc > 0 ? GetArgInt32(args, 0) : -1;
    if (!Script_Exists(script)) {
        Error_ReportRuntime("Trying to execute non-existing script.", false);
        return;
    }
    // The script index does not count as an argument. With argc 4 the script gets 3; with argc 20,
    // 19 remain and the limit cuts them to 15, dropping the last four.
    const int count = std::min(argc - 1, SCRIPT_ARGUMENTS_MAX);
    RValue copies[SCRIPT_ARGUMENTS_MAX + 1];
    // The whole array of 16 slots is made undefined, not just the slots in use, because the loop
    // at the end releases every slot and ValueCopy writes into slots that must already hold a
    // valid value.
    for (int i = 0; i <= SCRIPT_ARGUMENTS_MAX; ++i) ValueMakeUndefined(copies[i]);
    // The script runs on copies, so an assignment to one of its arguments does not reach the
    // caller's array. The offset of 1 skips the script index: args[1] becomes the script's
    // argument 0.
    for (int i = 0; i < count; ++i) ValueCopy(copies[i], args[i + 1]);
    RValue local;
    ValueMakeUndefined(local);
    // The script writes its answer to `local`, so `result` keeps its old value for as long as the
    // script runs.
    Script_Execute(script, self, other, count, &local, copies);
    Error_ReportPending();
    // The old content of the result is released before it is overwritten. `local` holds its own
    // reference or text until the copy is made, so it is freed after the copy and not before.
    ValueFree(result);
    ValueCopy(result, local);
    ValueFree(local);
    for (RValue& copy : copies) ValueFree(copy);
}

// ---------------------------------------------------------------------------
// Paths.

PathRecord* PathArg(RValue* args, int i)
{
    const int32_t index = GetArgInt32(args, i);
    return Path_Exists(index) ? Path_Get(index) : nullptr;
}

BUILTIN_ROUTINE(F_PathName) { Resource_SetText(result, Path_GetName(GetArgInt32(args, 0))); }
BUILTIN_ROUTINE(F_PathExists) { SetFlag(result, Path_Exists(GetArgInt32(args, 0))); }

// A path query; `missing` for a path that is not there.
using PathField = double (*)(const PathRecord&, RValue* args);
// Each field function given here makes a routine of its own, fixed at compile time. The field is
// called with an existing path only, so field functions need no null check; those that read
// args[1] need a row that demands two arguments.
template <PathField field, int missing = -1>
BUILTIN_ROUTINE(F_PathQuery)
{
    const PathRecord* path = PathArg(args, 0);
    SetReal(result, path != nullptr ? field(*path, args) : double(missing));
}
double PathLength(const PathRecord& p, RValue*) { return p.GetLength(); }
// Argument 1 is a factor on the path's own time: with GetTime() at 2.5 and an argument of 4 the
// answer is 10.
double PathTime(const PathRecord& p, RValue* args) { return GetArgReal(args, 1) * p.GetTime(); }
double PathKind(const PathRecord& p, RValue*) { return p.GetKind(); }
double PathClosed(const PathRecord& p, RValue*) { return p.GetClosed(); }
double PathPrecision(const PathRecord& p, RValue*) { return p.GetPrecision(); }
double PathNumber(const PathRecord& p, RValue*) { return p.GetNumber(); }
// Argument 1 is a whole point number here and in the two functions below, handed on without a
// range check, so GetPoint decides what a number outside the path gives.
double PointX(const PathRecord& p, RValue* args) { return p.GetPoint(GetArgInt32(args, 1)).x; }
double PointY(const PathRecord& p, RValue* args) { return p.GetPoint(GetArgInt32(args, 1)).y; }
double PointSpeed(const PathRecord& p, RValue* args) { return p.GetPoint(GetArgInt32(args, 1)).speed; }
// Unlike the point queries above, this one and the two after it take a fractional position along
// the path, read as a float.
double PathX(const PathRecord& p, RValue* args) { return p.GetX(GetArgFloat(args, 1)); }
double PathY(const PathRecord& p, RValue* args) { return p.GetY(GetArgFloat(args, 1)); }
double PathSpeed(const PathRecord& p, RValue* args) { return p.GetSpeed(GetArgFloat(args, 1)); }

// A path edit; nothing for a missing path.
using PathEdit = void (*)(PathRecord&, RValue* args);
// The edit changes the stored path record itself. The result is not written, so the routine gives
// no sign of whether the path existed.
template <PathEdit edit>
BUILTIN_ROUTINE(F_PathEdit)
{
    if (PathRecord* path = PathArg(args, 0)) edit(*path, args);
}
// Shorthand for the float arguments of the path and room edits below.
float F(RValue* args, int i) { return GetArgFloat(args, i); }
void SetKind(PathRecord& p, RValue* args) { p.SetKind(GetArgInt32(args, 1)); }
void SetClosed(PathRecord& p, RValue* args) { p.SetClosed(GetArgBool(args, 1)); }
void SetPrecision(PathRecord& p, RValue* args) { p.SetPrecision(GetArgInt32(args, 1)); }
void AddPoint(PathRecord& p, RValue* args) { p.AddPoint(F(args, 1), F(args, 2), F(args, 3)); }
// The point number is argument 1, which moves x, y and speed up by one place compared with
// AddPoint; ChangePoint uses the same layout.
void InsertPoint(PathRecord& p, RValue* args) { p.InsertPoint(GetArgInt32(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
void ChangePoint(PathRecord& p, RValue* args) { p.ChangePoint(GetArgInt32(args, 1), F(args, 2), F(args, 3), F(args, 4)); }
void DeletePoint(PathRecord& p, RValue* args) { p.DeletePoint(GetArgInt32(args, 1)); }
void ClearPoints(PathRecord& p, RValue*) { p.ClearPoints(); }
void Reverse(PathRecord& p, RValue*) { p.Reverse(); }
void Mirror(PathRecord& p, RValue*) { p.Mirror(); }
void Flip(PathRecord& p, RValue*) { p.Flip(); }
void Rotate(PathRecord& p, RValue* args) { p.Rotate(F(args, 1)); }
void Rescale(PathRecord& p, RValue* args) { p.Rescale(F(args, 1), F(args, 2)); }
void Shift(PathRecord& p, RValue* args) { p.Shift(F(args, 1), F(args, 2)); }

BUILTIN_ROUTINE(F_PathAdd) { SetReal(result, Path_Add()); }

// Gives the index of the copy. A missing source is reported and answers -1.
BUILTIN_ROUTINE(F_PathDuplicate)
{
    const int32_t index = GetArgInt32(args, 0);
    if (!Path_Exists(index)) {
        Error_ReportRuntime("Trying to duplicate non-existing path.", false);
        SetReal(result, -1.0);
        return;
    }
    SetReal(result, Path_Duplicate(index));
}

// Argument 0 is the path passed first to Path_Assign and argument 1 the second. Existence is not
// tested here; a false return from Path_Assign leads to the report.
BUILTIN_ROUTINE(F_PathAssign)
{
    if (!Path_Assign(GetArgInt32(args, 0), GetArgInt32(args, 1))) Error_ReportRuntime("Error assigning a path.", false);
}

BUILTIN_ROUTINE(F_PathAppend)
{
    PathRecord* path = PathArg(args, 0);
    const PathRecord* source = PathArg(args, 1);
    // The receiving path is tested before the source, so when both are missing the report names
    // the receiver. Both must exist before the pointers are used below.
    if (path == nullptr) {
        Error_ReportRuntime("Appending to non-existing path.", false);
        return;
    }
    if (source == nullptr) {
        Error_ReportRuntime("Appending a non-existing path.", false);
        return;
    }
    path->Append(*source);
}

BUILTIN_ROUTINE(F_PathDelete)
{
    Resource_Delete(result, GetArgInt32(args, 0), Path_Exists, Path_Delete,
                    "Trying to delete non-existing path.");
}

// ---------------------------------------------------------------------------
// Timelines.

CTimeLine* TimeLineArg(RValue* args, int i)
{
    const int32_t index = GetArgInt32(args, i);
    return TimeLine_Exists(index) ? TimeLine_Get(index) : nullptr;
}

BUILTIN_ROUTINE(F_TimeLineName) { Resource_SetText(result, TimeLine_GetName(GetArgInt32(args, 0))); }
BUILTIN_ROUTINE(F_TimeLineExists) { SetFlag(result, TimeLine_Exists(GetArgInt32(args, 0))); }
BUILTIN_ROUTINE(F_TimeLineAdd) { SetReal(result, TimeLine_Add()); }

BUILTIN_ROUTINE(F_TimeLineDelete)
{
    Resource_Delete(result, GetArgInt32(args, 0), TimeLine_Exists, TimeLine_Delete,
                    "Trying to delete non-existing timeline.");
}

// A missing timeline is skipped without a report, as in the other timeline edits. The moment goes
// to ClearMoment as given.
BUILTIN_ROUTINE(F_TimeLineMomentClear)
{
    if (CTimeLine* timeline = TimeLineArg(args, 0)) timeline->ClearMoment(GetArgInt32(args, 1));
}

BUILTIN_ROUTINE(F_TimeLineClear)
{
    if (CTimeLine* timeline = TimeLineArg(args, 0)) timeline->Clear();
}

// Kept so that a game calling the name still runs: the call leaves a line on the log and touches
// neither a timeline nor the result. The row asks for 3 arguments although none is read.
BUILTIN_ROUTINE(F_TimeLineMomentAdd) { g_runnerConsole->Output("timeline_moment_add :: deprecated function\n"); }

// Argument 1 is passed first and argument 2 second; neither is checked here, not even whether a
// script of that index exists.
BUILTIN_ROUTINE(F_TimeLineMomentAddScript)
{
    if (CTimeLine* timeline = TimeLineArg(args, 0)) timeline->AddScript(GetArgInt32(args, 1), GetArgInt32(args, 2));
}

// Counts the moments stored, not the time they span; -1 marks a missing timeline, so an empty one
// (0) can be told apart from it.
BUILTIN_ROUTINE(F_TimeLineSize)
{
    const CTimeLine* timeline = TimeLineArg(args, 0);
    SetReal(result, timeline != nullptr ? timeline->GetMomentCount() : -1.0);
}

// Answers -1 for a missing timeline, 0 for one without moments, and otherwise the time of the last
// stored moment.
BUILTIN_ROUTINE(F_TimeLineMaxMoment)
{
    const CTimeLine* timeline = TimeLineArg(args, 0);
    if (timeline == nullptr) {
        SetReal(result, -1.0);
        return;
    }
    const int32_t count = timeline->GetMomentCount();
    // The last entry stands for the greatest time, which relies on the moments being kept in
    // rising order: with times 0, 30 and 90 the count is 3 and entry 2 answers 90. The test on
    // count keeps an empty timeline from asking for entry -1.
    SetReal(result, count > 0 ? timeline->GetMomentTime(count - 1) : 0.0);
}

// ---------------------------------------------------------------------------
// Objects.

ObjectRecord* ObjectArg(RValue* args, int i)
{
    const int32_t index = GetArgInt32(args, i);
    return Object_Exists(index) ? Object_Get(index) : nullptr;
}

BUILTIN_ROUTINE(F_ObjectName) { Resource_SetText(result, Object_GetName(GetArgInt32(args, 0))); }
BUILTIN_ROUTINE(F_ObjectExists) { SetFlag(result, Object_Exists(GetArgInt32(args, 0))); }

using ObjectField = double (*)(const ObjectRecord&);
// `missing` has no default here, so each row states it: -1 where the field is an index or a depth,
// 0 where it is a yes or no.
template <ObjectField field, int missing>
BUILTIN_ROUTINE(F_ObjectQuery)
{
    const ObjectRecord* object = ObjectArg(args, 0);
    SetReal(result, object != nullptr ? field(*object) : double(missing));
}
double ObjectSprite(const ObjectRecord& o) { return o.m_spriteIndex; }
double ObjectDepth(const ObjectRecord& o) { return o.m_depth; }
double ObjectMask(const ObjectRecord& o) { return o.m_maskIndex; }
double ObjectParent(const ObjectRecord& o) { return o.m_parentIndex; }
// The comparison turns the stored value into exactly 1 or 0, whatever non-zero number the record
// holds.
double ObjectPhysics(const ObjectRecord& o) { return o.m_usesPhysics != 0; }
// One function per flag bit; the comparison with 0 brings the masked value down to 1 or 0. For a
// bit of 4 and flags of 6, 6 & 4 is 4 and the answer is 1.
template <uint32_t bit>
double ObjectBit(const ObjectRecord& o)
{
    return (o.m_flags & bit) != 0;
}

// Changes a single bit and leaves the other flags as they were. For a bit of 4, flags of 6 become
// 2 when argument 1 is false, and 2 becomes 6 again when it is true.
template <uint32_t bit>
BUILTIN_ROUTINE(F_ObjectSetBit)
{
    ObjectRecord* object = ObjectArg(args, 0);
    if (object == nullptr) return;
    if (GetArgBool(args, 1))
        object->m_flags |= bit;
    else
        object->m_flags &= ~bit;
}

using ObjectSetter = void (*)(ObjectRecord&, int32_t);
// For members that hold a plain integer. The value is stored without a check, so a sprite or mask
// index need not belong to an existing sprite.
template <ObjectSetter set>
BUILTIN_ROUTINE(F_ObjectSet)
{
    if (ObjectRecord* object = ObjectArg(args, 0)) set(*object, GetArgInt32(args, 1));
}
void SetSprite(ObjectRecord& o, int32_t v) { o.m_spriteIndex = v; }
void SetDepth(ObjectRecord& o, int32_t v) { o.m_depth = v; }
void SetMask(ObjectRecord& o, int32_t v) { o.m_maskIndex = v; }

// A missing object answers 0, which a caller cannot tell from an object that lacks this ancestor.
// The object is tested first because HasAncestor runs on its record.
BUILTIN_ROUTINE(F_ObjectIsAncestor)
{
    const ObjectRecord* object = ObjectArg(args, 0);
    SetFlag(result, object != nullptr && object->HasAncestor(GetArgInt32(args, 1)));
}

BUILTIN_ROUTINE(F_ObjectSetParent)
{
    const int32_t index = GetArgInt32(args, 0), parent = GetArgInt32(args, 1);
    ObjectRecord* object = ObjectArg(args, 0);
    // Naming the object as its own parent, or naming a missing object, leaves everything unchanged
    // and reports nothing.
    if (index == parent || object == nullptr) return;
    if (parent < 0) {
        object->m_parentIndex = -1;
        return;
    }
    ObjectRecord* parentRecord = Object_Exists(parent) ? Object_Get(parent) : nullptr;
    if (parentRecord == nullptr) {
        Error_ReportRuntime("Setting a non-existing parent.", false);
        return;
    }
    // Walking up the parents must come to an end, so the new parent may not already descend from
    // this object. If object 5 has parent 3, giving object 3 the parent 5 is refused, because 5
    // already has 3 as an ancestor.
    if (parentRecord->HasAncestor(index)) {
        Error_ReportRuntime("Creating a cycle in the parent relation.", false);
        return;
    }
    // The parent is held twice, as an index and as a pointer, and both must name the same object.
    // They are set before the lists are rebuilt, so that the rebuild works from the new relation.
    object->m_parentIndex = parent;
    object->m_parent = parentRecord;
    ObjectLists_Build();
}

BUILTIN_ROUTINE(F_ObjectAdd) { SetReal(result, Object_Add()); }

BUILTIN_ROUTINE(F_ObjectDelete)
{
    Resource_Delete(result, GetArgInt32(args, 0), Object_Exists, Object_Delete,
                    "Trying to delete non-existing object.");
}

// Events come as compiled code, which cannot be taken out of the object: the
// per-event lists are built again and the event's code stays.
BUILTIN_ROUTINE(F_ObjectEventClear)
{
    const ObjectRecord* object = ObjectArg(args, 0);
    if (object == nullptr) return;
    // Arguments 1 and 2 select the event. When the object has no such event, nothing is cleared
    // and the rebuild is skipped.
    if (CEvent* event = object->GetEvent(GetArgInt32(args, 1), GetArgInt32(args, 2))) {
        event->Clear();
        // The rebuild has to follow the clear, since the lists made before it still reflect the
        // event.
        ObjectLists_Build();
    }
}

// Leaves a line on the log and changes no object, whatever the arguments are.
BUILTIN_ROUTINE(F_ObjectEventAdd) { g_runnerConsole->Output("object_event_add :: deprecated function\n"); }

// ---------------------------------------------------------------------------
// Rooms.

RoomObject* RoomArg(RValue* args, int i)
{
    const int32_t index = GetArgInt32(args, i);
    return Room_Exists(index) ? Room_Get(index) : nullptr;
}

BUILTIN_ROUTINE(F_RoomName) { Resource_SetText(result, Room_GetName(GetArgInt32(args, 0))); }
BUILTIN_ROUTINE(F_RoomExists) { SetFlag(result, Room_Exists(GetArgInt32(args, 0))); }

// A room edit; nothing for a missing room.
using RoomEdit = void (*)(RoomObject&, RValue* args);
// The room counterpart of F_PathEdit: edits work on the stored room record, may rely on the room
// being there, and leave the result unwritten.
template <RoomEdit edit>
BUILTIN_ROUTINE(F_RoomEdit)
{
    if (RoomObject* room = RoomArg(args, 0)) edit(*room, args);
}
void SetWidth(RoomObject& r, RValue* args) { r.m_width = GetArgInt32(args, 1); }
void SetHeight(RoomObject& r, RValue* args) { r.m_height = GetArgInt32(args, 1); }
void SetCaption(RoomObject& r, RValue* args) { r.SetCaption(GetArgString(args, 1)); }
void SetPersistent(RoomObject& r, RValue* args) { r.m_persistent = GetArgBool(args, 1); }
void SetViewsEnabled(RoomObject& r, RValue* args) { r.m_viewsEnabled = GetArgBool(args, 1); }

// Replaces the room's own copy of its creation code text. A null argument leaves the room without
// one.
void SetCode(RoomObject& r, RValue* args)
{
    const char* text = GetArgString(args, 1);
    MemoryManager::Free(r.m_creationCodeText);
    // The pointer is cleared right after the release, so that the early return below does not
    // leave the room pointing at freed memory.
    r.m_creationCodeText = nullptr;
    if (text == nullptr) return;
    const size_t length = std::strlen(text);
    // One byte more than strlen counts, and the copy below includes it: a text of 5 characters
    // takes 6 bytes with its closing zero. The buffer comes from MemoryManager because the next
    // call releases it there.
    r.m_creationCodeText = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(r.m_creationCodeText, text, length + 1);
}

// Colour and draw switch are set together, so a caller who wants to change just one must pass the
// current value of the other.
void SetBackgroundColour(RoomObject& r, RValue* args)
{
    r.m_colour = GetArgUint32(args, 1);
    r.m_drawBackgroundColour = GetArgBool(args, 2);
}

// Overwrites the whole slot from arguments 2 to 11, so a caller has to give the full set even to
// change one member.
void SetBackground(RoomObject& r, RValue* args)
{
    const int32_t slot = GetArgInt32(args, 1);
    // The range test comes before the slot is read, and a slot may be null even within the range.
    // In either case the call does nothing and makes no report.
    if (slot < 0 || slot >= ROOM_BACKGROUND_SLOTS || r.m_backgrounds[slot] == nullptr) return;
    RoomBackground& b = *r.m_backgrounds[slot];
    b.visible = GetArgBool(args, 2);
    b.foreground = GetArgBool(args, 3);
    b.index = GetArgInt32(args, 4);
    b.x = F(args, 5);
    b.y = F(args, 6);
    b.tileHorizontal = GetArgBool(args, 7);
    b.tileVertical = GetArgBool(args, 8);
    // The call has no scale arguments, so scales set earlier on this slot go back to 1.
    b.xscale = b.yscale = 1.0f;
    b.hspeed = F(args, 9);
    b.vspeed = F(args, 10);
    b.alpha = F(args, 11);
}

// Rewrites one view slot from arguments 2 to 15, the reason its row demands 16. The position and
// size in the room are read as floats, while the port, borders, speeds and followed object are
// read as whole numbers, as far as the arguments go.
void SetView(RoomObject& r, RValue* args)
{
    const int32_t slot = GetArgInt32(args, 1);
    // Slots run from 0 to ROOM_VIEW_SLOTS - 1; a number outside that range or an empty slot ends
    // the call without a report.
    if (slot < 0 || slot >= ROOM_VIEW_SLOTS || r.m_views[slot] == nullptr) return;
    RoomView& v = *r.m_views[slot];
    v.visible = GetArgBool(args, 2);
    v.xview = F(args, 3);
    v.yview = F(args, 4);
    v.wview = F(args, 5);
    v.hview = F(args, 6);
    v.xport = GetArgInt32(args, 7);
    v.yport = GetArgInt32(args, 8);
    v.wport = GetArgInt32(args, 9);
    v.hport = GetArgInt32(args, 10);
    v.hborder = GetArgInt32(args, 11);
    v.vborder = GetArgInt32(args, 12);
    v.hspeed = GetArgInt32(args, 13);
    v.vspeed = GetArgInt32(args, 14);
    v.object = GetArgInt32(args, 15);
}

void ClearTiles(RoomObject& r, RValue*) { r.ClearTileRecords(); }
void ClearInstances(RoomObject& r, RValue*) { r.ClearInstanceRecords(); }

BUILTIN_ROUTINE(F_RoomAdd) { SetReal(result, Room_Add()); }

// Unlike path_duplicate, a missing room answers -1 without a report.
BUILTIN_ROUTINE(F_RoomDuplicate)
{
    const int32_t index = GetArgInt32(args, 0);
    SetReal(result, Room_Exists(index) ? Room_Duplicate(index) : -1.0);
}

BUILTIN_ROUTINE(F_RoomAssign)
{
    if (!Room_Assign(GetArgInt32(args, 0), GetArgInt32(args, 1))) Error_ReportRuntime("Error assigning a room.", false);
}

// Adds a record to the stored room from x, y and an object index, and answers what
// AddInstanceRecord returns. The object index is not checked here; a missing room answers -1.
BUILTIN_ROUTINE(F_RoomInstanceAdd)
{
    RoomObject* room = RoomArg(args, 0);
    SetReal(result, room != nullptr ? room->AddInstanceRecord(F(args, 1), F(args, 2), GetArgInt32(args, 3)) : -1.0);
}

// room_tile_add (scales 1, white) and room_tile_add_ext (scales and alpha).
template <bool extended>
BUILTIN_ROUTINE(F_RoomTileAdd)
{
    // Set first, so that both early returns below answer -1.
    SetReal(result, -1.0);
    const int32_t background = GetArgInt32(args, 1);
    if (!Background_Exists(background)) {
        Error_ReportRuntime("Background does not exist.", false);
        return;
    }
    // The background is tested before the room: a missing background is reported, whereas a
    // missing room answers -1 silently.
    RoomObject* room = RoomArg(args, 0);
    if (room == nullptr) return;
    float xscale = 1.0f, yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
    // The plain form has 9 arguments, 0 to 8, so arguments 9 to 11 may be read in the extended
    // form only.
    if (extended) {
        xscale = F(args, 9);
        yscale = F(args, 10);
        // Without the limits, an alpha above 1 would scale past 255 and lose its high bits in the
        // shift, and a negative one could not be converted to an unsigned number.
        const double alpha = std::clamp(GetArgReal(args, 11), 0.0, 1.0);
        // Alpha fills the top byte over a white colour, with the fraction cut off: 0.5 gives
        // 127.5, then 127, and the colour 0x7FFFFFFF. An alpha of 1 gives 0xFFFFFFFF, the same as
        // the plain form.
        colour = 0x00FFFFFFu | static_cast<uint32_t>(alpha * 255.0) << 24;
    }
    SetReal(result, room->AddTile(background, GetArgInt32(args, 2), GetArgInt32(args, 3), GetArgInt32(args, 4),
                                  GetArgInt32(args, 5), F(args, 6), F(args, 7), GetArgInt32(args, 8), xscale, yscale,
                                  colour));
}

BUILTIN_ROUTINE(F_RoomGetCamera)
{
    const RoomObject* room = RoomArg(args, 0);
    const int32_t slot = GetArgInt32(args, 1);
    // The room and the slot number must pass before the view pointer is read; a failure in any of
    // the four tests answers -1.
    if (room == nullptr || slot < 0 || slot >= ROOM_VIEW_SLOTS || room->m_views[slot] == nullptr) {
        SetReal(result, -1.0);
        return;
    }
    SetReal(result, room->m_views[slot]->cameraId);
}

// ---------------------------------------------------------------------------
// Assets by name.

BUILTIN_ROUTINE(F_AssetGetIndex)
{
    const char* name = GetArgString(args, 0);
    // Put in place before the search, so a null name answers -1 without calling Asset_Find.
    ValueSetReal(result, -1.0);
    if (name != nullptr) Asset_Find(name, &result);
}

BUILTIN_ROUTINE(F_AssetGetType)
{
    // The kinds in the order they are tried, with the number each answers.
    static const struct {
        AssetKind kind;
        int32_t type;
    } kOrder[] = {
        {ASSET_OBJECT, 0},     {ASSET_SPRITE, 1}, {ASSET_SOUND, 2},    {ASSET_AUDIO, 2},
        {ASSET_BACKGROUND, 4}, {ASSET_PATH, 5},   {ASSET_FONT, 7},     {ASSET_TIMELINE, 8},
        {ASSET_SCRIPT, 6},     {ASSET_ROOM, 3},   {ASSET_SHADER, 10},
    };
    const char* name = GetArgString(args, 0);
    SetReal(result, -1.0);
    if (name == nullptr) return;
    // The first kind that knows the name wins, so the order decides when two assets share one: a
    // name used by both a font and a script answers 7, because fonts are tried before scripts.
    for (const auto& entry : kOrder) {
        // A kind may have no lookup, in which case it is passed over. A lookup signals a match by
        // an index of 0 or more, so index 0 counts as found.
        const AssetNameLookup find = g_assetLookups[entry.kind];
        if (find != nullptr && find(name) >= 0) {
            SetReal(result, entry.type);
            return;
        }
    }
}

// script_execute stands without the Reads wrapper and with a count of -1, because it checks argc
// itself and takes a varying number of arguments.
const ResourceRow kScriptRows[] = {
    {"script_name", Reads<F_ScriptName, 1>, 1, 1, false},
    {"script_exists", Reads<F_ScriptExists, 1>, 1, 1, false},
    {"script_get_name", Reads<F_ScriptName, 1>, 1, 1, false},
    {"script_get_text", Reads<F_ScriptGetText, 1>, 1, 1, false},
    {"script_execute", F_ScriptExecute, -1, -1, false},
};

// The number given to Reads must cover the highest argument the routine touches: path_insert_point
// reads up to args[4] and so needs 5. path_get_closed names 0 for a missing path in place of the
// default -1.
const ResourceRow kPathRows[] = {
    {"path_name", Reads<F_PathName, 1>, 1, 1, false},
    {"path_exists", Reads<F_PathExists, 1>, 1, 1, false},
    {"path_get_name", Reads<F_PathName, 1>, 1, 1, false},
    {"path_get_length", Reads<F_PathQuery<PathLength>, 1>, 1, 1, false},
    {"path_get_time", Reads<F_PathQuery<PathTime>, 2>, 2, 2, false},
    {"path_get_kind", Reads<F_PathQuery<PathKind>, 1>, 1, 1, false},
    {"path_get_closed", Reads<F_PathQuery<PathClosed, 0>, 1>, 1, 1, false},
    {"path_get_precision", Reads<F_PathQuery<PathPrecision>, 1>, 1, 1, false},
    {"path_get_number", Reads<F_PathQuery<PathNumber>, 1>, 1, 1, false},
    {"path_get_point_x", Reads<F_PathQuery<PointX>, 2>, 2, 2, false},
    {"path_get_point_y", Reads<F_PathQuery<PointY>, 2>, 2, 2, false},
    {"path_get_point_speed", Reads<F_PathQuery<PointSpeed>, 2>, 2, 2, false},
    {"path_get_x", Reads<F_PathQuery<PathX>, 2>, 2, 2, false},
    {"path_get_y", Reads<F_PathQuery<PathY>, 2>, 2, 2, false},
    {"path_get_speed", Reads<F_PathQuery<PathSpeed>, 2>, 2, 2, false},
    {"path_set_kind", Reads<F_PathEdit<SetKind>, 2>, 2, 2, true},
    {"path_set_closed", Reads<F_PathEdit<SetClosed>, 2>, 2, 2, true},
    {"path_set_precision", Reads<F_PathEdit<SetPrecision>, 2>, 2, 2, true},
    {"path_add", F_PathAdd, 0, 0, true},
    {"path_duplicate", Reads<F_PathDuplicate, 1>, 1, 1, true},
    {"path_assign", Reads<F_PathAssign, 2>, 2, 2, true},
    {"path_append", Reads<F_PathAppend, 2>, 2, 2, true},
    {"path_delete", Reads<F_PathDelete, 1>, 1, 1, true},
    {"path_add_point", Reads<F_PathEdit<AddPoint>, 4>, 4, 4, true},
    {"path_insert_point", Reads<F_PathEdit<InsertPoint>, 5>, 5, 5, true},
    {"path_change_point", Reads<F_PathEdit<ChangePoint>, 5>, 5, 5, true},
    {"path_delete_point", Reads<F_PathEdit<DeletePoint>, 2>, 2, 2, true},
    {"path_clear_points", Reads<F_PathEdit<ClearPoints>, 1>, 1, 1, true},
    {"path_reverse", Reads<F_PathEdit<Reverse>, 1>, 1, 1, true},
    {"path_mirror", Reads<F_PathEdit<Mirror>, 1>, 1, 1, true},
    {"path_flip", Reads<F_PathEdit<Flip>, 1>, 1, 1, true},
    {"path_rotate", Reads<F_PathEdit<Rotate>, 2>, 2, 2, true},
    {"path_rescale", Reads<F_PathEdit<Rescale>, 3>, 3, 3, true},
    {"path_shift", Reads<F_PathEdit<Shift>, 3>, 3, 3, true},
};

const ResourceRow kTimeLineRows[] = {
    {"timeline_name", Reads<F_TimeLineName, 1>, 1, 1, false},
    {"timeline_exists", Reads<F_TimeLineExists, 1>, 1, 1, false},
    {"timeline_get_name", Reads<F_TimeLineName, 1>, 1, 1, false},
    {"timeline_add", F_TimeLineAdd, 0, 0, true},
    {"timeline_delete", Reads<F_TimeLineDelete, 1>, 1, 1, true},
    {"timeline_moment_clear", Reads<F_TimeLineMomentClear, 2>, 2, 2, true},
    {"timeline_clear", Reads<F_TimeLineClear, 1>, 1, 1, true},
    {"timeline_moment_add", Reads<F_TimeLineMomentAdd, 3>, 3, 3, true},
    {"timeline_moment_add_script", Reads<F_TimeLineMomentAddScript, 3>, 3, 3, true},
    {"timeline_size", Reads<F_TimeLineSize, 1>, 1, 1, true},
    {"timeline_max_moment", Reads<F_TimeLineMaxMoment, 1>, 1, 1, true},
};

// The depth pair is registered for major version 1 only. The second template number in the query
// rows is the answer for a missing object.
const ResourceRow kObjectRows[] = {
    {"object_name", Reads<F_ObjectName, 1>, 1, 1, false},
    {"object_exists", Reads<F_ObjectExists, 1>, 1, 1, false},
    {"object_get_name", Reads<F_ObjectName, 1>, 1, 1, false},
    {"object_get_sprite", Reads<F_ObjectQuery<ObjectSprite, -1>, 1>, 1, 1, false},
    {"object_get_solid", Reads<F_ObjectQuery<ObjectBit<OBJECT_FLAG_SOLID>, 0>, 1>, 1, 1, false},
    {"object_get_visible", Reads<F_ObjectQuery<ObjectBit<OBJECT_FLAG_VISIBLE>, 0>, 1>, 1, 1, false},
    {"object_get_depth", Reads<F_ObjectQuery<ObjectDepth, -1>, 1>, 1, 1, false, ResourceRowWhen::OldMajor},
    {"object_set_depth", Reads<F_ObjectSet<SetDepth>, 2>, 2, 2, true, ResourceRowWhen::OldMajor},
    {"object_get_persistent", Reads<F_ObjectQuery<ObjectBit<OBJECT_FLAG_PERSISTENT>, 0>, 1>, 1, 1, false},
    {"object_get_mask", Reads<F_ObjectQuery<ObjectMask, -1>, 1>, 1, 1, false},
    {"object_get_parent", Reads<F_ObjectQuery<ObjectParent, -1>, 1>, 1, 1, false},
    {"object_get_physics", Reads<F_ObjectQuery<ObjectPhysics, 0>, 1>, 1, 1, false},
    {"object_is_ancestor", Reads<F_ObjectIsAncestor, 2>, 2, 2, false},
    {"object_set_sprite", Reads<F_ObjectSet<SetSprite>, 2>, 2, 2, true},
    {"object_set_solid", Reads<F_ObjectSetBit<OBJECT_FLAG_SOLID>, 2>, 2, 2, true},
    {"object_set_visible", Reads<F_ObjectSetBit<OBJECT_FLAG_VISIBLE>, 2>, 2, 2, true},
    {"object_set_persistent", Reads<F_ObjectSetBit<OBJECT_FLAG_PERSISTENT>, 2>, 2, 2, true},
    {"object_set_mask", Reads<F_ObjectSet<SetMask>, 2>, 2, 2, true},
    {"object_set_parent", Reads<F_ObjectSetParent, 2>, 2, 2, true},
    {"object_set_collisions", Reads<F_ObjectSetBit<OBJECT_FLAG_COLLISIONS>, 2>, 2, 2, true},
    {"object_add", F_ObjectAdd, 0, 0, true},
    {"object_delete", Reads<F_ObjectDelete, 1>, 1, 1, true},
    {"object_event_clear", Reads<F_ObjectEventClear, 3>, 3, 3, true},
    {"object_event_add", Reads<F_ObjectEventAdd, 4>, 4, 4, true},
};

// Both spellings of the background colour name lead to the same routine. The two asset lookups
// close this table, having none of their own, and room_get_camera is left out for major version 1.
const ResourceRow kRoomRows[] = {
    {"room_name", Reads<F_RoomName, 1>, 1, 1, false},
    {"room_exists", Reads<F_RoomExists, 1>, 1, 1, false},
    {"room_get_name", Reads<F_RoomName, 1>, 1, 1, false},
    {"room_set_width", Reads<F_RoomEdit<SetWidth>, 2>, 2, 2, true},
    {"room_set_height", Reads<F_RoomEdit<SetHeight>, 2>, 2, 2, true},
    {"room_set_caption", Reads<F_RoomEdit<SetCaption>, 2>, 2, 2, true},
    {"room_set_persistent", Reads<F_RoomEdit<SetPersistent>, 2>, 2, 2, true},
    {"room_set_code", Reads<F_RoomEdit<SetCode>, 2>, 2, 2, true},
    {"room_set_background_color", Reads<F_RoomEdit<SetBackgroundColour>, 3>, 3, 3, true},
    {"room_set_background_colour", Reads<F_RoomEdit<SetBackgroundColour>, 3>, 3, 3, true},
    {"room_set_background", Reads<F_RoomEdit<SetBackground>, 12>, 12, 12, true},
    {"room_set_view", Reads<F_RoomEdit<SetView>, 16>, 16, 16, true},
    {"room_set_view_enabled", Reads<F_RoomEdit<SetViewsEnabled>, 2>, 2, 2, true},
    {"room_add", F_RoomAdd, 0, 0, true},
    {"room_duplicate", Reads<F_RoomDuplicate, 1>, 1, 1, true},
    {"room_assign", Reads<F_RoomAssign, 2>, 2, 2, true},
    {"room_instance_add", Reads<F_RoomInstanceAdd, 4>, 4, 4, true},
    {"room_instance_clear", Reads<F_RoomEdit<ClearInstances>, 1>, 1, 1, true},
    {"room_tile_add", Reads<F_RoomTileAdd<false>, 9>, 9, 9, true},
    {"room_tile_add_ext", Reads<F_RoomTileAdd<true>, 12>, 12, 12, true},
    {"room_tile_clear", Reads<F_RoomEdit<ClearTiles>, 1>, 1, 1, true},
    {"room_get_camera", Reads<F_RoomGetCamera, 2>, 2, 2, true, ResourceRowWhen::NewMajor},
    {"asset_get_index", Reads<F_AssetGetIndex, 1>, 1, 1, true},
    {"asset_get_type", Reads<F_AssetGetType, 1>, 1, 1, true},
};

} // namespace

// The tables go in one after another, which fixes the order of the names. script_execute has to be
// registered before Builtin_AcceptAnyHolder refers to it by name.
void ResourceGame_Register()
{
    Resource_RegisterRows(kScriptRows);
    Builtin_AcceptAnyHolder("script_execute"); // the script runs with the caller's self, whatever it is
    Resource_RegisterRows(kPathRows);
    Resource_RegisterRows(kTimeLineRows);
    Resource_RegisterRows(kObjectRows);
    Resource_RegisterRows(kRoomRows);
}
