// A second, independent way to write game data files: a small chunked-
// container writer and bytecode encoder of the tests' own, written from the
// data-file format alone. It shares no code with the project's writer or
// assembler and makes choices they never make (chunk order, where texts and
// bytecode lie, padding, the order of names and entries, reference chains
// that run backwards), so that the runner is tried on files shaped the way
// another compiler may write them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Stranger {

// The container: "FORM", its length, then chunks. Offsets inside payloads
// count from the first byte of the FORM block; a label names a position and
// may be used before it is placed.
class Form {
public:
    Form();

    void Begin(const char* tag); // starts a chunk
    void End();                  // ends it, its length now known

    size_t Size() const { return m_bytes.size(); }
    Form& U8(uint8_t v);
    Form& U16(uint16_t v);
    Form& U32(uint32_t v);
    Form& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Form& U64(uint64_t v);
    Form& F32(float v);
    Form& Zeros(size_t count);
    Form& Bytes(const std::vector<uint8_t>& bytes);
    // Zero bytes up to the next multiple of `n` from the FORM's start.
    Form& Align(size_t n);

    void Label(const std::string& name); // the position here
    bool Placed(const std::string& name) const { return m_labels.count(name) != 0; }
    Form& Offset(const std::string& label);   // a word: the label's position
    Form& Relative(const std::string& label); // a word: the label's position less this word's
    // A text as texts lie in the file: its byte length, then (at the label)
    // its bytes and a terminating zero.
    Form& Text(const std::string& label, const std::string& text);

    void PatchU32(size_t at, uint32_t v);
    uint32_t U32At(size_t at) const;
    size_t Where(const std::string& label) const; // a placed label's position

    // Resolves every label use and gives the file's bytes.
    std::vector<uint8_t> Finish();

private:
    std::vector<uint8_t> m_bytes;
    std::map<std::string, size_t> m_labels;
    std::vector<std::pair<size_t, std::string>> m_absolute, m_relative;
    size_t m_chunkStart = 0;
};

// Data types of the instruction words.
enum Type : uint8_t { kDouble = 0, kInt32 = 2, kInt64 = 3, kBool = 4, kVar = 5, kString = 6, kImmediate = 15 };
// Instance scopes.
constexpr int16_t kSelf = -1, kOther = -2, kNoone = -4, kGlobal = -5, kLocal = -7;

// One block of bytecode: instructions, and the places where they name a
// variable or a routine by name (resolved by the file's VARI and FUNC chunks
// through reference chains).
class Code {
public:
    struct Use {
        std::string name;
        size_t at; // the instruction's position in the block
    };

    Code& PushInt(int16_t v);                 // the 16-bit immediate push, as int32
    Code& PushInt32(int32_t v);               // an int32 constant with an operand word
    Code& PushShort(int16_t v);               // push of type 15: the immediate in the word itself
    Code& PushReal(double v);                 // a double constant
    Code& PushString(uint32_t stringIndex);   // entry n of the string chunk
    Code& Push(int16_t scope, const std::string& variable);
    Code& PushAt(int16_t scope, const std::string& variable); // element: the index is on the stack
    Code& Pop(int16_t scope, const std::string& variable, Type value);
    // A variable named by its slot in the code itself, with no VARI record.
    Code& PushSlot(int16_t scope, int32_t slot);
    Code& PopSlot(int16_t scope, int32_t slot, Type value);
    // `variant` 1 or 2: the script-object forms of the operator.
    Code& Conv(Type from, Type to, uint8_t variant = 0);
    Code& Binary(uint8_t opcode, Type right, Type left, uint8_t variant = 0); // add 0x0C, sub 0x0D, mul 0x08 ...
    Code& Compare(int kind, Type right, Type left); // 1 less ... 6 greater, 7 and up the script-object kinds
    Code& Call(const std::string& routine, uint16_t arguments);
    Code& PopZ(Type type);
    Code& Exit();
    Code& Break(uint16_t kind); // 0 stops for a debugger, 0xFFFF checks an index, others do nothing
    Code& Ret(Type type);
    Code& Mark(const std::string& label);
    Code& Branch(const std::string& label);
    Code& BranchFalse(const std::string& label);

    // A value pushed as a 16-byte variable value, ready as an argument.
    Code& Int(int16_t v) { return PushInt(v).Conv(kInt32, kVar); }
    Code& Str(uint32_t stringIndex) { return PushString(stringIndex).Conv(kString, kVar); }
    // show_debug_message of what lies on top.
    Code& Print() { return Call("show_debug_message", 1).PopZ(kVar); }

    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    const std::vector<Use>& Variables() const { return m_variables; }
    const std::vector<Use>& Routines() const { return m_routines; }

private:
    Code& Word(uint32_t word);
    Code& Operand(const void* data, size_t size);
    Code& Jump(uint8_t opcode, const std::string& label);

    std::vector<uint8_t> m_bytes;
    std::vector<Use> m_variables, m_routines;
    std::map<std::string, size_t> m_marks;
    std::vector<std::pair<size_t, std::string>> m_jumps;
};

// A variable record of the VARI chunk.
struct Variable {
    std::string name;
    int32_t kind; // -5 global, -1 instance, -7 local
    int32_t id;   // the index in its kind's table, or -6 for a built-in variable
    std::string key = {}; // the name the code uses for it, when not `name`
    const std::string& Key() const { return key.empty() ? name : key; }
};

// A code entry of the CODE chunk: a block of bytecode (several entries may
// share one) and where in it the entry starts.
struct Entry {
    std::string name; // empty: the entry has no name
    size_t block;
    uint32_t start = 0;
    uint16_t locals = 0, arguments = 0;
};

struct Event {
    int type, sub;
    int32_t entry;
};

struct Object {
    std::string name; // empty: the object index stays empty
    int32_t parent = -100;
    int32_t depth = 0;
    std::vector<Event> events;
};

struct Instance {
    int32_t x, y, object, id;
    int32_t creation = -1; // code entry
};

struct Room {
    std::string name; // empty: the room index stays empty
    int32_t creation = -1;
    int32_t speed = 30;
    bool physics = false;
    std::vector<Instance> instances;
};

struct Script {
    std::string name; // empty: the script index stays empty
    int32_t entry;
};

// Names of locals per code entry, for the FUNC chunk's local tables.
struct Locals {
    std::string entry;
    std::vector<std::string> names;
};

// A whole game, and the shape choices of the writer.
struct Game {
    std::string name = "stranger";
    uint32_t gameId = 31337;
    uint8_t version = 15;
    uint32_t major = 1; // 2 and above: the newer behaviours (game clock, cameras)
    std::vector<Code> blocks;
    std::vector<Entry> entries;     // in CODE order
    std::vector<Variable> variables; // in VARI order
    int32_t globalCount = -1, instanceCount = -1, localCount = -1; // -1: counted from the records
    std::vector<std::string> strings; // the string chunk
    std::vector<Object> objects;
    std::vector<Room> rooms;
    std::vector<int32_t> roomOrder = {0};
    std::vector<Script> scripts;
    std::vector<Locals> locals;
    std::vector<int32_t> globalCode; // the GLOB chunk's code entries, when the order names it
    // The chunks, in file order ("SCPT" only when there are scripts).
    std::vector<std::string> order = {"GEN8", "STRG", "VARI", "SCPT", "FUNC", "CODE", "OBJT", "ROOM"};
    bool namesInStrings = false; // names are entries of the string chunk, else they lie in each chunk
    bool bytecodeFirst = true;   // each block before the entry records that point at it
    bool chainsBackwards = true; // each chain starts at the last reference and runs back
    size_t padding = 16;         // chunks' payloads padded to a multiple of this (1: none)
    bool shareEqualStrings = false; // equal string constants: one entry, named by each index
    bool packTexts = false;         // texts one after another, so later records lie at odd offsets
    bool lastLinkLoops = false;     // a chain's last link points back at its first reference
    // VARI given as a chunk of length 0 (no counts) instead of its records.
    bool emptyVariableChunk = false;
};

// The file's bytes; throws std::logic_error when the code names a variable that
// has no VARI record.
std::vector<uint8_t> Build(const Game& game);

// The result of a run of the built loomwright-runner.
struct Outcome {
    int exitCode = -1;
    std::string output; // the scripts' output ("-output")
    std::string log;    // the runner's log ("-debugoutput")
    // The output's lines: the game's own, nothing of the runner's.
    std::vector<std::string> Lines() const;
};

// A scratch folder for one run: the data file, the outputs and the save
// folder (XDG_DATA_HOME) live in it; removed afterwards.
class Folder {
public:
    Folder();
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs the game with the runner; `arguments` come first ("-headless" ends
// the run after the first room's creation code).
Outcome Play(const Folder& folder, const std::vector<uint8_t>& file, std::vector<std::string> arguments = {"-headless"});

// Builds the game and plays it headless in a folder of its own.
Outcome PlayGame(const Game& game);

std::string ReadFile(const std::string& path);

} // namespace Stranger
