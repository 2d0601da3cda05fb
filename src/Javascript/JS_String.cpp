/*
 * Implements script strings: the wrapper objects with their character properties, the text methods
 * of the prototype, and String as a function and a constructor. A typical method converts its this
 * and then its arguments to UTF-8 text, computes, and writes the result last; a failed conversion
 * returns early with the exception raised and the result untouched. Methods that take positions
 * build a UTF-16 view, since scripts count in UTF-16 units, while concat, replace and split work
 * on the UTF-8 bytes. JS_SetupString needs Object.prototype and the global object in place, and it
 * publishes the prototype that JS_NewStringObject gives to new wrappers.
 */
#include "Javascript/JS_String.h"

#include "Code/Code_VariableList.h"
#include "Javascript/JS_Array.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Environment.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Function.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_Text.h"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

KWObjectBase* This(CInstance* self)
{
    return reinterpret_cast<KWObjectBase*>(self);
}

// The text goes through c_str, so it ends at the first zero byte. CharAt relies on this to turn
// unit 0 into an empty string.
void SetResultText(RValue& result, const std::string& text)
{
    ValueRelease(result);
    ValueMakeString(result, text.c_str());
}

void SetResultReal(RValue& result, double value)
{
    ValueRelease(result);
    ValueMakeReal(result, value);
}

// The text of a value; false after a TypeError "NoMessage" (or while an
// exception raised by the conversion unwinds).
bool TextOf(RValue& value, std::string& text)
{
    RValue out;
    ValueMakeUndefined(out);
    const int code = F_JS_ToString(out, value);
    if (code == JS_DONE) text = ValueStringText(out) != nullptr ? ValueStringText(out) : "";
    ValueFree(out);
    // Raised after `out` has been freed, and only for a refusal; when the conversion threw, its
    // own exception is already on the way.
    if (code == JS_REFUSED) JS_RaiseTypeError("NoMessage");
    // A conversion can report success while an exception is pending, so both are tested. Callers
    // can treat false as "return at once".
    return code == JS_DONE && !JS_Unwinding();
}

// The this string of every member but toString and valueOf.
bool ThisText(CInstance* self, std::string& text)
{
    // A null this is converted as undefined. Any other this goes through the general conversion,
    // so the methods also work when borrowed by an object that is not a String, and that object's
    // toString may run script code.
    RValue object;
    if (This(self) != nullptr) ValueMakeObjectPointer(object, This(self));
    else ValueMakeUndefined(object);
    return TextOf(object, text);
}

// A missing argument is converted exactly like an explicit undefined, so "abc".indexOf() searches
// for the text "undefined", as ECMAScript has it.
bool ArgText(int argc, RValue* args, int i, std::string& text)
{
    RValue undefined;
    ValueMakeUndefined(undefined);
    return TextOf(i < argc ? args[i] : undefined, text);
}

// Stays a double so that infinities and values beyond 32 bits survive until the caller has bounded
// them; a cast to int32_t here would be undefined for them.
double ArgInteger(int argc, RValue* args, int i)
{
    RValue undefined;
    ValueMakeUndefined(undefined);
    return JS_ToInteger(i < argc ? args[i] : undefined);
}

// Tells "no end given" from an end of 0: slice(1) and slice(1, undefined) run to the end of the
// text, slice(1, 0) is empty.
bool ArgUndefined(int argc, RValue* args, int i)
{
    return i >= argc || ValueKind(args[i]) == VALUE_UNDEFINED;
}

// A position clamped to 0..length.
int32_t Clamp(double position, int32_t length)
{
    // Clamping happens in double and the cast comes last, so the cast is in range: with length 5,
    // 1e10 gives 5 and -3 gives 0. The position must not be NaN, which std::clamp would pass
    // through.
    return static_cast<int32_t>(std::clamp(position, 0.0, static_cast<double>(length)));
}

// The UTF-16 units of a text as a view.
struct Units {
    // Owned by this struct and deleted with it, which covers the early returns of the methods.
    // Copying is disabled because two owners would delete the same view.
    C_UTF16String* view;
    explicit Units(const std::string& text) : view(new C_UTF16String(text.c_str())) {}
    ~Units() { delete view; }
    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;
};

// Serves both toString and valueOf. Unlike the other methods it does not convert its this: only a
// String wrapper with a text in its own "[[PrimitiveValue]]" is accepted, and anything else is a
// TypeError. Using ThisText here could call toString again on the same object.
void ToStringRoutine(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    KWObjectBase* object = This(self);
    const RValue* primitive = object != nullptr && JS_HasClass(object, "String") ? JS_OwnValue(object, "[[PrimitiveValue]]") : nullptr;
    if (primitive == nullptr || ValueKind(*primitive) != VALUE_STRING) {
        JS_RaiseTypeError("NoMessage");
        return;
    }
    SetResultText(result, ValueStringText(*primitive) != nullptr ? ValueStringText(*primitive) : "");
}

void CharAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!ThisText(self, s)) return;
    RValue text, unit;
    ValueMakeString(text, s.c_str());
    const double position = ArgInteger(argc, args, 0);
    // The bound is tested on the double, before the cast. A negative position gives unit 0, which
    // JS_String_FromCharCode turns into an empty string.
    ValueMakeReal(unit, position >= 0 && position < 2147483647.0 ? JS_StringCharCodeAt(text, static_cast<int32_t>(position)) : 0);
    ValueFree(text);
    JS_String_FromCharCode(result, nullptr, nullptr, 1, &unit);
}

// Reads the unit as CharAt does but returns its number: "A" at position 0 gives 65.
void CharCodeAt(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!ThisText(self, s)) return;
    RValue text;
    ValueMakeString(text, s.c_str());
    const double position = ArgInteger(argc, args, 0);
    SetResultReal(result, position >= 0 && position < 2147483647.0 ? JS_StringCharCodeAt(text, static_cast<int32_t>(position)) : 0);
    ValueFree(text);
}

// Arguments are converted from left to right, and the result is set only when the last one has
// succeeded. Without arguments the text of the this comes back.
void Concat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, piece;
    if (!ThisText(self, s)) return;
    for (int i = 0; i < argc; ++i) {
        if (!ArgText(argc, args, i, piece)) return;
        s += piece;
    }
    SetResultText(result, s);
}

void IndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, t;
    if (!ThisText(self, s) || !ArgText(argc, args, 0, t)) return;
    const Units text(s), needle(t);
    // A start before the text counts as 0 and one past the end as the length. The clamped value
    // and the answer are both in UTF-16 units, the same unit as the view's count.
    const int32_t start = argc > 1 ? Clamp(ArgInteger(argc, args, 1), text.view->count) : 0;
    SetResultReal(result, text.view->IndexOf(*needle.view, start));
}

void LastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, t;
    if (!ThisText(self, s) || !ArgText(argc, args, 0, t)) return;
    const Units text(s), needle(t);
    const int32_t length = text.view->count, size = needle.view->count;
    const double position = argc > 1 ? ArgInteger(argc, args, 1) : length;
    double found = -1;
    // The size test keeps length - size from being negative; a needle longer than the text gives
    // -1 without a comparison.
    if (position >= 0 && size <= length) {
        // Begins at the last place where the needle still fits and walks down, so the first hit is
        // the rightmost one. For "abcabc" and "bc", length 6 and size 2 start k at 4, where it
        // matches at once. The minimum is taken in double, which keeps a huge position from
        // overflowing the cast.
        for (int32_t k = static_cast<int32_t>(std::min<double>(position, length - size)); k >= 0 && found < 0; --k)
            if (std::equal(needle.view->units, needle.view->units + size, text.view->units + k)) found = k;
    }
    SetResultReal(result, found);
}

void LocaleCompare(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, that;
    if (!ThisText(self, s) || !ArgText(argc, args, 0, that)) return;
    // Compares UTF-8 bytes, which gives code point order and takes no account of the locale: "a"
    // (97) sorts after "B" (66). Only the sign of strcmp is defined, hence the reduction to -1, 0
    // or 1.
    const int order = std::strcmp(s.c_str(), that.c_str());
    SetResultReal(result, order < 0 ? -1 : order > 0 ? 1 : 0);
}

// The replacement text with its "$" patterns expanded.
std::string ExpandReplacement(const std::string& r, const std::string& search, const std::string& before, const std::string& after)
{
    std::string out;
    for (size_t i = 0; i < r.size(); ++i) {
        // A "$" as the last character has nothing to combine with and is copied as it stands.
        if (r[i] != '$' || i + 1 == r.size()) {
            out += r[i];
            continue;
        }
        // Takes the character after the "$" as well, so that in "$$&" the second "$" is used up
        // and the result is "$&". With search "b" found in "abc", "[$&]" gives "[b]" and "$`"
        // gives "a". Pairs such as "$1" stay unchanged, since a plain text search has no groups.
        const char next = r[++i];
        if (next == '$') out += '$';
        else if (next == '&') out += search;
        else if (next == '`') out += before;
        else if (next == '\'') out += after;
        else out.append({'$', next});
    }
    return out;
}

// The whole result is kept however long it grows (no fixed-size buffer).
void Replace(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, search;
    if (!ThisText(self, s) || !ArgText(argc, args, 0, search)) return;
    // Only the first occurrence is replaced, and the search is plain text. An empty search text is
    // found at 0, so the replacement goes in front.
    const size_t at = s.find(search);
    // Without a match the second argument is neither converted nor called, so it has no side
    // effects.
    if (at == std::string::npos) {
        SetResultText(result, s);
        return;
    }
    const std::string before = s.substr(0, at), after = s.substr(at + search.size());
    std::string replacement;
    // A function gets the match, its position and the whole text. What it returns is inserted as
    // it is, without "$" patterns; those are expanded only in a replacement given as a value.
    if (argc > 1 && JS_IsCallable(args[1])) {
        RValue call[3], answer;
        ValueMakeString(call[0], search.c_str());
        ValueMakeReal(call[1], static_cast<double>(at));
        ValueMakeString(call[2], s.c_str());
        ValueMakeUndefined(answer);
        const bool done = JS_Call(This(self), answer, args[1].pObj, 3, call) == JS_DONE;
        // TextOf runs only when the call succeeded. The values are freed before the return below,
        // so a throwing callback takes the same cleanup path.
        const bool converted = done && TextOf(answer, replacement);
        ValueFree(call[0]);
        ValueFree(call[2]);
        ValueFree(answer);
        if (!converted) return;
    } else {
        if (!ArgText(argc, args, 1, replacement)) return;
        replacement = ExpandReplacement(replacement, search, before, after);
    }
    SetResultText(result, before + replacement + after);
}

void Slice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!ThisText(self, s)) return;
    const Units text(s);
    const int32_t length = text.view->count;
    // Negative positions count from the end: for "hello", slice(-3, -1) becomes 2 and 4 and gives
    // "ll". A value still negative after adding the length, such as -9 + 5, is clamped to 0.
    const auto relative = [length](double v) { return v < 0 ? Clamp(length + v, length) : Clamp(v, length); };
    const int32_t from = relative(ArgInteger(argc, args, 0));
    const int32_t to = ArgUndefined(argc, args, 1) ? length : relative(ArgInteger(argc, args, 1));
    ValueRelease(result);
    // When the end lies before the start, the count becomes 0 and the result is empty; unlike
    // Substring, nothing is swapped.
    text.view->ToUtf8Value(result, from, std::max(to - from, 0));
}

void Substring(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s;
    if (!ThisText(self, s)) return;
    const Units text(s);
    const int32_t length = text.view->count;
    int32_t from = Clamp(ArgInteger(argc, args, 0), length);
    int32_t to = ArgUndefined(argc, args, 1) ? length : Clamp(ArgInteger(argc, args, 1), length);
    // Reversed bounds are exchanged, so the count below cannot be negative: "hello".substring(4,
    // 1) takes units 1 to 3 and gives "ell". Negative positions have already become 0.
    if (from > to) std::swap(from, to);
    ValueRelease(result);
    text.view->ToUtf8Value(result, from, to - from);
}

void Split(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    std::string s, separator;
    if (!ThisText(self, s)) return;
    // The largest 32-bit unsigned value, which stands for no limit. When one is given, it is
    // converted before the separator, and both conversions may run script code.
    double limit = 4294967295.0;
    if (argc > 1) {
        RValue number;
        ValueMakeUndefined(number);
        if (F_JS_ToUint32(number, args[1]) != JS_DONE) return;
        limit = number.val;
    }
    if (!ArgText(argc, args, 0, separator)) return;
    KWObjectBase* array = JS_MakeArray(0);
    // The first piece the element store refuses (past the most elements an
    // Array may hold) ends the split with its RangeError and no result.
    bool stored = true;
    // Stores at the holder's current slot count, that is, behind the last element. `stored`
    // reflects the latest store only, so no piece may be appended after a refusal.
    const auto append = [array, &stored](const std::string& piece) {
        RValue v;
        ValueMakeString(v, piece.c_str());
        stored = JS_ArrayStore(JS_ElementHolder(array), static_cast<uint32_t>(JS_ElementHolder(array)->m_slotCount), v);
        ValueFree(v);
        return stored;
    };
    // An equality test is enough because the array grows by one element per piece and a limit of 0
    // is handled before the loop.
    const auto full = [array, limit] { return JS_ElementHolder(array)->m_slotCount == limit; };
    // A limit of 0 leaves the array empty.
    if (limit == 0) {
    } else if (argc == 0 || (s.empty() && !separator.empty())) {
        append(s);
    } else if (!s.empty()) {
        // p is the start of the current piece and q the place being tested. "a,b,,c" matches at 1,
        // 3 and 4 and gives "a", "b", "" and, from the tail, "c".
        size_t p = 0;
        for (size_t q = 0; q < s.size();) {
            const size_t e = q + separator.size();
            // e != p rejects a match that would end where the piece starts. With an empty
            // separator this makes q move on first, so "abc" gives "a" and "b" here and "c" as the
            // tail, instead of empty pieces without end.
            if (s.compare(q, separator.size(), separator) == 0 && e <= s.size() && e != p) {
                if (!append(s.substr(p, q - p)) || full()) {
                    // Marks that no tail may follow, either because the limit is reached or
                    // because a store was refused.
                    p = std::string::npos;
                    break;
                }
                p = q = e;
            } else {
                ++q;
            }
        }
        // After a separator at the very end p equals the size, so "a," gives "a" and an empty last
        // piece.
        if (p != std::string::npos) append(s.substr(std::min(p, s.size())));
    }
    if (!stored) return;
    ValueRelease(result);
    ValueMakeObjectPointer(result, array);
}

// Decodes the text, maps one code point to one code point and encodes again; the byte length may
// change, the number of code points does not. The reader's 0 ends the loop.
template <class Map>
void MapCodePoints(RValue& result, CInstance* self, Map map)
{
    std::string s, out;
    if (!ThisText(self, s)) return;
    Utf8Reader reader;
    reader.Init(s.c_str());
    while (const uint32_t codePoint = reader.Next()) JS_AppendUtf8(out, map(codePoint));
    SetResultText(result, out);
}

void ToLowerCase(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    MapCodePoints(result, self, [](uint32_t c) { return static_cast<uint32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))); });
}

// "straße" therefore becomes "STRAßE" and keeps its number of characters.
void ToUpperCase(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    // utf8proc maps U+00DF to U+1E9E, which the Unicode data gives no simple
    // uppercase mapping: it stays as it is.
    MapCodePoints(result, self, [](uint32_t c) {
        return c == 0xDF ? c : static_cast<uint32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
    });
}

bool IsTrimSpace(uint32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0 || c == 0x2028 || c == 0x2029;
}

void Trim(RValue& result, CInstance* self, CInstance*, int, RValue*)
{
    std::string s;
    if (!ThisText(self, s)) return;
    // Decoded first so that a space of several bytes is compared and removed as a whole.
    std::vector<uint32_t> codePoints;
    Utf8Reader reader;
    reader.Init(s.c_str());
    while (const uint32_t codePoint = reader.Next()) codePoints.push_back(codePoint);
    auto first = std::find_if_not(codePoints.begin(), codePoints.end(), IsTrimSpace);
    // The backward search stops at `first`, so a text of spaces alone gives last == first and an
    // empty result. base() points one past the last character kept: in "  a b " first is 2 and
    // last is 5, leaving "a b".
    auto last = std::find_if_not(codePoints.rbegin(), std::make_reverse_iterator(first), IsTrimSpace).base();
    std::string out;
    for (auto c = first; c < last; ++c) JS_AppendUtf8(out, *c);
    SetResultText(result, out);
}

// "[[GetOwnProperty]]" of String objects: the characters by index.
void GetOwnProperty(KWObjectBase* object, RValue& out, const char* name)
{
    // An index name the list has not made yet would hold undefined.
    const bool deferred = object->m_properties != nullptr && object->m_properties->IsDeferredName(name);
    const RValue* own = deferred ? nullptr : JS_OwnValue(object, name);
    // A stored value, such as "length", wins over the characters. Undefined is what an index
    // placeholder holds, so it falls through to the lookup below.
    if (own != nullptr && ValueKind(*own) != VALUE_UNDEFINED) {
        ValueRelease(out);
        JS_CopyValue(out, *own);
        return;
    }
    int64_t index = 0;
    const RValue* primitive = JS_OwnValue(object, "[[PrimitiveValue]]");
    ValueRelease(out);
    JS_MakeUnset(out);
    // Comparing with the printed index accepts only the canonical form: "1" is an index, while
    // "01" has the value 1 but stays an ordinary name. `out` is unset at this point, which reports
    // that there is no such property.
    if (!JS_IsIndexName(name, &index) || std::to_string(index) != name || primitive == nullptr) return;
    const Units text(ValueStringText(*primitive) != nullptr ? ValueStringText(*primitive) : "");
    if (index < text.view->count) {
        RValue unit;
        ValueMakeReal(unit, text.view->units[index]);
        JS_String_FromCharCode(out, nullptr, nullptr, 1, &unit);
        // Characters are enumerable but neither writable nor configurable, because the text of a
        // String object does not change.
        out.flags = VALUE_FLAG_ENUMERABLE;
    } else {
        ValueMakeUndefined(out);
    }
}

// new String(x) makes a wrapper object, and without an argument its text is empty. The object is
// created only after the conversion has succeeded, so a failure leaves `out` as it was.
void Construct(RValue& out, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string text;
    if (argc > 0) {
        RValue converted;
        ValueMakeUndefined(converted);
        const int code = F_JS_ToString(converted, args[0]);
        if (code == JS_DONE) text = ValueStringText(converted) != nullptr ? ValueStringText(converted) : "";
        ValueFree(converted);
        if (code == JS_REFUSED) JS_RaiseTypeError("Could not convert argument to a string in new String");
        if (code != JS_DONE || JS_Unwinding()) return;
    }
    KWObjectBase* object = JS_NewStringObject(text.c_str());
    ValueRelease(out);
    ValueMakeObjectPointer(out, object);
}

// String(x) without new is a plain conversion and returns a text, not a wrapper object.
void Call(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string text;
    if (argc > 0 && !JS_IsUnset(args[0]) && !TextOf(args[0], text)) return;
    SetResultText(result, text);
}

} // namespace

KWObjectBase* JS_NewStringObject(const char* text)
{
    RValue v;
    ValueMakeString(v, text);
    KWObjectBase* object = JS_NewWrapperObject("String", g_jsPrototypes.string, v);
    ValueFree(v);
    // `v` is reused as a number; the comma expression fills it before it is passed on.
    JS_SetInternal(object, "[[Extensible]]", (ValueMakeReal(v, 1), v));
    // An own entry on the wrapper, so it is found before any routine of the same name on a
    // prototype.
    JS_SetInternalPointer(object, "[[GetOwnProperty]]", reinterpret_cast<void*>(GetOwnProperty));
    // One enumerable placeholder per UTF-16 unit ("0", "1", ...) comes
    // before "length"; GetOwnProperty gives their characters. The list
    // makes them only when a walk, a change or a save looks at them.
    ValueMakeReal(v, C_UTF16String::CountUnits(text));
    JS_SetInternal(object, "length", v);
    CVariableList* list = object->m_properties;
    // "length" must already be in the list, because its entry is looked up as the place before
    // which the index names belong. For "abc" the count is 3 and the names are "0", "1" and "2".
    list->DeferIndexNames(static_cast<int32_t>(v.val), JS_ATTRIBUTES_ALL, list->FindByName("length"));
    return object;
}

double JS_ToUint16(RValue& value)
{
    RValue number;
    ValueMakeUndefined(number);
    const double d = F_JS_ToNumber(number, value) == JS_DONE ? number.val : 0;
    ValueFree(number);
    if (!std::isfinite(d)) return 0;
    // Reduces modulo 65536 after cutting the fraction: 65601 gives 65. fmod keeps the sign of its
    // first operand, so -1 stays -1 here and the next line makes it 65535.
    const double m = std::fmod(std::trunc(d), 65536.0);
    return m < 0 ? m + 65536.0 : m;
}

// Also used inside the runtime with a single unit and null instances, by CharAt and by the
// character lookup of String objects.
void JS_String_FromCharCode(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    std::string out;
    for (int i = 0; i < argc; ++i) {
        const uint32_t unit = static_cast<uint32_t>(JS_ToUint16(args[i]));
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < argc) {
            const uint32_t low = static_cast<uint32_t>(JS_ToUint16(args[i + 1]));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins a surrogate pair into one code point, since UTF-8 does not encode the
                // halves separately: 0xD83D and 0xDE00 give 0x10000 + 0x3D * 1024 + 0x200 =
                // 0x1F600. The extra ++i then skips the low half.
                JS_AppendUtf8(out, 0x10000 + (unit - 0xD800) * 1024 + (low - 0xDC00));
                ++i;
            }
            continue; // an unpaired high surrogate is dropped
        }
        JS_AppendUtf8(out, unit);
    }
    SetResultText(result, out.c_str()); // a unit 0 ends the text
}

void JS_SetupString()
{
    RValue text;
    ValueMakeString(text, "");
    // The prototype is a wrapper object itself and inherits from Object.prototype, so
    // g_jsPrototypes.object has to be set before this runs.
    KWObjectBase* prototype = JS_NewWrapperObject("[[String]]", g_jsPrototypes.object, text);
    ValueFree(text);
    RValue v;
    ValueMakeReal(v, 1);
    JS_SetInternal(prototype, "[[Extensible]]", v);
    g_jsPrototypes.string = prototype;
    struct Member {
        const char* name;
        JSNativeRoutine routine;
        double length;
    };
    static constexpr Member members[] = {
        {"toString", ToStringRoutine, 0},   {"valueOf", ToStringRoutine, 0},      {"charAt", CharAt, 1},
        {"charCodeAt", CharCodeAt, 1},      {"concat", Concat, 1},                {"indexOf", IndexOf, 1},
        {"lastIndexOf", LastIndexOf, 1},    {"localeCompare", LocaleCompare, 1},  {"match", JS_Unimplemented, 1},
        {"replace", Replace, 1},            {"search", JS_Unimplemented, 1},      {"slice", Slice, 2},
        {"split", Split, 2},                {"substring", Substring, 2},          {"toLowerCase", ToLowerCase, 0},
        {"toLocaleLowerCase", JS_Unimplemented, 0}, {"toUpperCase", ToUpperCase, 0}, {"toLocaleUpperCase", JS_Unimplemented, 0},
        {"trim", Trim, 0},
    };
    for (const Member& member : members) JS_AddMethod(prototype, member.name, member.routine, member.length);
    ValueMakeReal(v, 0);
    JS_SetInternal(prototype, "length", v);

    // Call serves String(x) and Construct serves new String(x).
    KWObjectBase* constructor = JS_NewNativeFunction(Call, 1, Construct);
    JS_AddMethod(constructor, "fromCharCode", JS_String_FromCharCode, 1, 0);
    // Slot 0 ties instances to this prototype for construction and instance tests; "constructor"
    // below is the way back.
    ValueMakeObjectPointer(*constructor->GetSlot(JS_SLOT_PROTOTYPE), prototype);
    ValueMakeObjectPointer(v, constructor);
    JS_SetInternal(prototype, "constructor", v);
    JS_SetInternal(g_globalObject, "String", v);
}
