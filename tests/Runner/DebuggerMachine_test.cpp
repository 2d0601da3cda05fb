// The machine's breakpoints: the table's limits, which addresses it takes,
// and a hit that runs the instruction the break word stood for.
#include "Code/Code_Main.h"
#include "Code/VM_Buffer.h"
#include "Code/VM_Debug.h"
#include "Runner/BytecodeGame.h"

#include <string>
#include <vector>

namespace DebuggerMachineTests {

using BytecodeGame::InProcess;

// 300 instructions, a double push (12 bytes) and a return.
BytecodeGame::Game MachineGame()
{
    BytecodeGame::Game game;
    // The loop writes 150 pairs of push and pop, so with the exit the unit has 301 instruction
    // starts, enough for the 256 addresses the table test tries.
    game.code = ".code many\n";
    for (int i = 0; i < 150; ++i) game.code += " push.i 1\n popz.i\n";
    game.code += " exit.i\n"
                 ".code wide\n push.d 1.5\n conv.d.v\n ret.v\n";
    return game;
}

// Looks the name up as a code index and takes the bytecode of the loaded entry, so callers see the
// buffer the machine runs from, break words included.
VMBuffer* BufferOf(const InProcess& machine, const std::string& name)
{
    return Code_Entry(machine.Assembler().CodeIndex(name))->bytecode;
}

// A breakpoint address is the handle of the unit's bytecode plus a byte offset. The offset is not
// checked here, which lets a test build addresses inside an operand or past the end.
uint64_t AddressOf(const InProcess& machine, const std::string& name, int32_t offset)
{
    return VM_BytecodeHandle(BufferOf(machine, name)) + static_cast<uint64_t>(offset);
}

uint32_t WordAt(const InProcess& machine, const std::string& name, int32_t offset)
{
    return BufferOf(machine, name)->WordAt(offset);
}

// The offsets where the entry's instructions start.
std::vector<int32_t> InstructionStarts(const InProcess& machine, const std::string& name)
{
    const VMBuffer* buffer = BufferOf(machine, name);
    std::vector<int32_t> starts;
    // Each step is the length of the instruction at that place, so operands are passed over:
    // "wide" gives 0, 12 and 16. The length comes from the word now in the buffer, so the walk
    // belongs before arming, while the words are still the game's.
    for (int32_t at = 0; at < buffer->size; at += static_cast<int32_t>(VM_InstructionLength(buffer->WordAt(at))))
        starts.push_back(at);
    return starts;
}

// Breakpoints are global state, so they are removed on every way out of a test, a failed ASSERT
// included. Declare it after the machine: locals are destroyed in reverse order, and the code must
// still exist when its words are put back.
struct Cleared {
    ~Cleared() { Breakpoints_Clear(); }
};

TEST(DebuggerMachine, TheTableHoldsTwoHundredAndFiftyFiveDistinctInstructionStarts)
{
    InProcess machine(MachineGame());
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    Cleared cleared;
    const std::vector<int32_t> starts = InstructionStarts(machine, "many");
    ASSERT_GT(starts.size(), 256u);
    for (int32_t i = 0; i < 255; ++i) EXPECT_TRUE(Breakpoint_Add(AddressOf(machine, "many", starts[i]))) << i;
    EXPECT_FALSE(Breakpoint_Add(AddressOf(machine, "many", starts[255]))) << "the 256th is ignored";
    EXPECT_EQ(Breakpoints_Count(), 255);
    // Emptying the full table must make room again, or the add that follows would be refused for
    // the limit and not show how duplicates are treated.
    Breakpoints_Clear();
    EXPECT_TRUE(Breakpoint_Add(AddressOf(machine, "many", starts[2])));
    EXPECT_FALSE(Breakpoint_Add(AddressOf(machine, "many", starts[2])));
    EXPECT_EQ(Breakpoints_Count(), 1) << "the same address twice keeps one entry";
    Breakpoint_Remove(AddressOf(machine, "many", starts[2]));
    EXPECT_EQ(Breakpoints_Count(), 0);
}

TEST(DebuggerMachine, AddressesThatAreNoInstructionStartOfTheGamesCodeAreRefused)
{
    InProcess machine(MachineGame());
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    Cleared cleared;
    // The unit "wide" has instructions at 0, 12 and 16 and ends at 20. Offsets 4 and 8 are
    // word-aligned yet lie in the push's operand, so alignment alone is not enough. The highest
    // address wraps to 0 when 4 is added, which a careless end check would accept.
    const struct {
        const char* what;
        uint64_t address;
    } kCases[] = {
        {"the operand of the double push", AddressOf(machine, "wide", 4)},
        {"the second half of the operand", AddressOf(machine, "wide", 8)},
        {"a byte inside a word", AddressOf(machine, "wide", 1)},
        {"past the end of the code", AddressOf(machine, "wide", static_cast<int32_t>(BufferOf(machine, "wide")->size))},
        {"the null address", 0},
        {"an address no code holds", reinterpret_cast<uintptr_t>(&machine)},
        {"the highest address", UINT64_MAX - 3},
    };
    for (const auto& c : kCases) {
        EXPECT_FALSE(Breakpoint_Add(c.address)) << c.what;
        EXPECT_EQ(Breakpoint_BufferAt(c.address, nullptr), nullptr) << c.what;
    }
    EXPECT_EQ(Breakpoints_Count(), 0);
    // Starts at a value no lookup gives, so the 12 below shows that the offset was written.
    int32_t offset = -1;
    EXPECT_EQ(Breakpoint_BufferAt(AddressOf(machine, "wide", 12), &offset), BufferOf(machine, "wide"));
    EXPECT_EQ(offset, 12) << "the conversion after the 12-byte push";
}

TEST(DebuggerMachine, ABreakpointOnAnEightByteOperandRunsItsInstructionOnceAndIsArmedAgain)
{
    InProcess machine(MachineGame());
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    Cleared cleared;
    const uint32_t original = WordAt(machine, "wide", 0);
    ASSERT_TRUE(Breakpoint_Add(AddressOf(machine, "wide", 0)));
    Breakpoints_Arm();
    EXPECT_EQ(WordAt(machine, "wide", 0), VM_BREAKPOINT_WORD);
    // The counter runs on across tests, so the checks compare with its value at this point.
    const int64_t stops = g_vmDebug.stops;
    // The second pass shows that the hit put the break word back: without that, the count would
    // stay at one.
    for (int pass = 1; pass <= 2; ++pass) {
        EXPECT_EQ(machine.RunText("wide"), "1.50") << "pass " << pass << ": the push ran with its operand";
        EXPECT_EQ(g_vmDebug.stops, stops + pass);
        EXPECT_EQ(g_vmDebug.lastStopOffset, 0);
        EXPECT_EQ(WordAt(machine, "wide", 0), VM_BREAKPOINT_WORD) << "armed again after the hit";
    }
    Breakpoints_Clear();
    EXPECT_EQ(WordAt(machine, "wide", 0), original) << "clearing gives the code its word back";
    EXPECT_EQ(machine.RunText("wide"), "1.50");
    EXPECT_EQ(g_vmDebug.stops, stops + 2) << "no break without breakpoints";
}

TEST(DebuggerMachine, TheDebugLoopGivesTheFastLoopsResults)
{
    BytecodeGame::Game game;
    // With the total starting at 0, the loop adds twice the total plus 1 while it is below 5: 0,
    // 1, 4, 13. The script is therefore called three times, which is the number of stops expected
    // at the end.
    game.scripts = {"scr_twice"};
    game.code = R"(
.code scr_twice args=1
    push.v self.argument0
    push.d 2
    mul.d.v
    ret.v
.code sum locals=1
    push.d 0
    pop.v.d local.total
loop:
    push.v local.total
    push.d 5
    set.d.v lt
    bf done
    push.v local.total
    call.i scr_twice 1
    push.v local.total
    add.v.v
    push.d 1
    add.d.v
    pop.v.v local.total
    b loop
done:
    push.v local.total
    ret.v
)";
    game.code = ".builtin argument0\n" + game.code;
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    Cleared cleared;
    // Taken before any breakpoint exists, so this result comes from the fast loop.
    const std::string fast = machine.RunText("sum");
    // A breakpoint on the script's return (its last instruction) sends
    // every run through the debug loop.
    const VMBuffer* script = BufferOf(machine, "scr_twice");
    ASSERT_TRUE(Breakpoint_Add(VM_BytecodeHandle(script) + static_cast<uint64_t>(script->size - 4)));
    Breakpoints_Arm();
    const int64_t stops = g_vmDebug.stops;
    EXPECT_EQ(machine.RunText("sum"), fast);
    EXPECT_EQ(g_vmDebug.stops - stops, 3) << "one stop per call of the script";
}

// With breakpoints armed elsewhere the runs go through the debug loop, which
// hands a thrown exception to its handler as the fast loop does.
TEST(DebuggerMachine, TheDebugLoopHandsAThrownExceptionToItsHandler)
{
    BytecodeGame::Game game;
    game.infoFlags = 0x8000; // the script-object runtime
    // The throw must jump to the label "caught", which returns the thrown text. If the run simply
    // went on after the throw, it would return "not caught" instead.
    game.code = R"(
.code catcher locals=1
    push.i -1
    conv.i.v
    push.i @caught
    conv.i.v
    call.i @@try_hook@@ 2
    popz.v
    push.s "boom"
    conv.s.v
    call.i @@throw@@ 1
    popz.v
    call.i @@try_unhook@@ 0
    popz.v
    push.s "not caught"
    conv.s.v
    ret.v
caught:
    call.i @@try_unhook@@ 0
    popz.v
    pop.v.v local.thrown
    call.i @@finish_catch@@ 0
    popz.v
    push.v local.thrown
    ret.v
.code elsewhere
    push.i 1
    popz.i
    exit.i
)";
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const std::string fast = machine.RunText("catcher");
    // Pins the fast loop's result first, since two loops that fail alike would also compare equal.
    ASSERT_EQ(fast, "boom");
    Cleared cleared;
    // The catcher never runs this unit, so the breakpoint selects the debug loop without causing a
    // stop.
    ASSERT_TRUE(Breakpoint_Add(AddressOf(machine, "elsewhere", 0)));
    Breakpoints_Arm();
    ASSERT_TRUE(VM_DebugLoopWanted());
    EXPECT_EQ(machine.RunText("catcher"), fast);
}

} // namespace DebuggerMachineTests
