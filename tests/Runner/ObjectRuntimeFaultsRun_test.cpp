// Object-runtime games that once crashed the runner or wrote memory they do
// not own: arrays that hold themselves turned into text, a script storing a
// prototype link or a routine pointer, for-in loops that delete as they go,
// and built-ins that work on instances called on other objects.
#include "Runner/ObjectRuntimeGame.h"

#include <string>
#include <tuple>
#include <vector>

namespace ObjectRuntimeFaultsRunTests {

using namespace ObjectRuntimeGame;

const std::string kGlobal = " call.i @@GlobalScope@@ 0\n";

// this[function path](arguments), the arguments pushed last first.
std::string CallOn(const std::string& self, const std::string& function, const std::string& arguments, int count)
{
    return arguments + self + function + " call.v " + std::to_string(count) + "\n";
}

// for (name in <object>) <body>, the name on top of the stack for the body,
// which consumes it.
std::string ForIn(const std::string& object, const std::string& body, const std::string& label)
{
    return object + " call.i @@ForInIterator@@ 1\n" + label + "_next:\n dup.v 0\n call.i @@ForInIteratorGetNext@@ 1\n"
           " dup.v 0\n call.i @@typeof@@ 1\n push.s \"undefined\"\n conv.s.v\n set.v.v js_seq\n bt " + label + "_done\n" +
           body + " b " + label + "_next\n" + label + "_done:\n popz.v\n call.i @@ForInIteratorDelete@@ 1\n popz.v\n";
}

// An object literal of the names, each holding 1, into local.<into>.
std::string Literal(const std::vector<std::string>& names, const std::string& into)
{
    std::string code;
    for (const std::string& name : names) code += " push.i 1\n conv.i.v\n push.s \"" + name + "\"\n conv.s.v\n";
    return code + " call.i @@NewObject@@ " + std::to_string(2 * names.size()) + "\n pop.v.v local." + into + "\n";
}

void ExpectPrints(const BytecodeGame::Game& game, const std::string& printed)
{
    ScratchFolder folder;
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    EXPECT_EQ(run.Printed(), printed);
}

// a = [1, 2]; a[2] = a: its text and join leave the inner occurrence empty,
// also through another array (b = [a, 3]; a[0] = b).
TEST(ObjectRuntimeFaultsRun, AnArrayHoldingItselfBecomesTextWithoutEndlessRecursion)
{
    const std::string code =
        " push.i 2\n conv.i.v\n push.i 1\n conv.i.v\n call.i @@NewArray@@ 2\n pop.v.v local.a\n"
        " push.v local.a\n push.i 2\n conv.i.v\n push.v local.a\n pop.v.v indexed.key\n" +
        ShowValue(" push.v local.a\n") +
        ShowValue(CallOn(" push.v local.a\n", " push.v local.a\n push.v member.join\n", " push.s \"-\"\n conv.s.v\n", 1)) +
        " push.i 3\n conv.i.v\n push.v local.a\n call.i @@NewArray@@ 2\n pop.v.v local.b\n"
        " push.v local.b\n push.i 0\n conv.i.v\n push.v local.a\n pop.v.v indexed.key\n" +
        ShowValue(" push.v local.a\n") + ShowValue(" push.v local.b\n") + Show("after the cycles");
    ExpectPrints(ObjectGame(code), "1,2,\n1-2-\n,3,2,\n,2,,3\nafter the cycles\n");
}

// Object.prototype["[[Prototype]]"] = o would close a prototype cycle; it and
// every other store of an internal property by a script are TypeErrors, a
// delete of one answers false, and for-in over o then ends as usual.
TEST(ObjectRuntimeFaultsRun, ScriptsCannotStoreInternalPropertiesSoNoPrototypeCycleForms)
{
    const std::string store = [] {
        std::string code;
        for (const auto& [name, object, value] : {std::tuple{"[[Prototype]]", "local.proto", " push.v local.o\n"},
                                                  std::tuple{"[[Call_Cpp]]", "local.o", " push.i 5\n conv.i.v\n"}}) {
            code += TryCatch(value + std::string(" push.s \"") + name + "\"\n conv.s.v\n push.v " + object +
                                 "\n pop.v.v indexed.key\n" + Show("stored"),
                             std::string(name) + " refused:", std::string("store_") + (name[2] == 'P' ? "p" : "c"));
        }
        return code;
    }();
    const std::string code =
        Literal({"a"}, "o") +
        CallOn(kGlobal, kGlobal + " push.v member.Object\n push.v member.getPrototypeOf\n", " push.v local.o\n", 1) +
        " pop.v.v local.proto\n" + store +
        ForIn(" push.v local.o\n", " call.i show_debug_message 1\n popz.v\n", "names") +
        ShowValue(" push.s \"[[Class]]\"\n conv.s.v\n push.v local.o\n pop.v.del indexed.key\n") +
        TryCatch(Literal({"[[Class]]"}, "fake") + Show("made"), "literal refused:", "literal") +
        TryCatch(CallOn(kGlobal, kGlobal + " push.v member.Object\n push.v member.defineProperty\n",
                        " push.i 1\n conv.i.v\n push.s \"value\"\n conv.s.v\n call.i @@NewObject@@ 2\n"
                        " push.s \"[[Prototype]]\"\n conv.s.v\n push.v local.o\n",
                        3) +
                     " popz.v\n" + Show("defined"),
                 "definition refused:", "define") +
        ShowValue(" push.v local.o\n");
    ExpectPrints(ObjectGame(code), "[[Prototype]] refused: TypeError: Cannot set the internal property [[Prototype]]\n"
                                   "[[Call_Cpp]] refused: TypeError: Cannot set the internal property [[Call_Cpp]]\n"
                                   "a\nfalse\n"
                                   "literal refused: TypeError: Cannot set the internal property [[Class]]\n"
                                   "definition refused: TypeError: NoMessage\n[object Object]\n");
}

// The first name's turn deletes all four and another object takes the freed
// property records: no deleted name and no name of the other object is listed.
TEST(ObjectRuntimeFaultsRun, ForInDoesNotVisitNamesDeletedBeforeTheirTurn)
{
    std::string body = " call.i show_debug_message 1\n popz.v\n";
    for (const char* name : {"a", "b", "c", "d"}) body += " push.v local.o\n pop.v.del member." + std::string(name) + "\n popz.v\n";
    for (const char* name : {"p1", "p2", "p3", "p4"})
        body += " push.i 1\n conv.i.v\n push.v local.intruder\n pop.v.v member." + std::string(name) + "\n";
    const std::string code = Literal({"a", "b", "c", "d"}, "o") + Literal({"seed"}, "intruder") +
                             ForIn(" push.v local.o\n", body, "walk") + Show("done");
    ScratchFolder folder;
    const auto run = BytecodeGame::Play(folder, ObjectGame(code));
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    const std::vector<std::string> lines = Lines(run.Printed());
    ASSERT_EQ(lines.size(), 2u) << run.Printed();
    EXPECT_TRUE(lines[0] == "a" || lines[0] == "b" || lines[0] == "c" || lines[0] == "d") << lines[0];
    EXPECT_EQ(lines[1], "done");
}

// motion_set, move_snap and instance_destroy on the global object (the room
// creation code's self), on lw and on a plain object find no instance: they
// change nothing and the game goes on.
TEST(ObjectRuntimeFaultsRun, InstanceBuiltinsCalledOnOtherObjectsFindNoInstance)
{
    const std::string lw = kGlobal + " push.v member.lw\n";
    const std::string motion = " push.i 90\n conv.i.v\n push.i 5\n conv.i.v\n";
    const std::string code =
        motion + " call.i motion_set 2\n popz.v\n"
        " push.i 8\n conv.i.v\n push.i 8\n conv.i.v\n call.i move_snap 2\n popz.v\n" +
        CallOn(lw, lw + " push.v member.motion_set\n", motion, 2) + " popz.v\n" +
        Literal({"x"}, "o") + lw + " push.v member.motion_set\n push.v local.o\n pop.v.v member.m\n" +
        CallOn(" push.v local.o\n", " push.v local.o\n push.v member.m\n", motion, 2) + " popz.v\n" +
        CallOn(" push.v local.o\n", lw + " push.v member.instance_destroy\n", "", 0) + " popz.v\n" +
        ShowValue(" push.v local.o\n push.v member.x\n") + Show("the game goes on");
    ExpectPrints(ObjectGame(code), "1\nthe game goes on\n");
}

} // namespace ObjectRuntimeFaultsRunTests
