// The map built-ins and the map engine routines.
#include "Function/Function_Data_Structures.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Support/Support_SaveArea.h"
#include "Platform/MemoryManager.h"
#include "Platform/Platform_Environment.h"
#include "Support/Support_SecureMap.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

CDS_Map* MapArg(RValue* args) { return Ds_Arg(g_DsMapPool, args, 0); }

void ResultFlag(RValue& result, bool flag) { ValueSetReal(result, flag ? 1.0 : 0.0); }

// A nested-structure argument: a plain real naming a live list or map. On
// success `marked` is that real carrying the mark.
bool NestedArg(const RValue& value, uint32_t mark, RValue* marked)
{
    // The whole kind is compared, not just its type part, so a value that already carries a mark
    // is refused, as is an integer kind.
    if (value.kind != VALUE_REAL) return false;
    const int32_t index = RealToInt32(value.val);
    // The mark picks the pool to search. Anything other than the list mark is looked up among the
    // maps, so a third kind of nesting would need its own branch here.
    const bool valid = mark == VALUE_MARK_LIST ? g_DsListPool.Get(index) != nullptr : g_DsMapPool.Get(index) != nullptr;
    if (!valid) return false;
    *marked = value;
    // The number stays the plain index; the mark in the kind is what tells a nested structure from
    // an ordinary real.
    marked->kind = VALUE_REAL | mark;
    return true;
}

// ds_map_add_list, ds_map_add_map and the replace forms.
void AddNested(RValue& result, RValue* args, uint32_t mark, bool replace)
{
    // Set before the lookups, so a missing map and a bad nested index both answer 0.
    ValueSetReal(result, 0.0);
    CDS_Map* map = MapArg(args);
    if (map == nullptr) return;
    RValue marked;
    if (!NestedArg(args[2], mark, &marked)) {
        Error_ReportRuntime(mark == VALUE_MARK_LIST ? "Invalid list index for value" : "Invalid map index for value",
                            false);
        return;
    }
    ResultFlag(result, replace ? map->Replace(args[1], marked) : map->Add(args[1], marked));
}

// Answers with the entry's key, not its value. A null entry, as from a search that found nothing,
// is passed on as a null pointer for Ds_ResultCopy to deal with.
void ResultKey(RValue& result, const DsMapEntry* entry) { Ds_ResultCopy(result, entry ? &entry->key : nullptr); }

} // namespace

static DS_ROUTINE(ds_map_create)
{
    // The bucket count is optional. The table registers this routine with a count of 0 and without
    // Ds_Guard, so argc has to be tested before args[0] is read.
    const int32_t buckets = argc > 0 ? GetArgInt32(args, 0) : CDS_Map::DEFAULT_BUCKETS;
    const int32_t index = DsMap_ReserveSlot();
    g_DsMapPool.entries[index] = new CDS_Map(buckets);
    ValueSetReal(result, index);
}

// DsMap_Destroy also calls this directly, past the Ds_Guard wrapper, so a caller from C++ has to
// supply the one argument itself.
DS_ROUTINE(ds_map_destroy)
{
    Ds_DestroyArg(g_DsMapPool, args, 0);
}

static DS_ROUTINE(ds_map_clear)
{
    if (CDS_Map* map = MapArg(args)) map->Clear();
}

static DS_ROUTINE(ds_map_copy)
{
    CDS_Map* target = MapArg(args);
    CDS_Map* source = target ? Ds_Arg(g_DsMapPool, args, 1) : nullptr;
    if (source) target->Assign(*source);
}

static DS_ROUTINE(ds_map_size)
{
    if (CDS_Map* map = MapArg(args)) ValueSetReal(result, map->Size());
}

static DS_ROUTINE(ds_map_empty)
{
    if (CDS_Map* map = MapArg(args)) ResultFlag(result, map->Empty());
}

DS_ROUTINE(ds_map_add)
{
    ValueSetReal(result, 0.0);
    if (CDS_Map* map = MapArg(args)) ResultFlag(result, map->Add(args[1], args[2]));
}

static DS_ROUTINE(ds_map_set)
{
    if (CDS_Map* map = MapArg(args)) map->Set(args[1], args[2]);
}

static DS_ROUTINE(ds_map_set_pre)
{
    // Copied before the map lookup, so the expression yields the assigned value even when there is
    // no such map.
    ValueAssign(result, args[2]);
    if (CDS_Map* map = MapArg(args)) map->Set(args[1], args[2]);
}

static DS_ROUTINE(ds_map_set_post)
{
    // Set is given the address of the result, so what the script gets back is decided inside Set,
    // unlike in ds_map_set_pre.
    if (CDS_Map* map = MapArg(args)) map->Set(args[1], args[2], &result);
}

DS_ROUTINE(ds_map_add_list) { AddNested(result, args, VALUE_MARK_LIST, false); }

static DS_ROUTINE(ds_map_add_map) { AddNested(result, args, VALUE_MARK_MAP, false); }

static DS_ROUTINE(ds_map_replace)
{
    ValueSetReal(result, 0.0);
    if (CDS_Map* map = MapArg(args)) ResultFlag(result, map->Replace(args[1], args[2]));
}

static DS_ROUTINE(ds_map_replace_list) { AddNested(result, args, VALUE_MARK_LIST, true); }

static DS_ROUTINE(ds_map_replace_map) { AddNested(result, args, VALUE_MARK_MAP, true); }

static DS_ROUTINE(ds_map_delete)
{
    if (CDS_Map* map = MapArg(args)) map->Delete(args[1]);
}

static DS_ROUTINE(ds_map_exists)
{
    if (CDS_Map* map = MapArg(args)) ResultFlag(result, map->Exists(args[1]));
}

static DS_ROUTINE(ds_map_find_value)
{
    CDS_Map* map = MapArg(args);
    const DsMapEntry* entry = map ? map->Find(args[1]) : nullptr;
    // A missing map and a missing key both arrive here as a null entry and so give the same
    // result. The neighbour searches below differ: without a map they leave the result unwritten.
    Ds_ResultCopy(result, entry ? &entry->value : nullptr);
}

static DS_ROUTINE(ds_map_find_previous)
{
    if (CDS_Map* map = MapArg(args)) ResultKey(result, map->FindPrevious(args[1]));
}

// A script walks a map by taking the key from ds_map_find_first and feeding the returned key back
// in here.
static DS_ROUTINE(ds_map_find_next)
{
    if (CDS_Map* map = MapArg(args)) ResultKey(result, map->FindNext(args[1]));
}

static DS_ROUTINE(ds_map_find_first)
{
    if (CDS_Map* map = MapArg(args)) ResultKey(result, map->FindFirst());
}

static DS_ROUTINE(ds_map_find_last)
{
    if (CDS_Map* map = MapArg(args)) ResultKey(result, map->FindLast());
}

static DS_ROUTINE(ds_map_write)
{
    if (CDS_Map* map = MapArg(args)) Ds_ResultText(result, map->WriteText());
}

static DS_ROUTINE(ds_map_read)
{
    if (CDS_Map* map = MapArg(args)) map->ReadText(GetArgString(args, 1), argc > 2 && GetArgReal(args, 2) > 0);
}

// Machine-bound map files and buffers.

namespace {

// Encodes the map together with this machine's id, the same id FromThisMachine later checks the
// header against. The id belongs to the caller of Machine_GetId and is released once the text is
// built.
std::string SecureText(int32_t map)
{
    char* id = Machine_GetId();
    std::string text = SecureMap_Encode(map, id);
    MemoryManager::Free(id);
    return text;
}

bool FromThisMachine(const char* text, size_t length)
{
    char* id = Machine_GetId();
    const bool accepted = SecureMap_CheckHeader(text, length, id);
    MemoryManager::Free(id);
    return accepted;
}

} // namespace

static DS_ROUTINE(ds_map_secure_save)
{
    ValueSetReal(result, 0.0);
    const std::string text = SecureText(GetArgInt32(args, 0));
    SaveArea_WriteFile(GetArgString(args, 1), text.data(), static_cast<int64_t>(text.size()));
}

static DS_ROUTINE(ds_map_secure_save_buffer)
{
    RValue text;
    ValueMakeString(text, SecureText(GetArgInt32(args, 0)).c_str());
    ValueSetReal(result, Buffer_WriteByIndex(GetArgInt32(args, 1), BUFFER_TEXT, &text));
    ValueFree(text);
}

static DS_ROUTINE(ds_map_secure_load)
{
    // Failure is -1 and not 0, because map indexes are slots in the pool's entries and cannot be
    // negative.
    ValueSetReal(result, -1.0);
    int64_t length = 0;
    uint8_t* bytes = SaveArea_ReadFile(GetArgString(args, 0), &length);
    const char* text = reinterpret_cast<const char*>(bytes);
    // The null test must come first, as the header check reads the bytes. The subtraction below is
    // unsigned and would wrap for a text shorter than the header, so it may run just after the
    // header has been accepted.
    if (bytes != nullptr && FromThisMachine(text, size_t(length)))
        ValueSetReal(result, SecureMap_DecodeBody(text + SECURE_MAP_HEADER_LENGTH,
                                                  size_t(length) - SECURE_MAP_HEADER_LENGTH));
    // Placed after the test so that accepted and refused files release their bytes alike.
    MemoryManager::Free(bytes);
}

static DS_ROUTINE(ds_map_secure_load_buffer)
{
    ValueSetReal(result, -1.0);
    IBuffer* buffer = Buffer_ByIndex(GetArgInt32(args, 0));
    if (buffer == nullptr) return;
    char header[SECURE_MAP_HEADER_LENGTH];
    const int32_t got = buffer->ReadBytes(header, int32_t(SECURE_MAP_HEADER_LENGTH), 1);
    if (!FromThisMachine(header, size_t(got))) return;
    // A buffer smaller than the header makes the sum negative, and cast to size_t that would be a
    // huge allocation; the clamp turns it into an empty body.
    std::vector<char> body(size_t(std::max(buffer->m_Size - int32_t(SECURE_MAP_HEADER_LENGTH) + 1, 0)));
    const int32_t read = buffer->ReadBytes(body.data(), int32_t(body.size()), 1);
    // Decodes the count of bytes actually read, not the size of the vector, which may be larger.
    ValueSetReal(result, SecureMap_DecodeBody(body.data(), size_t(read)));
}

// Rows for ds_map_read and ds_map_create give the minimum count, since both routines accept one
// more argument than listed. The other rows match what their routines read.
const DsBuiltin g_DsMapBuiltins[] = {
    {"ds_map_create", ds_map_create, 0},
    {"ds_map_destroy", Ds_Guard<ds_map_destroy, 1>, 1},
    {"ds_map_clear", Ds_Guard<ds_map_clear, 1>, 1},
    {"ds_map_copy", Ds_Guard<ds_map_copy, 2>, 2},
    {"ds_map_size", Ds_Guard<ds_map_size, 1>, 1},
    {"ds_map_empty", Ds_Guard<ds_map_empty, 1>, 1},
    {"ds_map_add", Ds_Guard<ds_map_add, 3>, 3},
    {"ds_map_set", Ds_Guard<ds_map_set, 3>, 3},
    {"ds_map_set_pre", Ds_Guard<ds_map_set_pre, 3>, 3},
    {"ds_map_set_post", Ds_Guard<ds_map_set_post, 3>, 3},
    {"ds_map_add_list", Ds_Guard<ds_map_add_list, 3>, 3},
    {"ds_map_add_map", Ds_Guard<ds_map_add_map, 3>, 3},
    {"ds_map_replace", Ds_Guard<ds_map_replace, 3>, 3},
    {"ds_map_replace_list", Ds_Guard<ds_map_replace_list, 3>, 3},
    {"ds_map_replace_map", Ds_Guard<ds_map_replace_map, 3>, 3},
    {"ds_map_delete", Ds_Guard<ds_map_delete, 2>, 2},
    {"ds_map_exists", Ds_Guard<ds_map_exists, 2>, 2},
    {"ds_map_find_value", Ds_Guard<ds_map_find_value, 2>, 2},
    {"ds_map_find_previous", Ds_Guard<ds_map_find_previous, 2>, 2},
    {"ds_map_find_next", Ds_Guard<ds_map_find_next, 2>, 2},
    {"ds_map_find_first", Ds_Guard<ds_map_find_first, 1>, 1},
    {"ds_map_find_last", Ds_Guard<ds_map_find_last, 1>, 1},
    {"ds_map_write", Ds_Guard<ds_map_write, 1>, 1},
    {"ds_map_read", Ds_Guard<ds_map_read, 2>, 2},
    {"ds_map_secure_save", Ds_Guard<ds_map_secure_save, 2>, 2},
    {"ds_map_secure_load", Ds_Guard<ds_map_secure_load, 1>, 1},
    {"ds_map_secure_save_buffer", Ds_Guard<ds_map_secure_save_buffer, 2>, 2},
    {"ds_map_secure_load_buffer", Ds_Guard<ds_map_secure_load_buffer, 1>, 1},
};
const int g_DsMapBuiltinCount = static_cast<int>(std::size(g_DsMapBuiltins));

// ---------------------------------------------------------------------------
// Engine routines.

int32_t DsMap_Create()
{
    const int32_t index = DsMap_ReserveSlot();
    g_DsMapPool.entries[index] = new CDS_Map();
    return index;
}

void DsMap_Clear(int32_t map)
{
    if (CDS_Map* m = g_DsMapPool.Get(map))
        m->Clear();
    else
        Ds_ReportBadIndex();
}

// Runs the script built-in with a hand-made argument, so compiled code and scripts destroy maps in
// the same way. The argument is a real and owns no memory, so nothing is freed afterwards.
void DsMap_Destroy(int32_t map)
{
    RValue args[1], result;
    ValueMakeReal(args[0], map);
    ValueMakeUndefined(result);
    ds_map_destroy(result, nullptr, nullptr, 1, args);
}

namespace {

// Calls a map built-in with (map, key string, value); the value is released.
void CallMapAdd(TRoutine routine, int32_t map, const char* key, RValue& value)
{
    RValue args[3], result;
    ValueMakeReal(args[0], map);
    ValueMakeString(args[1], key);
    // Ownership moves here: args[2] takes over the value and is freed below, so the DsMap_Add
    // routines must not free their own v as well. The key string is made and freed in this
    // routine.
    args[2] = value;
    ValueMakeUndefined(result);
    routine(result, nullptr, nullptr, 3, args);
    ValueFree(args[1]);
    ValueFree(args[2]);
    ValueFree(result);
}

} // namespace

// Goes through a double, which holds any 32-bit integer exactly.
void DsMap_AddInt(int32_t map, const char* key, int32_t value) { DsMap_AddReal(map, key, value); }

void DsMap_AddReal(int32_t map, const char* key, double value)
{
    RValue v;
    ValueMakeReal(v, value);
    CallMapAdd(ds_map_add, map, key, v);
}

// Keeps the 64-bit kind instead of going through a real, because a double is exact just up to
// 2^53: 9007199254740993 would come back as 9007199254740992.
void DsMap_AddInt64(int32_t map, const char* key, int64_t value)
{
    RValue v;
    ValueMakeInt64(v, value);
    CallMapAdd(ds_map_add, map, key, v);
}

void DsMap_AddString(int32_t map, const char* key, const char* value)
{
    RValue v;
    ValueMakeString(v, value);
    CallMapAdd(ds_map_add, map, key, v);
}

// Uses the nesting built-in, so the index must name a live list at this moment. Otherwise
// AddNested reports an error and adds nothing, and the caller is not told.
void DsMap_AddList(int32_t map, const char* key, int32_t list)
{
    RValue v;
    ValueMakeReal(v, list);
    CallMapAdd(ds_map_add_list, map, key, v);
}

// Skips the built-in and asks the map directly, so the outcome can be returned. A missing map
// gives false without a message from here.
bool DsMap_AddRealByIndex(int32_t map, const char* key, double value)
{
    CDS_Map* m = g_DsMapPool.Get(map);
    return m != nullptr && m->AddPair(key, value, nullptr);
}

bool DsMap_AddStringByIndex(int32_t map, const char* key, const char* value)
{
    CDS_Map* m = g_DsMapPool.Get(map);
    // The real form passes null as the third argument, so a null text is turned into an empty
    // string here to keep the two calls apart.
    return m != nullptr && m->AddPair(key, 0.0, value ? value : "");
}
