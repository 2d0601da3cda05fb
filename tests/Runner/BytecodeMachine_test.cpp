// The machine in process: each instruction's stack effect and scope rule on a
// table of small programs (each returns what it computed), read through the
// runner's own loading of an assembled data file.
#include "Base/Error.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/VM_Exec.h"
#include "Runner/BytecodeGame.h"
#include "Script/Script_Main.h"

#include <string>

namespace BytecodeMachineTests {

struct Case {
    const char* name;
    const char* code; // the body of a code entry; its result is what it returns
    const char* expected;
};

// Every row's body becomes code entry "t<row>"; scripts for the call rows.
const Case kCases[] = {
    {"push.d", "push.d 1.5\n conv.d.v\n ret.v", "1.50"},
    {"push.f", "push.f 0.25\n conv.f.v\n ret.v", "0.25"},
    {"push.i operand", "push.i 123456\n conv.i.v\n ret.v", "123456"},
    {"push.l", "push.l 5000000000\n conv.l.v\n ret.v", "5000000000"},
    {"push.b", "push.b true\n conv.b.v\n ret.v", "1"},
    {"push.e sign-extends", "push.e -3\n conv.i.v\n ret.v", "-3"},
    {"push.i.e", "push.i.e 7\n conv.i.v\n ret.v", "7"},
    {"push.s", "push.s \"text\"\n conv.s.v\n ret.v", "text"},
    {"ret of a narrow type gives a value", "push.i 9\n ret.i", "9"},
    {"popz drops the top", "push.i 5\n push.i 9\n popz.i\n conv.i.v\n ret.v", "5"},
    {"popz of a string", "push.i 5\n push.s \"x\"\n popz.s\n conv.i.v\n ret.v", "5"},
    {"dup 0 copies the top", "push.i 3\n dup.i 0\n add.i.i\n conv.i.v\n ret.v", "6"},
    {"dup 1 copies two items", "push.i 1\n push.i 2\n dup.i 1\n sub.i.i\n add.i.i\n add.i.i\n conv.i.v\n ret.v", "2"},
    {"dup with bit 15 copies one item from below", "push.i 10\n push.i 2\n dup.i 0x8001\n sub.i.i\n add.i.i\n conv.i.v\n ret.v", "2"},
    {"dup of strings gives new records", "push.s \"ab\"\n dup.s 0\n add.s.s\n conv.s.v\n ret.v", "abab"},
    {"dup swap mode exchanges values", "push.d 10\n conv.d.v\n push.d 1\n conv.d.v\n dup.v 0x0111\n sub.v.v\n ret.v", "-9"},
    {"pop swap exchanges the top two", "push.i 1\n push.i 10\n pop.e.i 1 0\n sub.i.i\n conv.i.v\n ret.v", "9"},
    {"pop swap drops what it is told", "push.i 4\n push.i 1\n push.i 10\n pop.e.i 1 1\n conv.i.v\n ret.v", "10"},
    {"local store and read", "push.i 8\n pop.v.i local.a\n push.v local.a\n ret.v", "8"},
    {"local value on top", "push.d 2.5\n conv.d.v\n pop.i.v local.a\n push.v local.a\n ret.v", "2.50"},
    {"fast local push", "push.i 6\n conv.i.v\n pop.v.v local.a\n push.l.v local.a\n ret.v", "6"},
    {"global store and read", "push.i 4\n pop.v.i global.g\n push.v global.g\n ret.v", "4"},
    {"fast global push", "push.i 5\n pop.v.i global.g\n push.g.v global.g\n ret.v", "5"},
    {"scope from the stack", "push.i 3\n push.i.e -5\n pop.v.i stack.g\n push.i.e -5\n push.v stack.g\n ret.v", "3"},
    {"array element", "push.i 11\n push.i.e 2\n pop.v.i local.arr[]\n push.i.e 2\n push.v local.arr[]\n ret.v", "11"},
    {"built-in variable", "push.b.v self.argument_count\n ret.v", "0"},
    {"branch skips", "push.i 1\n b over\n push.i 2\nover:\n conv.i.v\n ret.v", "1"},
    {"bt and bf", "push.i 0\n push.i 1\n bt yes\n push.i 100\n add.i.i\nyes:\n push.i 0\n bf no\n push.i 100\n add.i.i\nno:\n conv.i.v\n ret.v", "0"},
    {"loop", "push.i 0\n pop.v.i local.n\nagain:\n push.v local.n\n push.i 10\n set.i.v lt\n bf done\n push.v local.n\n push.i 1\n add.i.v\n pop.v.v local.n\n b again\ndone:\n push.v local.n\n ret.v", "10"},
    {"compare strings", "push.s \"abc\"\n push.s \"abd\"\n set.s.s lt\n conv.b.v\n ret.v", "1"},
    {"built-in call with no arguments pushes its result", "call.i math_get_epsilon 0\n push.d 0.001\n set.d.v lt\n conv.b.v\n ret.v", "1"},
    {"built-in call pops its arguments", "push.d 2\n conv.d.v\n push.d -9\n conv.d.v\n push.d 4\n conv.d.v\n call.i max 3\n ret.v", "4"},
    {"script call with arguments", "push.d 3\n conv.d.v\n push.d 10\n conv.d.v\n call.i scr_sub 2\n ret.v", "7"},
    // Arguments pushed above a 4-byte slot are read at an 8-byte boundary;
    // the slot and the result lie where the caller expects them.
    {"script call above a 4-byte slot", "push.i 100\n push.d 3\n conv.d.v\n push.d 10\n conv.d.v\n call.i scr_sub 2\n"
     " conv.v.i\n add.i.i\n conv.i.v\n ret.v", "107"},
    {"recursion above a 4-byte slot", "push.i 1\n push.d 5\n conv.d.v\n call.i scr_fact 1\n conv.v.i\n add.i.i\n conv.i.v\n ret.v",
     "121"},
    {"built-in call above a 4-byte slot", "push.i 100\n push.d 2\n conv.d.v\n push.d 4\n conv.d.v\n call.i max 2\n"
     " conv.v.i\n add.i.i\n conv.i.v\n ret.v", "104"},
    {"built-in call without arguments above a 4-byte slot", "push.i 100\n call.i math_get_epsilon 0\n popz.v\n conv.i.v\n ret.v",
     "100"},
    {"script without ret gives 0", "call.i scr_nothing 0\n ret.v", "0"},
    {"script_execute", "push.d 3\n conv.d.v\n push.d 10\n conv.d.v\n push.i 0\n conv.i.v\n call.i script_execute 3\n ret.v", "7"},
    {"recursion", "push.d 10\n conv.d.v\n call.i scr_fact 1\n ret.v", "3628800"},
    {"exit gives no result", "push.i 1\n conv.i.v\n exit.i", "none"},
    // A routine's locals reach the locals it names, the last of the game's
    // among them, around calls of routines that name fewer; one that takes
    // the scope from the stack may name any.
    {"the game's last local around a call", "push.i 4\n pop.v.i local.z_last\n push.i 3\n conv.i.v\n"
                                            " call.i scr_local 1\n push.v local.z_last\n add.v.v\n ret.v", "10"},
    {"a local named through the stack's scope only", "push.d 5\n conv.d.v\n push.i -7\n pop.v.v stack.by_stack\n"
                                                     " push.i -7\n push.v stack.by_stack\n ret.v", "5"},
    {"10000 branches", "push.i 0\n pop.v.i local.n\nagain:\n push.v local.n\n push.i 1\n add.i.v\n dup.v 0\n pop.v.v local.n\n"
                       " push.i 10000\n set.i.v lt\n bt again\n push.v local.n\n ret.v", "10000"},
};

const char* const kScripts = R"(
.builtin argument0 argument1 argument_count
.code scr_sub args=2
    push.v self.argument0
    push.v self.argument1
    sub.v.v
    ret.v
.code scr_local args=1
    push.v self.argument0
    pop.v.v local.n
    push.v local.n
    push.i 2
    mul.i.v
    ret.v
.code scr_nothing
    push.i 1
    popz.i
.code scr_fact args=1
    push.v self.argument0
    push.d 1
    set.d.v le
    bf recurse
    push.d 1
    conv.d.v
    ret.v
recurse:
    push.v self.argument0
    push.v self.argument0
    push.d 1
    sub.d.v
    call.i scr_fact 1
    mul.v.v
    ret.v
.code scr_depth args=1
    push.v self.argument0
    push.d 0
    set.d.v le
    bf deeper
    push.d 0
    conv.d.v
    ret.v
deeper:
    push.v self.argument0
    push.d 1
    sub.d.v
    call.i scr_depth 1
    push.v self.argument0
    add.v.v
    ret.v
.code scr_three args=3
    push.i 0
    conv.i.v
    ret.v
.code scr_one args=1
    push.i 0
    conv.i.v
    ret.v
.code text_last
    push.v self.argument0
    push.d 1
    conv.d.v
    push.d 2
    conv.d.v
    call.i scr_three 3
    ret.v
.code text_middle
    push.d 1
    conv.d.v
    push.v self.argument0
    push.d 2
    conv.d.v
    call.i scr_three 3
    ret.v
.code text_first
    push.d 1
    conv.d.v
    push.d 2
    conv.d.v
    push.v self.argument0
    call.i scr_three 3
    ret.v
.code text_alone
    push.v self.argument0
    call.i scr_one 1
    ret.v
)";

class BytecodeMachine : public ::testing::Test {
protected:
    static BytecodeGame::Game MakeGame()
    {
        std::string text = kScripts;
        for (size_t i = 0; i < std::size(kCases); ++i) text += ".code t" + std::to_string(i) + "\n " + kCases[i].code + "\n";
        BytecodeGame::Game game;
        game.code = text;
        game.scripts = {"scr_sub", "scr_local", "scr_nothing", "scr_fact", "scr_depth", "scr_three", "scr_one"};
        return game;
    }
    void SetUp() override { ASSERT_TRUE(m_game.Loaded()) << DataFile_DamageReason(); }
    // No row raises an error.
    void TearDown() override { EXPECT_EQ(BytecodeGame::InProcess::Exits(), 0) << BytecodeGame::InProcess::LastError(); }
    std::string Run(const std::string& name) { return m_game.RunText(name); }

    BytecodeGame::InProcess m_game{MakeGame()};
};

TEST_F(BytecodeMachine, EachInstructionOnItsProgram)
{
    for (size_t i = 0; i < std::size(kCases); ++i)
        EXPECT_EQ(Run("t" + std::to_string(i)), kCases[i].expected) << kCases[i].name;
    EXPECT_EQ(g_vm.current, nullptr);
}

TEST_F(BytecodeMachine, WindowMessagesAreDrainedEvery4096Branches)
{
    static int s_pumps = 0;
    s_pumps = 0;
    g_vm.branchCount = 0;
    const VMHooks saved = g_vmHooks;
    g_vmHooks.pumpMessages = [] { ++s_pumps; };
    EXPECT_EQ(Run("t" + std::to_string(std::size(kCases) - 1)), "10000");
    g_vmHooks = saved;
    EXPECT_EQ(s_pumps, 2); // at the 4096th and the 8192nd
}

TEST_F(BytecodeMachine, DeepScriptCallsGrowTheStackAndUnwindToTheCaller)
{
    // 3000 nested calls need several stack blocks; each frame adds its own
    // argument after the call returns, so every argument must come back.
    RValue argument;
    ValueMakeReal(argument, 3000);
    const RValue result = m_game.Run("scr_depth", {argument});
    EXPECT_EQ(result.val, 3000.0 * 3001 / 2);
}

TEST_F(BytecodeMachine, ScriptCallsReleaseTheStringsTheirArgumentsHold)
{
    // The string goes in as each of a script's arguments among reals, or alone;
    // once the run is over only the test's own reference is left.
    for (const char* entry : {"text_first", "text_middle", "text_last", "text_alone"}) {
        RValue text = BytecodeGame::MakeArgument("str ab");
        RValue result = m_game.Run(entry, {text});
        EXPECT_EQ(result.val, 0.0) << entry;
        EXPECT_EQ(text.pString->refCount, 1) << entry;
        ValueFree(result);
        ValueFree(text);
    }
}

} // namespace BytecodeMachineTests
