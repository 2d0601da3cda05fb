// The object runtime's built-in objects end to end: one game whose data file
// switches the runtime on calls Array, String, Math, Number and JSON members
// through function values (on String and Number objects for those two) and prints each result, run by loomwright-runner.
#include "Runner/BytecodeGame.h"

#include <string>
#include <vector>

namespace ObjectMethodsRunTests {

constexpr uint32_t kScriptObjects = 0x8000;

const std::string kGlobal = " call.i @@GlobalScope@@ 0\n";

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

// receiver.member(arguments), the arguments computed first.
std::string CallMember(const std::string& receiver, const std::string& member, const std::vector<std::string>& arguments)
{
    return Arguments(arguments) + receiver + " dup.v 0\n push.v member." + member + "\n call.v " +
           std::to_string(arguments.size()) + "\n";
}

// global.<object>.<member>(arguments).
std::string CallGlobal(const std::string& object, const std::string& member, const std::vector<std::string>& arguments)
{
    return CallMember(kGlobal + " push.v member." + object + "\n", member, arguments);
}

// (new <Object>(value)).<member>(arguments): members of String and Number objects.
std::string CallOn(const std::string& object, const std::string& value, const std::string& member,
                   const std::vector<std::string>& arguments)
{
    return CallMember(value + kGlobal + " push.v member." + object + "\n call.i @@new@@ 2\n", member, arguments);
}

// A text with each ' turned into a double quote, which the assembler's
// texts cannot hold: split on ' and joined with String.fromCharCode(34).
std::string Quoted(const std::string& text)
{
    return CallMember(CallOn("String", Text(text), "split", {Text("'")}), "join",
                      {CallGlobal("String", "fromCharCode", {Number("34")})});
}

// An Array literal of the pushed values (first element first).
std::string ArrayLiteral(const std::vector<std::string>& values)
{
    return Arguments(values) + " call.i @@NewArray@@ " + std::to_string(values.size()) + "\n";
}

TEST(ObjectMethodsRun, BuiltInMembersGiveTheirResults)
{
    const struct {
        std::string compute;
        const char* printed;
    } cases[] = {
        {CallMember(ArrayLiteral({Number("3"), Number("10"), Number("2")}), "sort", {}), "10,2,3"},
        {CallMember(ArrayLiteral({Number("1"), Number("2"), Number("3")}), "join", {Text("-")}), "1-2-3"},
        {CallMember(ArrayLiteral({Number("1"), Number("2"), Number("3"), Number("4")}), "splice",
                    {Number("1"), Number("2"), Text("x")}),
         "2,3"},
        {CallMember(ArrayLiteral({Text("a"), Text("b"), Text("c")}), "slice", {Number("-2")}), "b,c"},
        {CallMember(ArrayLiteral({Number("1")}), "concat", {Number("2"), ArrayLiteral({Number("3")})}), "1,2,3"},
        {CallGlobal("Array", "isArray", {ArrayLiteral({})}), "true"},
        {CallGlobal("Math", "round", {Number("2.5")}), "2"},
        {CallGlobal("Math", "round", {Number("3e9")}), "-2147483648"},
        {CallGlobal("Math", "max", {Number("1"), Number("5")}), "5"},
        {CallGlobal("Math", "pow", {Number("2"), Number("10")}), "1024"},
        {CallOn("String", Text("abc"), "charCodeAt", {Number("5")}), "0"},
        {CallOn("String", Text("abc"), "charAt", {Number("1")}), "b"},
        {CallOn("String", Text("stra\xC3\x9F" "e"), "toUpperCase", {}), "STRA\xC3\x9F" "E"},
        {CallOn("String", Text("a-b-c"), "split", {Text("-"), Number("2")}), "a,b"},
        {CallOn("String", Text("abc"), "replace", {Text("b"), Text("[$&]")}), "a[b]c"},
        {CallOn("String", Text("  x "), "trim", {}), "x"},
        {CallOn("Number", Number("1"), "toFixed", {Number("20")}), "1.00000000000000000000"},
        {CallOn("Number", Number("255"), "toString", {Number("16")}), "ff"},
        {CallOn("Number", Number("123"), "toPrecision", {Number("5")}), "123.00"},
        {CallMember(CallGlobal("JSON", "parse", {Quoted("{'a': [1], 'b': true}")}), "hasOwnProperty", {Text("b")}),
         "true"},
        {CallGlobal("JSON", "stringify", {CallGlobal("JSON", "parse", {Quoted("{'b': true}")})}), "{\"b\":1}"},
        {CallGlobal("JSON", "stringify", {CallGlobal("JSON", "parse", {Quoted(" {'p' : 'a/b'} ")})}), "{\"p\":\"a\\/b\"}"},
        {CallGlobal("JSON", "stringify", {CallGlobal("JSON", "parse", {Quoted("{'o': {'x': [1, {}]}}")})}), "{\"o\":null}"},
        {CallGlobal("JSON", "stringify", {CallGlobal("JSON", "parse", {Quoted("{'n': -2.5e1, 'n': 0.5}")})}), "{\"n\":0.5}"},
    };
    std::string code;
    std::string expected;
    for (const auto& c : cases) {
        code += " push.s \"\"\n conv.s.v\n" + c.compute + " add.v.v js\n call.i show_debug_message 1\n popz.v\n";
        expected += std::string(c.printed) + "\n";
    }
    BytecodeGame::Game game;
    game.infoFlags = kScriptObjects;
    game.code = ".code room_create\n" + code + " exit.i\n";
    game.roomCreation = "room_create";
    ScratchFolder folder;
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.output;
    EXPECT_EQ(run.Printed(), expected);
}

} // namespace ObjectMethodsRunTests
