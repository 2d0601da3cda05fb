// The bytecode assembler: a small text form of the runner's bytecode made
// into the "CODE", "VARI" and "FUNC" chunks, with the reference chains the
// runner resolves names through, and a debug side file whose line tables
// map each instruction to its line of the text.
//
// The text, one item a line (';' starts a comment):
//   .code <name> [locals=<n>] [args=<n>] [start=<byte offset>]   starts a code entry
//   .builtin <name> ...                    names that are built-in variables
//   <label>:                               a position in the entry
//   <mnemonic>[.<type>[.<type>]] [operands]
// Mnemonics and type suffixes are the listing's ("push.d 1.5", "pop.v.i
// self.x", "call.i show_message 1", "bf done", "pushenv end", "set.i.i lt").
// Operands:
//   numbers, "text" (a string constant), true / false
//   variables <scope>.<name>, with [] when an array index lies on the stack:
//     scope self other all noone global gs local ls member indexed chain scopes
//     argument unset (member and indexed take the object, and the key, from the stack),
//     an object index, an instance id (100000 and up), or stack (popped)
//   call: <routine or script name | id> <argument count>; call.v <argument count>
//     calls the function value on top with this beneath it
//   push.i @<label>: the label's offset in the entry (a try block's handlers)
//   dup / push.i / break: the word's low 16 bits; pop.e.<t>: <e> <d> (4-byte units)
//   set: lt le eq ne ge gt, and the object runtime's js_lt js_gt js_le js_ge
//     in js_eq js_ne js_seq js_sne
//   operators: js or js2 for the object-runtime forms (variant 1 or 2);
//     shr unsigned clears the result's sign bit
//   popenv leave: leave the with-block early
#pragma once

#include "DataFile/DataFileWriter.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace DataFile {

class Assembler {
public:
    // False, with Error() naming the line, when the text is wrong.
    bool Assemble(const std::string& text);
    const std::string& Error() const { return m_error; }

    // Appends "CODE", "VARI" and "FUNC" (the header must say bytecode
    // version 15 or above). Without `listInstanceVariables` the variable
    // chunk names no instance variable and counts none: their operands carry
    // their ids (slot 100000 + n) instead of a reference chain, as a writer
    // that resolves them itself may leave them.
    void WriteChunks(Writer& writer, bool listInstanceVariables = true) const;
    // The same in the layout of bytecode version 14 and below (the header
    // must say so): entries of name and length followed by their code in the
    // older opcode numbering, 12-byte variable and function records, variable
    // chains in 29 bits. False, with the reason, for code that layout cannot
    // hold (the fast pushes push.l, push.g, push.b and push.i, the object
    // runtime's comparisons, a reference with the clear-flag bit).
    bool WriteVersion14Chunks(Writer& writer, std::string* error) const;
    // The debug side file (".kwdebug" beside the data file): each entry's
    // line table and, as its source, the assembled text.
    std::vector<uint8_t> DebugFile() const;
    // The code index of an entry; -1 when there is none of that name.
    int32_t CodeIndex(const std::string& name) const;
    // The bytes of an entry's bytecode.
    const std::vector<uint8_t>& Bytecode(const std::string& name) const;

private:
    struct Reference {
        size_t entry;
        size_t position; // of the instruction word in the entry's bytecode
    };
    struct LineEntry {
        int32_t offset;
        int32_t position;
    };
    struct Entry {
        std::string name;
        uint16_t locals = 0, args = 0;
        uint32_t start = 0; // the byte offset where the entry's code starts
        std::vector<uint8_t> code;
        std::vector<LineEntry> lines;
        std::map<std::string, size_t> labels;
        std::vector<std::pair<size_t, std::string>> branches; // word position, label
        std::vector<std::pair<size_t, std::string>> strings;  // operand position, text
        std::vector<std::pair<size_t, std::string>> labelConstants; // operand position, label
    };
    struct VariableKey {
        std::string name;
        int32_t kind; // -5 global, -1 instance, -7 local, -6 built-in
        bool operator<(const VariableKey& o) const { return kind != o.kind ? kind < o.kind : name < o.name; }
    };
    struct Variable {
        int32_t id = 0;
        std::vector<Reference> references;
    };

    bool Line(const std::string& line, size_t lineNumber, size_t position);
    bool Instruction(std::vector<std::string> tokens, size_t lineNumber);
    bool VariableOperand(const std::string& text, uint32_t& word, uint32_t& operand, size_t at);
    bool Fail(size_t lineNumber, const std::string& what);
    void WriteLayout(Writer& writer, bool current, const std::vector<Entry>& entries,
                     bool listInstanceVariables = true) const;

    std::vector<Entry> m_entries;
    std::vector<std::string> m_builtins;
    std::map<VariableKey, Variable> m_variables;
    std::map<std::string, std::vector<Reference>> m_functions;
    std::map<int32_t, int32_t> m_kindCounts;
    std::string m_text;
    std::string m_error;
};

} // namespace DataFile
