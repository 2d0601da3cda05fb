// Calls of script functions in the object runtime end to end, run by
// loomwright-runner: stores through `arguments` reach the parameters and
// back, and what a call made lives on exactly as long as something holds it
// (closures over its locals and arguments, an `arguments` it gave away),
// however many calls come between, through deep recursion too.
#include "Runner/ObjectRuntimeGame.h"

#include <string>
#include <vector>

namespace ObjectCallsRunTests {

using namespace ObjectRuntimeGame;

const std::string kGlobal = " call.i @@GlobalScope@@ 0\n";

std::string Number(double value)
{
    return " push.d " + std::to_string(value) + "\n conv.d.v\n";
}

// The function value of script `index`.
std::string FunctionOf(int index)
{
    return " push.i " + std::to_string(100000 + index) + "\n conv.i.v\n call.i @@script_ref@@ 1\n";
}

// function(arguments...) with the global object as this; `arguments` are
// pushed last first.
std::string CallValue(const std::string& function, const std::string& arguments, int count)
{
    return arguments + kGlobal + function + " call.v " + std::to_string(count) + "\n";
}

// A script taking `args` arguments; the first local any script of a game
// names is local slot 0, where a call keeps its Arguments object, so every
// game here names local.arguments first.
std::string ScriptOf(const std::string& name, int args, const std::string& body)
{
    return ".code " + name + " start=4 args=" + std::to_string(args) + "\n exit.i\n" + body + " exit.i\n";
}

// arguments[index] = the value on top.
std::string StoreArgument(int index)
{
    return " push.i " + std::to_string(index) + "\n conv.i.v\n push.v local.arguments\n pop.v.v indexed.key\n";
}

// local.<name>[index]
std::string ReadArgumentOf(const std::string& name, int index)
{
    return " push.i " + std::to_string(index) + "\n conv.i.v\n push.v local." + name + "\n push.v indexed.key\n";
}

std::string ReadArgument(int index)
{
    return ReadArgumentOf("arguments", index);
}

TEST(ObjectCallsRun, StoresThroughArgumentsReachTheParametersAndBack)
{
    ScratchFolder folder;
    const std::string scripts =
        // function(a) { arguments[0] = 9; return a; }
        ScriptOf("scr_store_element", 1, Number(9) + StoreArgument(0) + " push.v argument.0_0\n ret.v\n") +
        // function(a) { a = 7; return arguments[0]; }
        ScriptOf("scr_store_parameter", 1, Number(7) + " pop.v.v argument.0_0\n" + ReadArgument(0) + " ret.v\n") +
        // function(a) { arguments[0] = undefined; arguments[0] = 4; return a + "," + arguments[0]; }
        ScriptOf("scr_store_twice", 1,
                 " push.v local.never_set\n" + StoreArgument(0) + Number(4) + StoreArgument(0) +
                     " push.v argument.0_0\n push.s \",\"\n conv.s.v\n add.v.v js\n" + ReadArgument(0) +
                     " add.v.v js\n ret.v\n") +
        // function(a, b) { arguments[1] = 5; return arguments[1]; } given one argument
        ScriptOf("scr_store_past_given", 2, Number(5) + StoreArgument(1) + ReadArgument(1) + " ret.v\n");
    const std::string code = ShowValue(CallValue(FunctionOf(0), Number(1), 1)) +
                             ShowValue(CallValue(FunctionOf(1), Number(1), 1)) +
                             ShowValue(CallValue(FunctionOf(2), Number(1), 1)) +
                             ShowValue(CallValue(FunctionOf(3), Number(1), 1));
    BytecodeGame::Game game = ObjectGame(code, scripts);
    game.scripts = {"scr_store_element", "scr_store_parameter", "scr_store_twice", "scr_store_past_given"};
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    EXPECT_EQ(run.Printed(), "9\n7\n4,4\n5\n");
}

// The scripts of the games below, function value i being script i of the
// list after them. The assembler numbers the local names (local.arguments
// 0, local.n 1) apart from the other scopes' names (member.depth 0,
// scopes.n 1), so their order here keeps n's two references on one slot.
const std::string kLifetimeScripts =
    // 0: function() { return arguments; }
    ScriptOf("scr_keep", 0, " push.v local.arguments\n ret.v\n") +
    // 1: function(x) { return x + 1; }
    ScriptOf("scr_f", 1, " push.v argument.0_0\n" + Number(1) + " add.v.v js\n ret.v\n") +
    // 4: function depth(n) { return n <= 0 ? 0 : 1 + depth(n - 1); }, depth a global
    ScriptOf("scr_depth", 1,
             " push.v argument.0_0\n" + Number(0) + " set.v.v js_le\n bf deeper\n" + Number(0) + " ret.v\ndeeper:\n" +
                 CallValue(kGlobal + " push.v member.depth\n", " push.v argument.0_0\n" + Number(1) + " sub.v.v js\n", 1) +
                 Number(1) + " add.v.v js\n ret.v\n") +
    // 2: function(start) { var n = start + 100; return function() { return n + "/" + start; }; }
    ScriptOf("scr_maker", 1,
             " push.v argument.0_0\n" + Number(100) + " add.v.v js\n pop.v.v local.n\n" + FunctionOf(3) + " ret.v\n") +
    // 3: the function scr_maker makes
    ScriptOf("scr_read_n", 0,
             " push.v scopes.n\n push.s \"/\"\n conv.s.v\n add.v.v js\n push.v argument.1_0\n add.v.v js\n ret.v\n") +
    // 5: function(a, b) { return a - b; }
    ScriptOf("scr_order", 2, " push.v argument.0_0\n push.v argument.0_1\n sub.v.v js\n ret.v\n");
const std::vector<std::string> kLifetimeScriptOrder = {"scr_keep",   "scr_f",     "scr_maker",
                                                       "scr_read_n", "scr_depth", "scr_order"};

// `count` calls of scr_f in one run.
std::string ManyCalls(int count, const std::string& label)
{
    return FunctionOf(1) + " pop.v.v local.f\n" + Number(0) + " pop.v.v local.i\n" + label + ":\n push.v local.i\n" +
           Number(count) + " set.v.v js_lt\n bf " + label + "_done\n" +
           CallValue(" push.v local.f\n", " push.v local.i\n", 1) + " popz.v\n push.v local.i\n" +
           Number(1) + " add.v.v js\n pop.v.v local.i\n b " + label + "\n" + label + "_done:\n";
}

// Calls made between the making of what is kept and its use: several
// times the spare Arguments objects the runtime keeps for reuse, and few
// enough for the checked build's collector at every safe point, which runs
// once a call.
constexpr int kChurnCalls = 300;

TEST(ObjectCallsRun, WhatACallMadeLivesAsLongAsSomethingHoldsIt)
{
    ScratchFolder folder;
    const std::string code =
        FunctionOf(4) + kGlobal + " pop.v.v member.depth\n" +
        // kept = keep(5, 6); first = maker(1); second = maker(2)
        CallValue(FunctionOf(0), Number(6) + Number(5), 2) + " pop.v.v local.kept\n" +
        CallValue(FunctionOf(2), Number(1), 1) + " pop.v.v local.first\n" +
        CallValue(FunctionOf(2), Number(2), 1) + " pop.v.v local.second\n" + ManyCalls(kChurnCalls, "churn") +
        ShowValue(ReadArgumentOf("kept", 0) + " push.s \" \"\n conv.s.v\n add.v.v js\n" + ReadArgumentOf("kept", 1) +
                  " add.v.v js\n push.s \" \"\n conv.s.v\n add.v.v js\n push.v local.kept\n push.v member.length\n"
                  " add.v.v js\n") +
        ShowValue(CallValue(" push.v local.first\n", "", 0)) + ShowValue(CallValue(" push.v local.second\n", "", 0)) +
        ShowValue(CallValue(kGlobal + " push.v member.depth\n", Number(5000), 1)) +
        // An Array of 3, 1 and 2 sorted by scr_order, joined.
        ShowValue(" push.s \",\"\n conv.s.v\n" + FunctionOf(5) + Number(2) + Number(1) + Number(3) +
                  " call.i @@NewArray@@ 3\n dup.v 0\n push.v member.sort\n call.v 1\n dup.v 0\n push.v member.join\n"
                  " call.v 1\n");
    BytecodeGame::Game game = ObjectGame(code, kLifetimeScripts);
    game.scripts = kLifetimeScriptOrder;
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    EXPECT_EQ(run.Printed(), "5 6 2\n101/1\n102/2\n5000\n1,2,3\n");
}

// Counted in process: a call whose locals and Arguments object nothing
// holds when it returns gives them back at once, through a function value's
// call and through a call the runtime makes (a sort's order function);
// a closure or a kept `arguments` keeps what it holds.
TEST(ObjectCallsRun, ACallGivesBackWhatNothingHoldsWhenItReturns)
{
    BytecodeGame::Game game;
    game.infoFlags = kScriptObjects;
    game.code = kLifetimeScripts + ".code calls\n" + ManyCalls(2000, "calls") + " push.i 0\n conv.i.v\n ret.v\n" +
                ".code sorted\n" + FunctionOf(5) + Number(2) + Number(7) + Number(1) + Number(8) + Number(3) +
                Number(6) + Number(4) + Number(5) +
                " call.i @@NewArray@@ 8\n dup.v 0\n push.v member.sort\n call.v 1\n popz.v\n push.i 0\n conv.i.v\n"
                " ret.v\n" +
                ".code kept\n" + CallValue(FunctionOf(0), Number(1), 1) + " pop.v.v global.held\n" +
                CallValue(FunctionOf(2), Number(1), 1) + " pop.v.v global.closure\n push.i 0\n conv.i.v\n ret.v\n";
    game.scripts = kLifetimeScriptOrder;
    BytecodeGame::InProcess machine(game);
    ASSERT_TRUE(machine.Loaded());
    const auto liveAfter = [&](const char* entry) {
        const int32_t before = g_scriptObjectRegistry.count;
        RValue result = machine.Run(entry);
        ValueFree(result);
        return g_scriptObjectRegistry.count - before;
    };
    // The function value (and its prototype object) stays for the
    // collector; each call's locals, Arguments object and element holder
    // are given back.
    EXPECT_LE(liveAfter("calls"), 10);
    EXPECT_LE(liveAfter("sorted"), 10);
    // keep's Arguments object and holder stay; the closure's scope (maker's
    // locals and Arguments object and holder) and the closure itself with
    // its prototype object stay.
    EXPECT_GE(liveAfter("kept"), 2 + 3 + 2);
    EXPECT_EQ(BytecodeGame::InProcess::Exits(), 0) << BytecodeGame::InProcess::LastError();
}

} // namespace ObjectCallsRunTests
