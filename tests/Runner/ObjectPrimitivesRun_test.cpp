// Ordinary scripts on the object runtime end to end, run by loomwright-runner
// from a data file with the script-object flag: member and index reads on
// primitive strings and numbers, prototype-based classes (a script function's
// prototype read, extended and replaced, Array.prototype extended), JSON text
// of an undefined member, parseFloat after a vertical tab, undefined optional
// arguments of Array members, and the index properties of String objects.
#include "Runner/BytecodeGame.h"

#include <string>
#include <vector>

namespace ObjectPrimitivesRunTests {

constexpr uint32_t kScriptObjects = 0x8000;

const std::string kGlobal = " call.i @@GlobalScope@@ 0\n";
// A name the global object does not have: it reads as undefined.
const std::string kUndefined = kGlobal + " push.v member.nothing_here\n";

std::string Text(const std::string& text)
{
    return " push.s \"" + text + "\"\n conv.s.v\n";
}

std::string Number(const std::string& value)
{
    return " push.d " + value + "\n conv.d.v\n";
}

// Pushes the arguments so that the first is on top, as calls take them.
std::string Arguments(const std::vector<std::string>& pushes)
{
    std::string code;
    for (auto it = pushes.rbegin(); it != pushes.rend(); ++it) code += *it;
    return code;
}

// receiver.member(arguments).
std::string CallMember(const std::string& receiver, const std::string& member, const std::vector<std::string>& arguments)
{
    return Arguments(arguments) + receiver + " dup.v 0\n push.v member." + member + "\n call.v " +
           std::to_string(arguments.size()) + "\n";
}

std::string CallGlobal(const std::string& object, const std::string& member, const std::vector<std::string>& arguments)
{
    return CallMember(kGlobal + " push.v member." + object + "\n", member, arguments);
}

std::string ArrayLiteral(const std::vector<std::string>& values)
{
    return Arguments(values) + " call.i @@NewArray@@ " + std::to_string(values.size()) + "\n";
}

std::string ObjectLiteral(const std::string& name, const std::string& value)
{
    return value + Text(name) + " call.i @@NewObject@@ 2\n";
}

// a.join() of an Array.
std::string Joined(const std::string& array)
{
    return CallMember(array, "join", {});
}

// Prints "" + the value `compute` leaves.
std::string ShowValue(const std::string& compute)
{
    return Text("") + compute + " add.v.v js\n call.i show_debug_message 1\n popz.v\n";
}

// A script of the object runtime: its code starts past an "exit" at offset 0.
std::string Script(const std::string& name, const std::string& body)
{
    return ".code " + name + " start=4\n exit.i\n" + body + " exit.i\n";
}

BytecodeGame::Run Play(const std::string& creation)
{
    BytecodeGame::Game game;
    game.infoFlags = kScriptObjects;
    // Two script functions: the first stores 1 in this.made.
    game.code = Script("scr_point", " push.i 1\n conv.i.v\n call.i @@This@@ 0\n pop.v.v member.made\n") +
                Script("scr_plain", "") + ".code room_create\n" + creation + " exit.i\n";
    game.scripts = {"scr_point", "scr_plain"};
    game.roomCreation = "room_create";
    ScratchFolder folder;
    return BytecodeGame::Play(folder, game);
}

TEST(ObjectPrimitivesRun, PrimitiveValuesReadLikeTheirWrapperObjects)
{
    const struct {
        std::string compute;
        const char* printed;
    } cases[] = {
        {Text("abc") + " push.v member.length\n", "3"},
        {Text("h\xC3\xA9llo") + " push.v member.length\n", "5"},
        {Number("1") + Text("abc") + " push.v indexed.key\n", "b"},
        {Number("5") + Text("abc") + " push.v indexed.key\n", "undefined"},
        {CallMember(Text("abc"), "hasOwnProperty", {Text("length")}), "true"},
        {CallMember(Text("abc"), "hasOwnProperty", {Text("2")}), "true"},
        {CallMember(kGlobal, "Object", {Text("abc")}) + " push.v member.length\n", "3"},
        {CallMember(Number("5"), "toFixed", {Number("1")}), "5.0"},
        {CallMember(Number("255"), "toString", {Number("16")}), "ff"},
        // The index properties of a String object, listed by Object.keys.
        {CallGlobal("Object", "keys", {Text("abc") + kGlobal + " push.v member.String\n call.i @@new@@ 2\n"}) +
             " push.v member.length\n",
         "3"},
    };
    std::string code, expected;
    for (const auto& c : cases) {
        code += ShowValue(c.compute);
        expected += std::string(c.printed) + "\n";
    }
    const auto run = Play(code);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    EXPECT_EQ(run.Printed(), expected);
}

TEST(ObjectPrimitivesRun, PrototypeBasedClassesWork)
{
    const std::string point = " push.i 100000\n conv.i.v\n call.i @@script_ref@@ 1\n pop.v.v local.Point\n";
    const std::string plain = " push.i 100001\n conv.i.v\n call.i @@script_ref@@ 1\n pop.v.v local.Plain\n";
    const std::string code =
        point + plain +
        // Point.prototype.m = 3; new Point() has m and made.
        Number("3") + " push.v local.Point\n push.v member.prototype\n pop.v.v member.m\n" +
        " push.v local.Point\n call.i @@new@@ 1\n pop.v.v local.p\n" +
        ShowValue(" push.v local.p\n push.v member.m\n") + ShowValue(" push.v local.p\n push.v member.made\n") +
        ShowValue(" push.v local.Point\n push.v member.prototype\n push.v member.constructor\n push.v local.Point\n"
                  " set.v.v js_seq\n conv.i.v\n") +
        // Plain.prototype = {k: 1}: new Plain() has k and is an instance.
        ObjectLiteral("k", Number("1")) + " push.v local.Plain\n pop.v.v member.prototype\n" +
        " push.v local.Plain\n call.i @@new@@ 1\n pop.v.v local.q\n" +
        ShowValue(" push.v local.q\n push.v member.k\n") +
        ShowValue(" push.v local.q\n push.v local.Plain\n call.i @@instanceof@@ 2\n") +
        ShowValue(" push.v local.p\n push.v local.Plain\n call.i @@instanceof@@ 2\n") +
        // Array.prototype.extra = 7; [].extra.
        Number("7") + kGlobal + " push.v member.Array\n push.v member.prototype\n pop.v.v member.extra\n" +
        ShowValue(ArrayLiteral({}) + " push.v member.extra\n") +
        ShowValue(kGlobal + " push.v member.Object\n push.v member.prototype\n call.i @@typeof@@ 1\n");
    const auto run = Play(code);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    EXPECT_EQ(run.Printed(), "3\n1\n1\n1\ntrue\nfalse\n7\nobject\n");
}

TEST(ObjectPrimitivesRun, JsonParseFloatAndUndefinedOptionalArguments)
{
    const std::string array = ArrayLiteral({Number("1"), Number("2"), Number("3")});
    const std::string verticalTabFive =
        Text("5") + CallGlobal("String", "fromCharCode", {Number("11")}) + " add.v.v js\n";
    const struct {
        std::string compute;
        const char* printed;
    } cases[] = {
        // An undefined member is written as the engine writes undefined.
        {CallGlobal("JSON", "stringify", {ObjectLiteral("e", kUndefined)}), "{\"e\":{}}"},
        {CallMember(kGlobal, "parseFloat", {verticalTabFive}), "5"},
        {Joined(CallMember(array, "slice", {Number("1"), kUndefined})), "2,3"},
        {Joined(CallMember(array, "slice", {kUndefined, Number("2")})), "1,2"},
        {Joined(CallMember(array, "splice", {kUndefined, kUndefined})), ""},
        {CallMember(array, "indexOf", {Number("3"), kUndefined}), "2"},
        {CallMember(ArrayLiteral({Number("1"), Number("2"), Number("1")}), "lastIndexOf", {Number("1"), kUndefined}), "0"},
    };
    std::string code, expected;
    for (const auto& c : cases) {
        code += ShowValue(c.compute);
        expected += std::string(c.printed) + "\n";
    }
    const auto run = Play(code);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    EXPECT_EQ(run.Printed(), expected);
}

} // namespace ObjectPrimitivesRunTests
