// The object runtime end to end: games whose data file switches it on, run by
// loomwright-runner, print what its operators, hooks, for-in loops and script
// exceptions give; an exception without a handler ends the game with its
// report.
#include "Runner/ObjectRuntimeGame.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ObjectRuntimeRunTests {

using namespace ObjectRuntimeGame;

// Each expression goes through ShowValue, which puts "" beneath the computed value and joins the
// two with the js add. The printed line therefore checks both the operator's result and its
// conversion to text.
TEST(ObjectRuntimeRun, OperatorsConvertAndCompareAsScriptObjectsDo)
{
    ScratchFolder folder;
    // The comparisons leave a plain truth value, so conv.i.v must wrap it before the add can take
    // it. That is why they print 1 and not true, unlike values that are already boolean.
    const std::string code =
        ShowValue(" push.s \"5\"\n conv.s.v\n push.i 2\n conv.i.v\n mul.v.v js\n") +
        ShowValue(" push.d 1.5e21\n conv.d.v\n") +
        ShowValue(" push.d 1e-7\n conv.d.v\n") +
        ShowValue(" push.s \"0xFFFFFFFF\"\n conv.s.v\n push.i 0\n conv.i.v\n add.v.v js2\n") +
        ShowValue(" push.s \"Infinityx\"\n conv.s.v\n neg.v js2\n") +
        ShowValue(" push.s \"1\"\n conv.s.v\n push.d 1\n conv.d.v\n set.v.v js_eq\n conv.i.v\n") +
        ShowValue(" push.s \"a\"\n conv.s.v\n push.s \"ab\"\n conv.s.v\n set.v.v js_lt\n conv.i.v\n") +
        ShowValue(" push.s \"x\"\n conv.s.v\n call.i @@typeof@@ 1\n");
    const auto run = BytecodeGame::Play(folder, ObjectGame(code));
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err;
    // One line per expression, in order: "5" * 2 is 10; 1.5e21 is written out in full digits while
    // 1e-7 keeps its exponent; "0xFFFFFFFF" plus 0 under js2 comes out as the signed 32-bit -1;
    // "Infinityx" has trailing text and so negates to NaN; "1" equals 1; "a" sorts before its
    // extension "ab".
    EXPECT_EQ(run.Printed(), "10\n1500000000000000000000\n1e-7\n-1\nNaN\n1\n1\nstring\n");
}

TEST(ObjectRuntimeRun, LiteralsHooksAndForInLoops)
{
    ScratchFolder folder;
    // The literal {a: 1, b: 2}: each pair is pushed value first and name second, so the name lies
    // on top. The count given to @@NewObject@@ is that of stack values, 4 for two pairs, not of
    // properties.
    const std::string object = " push.i 2\n conv.i.v\n push.s \"b\"\n conv.s.v\n push.i 1\n conv.i.v\n push.s \"a\"\n"
                               " conv.s.v\n call.i @@NewObject@@ 4\n";
    // The iterator stays on the stack for the whole loop. Each step hands GetNext a copy and gets
    // a name back, or undefined at the end. The typeof of a second copy finds that end, and even a
    // property called "undefined" would not stop the loop, as its name is a string. At done the
    // leftover undefined is dropped first, so that the delete call gets the iterator itself. The
    // labels are fixed, so this text can appear only once in a code entry.
    const std::string forIn = object +
                              " call.i @@ForInIterator@@ 1\n"
                              "next:\n dup.v 0\n call.i @@ForInIteratorGetNext@@ 1\n dup.v 0\n call.i @@typeof@@ 1\n"
                              " push.s \"undefined\"\n conv.s.v\n set.v.v js_seq\n bt done\n"
                              " call.i show_debug_message 1\n popz.v\n b next\n"
                              "done:\n popz.v\n call.i @@ForInIteratorDelete@@ 1\n popz.v\n";
    const std::string code =
        ShowValue(object + " call.i @@typeof@@ 1\n") + forIn +
        // An odd count leaves the name without its value out.
        ShowValue(" push.s \"lone\"\n conv.s.v\n call.i @@NewObject@@ 1\n call.i @@typeof@@ 1\n") +
        // Accessor literals take functions only; other values leave no getter.
        ShowValue(" push.d 5\n conv.d.v\n push.d 6\n conv.d.v\n call.i @@NewProperty@@ 2\n call.i @@typeof@@ 1\n") +
        ShowValue(" call.i @@This@@ 0\n call.i @@typeof@@ 1\n") +
        ShowValue(" call.i @@GlobalScope@@ 0\n call.i @@typeof@@ 1\n") +
        ShowValue(" push.s \"x\"\n conv.s.v\n call.i @@delete@@ 1\n call.i @@typeof@@ 1\n") +
        ShowValue(" push.i 100000\n conv.i.v\n call.i @@script_ref@@ 1\n call.i @@typeof@@ 1\n") +
        // new of a script function, and instanceof against it.
        " push.i 100000\n conv.i.v\n call.i @@script_ref@@ 1\n pop.v.v local.maker\n"
        " push.v local.maker\n call.i @@new@@ 1\n pop.v.v local.made\n" +
        ShowValue(" push.v local.made\n push.v local.maker\n call.i @@instanceof@@ 2\n") +
        ShowValue(" push.v local.made\n push.i 100001\n conv.i.v\n call.i @@script_ref@@ 1\n call.i @@instanceof@@ 2\n") +
        // instanceof of something that is no function is a TypeError.
        TryCatchWith(" push.v local.made\n call.i @@GlobalScope@@ 0\n call.i @@instanceof@@ 2\n popz.v\n",
                     " call.i @@typeof@@ 1\n" + ShowLabelled("instanceof of no function throws an"), "no_function");
    // scr_make prints when it runs, which shows that @@new@@ really calls the function as a
    // constructor. scr_plain only serves as a second function that did not make the object, for
    // the false answer of instanceof.
    const std::string scripts = Script("scr_make", Show("constructed")) + Script("scr_plain", "");
    BytecodeGame::Game game = ObjectGame(code, scripts);
    // A script's position here gives the number @@script_ref@@ takes: 100000 plus the index, so
    // 100000 is scr_make and 100001 is scr_plain. Reordering the list would swap them in the code
    // above.
    game.scripts = {"scr_make", "scr_plain"};
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    std::vector<std::string> lines = Lines(run.Printed());
    // An assertion that stops the test, because the lines are indexed directly afterwards and a
    // shorter output would be read out of range.
    ASSERT_EQ(lines.size(), 13u) << run.Printed();
    EXPECT_EQ(lines[0], "object");
    // The names of the literal, in bucket order.
    std::vector<std::string> names = {lines[1], lines[2]};
    // The order in which for-in yields the names is no part of what is checked, so they are sorted
    // before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    const std::vector<std::string> rest(lines.begin() + 3, lines.end());
    // "constructed" comes before "true" because the constructor prints while @@new@@ runs, ahead
    // of both instanceof lines.
    EXPECT_EQ(rest, (std::vector<std::string>{"object", "object", "object", "object", "undefined", "function",
                                              "constructed", "true", "false",
                                              "instanceof of no function throws an object"}));
}

// @@try_hook@@ takes the finally offset pushed first and the catch offset pushed last, with -1 for
// a missing one; TryCatchWith pushes them the other way round from the finally-only block here.
// That block pushes a 0 before its label so that falling into it and arriving with an exception
// leave the same stack depth: the second popz drops either the 0 or the thrown value.
TEST(ObjectRuntimeRun, ExceptionsFindTheirHandlersThroughScriptFramesAndRuns)
{
    ScratchFolder folder;
    // The finally block unhooks its record and carries a still-flying
    // exception on to the outer handler.
    const std::string finallyOnly =
        " push.i @fin\n conv.i.v\n push.i -1\n conv.i.v\n call.i @@try_hook@@ 2\n popz.v\n" + Throw("inner") +
        Show("not reached") + " push.i 0\n conv.i.v\n"
        "fin:\n call.i @@try_unhook@@ 0\n popz.v\n popz.v\n" + Show("finally ran") +
        " call.i @@finish_finally@@ 0\n popz.v\n" + Show("not reached after finally");
    // Every block needs its own name, since the name becomes labels in one shared code entry. The
    // cases move the throw outwards: in the same code, in a called script, in a constructor run by
    // @@new@@, and through a finally block. In the c6 case local.after starts at 0, and a store of
    // 1 that slipped through after the throw would print 1.
    const std::string code =
        TryCatch(Throw("boom") + Show("not reached"), "caught", "c1") +
        TryCatch(" call.i scr_deep 0\n popz.v\n" + Show("not reached"), "caught", "c2") +
        TryCatch(" push.i 100001\n conv.i.v\n call.i @@script_ref@@ 1\n call.i @@new@@ 1\n popz.v\n" + Show("not reached"),
                 "caught", "c3") +
        TryCatch(finallyOnly, "outer caught", "c4") +
        // A raise of the runtime itself: an error object.
        TryCatchWith(" push.d 1\n conv.d.v\n call.i @@new@@ 1\n popz.v\n",
                     " call.i @@typeof@@ 1\n" + ShowLabelled("a raise throws an"), "c5") +
        // Not even a store the fast loop makes runs between a throw and its handler.
        " push.i 0\n conv.i.v\n pop.v.v local.after\n" +
        TryCatch(Throw("before the store") + " push.i 1\n conv.i.v\n pop.v.v local.after\n", "caught", "c6") +
        ShowValue(" push.v local.after\n") + Show("after the handlers");
    // scr_deep still has a 7 on its stack when it throws, so reaching the caller's handler also
    // means discarding what the abandoned frame had pushed.
    const std::string scripts =
        Script("scr_deep", " push.d 7\n conv.d.v\n" + Throw("deep") + " popz.v\n") + Script("scr_ctor", Throw("from a constructor"));
    BytecodeGame::Game game = ObjectGame(code, scripts);
    game.scripts = {"scr_deep", "scr_ctor"};
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    // The whole output is compared, so a single "not reached" line would fail the test. "finally
    // ran" comes before "outer caught inner" because @@finish_finally@@ passes the exception on
    // only after the finally code has run.
    EXPECT_EQ(run.Printed(), "caught boom\ncaught deep\ncaught from a constructor\nfinally ran\nouter caught inner\n"
                             "a raise throws an object\ncaught before the store\n0\nafter the handlers\n");
}

TEST(ObjectRuntimeRun, MembersArgumentsAndCallsOfFunctionValues)
{
    ScratchFolder folder;
    const std::string object = " push.i 1\n conv.i.v\n push.s \"a\"\n conv.s.v\n call.i @@NewObject@@ 2\n pop.v.v local.o\n";
    // The last value pushed becomes element 0, so this is ["x", "y", "z"] and arr[1] reads "y".
    const std::string array = " push.s \"z\"\n conv.s.v\n push.s \"y\"\n conv.s.v\n push.s \"x\"\n conv.s.v\n"
                              " call.i @@NewArray@@ 3\n pop.v.v local.arr\n";
    // callv of script `index` on this = o with the pushed arguments (the last pushed first).
    const auto callOn = [](int index, const std::string& arguments, int count) {
        // The stack for call.v holds the arguments, then this, then the function on top. The count
        // covers the arguments alone, so a call without any still pushes this and the function and
        // passes 0.
        return arguments + " push.v local.o\n push.i " + std::to_string(100000 + index) +
               "\n conv.i.v\n call.i @@script_ref@@ 1\n call.v " + std::to_string(count) + "\n";
    };
    // Operand order matters throughout: a member store takes the value and then the object, an
    // indexed read the key and then the object, and an indexed store the value, the key and the
    // object. A delete leaves its answer on the stack, which is why ShowValue can print it.
    const std::string code =
        object + array +
        // o.b = 5; o.a; o.missing; o["a"]; o["c"] = 7
        " push.i 5\n conv.i.v\n push.v local.o\n pop.v.v member.b\n" +
        ShowValue(" push.v local.o\n push.v member.b\n") + ShowValue(" push.v local.o\n push.v member.a\n") +
        ShowValue(" push.v local.o\n push.v member.missing\n") +
        ShowValue(" push.s \"a\"\n conv.s.v\n push.v local.o\n push.v indexed.key\n") +
        " push.i 7\n conv.i.v\n push.s \"c\"\n conv.s.v\n push.v local.o\n pop.v.v indexed.key\n" +
        ShowValue(" push.v local.o\n push.v member.c\n") +
        // delete o.b, then o.b
        ShowValue(" push.v local.o\n pop.v.del member.b\n") + ShowValue(" push.v local.o\n push.v member.b\n") +
        // arr[1]; arr[0] = "w"; arr[0]
        ShowValue(" push.i 1\n conv.i.v\n push.v local.arr\n push.v indexed.key\n") +
        " push.s \"w\"\n conv.s.v\n push.i 0\n conv.i.v\n push.v local.arr\n pop.v.v indexed.key\n" +
        ShowValue(" push.i 0\n conv.i.v\n push.v local.arr\n push.v indexed.key\n") +
        // Calls of function values: arguments, this, a closure over an argument, an argument store.
        ShowValue(callOn(0, " push.s \"b\"\n conv.s.v\n push.s \"a\"\n conv.s.v\n", 2)) +
        ShowValue(callOn(1, "", 0)) +
        callOn(2, " push.s \"kept\"\n conv.s.v\n", 1) + " pop.v.v local.inner\n" +
        ShowValue(" push.v local.o\n push.v local.inner\n call.v 0\n") +
        ShowValue(callOn(4, " push.s \"given\"\n conv.s.v\n", 1)) +
        // Member access of undefined, and callv of something that is no function, throw.
        TryCatchWith(" push.v local.never\n push.v member.a\n popz.v\n", " call.i @@typeof@@ 1\n" + ShowLabelled("undefined.a throws an"), "t1") +
        TryCatchWith(" push.v local.o\n push.d 1\n conv.d.v\n call.v 0\n popz.v\n",
                     " call.i @@typeof@@ 1\n" + ShowLabelled("calling a number throws an"), "t2");
    // argument.0_n is the running function's own argument n, and argument.1_n that of the function
    // enclosing it. scr_outer returns scr_inner, which is called only after scr_outer has ended
    // and still reads "kept", so the enclosing arguments have to outlive their call. scr_set reads
    // its argument back after storing to it, giving "changed" and not "given".
    const std::string scripts =
        Script("scr_add", " push.v argument.0_0\n push.v argument.0_1\n add.v.v js\n ret.v\n") +
        Script("scr_this_a", " call.i @@This@@ 0\n push.v member.a\n ret.v\n") +
        Script("scr_outer", " push.i 100003\n conv.i.v\n call.i @@script_ref@@ 1\n ret.v\n") +
        Script("scr_inner", " push.v argument.1_0\n ret.v\n") +
        Script("scr_set", " push.s \"changed\"\n conv.s.v\n pop.v.v argument.0_0\n push.v argument.0_0\n ret.v\n");
    BytecodeGame::Game game = ObjectGame(code, scripts);
    // scr_outer names scr_inner by the literal 100003, and callOn uses positions 0, 1, 2 and 4, so
    // new scripts belong at the end of this list.
    game.scripts = {"scr_add", "scr_this_a", "scr_outer", "scr_inner", "scr_set"};
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    EXPECT_EQ(run.Printed(), "5\n1\nundefined\n1\n7\ntrue\nundefined\ny\nw\nab\n1\nkept\nchanged\n"
                             "undefined.a throws an object\ncalling a number throws an object\n");
}

TEST(ObjectRuntimeRun, TheGlobalAndLwObjectsAndTheFunctionAndObjectBuiltins)
{
    ScratchFolder folder;
    const std::string global = " call.i @@GlobalScope@@ 0\n";
    // callv of global.<name> (or lw.<name>) with `this` the global object.
    const auto callGlobal = [&](const std::string& path, const std::string& arguments, int count) {
        // The global object is pushed twice: the lower copy is this for the call, the upper one is
        // consumed by the member path that looks up the function.
        return arguments + global + global + path + " call.v " + std::to_string(count) + "\n";
    };
    const std::string object = " push.i 1\n conv.i.v\n push.s \"a\"\n conv.s.v\n call.i @@NewObject@@ 2\n pop.v.v local.o\n";
    // Some results pin conversions: "  -0x1F" skips the spaces and reads sign and hex digits as
    // -31, and parseFloat of "1e400" gives NaN. The descriptor {value: 3} does not mention
    // writing, so the later store of 4 is ignored without an exception and x stays 3.
    const std::string code =
        object +
        ShowValue(global + " push.v member.lw\n call.i @@typeof@@ 1\n") +
        callGlobal(" push.v member.lw\n push.v member.show_debug_message\n", " push.s \"through lw\"\n conv.s.v\n", 1) +
        " popz.v\n" +
        ShowValue(callGlobal(" push.v member.parseInt\n", " push.s \"  -0x1F\"\n conv.s.v\n", 1)) +
        ShowValue(callGlobal(" push.v member.parseFloat\n", " push.s \"1e400\"\n conv.s.v\n", 1)) +
        // Object.keys(o)[0]; "" + o; o.hasOwnProperty("a")
        ShowValue(" push.i 0\n conv.i.v\n" +
                  callGlobal(" push.v member.Object\n push.v member.keys\n", " push.v local.o\n", 1) + " push.v indexed.key\n") +
        ShowValue(" push.v local.o\n") +
        ShowValue(" push.s \"a\"\n conv.s.v\n push.v local.o\n push.v local.o\n push.v member.hasOwnProperty\n call.v 1\n") +
        // Object.defineProperty(o, "x", {value: 3}); o.x = 4 leaves 3.
        " push.i 3\n conv.i.v\n push.s \"value\"\n conv.s.v\n call.i @@NewObject@@ 2\n push.s \"x\"\n conv.s.v\n"
        " push.v local.o\n" + global + global + " push.v member.Object\n push.v member.defineProperty\n call.v 3\n popz.v\n"
        " push.i 4\n conv.i.v\n push.v local.o\n pop.v.v member.x\n" +
        ShowValue(" push.v local.o\n push.v member.x\n") +
        // A script function's call through Function.prototype.call, with this = o.
        ShowValue(" push.v local.o\n push.i 100000\n conv.i.v\n call.i @@script_ref@@ 1\n dup.v 0\n push.v member.call\n"
                  " call.v 1\n") +
        // new of an lw function (which takes any count) is no construction.
        TryCatchWith(global + " push.v member.lw\n push.v member.show_debug_message\n call.i @@new@@ 1\n popz.v\n",
                     " push.v member.message\n" + ShowLabelled("new of lw.show_debug_message:"), "t1");
    // The function reads a from its this object, so printing 1 shows that member.call passed o on
    // as this.
    BytecodeGame::Game game = ObjectGame(code, Script("scr_this_a", " call.i @@This@@ 0\n push.v member.a\n ret.v\n"));
    game.scripts = {"scr_this_a"};
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    EXPECT_EQ(run.Printed(), "object\nthrough lw\n-31\nNaN\na\n[object Object]\ntrue\n3\n1\n"
                             "new of lw.show_debug_message: Trying to construct something that isn't a function\n");
}

// script_execute (the lw object's, called as a function value) runs a
// function value it is given with the further arguments, and an exception
// thrown inside goes on to the caller's handler.
TEST(ObjectRuntimeRun, ScriptExecuteCallsAFunctionValue)
{
    ScratchFolder folder;
    const std::string global = " call.i @@GlobalScope@@ 0\n";
    const auto scriptExecute = [&](int index, const std::string& arguments, int count) {
        // The function value is pushed after its arguments and so becomes the first argument of
        // script_execute, hence count + 1. For arguments "b" then "a" the call receives the
        // function, "a", "b".
        return arguments + " push.i " + std::to_string(100000 + index) + "\n conv.i.v\n call.i @@script_ref@@ 1\n" +
               global + global + " push.v member.lw\n push.v member.script_execute\n call.v " +
               std::to_string(count + 1) + "\n";
    };
    // The same script gives "ab" for strings and 7 for 3 and 4, so the arguments arrive with their
    // types kept and without the function value among them.
    const std::string code =
        ShowValue(scriptExecute(0, " push.s \"b\"\n conv.s.v\n push.s \"a\"\n conv.s.v\n", 2)) +
        ShowValue(scriptExecute(0, " push.d 4\n conv.d.v\n push.d 3\n conv.d.v\n", 2)) +
        TryCatch(scriptExecute(1, "", 0) + " popz.v\n", "caught", "c1");
    const std::string scripts = Script("scr_add", " push.v argument.0_0\n push.v argument.0_1\n add.v.v js\n ret.v\n") +
                                Script("scr_deep", Throw("deep"));
    BytecodeGame::Game game = ObjectGame(code, scripts);
    game.scripts = {"scr_add", "scr_deep"};
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    EXPECT_EQ(run.Printed(), "ab\n7\ncaught deep\n");
}

// The global object's "resource" names every resource by its index.
TEST(ObjectRuntimeRun, TheResourceObjectNamesEachResourceByItsIndex)
{
    ScratchFolder folder;
    const std::string resource = " call.i @@GlobalScope@@ 0\n push.v member.resource\n";
    const std::string code = ShowValue(resource + " push.v member.obj_b\n") + ShowValue(resource + " push.v member.obj_a\n") +
                             ShowValue(resource + " push.v member.scr_x\n") +
                             ShowValue(resource + " push.v member.missing\n call.i @@typeof@@ 1\n");
    BytecodeGame::Game game = ObjectGame(code, Script("scr_x", ""));
    game.scripts = {"scr_x"};
    DataFile::ObjectSpec a, b;
    a.name = "obj_a";
    b.name = "obj_b";
    // Indices count within each kind of resource: obj_a and scr_x are both 0, obj_b is 1. A name
    // that no resource has reads as undefined.
    game.objects = {a, b};
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    EXPECT_EQ(run.Printed(), "1\n0\n0\nundefined\n");
}

TEST(ObjectRuntimeRun, DatesAreTheSameUnderEveryTimeZone)
{
    const std::string global = " call.i @@GlobalScope@@ 0\n";
    // Date.<name>(arguments) with this the Date constructor.
    const auto callDate = [&](const std::string& name, const std::string& arguments, int count) {
        // Date is pushed once as this and once more for the member lookup that leaves the function
        // on top.
        return arguments + global + " push.v member.Date\n" + global + " push.v member.Date\n push.v member." + name +
               "\n call.v " + std::to_string(count) + "\n";
    };
    // Arguments are pushed last first, so the UTC calls are UTC(99, 0) and UTC(2000, -1). The year
    // 99 means 1999, giving 915148800000 for 1 January, and month -1 rolls back to 1 December
    // 1999, 944006400000. The +02:00 text is 10:30:45.123 in UTC. Text that is no date gives 0,
    // and now() modulo 1000 is 0 because it counts whole seconds.
    const std::string code =
        ShowValue(callDate("parse", " push.s \"2000-02-29\"\n conv.s.v\n", 1)) +
        ShowValue(callDate("parse", " push.s \"2015-06-15T12:30:45.123+02:00\"\n conv.s.v\n", 1)) +
        ShowValue(callDate("parse", " push.s \"hello\"\n conv.s.v\n", 1)) +
        ShowValue(callDate("UTC", " push.i 0\n conv.i.v\n push.i 99\n conv.i.v\n", 2)) +
        ShowValue(callDate("UTC", " push.i -1\n conv.i.v\n push.i 2000\n conv.i.v\n", 2)) +
        ShowValue(callDate("now", "", 0) + " push.i 1000\n conv.i.v\n mod.v.v js\n");
    const char* saved = std::getenv("TZ");
    // The text is copied at once because setenv may invalidate what getenv returned; afterwards
    // the pointer only tells whether the variable was set.
    const std::string kept = saved != nullptr ? saved : "";
    for (const char* tz : {"UTC", "Pacific/Auckland"}) {
        // Set before the game starts, so that the run sees the zone. Auckland is 12 or 13 hours
        // from UTC, so any use of local time would shift the expected milliseconds.
        setenv("TZ", tz, 1);
        ScratchFolder folder;
        const auto run = BytecodeGame::Play(folder, ObjectGame(code));
        EXPECT_EQ(run.exitCode, 0) << tz << run.log << run.err;
        EXPECT_EQ(run.Printed(), "951782400000\n1434364245123\n0\n915148800000\n944006400000\n0\n") << tz;
    }
    // The variable belongs to the whole test process, so later tests need it back as it was; an
    // unset one is removed again, which differs from leaving it empty.
    if (saved != nullptr) setenv("TZ", kept.c_str(), 1);
    else unsetenv("TZ");
}

TEST(ObjectRuntimeRun, AnExceptionWithoutAHandlerEndsTheGameWithItsReport)
{
    // Three ways to end without a handler: a script's throw, whose text is quoted in the report,
    // the $ERROR hook, whose text is the report, and an error raised by the runtime when GetNext
    // finds a number where its iterator should be.
    const struct {
        const char* name;
        std::string code;
        const char* report;
    } cases[] = {
        {"a throw", Throw("boom"), "Unable to find a handler for exception boom"},
        {"the test reporting hook", " push.s \"custom failure\"\n conv.s.v\n call.i $ERROR 1\n popz.v\n", "custom failure"},
        {"a for-in step without its iterator", " push.d 1\n conv.d.v\n call.i @@ForInIteratorGetNext@@ 1\n popz.v\n",
         "For-in loop stack inbalance"},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const auto run = BytecodeGame::Play(folder, ObjectGame(c.code + Show("not reached")));
        EXPECT_EQ(run.exitCode, 1) << c.name;
        // The report is searched for in all three outputs joined together, so the check does not
        // depend on which one carries it. The line after the failing code must not print, which
        // shows that the game ended there.
        EXPECT_NE((run.output + run.log + run.err).find(c.report), std::string::npos) << c.name << "\n" << run.log << run.err;
        EXPECT_EQ(run.Printed().find("not reached"), std::string::npos) << c.name;
    }
}

// The two offsets come from a variable here, where the other blocks push literal numbers or
// labels. The loader needs them as constants, so the game is refused with exit code 1 before any
// of its code runs.
TEST(ObjectRuntimeRun, TryBlocksWhoseHandlersAreNotConstantsAreRefusedAtLoad)
{
    ScratchFolder folder;
    const std::string code = " push.v self.x\n push.v self.x\n call.i @@try_hook@@ 2\n popz.v\n";
    const auto run = BytecodeGame::Play(folder, ObjectGame(code));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE((run.log + run.err).find("catch and finally offsets are not constants"), std::string::npos) << run.log << run.err;
}

} // namespace ObjectRuntimeRunTests
