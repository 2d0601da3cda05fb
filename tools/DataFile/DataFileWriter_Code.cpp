/*
 * Turns a textual bytecode listing into instruction words and writes them out as chunks of a data
 * file. Assemble feeds each source line to Line, which opens entries and records labels, while
 * Instruction encodes one instruction and notes whatever can't be known yet: branch targets, label
 * constants, string texts, and references to variables and functions. Branches and label constants
 * are settled at the end of Assemble; the rest waits for WriteLayout, where positions in the chunk
 * are known. Assemble must therefore succeed before anything is written. The chunk writers work on
 * copies of the code, so the assembled entries keep their unlinked operands.
 */
#include "DataFile/DataFileWriter_Code.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

namespace DataFile {

namespace {

// Bit 30 of the word is 0x40 in the opcode byte, so push (0xC0) and pop (0x45) already carry it
// while add (0x0C) doesn't.
constexpr uint32_t kOperandBit = 0x40000000u;
// These four flags fill the top bits of a variable operand. The low 28 bits stay free for the link
// to the next reference, or for the slot number of an unlisted variable.
constexpr uint32_t kRefNoIndex = 1u << 31;
constexpr uint32_t kRefIsId = 1u << 30;
constexpr uint32_t kRefInWord = 1u << 29;
constexpr uint32_t kRefClearFlag = 1u << 28;
// Scope numbers from this value up are ids rather than scopes: VariableOperand subtracts it and
// sets kRefIsId. WriteLayout adds it to the id of an unlisted instance variable.
constexpr int32_t kSlotBase = 100000;

// Pairs a listing name with the byte that goes into bits 24-31 of the instruction word.
struct Opcode {
    const char* name;
    uint8_t byte;
};
// Listing names; "push" forms with a second name part come first.
const Opcode kOpcodes[] = {
    {"push.l", 0xC1}, {"push.g", 0xC2}, {"push.b", 0xC3}, {"push.i", 0x84}, {"popv", 0x05}, {"conv", 0x07},
    {"mul", 0x08},    {"div", 0x09},    {"rem", 0x0A},    {"mod", 0x0B},    {"add", 0x0C},  {"sub", 0x0D},
    {"and", 0x0E},    {"or", 0x0F},     {"xor", 0x10},    {"neg", 0x11},    {"not", 0x12},  {"shl", 0x13},
    {"shr", 0x14},    {"set", 0x15},    {"pop", 0x45},    {"pushv", 0x80},  {"dup", 0x86},  {"call", 0xD9},
    {"ret", 0x9C},    {"exit", 0x9D},   {"popz", 0x9E},   {"b", 0xB6},      {"bt", 0xB7},   {"bf", 0xB8},
    {"pushenv", 0xBA}, {"popenv", 0xBB}, {"push", 0xC0},  {"break", 0xFF},
};

// The result is the four-bit type code: the position in the list, 8 or 15 for the two special
// suffixes, and -1 for an unknown one, which Instruction turns into an error.
int TypeOfSuffix(const std::string& s)
{
    static const char* const kSuffixes[] = {"d", "f", "i", "l", "b", "v", "s", "ds"};
    for (int t = 0; t < 8; ++t)
        if (s == kSuffixes[t]) return t;
    if (s == "del") return 8; // pop.v.del: a delete
    return s == "e" ? 15 : -1;
}

// Named scopes are negative and end up in the low 16 bits of the word, so self (-1) is stored as
// 0xFFFF. The name "stack" is deliberately handled by VariableOperand instead, since it stores no
// scope in the word.
const std::map<std::string, int32_t>& Scopes()
{
    static const std::map<std::string, int32_t> kScopes = {
        {"self", -1},   {"other", -2}, {"all", -3},   {"noone", -4},   {"global", -5},  {"gs", -6},
        {"local", -7},  {"ls", -8},    {"member", -9}, {"indexed", -10}, {"chain", -11}, {"scopes", -12},
        {"argument", -13}, {"unset", -14},
    };
    return kScopes;
}

// The kind goes into bits 8-11 of a set instruction, so it must fit in four bits. Kinds 1-6 are
// the ones OldWord can turn into an opcode.
const std::map<std::string, int>& Comparisons()
{
    static const std::map<std::string, int> kKinds = {
        {"lt", 1},     {"le", 2},     {"eq", 3},  {"ne", 4},     {"ge", 5},     {"gt", 6},      {"js_lt", 7},  {"js_gt", 8},
        {"js_le", 9},  {"js_ge", 10}, {"in", 11}, {"js_eq", 12}, {"js_ne", 13}, {"js_seq", 14}, {"js_sne", 15},
    };
    return kKinds;
}

// Bytes of an instruction: the word, and the operand its first type sizes
// when bit 30 is set.
size_t InstructionLength(uint32_t word)
{
    static const uint8_t kOperandBytes[16] = {8, 4, 4, 8, 4, 4, 4, 4};
    return 4 + ((word & kOperandBit) ? kOperandBytes[(word >> 16) & 0xF] : 0);
}

// The word in the numbering of version 14 and below: handlers 5-20 were
// 1-16, the six comparisons had an opcode each (17-22), 22-29 were 23-30 and
// the discard shared 31 with the break. The fast pushes (1-4) and the object
// runtime's comparisons have no older form.
bool OldWord(uint32_t word, uint32_t& old)
{
    const uint32_t top = word >> 24, handler = top & 0x1F, flags = top & 0xE0;
    uint32_t low;
    if (handler == 0) {
        low = 0;
    } else if (handler >= 5 && handler <= 20) {
        low = handler - 4;
    } else if (handler == 21) {
        // "set.i.v lt" is 0x15520100: kind 1 gives opcode 17 and the kind byte is cleared, so the
        // old word is 0x11520000.
        const uint32_t kind = (word >> 8) & 0xF;
        if (kind < 1 || kind > 6) return false;
        low = 16 + kind;
        word &= 0xFFFF00FFu; // the comparison's kind is in its opcode
    } else if (handler >= 22 && handler <= 29) {
        low = handler + 1;
    } else if (handler >= 30) {
        low = 31;
    } else {
        return false;
    }
    old = (word & 0x00FFFFFFu) | (flags | low) << 24;
    return true;
}

std::string OldLayoutRefusal(const std::string& entry, size_t at, uint32_t word)
{
    // A very long entry name is cut off by snprintf at the size of this buffer, and the text stays
    // terminated.
    char text[160];
    std::snprintf(text, sizeof text, "the instruction 0x%08x at offset %zu of %s has no form in the version 14 layout",
                  word, at, entry.c_str());
    return text;
}

// Base 0 lets the listing use 0x for hexadecimal, and a leading zero means octal, so "010" is 8.
// Negative numbers are accepted, anything left over after the digits is refused, and callers
// narrow the 64-bit result to their field themselves.
bool ParseInteger(const std::string& text, int64_t& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 0);
    return *end == '\0';
}

// Writes little-endian over four bytes that must already exist; it doesn't grow the vector.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes[at + i]) << (8 * i);
    return v;
}

// Copies the value in the host's byte order. PutU32 and GetU32 work little-endian on the same
// code, so the two agree on a little-endian host.
void Append(std::vector<uint8_t>& bytes, const void* data, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + length);
}

// Splits an instruction line into tokens; a quoted text stays one token
// (with its quotes).
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        } else if (line[i] == ';') {
            break;
        } else if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            // Without a closing quote the token runs to the end of the line. There are no escapes,
            // so a text can't contain a quote.
            const size_t stop = end == std::string::npos ? line.size() : end + 1;
            tokens.push_back(line.substr(i, stop - i));
            i = stop;
        } else {
            size_t j = i;
            while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])) && line[j] != ';') ++j;
            tokens.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return tokens;
}

} // namespace

// Returns false so that callers can fail and return in one statement. Line number 0 marks errors
// found after the last line, when only the entry is known.
bool Assembler::Fail(size_t lineNumber, const std::string& what)
{
    m_error = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
}

bool Assembler::Assemble(const std::string& text)
{
    // Kept because DebugFile embeds the source, and the positions recorded by Line are offsets
    // into it.
    m_text = text;
    size_t position = 0, lineNumber = 1;
    // The <= lets a last line without a newline through, and turns an empty text into one empty
    // line that does nothing.
    while (position <= text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string::npos) end = text.size();
        if (!Line(text.substr(position, end - position), lineNumber, position)) return false;
        position = end + 1;
        ++lineNumber;
    }
    // Labels are resolved only after the last line, so code can refer to a label further down.
    // Labels belong to their entry, and a name defined in another entry isn't found.
    for (Entry& entry : m_entries) {
        for (const auto& [at, label] : entry.labelConstants) {
            auto found = entry.labels.find(label);
            if (found == entry.labels.end()) return Fail(0, "entry " + entry.name + ": no label " + label);
            // A label constant is the byte offset from the start of the entry, unlike a branch,
            // which is relative and counted in words.
            PutU32(entry.code, at, static_cast<uint32_t>(found->second));
        }
        for (const auto& [at, label] : entry.branches) {
            auto found = entry.labels.find(label);
            if (found == entry.labels.end()) return Fail(0, "entry " + entry.name + ": no label " + label);
            // Offsets count from the branch instruction itself. A branch at 8 to a label at 20
            // stores 3; one at 20 back to 8 stores -3, which is 0x7FFFFD in the 23 bits.
            const int32_t offset = (static_cast<int32_t>(found->second) - static_cast<int32_t>(at)) / 4;
            const uint32_t word = GetU32(entry.code, at);
            PutU32(entry.code, at, (word & 0xFF800000u) | (static_cast<uint32_t>(offset) & 0x7FFFFFu));
        }
    }
    return true;
}

// Handles directives first, then an optional label, then the instruction that may follow it on the
// same line.
bool Assembler::Line(const std::string& line, size_t lineNumber, size_t position)
{
    std::vector<std::string> tokens = Tokens(line);
    if (tokens.empty()) return true;
    if (tokens[0] == ".code") {
        if (tokens.size() < 2) return Fail(lineNumber, ".code needs a name");
        // The new entry becomes the last one, and labels and instructions go there until the next
        // .code.
        Entry& entry = m_entries.emplace_back();
        entry.name = tokens[1];
        for (size_t i = 2; i < tokens.size(); ++i) {
            int64_t value = 0;
            const size_t eq = tokens[i].find('=');
            if (eq == std::string::npos || !ParseInteger(tokens[i].substr(eq + 1), value))
                return Fail(lineNumber, "bad field " + tokens[i]);
            const std::string field = tokens[i].substr(0, eq);
            if (field == "locals") entry.locals = static_cast<uint16_t>(value);
            else if (field == "args") entry.args = static_cast<uint16_t>(value);
            else if (field == "start") entry.start = static_cast<uint32_t>(value);
            else return Fail(lineNumber, "unknown field " + field);
        }
        return true;
    }
    // Names must be declared before their first use, because VariableOperand decides whether a
    // name is built in at each reference as it is read.
    if (tokens[0] == ".builtin") {
        m_builtins.insert(m_builtins.end(), tokens.begin() + 1, tokens.end());
        return true;
    }
    if (m_entries.empty()) return Fail(lineNumber, "an instruction before any .code");
    Entry& entry = m_entries.back();
    if (tokens[0].back() == ':') {
        // The label marks the current end of the code, which is where the next instruction will
        // start. A repeated name in the same entry replaces the earlier offset.
        entry.labels[tokens[0].substr(0, tokens[0].size() - 1)] = entry.code.size();
        tokens.erase(tokens.begin());
        if (tokens.empty()) return true;
    }
    const size_t indent = line.find_first_not_of(" \t");
    // Recorded before Instruction appends anything, so the code size is still this instruction's
    // own offset. With a label on the line, the source position is that of the label.
    entry.lines.push_back({static_cast<int32_t>(entry.code.size()), static_cast<int32_t>(position + indent)});
    return Instruction(tokens, lineNumber);
}

// Fills the operand's flags and, unless the scope is "stack", the low half of the word. The low 28
// bits of a named variable remain zero until WriteLayout links its references, for which the
// instruction's offset is noted here.
bool Assembler::VariableOperand(const std::string& text, uint32_t& word, uint32_t& operand, size_t at)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return false;
    const std::string scopeName = text.substr(0, dot);
    std::string name = text.substr(dot + 1);
    operand = 0;
    // A trailing "[]" is dropped from the name, so x and x[] are the same variable; only the flag
    // tells the two accesses apart.
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0) name.resize(name.size() - 2);
    else operand |= kRefNoIndex;

    int32_t scope = -1;
    if (scopeName != "stack") {
        operand |= kRefInWord;
        int64_t number = 0;
        if (auto found = Scopes().find(scopeName); found != Scopes().end()) {
            scope = found->second;
        } else if (ParseInteger(scopeName, number)) {
            scope = static_cast<int32_t>(number);
            // A scope of 100005, for example, is stored as 5 with kRefIsId set.
            if (scope >= kSlotBase) {
                operand |= kRefIsId;
                scope -= kSlotBase;
            }
        } else {
            return false;
        }
        word = (word & 0xFFFF0000u) | (static_cast<uint32_t>(scope) & 0xFFFF);
    }
    if (scopeName == "argument") {
        // argument.<climb>_<index>: the scopes to climb and the argument, no name.
        const size_t split = name.find('_');
        int64_t climb = 0, index = 0;
        if (split == std::string::npos || !ParseInteger(name.substr(0, split), climb) ||
            !ParseInteger(name.substr(split + 1), index))
            return false;
        // "argument.1_2" gives 0x102 in the low bits. Returning here keeps it out of m_variables,
        // so no reference link later overwrites these bits.
        operand |= static_cast<uint32_t>((climb & 0xFF) << 8 | (index & 0xFF));
        return true;
    }
    int32_t kind = -1;
    // A built-in name wins over the scope it is written with. Scopes other than global and local
    // share kind -1, so self.x and other.x are one variable, but global.x is another.
    if (std::find(m_builtins.begin(), m_builtins.end(), name) != m_builtins.end()) kind = -6;
    else if (scopeName == "global") kind = -5;
    else if (scopeName == "local") kind = -7;
    auto [it, added] = m_variables.try_emplace(VariableKey{name, kind});
    // Ids count up from 0 separately for each kind, in order of first appearance. Built-in
    // variables all get -6 and aren't counted.
    if (added) it->second.id = kind == -6 ? -6 : m_kindCounts[kind]++;
    // The entry's index is stored rather than a pointer, which would break when m_entries grows.
    // References are appended in code order, so the distances between them are positive.
    it->second.references.push_back({m_entries.size() - 1, at});
    return true;
}

// Builds the word and its operand bytes separately and appends both at the end, so a line that
// fails adds nothing to the code.
bool Assembler::Instruction(std::vector<std::string> tokens, size_t lineNumber)
{
    Entry& entry = m_entries.back();
    const std::string mnemonic = tokens[0];
    // The opcode: the longest listing name the mnemonic starts with, then type suffixes.
    const Opcode* opcode = nullptr;
    std::vector<std::string> suffixes;
    // The first match wins, so the order of the table matters: "push.l" must be tried before
    // "push". The name has to be followed by a dot or the end, so "popz" isn't taken for "pop".
    for (const Opcode& candidate : kOpcodes) {
        const std::string name = candidate.name;
        if (mnemonic.compare(0, name.size(), name) != 0) continue;
        if (mnemonic.size() != name.size() && mnemonic[name.size()] != '.') continue;
        std::vector<std::string> rest;
        std::stringstream parts(mnemonic.substr(name.size()));
        for (std::string part; std::getline(parts, part, '.');)
            if (!part.empty()) rest.push_back(part);
        // "push.i 5" is push with an int32 operand; "push.i.e 5" the immediate push.
        const bool fusedPush = name.size() == 6 && name.compare(0, 5, "push.") == 0;
        // For "push.i 5" this skips push.i, and the later "push" entry matches with the suffix i.
        // A local variable therefore needs the type spelled out, as in "push.l.v local.x".
        if (fusedPush && rest.empty() && tokens.size() > 1) continue;
        opcode = &candidate;
        suffixes = rest;
        break;
    }
    if (opcode == nullptr) return Fail(lineNumber, "unknown instruction " + mnemonic);
    int types[2] = {0, 0};
    for (size_t i = 0; i < suffixes.size() && i < 2; ++i) {
        types[i] = TypeOfSuffix(suffixes[i]);
        if (types[i] < 0) return Fail(lineNumber, "unknown type ." + suffixes[i]);
    }
    const std::string op = opcode->name;
    const bool branch = op == "b" || op == "bt" || op == "bf" || op == "pushenv" || op == "popenv";
    // The first type goes into bits 16-19 and the second into bits 20-23, so "conv.i.v" is
    // 0x07520000. Suffixes beyond the second are ignored.
    uint32_t word = uint32_t(opcode->byte) << 24 | uint32_t(types[0] & 0xF) << 16 | uint32_t(types[1] & 0xF) << 20;
    const size_t at = entry.code.size();
    std::vector<uint8_t> operandBytes;
    // A missing token reads as an empty string, which ParseInteger refuses, so the cases below
    // needn't check the token count. The static gives the returned reference something that
    // outlives the call.
    auto argument = [&](size_t i) -> const std::string& {
        static const std::string none;
        return i < tokens.size() ? tokens[i] : none;
    };
    auto integer = [&](size_t i, int64_t& value) { return ParseInteger(argument(i), value); };
    int64_t number = 0;

    if (branch) {
        if (op == "popenv" && argument(1) == "leave") {
            // This form has no target: it isn't added to the branches, so Assemble leaves the
            // marker bits alone.
            word = (word & 0xFF00FFFFu) | 0x00F00000u;
        } else {
            if (argument(1).empty()) return Fail(lineNumber, op + " needs a label");
            entry.branches.emplace_back(at, argument(1));
        }
    } else if (op == "call" && types[0] == 5) {
        // callv: the function value on top, this beneath it, then the arguments.
        if (!integer(1, number)) return Fail(lineNumber, "call.v needs an argument count");
        word = (word & 0xFFFF0000u) | (static_cast<uint32_t>(number) & 0xFFFF);
        operandBytes.assign(4, 0); // the operand is unused
    } else if (op == "call") {
        const std::string& target = argument(1);
        if (target.empty() || !integer(2, number)) return Fail(lineNumber, "call needs a routine and an argument count");
        word = (word & 0xFFFF0000u) | (static_cast<uint32_t>(number) & 0xFFFF);
        int64_t id = 0;
        // A numeric target is stored as it is. A named one is recorded as a reference, and its
        // operand is filled when the FUNC chains are built.
        if (ParseInteger(target, id)) {
            uint32_t v = static_cast<uint32_t>(id);
            Append(operandBytes, &v, 4);
        } else {
            m_functions[target].push_back({m_entries.size() - 1, at});
            operandBytes.assign(4, 0);
        }
    } else if (op == "set") {
        auto kind = Comparisons().find(argument(1));
        if (kind == Comparisons().end()) return Fail(lineNumber, "set needs a comparison kind (lt, le, eq, ne, ge, gt, js_...)");
        word |= uint32_t(kind->second) << 8;
    } else if (op == "add" || op == "sub" || op == "mul" || op == "div" || op == "rem" || op == "mod" || op == "and" ||
               op == "or" || op == "xor" || op == "shl" || op == "shr" || op == "neg" || op == "not" || op == "conv") {
        // The object-runtime forms and the unsigned right shift.
        for (size_t i = 1; i < tokens.size(); ++i) {
            if (tokens[i] == "js") word |= 1u << 8;
            else if (tokens[i] == "js2") word |= 2u << 8;
            else if (tokens[i] == "unsigned" && op == "shr") word |= 0x8000u;
            else return Fail(lineNumber, "unknown operand " + tokens[i]);
        }
    } else if (op == "pop" && types[0] == 15) {
        int64_t e = 0, d = 0;
        if (!integer(1, e) || !integer(2, d)) return Fail(lineNumber, "the swap form needs two counts");
        word |= (static_cast<uint32_t>(e) & 0xFF) | (static_cast<uint32_t>(d) & 0xFF) << 8;
    } else if (op == "dup" || op == "push.i" || op == "break" || (op == "push" && types[0] == 15)) {
        // The count is optional here and leaves the low half zero when absent. Negative values are
        // kept as 16-bit two's complement, so -1 becomes 0xFFFF.
        if (integer(1, number)) word = (word & 0xFFFF0000u) | (static_cast<uint32_t>(number) & 0xFFFF);
        if (op == "break") word = 0xFF000000u | (word & 0xFFFF);
    } else if (op == "ret" || op == "exit") {
        // The returned type is the whole of bits 16-23.
        word = (word & 0xFF000000u) | uint32_t(types[0]) << 16;
    } else if (op == "push" || op == "push.l" || op == "push.g" || op == "push.b" || op == "pop") {
        const std::string& value = argument(1);
        if (value.empty()) return Fail(lineNumber, op + " needs an operand");
        word |= kOperandBit;
        // The fast pushes and pop only take variables, whatever type is written. The next line
        // makes type 5 explicit in the fast pushes, while pop keeps the type it was given.
        const int type = op == "push" ? types[0] : 5;
        if (op != "push") word = (word & 0xFFF0FFFFu) | uint32_t(op == "pop" ? types[0] : 5) << 16;
        switch (type) {
        case 0: {
            const double d = std::strtod(value.c_str(), nullptr);
            Append(operandBytes, &d, 8);
            break;
        }
        case 1: {
            const float f = std::strtof(value.c_str(), nullptr);
            Append(operandBytes, &f, 4);
            break;
        }
        case 2:
        case 4: {
            if (value[0] == '@') { // a label's offset in the entry
                // The constant sits 4 bytes after the instruction word; Assemble overwrites these
                // zeros once all labels are known.
                entry.labelConstants.emplace_back(at + 4, value.substr(1));
                operandBytes.assign(4, 0);
                break;
            }
            int32_t v = value == "true" ? 1 : value == "false" ? 0 : 0;
            if (value != "true" && value != "false") {
                if (!ParseInteger(value, number)) return Fail(lineNumber, "bad number " + value);
                v = static_cast<int32_t>(number);
            }
            Append(operandBytes, &v, 4);
            break;
        }
        case 3: {
            if (!ParseInteger(value, number)) return Fail(lineNumber, "bad number " + value);
            Append(operandBytes, &number, 8);
            break;
        }
        case 5: {
            uint32_t ref = 0;
            if (!VariableOperand(value, word, ref, at)) return Fail(lineNumber, "bad variable " + value);
            Append(operandBytes, &ref, 4);
            break;
        }
        case 6:
            if (value.size() < 2 || value.front() != '"') return Fail(lineNumber, "a string needs quotes");
            // The text is kept without its quotes, and the zero operand is replaced by its string
            // index as the chunk is written.
            entry.strings.emplace_back(at + 4, value.substr(1, value.size() - 2));
            operandBytes.assign(4, 0);
            break;
        default: return Fail(lineNumber, "push of this type takes no operand");
        }
    }
    Append(entry.code, &word, 4);
    entry.code.insert(entry.code.end(), operandBytes.begin(), operandBytes.end());
    return true;
}

// With several entries of the same name the first one is found; -1 means there is none.
int32_t Assembler::CodeIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

// An unknown name gives an empty vector. In the returned code branches are resolved, but string
// operands and the references to variables and named functions aren't linked yet.
const std::vector<uint8_t>& Assembler::Bytecode(const std::string& name) const
{
    static const std::vector<uint8_t> none;
    const int32_t index = CodeIndex(name);
    return index < 0 ? none : m_entries[static_cast<size_t>(index)].code;
}

void Assembler::WriteChunks(Writer& writer, bool listInstanceVariables) const
{
    WriteLayout(writer, true, m_entries, listInstanceVariables);
}

// All checks run before WriteLayout, so on false nothing has been added to the writer. The error
// pointer may be null.
bool Assembler::WriteVersion14Chunks(Writer& writer, std::string* error) const
{
    // The same code in the older numbering: the runner maps it back at load.
    std::vector<Entry> entries = m_entries;
    for (Entry& entry : entries) {
        for (size_t at = 0; at < entry.code.size();) {
            const uint32_t word = GetU32(entry.code, at);
            uint32_t old = 0;
            if (!OldWord(word, old)) {
                if (error != nullptr) *error = OldLayoutRefusal(entry.name, at, word);
                return false;
            }
            PutU32(entry.code, at, old);
            at += InstructionLength(word);
        }
    }
    for (const auto& [key, variable] : m_variables) {
        for (const Reference& r : variable.references) {
            // The older layout uses 29 bits for the distance, bit 28 among them, so linking the
            // references would overwrite this flag.
            if (GetU32(m_entries[r.entry].code, r.position + 4) & kRefClearFlag) {
                if (error != nullptr) *error = "the version 14 layout keeps no clear-flag bit on " + key.name;
                return false;
            }
        }
    }
    WriteLayout(writer, false, entries);
    return true;
}

// Positions are worked out before anything is written, because each link depends on where the
// other entries land. The sizes assumed here must match what is written to the CODE chunk below.
void Assembler::WriteLayout(Writer& writer, bool current, const std::vector<Entry>& entries,
                            bool listInstanceVariables) const
{
    // Layout of the code chunk: count, entry offsets, the entries (20 bytes,
    // or in the older layout 8 bytes followed by their own bytecode), then
    // (current layout) each entry's bytecode.
    const size_t count = entries.size();
    const size_t headerSize = current ? 20 : 8;
    std::vector<size_t> entryAt(count);
    // Two entries of 12 and 8 bytes of code start at 52 and 64 in the current layout (4 + 8 + 40 =
    // 52), and at 20 and 40 in the older one, where each has its own header in front.
    size_t position = 4 + 4 * count + (current ? headerSize * count : 0);
    for (size_t i = 0; i < count; ++i) {
        entryAt[i] = position + (current ? 0 : headerSize);
        position = entryAt[i] + entries[i].code.size();
    }
    auto chunkPosition = [&](const Reference& r) { return entryAt[r.entry] + r.position; };
    std::vector<uint8_t> code(position); // the chunk's bytes at their chunk positions (headers left 0)
    for (size_t i = 0; i < count; ++i) std::copy(entries[i].code.begin(), entries[i].code.end(), code.begin() + static_cast<ptrdiff_t>(entryAt[i]));

    // Reference chains: each operand word holds the distance to the next
    // reference (in its low 28 bits for variables, 29 in the older layout;
    // whole for functions).
    std::set<size_t> labelled;
    // The bits in keep survive and the rest receive the distance. References at 52 and 76 store 24
    // and then 0, which ends the chain; the count in VARI or FUNC tells its length. The list must
    // not be empty, which holds because a record is created together with its first reference.
    auto chain = [&](const std::vector<Reference>& refs, uint32_t keep) {
        for (size_t i = 0; i < refs.size(); ++i) {
            const size_t here = chunkPosition(refs[i]);
            const uint32_t distance = i + 1 < refs.size() ? static_cast<uint32_t>(chunkPosition(refs[i + 1]) - here) : 0;
            PutU32(code, here + 4, (GetU32(code, here + 4) & keep) | (distance & ~keep));
        }
        labelled.insert(chunkPosition(refs.front()));
    };
    // Kind -1, the instance variables, is the only one that can be left out of VARI.
    const auto listed = [listInstanceVariables](const VariableKey& key) { return listInstanceVariables || key.kind != -1; };
    for (const auto& [key, variable] : m_variables) {
        if (listed(key)) {
            chain(variable.references, current ? 0xF0000000u : 0xE0000000u);
            continue;
        }
        // With no VARI record to lead to these references, each one carries its variable directly:
        // id 5 is stored as 100005 below the four flag bits.
        for (const Reference& r : variable.references) {
            const size_t at = chunkPosition(r) + 4;
            PutU32(code, at, (GetU32(code, at) & 0xF0000000u) | static_cast<uint32_t>(kSlotBase + variable.id));
        }
    }
    for (const auto& [name, refs] : m_functions) chain(refs, 0);

    // String constants name their text's index in the string chunk.
    std::map<size_t, std::string> strings;
    for (size_t i = 0; i < count; ++i)
        for (const auto& [at, text] : entries[i].strings) strings[entryAt[i] + at] = text;
    // The bytecode from `from` to `to`, with a label at each chain's first reference.
    auto bytecode = [&](ChunkBuilder& c, size_t from, size_t to) {
        for (size_t at = from; at < to;) {
            if (labelled.count(at)) c.Label("\x03ref" + std::to_string(at));
            if (auto s = strings.find(at); s != strings.end()) {
                c.StringIndex(s->second);
                at += 4;
                continue;
            }
            c.U8(code[at]);
            ++at;
        }
    };

    ChunkBuilder& c = writer.Chunk("CODE");
    c.U32(static_cast<uint32_t>(count));
    std::vector<size_t> slots;
    // The offset table comes before the entries, so its slots are reserved now and filled as each
    // entry's header is reached.
    for (size_t i = 0; i < count; ++i) slots.push_back(c.LocalSlot());
    for (size_t i = 0; i < count; ++i) {
        const Entry& entry = entries[i];
        c.SetLocal(slots[i], c.Size());
        // The bytecode offset is stored relative to its own field, which lies after 12 bytes of
        // header. For a single entry the header is at 8, the field at 20 and the code at 28, so 8
        // is stored.
        const size_t field = c.Size() + 12;
        c.Text(entry.name).U32(static_cast<uint32_t>(entry.code.size()));
        if (current) {
            c.U16(entry.locals).U16(entry.args);
            c.I32(static_cast<int32_t>(entryAt[i]) - static_cast<int32_t>(field)).U32(entry.start);
        } else {
            bytecode(c, entryAt[i], entryAt[i] + entry.code.size());
        }
    }
    // In the current layout the code of the entries is contiguous, so one call covers it all;
    // without entries the range is empty.
    if (current) bytecode(c, entryAt.empty() ? position : entryAt.front(), position);

    ChunkBuilder& v = writer.Chunk("VARI");
    auto counted = [this](int32_t kind) {
        auto found = m_kindCounts.find(kind);
        return found == m_kindCounts.end() ? 0u : static_cast<uint32_t>(found->second);
    };
    // The counts are for global, instance and local variables, in that order. Built-in ones are
    // listed below but not counted, and the instance count is 0 when those are left out.
    if (current) v.U32(counted(-5)).U32(listInstanceVariables ? counted(-1) : 0).U32(counted(-7));
    for (const auto& [key, variable] : m_variables) {
        if (!listed(key)) continue;
        v.Text(key.name);
        if (current) v.I32(key.kind).I32(variable.id);
        v.U32(static_cast<uint32_t>(variable.references.size()));
        // The label stands at the instruction word of the first reference, not at its operand 4
        // bytes further on.
        v.LabelRef("\x03ref" + std::to_string(chunkPosition(variable.references.front())));
    }

    ChunkBuilder& f = writer.Chunk("FUNC");
    if (current) f.U32(static_cast<uint32_t>(m_functions.size()));
    for (const auto& [name, refs] : m_functions) {
        f.Text(name).U32(static_cast<uint32_t>(refs.size()));
        f.LabelRef("\x03ref" + std::to_string(chunkPosition(refs.front())));
    }
    if (current) f.U32(0); // no code-local name tables
}

// Uses a writer of its own, so the result is a separate file. It pairs code offsets with source
// positions for each entry, in the same order as the entries of the CODE chunk.
std::vector<uint8_t> Assembler::DebugFile() const
{
    Writer writer;
    ChunkBuilder& lines = writer.Chunk("DBGI");
    lines.U32(static_cast<uint32_t>(m_entries.size()));
    for (size_t i = 0; i < m_entries.size(); ++i) lines.LabelRef("\x04lines" + std::to_string(i));
    for (size_t i = 0; i < m_entries.size(); ++i) {
        lines.Label("\x04lines" + std::to_string(i));
        // The count is in integers, not pairs, hence twice the number of lines.
        lines.U32(static_cast<uint32_t>(m_entries[i].lines.size() * 2));
        for (const LineEntry& l : m_entries[i].lines) lines.I32(l.offset).I32(l.position);
    }
    ChunkBuilder& sources = writer.Chunk("SCPT");
    sources.U32(static_cast<uint32_t>(m_entries.size()));
    // Every entry points at the same copy of the source, since line positions are offsets into the
    // whole text and not into the part belonging to one entry.
    for (size_t i = 0; i < m_entries.size(); ++i) sources.LabelRef("\x04source");
    sources.Label("\x04source");
    sources.Bytes(m_text.data(), m_text.size()).U8(0);
    return writer.Build();
}

} // namespace DataFile
