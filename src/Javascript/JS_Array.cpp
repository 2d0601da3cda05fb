/*
 * Builds the script Array type: its constructor, its prototype members, and the element store
 * behind them. An Array is a plain object that points at a separate holder object, and the
 * elements live in the holder's slots, where an unset slot means an absent element. Members such
 * as push, splice and join work through named property operations and "length", while sort, the
 * callback iterators and reduce read the holder's slots directly and refuse a this object that is
 * not an Array. Writes to elements end in JS_ArrayStore, which grows the holder. JS_SetupArray
 * creates the prototype and the shared length accessor, which InitArrayObject then attaches to new
 * Arrays.
 */
#include "Javascript/JS_Array.h"

#include "Code/Code_Function.h"
#include "Code/Code_Object.h"
#include "Code/Code_VariableList.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_CoreMethods.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The shared "length" accessor pair of every Array object.
KWObjectBase* g_lengthAccessor = nullptr;

// Native routines receive the script this object through a CInstance pointer, so it is
// reinterpreted here. It may be null, and the members test for that before using it.
KWObjectBase* This(CInstance* self)
{
    return reinterpret_cast<KWObjectBase*>(self);
}

// Replaces whatever the result slot held. A null object becomes undefined, so a failed
// JS_MakeArray can be passed straight in.
void SetResultObject(RValue& result, KWObjectBase* object)
{
    ValueRelease(result);
    if (object != nullptr) ValueMakeObjectPointer(result, object);
    else ValueMakeUndefined(result);
}

void SetResultReal(RValue& result, double value)
{
    ValueRelease(result);
    ValueMakeReal(result, value);
}

// An all-digit name (the empty name included) and its index, saturated.
bool AllDigitName(const char* name, uint32_t* index)
{
    for (const char* c = name; *c != '\0'; ++c)
        if (*c < '0' || *c > '9') return false;
    // strtoll saturates on overflow, and the min then caps the value at 2147483647, so a very long
    // digit string cannot wrap round to a small index. Leading zeros are accepted: "007" gives 7,
    // the same element as "7".
    const long long value = std::strtoll(name, nullptr, 10);
    *index = static_cast<uint32_t>(std::min<long long>(value, 2147483647));
    return true;
}

// The element holder of an Array this object; null after a TypeError for
// anything else, so no member reads through a missing holder.
KWObjectBase* HolderOfThis(CInstance* self, const char* member)
{
    KWObjectBase* object = This(self);
    // The class is tested first, so slots of some other kind of object are not taken for an
    // element holder.
    KWObjectBase* holder = object != nullptr && JS_HasClass(object, "Array") ? JS_ElementHolder(object) : nullptr;
    if (holder == nullptr) JS_RaiseTypeError((std::string("Array.prototype.") + member + " called on an object that is not an Array").c_str());
    return holder;
}

// The decimal property name of an index, kept on the stack. The largest 32-bit value, 4294967295,
// needs ten digits and a terminator, so 16 bytes suffice.
struct IndexName {
    char text[16];
    explicit IndexName(uint32_t index) { std::snprintf(text, sizeof text, "%u", index); }
};

// The generic members' length: "length" as a 32-bit unsigned number, refused
// (RangeError) beyond the most elements an Array may hold.
bool GenericLength(KWObjectBase* object, uint32_t* length)
{
    RValue value, number;
    JS_MakeUnset(value);
    ValueMakeUndefined(number);
    // The conversion runs only if the read succeeded. Either step can run script code, through a
    // getter or a conversion method, which is why pending unwinding is checked again at the
    // return.
    bool ok = JS_Object_Get(object, value, "length") == JS_DONE && F_JS_ToUint32(number, value) == JS_DONE;
    if (ok && number.val > JS_ARRAY_MAX_LENGTH) {
        JS_RaiseRangeError("Invalid array length");
        ok = false;
    }
    *length = ok ? static_cast<uint32_t>(number.val) : 0;
    // Both temporaries are freed on success and failure alike; by now the length has been copied
    // out, or set to 0 on failure.
    ValueFree(value);
    ValueFree(number);
    return ok && !JS_Unwinding();
}

// Element k through the property operations; `present` tells whether the
// object or its prototypes have it. False when a getter threw.
bool GetElement(KWObjectBase* object, uint32_t k, RValue& out, bool* present)
{
    const IndexName name(k);
    // The previous content of `out` is freed, so callers must pass an initialised value. Loops
    // rely on this to reuse one RValue for successive elements without leaking.
    ValueFree(out);
    // Unset serves as the marker for "not found": if the read leaves it in place, the element is
    // absent. That keeps an absent element distinct from one that is present and holds undefined.
    JS_MakeUnset(out);
    if (JS_Object_Get(object, out, name.text) != JS_DONE) return false;
    *present = !JS_IsUnset(out);
    // Callers never see the unset marker; for them an absent element reads as undefined with
    // `present` false.
    if (!*present) ValueMakeUndefined(out);
    return true;
}

// A frozen element, or a new one of an Array that may not grow, is refused
// with a TypeError: the member stops there.
bool PutElement(KWObjectBase* object, uint32_t k, RValue& value)
{
    const IndexName name(k);
    // The generic members also accept objects that are not Arrays, and for those an index is an
    // ordinary named property.
    if (!JS_HasClass(object, "Array")) {
        JS_Object_Put(object, name.text, value, false);
    } else if (JS_Object_CanPut(object, name.text)) {
        // The permission check has already been made above, since this path goes on to
        // JS_ArrayStore, which does not look at whether the slot may be written.
        JS_Array_PutByName(object, value, name.text);
    } else {
        JS_RaiseTypeError("NoMessage");
        return false;
    }
    return !JS_Unwinding();
}

// The outcome value of the deletion is discarded. Only an exception raised on the way counts as
// failure and stops the calling member.
bool DeleteElement(KWObjectBase* object, uint32_t k)
{
    const IndexName name(k);
    RValue out;
    ValueMakeUndefined(out);
    JS_Object_Delete(object, out, name.text, true);
    ValueFree(out);
    return !JS_Unwinding();
}

// Goes through the ordinary put, so an Array's length accessor handles the change while another
// object simply gets a "length" property. False means an exception is unwinding.
bool PutLength(KWObjectBase* object, double length)
{
    RValue value;
    ValueMakeReal(value, length);
    JS_Object_Put(object, "length", value, false);
    return !JS_Unwinding();
}

// Moves element `from` to `to`: put when present, else delete the target.
bool MoveElement(KWObjectBase* object, uint32_t from, uint32_t to)
{
    RValue value;
    ValueMakeUndefined(value);
    bool present = false;
    bool ok = GetElement(object, from, value, &present);
    // Deleting the target when the source is absent keeps gaps as gaps; otherwise the old target
    // value would survive the move as a stale duplicate.
    if (ok) ok = present ? PutElement(object, to, value) : DeleteElement(object, to);
    ValueFree(value);
    return ok;
}

// A relative index (negative counts from the end) clamped to 0..length.
uint32_t ClampRelative(int32_t relative, uint32_t length)
{
    // The sum is done in 64 bits because adding a negative number to an unsigned 32-bit length
    // would wrap. With length 5, -2 gives 3, -9 gives 0, and in the branch below 7 gives 5.
    if (relative < 0) return static_cast<uint32_t>(std::max<int64_t>(static_cast<int64_t>(length) + relative, 0));
    return std::min(static_cast<uint32_t>(relative), length);
}

// Returns a plain assignment of the argument, not a JS_CopyValue copy, so the caller must not free
// it; the value still belongs to `args`.
RValue ArgOrUndefined(int argc, RValue* args, int i)
{
    RValue v;
    ValueMakeUndefined(v);
    if (i < argc) v = args[i];
    return v;
}

// Text of a value for join and concat; false after the TypeError.
bool AppendText(std::string& out, RValue& value, const char* failure)
{
    RValue text;
    ValueMakeUndefined(text);
    const int code = F_JS_ToString(text, value);
    if (code == JS_DONE && ValueStringText(text) != nullptr) out += ValueStringText(text);
    ValueFree(text);
    // Only a refused conversion gets the caller's message. Other failure codes just return false,
    // so an exception already raised by a script toString is not replaced.
    if (code == JS_REFUSED) JS_RaiseTypeError(failure);
    return code == JS_DONE && !JS_Unwinding();
}

void SetResultText(RValue& result, const std::string& text)
{
    ValueRelease(result);
    ValueMakeString(result, text.c_str());
}

// The objects whose elements are being joined, innermost last. An element
// that leads back to one of them (an array holding itself, directly or
// further down) joins as the empty text, and nesting deeper than the native
// stack can take is a RangeError.
std::vector<KWObjectBase*> g_joining;
// A deep chain of distinct arrays passes the cycle test, so this separate limit bounds the native
// recursion.
constexpr size_t kMaxJoinDepth = 1000;

// Pushes on entry and pops on exit, so the early returns in JoinElements cannot leave an object
// listed. Scopes must nest strictly, because the destructor removes whatever is last; copying is
// disabled since a copy would pop twice.
struct JoiningScope {
    explicit JoiningScope(KWObjectBase* object) { g_joining.push_back(object); }
    ~JoiningScope() { g_joining.pop_back(); }
    JoiningScope(const JoiningScope&) = delete;
    JoiningScope& operator=(const JoiningScope&) = delete;
};

// join and toLocaleString: an absent element appends nothing and suppresses
// the separator before the next one.
template <class AppendElement>
void JoinElements(RValue& result, KWObjectBase* object, const std::string& separator, AppendElement append)
{
    if (object == nullptr) return;
    // With a = [1, a], a.toLocaleString() reaches this test a second time for the inner a, which
    // adds nothing, and the outcome is "1,".
    if (std::find(g_joining.begin(), g_joining.end(), object) != g_joining.end()) {
        SetResultText(result, "");
        return;
    }
    if (g_joining.size() >= kMaxJoinDepth) {
        JS_RaiseRangeError("Arrays nested too deeply to join");
        return;
    }
    // Registered before the length is read, since reading "length" or an element may already run
    // script code that joins the same object again.
    const JoiningScope joining(object);
    uint32_t length = 0;
    if (!GenericLength(object, &length)) return;
    std::string joined;
    RValue element;
    ValueMakeUndefined(element);
    bool previousPresent = false;
    for (uint32_t k = 0; k < length; ++k) {
        // Present but null or undefined elements still count for separators. [1, null, 3] gives
        // "1,,3", while [1, absent, 3] gives "1,3": the separator after 1 is added, then the gap
        // suppresses the next one.
        if (k > 0 && previousPresent) joined += separator;
        bool present = false;
        if (!GetElement(object, k, element, &present)) break;
        previousPresent = present;
        const uint32_t kind = ValueKind(element);
        if (present && kind != VALUE_UNDEFINED && kind != VALUE_NULL && !append(joined, element)) break;
    }
    ValueFree(element);
    // After an exception the partial text is dropped and the result slot is left as it was.
    if (!JS_Unwinding()) SetResultText(result, joined);
}

void Join(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string separator = ",";
    if (argc > 0) {
        separator.clear();
        // The separator is converted before the object is looked at, so a throwing toString on it
        // ends the call before any element is read.
        if (!AppendText(separator, args[0], "Array.join : toString on seperator caused exception")) return;
    }
    JoinElements(result, This(self), separator, [](std::string& out, RValue& element) {
        return AppendText(out, element, "Array.join : toString on element caused exception");
    });
}

void ToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    JoinElements(result, This(self), ",", [](std::string& out, RValue& element) {
        RValue object, method, text;
        ValueMakeUndefined(object);
        ValueMakeUndefined(method);
        ValueMakeUndefined(text);
        // Undefined and null do not reach this point, because JoinElements filters them out. A
        // primitive is wrapped so that the method can be looked up on it.
        bool ok = F_JS_ToObject(object, element) == JS_DONE && JS_IsObject(object);
        if (!ok && !JS_Unwinding()) JS_RaiseTypeError("Array.toLocaleString : toString on element caused exception");
        if (ok) ok = JS_Object_Get(object.pObj, method, "toLocaleString") == JS_DONE;
        // An element whose toLocaleString is not callable adds no text and does not stop the join.
        if (ok && JS_IsCallable(method)) {
            ok = JS_Call(object.pObj, text, method.pObj, 0, nullptr) == JS_DONE;
            if (ok && ValueKind(text) != VALUE_STRING) {
                JS_RaiseTypeError("Array.toLocaleString : toLocaleString did not return a string");
                ok = false;
            }
            if (ok) out += ValueStringText(text) != nullptr ? ValueStringText(text) : "";
        }
        // The single exit of the lambda: each of the three values was made undefined at the start,
        // so they can be freed whichever step failed.
        ValueFree(object);
        ValueFree(method);
        ValueFree(text);
        return ok && !JS_Unwinding();
    });
}

// Reads the last element, deletes it, then writes the shorter length. An empty object returns
// undefined and its "length" is not written.
void Pop(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    KWObjectBase* object = This(self);
    uint32_t length = 0;
    if (object == nullptr || !GenericLength(object, &length)) return;
    ValueRelease(result);
    ValueMakeUndefined(result);
    if (length == 0) return;
    bool present = false;
    // The order matters: the value must be in `result` before the element is deleted, and the &&
    // chain stops at the first step that raises an exception.
    if (GetElement(object, length - 1, result, &present) && DeleteElement(object, length - 1)) PutLength(object, length - 1);
}

void Push(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    KWObjectBase* object = This(self);
    uint32_t length = 0;
    if (object == nullptr || !GenericLength(object, &length)) return;
    // `length` doubles as the write position, so after the loop it is the new length. A refused
    // element ends the call, leaving the earlier ones stored and "length" not written by this
    // member.
    for (int i = 0; i < argc; ++i)
        if (!PutElement(object, length++, args[i])) return;
    if (PutLength(object, length)) SetResultReal(result, length);
}

void Reverse(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    KWObjectBase* object = This(self);
    uint32_t length = 0;
    if (object == nullptr || !GenericLength(object, &length)) return;
    RValue lower, upper;
    ValueMakeUndefined(lower);
    ValueMakeUndefined(upper);
    bool ok = true;
    // Swaps pairs from the outside in, and an odd middle element stays put. Length 5 swaps 0 with
    // 4 and 1 with 3, then stops because 5 / 2 is 2.
    for (uint32_t low = 0; ok && low < length / 2; ++low) {
        const uint32_t high = length - low - 1;
        bool lowerPresent = false, upperPresent = false;
        ok = GetElement(object, low, lower, &lowerPresent) && GetElement(object, high, upper, &upperPresent);
        if (!ok) break;
        // Absence is mirrored as well: if one element of the pair is present, it moves over and
        // its old place is deleted. If both are absent there is nothing to do.
        if (lowerPresent) {
            ok = PutElement(object, high, lower) && (upperPresent ? PutElement(object, low, upper) : DeleteElement(object, low));
        } else if (upperPresent) {
            ok = PutElement(object, low, upper) && DeleteElement(object, high);
        }
    }
    ValueFree(lower);
    ValueFree(upper);
    if (ok) SetResultObject(result, object);
}

void Shift(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    KWObjectBase* object = This(self);
    uint32_t length = 0;
    if (object == nullptr || !GenericLength(object, &length)) return;
    ValueRelease(result);
    ValueMakeUndefined(result);
    if (length == 0) {
        // Unlike Pop, an empty object still gets "length" written as 0, which gives an object
        // without that property one.
        PutLength(object, 0);
        return;
    }
    bool present = false;
    if (!GetElement(object, 0, result, &present)) return;
    // Runs upward so that each source is read before it is overwritten. Moving 1 to 0 and then 2
    // to 1 leaves a surplus copy at the end, which the deletion below removes.
    for (uint32_t k = 1; k < length; ++k)
        if (!MoveElement(object, k, k - 1)) return;
    if (DeleteElement(object, length - 1)) PutLength(object, length - 1);
}

void Concat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    KWObjectBase* array = JS_MakeArray(0);
    KWObjectBase* target = JS_ElementHolder(array);
    uint32_t n = 0;
    // Index -1 stands for the this object, so it is handled by the same body as the arguments and
    // comes first in the result.
    for (int i = -1; i < argc; ++i) {
        RValue item;
        if (i < 0) {
            if (This(self) != nullptr) ValueMakeObjectPointer(item, This(self));
            else ValueMakeUndefined(item);
        } else {
            item = args[i];
        }
        // Only Arrays are spread into their elements. Anything else, plain objects included,
        // leaves `source` null and is appended as one string.
        KWObjectBase* source = JS_IsObject(item) && JS_HasClass(item.pObj, "Array") ? JS_ElementHolder(item.pObj) : nullptr;
        if (source != nullptr) {
            for (int32_t k = 0; k < source->m_slotCount; ++k) {
                const RValue& element = *source->GetSlot(k);
                if (!JS_IsUnset(element) && !JS_ArrayStore(target, n++, element)) return;
                target = JS_ElementHolder(array);
            }
            continue;
        }
        std::string text;
        if (!AppendText(text, item, "Array.concat : toString on element caused exception")) return;
        // The string value is a temporary: JS_ArrayStore makes its own copy, so this one is freed
        // whether or not the store succeeded.
        RValue value;
        ValueMakeString(value, text.c_str());
        const bool stored = JS_ArrayStore(target, n++, value);
        ValueFree(value);
        if (!stored) return;
    }
    SetResultObject(result, array);
}

// Element k of `object` copied to element n of a result Array when present.
bool CopyIntoResult(KWObjectBase* object, uint32_t k, KWObjectBase* result, uint32_t n)
{
    RValue value;
    ValueMakeUndefined(value);
    bool present = false;
    bool ok = GetElement(object, k, value, &present);
    // An absent element is not stored, though the caller's target index still moves on. What fills
    // the gap is decided by JS_ArrayStore at the next store.
    if (ok && present) ok = JS_ArrayStore(JS_ElementHolder(result), n, value);
    ValueFree(value);
    return ok;
}

void Slice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    KWObjectBase* object = This(self);
    uint32_t length = 0;
    if (object == nullptr || !GenericLength(object, &length)) return;
    const uint32_t start = ClampRelative(JS_OptionalArgInt32(argc, args, 0, 0), length);
    // With length 5, slice(1, -1) gives start 1 and end 4, so elements 1, 2 and 3 are copied. If
    // start is not below end, the loop does not run and the result is empty.
    const uint32_t end = ClampRelative(JS_OptionalArgInt32(argc, args, 1, static_cast<int32_t>(length)), length);
    KWObjectBase* array = JS_MakeArray(0);
    for (uint32_t k = start, n = 0; k < end; ++k, ++n)
        if (!CopyIntoResult(object, k, array, n)) return;
    SetResultObject(result, array);
}

void Splice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    KWObjectBase* object = This(self);
    uint32_t length = 0;
    if (object == nullptr || !GenericLength(object, &length)) return;
    const uint32_t start = ClampRelative(JS_OptionalArgInt32(argc, args, 0, 0), length);
    // A negative count becomes 0, and the count is capped at what follows `start`. The subtraction
    // cannot wrap because `start` was clamped to at most `length`.
    const uint32_t deleteCount =
        std::min(static_cast<uint32_t>(std::max(JS_OptionalArgInt32(argc, args, 1, 0), 0)), length - start);
    const uint32_t itemCount = argc > 2 ? static_cast<uint32_t>(argc - 2) : 0;
    KWObjectBase* removed = JS_MakeArray(0);
    // The removed elements are saved first, since the moves below overwrite their places.
    for (uint32_t i = 0; i < deleteCount; ++i)
        if (!CopyIntoResult(object, start + i, removed, i)) return;
    // The tail closes up, lowest index first so no source is overwritten before it is read. Length
    // 5, start 1, two deleted and one inserted: 3 moves to 2, 4 moves to 3, then the leftover
    // element 4 is deleted.
    if (itemCount < deleteCount) {
        for (uint32_t k = start; k < length - deleteCount; ++k)
            if (!MoveElement(object, k + deleteCount, k + itemCount)) return;
        for (uint32_t k = length; k > length - deleteCount + itemCount; --k)
            if (!DeleteElement(object, k - 1)) return;
    } else if (itemCount > deleteCount) {
        // The tail opens up, highest index first for the same reason. Length 5, start 1, none
        // deleted and two inserted: 4 moves to 6, 3 to 5, 2 to 4 and 1 to 3, leaving 1 and 2 free.
        for (uint32_t k = length - deleteCount; k > start; --k)
            if (!MoveElement(object, k + deleteCount - 1, k + itemCount - 1)) return;
    }
    for (uint32_t i = 0; i < itemCount; ++i)
        if (!PutElement(object, start + i, args[2 + i])) return;
    // Computed as a double, so the mixed subtraction and addition cannot wrap as unsigned
    // arithmetic could.
    if (PutLength(object, static_cast<double>(length) - deleteCount + itemCount)) SetResultObject(result, removed);
}

void Sort(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    KWObjectBase* holder = HolderOfThis(self, "sort");
    if (holder == nullptr) return;
    if (argc > 0 && !JS_IsCallable(args[0])) {
        JS_RaiseTypeError("Could not call comparison function from Array.prototype.sort");
        return;
    }
    // The values are sorted apart from the holder, which a comparison
    // function may resize or replace while the sort runs.
    const int32_t count = holder->m_slotCount;
    std::vector<RValue> values(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) JS_CopyValue(values[i], *holder->GetSlot(i));
    RValue function = ArgOrUndefined(argc, args, 0);
    // Fewer than two values need no ordering, so the comparison function is not called; code 0
    // then counts as success.
    const int code = count < 2 ? 0
                               : JS_SortValues(values.data(), 0, count - 1, &function,
                                               argc > 0 ? JS_SortCompareWithFunction : JS_SortCompareDefault);
    // Looked up again because script run by the comparison may have given the Array another
    // holder, or left it with none.
    holder = JS_ElementHolder(This(self));
    for (int32_t i = 0; i < count; ++i) {
        if (holder != nullptr && i < holder->m_slotCount) {
            RValue& slot = *holder->GetSlot(i);
            ValueRelease(slot);
            // Ownership of the value passes from the vector to the slot without a copy, hence the
            // release of the old slot value first. This also happens after a failed sort, so the
            // values are not lost.
            slot = values[i];
        } else {
            // The holder shrank during the sort, so this value has no slot to return to and must
            // be freed here.
            ValueFree(values[i]);
        }
    }
    if (code == JS_SORT_NOT_CONVERTIBLE && !JS_Unwinding())
        JS_RaiseTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
    if (code == 0) SetResultObject(result, This(self));
}

// The callback of the iteration members, refused with the member's TypeError
// when missing or not callable.
bool CheckCallback(int argc, RValue* args, const char* member)
{
    if (argc > 0 && JS_IsCallable(args[0])) return true;
    JS_RaiseTypeError((std::string("Could not call comparison function from Array.prototype.") + member).c_str());
    return false;
}

// Calls the callback on each present element i below the starting length
// (value, i, the Array); `visit` sees the result and answers false to stop.
template <class Visit>
bool EachPresent(CInstance* self, int argc, RValue* args, const char* member, Visit visit)
{
    KWObjectBase* holder = HolderOfThis(self, member);
    if (holder == nullptr || !CheckCallback(argc, args, member)) return false;
    KWObjectBase* array = This(self);
    KWObjectBase* thisArg = argc > 1 && JS_IsObject(args[1]) ? args[1].pObj : nullptr;
    // The bound is fixed before the first call, so elements the callback appends are not visited.
    const int32_t count = holder->m_slotCount;
    for (int32_t i = 0; i < count; ++i) {
        // Checked afresh on each round, since the callback may shrink the Array, delete elements
        // or replace the holder. Skipping a missing slot rather than stopping lets a later
        // regrowth still be seen.
        holder = JS_ElementHolder(array);
        if (holder == nullptr || i >= holder->m_slotCount || JS_IsUnset(*holder->GetSlot(i))) continue;
        RValue call[3], answer;
        // The callback gets its own copy, because it may overwrite or remove the slot while the
        // value is still in use, and `visit` reads the copy afterwards.
        JS_CopyValue(call[0], *holder->GetSlot(i));
        ValueMakeReal(call[1], i);
        ValueMakeObjectPointer(call[2], array);
        ValueMakeUndefined(answer);
        const bool done = JS_Call(thisArg, answer, args[0].pObj, 3, call) == JS_DONE;
        const bool more = done && visit(i, call[0], answer);
        ValueFree(call[0]);
        ValueFree(answer);
        // Returns true when the call itself succeeded and `visit` asked to stop, so an early end
        // still lets the member set its result. False means the callback did not complete.
        if (!more) return done;
    }
    return true;
}

// Stops at the first falsy answer, which also leaves `all` false. With no present elements the
// callback is not run and the result is true.
void Every(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    bool all = true;
    if (EachPresent(self, argc, args, "every", [&](int32_t, RValue&, RValue& answer) { return all = JS_ToBoolean(answer); }))
        ValueSetBool(result, all);
}

// The mirror image of Every: the negated assignment stops the walk at the first truthy answer, and
// with no present elements the result is false.
void Some(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    bool any = false;
    if (EachPresent(self, argc, args, "some", [&](int32_t, RValue&, RValue& answer) { return !(any = JS_ToBoolean(answer)); }))
        ValueSetBool(result, any);
}

void ForEach(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    if (EachPresent(self, argc, args, "forEach", [](int32_t, RValue&, RValue&) { return true; })) ValueSetUndefined(result);
}

void Map(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    KWObjectBase* holder = HolderOfThis(self, "map");
    if (holder == nullptr || !CheckCallback(argc, args, "map")) return;
    // The result takes the Array's length, so absent elements stay absent.
    KWObjectBase* mapped = JS_MakeArray(holder->m_slotCount);
    if (mapped == nullptr) return;
    // Each answer goes to the same index as its source element, and skipped indexes are left
    // untouched.
    if (EachPresent(self, argc, args, "map", [&](int32_t i, RValue&, RValue& answer) {
            return JS_ArrayStore(JS_ElementHolder(mapped), static_cast<uint32_t>(i), answer);
        }))
        SetResultObject(result, mapped);
}

void Filter(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    KWObjectBase* kept = JS_MakeArray(0);
    // A rejected value makes the visitor answer true at once, so the walk goes on. A kept value is
    // stored at the holder's current count, which packs the result: keeping elements 1 and 4 puts
    // them at 0 and 1.
    if (EachPresent(self, argc, args, "filter", [&](int32_t, RValue& value, RValue& answer) {
            KWObjectBase* holder = JS_ElementHolder(kept);
            return !JS_ToBoolean(answer) || JS_ArrayStore(holder, static_cast<uint32_t>(holder->m_slotCount), value);
        }))
        SetResultObject(result, kept);
}

// reduce and reduceRight: the accumulator starts at the initial value, or at
// the first slot visited whatever it holds.
void Reduce(RValue& result, CInstance* self, int argc, RValue* args, bool fromEnd)
{
    const char* member = fromEnd ? "reduceRight" : "reduce";
    KWObjectBase* holder = HolderOfThis(self, member);
    if (holder == nullptr || !CheckCallback(argc, args, member)) return;
    KWObjectBase* array = This(self);
    const int32_t count = holder->m_slotCount;
    const int32_t step = fromEnd ? -1 : 1;
    int32_t i = fromEnd ? count - 1 : 0;
    RValue accumulator;
    JS_MakeUnset(accumulator);
    if (argc > 1) {
        JS_CopyValue(accumulator, args[1]);
    } else {
        if (count > 0) JS_CopyValue(accumulator, *holder->GetSlot(i));
        // The slot that seeded the accumulator is not visited again. For [1, 2, 3] without an
        // initial value, reduce starts with 1 and calls for index 1; reduceRight starts with 3 and
        // also calls for index 1.
        i += step;
    }
    for (; i >= 0 && i < count; i += step) {
        holder = JS_ElementHolder(array);
        if (holder == nullptr || i >= holder->m_slotCount || JS_IsUnset(*holder->GetSlot(i))) continue;
        RValue call[4], answer;
        // The accumulator is handed over by plain assignment, so freeing call[0] after the call
        // releases it. The answer then takes its place without a copy, leaving exactly one owner
        // at any time.
        call[0] = accumulator;
        JS_CopyValue(call[1], *holder->GetSlot(i));
        ValueMakeReal(call[2], i);
        ValueMakeObjectPointer(call[3], array);
        ValueMakeUndefined(answer);
        const int code = JS_Call(nullptr, answer, args[0].pObj, 4, call);
        ValueFree(call[0]);
        ValueFree(call[1]);
        accumulator = answer;
        if (code != JS_DONE) {
            ValueFree(accumulator);
            return;
        }
    }
    ValueRelease(result);
    // Ownership moves to the result slot, so the accumulator must not be freed after this.
    result = accumulator;
}

void ReduceLeft(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Reduce(result, self, argc, args, false);
}

void ReduceRight(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    Reduce(result, self, argc, args, true);
}

// The length accessor's getter and setter as native functions.
KWObjectBase* NewLengthAccessor()
{
    KWObjectBase* pair = JS_AllocAccessorPair();
    // The order is fixed: the getter goes in slot 0 of the pair and the setter in slot 1.
    const JSNativeRoutine routines[2] = {JS_ArrayLengthGet, JS_ArrayLengthSet};
    for (int32_t i = 0; i < 2; ++i) {
        RValue* slot = pair->GetSlot(i);
        slot->v64 = 0;
        slot->pObj = JS_NewNativeFunctionObject(routines[i], i, false);
        slot->flags = 0;
        slot->kind = VALUE_ACCESSOR;
    }
    return pair;
}

// Turns a plain object into an Array by giving it the prototype, the class name, the two property
// hooks that treat index names specially, the length accessor and the holder. Both JS_MakeArray
// and JS_NewArrayObject finish here.
void InitArrayObject(KWObjectBase* array, KWObjectBase* holder)
{
    JS_SetPrototype(array, g_jsPrototypes.array);
    RValue v;
    ValueMakeString(v, "Array");
    JS_SetInternal(array, "[[Class]]", v);
    ValueFree(v);
    JS_SetInternalPointer(array, "[[GetOwnProperty]]", reinterpret_cast<void*>(JS_ArrayGetOwnProperty));
    JS_SetInternalPointer(array, "[[DefineOwnProperty]]", reinterpret_cast<void*>(JS_Array_DefineOwnProperty));
    // Until JS_SetupArray has set both globals, a new Array is left without a "length" property.
    if (g_lengthAccessor != nullptr && g_jsPrototypes.array != nullptr) {
        ValueMakeObjectPointer(v, g_lengthAccessor);
        v.flags = JS_ATTRIBUTES_HIDDEN;
        JS_StoreProperty(array, "length", v);
    }
    ValueMakeObjectPointer(*array->GetSlot(JS_SLOT_ELEMENTS), holder);
}

} // namespace

// An argument passed explicitly as undefined gets the fallback, just like one left out.
int32_t JS_OptionalArgInt32(int argc, RValue* args, int i, int32_t fallback)
{
    return i < argc && ValueKind(args[i]) != VALUE_UNDEFINED ? GetArgInt32(args, i) : fallback;
}

// Creates an Array with `length` absent elements. Returns null after a RangeError when the length
// is too large, so callers that pass on a length from outside must be ready for that.
KWObjectBase* JS_MakeArray(double length)
{
    if (length > JS_ARRAY_MAX_LENGTH) {
        JS_RaiseRangeError("Invalid array length");
        return nullptr;
    }
    KWObjectBase* array = JS_NewPlainObject();
    InitArrayObject(array, KWObjectBase_Alloc(static_cast<int32_t>(length), VALUE_UNSET, true));
    return array;
}

// Copies `values` into a new Array. A negative count or a null pointer gives an empty Array
// instead of reading anything.
KWObjectBase* JS_NewArrayObject(int count, const RValue* values)
{
    if (count < 0 || values == nullptr) count = 0;
    KWObjectBase* holder = KWObjectBase_Alloc(count, VALUE_UNSET, true);
    for (int32_t i = 0; i < count; ++i) {
        RValue* element = holder->GetSlot(i);
        JS_CopyValue(*element, values[i]);
        // Set explicitly so that flags carried by the source value do not become the element's
        // attributes.
        element->flags = JS_ATTRIBUTES_ALL;
    }
    KWObjectBase* array = JS_NewPlainObject();
    InitArrayObject(array, holder);
    return array;
}

void JS_NewArray(RValue& out, CInstance*, CInstance*, int length, RValue*)
{
    SetResultObject(out, JS_MakeArray(length));
}

// Stores a copy of `value` at `index`, growing the holder as needed; the caller keeps its own
// value. Returns false after a RangeError when the index is beyond what an Array may hold. This
// changes the holder directly and does not check for frozen elements.
bool JS_ArrayStore(KWObjectBase* holder, uint32_t index, const RValue& value)
{
    if (index >= holder->m_slotCapacity || holder->m_slots == nullptr) {
        // Growing by half keeps repeated appends cheap, and the next line covers jumps past that.
        // Capacity 10 with index 10 grows to 15; capacity 4 with index 20 would get 6, so it takes
        // 21.
        uint64_t capacity = static_cast<uint64_t>(holder->m_slotCapacity) * 3 / 2;
        if (capacity <= index) capacity = static_cast<uint64_t>(index) + 1;
        // The holder is bounded by the most elements an Array may hold, well
        // inside the 32-bit byte count of the dense array.
        if (capacity > JS_ARRAY_MAX_LENGTH) {
            if (index >= JS_ARRAY_MAX_LENGTH) {
                JS_RaiseRangeError("Unable to resize array");
                return false;
            }
            capacity = JS_ARRAY_MAX_LENGTH;
        }
        holder->m_slots = static_cast<RValue*>(MemoryManager::Realloc(holder->m_slots, capacity * sizeof(RValue), __FILE__, __LINE__));
        // Reallocated memory has no defined content, so the added slots are marked unset before
        // they can be read or released as values.
        for (uint64_t i = holder->m_slotCapacity; i < capacity; ++i) JS_MakeUnset(holder->m_slots[i]);
        holder->m_slotCapacity = static_cast<uint32_t>(capacity);
    }
    if (index >= static_cast<uint32_t>(holder->m_slotCount)) {
        // The gap up to two below the index becomes undefined; the slot just
        // below it stays absent.
        for (int64_t i = holder->m_slotCount; i + 1 < static_cast<int64_t>(index); ++i) {
            RValue& slot = holder->m_slots[i];
            if (JS_IsUnset(slot)) ValueMakeUndefined(slot);
        }
        // With count 2 and index 5, the loop above turns slots 2 and 3 from unset into undefined,
        // and this one marks slot 4 absent. Appending at the count itself runs neither loop.
        for (int64_t i = std::max<int64_t>(holder->m_slotCount, static_cast<int64_t>(index) - 1); i < static_cast<int64_t>(index); ++i)
            JS_MakeUnset(holder->m_slots[i]);
        holder->m_slotCount = static_cast<int32_t>(index) + 1;
    }
    RValue copy;
    // Copied before the old slot content is released, so that storing an element over itself does
    // not read a released value.
    JS_CopyValue(copy, value);
    RValue& slot = holder->m_slots[index];
    // An element is enumerable however it was made; one sealed (or frozen)
    // in place stays so.
    const bool sealed = JS_IsDataValue(slot) && (slot.flags & VALUE_FLAG_CONFIGURABLE) == 0;
    ValueRelease(slot);
    slot = copy;
    slot.flags = sealed ? JS_ATTRIBUTES_ALL & ~uint32_t(VALUE_FLAG_CONFIGURABLE) : JS_ATTRIBUTES_ALL;
    return true;
}

// Stores a value under a key of any kind. True means that it went into an Array's element slots; a
// value placed in a property list returns false, so false alone does not signal a failure.
bool JS_Object_PutByKey(const RValue& object, const RValue& key, const RValue& value)
{
    if (!JS_IsObject(object)) return false;
    KWObjectBase* target = object.pObj;
    if (JS_HasClass(target, "Array")) {
        target = JS_ElementHolder(target);
        if (target == nullptr) return false;
        // Only whole, non-negative reals count as indexes: 3 is stored as an element, while 3.5
        // and -1 fall through to the holder's property list.
        if (ValueKind(key) == VALUE_REAL && key.val >= 0 && key.val <= 2147483647 && key.val == std::trunc(key.val))
            if (JS_ArrayStore(target, static_cast<uint32_t>(key.val), value)) return true;
        // A store refused with a RangeError must not continue below and leave the value behind as
        // a named property.
        if (JS_Unwinding()) return false;
    }
    VariableListNode* node = VariableListNode_AllocByValue(key);
    JS_CopyValue(node->value, value);
    // The flags are set separately so that the property keeps the attributes it was passed with,
    // unlike an element, whose attributes JS_ArrayStore chooses.
    node->value.flags = value.flags;
    target->PropertyList()->Insert(node);
    return false;
}

int JS_Array_DefineOwnProperty(KWObjectBase* array, const char* name, RValue& descriptor, bool throwFlag)
{
    uint32_t index = 0;
    if (!AllDigitName(name, &index)) return JS_DefaultDefineOwnProperty(array, name, descriptor, throwFlag);
    RValue object, key;
    ValueMakeObjectPointer(object, array);
    ValueMakeReal(key, index);
    JS_Object_PutByKey(object, key, descriptor);
    return JS_DEFINE_DONE;
}

// Writes a property by name without asking whether it may be written; PutElement makes that check
// first. Digit names go to the element store, and other names are defined as ordinary properties.
void JS_Array_PutByName(KWObjectBase* array, RValue& value, const char* name)
{
    uint32_t index = 0;
    if (!AllDigitName(name, &index)) {
        JS_Object_DefineOwnProperty(array, name, value, false);
        return;
    }
    RValue object, key;
    ValueMakeObjectPointer(object, array);
    ValueMakeReal(key, index);
    JS_Object_PutByKey(object, key, value);
}

void JS_ArrayConstruct(RValue& out, CInstance*, CInstance*, int argc, RValue* args)
{
    // A single number is a length, anything else is the list of elements. Array(3) has three
    // absent elements, whereas Array("3") holds the one string.
    if (argc == 1 && (ValueKind(args[0]) == VALUE_REAL || ValueKind(args[0]) == VALUE_INT32 || ValueKind(args[0]) == VALUE_INT64)) {
        const double length = ValueKind(args[0]) == VALUE_REAL    ? args[0].val
                              : ValueKind(args[0]) == VALUE_INT32 ? args[0].v32
                                                                  : static_cast<double>(args[0].v64);
        // Written as a negated range test so that NaN, which fails every comparison, is refused
        // too. Fractions such as 2.5 fail the trunc test.
        if (!(length >= 0 && length <= 4294967295.0) || length != std::trunc(length)) {
            JS_RaiseRangeError("NoMessage");
            return;
        }
        // A length that passes the 32-bit test can still exceed what JS_MakeArray allows; it then
        // raises its own RangeError and the result becomes undefined.
        SetResultObject(out, JS_MakeArray(length));
        return;
    }
    SetResultObject(out, JS_NewArrayObject(argc, args));
}

KWObjectBase* JS_ArrayLengthAccessor()
{
    return g_lengthAccessor;
}

// Must run once the object prototype and the global object exist, since it links to both, and
// before script Arrays are created, since they take their prototype and length accessor from the
// globals set here.
void JS_SetupArray()
{
    KWObjectBase* prototype = JS_NewPlainObject();
    RValue v;
    ValueMakeString(v, "[[Array]]");
    JS_SetInternal(prototype, "[[Class]]", v);
    ValueFree(v);
    JS_SetPrototype(prototype, g_jsPrototypes.object);
    ValueMakeReal(v, 1);
    JS_SetInternal(prototype, "[[Extensible]]", v);
    g_jsPrototypes.array = prototype;
    g_lengthAccessor = NewLengthAccessor();

    struct Member {
        const char* name;
        JSNativeRoutine routine;
        double length;
    };
    // Each row pairs a script name with its native routine and the argument count handed to
    // JS_AddMethod. A new prototype member needs only a row here.
    static constexpr Member members[] = {
        {"toString", JS_ArrayToString, 0}, {"toLocaleString", ToLocaleString, 0}, {"concat", Concat, 1},
        {"join", Join, 0},                 {"pop", Pop, 0},                       {"push", Push, 1},
        {"reverse", Reverse, 0},           {"shift", Shift, 0},                   {"slice", Slice, 2},
        {"sort", Sort, 1},                 {"splice", Splice, 2},                 {"unshift", JS_ArrayUnshift, 1},
        {"indexOf", JS_ArrayIndexOf, 1},   {"lastIndexOf", JS_ArrayLastIndexOf, 1}, {"every", Every, 1},
        {"some", Some, 1},                 {"forEach", ForEach, 1},               {"map", Map, 1},
        {"filter", Filter, 1},             {"reduce", ReduceLeft, 1},             {"reduceRight", ReduceRight, 1},
    };
    for (const Member& member : members) JS_AddMethod(prototype, member.name, member.routine, member.length);

    KWObjectBase* constructor = JS_NewNativeFunction(JS_ArrayConstruct, 0, JS_ArrayConstruct);
    JS_AddMethod(constructor, "isArray", JS_ArrayIsArray, 0, 0);
    // Links the two objects both ways: the constructor's prototype slot points at the prototype,
    // and "constructor" on the prototype points back.
    ValueMakeObjectPointer(*constructor->GetSlot(JS_SLOT_PROTOTYPE), prototype);
    ValueMakeObjectPointer(v, constructor);
    JS_StoreProperty(prototype, "constructor", v);
    JS_StoreProperty(g_globalObject, "Array", v);
}
