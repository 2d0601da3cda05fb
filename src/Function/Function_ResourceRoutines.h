// The row tables of the resource built-ins and the helpers their files share.
#pragma once

#include "Function/Function_Arguments.h"

#include <cstddef>
#include <cstdint>

// When a row is registered.
enum class ResourceRowWhen : uint8_t {
    Always,
    NewFormat,  // format version 800 and above only
    OldFormat,  // below format version 800 only
    OldMajor,   // data files of major version 1 only
    NewMajor,   // major version 2 and above only
};

// One registered name: its count for format version 800 and above, the count
// below it (`oldCount`, the same when the row gives one), and its flag.
struct ResourceRow {
    const char* name;
    TRoutine routine;
    int newCount;
    int oldCount;
    bool flag;
    ResourceRowWhen when = ResourceRowWhen::Always;
};

// The routine of a row: a call with fewer arguments than the routine always
// reads (the lower of the row's two counts) is refused with "<name>() - wrong
// number of arguments", so no routine reads past the argument array.
template <TRoutine routine, int reads>
constexpr TRoutine Reads = Builtin_ReadsAtLeast<routine, reads>;

void Resource_RegisterRows(const ResourceRow* rows, size_t count);
template <size_t N>
void Resource_RegisterRows(const ResourceRow (&rows)[N])
{
    Resource_RegisterRows(rows, N);
}

// The family tables, in registration order.
void ResourceSprites_Register();
void ResourceMedia_Register();
void ResourceGame_Register();

// The result as a new text.
void Resource_SetText(RValue& result, const char* text);
// Argument i when the call passed it, else 0 (a routine with an older form
// may be called with fewer arguments than its newer form reads).
double Resource_ArgOrZero(RValue* args, int argc, int i);

// Cache sizes and texture-page entries are not kept: the answer is 0.
void Resource_ZeroStub(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Routines this runner does not offer: -1 and "unsupported function" on the log.
void Resource_Unsupported(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The array forms of prefetching: argument 0 must be a one-row array; each
// element that is a number goes to `apply`, the others are noted on the log.
// 0, or -1 for a refused array or when `apply` stops the walk.
double Resource_ForEachIndex(RValue* args, const char* routine, const char* indices,
                             bool (*apply)(int32_t index, const char* routine, void* context), void* context);

// The deletes of the tables: 1 or 0 from `remove`; for an index that `exists`
// refuses, the `missing` report and 0.
void Resource_Delete(RValue& result, int32_t index, bool (*exists)(int32_t), bool (*remove)(int32_t),
                     const char* missing);
