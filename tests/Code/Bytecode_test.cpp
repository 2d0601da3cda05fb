// Bytecode buffers without a game: the word layout and preparation, the
// listing of assembled code, the source-line lookup, and the check that
// refuses damaged code.
#include "Platform/Console.h"
#include "Code/Code_Function.h"
#include "Code/VM_Buffer.h"
#include "Code/VM_Check.h"
#include "Code/VM_Disasm.h"
#include "DataFile/DataFileWriter_Code.h"
#include "Fixtures/CaptureConsole.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace BytecodeTests {

// Assembles one code entry "t" and keeps its bytes in a buffer.
struct Assembled {
    // The buffer borrows the storage of bytes, so a caller that resizes bytes must set buffer.code
    // and buffer.size again. EXPECT is used because a fatal ASSERT returns from its function in a
    // way a constructor does not allow.
    explicit Assembled(const std::string& body)
    {
        EXPECT_TRUE(assembler.Assemble(".code t\n" + body)) << assembler.Error();
        bytes = assembler.Bytecode("t");
        buffer.code = bytes.data();
        buffer.size = static_cast<int32_t>(bytes.size());
    }
    DataFile::Assembler assembler;
    std::vector<uint8_t> bytes;
    VMBuffer buffer;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The instructions take 12, 4, 8, 4 and 4 bytes and so start at offsets 0, 12, 16, 24 and 28.
// offsetMap is indexed by offset / 4, which gives the entries 0, 3, 4, 6 and 7 read below; each
// holds the instruction's number. push.e keeps its value inside its own word.
TEST(BytecodeBuffer, PrepareSizesInstructionsByTheirOperands)
{
    Assembled a("push.d 1.5\n push.e 3\n push.i 7\n b end\nend:\n exit.i");
    ASSERT_EQ(a.bytes.size(), 12u + 4 + 8 + 4 + 4);
    a.buffer.Prepare();
    // The instruction after the double starts 12 bytes on.
    EXPECT_EQ(a.buffer.offsetMap[0], 0);
    EXPECT_EQ(a.buffer.offsetMap[3], 1);
    EXPECT_EQ(a.buffer.offsetMap[4], 2);
    EXPECT_EQ(a.buffer.offsetMap[6], 3);
    EXPECT_EQ(a.buffer.offsetMap[7], 4);
    VMHandlerRoutine* first = a.buffer.handlers;
    a.buffer.Prepare(); // a second call keeps the tables
    EXPECT_EQ(a.buffer.handlers, first);

    // A buffer with no code still gets both tables, not null pointers.
    VMBuffer empty;
    empty.Prepare();
    ASSERT_NE(empty.handlers, nullptr);
    ASSERT_NE(empty.offsetMap, nullptr);
}

// The routine id picks the handler during preparation: 499999 and 500000 get the generic call
// handler, while the script 100002 and the built-in 3 get handlers that differ from it and from
// each other. The indexes here are instruction numbers, so entry 2 is the third call.
TEST(BytecodeBuffer, CallsArePreparedByRoutineId)
{
    Assembled a("call.i 500000 0\n call.i 499999 1\n call.i 100002 0\n call.i 3 0");
    a.buffer.Prepare();
    EXPECT_EQ(a.buffer.handlers[0], g_vmHandlers[VM_OP_CALL]); // an extension function
    EXPECT_EQ(a.buffer.handlers[1], g_vmHandlers[VM_OP_CALL]); // script_execute
    EXPECT_NE(a.buffer.handlers[2], g_vmHandlers[VM_OP_CALL]); // the fast script call
    EXPECT_NE(a.buffer.handlers[3], g_vmHandlers[VM_OP_CALL]); // the fast built-in call
    EXPECT_NE(a.buffer.handlers[2], a.buffer.handlers[3]);
}

TEST(BytecodeListing, AssembledCodeListsAsTheSameInstructions)
{
    // (assembled, listed): the listing shows no immediates of push.i, no
    // comparison kinds, and branch targets as offsets; the variable is named
    // by the id the loader has not written yet (0).
    const std::pair<const char*, const char*> source[] = {
        {"start: push.d 1.500000", "push.d 1.500000"},
        {"push.i 7", "push.i 7"},
        {"push.e -2", "push.e -2"},
        {"push.i.e 4", "push.i.e"},
        {"push.b true", "push.b true"},
        {"push.l 5000000000", "push.l 5000000000"},
        {"conv.i.v", "conv.i.v"},
        {"add.i.d", "add.i.d"},
        {"set.i.i lt", "set.i.i"},
        {"pop.v.i self.score", "pop.v.i $<unknown built-in variable>$"},
        {"push.v self.score", "push.v $<unknown built-in variable>$"},
        {"popz.v", "popz.v"},
        {"bt target", "bt 0x00000058"},
        {"b start", "b 0x00000000"},
        {"target: ret.v", "ret.v"},
        {"exit.i", "exit.i"},
    };
    std::string text;
    for (const auto& [assembled, listed] : source) {
        std::string line = assembled;
        // Puts a label on a line of its own: "start: push.d 1.500000" becomes "start:" and "
        // push.d 1.500000".
        if (const size_t colon = line.find(": "); colon != std::string::npos) line.replace(colon, 2, ":\n ");
        text += line + "\n";
    }
    Assembled a(text);
    CaptureConsole console;
    Disasm_CodeBuffer("t", &a.buffer, &console);
    const std::vector<std::string> lines = Lines(console.text);
    ASSERT_EQ(lines.size(), std::size(source)) << console.text;
    // Sums the instruction sizes as read off the listing. The bt row's target 0x58 is such a sum:
    // the fourteen rows before the target label take 88 bytes.
    size_t offset = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // "%08x : " and the bytes, then the mnemonic at column 36 and the operand at 46.
        const std::string& line = lines[i];
        char expectedOffset[16];
        std::snprintf(expectedOffset, sizeof expectedOffset, "%08x : ", static_cast<unsigned>(offset));
        EXPECT_EQ(line.substr(0, 11), expectedOffset) << line;
        std::string listed = line.substr(36);
        listed.erase(listed.find_last_not_of(' ') + 1);
        // Shrinks just the first run of blanks, the one before the operand; those inside $<unknown
        // built-in variable>$ must stay. The tail is already trimmed, so a blank found here has
        // text after it.
        if (const size_t gap = listed.find(' '); gap != std::string::npos)
            listed = listed.substr(0, gap) + " " + listed.substr(listed.find_first_not_of(' ', gap));
        EXPECT_EQ(listed, source[i].second) << line;
        // Two hex digits make a byte: push.d shows 24 digits and moves the offset on by 12, which
        // the next line must then print.
        const std::string hex = line.substr(11, line.find(' ', 11) - 11);
        offset += hex.size() / 2;
    }
    EXPECT_EQ(offset, a.bytes.size());
}

// Disasm_Instruction returns the offset of the following instruction. Bytes print in memory order,
// lowest first, so 1.5 shows as 000000000000f83f behind its instruction word. The branch goes to
// itself: its distance is 0, yet the listing prints the absolute target 0x0c.
TEST(BytecodeListing, DoublePushShowsTwelveBytesAndBranchesTheirTarget)
{
    Assembled a("push.d 1.5\nloop:\n bf loop");
    CaptureConsole console;
    EXPECT_EQ(Disasm_Instruction("t", &a.buffer, 0, &console), 12);
    EXPECT_EQ(console.text, "00000000 : 000000c0000000000000f83f push.d    1.500000\n");
    console.text.clear();
    EXPECT_EQ(Disasm_Instruction("t", &a.buffer, 12, &console), 16);
    EXPECT_EQ(console.text, "0000000c : 000000b8                 bf        0x0000000c\n");
    EXPECT_STREQ(Disasm_OpcodeName(0x42), "unknown");
    EXPECT_STREQ(Disasm_TypeSuffix(7), ".ds");
    EXPECT_STREQ(Disasm_TypeSuffix(9), "");
}

// An entry pairs a bytecode offset with a character position in the source and covers the offsets
// up to the next entry's: 4 belongs to the first, 100 to the last. Lines count from 1 unless a
// #line marker names and numbers them anew.
TEST(BytecodeLines, OffsetsFindTheirSourceLines)
{
    const std::string marked = "a\n#line scr_x 10\nb\nc";
    const std::string plain = "one\ntwo\nthree\nfour";
    // rfind is needed because scr_x holds a c too. Position 9 lies one character into "three", so
    // the text lookup has to go back to the start of the line.
    const VMLineEntry entries[] = {{0, 0}, {8, static_cast<int32_t>(marked.rfind('c'))}, {16, 9}};
    VMBuffer table;
    table.code = reinterpret_cast<const uint8_t*>(entries);
    table.size = sizeof entries;

    EXPECT_EQ(Code_LineEntryOfOffset(nullptr, 0), nullptr);
    EXPECT_EQ(Code_LineEntryOfOffset(&table, 4), &entries[0]);
    EXPECT_EQ(Code_LineEntryOfOffset(&table, 8), &entries[1]);
    EXPECT_EQ(Code_LineEntryOfOffset(&table, 100), &entries[2]);

    char* name = nullptr;
    EXPECT_EQ(Code_LineOfOffset(&entries[1], marked.c_str(), &name), 11);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "scr_x");
    // The name comes back as a heap copy that the caller must free.
    std::free(name);
    EXPECT_EQ(Code_LineOfOffset(&entries[2], plain.c_str(), nullptr), 3);
    EXPECT_EQ(Code_LineOfOffset(&entries[0], plain.c_str(), nullptr), 1);
    EXPECT_EQ(Code_LineOfOffset(nullptr, plain.c_str(), nullptr), -1);
    EXPECT_STREQ(Code_SourceLineText(&entries[2], plain.c_str()), "three");
    EXPECT_STREQ(Code_SourceLineText(nullptr, plain.c_str()), "<unknown source line>");
}

// ---------------------------------------------------------------------------
// The check.

struct DamageCase {
    // Also the key by which Damage picks its change; renaming a case here alone would leave its
    // bytes undamaged.
    const char* name;
    const char* code;
    const char* reason; // "" when the code is sound
};

// The offsets follow from the instruction sizes. In the case that asks for two arguments but
// pushes one, push.d (12) and conv (4) put the call at 0x10, and it takes 2 * 16 bytes from 16.
// Where paths meet unevenly, the branching path brings 0 bytes and the other 4. A branch to the
// very end is sound, and so is a call with an argument count other than the registered one, if the
// stack holds that many.
const DamageCase kDamage[] = {
    {"sound code", "push.i 1\n bf end\n push.d 2\n popz.d\nend:\n exit.i", ""},
    {"with-block", "push.i.e -1\n pushenv end\nbody:\n push.i 1\n popz.i\nend:\n popenv body\n exit.i", ""},
    {"branch past the end", "b far\n exit.i\nfar:", ""},
    {"branch outside", "exit.i", "the branch to 0x40 lands outside the code or inside an instruction at offset 0x0"},
    {"branch into an operand", "push.d 1\n exit.i", "the branch to 0x4 lands outside the code or inside an instruction at offset 0xc"},
    {"operand past the end", "exit.i", "the instruction runs past the end of the code at offset 0x4"},
    {"stack underflow", "popz.v\n exit.i", "the instruction takes 16 bytes from a stack of 0 at offset 0x0"},
    {"paths meet unevenly", "push.i 1\n bt skip\n push.i 2\nskip:\n exit.i", "paths meet with stack depths"},
    {"unknown built-in", "call.i 99999 0\n exit.i", "built-in routine 99999 does not exist at offset 0x0"},
    {"built-in given fewer arguments than registered", "push.d 1\n conv.d.v\n call.i 0 1\n popz.v\n exit.i", ""},
    {"built-in given none of its two", "call.i 0 0\n popz.v\n exit.i", ""},
    {"built-in given more arguments than registered",
     "push.d 1\n conv.d.v\n push.d 2\n conv.d.v\n push.d 3\n conv.d.v\n call.i 0 3\n popz.v\n exit.i", ""},
    {"built-in given more arguments than the stack holds", "push.d 1\n conv.d.v\n call.i 0 2\n popz.v\n exit.i",
     "the instruction takes 32 bytes from a stack of 16 at offset 0x10"},
    {"built-in of any count", "call.i 1 0\n popz.v\n exit.i", ""},
    {"unknown script", "call.i 100005 0\n exit.i", "script 5 does not exist at offset 0x0"},
    {"extension function", "call.i 500000 0\n exit.i", "routine 500000 does not exist at offset 0x0"},
    {"unknown string", "push.s \"a\"\n popz.s\n exit.i", "string 2 does not exist at offset 0x0"},
    {"with-block end is no popenv", "push.i.e -1\n pushenv end\nend:\n exit.i", "the with-block's end at 0x8 is not a popenv"},
    {"malformed pop", "push.i 1\n pop.d.i self.a\n exit.i", "pop of kind 0 is malformed"},
    // Runs whatever the header's script-object flag says.
    {"operator variant", "push.i 1\n push.i 2\n add.i.i\n popz.v\n exit.i", ""},
};

// Bytes the assembler would not make: a branch far outside, a branch into
// an operand, an instruction cut short, a string beyond the table, and an
// operator variant of the script-object runtime (no damage).
void Damage(const std::string& name, std::vector<uint8_t>& bytes)
{
    // The distance counts words from the branch itself: 0x10 words are 64 bytes, hence the target
    // 0x40.
    if (name == "branch outside") bytes.insert(bytes.begin(), {0x10, 0, 0, 0xB6});
    // Lands at offset 12, before the final exit.i. The low 23 bits are a signed distance, 0x7FFFFE
    // = -2, so the target is 12 - 8 = 4, inside the double.
    if (name == "branch into an operand") bytes.insert(bytes.end() - 4, {0xFE, 0xFF, 0x7F, 0xB6}); // -2 words back
    if (name == "operand past the end") bytes.insert(bytes.end(), {0, 0, 0, 0xC0}); // push.d without its 8 bytes
    // The lowest byte of the operand of push.s. With stringCount 2 the valid indexes are 0 and 1,
    // so 2 is the first beyond.
    if (name == "unknown string") bytes[4] = 2;
    if (name == "operator variant") bytes[17] |= 1; // bits 8-11 of the add at offset 16
}

BUILTIN_ROUTINE(NoBuiltin) {}

TEST(BytecodeCheck, RefusesDamagedCodeWithItsReason)
{
    // Empties the registry so that the two routines get the ids 0 and 1 that the cases call.
    Builtin_FreeAll();
    Builtin_Register("two_arguments", NoBuiltin, 2, false);
    Builtin_Register("any_count", NoBuiltin, -1, false);
    VMCheckLimits limits;
    // Each limit is a count, so the first refused index equals it. Script 100005 has index 5 and
    // fails against scriptCount 2.
    limits.builtinCount = 10;
    limits.scriptCount = 2;
    limits.builtinVariableCount = 5;
    limits.stringCount = 2;
    limits.slotCount = 4;
    limits.localsCount = 2;
    for (const DamageCase& c : kDamage) {
        Assembled a(c.code);
        Damage(c.name, a.bytes);
        // Inserting can move the vector's storage and changes its length, so the pointer and size
        // set by the constructor no longer hold.
        a.buffer.code = a.bytes.data();
        a.buffer.size = static_cast<int32_t>(a.bytes.size());
        std::string reason;
        const bool sound = VM_CheckCode(a.buffer, 0, limits, &reason);
        if (*c.reason == '\0') {
            EXPECT_TRUE(sound) << c.name << ": " << reason;
        } else {
            EXPECT_FALSE(sound) << c.name;
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        }
    }
    Builtin_FreeAll();
}

// The code is 12 + 4 + 4 = 20 bytes long, and offset 4 lies inside the operand of push.d. Default
// limits will do, as the code names no routine, variable or string.
TEST(BytecodeCheck, StartOffsetsMustBeInstructions)
{
    Assembled a("push.d 1\n popz.d\n exit.i");
    std::string reason;
    EXPECT_TRUE(VM_CheckCode(a.buffer, 20, {}, &reason)) << reason; // starts at the end: runs nothing
    EXPECT_FALSE(VM_CheckCode(a.buffer, 4, {}, &reason));
    EXPECT_EQ(reason, "the start offset is not an instruction at offset 0x4");
    EXPECT_FALSE(VM_CheckCode(a.buffer, -4, {}, &reason));
}

// What a routine holds on the machine stack (released when its run stops)
// is known where paths meet only when every path leaves the same values:
// the check matches their depths alone, and a 4-byte integer must not be
// released as a string handle.
TEST(BytecodeCheck, StackLayoutIsKnownWherePathsAgree)
{
    struct Case {
        const char* name;
        const char* otherPush; // the push of the path that branches
        int otherType;
        bool knownAtJoin;
    };
    const Case cases[] = {
        {"both paths push a string", "push.s \"b\"", VM_STRING, true},
        {"one path pushes an int32 of the same size", "push.i 5", VM_INT32, false},
    };
    VMCheckLimits limits;
    limits.stringCount = 2;
    // 0 push.e, 4 bf, 8 push.s, 16 b, 20 the other push, 28 popz.s, 32 exit.i
    constexpr int32_t kOtherPush = 20, kJoin = 28;
    for (const Case& c : cases) {
        Assembled a(std::string("push.e 1\n bf other\n push.s \"a\"\n b join\nother:\n ") + c.otherPush +
                    "\njoin:\n popz.s\n exit.i");
        std::string reason;
        // Both cases pass, since each path brings 4 bytes to the join; the differing type shows in
        // the layout alone.
        ASSERT_TRUE(VM_CheckCode(a.buffer, 0, limits, &reason)) << c.name << ": " << reason;
        std::vector<VMStackItem> layout;
        // With true the layout includes the effect of the instruction at the offset; with false,
        // as at the join, it stops before it. bf has already taken the value of push.e, so one
        // item is left.
        ASSERT_TRUE(VM_StackLayout(a.buffer, 0, kOtherPush, true, layout)) << c.name;
        ASSERT_EQ(layout.size(), 1u) << c.name;
        EXPECT_EQ(layout[0].type, c.otherType) << c.name;
        EXPECT_EQ(layout[0].size, 4) << c.name;
        layout.clear();
        EXPECT_EQ(VM_StackLayout(a.buffer, 0, kJoin, false, layout), c.knownAtJoin) << c.name;
        if (c.knownAtJoin) {
            ASSERT_EQ(layout.size(), 1u) << c.name;
            EXPECT_EQ(layout[0].type, VM_STRING) << c.name;
        }
    }
}

// Slot ids start at 100000 and built-in variable ids at 0, each held to its own count. With
// slotCount 3, 100002 passes and 100003 does not; local.a is held to localsCount 1, so 100001
// fails there. 50000 lies between the two ranges and fits neither.
TEST(BytecodeCheck, VariableReferencesStayInsideTheirTables)
{
    VMCheckLimits limits;
    limits.builtinVariableCount = 5;
    limits.slotCount = 3;
    limits.localsCount = 1;
    struct Ref {
        const char* code;
        uint32_t id; // written into the reference (the loader's fix-up)
        bool sound;
    };
    const Ref refs[] = {
        {"push.v self.a", 100002, true},  {"push.v self.a", 100003, false}, {"push.v local.a", 100000, true},
        {"push.v local.a", 100001, false}, {"push.v self.a", 4, true},       {"push.v self.a", 5, false},
        {"push.v self.a", 50000, false},  {"push.v 100005.a", 100000, true},
    };
    for (const Ref& r : refs) {
        Assembled a(std::string(r.code) + "\n popz.v\n exit.i");
        // The reference is the word after the push's own, at offset 4. Its top 4 bits stay as
        // assembled and the low 28 take the id.
        uint32_t operand;
        std::memcpy(&operand, a.bytes.data() + 4, 4);
        operand = (operand & 0xF0000000u) | r.id;
        std::memcpy(a.bytes.data() + 4, &operand, 4);
        std::string reason;
        EXPECT_EQ(VM_CheckCode(a.buffer, 0, limits, &reason), r.sound) << r.code << " " << r.id << ": " << reason;
    }
}

// What the check reports as named: one past the highest global slot and one
// past the highest slot of any other scope but the locals.
TEST(BytecodeCheck, ReportsTheSlotsTheCodeNames)
{
    VMCheckLimits limits;
    limits.builtinVariableCount = 5;
    limits.slotCount = 10;
    limits.localsCount = 10;
    struct Named {
        const char* code;
        uint32_t id;
        // Expected counts are slot number plus one: self slot 4 gives instance 5, global slot 6
        // gives global 7. Locals and built-in variables leave both at 0.
        int32_t global, instance;
    };
    const Named cases[] = {
        {"push.v self.a", 100004, 0, 5},   {"push.v global.a", 100006, 7, 0}, {"push.v local.a", 100008, 0, 0},
        {"push.v 100005.a", 100002, 0, 3}, {"push.v self.a", 3, 0, 0},        {"push.v other.a", 100000, 0, 1},
    };
    for (const Named& c : cases) {
        Assembled a(std::string(c.code) + "\n popz.v\n exit.i");
        uint32_t operand;
        std::memcpy(&operand, a.bytes.data() + 4, 4);
        operand = (operand & 0xF0000000u) | c.id;
        std::memcpy(a.bytes.data() + 4, &operand, 4);
        std::string reason;
        // Declared anew for each case, because a count left from an earlier one would not go down.
        VMSlotsUsed used;
        ASSERT_TRUE(VM_CheckCode(a.buffer, 0, limits, &reason, &used)) << c.code << ": " << reason;
        EXPECT_EQ(used.global, c.global) << c.code;
        EXPECT_EQ(used.instance, c.instance) << c.code;
    }
    // Counts only grow across the code checked.
    Assembled both(" push.v self.a\n popz.v\n push.v global.b\n popz.v\n exit.i");
    // Offsets of the two references: the first push.v and popz.v take 12 bytes, so the second
    // reference sits at 12 + 4 = 16.
    for (const size_t at : {size_t(4), size_t(16)}) {
        uint32_t operand;
        std::memcpy(&operand, both.bytes.data() + at, 4);
        operand = (operand & 0xF0000000u) | 100001u;
        std::memcpy(both.bytes.data() + at, &operand, 4);
    }
    // Slot 1 alone would give 2 in each count; both start higher and must keep their values.
    VMSlotsUsed used{4, 9};
    ASSERT_TRUE(VM_CheckCode(both.buffer, 0, limits, nullptr, &used));
    EXPECT_EQ(used.global, 4);
    EXPECT_EQ(used.instance, 9);
}

} // namespace BytecodeTests
