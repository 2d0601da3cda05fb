/*
 * Turns an in-memory description of a game into a chunked binary file, then starts the runner on
 * it in a child process and collects its exit code, output and log. Bytes go into one growing
 * buffer where positions count from the start of the file. Words that depend on something placed
 * later are written as zero and patched once the position is known. Instruction blocks are encoded
 * beforehand and carry a list of the places where they name variables and routines. Build writes
 * the chunks in the order the game asks for, threads those places into reference chains, and lets
 * Finish resolve the labels last.
 */
#include "Stranger/StrangerForm.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Stranger {

// ---------------------------------------------------------------- container

Form::Form()
{
    const char form[4] = {'F', 'O', 'R', 'M'};
    m_bytes.assign(form, form + 4);
    U32(0); // the length, known at the end
}

// Takes exactly four characters from the tag, so a shorter one must not be passed. m_chunkStart
// remembers the place of the length word for End; there is only one such field, so chunks cannot
// nest.
void Form::Begin(const char* tag)
{
    m_bytes.insert(m_bytes.end(), tag, tag + 4);
    m_chunkStart = m_bytes.size();
    U32(0);
}

void Form::End()
{
    // The length leaves out the tag and the length word itself. A chunk begun at byte 8 has its
    // length word at 12 and its payload from 16; if the buffer then ends at 32, the length is 32 -
    // 12 - 4 = 16.
    PatchU32(m_chunkStart, static_cast<uint32_t>(m_bytes.size() - m_chunkStart - 4));
}

Form& Form::U8(uint8_t v)
{
    m_bytes.push_back(v);
    return *this;
}

// The wider writers are built on the narrower ones, low part first, so numbers come out
// little-endian whatever the host's byte order: U32(0x11223344) gives 44 33 22 11.
Form& Form::U16(uint16_t v)
{
    return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8));
}

Form& Form::U32(uint32_t v)
{
    return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16));
}

Form& Form::U64(uint64_t v)
{
    return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32));
}

Form& Form::F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

Form& Form::Zeros(size_t count)
{
    m_bytes.resize(m_bytes.size() + count, 0);
    return *this;
}

Form& Form::Bytes(const std::vector<uint8_t>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

// With n of 0 or 1 nothing is added, nor when the size is already a multiple. At size 21 with n =
// 4, three zeros bring it to 24.
Form& Form::Align(size_t n)
{
    while (n > 1 && m_bytes.size() % n != 0) m_bytes.push_back(0);
    return *this;
}

void Form::Label(const std::string& name)
{
    // Placing a name a second time replaces the first position, and since uses are resolved only
    // in Finish, earlier uses would move too. Labels therefore have to be unique in the whole
    // file, which is why the chunk writers build indexes into them.
    m_labels[name] = m_bytes.size();
}

Form& Form::Offset(const std::string& label)
{
    // Remembers where the word lies and leaves zero there, which lets tables point at records that
    // are written after them.
    m_absolute.emplace_back(m_bytes.size(), label);
    return U32(0);
}

Form& Form::Relative(const std::string& label)
{
    m_relative.emplace_back(m_bytes.size(), label);
    return U32(0);
}

Form& Form::Text(const std::string& label, const std::string& text)
{
    // The label comes after the length word, so a use of it lands on the first character, and the
    // length lies four bytes before. The length does not count the terminating zero: "abc" takes 4
    // + 3 + 1 = 8 bytes.
    U32(static_cast<uint32_t>(text.size()));
    Label(label);
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return U8(0);
}

// Overwrites four bytes that must already exist; the buffer does not grow here, so patching moves
// no label.
void Form::PatchU32(size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Form::U32At(size_t at) const
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(m_bytes[at + i]) << (8 * i);
    return v;
}

size_t Form::Where(const std::string& label) const
{
    // Throws std::out_of_range for a label that was not placed, so a dangling reference stops the
    // build instead of leaving a zero in the file.
    return m_labels.at(label);
}

std::vector<uint8_t> Form::Finish()
{
    for (const auto& [at, label] : m_absolute) PatchU32(at, static_cast<uint32_t>(Where(label)));
    // The distance is taken from the word itself and may be negative, which the cast keeps as
    // two's complement. For a label at 64 and a word at 100 it is -36, stored as 0xFFFFFFDC.
    for (const auto& [at, label] : m_relative) PatchU32(at, static_cast<uint32_t>(int64_t(Where(label)) - int64_t(at)));
    // The outer length leaves out the eight bytes of "FORM" and its own length word, so it can be
    // set only after the last chunk.
    PatchU32(4, static_cast<uint32_t>(m_bytes.size() - 8));
    return m_bytes;
}

// ----------------------------------------------------------------- bytecode

namespace {

constexpr uint32_t kHasOperand = 1u << 30;
// Flags in the top bits of a variable's operand word. They lie above the low 28 bits that Link
// rewrites, so they survive when the chain distance is filled in.
constexpr uint32_t kNoIndex = 1u << 31, kScopeInWord = 1u << 29;

// Packs an instruction: opcode in the top byte, second type in bits 20 to 23, first type in bits
// 16 to 19, and 16 free bits below. PushInt(5) gives 0x840F0005. `low` is unsigned so that a
// negative scope cannot spread into the type bits: Push with scope -5 gives 0xC005FFFB.
uint32_t WordOf(uint8_t opcode, int first, int second, uint16_t low)
{
    return uint32_t(opcode) << 24 | uint32_t(second & 0xF) << 20 | uint32_t(first & 0xF) << 16 | low;
}

} // namespace

Code& Code::Word(uint32_t word)
{
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return *this;
}

Code& Code::Operand(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
    return *this;
}

Code& Code::PushInt(int16_t v)
{
    return Word(WordOf(0x84, kImmediate, 0, static_cast<uint16_t>(v)));
}

Code& Code::PushInt32(int32_t v)
{
    return Word(WordOf(0xC0, kInt32, 0, 0)).Operand(&v, 4);
}

Code& Code::PushShort(int16_t v)
{
    return Word(WordOf(0xC0, kImmediate, 0, static_cast<uint16_t>(v)));
}

Code& Code::PushReal(double v)
{
    return Word(WordOf(0xC0, kDouble, 0, 0)).Operand(&v, 8);
}

Code& Code::PushString(uint32_t stringIndex)
{
    return Word(WordOf(0xC0, kString, 0, 0)).Operand(&stringIndex, 4);
}

Code& Code::Push(int16_t scope, const std::string& variable)
{
    // The position is noted before the instruction is appended, so it names the instruction word
    // and not the operand four bytes later. Link relies on this when it adds 4 to reach the
    // operand.
    m_variables.push_back({variable, m_bytes.size()});
    const uint32_t reference = kNoIndex | kScopeInWord;
    return Word(WordOf(0xC0, kVar, 0, static_cast<uint16_t>(scope))).Operand(&reference, 4);
}

Code& Code::PushAt(int16_t scope, const std::string& variable)
{
    m_variables.push_back({variable, m_bytes.size()});
    // The only difference from Push is that kNoIndex stays clear, which marks the access as one
    // that takes an index.
    const uint32_t reference = kScopeInWord;
    return Word(WordOf(0xC0, kVar, 0, static_cast<uint16_t>(scope))).Operand(&reference, 4);
}

Code& Code::Pop(int16_t scope, const std::string& variable, Type value)
{
    m_variables.push_back({variable, m_bytes.size()});
    const uint32_t reference = kNoIndex | kScopeInWord;
    return Word(WordOf(0x45, kVar, value, static_cast<uint16_t>(scope))).Operand(&reference, 4);
}

Code& Code::PushSlot(int16_t scope, int32_t slot)
{
    // The slot goes straight into the operand: slot 3 gives 0xA00186A3. Nothing is added to
    // m_variables, so no chain overwrites the number and Build does not ask for a record.
    const uint32_t reference = kNoIndex | kScopeInWord | static_cast<uint32_t>(100000 + slot);
    return Word(WordOf(0xC0, kVar, 0, static_cast<uint16_t>(scope))).Operand(&reference, 4);
}

Code& Code::PopSlot(int16_t scope, int32_t slot, Type value)
{
    const uint32_t reference = kNoIndex | kScopeInWord | static_cast<uint32_t>(100000 + slot);
    return Word(WordOf(0x45, kVar, value, static_cast<uint16_t>(scope))).Operand(&reference, 4);
}

Code& Code::Conv(Type from, Type to, uint8_t variant)
{
    // The source type takes the first type field and the target the second; the variant sits in
    // bits 8 to 15. Conv(kInt32, kVar) gives 0x07520000, and variant 1 makes it 0x07520100.
    return Word(WordOf(0x07, from, to, static_cast<uint16_t>(variant << 8)));
}

Code& Code::Binary(uint8_t opcode, Type right, Type left, uint8_t variant)
{
    return Word(WordOf(opcode, right, left, static_cast<uint16_t>(variant << 8)));
}

Code& Code::Compare(int kind, Type right, Type left)
{
    // The kind uses the same bits as the variant in Binary, and the right operand's type comes
    // first: Compare(1, kInt32, kVar) gives 0x15520100.
    return Word(WordOf(0x15, right, left, static_cast<uint16_t>(kind << 8)));
}

Code& Code::Call(const std::string& routine, uint16_t arguments)
{
    // The operand stays zero until Build links it. Unlike a variable's operand it has no flag
    // bits, so the chain distance may take the whole word.
    m_routines.push_back({routine, m_bytes.size()});
    const uint32_t none = 0;
    return Word(WordOf(0xD9, kInt32, 0, arguments)).Operand(&none, 4);
}

Code& Code::PopZ(Type type)
{
    return Word(WordOf(0x9E, type, 0, 0));
}

Code& Code::Exit()
{
    return Word(WordOf(0x9D, kInt32, 0, 0));
}

Code& Code::Break(uint16_t kind)
{
    // Its opcode byte has the operand bit: type 15 gives the operand no bytes.
    return Word(WordOf(0xFF, kImmediate, 0, kind));
}

Code& Code::Ret(Type type)
{
    return Word(WordOf(0x9C, type, 0, 0));
}

// Places a label and completes the jumps already waiting for it. Entries stay in m_jumps after
// being filled, so a label must be marked once per block: a second call would OR another distance
// over the first. A jump whose label is not marked keeps distance 0.
Code& Code::Mark(const std::string& label)
{
    m_marks[label] = m_bytes.size();
    for (auto& [at, target] : m_jumps) {
        if (target != label) continue;
        // Distances are in 4-byte words, counted from the jump instruction itself and cut to 23
        // bits. A jump at byte 8 to a label at 20 gets (20 - 8) / 4 = 3.
        const uint32_t words = static_cast<uint32_t>((int64_t(m_bytes.size()) - int64_t(at)) / 4) & 0x7FFFFF;
        // Jump left these three bytes zero, so OR is enough to fill them; the fourth byte holds
        // the opcode and is not touched.
        for (int i = 0; i < 3; ++i) m_bytes[at + i] |= static_cast<uint8_t>(words >> (8 * i));
    }
    return *this;
}

Code& Code::Jump(uint8_t opcode, const std::string& label)
{
    const size_t at = m_bytes.size();
    // The label is already behind the jump, so the distance is known and negative. From byte 20
    // back to 8 it is -3, kept as 0x7FFFFD, and Branch writes 0xB67FFFFD.
    if (auto found = m_marks.find(label); found != m_marks.end()) {
        const uint32_t words = static_cast<uint32_t>((int64_t(found->second) - int64_t(at)) / 4) & 0x7FFFFF;
        return Word(uint32_t(opcode) << 24 | words);
    }
    m_jumps.emplace_back(at, label);
    return Word(uint32_t(opcode) << 24);
}

Code& Code::Branch(const std::string& label)
{
    return Jump(0xB6, label);
}

Code& Code::BranchFalse(const std::string& label)
{
    return Jump(0xB8, label);
}

// ------------------------------------------------------------------- chunks

namespace {

// Where names go: entries of the string chunk, or texts laid down in the
// chunk that names them, after its records.
class Names {
public:
    Names(const Game& game, Form& form) : m_game(game), m_form(form)
    {
        // The game's own strings keep their indexes and the names are appended behind them,
        // because PushString has already encoded those indexes into the blocks.
        m_strings = game.strings;
        if (!game.namesInStrings) return;
        for (const std::string& name : AllNames())
            if (std::find(m_strings.begin(), m_strings.end(), name) == m_strings.end()) m_strings.push_back(name);
    }

    const std::vector<std::string>& Strings() const { return m_strings; }

    // A word: the offset of the name's first character.
    void Ref(const std::string& chunk, const std::string& name)
    {
        if (m_game.namesInStrings) {
            // The search finds the first equal text, which is also the one WriteStrings keeps when
            // equal strings are shared, so the label exists either way. A name that AllNames did
            // not gather gets an index past the end, and Finish throws on its unplaced label.
            const size_t index = static_cast<size_t>(std::find(m_strings.begin(), m_strings.end(), name) - m_strings.begin());
            m_form.Offset("strg text " + std::to_string(index));
            return;
        }
        // The chunk is part of the label, so the same name used in two chunks gets a text in each,
        // while repeated uses within one chunk share a single pending text.
        const std::string label = "name " + chunk + " " + name;
        const std::pair<std::string, std::string> text{label, name};
        if (std::find(m_pending.begin(), m_pending.end(), text) == m_pending.end()) m_pending.push_back(text);
        m_form.Offset(label);
    }

    // The names used so far, laid down after a chunk's records, each on a
    // word unless packed. The variable chunk's records run to its end, so
    // its names wait for the next chunk.
    void Flush(const std::string& chunk)
    {
        // Another chunk has to follow VARI in the order; otherwise the waiting names are not laid
        // down and Finish throws on their labels.
        if (chunk == "VARI") return;
        for (const auto& [label, name] : m_pending) {
            if (!m_game.packTexts) m_form.Align(4);
            m_form.Text(label, name);
        }
        m_pending.clear();
    }

private:
    // Has to cover whatever the chunk writers pass to Ref, including the fixed texts of the
    // header. A writer that starts to use a new name needs it added here.
    std::vector<std::string> AllNames() const
    {
        std::vector<std::string> names = {m_game.name, "stranger.win", "Default", "Stranger Game"};
        for (const Variable& v : m_game.variables) names.push_back(v.name);
        for (const Entry& e : m_game.entries) names.push_back(e.name);
        for (const Object& o : m_game.objects) names.push_back(o.name);
        for (const Room& r : m_game.rooms) names.push_back(r.name);
        for (const Script& s : m_game.scripts) names.push_back(s.name);
        for (const Code& c : m_game.blocks)
            for (const Code::Use& use : c.Routines()) names.push_back(use.name);
        for (const Locals& l : m_game.locals) names.insert(names.end(), l.names.begin(), l.names.end());
        return names;
    }

    const Game& m_game;
    Form& m_form;
    // The full content of the string chunk. It is settled in the constructor, before any chunk is
    // written, so an index handed out early stays right when STRG comes late.
    std::vector<std::string> m_strings;
    std::vector<std::pair<std::string, std::string>> m_pending; // label, text
};

std::string BlockLabel(size_t block)
{
    return "block " + std::to_string(block);
}

// Fields are found by position, so the unused ones are written as zeros rather than left out. The
// room order has a variable length, and what comes after it shifts by four bytes per room.
void WriteHeader(const Game& game, Form& f, Names& names)
{
    f.U8(1).U8(game.version).U16(0);
    names.Ref("GEN8", "stranger.win");
    names.Ref("GEN8", "Default");
    f.U32(100000).U32(10000000).U32(game.gameId);
    for (int i = 0; i < 16; ++i) f.U8(static_cast<uint8_t>(0xA0 + i)); // the GUID
    names.Ref("GEN8", game.name);
    f.U32(game.major).U32(0).U32(0).U32(1); // major, minor, release, build
    f.U32(320).U32(240).U32(0);             // window, info flags
    f.Zeros(28);
    names.Ref("GEN8", "Stranger Game");
    f.U64(0).U64(~0ull).U32(0).U32(0);      // targets, function classes, Steam, debugger port
    f.U32(static_cast<uint32_t>(game.roomOrder.size()));
    for (int32_t room : game.roomOrder) f.I32(room);
    f.Zeros(40).F32(60.0f);
}

void WriteStrings(const Game& game, Form& f, const std::vector<std::string>& strings)
{
    // With sharing, an index whose text came before names that entry.
    auto entryOf = [&](size_t i) {
        // For the strings a, b, a this gives 0, 1, 0 with sharing and 0, 1, 2 without. The table
        // keeps three words in both cases, so string indexes in the code stay valid, but with
        // sharing only two texts are written.
        const size_t first = static_cast<size_t>(std::find(strings.begin(), strings.end(), strings[i]) - strings.begin());
        return game.shareEqualStrings ? first : i;
    };
    f.U32(static_cast<uint32_t>(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i) f.Offset("strg entry " + std::to_string(entryOf(i)));
    for (size_t i = 0; i < strings.size(); ++i) {
        if (entryOf(i) != i) continue;
        if (!game.packTexts) f.Align(4);
        // Two labels per text: the table points at the length word, while names used elsewhere
        // point four bytes further, at the first character.
        f.Label("strg entry " + std::to_string(i));
        f.Text("strg text " + std::to_string(i), strings[i]);
    }
}

// Every reference of a name, at its instruction's place in the file, in
// the order its chain runs.
std::vector<size_t> Chain(const Game& game, const Form& f, const std::string& name, bool routine)
{
    // Needs the blocks' labels, so it can run only after the CODE chunk is written. Sorting by
    // file position makes the order independent of the order of the blocks in the game.
    std::vector<size_t> places;
    for (size_t b = 0; b < game.blocks.size(); ++b)
        for (const Code::Use& use : routine ? game.blocks[b].Routines() : game.blocks[b].Variables())
            if (use.name == name) places.push_back(f.Where(BlockLabel(b)) + use.at);
    std::sort(places.begin(), places.end());
    if (game.chainsBackwards) std::reverse(places.begin(), places.end());
    return places;
}

// The chain's links, written into the operand words: the low `bits` hold
// the distance to the next reference (the last holds 0, or the distance
// back to the first: the count ends the walk before it).
void Link(Form& f, const std::vector<size_t>& places, int bits, bool loop)
{
    // Shifting a 32-bit value by 32 is undefined in C++, so the full mask is a case of its own.
    const uint32_t low = bits == 32 ? ~0u : (1u << bits) - 1;
    for (size_t i = 0; i < places.size(); ++i) {
        // The last reference takes itself as the next, giving distance 0, unless the chain loops.
        // With references at 140, 100 and 64 the distances are -40, -36 and then 0, or 76 when
        // looping.
        const size_t next = i + 1 < places.size() ? places[i + 1] : loop ? places.front() : places[i];
        const int64_t distance = int64_t(next) - int64_t(places[i]);
        const size_t operand = places[i] + 4;
        // Only the low bits change. For a distance of -40 in 28 bits, the operand 0xA0000000
        // becomes 0xAFFFFFD8.
        f.PatchU32(operand, (f.U32At(operand) & ~low) | (static_cast<uint32_t>(distance) & low));
    }
}

void WriteCode(const Game& game, Form& f, Names& names)
{
    f.U32(static_cast<uint32_t>(game.entries.size()));
    for (size_t i = 0; i < game.entries.size(); ++i) f.Offset("entry " + std::to_string(i));
    // Blocks start on multiples of 16 from the file's start. Entries refer to them by label, so
    // the lambda can run before or after the records.
    auto blocks = [&] {
        for (size_t b = 0; b < game.blocks.size(); ++b) {
            f.Align(16);
            f.Label(BlockLabel(b));
            f.Bytes(game.blocks[b].Bytes());
        }
    };
    if (game.bytecodeFirst) blocks();
    for (size_t i = 0; i < game.entries.size(); ++i) {
        const Entry& e = game.entries[i];
        f.Label("entry " + std::to_string(i));
        if (e.name.empty()) f.U32(0);
        else names.Ref("CODE", e.name);
        // The size is that of the whole block, even for an entry that starts partway into it;
        // e.start tells where.
        f.U32(static_cast<uint32_t>(game.blocks[e.block].Size()));
        f.U16(e.locals).U16(e.arguments);
        f.Relative(BlockLabel(e.block));
        f.U32(e.start);
    }
    if (!game.bytecodeFirst) blocks();
}

// A count given by the game wins, even 0. Otherwise it is one more than the highest id of that
// kind: ids 0 and 3 give 4 although only two records exist, and no records give 0.
int32_t Count(const Game& game, int32_t kind, int32_t given)
{
    if (given >= 0) return given;
    int32_t count = 0;
    for (const Variable& v : game.variables)
        if (v.kind == kind && v.id != -6) count = std::max(count, v.id + 1);
    return count;
}

// Written once the code chunk's place is known (its chains point into it).
void WriteVariables(const Game& game, Form& f, Names& names, std::vector<std::pair<std::string, size_t>>& firsts)
{
    // Returning before `firsts` is filled also means that Build links no variable chains, so those
    // operands keep only their flags.
    if (game.emptyVariableChunk) return;
    f.I32(Count(game, -5, game.globalCount)).I32(Count(game, -1, game.instanceCount)).I32(Count(game, -7, game.localCount));
    for (const Variable& v : game.variables) {
        names.Ref("VARI", v.name);
        f.I32(v.kind).I32(v.id);
        // Remembers where the two zero words lie. Build fills them after the last chunk, so VARI
        // may stand before CODE. The key is stored rather than the name, so two records with one
        // name, say a global and a local, can have separate chains.
        firsts.emplace_back(v.Key(), f.Size()); // the count and the first reference
        f.U32(0).U32(0);
    }
}

std::vector<std::string> RoutineNames(const Game& game)
{
    // Last used first: another order than the code's.
    std::vector<std::string> routines;
    for (const Code& c : game.blocks)
        for (const Code::Use& use : c.Routines())
            if (std::find(routines.begin(), routines.end(), use.name) == routines.end()) routines.push_back(use.name);
    // The list was gathered by first use, so calls to a, b, a, c end up as c, b, a.
    std::reverse(routines.begin(), routines.end());
    return routines;
}

void WriteFunctions(const Game& game, Form& f, Names& names, std::vector<std::pair<std::string, size_t>>& firsts)
{
    const std::vector<std::string> routines = RoutineNames(game);
    f.U32(static_cast<uint32_t>(routines.size()));
    for (const std::string& r : routines) {
        names.Ref("FUNC", r);
        firsts.emplace_back(r, f.Size());
        f.U32(0).U32(0);
    }
    f.U32(static_cast<uint32_t>(game.locals.size()));
    for (const Locals& l : game.locals) {
        f.U32(static_cast<uint32_t>(l.names.size()));
        // AllNames does not gather this field, so with namesInStrings it must equal a text that is
        // in the list already, such as the name of a code entry.
        names.Ref("FUNC", l.entry);
        for (size_t i = 0; i < l.names.size(); ++i) {
            f.U32(static_cast<uint32_t>(i));
            names.Ref("FUNC", l.names[i]);
        }
    }
}

void WriteScripts(const Game& game, Form& f, Names& names)
{
    f.U32(static_cast<uint32_t>(game.scripts.size()));
    for (size_t i = 0; i < game.scripts.size(); ++i) {
        // A zero word keeps the place of an unnamed script, so the indexes of those after it do
        // not shift. Objects and rooms do the same.
        if (game.scripts[i].name.empty()) f.U32(0);
        else f.Offset("script " + std::to_string(i));
    }
    for (size_t i = 0; i < game.scripts.size(); ++i) {
        if (game.scripts[i].name.empty()) continue;
        f.Label("script " + std::to_string(i));
        names.Ref("SCPT", game.scripts[i].name);
        f.I32(game.scripts[i].entry);
    }
}

void WriteGlobalCode(const Game& game, Form& f)
{
    f.U32(static_cast<uint32_t>(game.globalCode.size()));
    for (int32_t entry : game.globalCode) f.I32(entry);
}

void WriteObjects(const Game& game, Form& f, Names& names)
{
    f.U32(static_cast<uint32_t>(game.objects.size()));
    for (size_t i = 0; i < game.objects.size(); ++i) {
        if (game.objects[i].name.empty()) f.U32(0);
        else f.Offset("object " + std::to_string(i));
    }
    // One empty event list and one action record per code entry, shared by
    // every object that needs them.
    f.Label("no events");
    f.U32(0);
    // The set drops repeats, so two events that run the same code entry point at one action record
    // and its label is placed once.
    std::set<int32_t> actions;
    for (const Object& o : game.objects)
        for (const Event& e : o.events) actions.insert(e.entry);
    for (int32_t entry : actions) {
        f.Label("action " + std::to_string(entry));
        f.Zeros(32).I32(entry);
    }
    for (size_t i = 0; i < game.objects.size(); ++i) {
        const Object& o = game.objects[i];
        if (o.name.empty()) continue;
        const std::string id = "object " + std::to_string(i);
        f.Label(id);
        names.Ref("OBJT", o.name);
        f.I32(-1).U32(1).U32(0).I32(o.depth).U32(0).I32(o.parent).I32(-1);
        f.U32(0).U32(0).U32(1).F32(0.5f).F32(0.1f).U32(0).F32(0.1f).F32(0.1f).U32(0); // physics, no points
        f.F32(0.2f).U32(1).U32(0);
        f.U32(12);
        // The object holds one list per event type, twelve in all, and an event with a type
        // outside 0 to 11 is not written. With one event of type 0 and two of type 3, two words
        // point at real lists and ten at the shared empty one.
        for (int type = 0; type < 12; ++type) {
            const bool any = std::any_of(o.events.begin(), o.events.end(), [type](const Event& e) { return e.type == type; });
            f.Offset(any ? id + " type " + std::to_string(type) : "no events");
        }
        for (int type = 0; type < 12; ++type) {
            std::vector<size_t> these;
            // Events are kept by their index in the object, not in the list, so their labels stay
            // unique across the types.
            for (size_t k = 0; k < o.events.size(); ++k)
                if (o.events[k].type == type) these.push_back(k);
            if (these.empty()) continue;
            f.Label(id + " type " + std::to_string(type));
            f.U32(static_cast<uint32_t>(these.size()));
            for (size_t k : these) f.Offset(id + " event " + std::to_string(k));
            for (size_t k : these) {
                f.Label(id + " event " + std::to_string(k));
                f.I32(o.events[k].sub).U32(1).Offset("action " + std::to_string(o.events[k].entry));
            }
        }
    }
}

void WriteRooms(const Game& game, Form& f, Names& names)
{
    f.U32(static_cast<uint32_t>(game.rooms.size()));
    for (size_t i = 0; i < game.rooms.size(); ++i) {
        if (game.rooms[i].name.empty()) f.U32(0);
        else f.Offset("room " + std::to_string(i));
    }
    f.Label("empty list"); // backgrounds, views and tiles: none
    f.U32(0);
    for (size_t i = 0; i < game.rooms.size(); ++i) {
        const Room& r = game.rooms[i];
        if (r.name.empty()) continue;
        const std::string id = "room " + std::to_string(i);
        f.Label(id);
        names.Ref("ROOM", r.name);
        names.Ref("ROOM", r.name);             // the caption: the same text
        f.U32(320).U32(240).I32(r.speed).U32(0); // size, speed, persistent
        f.U32(0x303030).U32(1).I32(r.creation).U32(0);
        f.Offset("empty list").Offset("empty list");
        // The instance list is the third of the four list offsets. A room without instances points
        // at the shared empty list, and the loop then skips the instance records.
        f.Offset(r.instances.empty() ? "empty list" : id + " instances");
        f.Offset("empty list");
        f.U32(r.physics ? 1 : 0).Zeros(16);
        f.F32(0.0f).F32(r.physics ? 10.0f : 0.0f).F32(0.1f);
        if (r.instances.empty()) continue;
        f.Label(id + " instances");
        f.U32(static_cast<uint32_t>(r.instances.size()));
        for (size_t k = 0; k < r.instances.size(); ++k) f.Offset(id + " instance " + std::to_string(k));
        for (size_t k = 0; k < r.instances.size(); ++k) {
            const Instance& in = r.instances[k];
            f.Label(id + " instance " + std::to_string(k));
            f.I32(in.x).I32(in.y).I32(in.object).I32(in.id).I32(in.creation);
            f.F32(1.0f).F32(1.0f).U32(0xFFFFFFFFu).F32(0.0f);
        }
    }
}

} // namespace

std::vector<uint8_t> Build(const Game& game)
{
    // A variable the code names without a record would keep id 0 (a
    // built-in variable) instead of failing: refuse to write such a file.
    for (const Code& block : game.blocks)
        for (const Code::Use& use : block.Variables())
            if (std::none_of(game.variables.begin(), game.variables.end(),
                             [&use](const Variable& v) { return v.Key() == use.name; }))
                throw std::logic_error("the code names the variable \"" + use.name + "\" but VARI has no record of it");
    Form f;
    // Names keeps references to the game and the form, so the form has to be made first and both
    // must outlive it.
    Names names(game, f);
    std::vector<std::pair<std::string, size_t>> variableFirsts, routineFirsts;
    for (const std::string& tag : game.order) {
        if (tag == "SCPT" && game.scripts.empty()) continue;
        f.Begin(tag.c_str());
        f.Label("chunk " + tag);
        if (tag == "GEN8") WriteHeader(game, f, names);
        else if (tag == "STRG") WriteStrings(game, f, names.Strings());
        else if (tag == "GLOB") WriteGlobalCode(game, f);
        else if (tag == "VARI") WriteVariables(game, f, names, variableFirsts);
        else if (tag == "FUNC") WriteFunctions(game, f, names, routineFirsts);
        else if (tag == "CODE") WriteCode(game, f, names);
        else if (tag == "SCPT") WriteScripts(game, f, names);
        else if (tag == "OBJT") WriteObjects(game, f, names);
        else if (tag == "ROOM") WriteRooms(game, f, names);
        names.Flush(tag);
        // The label was placed right after the length word, so a larger size means the chunk has
        // content. Padding comes before End and is thus part of the chunk's length: a payload
        // ending at byte 53 with padding 16 grows to 64.
        if (f.Size() > f.Where("chunk " + tag)) f.Align(game.padding); // an empty chunk stays empty
        f.End();
    }
    // The chains, now that the code has its place.
    for (const auto& [key, at] : variableFirsts) {
        const std::vector<size_t> chain = Chain(game, f, key, false);
        f.PatchU32(at, static_cast<uint32_t>(chain.size()));
        // The record takes the file position of the first instruction in chain order, which is the
        // last one in the file when chains run backwards. A variable that the code does not use
        // gets a count and position of 0.
        f.PatchU32(at + 4, chain.empty() ? 0 : static_cast<uint32_t>(chain.front()));
        Link(f, chain, 28, game.lastLinkLoops);
    }
    for (const auto& [name, at] : routineFirsts) {
        const std::vector<size_t> chain = Chain(game, f, name, true);
        f.PatchU32(at, static_cast<uint32_t>(chain.size()));
        // No check for an empty chain is needed, since RoutineNames lists only routines that some
        // block calls.
        f.PatchU32(at + 4, static_cast<uint32_t>(chain.front()));
        Link(f, chain, 32, game.lastLinkLoops);
    }
    return f.Finish();
}

// ---------------------------------------------------------------------- runs

std::vector<std::string> Outcome::Lines() const
{
    std::vector<std::string> lines;
    std::stringstream in(output);
    // A newline at the end adds no empty line, but empty lines between others are kept: "a\n\nb\n"
    // gives three lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Folder::Folder()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/lw-stranger-XXXXXX";
    // mkdtemp creates the folder and replaces the X's in the string itself. If it fails, m_path
    // stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
}

Folder::~Folder()
{
    std::error_code ignored;
    // The overload with an error code reports failure without throwing a filesystem error, which
    // must not leave a destructor.
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

// A file that cannot be opened gives an empty string, so a run that wrote no output or log is read
// without an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

std::string RunnerPath()
{
    // An environment variable that is set and not empty names the folder; otherwise the runner is
    // looked for beside the running test program, which is found through Linux's /proc.
    const char* dir = std::getenv("LW_TEST_BINARY_DIR");
    const std::string folder = dir != nullptr && dir[0] != 0
                                   ? std::string(dir)
                                   : std::filesystem::canonical("/proc/self/exe").parent_path().string();
    return folder + "/loomwright-runner";
}

} // namespace

Outcome Play(const Folder& folder, const std::vector<uint8_t>& file, std::vector<std::string> arguments)
{
    const std::string game = folder.File("game.win"), output = folder.File("output.txt"), log = folder.File("log.txt");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the runner is started.
    std::ofstream(game, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    arguments.insert(arguments.end(), {"-output", output, "-debugoutput", log, "-game", game});
    const std::string program = RunnerPath(), saves = folder.File("");
    // argv only points into `program` and `arguments`, so neither may change from here until
    // execv. The closing null pointer is what ends the list for it.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
        setenv("XDG_DATA_HOME", saves.c_str(), 1);
        if (chdir(saves.c_str()) != 0) _exit(127);
        execv(program.c_str(), argv.data());
        // Reached only when execv failed. _exit leaves at once, without running the exit handlers
        // or flushing the stream buffers copied from the test process.
        _exit(127);
    }
    Outcome run;
    // When fork fails the result keeps its defaults: exit code -1 and empty texts.
    if (child < 0) return run;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // With WNOHANG the call returns 0 while the child still runs, so the loop can watch the
    // 60-second deadline between short sleeps.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Waits for the killed child so that it does not stay behind as a zombie. The exit
            // code remains -1, and the log text tells a timeout from a failed start.
            waitpid(child, &status, 0);
            run.log = "timed out";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An end by signal is reported as 128 plus its number, as shells do: signal 11 gives 139.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = ReadFile(output);
    run.log = ReadFile(log);
    return run;
}

Outcome PlayGame(const Game& game)
{
    // Lives until the result has been read into memory, then its destructor deletes the files.
    // That also happens when Build throws.
    Folder folder;
    return Play(folder, Build(game));
}

} // namespace Stranger
