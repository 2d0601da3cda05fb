// The value-computing instructions in process: arithmetic, logic, comparison
// and conversion on tables of small programs, each reading its operands from
// the run's arguments (self.argument0, self.argument1) or from constants and
// returning what it computed; an error row names the report it must give.
#include "Code/Code_TextNumber.h"
#include "Code/VM_Debug.h"
#include "Code/VM_ObjectOperators.h"
#include "Runner/BytecodeGame.h"

#include <cmath>
#include <string>
#include <vector>

namespace BytecodeOperatorsTests {

using BytecodeGame::InProcess;

// Comma-separated arguments, "" for none.
std::vector<RValue> MakeArguments(const std::string& list)
{
    // The caller owns the values in the returned vector: the loops below pass each one to
    // ValueFree once the run is over.
    std::vector<RValue> arguments;
    // The test for an empty list keeps "" from yielding one argument made of an empty item. After
    // the last item `at` becomes npos, which ends the loop.
    for (size_t at = 0; !list.empty() && at != std::string::npos;) {
        // The split knows no quoting, so the text of an argument cannot itself hold a comma.
        const size_t comma = list.find(',', at);
        std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // Only leading spaces go, because a trailing one carries meaning: "str , str cd" splits
        // into "str " and " str cd", and the first must stay "str " to stand for an empty string.
        // For an item of nothing but spaces the search gives npos, and the erase then empties it.
        item.erase(0, item.find_first_not_of(' '));
        arguments.push_back(BytecodeGame::MakeArgument(item));
        at = comma == std::string::npos ? comma : comma + 1;
    }
    return arguments;
}

// One table row, filled by brace initialisation, so the order of the members is part of every
// table. A row is tied to its code entry by its position in the table, not by its name, which only
// labels a failed check.
struct Case {
    std::string name;
    // The list MakeArguments splits, each item being a kind and usually a text, as in "i32 5, real
    // 2". The programs can read at most the first two, as argument0 and argument1.
    std::string arguments;
    // Assembler lines without the entry header, which TableGame adds. ret.v returns a variable, so
    // a result in a native slot is converted first. That step shows in the expected kind: conv.i.v
    // turns a native int32 into a real, while an int32 variable that went through add.i.v is
    // returned as int32.
    std::string code;
    // "<kind> <text>" of the result; "error: <text>" for an error report.
    std::string expected;
};

// One code entry "t<row>" for each row.
BytecodeGame::Game TableGame(const std::vector<Case>& cases, bool scriptObjects)
{
    BytecodeGame::Game game;
    // The header flag for script objects. It only states what the game asks for; the tests below
    // also run the script-object operators with the flag off, and with the flag on but the hooks
    // emptied.
    game.infoFlags = scriptObjects ? 0x8000 : 0;
    game.code = ".builtin argument0 argument1\n";
    // All rows go into a single game, so a table is assembled and loaded once and its rows run one
    // after another on the same machine. Row 3 becomes entry "t3", the name the running loops
    // rebuild from the index.
    for (size_t i = 0; i < cases.size(); ++i) game.code += ".code t" + std::to_string(i) + "\n " + cases[i].code + "\n";
    return game;
}

// Gives the first word of an expected result. Kinds without a word of their own come out as "kind"
// and their number, so an unforeseen result still makes a readable failure instead of passing for
// another kind.
std::string KindName(const RValue& v)
{
    switch (ValueKind(v)) {
    case VALUE_REAL: return "real";
    case VALUE_STRING: return "string";
    case VALUE_INT32: return "int32";
    case VALUE_INT64: return "int64";
    case VALUE_BOOL: return "bool";
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_UNSET: return "none";
    default: return "kind " + std::to_string(ValueKind(v));
    }
}

// The fixture keeps no members between tests. What can leak from one test to the next is global:
// the comparison epsilon, which TearDown restores, and the object hooks, the handlers switch and
// the breakpoints, which the tests that touch them put back themselves.
class BytecodeOperators : public ::testing::Test {
protected:
    // A row of the comparison table calls math_set_epsilon, and the value is global. Without this
    // reset a later test would compare with the wider 0.01, and a modulo by 1e-11 is only an error
    // for being below the epsilon.
    void TearDown() override { MathEpsilon = 1e-10; }

    // Runs every row as its own code entry; each row's result or report.
    // `afterLoad` runs once the game is loaded (the start-up has installed
    // the object runtime's services by then).
    static void RunTable(const std::vector<Case>& cases, bool scriptObjects = false, void (*afterLoad)() = nullptr)
    {
        // The machine lives as long as this call, so two RunTable calls in one test play two games
        // in turn, the first being gone before the second is built.
        InProcess machine(TableGame(cases, scriptObjects));
        // A failed ASSERT leaves only this function, not the test that called it. No row runs
        // after a failed load, but the calling test goes on with its next statement.
        ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
        if (afterLoad != nullptr) afterLoad();
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            std::vector<RValue> arguments = MakeArguments(c.arguments);
            // A snapshot is needed because the error rows earlier in the same table have already
            // raised the count.
            const int exitsBefore = InProcess::Exits();
            RValue result = machine.Run("t" + std::to_string(i), arguments);
            // The arguments are released before the result is read. A program that returns its own
            // argument, such as a string passed straight to ret.v, therefore also shows that the
            // result does not lean on the argument's storage.
            for (RValue& a : arguments) ValueFree(a);
            const std::string& expected = c.expected;
            // rfind with position 0 can match only at the start, which makes this a prefix test
            // that does not search the rest of the string.
            if (expected.rfind("error: ", 0) == 0) {
                // Exactly one exit is wanted: none means that the operator accepted the operands,
                // two that the run went on to fail again.
                EXPECT_EQ(InProcess::Exits(), exitsBefore + 1) << c.name;
                const std::string report = InProcess::LastError();
                // substr(7) drops the seven characters of "error: ". The rest need only occur
                // somewhere in the report, so "error: undefined value" matches whichever operator
                // and operand number stand before it, while "error: DoAdd :1: illegal array use"
                // pins both.
                EXPECT_NE(report.find(expected.substr(7)), std::string::npos) << c.name << "\n" << report;
            } else {
                EXPECT_EQ(InProcess::Exits(), exitsBefore) << c.name << ": " << InProcess::LastError();
                // An unset result is the bare word "none" with no text after it. Other kinds
                // always have the separating space, so an empty string reads "string " with a
                // trailing space. Reals print with two decimals unless they are whole: 6.5 is
                // "6.50" and 3 is "3".
                const std::string got = ValueKind(result) == VALUE_UNSET ? "none" : KindName(result) + " " + InProcess::Text(result);
                EXPECT_EQ(got, expected) << c.name;
            }
            // Runs for both kinds of row, so whatever an error row returned is released as well.
            ValueFree(result);
        }
    }
};

// The type letters name the right operand first: in add.i.v the int32 was pushed last and the
// variable lies beneath it. The reports number the operands the same way, ":1:" for the right one
// and ":2:" for the left, so swapping the pushes of an error row changes the text it must expect.
TEST_F(BytecodeOperators, ArithmeticByTypePair)
{
    // Integer results wrap: 65536 * 65536 is 2^32, whose low 32 bits are 0. Division truncates
    // toward zero, so 7 / -2 is -3 and -9 / 2 is -4. rem gives the whole quotient, not the
    // remainder: 7.9 and 2.2 become 7 and 2, and 7 / 2 is 3. mod gives the remainder with the
    // dividend's sign, -7 mod 3 being -1. The smallest int32 divided by -1 has no int32 quotient
    // and must come back unchanged instead of trapping.
    RunTable({
        {"int32 addition wraps", "", "push.i 2147483647\n push.i 1\n add.i.i\n conv.i.v\n ret.v", "real -2147483648"},
        {"int32 variable and a double give a real", "i32 5", "push.v self.argument0\n push.d 1.5\n add.d.v\n ret.v", "real 6.50"},
        {"int32 variable and int32 stay int32", "i32 5", "push.v self.argument0\n push.i 3\n add.i.v\n ret.v", "int32 8"},
        {"int64 with int32 is int64", "i64 5000000000", "push.v self.argument0\n push.i 1\n add.i.v\n ret.v", "int64 5000000001"},
        {"int64 with a double is a double", "", "push.l 3\n push.d 0.5\n add.d.l\n conv.d.v\n ret.v", "real 3.50"},
        {"two reals", "real 1.25, real 2", "push.v self.argument0\n push.v self.argument1\n add.v.v\n ret.v", "real 3.25"},
        {"a bool variable counts as its real", "bool 1", "push.v self.argument0\n push.i 2\n add.i.v\n ret.v", "real 3"},
        {"native strings join", "", "push.s \"ab\"\n push.s \"cd\"\n add.s.s\n conv.s.v\n ret.v", "string abcd"},
        {"string variables join", "str ab, str cd", "push.v self.argument0\n push.v self.argument1\n add.v.v\n ret.v", "string abcd"},
        {"an empty string joins", "str , str cd", "push.v self.argument0\n push.v self.argument1\n add.v.v\n ret.v", "string cd"},
        {"string and number", "", "push.s \"a\"\n push.i 1\n add.i.s\n conv.i.v\n ret.v", "error: DoAdd :: Execution Error"},
        {"native floats are not numbers", "", "push.f 1\n push.f 2\n add.f.f\n conv.f.v\n ret.v", "error: DoAdd :: Execution Error"},
        {"native bools are not numbers", "", "push.b true\n push.b true\n add.b.b\n conv.i.v\n ret.v", "error: DoAdd :: Execution Error"},
        {"right array", "array", "push.d 1\n push.v self.argument0\n add.v.d\n ret.v", "error: DoAdd :1: illegal array use"},
        {"left undefined", "undef", "push.v self.argument0\n push.d 1\n add.d.v\n ret.v", "error: DoAdd :2: undefined value"},
        {"right pointer", "ptr", "push.d 1\n push.v self.argument0\n add.v.d\n ret.v", "error: DoAdd :1: illegal pointer use"},
        {"right null", "null", "push.d 1\n push.v self.argument0\n add.v.d\n ret.v", "error: DoAdd :1: Malformed variable"},

        {"subtraction", "real 5.5", "push.v self.argument0\n push.i 2\n sub.i.v\n ret.v", "real 3.50"},
        {"int32 subtraction wraps", "", "push.i -2147483648\n push.i 1\n sub.i.i\n conv.i.v\n ret.v", "real 2147483647"},
        {"native string in a subtraction", "", "push.s \"a\"\n push.i 1\n sub.i.s\n conv.i.v\n ret.v",
         "error: DoSub :: Execution Engine - Cannot operate on string type"},
        {"string variable in a subtraction", "str a", "push.v self.argument0\n push.i 1\n sub.i.v\n ret.v",
         "error: DoSub :2: Execution Engine - Cannot operate on string type"},
        {"unsupported subtraction", "", "push.b true\n push.i 1\n sub.i.b\n conv.i.v\n ret.v", "error: DoSub:: Execution Error"},

        {"a count times a text", "str ab", "push.d 3\n push.v self.argument0\n mul.v.d\n ret.v", "string ababab"},
        {"an int32 count", "str ab", "push.i 2\n push.v self.argument0\n mul.v.i\n ret.v", "string abab"},
        {"zero times a text", "str ab", "push.d 0\n push.v self.argument0\n mul.v.d\n ret.v", "string "},
        {"int32 product wraps", "", "push.i 65536\n push.i 65536\n mul.i.i\n conv.i.v\n ret.v", "real 0"},
        {"left array in a product", "array", "push.v self.argument0\n push.d 2\n mul.d.v\n ret.v", "error: Variable is malformed"},
        {"right array in a product", "array", "push.d 2\n push.v self.argument0\n mul.v.d\n ret.v", "error: illegal array use"},
        {"undefined in a product", "undef", "push.d 2\n push.v self.argument0\n mul.v.d\n ret.v", "error: undefined value"},

        {"int32 division truncates", "", "push.i 7\n push.i -2\n div.i.i\n conv.i.v\n ret.v", "real -3"},
        {"int64 division", "i64 -9", "push.v self.argument0\n push.i 2\n div.i.v\n ret.v", "int64 -4"},
        {"real division", "real 1", "push.v self.argument0\n push.d 4\n div.d.v\n ret.v", "real 0.25"},
        {"real division by zero is infinite", "", "push.d 1\n push.d 0\n div.d.d\n push.d 1e308\n set.d.d gt\n conv.b.v\n ret.v", "bool 1"},
        {"int32 division by zero", "", "push.i 7\n push.i 0\n div.i.i\n conv.i.v\n ret.v", "error: DoDiv :: Divide by zero"},
        {"smallest int32 by -1", "", "push.i -2147483648\n push.i -1\n div.i.i\n conv.i.v\n ret.v", "real -2147483648"},

        {"remainder truncates reals first", "real 7.9", "push.v self.argument0\n push.d 2.2\n rem.d.v\n ret.v", "real 3"},
        {"real divisor truncating to 0", "", "push.d 7\n push.d 0.5\n rem.d.d\n conv.d.v\n ret.v", "error: DoRem :: Divide by zero"},
        {"int32 quotient", "", "push.i -7\n push.i 2\n rem.i.i\n conv.i.v\n ret.v", "real -3"},

        {"real modulo follows the dividend", "real -7", "push.v self.argument0\n push.d 3\n mod.d.v\n ret.v", "real -1"},
        {"modulo by a tiny real", "", "push.d 7\n push.d 1e-11\n mod.d.d\n conv.d.v\n ret.v", "error: DoMod :: Divide by zero"},
        {"int32 modulo by zero", "", "push.i 7\n push.i 0\n mod.i.i\n conv.i.v\n ret.v", "error: DoMod :: Divide by zero"},
        {"smallest int32 modulo -1", "", "push.i -2147483648\n push.i -1\n mod.i.i\n conv.i.v\n ret.v", "real 0"},
        {"int64 modulo", "i64 -7", "push.v self.argument0\n push.i 3\n mod.i.v\n ret.v", "int64 -1"},
    });
}

// Reals lose their fraction before the bits are combined: 6.9 and 3 become 6 and 3, and 110 AND
// 011 is 2. A bool joins in as 1 or 0, so true AND 3 is 1 and false OR 3 is 3. The chained row
// goes 12 AND 10 = 8, 8 OR 5 = 13, 13 XOR -1 = -14.
TEST_F(BytecodeOperators, LogicAndShifts)
{
    // An int32 count keeps its low five bits: 33 and -31 both become 1, so 1 shifts to 2. An int64
    // uses the full count, and 64 must give 0 although C++ leaves such a shift undefined. The
    // unsigned form drops the sign bit even for a count of 0: -8 becomes 2147483640. With a real
    // count the int32 -8 shifts to -4, and its 32 bits are read as unsigned, 4294967292.
    RunTable({
        {"reals combine as truncated integers", "real 6.9", "push.v self.argument0\n push.d 3\n and.d.v\n ret.v", "real 2"},
        {"int32 or", "", "push.i 12\n push.i 3\n or.i.i\n conv.i.v\n ret.v", "real 15"},
        {"int64 xor", "i64 5", "push.v self.argument0\n push.i 1\n xor.i.v\n ret.v", "int64 4"},
        {"bools and", "", "push.b true\n push.b true\n and.b.b\n conv.i.v\n ret.v", "real 1"},
        {"bools or", "", "push.b false\n push.b true\n or.b.b\n conv.i.v\n ret.v", "real 1"},
        {"bools xor", "", "push.b true\n push.b true\n xor.b.b\n conv.i.v\n ret.v", "real 0"},
        {"a bool beside a real variable counts 1 or 0", "real 3", "push.b true\n push.v self.argument0\n and.v.b\n ret.v", "real 1"},
        {"a false bool beside a real variable", "real 3", "push.b false\n push.v self.argument0\n or.v.b\n ret.v", "real 3"},
        {"native string", "", "push.s \"a\"\n push.i 1\n and.i.s\n conv.i.v\n ret.v",
         "error: DoAnd :: Execution Engine - Cannot operate on string type"},
        {"string variable on the left", "str a", "push.v self.argument0\n push.i 1\n and.i.v\n ret.v",
         "error: DoAnd :2: Execution Engine - Cannot operate on string type"},
        {"string variable on the right", "str a", "push.i 1\n push.v self.argument0\n xor.v.i\n ret.v",
         "error: DoXor :1: Execution Engine - Cannot operate on string type"},

        {"int32 and, or, xor", "", "push.i 12\n push.i 10\n and.i.i\n push.i 5\n or.i.i\n push.i -1\n xor.i.i\n conv.i.v\n ret.v",
         "real -14"},
        {"int32 shift counts AND 31", "", "push.i 1\n push.i 33\n shl.i.i\n conv.i.v\n ret.v", "real 2"},
        {"a negative int32 count too", "", "push.i 1\n push.i -31\n shl.i.i\n conv.i.v\n ret.v", "real 2"},
        {"unsigned right shift by 0 clears the sign", "", "push.i -8\n push.i 0\n shr.i.i unsigned\n conv.i.v\n ret.v",
         "real 2147483640"},
        {"int64 shifts by the full count", "i64 1", "push.v self.argument0\n push.i 40\n shl.i.v\n ret.v", "int64 1099511627776"},
        {"int64 shift of 64 gives 0", "i64 1", "push.v self.argument0\n push.i 64\n shl.i.v\n ret.v", "int64 0"},
        {"a real shifts as an integer", "real 1.5", "push.v self.argument0\n push.d 2\n shl.d.v\n ret.v", "real 4"},
        {"arithmetic right shift", "", "push.i -8\n push.i 1\n shr.i.i\n conv.i.v\n ret.v", "real -4"},
        {"unsigned right shift", "", "push.i -8\n push.i 1\n shr.i.i unsigned\n conv.i.v\n ret.v", "real 2147483644"},
        {"int32 by a real count reads unsigned", "", "push.i -8\n push.d 1\n shr.d.i\n conv.d.v\n ret.v", "real 4294967292"},
        {"undefined count", "undef", "push.i 1\n push.v self.argument0\n shl.v.i\n conv.i.v\n ret.v", "error: DoShl :: undefined value"},
        {"undefined shifted value", "undef", "push.v self.argument0\n push.i 1\n shl.i.v\n ret.v", "error: DoShl :2: undefined value"},
    });
}

// Negation keeps the kind of a variable, and the smallest int32, having no positive counterpart,
// stays itself. The complement truncates first, so 5.7 becomes 5 and then -6. A native bool is
// inverted logically, true giving 0, but a bool held in a variable is complemented as the number
// 1, which gives the real -2.
TEST_F(BytecodeOperators, NegationAndComplement)
{
    RunTable({
        {"double", "", "push.d 2.5\n neg.d\n conv.d.v\n ret.v", "real -2.50"},
        {"float", "", "push.f 1.5\n neg.f\n conv.f.v\n ret.v", "real -1.50"},
        {"int32", "", "push.i 7\n neg.i\n conv.i.v\n ret.v", "real -7"},
        {"smallest int32 wraps", "", "push.i -2147483648\n neg.i\n conv.i.v\n ret.v", "real -2147483648"},
        {"int64", "", "push.l 5000000000\n neg.l\n conv.l.v\n ret.v", "int64 -5000000000"},
        {"real variable", "real 3", "push.v self.argument0\n neg.v\n ret.v", "real -3"},
        {"int32 variable stays int32", "i32 3", "push.v self.argument0\n neg.v\n ret.v", "int32 -3"},
        {"native string", "", "push.s \"a\"\n neg.s\n conv.s.v\n ret.v", "error: DoNeg :: Execution Engine - Cannot operate on string type"},
        {"string variable", "str a", "push.v self.argument0\n neg.v\n ret.v", "error: DoNeg :1: Execution Engine - Cannot operate on string type"},
        {"undefined variable", "undef", "push.v self.argument0\n neg.v\n ret.v", "error: DoNeg :1: undefined value"},
        {"array variable", "array", "push.v self.argument0\n neg.v\n ret.v", "error: DoNeg :1: illegal array use"},

        {"double complement truncates", "", "push.d 5.7\n not.d\n conv.d.v\n ret.v", "real -6"},
        {"float complement", "", "push.f 2.5\n not.f\n conv.f.v\n ret.v", "real -3"},
        {"int32 complement", "", "push.i 0\n not.i\n conv.i.v\n ret.v", "real -1"},
        {"bool is logical", "", "push.b true\n not.b\n conv.b.v\n ret.v", "bool 0"},
        {"true held in a variable gives -2", "bool 1", "push.v self.argument0\n not.v\n ret.v", "real -2"},
        {"int64 variable", "i64 0", "push.v self.argument0\n not.v\n ret.v", "int64 -1"},
        {"string", "str a", "push.v self.argument0\n not.v\n ret.v", "error: DoNot :: Execution Engine - Cannot operate on string type"},
        {"array", "array", "push.v self.argument0\n not.v\n ret.v", "error: DoNot :: illegal array use"},
        {"pointer", "ptr", "push.v self.argument0\n not.v\n ret.v", "error: DoNot :: Malformed variable"},
    });
}

// The minus of a bool held in a variable negates its number in place and
// keeps the kind (a bool prints "1" for any number but 0), on the fast
// loop, on the handlers alone and on the debug loop alike.
TEST_F(BytecodeOperators, TheMinusOfABoolVariableStaysABoolOnEveryLoop)
{
    // The rows that go through conv.v.d expose the number behind the bool. Printing alone cannot
    // tell -1 from 1, so without them a neg that did nothing would pass.
    const std::vector<Case> cases = {
        {"true", "bool 1", "push.v self.argument0\n neg.v\n ret.v", "bool 1"},
        {"true's number", "bool 1", "push.v self.argument0\n neg.v\n conv.v.d\n conv.d.v\n ret.v", "real -1"},
        {"twice", "bool 1", "push.v self.argument0\n neg.v\n neg.v\n conv.v.d\n conv.d.v\n ret.v", "real 1"},
        {"false", "bool 0", "push.v self.argument0\n neg.v\n ret.v", "bool 0"},
        {"a comparison's", "", "push.i 2\n push.i 1\n set.i.i gt\n conv.b.v\n neg.v\n ret.v", "bool 1"},
        {"a native bool", "", "push.i 2\n push.i 1\n set.i.i gt\n neg.b\n conv.b.v\n ret.v", "bool 1"},
    };
    // The game is built here and not by RunTable because one loaded machine has to serve all three
    // passes, and because it needs an additional entry.
    BytecodeGame::Game game = TableGame(cases, false);
    // TableGame ends its text with a newline, so the entry can simply be appended. The t entries
    // are looked up by name and do not notice it.
    game.code += ".code unused\n exit.i\n";
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    // Runs the whole table on whichever loop the globals currently select; `loop` is only a label
    // for failures. The arguments are built anew for every run because each run's values are freed
    // after it. Reports are not looked at here; the exit count at the end of the test covers all
    // passes.
    auto runAll = [&](const char* loop) {
        for (size_t i = 0; i < cases.size(); ++i) {
            std::vector<RValue> arguments = MakeArguments(cases[i].arguments);
            RValue result = machine.Run("t" + std::to_string(i), arguments);
            for (RValue& a : arguments) ValueFree(a);
            EXPECT_EQ(KindName(result) + " " + InProcess::Text(result), cases[i].expected) << cases[i].name << ", " << loop;
            ValueFree(result);
        }
    };
    runAll("fast loop");
    // A global switch, so it has to be turned off again before the debug pass and before any later
    // test.
    g_vm.handlersOnly = true;
    runAll("handlers");
    g_vm.handlersOnly = false;
    // A breakpoint armed on code that never runs sends every run through the debug loop.
    ASSERT_TRUE(Breakpoint_Add(VM_BytecodeHandle(Code_Entry(machine.Assembler().CodeIndex("unused"))->bytecode)));
    // Adding the breakpoint comes first and arming second; the check below confirms that the two
    // together select the debug loop.
    Breakpoints_Arm();
    // Without this check the third pass could run on the fast loop and still succeed, since every
    // loop must give the same results.
    ASSERT_TRUE(VM_DebugLoopWanted());
    runAll("debug loop");
    // Breakpoints outlive the pass; clearing them lets later runs leave the debug loop.
    Breakpoints_Clear();
    // An error in any of the three passes would have raised this count.
    EXPECT_EQ(InProcess::Exits(), 0) << InProcess::LastError();
}

// The rows share one machine and RunTable does not reset the epsilon between them, so the order
// matters: everything after "a wider epsilon" may be compared with 0.01. A new row that depends on
// a finer difference between reals belongs above it.
TEST_F(BytecodeOperators, ComparisonKindsWithTheEpsilon)
{
    // 1.005 and 1 differ by 0.005, within the epsilon of 0.01. Int32s compare by a difference that
    // wraps: -2147483648 - 1 becomes 2147483647, which is not less. For true against 0.5 the
    // difference 0.5 truncates to 0, hence equal. 9007199254740993 is 2^53 + 1, which a double
    // cannot hold, so that row fails if int64s pass through doubles. Kinds that cannot be compared
    // answer false to eq and lt and true to ne.
    RunTable({
        {"0.1 + 0.2 equals 0.3", "", "push.d 0.1\n push.d 0.2\n add.d.d\n push.d 0.3\n set.d.d eq\n conv.b.v\n ret.v", "bool 1"},
        {"a wider epsilon", "", "push.d 0.01\n conv.d.v\n call.i math_set_epsilon 1\n popz.v\n push.d 1.005\n push.d 1\n set.d.d eq\n conv.b.v\n ret.v", "bool 1"},
        {"less", "real 1, real 2", "push.v self.argument0\n push.v self.argument1\n set.v.v lt\n conv.b.v\n ret.v", "bool 1"},
        {"less or equal", "real 2, real 2", "push.v self.argument0\n push.v self.argument1\n set.v.v le\n conv.b.v\n ret.v", "bool 1"},
        {"greater or equal", "real 1, real 2", "push.v self.argument0\n push.v self.argument1\n set.v.v ge\n conv.b.v\n ret.v", "bool 0"},
        {"greater", "i32 3", "push.v self.argument0\n push.d 2.5\n set.d.v gt\n conv.b.v\n ret.v", "bool 1"},
        {"not equal", "", "push.i 3\n push.i 4\n set.i.i ne\n conv.b.v\n ret.v", "bool 1"},
        {"int32 difference wraps", "", "push.i -2147483648\n push.i 1\n set.i.i lt\n conv.b.v\n ret.v", "bool 0"},
        {"int64 exact", "i64 9007199254740993", "push.v self.argument0\n push.l 9007199254740992\n set.l.v gt\n conv.b.v\n ret.v", "bool 1"},
        {"bool against a double truncates", "", "push.b true\n push.d 0.5\n set.d.b eq\n conv.b.v\n ret.v", "bool 1"},
        {"int64 against a bool is not comparable", "", "push.l 1\n push.b true\n set.b.l eq\n conv.b.v\n ret.v", "bool 0"},
        {"int64 against a bool is unequal", "", "push.l 1\n push.b true\n set.b.l ne\n conv.b.v\n ret.v", "bool 1"},
        {"strings", "", "push.s \"abc\"\n push.s \"abd\"\n set.s.s lt\n conv.b.v\n ret.v", "bool 1"},
        {"empty strings", "str , str ", "push.v self.argument0\n push.v self.argument1\n set.v.v eq\n conv.b.v\n ret.v", "bool 1"},
        {"a bool against an existing string", "", "push.b true\n push.s \"x\"\n set.s.b eq\n conv.b.v\n ret.v", "bool 1"},
        {"undefined equals undefined", "undef, undef", "push.v self.argument0\n push.v self.argument1\n set.v.v eq\n conv.b.v\n ret.v", "bool 1"},
        {"undefined against a number", "undef", "push.v self.argument0\n push.d 0\n set.d.v eq\n conv.b.v\n ret.v", "bool 0"},
        {"string against a number is unequal", "str 1", "push.v self.argument0\n push.d 1\n set.d.v ne\n conv.b.v\n ret.v", "bool 1"},
        {"string against a number is not less", "str 1", "push.v self.argument0\n push.d 1\n set.d.v lt\n conv.b.v\n ret.v", "bool 0"},
        {"an array is itself", "array", "push.v self.argument0\n push.v self.argument0\n set.v.v eq\n conv.b.v\n ret.v", "bool 1"},
        {"two arrays differ", "array, array", "push.v self.argument0\n push.v self.argument1\n set.v.v eq\n conv.b.v\n ret.v", "bool 0"},
        {"null is malformed", "null", "push.d 1\n push.v self.argument0\n set.v.d eq\n conv.b.v\n ret.v", "error: DoSet :1: Malformed variable"},
    });
}

// Conversions between every pair of types: each source (a native slot or a
// variable) to each target, the target then read back as a value.
TEST_F(BytecodeOperators, ConversionBetweenEveryPairOfTypes)
{
    // A source of the conversion matrix. `type` is the letter used in the conv instruction, `push`
    // the instruction that puts the value on the stack, and `argument` is empty unless that push
    // reads argument0.
    struct Source {
        const char* type;
        const char* push;
        const char* argument;
        const char* expected[7]; // to d, f, i, l, b, v, s
    };
    // Each target is read back through a variable, so the f and i columns show reals. An int64
    // narrowed to int32 keeps its low 32 bits: 5000000000 - 4294967296 = 705032704. A number is
    // true only above 0.5, which makes -7 and 0.4 false, and a text such as "12.5" or "7" is false
    // too. The float nearest to 0.4 differs from it only beyond the two printed decimals.
    const Source sources[] = {
        {"d", "push.d 2.75", "", {"real 2.75", "real 2.75", "real 2", "int64 2", "bool 1", "real 2.75", "string 2.75"}},
        // Float to double keeps the fraction.
        {"f", "push.f 2.5", "", {"real 2.50", "real 2.50", "real 2", "int64 2", "bool 1", "real 2.50", "string 2.5"}},
        {"i", "push.i -7", "", {"real -7", "real -7", "real -7", "int64 -7", "bool 0", "real -7", "string -7"}},
        {"l", "push.l 5000000000", "",
         {"real 5000000000", "real 5000000000", "real 705032704", "int64 5000000000", "bool 1", "int64 5000000000", "string 5000000000"}},
        {"b", "push.b true", "", {"real 1", "real 1", "real 1", "int64 1", "bool 1", "bool 1", "string true"}},
        {"s", "push.s \"12.5\"", "", {"real 12.50", "real 12.50", "real 12", "int64 12", "bool 0", "string 12.5", "string 12.5"}},
        {"v", "push.v self.argument0", "real 0.4", {"real 0.40", "real 0.40", "real 0", "int64 0", "bool 0", "real 0.40", "string 0.4"}},
        {"v", "push.v self.argument0", "str 7", {"real 7", "real 7", "real 7", "int64 7", "bool 0", "string 7", "string 7"}},
        {"v", "push.v self.argument0", "undef", {"real 0", "real 0", "real 0", "int64 0", "bool 0", "undefined undefined", "string false"}},
    };
    // Must keep the order of Source::expected, as the same index picks the target letter and the
    // expected result.
    const char* const targets[] = {"d", "f", "i", "l", "b", "v", "s"};
    std::vector<Case> cases;
    // Nine sources by seven targets give 63 rows. For the first source and target "i" the program
    // is push.d 2.75, conv.d.i, conv.i.v, ret.v.
    for (const Source& s : sources) {
        for (size_t t = 0; t < std::size(targets); ++t) {
            std::string code = std::string(s.push) + "\n conv." + s.type + "." + targets[t] + "\n";
            // A conversion to v already leaves the variable that ret.v takes; the other targets
            // need this second step.
            if (std::string(targets[t]) != "v") code += std::string(" conv.") + targets[t] + ".v\n";
            code += " ret.v";
            cases.push_back({std::string(s.push) + " " + s.argument + " to " + targets[t], s.argument, code, s.expected[t]});
        }
    }
    RunTable(cases);
}

// Edges that the matrix does not reach: the exact limit of truth, the one spelling that counts as
// true, numbers outside the target's range, and variables that hold no number.
TEST_F(BytecodeOperators, ConversionEdges)
{
    // 3e9 to int32 gives the smallest int32; wrapping would have given -1294967296. Text behaves
    // differently and saturates at 2147483647, also on its way to int64, so "5000000000" loses its
    // value there. Reading "0x10" as decimal stops after the leading 0.
    RunTable({
        {"\"true\" is true", "", "push.s \"true\"\n conv.s.b\n conv.b.v\n ret.v", "bool 1"},
        {"\"True\" is false", "", "push.s \"True\"\n conv.s.b\n conv.b.v\n ret.v", "bool 0"},
        {"0.5 is false", "", "push.d 0.5\n conv.d.b\n conv.b.v\n ret.v", "bool 0"},
        {"0.6 is true", "", "push.d 0.6\n conv.d.b\n conv.b.v\n ret.v", "bool 1"},
        {"a real too big for int32", "", "push.d 3e9\n conv.d.i\n conv.i.v\n ret.v", "real -2147483648"},
        {"text numbers are decimal only", "", "push.s \"0x10\"\n conv.s.d\n conv.d.v\n ret.v", "real 0"},
        {"atoi saturates", "", "push.s \"99999999999\"\n conv.s.i\n conv.i.v\n ret.v", "real 2147483647"},
        {"int64 text reads 32 bits", "", "push.s \"5000000000\"\n conv.s.l\n conv.l.v\n ret.v", "int64 2147483647"},
        {"a variable stays as it is", "i32 4", "push.v self.argument0\n conv.v.v\n ret.v", "int32 4"},
        {"array variable", "array", "push.v self.argument0\n conv.v.d\n conv.d.v\n ret.v", "error: DoConv :1: illegal array use"},
        {"pointer variable", "ptr", "push.b.v self.argument0\n conv.v.i\n conv.i.v\n ret.v", "error: DoConv :1: illegal pointer use"},
    });
}

// A small stand-in for the object runtime's conversions over primitives.
struct FakeObjectRuntime {
    // The text of the last raise. It is static because the hooks are plain functions without
    // captures and have nowhere else to leave it. Whoever checks it clears it before the run, or
    // an earlier message would count for a later program.
    static inline std::string raised;

    // Returns 0 on success and 1 for a kind it does not convert, such as a pointer, leaving `out`
    // untouched then. A caller that ignores the return value must therefore initialise `out`
    // itself.
    static int ToNumber(RValue& out, RValue& v)
    {
        switch (ValueKind(v)) {
        // A real and a bool keep their number in the same field, while an int32 has its own.
        case VALUE_REAL:
        case VALUE_BOOL: ValueMakeReal(out, v.val); return 0;
        case VALUE_INT32: ValueMakeReal(out, v.v32); return 0;
        case VALUE_STRING: ValueMakeReal(out, Text_ToScriptNumber(ValueStringText(v))); return 0;
        // Undefined becomes NaN, which is what makes "less or equal with NaN is false" work with
        // an undefined argument.
        case VALUE_UNDEFINED: ValueMakeReal(out, NAN); return 0;
        default: return 1;
        }
    }
    static int ToString(RValue& out, RValue& v)
    {
        // A string is copied as a new value, so `out` never shares the text of `v`.
        if (ValueKind(v) == VALUE_STRING) return ValueMakeString(out, ValueStringText(v)) ? 0 : 1;
        RValue n;
        if (ToNumber(n, v) != 0) return 1;
        // Other kinds go through their number, so the real 1 reads "1" and "a" + 1 gives "a1". The
        // temporary holds only a real, so there is nothing to free.
        ValueMakeString(out, InProcess::Text(n).c_str());
        return 0;
    }
    static int ToInt32(RValue& out, RValue& v)
    {
        if (ToNumber(out, v) != 0) return 1;
        // The steps matter: NaN becomes 0, the cast to int64 drops the fraction, the cast to
        // uint32 keeps the low 32 bits, and the last one reads them as signed, so 4294967295
        // becomes -1. A direct cast from double to int32 would be undefined for that number. The
        // input has to fit in an int64.
        out.val = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(std::isnan(out.val) ? 0 : out.val)));
        return 0;
    }
    static int ToUint32(RValue& out, RValue& v)
    {
        if (ToNumber(out, v) != 0) return 1;
        // The same reduction without the signed step: -1 becomes 4294967295, the result expected
        // of the unsigned right shift by 0.
        out.val = static_cast<uint32_t>(static_cast<int64_t>(std::isnan(out.val) ? 0 : out.val));
        return 0;
    }
    // Overwrites entries of the global hook table, so it has to run after a game has loaded, and
    // the test using it must empty the table at its end. Hooks not named here keep what the
    // start-up gave them.
    static void Install()
    {
        raised.clear();
        g_vmObjectHooks.toNumber = ToNumber;
        g_vmObjectHooks.toString = ToString;
        g_vmObjectHooks.toInt32 = ToInt32;
        g_vmObjectHooks.toUint32 = ToUint32;
        // A pointer is the one kind refused, which lets a "ptr" argument provoke the operators'
        // TypeErrors. Anything else already counts as primitive and is copied.
        g_vmObjectHooks.toPrimitive = [](RValue& out, RValue& v, int) {
            if (ValueKind(v) == VALUE_PTR) return 1;
            ValueCopy(out, v);
            return 0;
        };
        // A string is true when it has at least one character, whatever it says; other kinds are
        // judged by their number.
        g_vmObjectHooks.toBoolean = [](RValue& v) { return ValueKind(v) == VALUE_STRING ? *ValueStringText(v) != 0 : v.val != 0; };
        g_vmObjectHooks.relationalCompare = [](RValue& out, RValue& x, RValue& y, bool) {
            // Zeroed first because the results of ToNumber are not checked here: an operand it
            // refuses would compare as 0.
            RValue a{}, b{};
            ToNumber(a, x);
            ToNumber(b, y);
            // Undefined is the third answer beside 1 and 0. An operator that works out "less or
            // equal" from a swapped "less" needs it, as simply inverting a false would make
            // comparisons with NaN true.
            if (std::isnan(a.val) || std::isnan(b.val)) ValueMakeUndefined(out);
            else ValueMakeReal(out, a.val < b.val);
            return 0;
        };
        g_vmObjectHooks.equalityCompare = [](double& out, RValue& a, RValue& b) {
            RValue x{}, y{};
            ToNumber(x, a);
            ToNumber(y, b);
            // A NaN equals nothing, itself included; the "mod by zero is NaN" row sees its result
            // only through this comparison failing.
            out = x.val == y.val;
            return 0;
        };
        // The kinds are compared first, so the string 1 and the real 1 are strictly unequal
        // without their numbers being looked at.
        g_vmObjectHooks.strictEqualityCompare = [](RValue& a, RValue& b) { return ValueKind(a) == ValueKind(b) && a.val == b.val; };
        // Only records the message and returns, so the program continues after the operator that
        // raised. The marker check in the raising programs relies on this.
        g_vmObjectHooks.raiseTypeError = [](const char* m) { raised = std::string("TypeError ") + m; };
        g_vmObjectHooks.raiseReferenceError = [](const char* m) { raised = std::string("ReferenceError ") + m; };
    }
};

// Works in two parts: a table of results run by RunTable, then programs that raise, which need
// their own loop because the message arrives in FakeObjectRuntime::raised and not in an error
// report.
TEST_F(BytecodeOperators, ObjectRuntimeFormsUseItsConversions)
{
    struct Raise {
        const char* name;
        const char* arguments;
        const char* code;
        const char* raised;
    };
    // The js forms of arithmetic leave a variable, so ret.v follows directly; comparisons leave a
    // native bool and logical not an int32, which still need a conv. js2 selects a second meaning:
    // add becomes numeric ("4" + 1 is 5), neg becomes unary plus, and not becomes the bitwise
    // complement (5 gives -6). The infinite divisor is made by 1 / 0, and 5 modulo infinity stays
    // 5.
    RunTable({
        {"add joins when a side is a string", "str a", "push.v self.argument0\n push.d 1\n add.d.v js\n ret.v", "string a1"},
        {"add adds numbers", "", "push.d 2\n push.i 3\n add.i.d js\n ret.v", "real 5"},
        {"add variant 2 is numeric", "str 4", "push.v self.argument0\n push.d 1\n add.d.v js2\n ret.v", "real 5"},
        {"sub of texts", "str 7, str 2", "push.v self.argument0\n push.v self.argument1\n sub.v.v js\n ret.v", "real 5"},
        {"mod by zero is NaN", "", "push.d 5\n push.d 0\n mod.d.d js\n push.d 0\n set.d.v js_eq\n conv.b.v\n ret.v", "bool 0"},
        {"mod by an infinite divisor keeps the dividend", "", "push.d 5\n push.d 1\n push.d 0\n div.d.d\n mod.d.d js\n ret.v", "real 5"},
        {"mod follows the dividend", "", "push.d -7\n push.d 3\n mod.d.d js\n ret.v", "real -1"},
        {"shl counts AND 31", "", "push.d 1\n push.d 33\n shl.d.d js\n ret.v", "real 2"},
        {"signed right shift", "", "push.d -8\n push.d 1\n shr.d.d js\n ret.v", "real -4"},
        {"unsigned right shift", "", "push.d -1\n push.d 0\n shr.d.d js unsigned\n ret.v", "real 4294967295"},
        {"and of texts", "str 6, str 3", "push.v self.argument0\n push.v self.argument1\n and.v.v js\n ret.v", "real 2"},
        {"unary minus", "str 3", "push.v self.argument0\n neg.v js\n ret.v", "real -3"},
        {"unary plus", "str 3", "push.v self.argument0\n neg.v js2\n ret.v", "real 3"},
        {"logical not is an int32", "str ", "push.v self.argument0\n not.v js\n conv.i.v\n ret.v", "real 1"},
        {"bitwise not", "real 5", "push.v self.argument0\n not.v js2\n ret.v", "real -6"},
        {"to boolean", "str x", "push.v self.argument0\n conv.v.i js\n conv.i.v\n ret.v", "real 1"},
        {"to number", "str 2.5", "push.v self.argument0\n conv.v.v js2\n ret.v", "real 2.50"},
        {"less", "real 1, real 2", "push.v self.argument0\n push.v self.argument1\n set.v.v js_lt\n conv.b.v\n ret.v", "bool 1"},
        {"greater", "real 1, real 2", "push.v self.argument0\n push.v self.argument1\n set.v.v js_gt\n conv.b.v\n ret.v", "bool 0"},
        {"less or equal with NaN is false", "undef, real 2", "push.v self.argument0\n push.v self.argument1\n set.v.v js_le\n conv.b.v\n ret.v", "bool 0"},
        {"greater or equal", "real 2, real 2", "push.v self.argument0\n push.v self.argument1\n set.v.v js_ge\n conv.b.v\n ret.v", "bool 1"},
        {"loose equality", "str 1, real 1", "push.v self.argument0\n push.v self.argument1\n set.v.v js_eq\n conv.b.v\n ret.v", "bool 1"},
        {"strict inequality", "str 1, real 1", "push.v self.argument0\n push.v self.argument1\n set.v.v js_sne\n conv.b.v\n ret.v", "bool 1"},
        // Reals and 32-bit integers, which need no conversion.
        {"less of an int32 and a real", "i32 2, real 2.5", "push.v self.argument0\n push.v self.argument1\n set.v.v js_lt\n conv.b.v\n ret.v", "bool 1"},
        {"NaN is not less", "real nan, real 1", "push.v self.argument0\n push.v self.argument1\n set.v.v js_lt\n conv.b.v\n ret.v", "bool 0"},
        {"NaN is not greater", "real 1, real nan", "push.v self.argument0\n push.v self.argument1\n set.v.v js_gt\n conv.b.v\n ret.v", "bool 0"},
        {"NaN is not less or equal", "real nan, real nan", "push.v self.argument0\n push.v self.argument1\n set.v.v js_le\n conv.b.v\n ret.v", "bool 0"},
        {"NaN is not greater or equal", "i32 1, real nan", "push.v self.argument0\n push.v self.argument1\n set.v.v js_ge\n conv.b.v\n ret.v", "bool 0"},
        {"minus zero is not less than zero", "real -0, i32 0", "push.v self.argument0\n push.v self.argument1\n set.v.v js_lt\n conv.b.v\n ret.v", "bool 0"},
        {"minus zero is greater or equal to zero", "real -0, real 0", "push.v self.argument0\n push.v self.argument1\n set.v.v js_ge\n conv.b.v\n ret.v", "bool 1"},
        {"less or equal of equal int32s", "i32 3, i32 3", "push.v self.argument0\n push.v self.argument1\n set.v.v js_le\n conv.b.v\n ret.v", "bool 1"},
        {"sub of int32s", "i32 7, i32 2", "push.v self.argument0\n push.v self.argument1\n sub.v.v js\n ret.v", "real 5"},
        {"mul of a real and an int32", "real 1.5, i32 4", "push.v self.argument0\n push.v self.argument1\n mul.v.v js\n ret.v", "real 6"},
        {"div of int32s gives a real", "i32 7, i32 2", "push.v self.argument0\n push.v self.argument1\n div.v.v js\n ret.v", "real 3.50"},
        {"mod of a negative int32 follows it", "i32 -7, real 3", "push.v self.argument0\n push.v self.argument1\n mod.v.v js\n ret.v", "real -1"},
        {"add of int32s", "i32 2, i32 3", "push.v self.argument0\n push.v self.argument1\n add.v.v js\n ret.v", "real 5"},
    }, true, FakeObjectRuntime::Install);
    // The side named in a message follows the push order: the pointer pushed first is the left
    // operand, the one pushed second the right.
    const Raise raises[] = {
        {"no primitive", "ptr", "push.v self.argument0\n push.d 1\n add.d.v js\n ret.v",
         "TypeError Could not convert left-hand-side of add operator to a primitive"},
        {"no number", "ptr", "push.d 1\n push.v self.argument0\n mul.v.d js\n ret.v",
         "TypeError Could not convert right-hand-side of '*' operator to a number"},
        {"no unsigned number", "ptr", "push.v self.argument0\n push.d 1\n shr.d.v js unsigned\n ret.v",
         "TypeError DoOr - could not convert lhs expr to a number #1"},
        {"in needs an object", "str a, real 1", "push.v self.argument0\n push.v self.argument1\n set.v.v in\n ret.v",
         "TypeError right-hand side of in operator must be an object"},
    };
    // (An unset operand, which raises a ReferenceError, reaches the operators
    // only through the object runtime's own variable reads.)
    // A raise pops the operands and pushes nothing: each program returns the
    // marker beneath them.
    std::vector<Case> cases;
    // The marker goes on the stack as a variable before the operands. If a raising operator left a
    // result or an operand behind, ret.v would return that instead of 9.
    for (const Raise& r : raises) cases.push_back({r.name, r.arguments, std::string("push.d 9\n conv.d.v\n ") + r.code, "real 9"});
    InProcess machine(TableGame(cases, true));
    ASSERT_TRUE(machine.Loaded());
    // Installed again because this is a new machine, whose start-up has put its own hooks in
    // place.
    FakeObjectRuntime::Install();
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<RValue> arguments = MakeArguments(cases[i].arguments);
        // Cleared for each row, so a program that raises nothing leaves an empty text and fails
        // the comparison below.
        FakeObjectRuntime::raised.clear();
        EXPECT_EQ(machine.RunText("t" + std::to_string(i), arguments), "9") << cases[i].name;
        for (RValue& a : arguments) ValueFree(a);
        EXPECT_EQ(FakeObjectRuntime::raised, raises[i].raised) << cases[i].name;
    }
    // The hooks are global and would otherwise still point at the fake conversions when the test
    // is over.
    g_vmObjectHooks = {};
}

// A game whose header leaves the script-object flag off may still use the
// operators' script-object forms: they run with the runtime's conversions,
// and a TypeError one raises has no handler.
TEST_F(BytecodeOperators, ObjectRuntimeFormsRunWhenTheHeaderLeavesTheRuntimeOff)
{
    // No hooks are installed here, so the conversions are the ones the start-up provides. Unlike
    // the fake, a raise here ends in an error report, so the last row is checked as an error and
    // the marker only gives ret.v something to return.
    RunTable({
        {"add joins when a side is a string", "str a", "push.v self.argument0\n push.d 1\n add.d.v js\n ret.v", "string a1"},
        {"sub of texts", "str 7, str 2", "push.v self.argument0\n push.v self.argument1\n sub.v.v js\n ret.v", "real 5"},
        {"unary minus", "str 3", "push.v self.argument0\n neg.v js\n ret.v", "real -3"},
        {"bitwise not", "real 5", "push.v self.argument0\n not.v js2\n ret.v", "real -6"},
        {"to number", "str 2.5", "push.v self.argument0\n conv.v.v js2\n ret.v", "real 2.50"},
        {"loose equality", "str 1, real 1", "push.v self.argument0\n push.v self.argument1\n set.v.v js_eq\n conv.b.v\n ret.v", "bool 1"},
        // The raise pops the operands and pushes nothing: the marker beneath is returned.
        {"in needs an object", "str a, real 1",
         "push.d 9\n conv.d.v\n push.v self.argument0\n push.v self.argument1\n set.v.v in\n ret.v",
         "error: Unable to find a handler for exception TypeError: right-hand side of in operator must be an object"},
    });
}

TEST_F(BytecodeOperators, ObjectRuntimeFormsWithoutTheObjectRuntimeAreExecutionErrors)
{
    // The header flag is on, but the hooks are emptied after the load, so it is the missing hooks
    // and not the flag that make the operators refuse. The texts are matched exactly, including
    // "DoSub::" without the space that the others have.
    RunTable({
        {"add", "", "push.d 1\n push.d 2\n add.d.d js\n ret.v", "error: DoAdd :: Execution Error"},
        {"sub", "", "push.d 1\n push.d 2\n sub.d.d js\n ret.v", "error: DoSub:: Execution Error"},
        {"comparison", "", "push.d 1\n push.d 2\n set.d.d js_lt\n conv.b.v\n ret.v", "error: DoSet :: Execution Error"},
        {"neg", "", "push.d 1\n neg.d js\n ret.v", "error: DoNeg :: Execution Error"},
        {"conv", "", "push.d 1\n conv.d.v js2\n ret.v", "error: DoConv :: Execution Error"},
    }, true, [] { g_vmObjectHooks = {}; });
}

// The object runtime's prototypes die with its game's global object: a game
// played after it (a game change) that raises a reference error without the
// runtime builds its error from nothing the first game left behind.
TEST_F(BytecodeOperators, AGameAfterAnObjectRuntimeGameRaisesWithoutTheFormerPrototypes)
{
    // The order is the point of the test: this game runs with the object runtime and is torn down
    // when RunTable returns, before the second is loaded without it. Its row only has to run and
    // return its argument.
    RunTable({{"the first game's environment", "str a", "push.v self.argument0\n ret.v", "string a"}}, true);
    // The unset argument raises the reference error when conv.v.i reads it. With no handler in the
    // program, the error has to be built and then reported in full, kind and message included.
    RunTable({{"an unset operand", "unset", "push.b.v self.argument0\n conv.v.i\n conv.i.v\n ret.v",
               "error: Unable to find a handler for exception ReferenceError: DoConv :1: Could not find variable"}});
}

} // namespace BytecodeOperatorsTests
