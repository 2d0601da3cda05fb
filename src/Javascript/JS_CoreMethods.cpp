/*
 * Carries out built-in members of Array objects, the sort they can share, and the exchange of
 * objects with JSON. An Array's elements lie in a separate holder object; a change of length moves
 * them into a new holder and puts that in the Array's element slot, so a holder pointer fetched
 * earlier is out of date afterwards. The sort reports a failed comparison through special order
 * codes, which each level hands up at once. Writing JSON reads a simple object's entries directly
 * and sends others through the for-in walk and their own-property routine, while reading JSON
 * builds plain objects member by member.
 */
#include "Javascript/JS_CoreMethods.h"

#include "Code/Code_Function.h"
#include "Code/Code_Object.h"
#include "Code/Code_VariableList.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_ForIn.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_JsonText.h"
#include "Javascript/JS_Object.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Built-in routines receive the this object in the CInstance parameter. The cast checks nothing,
// so callers test for null and for the class themselves.
KWObjectBase* This(CInstance* self)
{
    return reinterpret_cast<KWObjectBase*>(self);
}

// The element holder of the this object when it is an Array; null (after a
// TypeError) otherwise.
KWObjectBase* ArrayHolder(CInstance* self)
{
    // The class is checked before the holder is fetched, as other objects need not have one. On
    // null the error is already raised, and the caller just returns.
    KWObjectBase* object = This(self);
    KWObjectBase* holder = object != nullptr && JS_HasClass(object, "Array") ? JS_ElementHolder(object) : nullptr;
    if (holder == nullptr) JS_RaiseTypeError("NoMessage");
    return holder;
}

void SetReal(RValue& result, double value)
{
    ValueRelease(result);
    ValueMakeReal(result, value);
}

// Gives the Array a holder of `length` elements: those kept move over, new
// ones are undefined, dropped ones are released.
void Resize(KWObjectBase* array, KWObjectBase* holder, int32_t length)
{
    KWObjectBase* grown = KWObjectBase_Alloc(length, VALUE_UNDEFINED, true);
    // Going from 5 elements to 3 moves 0 to 2 and leaves two behind in the old holder; going from
    // 3 to 5 moves all three, and the last two keep the undefined they were allocated with.
    const int32_t kept = std::min(length, holder->m_slotCount);
    for (int32_t i = 0; i < kept; ++i) {
        *grown->GetSlot(i) = *holder->GetSlot(i);
        // The value was handed over by plain assignment, so the old slot is emptied to leave it a
        // single owner. Otherwise clearing the old holder would release a value the new one still
        // uses.
        ValueMakeUndefined(*holder->GetSlot(i));
    }
    // The new holder is put in place after the last move, so the Array does not show a half-filled
    // one.
    ValueMakeObjectPointer(*array->GetSlot(JS_SLOT_ELEMENTS), grown);
}

// An object whose walk can meet one name twice: one whose walk starts with
// its slots and elements, whose names may also be named entries (the names
// of one list are distinct).
bool MayRepeatNames(const KWObjectBase* object)
{
    return object->m_slotCount > 0 && object->SparseMap() != nullptr;
}

// The nodes of a list in walking order, read a window ahead with their key
// and value records asked for early: the nodes of a big list lie scattered
// in walking order, and each visit would otherwise wait on memory.
class WalkAhead {
public:
    // The window is filled at once, so up to eight nodes are fetched before the first is handed
    // out. The list must therefore not change while it is being walked.
    explicit WalkAhead(const CVariableList* list) : m_walk(list), m_ended(list == nullptr)
    {
        for (const VariableListNode*& slot : m_window) slot = Fetch();
    }

    const VariableListNode* Next()
    {
        // The window is a ring: the oldest node is taken, its place is refilled and the position
        // moves on, wrapping from 7 to 0, which keeps the list's order. With three nodes, the
        // fourth call returns null.
        const VariableListNode* node = m_window[m_at];
        m_window[m_at] = Fetch();
        m_at = (m_at + 1) % kWindow;
        return node;
    }

private:
    static constexpr int kWindow = 8;
    VariableListIterator m_walk;
    bool m_ended;
    const VariableListNode* m_window[kWindow];
    int m_at = 0;

    const VariableListNode* Fetch()
    {
        const VariableListNode* node = m_ended ? nullptr : m_walk.Next();
        // Once the end is met it stays met, so the iterator is not asked again while the rest of
        // the window drains.
        m_ended = node == nullptr;
        if (node != nullptr) {
            // A prefetch is a hint and does not fault, so the key's pointer needs no null test. A
            // value is fetched ahead when it is a string, as other kinds have no text record to
            // read.
            __builtin_prefetch(node->key.pString);
            if (ValueKind(node->value) == VALUE_STRING) __builtin_prefetch(node->value.pString);
        }
        return node;
    }
};

// JS_Object_GetProperty with the object's own-property routine found once.
void PropertyValue(KWObjectBase* object, JSGetOwnPropertyRoutine routine, bool routineFound, RValue& out, const char* name)
{
    ValueRelease(out);
    JS_MakeUnset(out);
    if (routineFound && routine != nullptr) routine(object, out, name);
    // Unset means the name was not found on the object itself, and the search goes on in the
    // prototype. An own property holding undefined is not unset and so hides the prototype's.
    if (JS_IsUnset(out)) JS_Object_GetProperty(JS_Prototype(object), out, name);
}

} // namespace

void JS_ArrayIsArray(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueRelease(result);
    ValueMakeBool(result, argc > 0 && JS_IsObject(args[0]) && JS_HasClass(args[0].pObj, "Array"));
}

void JS_ArrayLengthGet(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    KWObjectBase* object = This(self);
    KWObjectBase* holder = object != nullptr && JS_HasClass(object, "Array") ? JS_ElementHolder(object) : nullptr;
    // Asking for the length of something that is not an Array gives 0 and raises nothing, unlike
    // the members that go through ArrayHolder.
    SetReal(result, holder != nullptr ? holder->m_slotCount : 0);
}

void JS_ArrayLengthSet(RValue&, CInstance* self, CInstance*, int argc, RValue* args)
{
    KWObjectBase* object = This(self);
    KWObjectBase* holder = object != nullptr && JS_HasClass(object, "Array") ? JS_ElementHolder(object) : nullptr;
    if (holder == nullptr || argc < 1) return;
    const double n = GetArgUint32(args, 0);
    // The length is still a double here. The limit must be checked before the casts to int32_t
    // below, which could not hold every unsigned 32-bit value.
    if (n > JS_ARRAY_MAX_LENGTH) {
        JS_RaiseRangeError("Invalid array length");
        return;
    }
    // Setting the length it already has keeps the holder, which saves moving all elements.
    if (static_cast<int32_t>(n) != holder->m_slotCount) Resize(object, holder, static_cast<int32_t>(n));
}

void JS_ArrayIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    KWObjectBase* holder = ArrayHolder(self);
    if (holder == nullptr) return;
    RValue undefined;
    ValueMakeUndefined(undefined);
    // A search without an argument looks for undefined and does not read past the argument array.
    const RValue& wanted = argc > 0 ? args[0] : undefined;
    const int32_t start = JS_OptionalArgInt32(argc, args, 1, 0);
    // -1 serves both as "not found yet", which keeps the loop running, and as the final answer.
    // Matching is strict, so the text "1" does not find the number 1, and NaN is not found.
    double found = -1;
    for (int32_t i = std::max(start, 0); start >= 0 && i < holder->m_slotCount && found < 0; ++i)
        if (JS_StrictEqualityCompare(*holder->GetSlot(i), wanted)) found = i;
    SetReal(result, found);
}

void JS_ArrayLastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    KWObjectBase* holder = ArrayHolder(self);
    if (holder == nullptr) return;
    RValue undefined;
    ValueMakeUndefined(undefined);
    const RValue& wanted = argc > 0 ? args[0] : undefined;
    // An empty Array gives -1 here, so the loop below does not run and the answer is -1. A start
    // beyond the end is cut to this index: with 5 elements, 9 becomes 4.
    const int32_t last = holder->m_slotCount - 1;
    // An undefined start given is ECMAScript's integer of undefined: 0.
    const int32_t start = argc > 1 ? std::min(JS_OptionalArgInt32(argc, args, 1, 0), last) : last;
    double found = -1;
    for (int32_t i = start; i >= 0 && found < 0; --i)
        if (JS_StrictEqualityCompare(*holder->GetSlot(i), wanted)) found = i;
    SetReal(result, found);
}

void JS_ArrayUnshift(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    KWObjectBase* holder = ArrayHolder(self);
    if (holder == nullptr) return;
    const int32_t length = holder->m_slotCount;
    if (argc > 0) {
        // The sum is formed as a double, since adding two int32_t values could overflow before the
        // limit is tested.
        if (static_cast<double>(length) + argc > JS_ARRAY_MAX_LENGTH) {
            JS_RaiseRangeError("Invalid array length");
            return;
        }
        KWObjectBase* grown = KWObjectBase_Alloc(length + argc, VALUE_UNDEFINED, true);
        // Old elements move up by the argument count. For [a, b] and three arguments, a goes from
        // 0 to 3 and b from 1 to 4, slots 0 to 2 take the arguments, and the result is 5.
        for (int32_t i = 0; i < length; ++i) {
            *grown->GetSlot(i + argc) = *holder->GetSlot(i);
            ValueMakeUndefined(*holder->GetSlot(i));
        }
        for (int32_t i = 0; i < argc; ++i) {
            // The arguments are copied and not moved, as they still belong to the caller. The
            // flags are set after the copy, so that the element's attributes do not depend on
            // those of the argument.
            JS_CopyValue(*grown->GetSlot(i), args[i]);
            grown->GetSlot(i)->flags = JS_ATTRIBUTES_ALL;
        }
        ValueMakeObjectPointer(*This(self)->GetSlot(JS_SLOT_ELEMENTS), grown);
    }
    SetReal(result, static_cast<double>(length) + argc);
}

void JS_ArrayToString(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    KWObjectBase* object = This(self);
    if (object == nullptr) return;
    RValue join;
    ValueMakeUndefined(join);
    // The join method is looked up by name on each call, so one replaced by script is used.
    // Without a callable one the class name is given, unless the lookup threw: then the result is
    // left alone.
    if (JS_Object_Get(object, join, "join") == JS_DONE && JS_IsCallable(join)) {
        JS_Call(object, result, join.pObj, 0, nullptr);
    } else if (!JS_Unwinding()) {
        const std::string text = std::string("[object ") + JS_ClassName(object) + "]";
        ValueRelease(result);
        ValueMakeString(result, text.c_str());
    }
    ValueFree(join);
}

// Comparators return order and failure through one int, so a failed conversion needs a code of its
// own. JS_DONE maps to 0, which reads as no failure.
int JS_SortFailureCode(int conversionCode)
{
    return conversionCode == JS_REFUSED ? JS_SORT_NOT_CONVERTIBLE : conversionCode == JS_UNWINDING ? JS_SORT_UNWINDING : 0;
}

namespace {

// The two failure codes must stay apart from -1, 0 and 1, the orders that the comparators here
// return.
bool IsSortFailure(int order)
{
    return order == JS_SORT_NOT_CONVERTIBLE || order == JS_SORT_UNWINDING;
}

// Runs this short are sorted by insertion before the merging starts.
constexpr int32_t kInsertionRun = 8;

// Stable insertion sort of values[low, high). On a failure the values are
// still a permutation of what they were.
int InsertionSort(RValue* values, int32_t low, int32_t high, void* context, JSSortComparator comparator)
{
    for (int32_t i = low + 1; i < high; ++i) {
        // The value is lifted out and larger ones shift up over its place. For 3, 1, 2: lifting 1
        // shifts 3 and gives 1, 3, 2; lifting 2 shifts 3 again and gives 1, 2, 3.
        RValue moving = values[i];
        int32_t j = i;
        int failure = 0;
        for (; j > low; --j) {
            const int order = comparator(context, values[j - 1], moving);
            if (IsSortFailure(order)) failure = order;
            // Stopping at an equal value, and not just at a smaller one, is what keeps the sort
            // stable.
            if (failure != 0 || order <= 0) break;
            values[j] = values[j - 1];
        }
        // The lifted value goes back before the failure is returned. Leaving earlier would lose it
        // and keep a neighbour twice, with two slots owning the same data.
        values[j] = moving;
        if (failure != 0) return failure;
    }
    return 0;
}

// Merges the sorted runs values[low, middle) and values[middle, high),
// taking from the left run on ties so equal values keep their order. The
// merge goes through `scratch` and is copied back only when complete, so a
// failure leaves the values as they were.
int MergeRuns(RValue* values, RValue* scratch, int32_t low, int32_t middle, int32_t high, void* context,
              JSSortComparator comparator)
{
    // Runs already in order (all-equal or sorted input) need one comparison.
    const int boundary = comparator(context, values[middle - 1], values[middle]);
    if (IsSortFailure(boundary)) return boundary;
    // The last of the left run is not above the first of the right, so the two are in order as
    // they stand.
    if (boundary <= 0) return 0;
    int32_t left = low, right = middle, out = low;
    while (left < middle && right < high) {
        const int order = comparator(context, values[left], values[right]);
        if (IsSortFailure(order)) return order;
        scratch[out++] = order > 0 ? values[right++] : values[left++];
    }
    // At least one run is used up by now, so one of the two copies moves nothing and the other
    // appends the sorted rest.
    std::copy(values + left, values + middle, scratch + out);
    out += middle - left;
    std::copy(values + right, values + high, scratch + out);
    std::copy(scratch + low, scratch + high, values + low);
    return 0;
}

} // namespace

int JS_SortValues(RValue* values, int32_t low, int32_t high, void* context, JSSortComparator comparator)
{
    if (high <= low) return 0;
    // `high` is the index of the last value, inclusive, while the helpers take an end that is one
    // past it.
    const int32_t end = high + 1;
    for (int32_t run = low; run < end; run += kInsertionRun)
        if (const int code = InsertionSort(values, run, std::min(run + kInsertionRun, end), context, comparator)) return code;
    if (end - low <= kInsertionRun) return 0;
    // Sized to `end` and not to the number of values, so that scratch uses the same indices as
    // `values`.
    std::vector<RValue> scratch(static_cast<size_t>(end));
    // Sorted runs double in width. With 20 values, the runs 0-7, 8-15 and 16-19 become 0-15 and
    // 16-19 at width 8, then one run at width 16. A last run without a partner waits for a later
    // round.
    for (int32_t width = kInsertionRun; width < end - low; width *= 2) {
        for (int32_t start = low; start + width < end; start += 2 * width) {
            const int32_t middle = start + width;
            // Worked out in 64 bits, since start plus twice the width could pass the int32_t range
            // before it is cut to the end.
            const auto stop = static_cast<int32_t>(std::min<int64_t>(int64_t{start} + 2 * width, end));
            if (const int code = MergeRuns(values, scratch.data(), start, middle, stop, context, comparator)) return code;
        }
    }
    return 0;
}

int JS_SortCompareWithFunction(void* context, RValue& a, RValue& b)
{
    const RValue& function = *static_cast<const RValue*>(context);
    if (!JS_IsObject(function)) return JS_SORT_NOT_CONVERTIBLE;
    // The function receives copies, and these are freed right after the call whether it threw or
    // not.
    RValue pair[2];
    JS_CopyValue(pair[0], a);
    JS_CopyValue(pair[1], b);
    RValue result;
    ValueMakeUndefined(result);
    const int code = JS_Call(nullptr, result, function.pObj, 2, pair);
    ValueFree(pair[0]);
    ValueFree(pair[1]);
    if (code == JS_UNWINDING) {
        ValueFree(result);
        return JS_SORT_UNWINDING;
    }
    RValue number;
    ValueMakeReal(number, 0);
    const int converted = F_JS_ToNumber(number, result);
    ValueFree(result);
    if (converted != JS_DONE) return JS_SortFailureCode(converted);
    // The fraction is cut off before the sign is read: 0.5 counts as equal and -1.5 as less. A
    // function that returns nothing gives NaN, which is neither above nor below 0 and so also
    // counts as equal.
    const double whole = std::trunc(number.val);
    return whole < 0 ? -1 : whole > 0 ? 1 : 0;
}

int JS_SortCompareDefault(void*, RValue& a, RValue& b)
{
    // Undefined sorts after everything else and is not turned into text. The rest compare as text
    // byte by byte, so 10 comes before 9.
    if (ValueKind(a) == VALUE_UNDEFINED) return ValueKind(b) == VALUE_UNDEFINED ? 0 : 1;
    if (ValueKind(b) == VALUE_UNDEFINED) return -1;
    RValue x, y;
    ValueMakeUndefined(x);
    ValueMakeUndefined(y);
    int code = F_JS_ToString(x, a);
    if (code == JS_DONE) code = F_JS_ToString(y, b);
    int order = JS_SortFailureCode(code);
    if (code == JS_DONE) {
        const int c = std::strcmp(ValueStringText(x) ? ValueStringText(x) : "", ValueStringText(y) ? ValueStringText(y) : "");
        order = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    ValueFree(x);
    ValueFree(y);
    return order;
}

void JS_JsonStringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 1 || !JS_IsObject(args[0])) {
        JS_RaiseTypeError("JSON.stringify expects an object");
        return;
    }
    KWObjectBase* object = args[0].pObj;
    bool routineFound = false;
    const auto routine =
        reinterpret_cast<JSGetOwnPropertyRoutine>(JS_FindInternalRoutine(object, JSName::kGetOwnProperty, &routineFound));
    std::string text = "{";
    const auto write = [&text](const char* name, const RValue& value) {
        // The text starts as the opening brace alone, so a size above 1 means a member has been
        // written and a comma is due.
        if (text.size() > 1) text += ',';
        JS_JsonAppendString(text, name);
        text += ':';
        JS_JsonAppendValue(text, value);
    };
    if (!MayRepeatNames(object) && routineFound && routine == JS_DefaultGetOwnProperty) {
        // Without slots and elements the walk lists named entries only, and
        // the default routine reads each name's entry: the walk's own value.
        WalkAhead entries(object->m_properties);
        while (const VariableListNode* node = entries.Next()) {
            const char* name = ValueStringText(node->key);
            // The direct walk must pass over the same entries as the for-in walk would, so it
            // applies that iterator's own test.
            if (!ForInIterator::Lists(name != nullptr ? name : "", node->value, VALUE_FLAG_ENUMERABLE, false)) continue;
            if (name != nullptr) {
                write(name, node->value);
                continue;
            }
            // A key that is no name is listed as "" and read by that name.
            RValue value;
            JS_MakeUnset(value);
            PropertyValue(object, routine, routineFound, value, "");
            write("", value);
            ValueFree(value);
        }
    } else {
        // Members in walking order; a name met again keeps its first place
        // and takes the later value, as in a json-c object.
        std::vector<std::pair<std::string, RValue>> members;
        // Maps each name to its index in `members`. Names a, b, a with values 1, 2, 3 give
        // {"a":3,"b":2}: a keeps the first place and takes the last value.
        std::unordered_map<std::string, size_t> places;
        ForInIterator iterator;
        iterator.Init(object, VALUE_FLAG_ENUMERABLE);
        RValue name, value;
        ValueMakeUndefined(name);
        JS_MakeUnset(value);
        while (iterator.GetNext(name)) {
            const char* key = ValueStringText(name) != nullptr ? ValueStringText(name) : "";
            PropertyValue(object, routine, routineFound, value, key);
            if (const auto [place, added] = places.try_emplace(key, members.size()); added) {
                members.emplace_back(key, value);
                // The list now owns the value, so it is unset here to keep the free below from
                // releasing it.
                JS_MakeUnset(value);
            } else {
                // The swap brings the earlier value out, and the free below then releases it.
                std::swap(members[place->second].second, value);
            }
            ValueFree(value);
            JS_MakeUnset(value);
            ValueFree(name);
        }
        for (auto& [key, held] : members) {
            write(key.c_str(), held);
            ValueFree(held);
        }
    }
    text += '}';
    // The old result is released once the text is complete. The string record is then filled and
    // attached directly, and the extra byte in the copy is the terminator.
    ValueRelease(result);
    StringRecord* record = StringRecordAlloc(static_cast<int32_t>(text.size()));
    std::memcpy(record->text, text.c_str(), text.size() + 1);
    result.pString = record;
    result.flags = 0;
    result.kind = VALUE_STRING;
}

// Anything but a JSON object, null included, gives an empty object. Nested objects are built by
// calling this again, so the depth of the calls follows that of the JSON.
void JS_ObjectFromJson(json_object* json, RValue& out)
{
    KWObjectBase* object = JS_NewPlainObject();
    if (json != nullptr && json_object_get_type(json) == json_type_object) {
        json_object_object_foreach(json, key, member) {
            RValue v;
            switch (json_object_get_type(member)) {
            case json_type_boolean: ValueMakeReal(v, json_object_get_boolean(member) ? 1 : 0); break;
            case json_type_double:
            // Integers pass through a double, so those beyond 2^53 can lose their last digits.
            case json_type_int: ValueMakeReal(v, json_object_get_double(member)); break;
            case json_type_string: ValueMakeString(v, json_object_get_string(member)); break;
            // The nested call releases its out value first, so `v` must hold a valid value
            // beforehand.
            case json_type_object: ValueMakeUndefined(v); JS_ObjectFromJson(member, v); break;
            default: ValueMakeReal(v, 0); break; // arrays and null
            }
            v.flags = JS_ATTRIBUTES_ALL;
            JS_Object_DefineOwnProperty(object, key, v, false);
            ValueFree(v);
        }
    }
    ValueRelease(out);
    ValueMakeObjectPointer(out, object);
}
