/*
 * Converts text between UTF-8 and UTF-16 and supplies small text tools to the object runtime.
 * Utf8Reader turns bytes into code points, Units splits those into 16-bit units, and C_UTF16String
 * keeps the units in its own block for searching and slicing; JS_AppendUtf8 takes a slice back to
 * UTF-8. A code point of 0 marks the end, so decoded units are nonzero. TextBuffer and TextBuilder
 * both assemble NUL-terminated bytes, one in a growing block and one in a fixed block, and hold
 * that block until Release.
 */
#include "Javascript/JS_Text.h"

#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kTextSource = "Files/Javascript/Javascript_Function";

// The built-in variables the `lw` object exposes.
const char* const kLwVariables[] = {
    "application_surface", "argument", "argument0", "argument1", "argument2", "argument3", "argument4", "argument5",
    "argument6", "argument7", "argument8", "argument9", "argument10", "argument11", "argument12", "argument13",
    "argument14", "argument15", "argument_count", "argument_relative", "async_load", "background_alpha",
    "background_blend", "background_color", "background_colour", "background_foreground", "background_height",
    "background_hspeed", "background_htiled", "background_index", "background_showcolor", "background_showcolour",
    "background_visible", "background_vspeed", "background_vtiled", "background_width", "background_x",
    "background_xscale", "background_y", "background_yscale", "browser_height", "browser_width", "caption_health",
    "caption_lives", "caption_score", "current_day", "current_hour", "current_minute", "current_month",
    "current_second", "current_time", "current_weekday", "current_year", "cursor_sprite", "debug_mode", "delta_time",
    "display_aa", "error_last", "error_occurred", "event_action", "event_number", "event_object", "event_type", "fps",
    "fps_real", "game_display_name", "game_id", "game_project_name", "game_save_id", "loomwright_version", "health",
    "iap_data", "instance_count", "instance_id", "keyboard_key", "keyboard_lastchar", "keyboard_lastkey",
    "keyboard_string", "lives", "mouse_button", "mouse_lastbutton", "mouse_x", "mouse_y", "os_browser", "os_device",
    "os_type", "os_version", "pointer_invalid", "pointer_null", "program_directory", "room", "room_caption",
    "room_first", "room_height", "room_last", "room_persistent", "room_speed", "room_width", "score", "secure_mode",
    "show_health", "show_lives", "show_score", "temp_directory", "transition_color", "transition_kind",
    "transition_steps", "undefined", "view_angle", "view_current", "view_enabled", "view_hborder", "view_hport",
    "view_hspeed", "view_hview", "view_object", "view_surface_id", "view_camera", "view_vborder", "view_visible",
    "view_vspeed", "view_wport", "view_wview", "view_xport", "view_xview", "view_yport", "view_yview",
};

// A character's index is its digit value, so this table and the upper-case one must keep the same
// order and length.
const char kLowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kUpperDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The code points of a text as UTF-16 units.
std::vector<uint16_t> Units(const char* text)
{
    std::vector<uint16_t> units;
    Utf8Reader reader;
    reader.Init(text);
    for (uint32_t c; (c = reader.Next()) != 0;) {
        if (c > 0xFFFF) {
            // The low ten bits of 0x10000 are zero, so just the high half needs the subtraction.
            // U+1F600 gives 0xD800 + (0xF600 >> 10) = 0xD83D, then 0xDC00 + 0x200 = 0xDE00.
            units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(c));
        }
    }
    return units;
}

bool IsHigh(uint16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(uint16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool IsSurrogate(uint16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

} // namespace

// Continuation bytes carry six bits each and the lead byte the rest, so 0x20AC becomes E2 82 AC.
// Surrogate values are not singled out: they take the three-byte branch, which is how ToUtf8Value
// writes an unpaired unit.
void JS_AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Null reads as an empty text, so the first Next returns 0. The reader keeps the pointer and
// copies nothing, so the text must outlive it.
void Utf8Reader::Init(const char* text)
{
    start = current = text != nullptr ? text : "";
    length = std::strlen(start);
}

uint32_t Utf8Reader::Next()
{
    const char* end = start + length;
    if (current >= end) return 0;
    const auto lead = static_cast<unsigned char>(*current);
    int extra = 0;
    uint32_t c = lead;
    // The lead byte sets how many bytes follow and gives the top bits. For E2 82 AC, c starts at
    // 2, becomes 0x82 and ends as 0x20AC.
    if (lead >= 0xF0) extra = 3, c = lead & 0x07;
    else if (lead >= 0xE0) extra = 2, c = lead & 0x0F;
    else if (lead >= 0xC0) extra = 1, c = lead & 0x1F;
    // current is still on the lead byte, so the sequence needs extra + 1 bytes: with E2 82 left, 2
    // <= 2 ends the reading, and later calls return 0 too.
    if (end - current <= extra) { // cut short: the text ends here
        current = end;
        return 0;
    }
    ++current;
    for (int i = 0; i < extra; ++i) c = (c << 6) | (static_cast<unsigned char>(*current++) & 0x3F);
    return c;
}

C_UTF16String::C_UTF16String(const char* utf8)
{
    const std::vector<uint16_t> made = Units(utf8);
    count = static_cast<int32_t>(made.size());
    // Asks for at least one unit, so an empty text does not request zero bytes.
    auto* block = static_cast<uint16_t*>(MemoryManager::Alloc(std::max<size_t>(made.size(), 1) * 2, "Platform/MemoryManager", 70, true));
    std::copy(made.begin(), made.end(), block);
    units = block;
}

int32_t C_UTF16String::CountUnits(const char* utf8)
{
    int32_t count = 0;
    Utf8Reader reader;
    reader.Init(utf8);
    // A code point above 0xFFFF counts as two, like the pair Units makes, so the result equals the
    // count of a C_UTF16String of the same text.
    for (uint32_t c; (c = reader.Next()) != 0;) count += c > 0xFFFF ? 2 : 1;
    return count;
}

C_UTF16String::~C_UTF16String()
{
    MemoryManager::Free(const_cast<uint16_t*>(units));
}

int32_t C_UTF16String::IndexOf(const C_UTF16String& needle, int32_t start) const
{
    if (start < 0) start = 0;
    if (needle.count == 0) return std::min(start, count);
    if (start >= count) return -1;
    // The bound keeps the comparison inside the units; a needle longer than what remains skips the
    // loop and gives -1.
    for (int32_t at = start; at + needle.count <= count; ++at)
        if (std::equal(needle.units, needle.units + needle.count, units + at)) return at;
    return -1;
}

// A negative start becomes 0 without shortening the length: start -2 with length 5 gives units 0
// to 4. A high surrogate that ends the range is not joined to the low unit beyond it and is
// written alone.
void C_UTF16String::ToUtf8Value(RValue& result, int32_t start, int32_t length) const
{
    start = std::max(start, 0);
    const int32_t end = std::min(count, start + std::max(length, 0));
    std::string text;
    for (int32_t i = start; i < end; ++i) {
        const uint16_t u = units[i];
        if (IsHigh(u) && i + 1 < end) {
            const uint16_t next = units[i + 1];
            if (IsLow(next)) {
                // Reverses the split in Units: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra increment skips the low half just used.
                JS_AppendUtf8(text, 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
            if (!IsSurrogate(next)) continue; // the high surrogate is dropped, the unit taken next
        }
        JS_AppendUtf8(text, u);
    }
    ValueRelease(result);
    ValueMakeString(result, text.c_str());
}

uint16_t JS_StringCharCodeAt(const RValue& string, int32_t index)
{
    // Each call decodes the whole text, so a loop over many indexes is better served by one
    // C_UTF16String.
    const std::vector<uint16_t> units = Units(ValueStringText(string));
    return index >= 0 && static_cast<size_t>(index) < units.size() ? units[static_cast<size_t>(index)] : 0;
}

// Makes room for n bytes and a NUL behind the used part and returns where to write. The caller
// must advance used itself, and earlier pointers into data are stale once the block has grown.
char* TextBuffer::Reserve(size_t n)
{
    if (size - used < n + 1) {
        size_t grown = size == 0 ? n + n / 2 : size + size / 2;
        // Takes over when growing by half is not enough: with size 9, used 5 and n 12, 13 is below
        // 18, so the block gets 17 + 8 + 1 = 26 bytes.
        if (grown < n + used + 1) grown = (n + used) + (n + used) / 2 + 1;
        auto* block = static_cast<char*>(MemoryManager::Alloc(grown, kTextSource, 118, true));
        if (data != nullptr) std::memcpy(block, data, used + 1);
        MemoryManager::Free(data);
        data = block;
        size = grown;
    }
    return data + used;
}

void TextBuffer::Append(const char* text)
{
    if (text == nullptr) return;
    const size_t n = std::strlen(text);
    // The NUL is copied but not counted in used, so the next append overwrites it. The text must
    // not lie in this buffer, because Reserve may free the old block before the copy.
    std::memcpy(Reserve(n + 1), text, n + 1);
    used += n;
}

void TextBuffer::Release()
{
    MemoryManager::Free(data);
    data = nullptr;
    size = used = 0;
}

// Must run before the first Append, which copies nothing while block is null.
void TextBuilder::Init()
{
    block = static_cast<char*>(MemoryManager::Alloc(TEXT_BUILDER_SIZE, kTextSource, 118, true));
    used = 0;
}

size_t TextBuilder::Append(const char* text)
{
    if (block == nullptr || text == nullptr || used + 1 >= TEXT_BUILDER_SIZE) return 0;
    // One byte stays kept for the NUL. With used at 32760, a 10-byte text is cut to 7, the result
    // is 8 and the next call returns 0. The cut counts bytes, so it can split a UTF-8 sequence.
    const size_t room = TEXT_BUILDER_SIZE - 1 - used;
    const size_t n = std::min(std::strlen(text), room);
    std::memcpy(block + used, text, n);
    used += n;
    block[used] = '\0';
    return n + 1;
}

size_t TextBuilder::AppendChar(char c)
{
    const char text[2] = {c, '\0'};
    return Append(text) != 0 ? 2 : 0;
}

void TextBuilder::Release()
{
    MemoryManager::Free(block);
    block = nullptr;
    used = 0;
}

// Searches the first radix digits of both tables, 36 at most: in radix 16, 'F' gives 15 and 'g'
// gives -1.
int JS_DigitValue(char c, int radix)
{
    for (int i = 0; i < radix && i < 36; ++i)
        if (c == kLowerDigits[i] || c == kUpperDigits[i]) return i;
    return -1;
}

bool JS_IsDigitInRadix(char c, int radix)
{
    return JS_DigitValue(c, radix) >= 0;
}

// The position is a byte offset. For "bc" at 1 in "abcd", 4 is not below 1 + 2, the bytes agree
// and end is 3. An empty pattern matches anywhere up to the text's end.
JSMatch* JS_MatchAt(const char* text, int32_t position, const char* pattern)
{
    const size_t textLength = std::strlen(text), patternLength = std::strlen(pattern);
    if (position < 0 || textLength < static_cast<size_t>(position) + patternLength) return nullptr;
    if (std::memcmp(text + position, pattern, patternLength) != 0) return nullptr;
    return new JSMatch{position + static_cast<int32_t>(patternLength), 0};
}

bool JS_IsExposedBuiltinVariable(const char* name)
{
    for (const char* listed : kLwVariables)
        if (std::strcmp(listed, name) == 0) return true;
    return false;
}

// Tells 0.0 (true) from -0.0 (false), which an ordinary comparison treats as equal.
bool Real_SignBitClear(double value)
{
    return !std::signbit(value);
}
