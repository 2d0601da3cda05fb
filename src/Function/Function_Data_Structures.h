// The ds_* built-in routines that scripts call with data-structure indexes,
// their registration, and the engine routines through which other subsystems
// make and fill structures by index.
#pragma once

#include "Code/Code_Function.h"
#include "Function/Function_Arguments.h"
#include "Support/Support_DsPool.h"

#include <cstdint>

// Registers the 130 ds_* built-ins (flag 1); ds_grid_get and ds_grid_set as
// the checking switch says (checked from the start of the process).
void DS_RegisterBuiltins();

// ---------------------------------------------------------------------------
// Engine routines.

int32_t DsMap_Create();
void DsMap_Clear(int32_t map);
// Through ds_map_destroy.
void DsMap_Destroy(int32_t map);
// A string key and a value (an integer becomes a real, a list index a nested
// list), added through ds_map_add / ds_map_add_list: a bad index is reported
// and an existing key leaves the map unchanged.
void DsMap_AddInt(int32_t map, const char* key, int32_t value);
void DsMap_AddReal(int32_t map, const char* key, double value);
void DsMap_AddInt64(int32_t map, const char* key, int64_t value);
void DsMap_AddString(int32_t map, const char* key, const char* value);
void DsMap_AddList(int32_t map, const char* key, int32_t list);
// Straight to the map, no report; false when not added or the index names no map.
bool DsMap_AddRealByIndex(int32_t map, const char* key, double value);
bool DsMap_AddStringByIndex(int32_t map, const char* key, const char* value);

int32_t DsList_Create();
void DsList_Clear(int32_t list);
void DsList_AddInt64(int32_t list, int64_t value);
// Appends the map index as a real marked as a nested map.
void DsList_AddMap(int32_t list, int32_t map);

int32_t DsGrid_Create(int32_t width, int32_t height);
// The cell for compiled code to read and write in place. Outside the grid
// (or for an index naming no grid) it is a scratch cell holding real 0, so a
// read answers 0 and a write through it changes nothing; with checking on
// the reading message goes to the scripts' output console (or the bad index
// is reported).
RValue* DsGrid_Get(int32_t grid, int32_t x, int32_t y);
// Stores a copy; nothing outside the grid (with checking on, the writing
// message).
void DsGrid_Set(int32_t grid, int32_t x, int32_t y, const RValue& value);
// Sets the checking switch and binds ds_grid_set / ds_grid_get to the checked
// or the unchecked routines.
void DsGrid_SelectAccessors(bool checked);

// Queues by index, through the queue built-ins; a negative index does nothing.
int32_t DsQueue_Create();
// n pairs (double d, pointer p): p as a pointer value when not null, else d.
void DsQueue_Enqueue(int32_t queue, int32_t n, ...);
void DsQueue_Dequeue(int32_t queue, RValue& result);
int32_t DsQueue_Size(int32_t queue);
void DsQueue_Clear(int32_t queue);

// ---------------------------------------------------------------------------
// Built-ins that the engine routines call directly.

// Declares or defines a built-in routine (arguments may go unused).
#define DS_ROUTINE(name)                                                                                          \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

DS_ROUTINE(ds_list_create);
DS_ROUTINE(ds_map_add);
DS_ROUTINE(ds_map_add_list);
DS_ROUTINE(ds_map_destroy);
DS_ROUTINE(ds_queue_create);
DS_ROUTINE(ds_queue_enqueue);
DS_ROUTINE(ds_queue_dequeue);
DS_ROUTINE(ds_queue_size);
DS_ROUTINE(ds_queue_clear);

// ---------------------------------------------------------------------------
// Shared by the built-in files.

struct DsBuiltin {
    const char* name;
    TRoutine routine;
    int32_t argCount; // registered count (-1 any)
};

// "Data structure with index does not exist." as a non-fatal runtime error.
void Ds_ReportBadIndex();

// The structure named by argument i, or null after reporting the bad index.
template <class T>
T* Ds_Arg(DsPool<T>& pool, RValue* args, int i)
{
    T* structure = pool.Get(GetArgInt32(args, i));
    if (structure == nullptr) Ds_ReportBadIndex();
    return structure;
}

// Destroys the structure named by argument i; an index freed before is passed
// over silently, one never handed out is reported.
template <class T>
void Ds_DestroyArg(DsPool<T>& pool, RValue* args, int i)
{
    const int32_t index = GetArgInt32(args, i);
    if (pool.Get(index))
        pool.Destroy(index);
    else if (index < 0 || index >= pool.used)
        Ds_ReportBadIndex();
}

// Runs the routine only when at least `MinArgs` arguments were passed, so no
// routine reads past the arguments it was given.
template <TRoutine Routine, int MinArgs>
void Ds_Guard(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc < MinArgs) {
        Builtin_ReportArgumentCount();
        return;
    }
    Routine(result, self, other, argc, args);
}

// Sets the result to a new string holding the text and frees the text.
void Ds_ResultText(RValue& result, char* text);
// The result receives a copy of the slot, or stays undefined for null.
void Ds_ResultCopy(RValue& result, const RValue* slot);

extern const DsBuiltin g_DsMapBuiltins[];
extern const int g_DsMapBuiltinCount;
extern const DsBuiltin g_DsGridBuiltins[];
extern const int g_DsGridBuiltinCount;
