// Runs that stop part-way (a fatal error, a stack overflow) give up what
// their routines held on the machine stack, as their returns would have:
// string records pushed as constants, copies of the run's arguments, values
// beneath a call in each caller. The argument's reference count shows it;
// under the sanitizer build the leak scan checks the rest.
#include "Code/Code_Message.h"
#include "Code/VM_Exec.h"
#include "Runner/BytecodeGame.h"

#include <string>
#include <vector>

namespace BytecodeStopsTests {

using BytecodeGame::InProcess;

struct Case {
    const char* name;
    const char* code; // a code entry over argument0 (a string) and argument1 (an array)
    const char* report; // a part of the error report, or of the overflow message
};

const Case kCases[] = {
    {"a failing conversion above a constant and an argument's copy",
     "push.s \"kept\"\n push.v self.argument0\n push.v self.argument1\n conv.v.i\n popz.i\n popz.v\n conv.s.v\n ret.v",
     "illegal array use"},
    {"a failing operation inside a with-block",
     "push.s \"kept\"\n push.v self.argument0\n push.i.e -1\n pushenv end\nbody:\n push.d 1\n push.v self.argument1\n"
     " add.v.d\n popz.v\nend:\n popenv body\n popz.v\n conv.s.v\n ret.v",
     "illegal array use"},
    {"copies made by dup beneath a failing negation",
     "push.v self.argument0\n dup.v 0\n push.v self.argument1\n neg.v\n popz.v\n popz.v\n ret.v", "illegal array use"},
    {"a read of an unset variable, which leaves an undefined value",
     "push.s \"kept\"\n push.v self.argument0\n push.v global.never\n popz.v\n popz.v\n conv.s.v\n ret.v",
     "not set before reading it"},
    {"a script that fails beneath its caller's values",
     "push.s \"kept\"\n push.v self.argument0\n push.v self.argument1\n push.v self.argument0\n call.i scr_fail 2\n"
     " popz.v\n popz.v\n conv.s.v\n ret.v",
     "illegal array use"},
    {"a call to a missing script through script_execute",
     "push.s \"kept\"\n push.v self.argument0\n push.v self.argument0\n push.i 99\n conv.i.v\n"
     " call.i script_execute 2\n popz.v\n popz.v\n conv.s.v\n ret.v",
     "call to non-existent script"},
    {"scripts that recurse until the stack overflows", "push.v self.argument0\n call.i scr_deep 1\n ret.v",
     "Stack overflow"},
};

// scr_fail(text, array) pushes its own constant and a copy of its first
// argument, then fails on the array; scr_deep(text) holds a constant and a
// copy of its argument in every call of a recursion without end.
const char* const kScripts = R"(
.builtin argument0 argument1
.code scr_fail args=2
    push.s "inner"
    push.v self.argument0
    push.v self.argument1
    conv.v.i
    popz.i
    popz.v
    conv.s.v
    ret.v
.code scr_deep args=1
    push.s "deep"
    push.v self.argument0
    call.i scr_deep 1
    popz.v
    conv.s.v
    ret.v
.code scr_echo args=1
    push.v self.argument0
    ret.v
)";

std::string s_message;

TEST(BytecodeStops, AStoppedRunReleasesWhatItsRoutinesHeldOnTheStack)
{
    BytecodeGame::Game game;
    game.code = kScripts;
    for (size_t i = 0; i < std::size(kCases); ++i) game.code += ".code t" + std::to_string(i) + "\n " + kCases[i].code + "\n";
    game.scripts = {"scr_fail", "scr_deep", "scr_echo"};
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    g_codeMessageBox = [](const char* text) { s_message = text; };
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        s_message.clear();
        RValue text = BytecodeGame::MakeArgument("str held");
        RValue array = BytecodeGame::MakeArgument("array");
        RValue result = machine.Run("t" + std::to_string(i), {text, array});
        EXPECT_EQ(ValueKind(result), VALUE_UNSET) << c.name << ": a stopped run delivers no result";
        const std::string report = InProcess::LastError() + s_message;
        EXPECT_NE(report.find(c.report), std::string::npos) << c.name << "\n" << report;
        EXPECT_EQ(text.pString->refCount, 1) << c.name;
        EXPECT_EQ(array.pArray->refCount, 1) << c.name;
        EXPECT_EQ(g_vm.current, nullptr) << c.name;
        ValueFree(result);
        ValueFree(text);
        ValueFree(array);
    }
    g_codeMessageBox = nullptr;
}

// A run nested in another (script_execute starts one) stops, and its outer
// run with it; the next run nested at that depth starts afresh and runs to
// its end.
TEST(BytecodeStops, ARunAfterAStoppedRunAtItsDepthRunsToItsEnd)
{
    BytecodeGame::Game game;
    game.code = std::string(kScripts) +
                ".code t_fail\n push.v self.argument1\n push.v self.argument0\n push.i 0\n conv.i.v\n"
                " call.i script_execute 3\n ret.v\n"
                ".code t_echo\n push.v self.argument0\n push.i 2\n conv.i.v\n call.i script_execute 2\n ret.v\n";
    game.scripts = {"scr_fail", "scr_deep", "scr_echo"};
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    for (int round = 0; round < 2; ++round) {
        RValue text = BytecodeGame::MakeArgument("str held");
        RValue array = BytecodeGame::MakeArgument("array");
        RValue failed = machine.Run("t_fail", {text, array});
        EXPECT_NE(InProcess::LastError().find("illegal array use"), std::string::npos) << InProcess::LastError();
        EXPECT_EQ(ValueKind(failed), VALUE_UNSET) << "round " << round;
        RValue echoed = machine.Run("t_echo", {text});
        ASSERT_EQ(ValueKind(echoed), VALUE_STRING) << "round " << round;
        EXPECT_STREQ(echoed.pString->text, "held");
        EXPECT_EQ(g_vm.current, nullptr);
        ValueFree(failed);
        ValueFree(echoed);
        EXPECT_EQ(text.pString->refCount, 1);
        EXPECT_EQ(array.pArray->refCount, 1);
        ValueFree(text);
        ValueFree(array);
    }
}

} // namespace BytecodeStopsTests
