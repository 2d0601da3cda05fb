// Registration of the resource built-ins and the helpers their families share.
#include "Function/Function_Resource.h"

#include "Function/Function_ResourceRoutines.h"
#include "Platform/Console.h"
#include "Base/Error.h"
#include "Object/Object_Instance.h"
#include "Option/Option_Header.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"

namespace {

// Rows are gated by two separate globals, the format level and g_NewBehaviour. OldFormat and
// NewFormat split at 800, so of two rows sharing a name under that pair exactly one registers: 799
// takes the old, 800 the new.
bool RowApplies(ResourceRowWhen when)
{
    switch (when) {
    case ResourceRowWhen::Always: return true;
    case ResourceRowWhen::NewFormat: return g_FormatLevel >= 800;
    case ResourceRowWhen::OldFormat: return g_FormatLevel < 800;
    case ResourceRowWhen::OldMajor: return !g_NewBehaviour;
    case ResourceRowWhen::NewMajor: return g_NewBehaviour;
    }
    // Reached only by a value outside the enumerators; such a row is skipped.
    return false;
}

// The next link is read after Collision_MarkMoved, so that call must not relink this list.
void RefreshList(const InstanceList& list, int32_t sprite)
{
    for (CInstance* instance = list.head; instance != nullptr; instance = instance->m_next) {
        if (instance->sprite_index != sprite) continue;
        instance->m_bboxDirty = 1;
        Collision_MarkMoved(instance);
    }
}

} // namespace

void Resource_RegisterRows(const ResourceRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const ResourceRow& row = rows[i];
        if (!RowApplies(row.when)) continue;
        // The argument count turns on the format level alone, even for rows chosen by
        // g_NewBehaviour.
        Builtin_Register(row.name, row.routine, g_FormatLevel >= 800 ? row.newCount : row.oldCount, row.flag);
    }
}

void Resource_RegisterBuiltins()
{
    ResourceSprites_Register();
    ResourceMedia_Register();
    ResourceGame_Register();
}

void Resource_SetText(RValue& result, const char* text)
{
    ValueSetString(result, text != nullptr ? text : "");
}

double Resource_ArgOrZero(RValue* args, int argc, int i)
{
    return i < argc ? GetArgReal(args, i) : 0.0;
}

// Covers deactivated instances too, so none keeps a bounding box computed from the sprite's
// earlier state.
void Sprite_RefreshInstances(int32_t sprite)
{
    if (g_currentRoom.room == nullptr) return;
    RefreshList(g_currentRoom.room->m_active, sprite);
    RefreshList(g_currentRoom.room->m_deactivated, sprite);
}

BUILTIN_ROUTINE(Resource_ZeroStub) { ValueSetReal(result, 0.0); }

BUILTIN_ROUTINE(Resource_Unsupported)
{
    g_runnerConsole->Output("unsupported function");
    ValueSetReal(result, -1.0);
}

// Returns 0 once the row is walked, even an empty one, and -1 for a bad argument or as soon as
// apply returns false; entries already applied stay applied. With 3, "a", 5 it applies 3, logs
// entry 1, then applies 5.
double Resource_ForEachIndex(RValue* args, const char* routine, const char* indices,
                             bool (*apply)(int32_t index, const char* routine, void* context), void* context)
{
    if (ValueKind(args[0]) != VALUE_ARRAY || args[0].pArray == nullptr) {
        g_runnerConsole->Output("%s: parameter should be array of %s indices\n", routine, indices);
        return -1.0;
    }
    const ArrayRecord* array = args[0].pArray;
    // Also guarantees that rows[0] below exists.
    if (array->rowCount != 1) {
        g_runnerConsole->Output("%s: array parameter invalid\n", routine);
        return -1.0;
    }
    const ArrayRow& row = array->rows[0];
    for (int32_t i = 0; i < row.length; ++i) {
        if (ValueKind(row.elements[i]) != VALUE_REAL) {
            g_runnerConsole->Output("%s: array entry %d has wrong type\n", routine, i);
            continue;
        }
        // The cast drops the fraction, so 2.9 becomes 2; range checks are left to apply.
        if (!apply(static_cast<int32_t>(row.elements[i].val), routine, context)) return -1.0;
    }
    return 0.0;
}

// Calls remove only after exists accepts the index. A result of 0 covers both a missing resource
// and a failed removal, but only the former reports an error.
void Resource_Delete(RValue& result, int32_t index, bool (*exists)(int32_t), bool (*remove)(int32_t),
                     const char* missing)
{
    if (!exists(index)) {
        Error_ReportRuntime(missing, false);
        ValueSetReal(result, 0.0);
        return;
    }
    ValueSetReal(result, remove(index) ? 1.0 : 0.0);
}
