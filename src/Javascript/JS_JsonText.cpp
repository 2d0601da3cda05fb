/*
 * Turns JSON text into script values in one forward pass, and writes single script values back as
 * JSON text. Reader moves a cursor from m_at to m_end: ReadObject and ReadValue call each other
 * for nested members, SkipArray checks arrays through the same ReadValue with `build` false, and
 * ReadString and ReadNumber read the leaves. A false answer from one of them ends the whole read,
 * so the cursor is never put back and the caller's value stays untouched. The append functions
 * share no state with the reader and only add to the end of the string they are given.
 */
#include "Javascript/JS_JsonText.h"

#include "Code/Code_Object.h"
#include "Code/Code_VariableList.h"
#include "Javascript/JS_Object.h"
#include "Javascript/JS_Text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The most digits of an integer read through int64 (json-c's integer type).
constexpr int kMaxIntegerDigits = 18;

// The -1 marks a character that is no hex digit; ReadHex4 tests for it before its cast to
// unsigned.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Overwrites `out` without releasing what it held, so `out` must own nothing. ReadValue meets this
// because a member's value starts as the real 0.
void MakeString(RValue& out, const std::string& text)
{
    StringRecord* record = StringRecordAlloc(static_cast<int32_t>(text.size()));
    std::memcpy(record->text, text.data(), text.size());
    // The terminator goes one past the size asked for, so StringRecordAlloc must leave room for it
    // beyond that length.
    record->text[text.size()] = '\0';
    out.pString = record;
    out.flags = 0;
    out.kind = VALUE_STRING;
}

// One pass over the text. Every Read... answers false for a text the reader
// leaves to json-c; `build` false only checks a value (array elements, whose
// array converts to 0).
class Reader {
public:
    Reader(const char* text, size_t length) : m_at(text), m_end(text + length) {}

    bool ReadTop(RValue& out)
    {
        SkipSpace();
        if (!Peek('{') || !ReadObject(out, 1, true)) return false;
        SkipSpace();
        return m_at == m_end;
    }

private:
    const char* m_at;
    const char* m_end;
    // Scratch buffers reused from string to string. A nested object overwrites m_key, so a name
    // must be entered in its object before the member's value is read.
    std::string m_key, m_text;

    bool Peek(char c) const { return m_at < m_end && *m_at == c; }

    void SkipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t')) ++m_at;
    }

    // Looks only at the word itself. In "truex" the cursor stops at the x, and the caller then
    // refuses the text because neither a comma nor a closing bracket follows.
    bool Literal(const char* word)
    {
        const size_t n = std::strlen(word);
        if (static_cast<size_t>(m_end - m_at) < n || std::memcmp(m_at, word, n) != 0) return false;
        m_at += n;
        return true;
    }

    // Needs the cursor on '{', which is skipped unchecked. Each round of the loop wants a name
    // first, so a trailing comma as in {"a":1,} is refused at the next Peek.
    bool ReadObject(RValue& out, int depth, bool build)
    {
        // Objects and arrays share one depth, counted from 1 at the top, which bounds the
        // recursion: 32 levels pass and the 33rd is refused.
        if (depth > JS_JSON_FAST_DEPTH) return false;
        ++m_at; // '{'
        KWObjectBase* object = build ? JS_NewPlainObject() : nullptr;
        if (build) ValueMakeObjectPointer(out, object);
        SkipSpace();
        if (Peek('}')) {
            ++m_at;
            return true;
        }
        for (;;) {
            if (!Peek('"') || !ReadString(m_key)) return false;
            SkipSpace();
            if (!Peek(':')) return false;
            ++m_at;
            SkipSpace();
            RValue* cell = nullptr;
            if (build) {
                // json-c keeps one member per name, and the conversion's
                // define would meet the new object's internal entries.
                bool added = false;
                VariableListNode* node = object->m_properties->FindOrAddName(m_key.c_str(), added);
                // Refuses a repeated name, as in {"a":1,"a":2}. When only checking, no names are
                // entered and repeats pass, which changes nothing because the enclosing array
                // becomes 0 either way.
                if (!added) return false;
                cell = &node->value;
            }
            RValue value;
            // A start value that owns nothing, so that the failure path can free it however far
            // ReadValue got.
            ValueMakeReal(value, 0);
            if (!ReadValue(value, depth, build)) {
                ValueFree(value);
                return false;
            }
            // The cell takes the value over, so the local one is not freed on this path.
            if (cell != nullptr) {
                *cell = value;
                // Set after the assignment, so that the member ends with these flags whatever the
                // value carried.
                cell->flags = JS_ATTRIBUTES_ALL;
            }
            SkipSpace();
            if (Peek('}')) {
                ++m_at;
                return true;
            }
            if (!Peek(',')) return false;
            ++m_at;
            SkipSpace();
        }
    }

    bool SkipArray(int depth)
    {
        if (depth > JS_JSON_FAST_DEPTH) return false;
        ++m_at; // '['
        SkipSpace();
        if (Peek(']')) {
            ++m_at;
            return true;
        }
        for (;;) {
            // With `build` false ReadValue puts nothing in here, so no path has to free it.
            RValue ignored;
            ValueMakeUndefined(ignored);
            if (!ReadValue(ignored, depth, false)) return false;
            SkipSpace();
            if (Peek(']')) {
                ++m_at;
                return true;
            }
            if (!Peek(',')) return false;
            ++m_at;
            SkipSpace();
        }
    }

    // A member value as the conversion gives it: true 1, false, null and
    // arrays 0, numbers reals, strings, objects.
    bool ReadValue(RValue& out, int depth, bool build)
    {
        if (m_at >= m_end) return false;
        switch (*m_at) {
        case '{': return ReadObject(out, depth + 1, build);
        case '[':
            // The 0 stands for the whole array. The elements are still read, because a malformed
            // one must refuse the text.
            if (build) ValueMakeReal(out, 0);
            return SkipArray(depth + 1);
        case '"':
            if (!ReadString(m_text)) return false;
            if (build) MakeString(out, m_text);
            return true;
        case 't':
            if (build) ValueMakeReal(out, 1);
            return Literal("true");
        case 'f':
            if (build) ValueMakeReal(out, 0);
            return Literal("false");
        case 'n':
            if (build) ValueMakeReal(out, 0);
            return Literal("null");
        default: {
            double number = 0;
            if (!ReadNumber(number)) return false;
            if (build) ValueMakeReal(out, number);
            return true;
        }
        }
    }

    bool ReadNumber(double& out)
    {
        const char* start = m_at;
        const char* p = m_at;
        const bool negative = p < m_end && *p == '-';
        if (negative) ++p;
        const char* digits = p;
        while (p < m_end && *p >= '0' && *p <= '9') ++p;
        const ptrdiff_t count = p - digits;
        // Wants at least one digit and no leading zero: "0" and "0.5" pass, "-" and "01" do not.
        if (count == 0 || (count > 1 && *digits == '0')) return false;
        bool whole = true;
        if (p < m_end && *p == '.') {
            whole = false;
            const char* fraction = ++p;
            while (p < m_end && *p >= '0' && *p <= '9') ++p;
            if (p == fraction) return false;
        }
        if (p < m_end && (*p == 'e' || *p == 'E')) {
            whole = false;
            ++p;
            if (p < m_end && (*p == '+' || *p == '-')) ++p;
            const char* exponent = p;
            while (p < m_end && *p >= '0' && *p <= '9') ++p;
            if (p == exponent) return false;
        }
        m_at = p;
        if (whole) {
            // json-c keeps an int64 and converts it; "-0" is the integer 0.
            if (count > kMaxIntegerDigits) return false;
            // Eighteen digits stay below 10^18, well inside int64, so neither the sum nor its
            // negation can overflow.
            int64_t value = 0;
            for (const char* d = digits; d < p; ++d) value = value * 10 + (*d - '0');
            out = static_cast<double>(negative ? -value : value);
            return true;
        }
        const auto [end, error] = std::from_chars(start, p, out);
        // from_chars reports a value out of range, such as 1e400, as an error, and that text is
        // refused too.
        return error == std::errc() && end == p && std::isfinite(out);
    }

    // A string in double quotes into `into`, escapes decoded.
    bool ReadString(std::string& into)
    {
        into.clear();
        ++m_at; // '"'
        for (;;) {
            // Ordinary bytes are copied in whole runs. The cast to unsigned keeps bytes from 0x80
            // up, as in UTF-8, from counting as control characters where char is signed.
            const char* run = m_at;
            while (m_at < m_end && *m_at != '"' && *m_at != '\\' && static_cast<unsigned char>(*m_at) >= 0x20) ++m_at;
            into.append(run, static_cast<size_t>(m_at - run));
            if (m_at >= m_end || static_cast<unsigned char>(*m_at) < 0x20) return false;
            // The character stepped over is either the closing quote or a backslash, whose escape
            // letter comes next.
            if (*m_at++ == '"') return true;
            if (m_at >= m_end) return false;
            switch (*m_at++) {
            case '"': into += '"'; break;
            case '\\': into += '\\'; break;
            case '/': into += '/'; break;
            case 'b': into += '\b'; break;
            case 'f': into += '\f'; break;
            case 'n': into += '\n'; break;
            case 'r': into += '\r'; break;
            case 't': into += '\t'; break;
            case 'u': {
                uint32_t code = 0;
                // A zero would cut a name short at c_str(), and a low surrogate cannot come first
                // in a pair.
                if (!ReadHex4(code) || code == 0 || (code >= 0xDC00 && code <= 0xDFFF)) return false;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    uint32_t low = 0;
                    if (!Literal("\\u") || !ReadHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    // Joins the two halves of a pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200
                    // = 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                JS_AppendUtf8(into, code);
                break;
            }
            default: return false;
            }
        }
    }

    // Shifts four digits into `code`, which the caller must set to 0 first: 00e9 gives 14 * 16 + 9
    // = 233.
    bool ReadHex4(uint32_t& code)
    {
        if (m_end - m_at < 4) return false;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexDigit(*m_at++);
            if (digit < 0) return false;
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }
};

void AppendNumber(std::string& out, double d)
{
    char text[40];
    char* end;
    // Below 9e15 a whole double fits int64 exactly, and -0.0 comes out as 0. The cast needs a
    // finite number, which the caller has checked.
    if (d == std::trunc(d) && std::fabs(d) < 9e15) {
        end = std::to_chars(text, text + sizeof text, static_cast<int64_t>(d)).ptr;
    } else {
        // 0.1 gives 0.10000000000000001. 1e16 gives bare digits and gets ".0" below, while 1e17
        // gives 1e+17, where the 'e' already marks it as no integer.
        end = std::to_chars(text, text + sizeof text, d, std::chars_format::general, 17).ptr;
        if (std::memchr(text, '.', static_cast<size_t>(end - text)) == nullptr &&
            std::memchr(text, 'e', static_cast<size_t>(end - text)) == nullptr) {
            *end++ = '.';
            *end++ = '0';
        }
    }
    out.append(text, static_cast<size_t>(end - text));
}

} // namespace

bool JS_JsonReadObject(const char* text, size_t length, RValue& out)
{
    Reader reader(text, length);
    // Read into a local first, so that `out` is released only once the whole text has been
    // accepted.
    RValue object;
    ValueMakeUndefined(object);
    if (!reader.ReadTop(object)) return false;
    ValueRelease(out);
    out = object;
    return true;
}

void JS_JsonAppendString(std::string& out, const char* text)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    // The zero byte is below 0x20 and so stops the run as well; `text` must be terminated and not
    // null.
    for (const char* p = text;; ) {
        const char* run = p;
        while (static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\' && *p != '/') ++p;
        out.append(run, static_cast<size_t>(p - run));
        const char c = *p++;
        switch (c) {
        case '\0': out += '"'; return;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
            break;
        }
    }
}

void JS_JsonAppendValue(std::string& out, const RValue& value)
{
    switch (ValueKind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64: {
        // All three number kinds go through double, so a large int64 is rounded: 9007199254740993
        // is written as 9007199254740992.0.
        const double d = ValueKind(value) == VALUE_INT32   ? value.v32
                         : ValueKind(value) == VALUE_INT64 ? static_cast<double>(value.v64)
                                                           : value.val;
        if (std::isfinite(d)) AppendNumber(out, d);
        else out += "null";
        return;
    }
    case VALUE_BOOL: out += value.val != 0 ? "true" : "false"; return;
    // An undefined member is written as an empty object, as the engine's
    // value-to-JSON conversion gives it.
    case VALUE_UNDEFINED: out += "{}"; return;
    case VALUE_STRING: {
        const char* text = ValueStringText(value);
        JS_JsonAppendString(out, text != nullptr ? text : "");
        return;
    }
    default: out += "null"; return;
    }
}
