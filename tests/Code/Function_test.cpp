/*
 * Checks the table of built-in routines and the getters that routines use to read their arguments.
 * Routines are registered under a name, get the next index, and are then called by that index,
 * either through Builtin_Call with one block of arguments or through CallBuiltin with an array of
 * pointers to them. Small routines defined here record or compute something that shows which path
 * a call took and what it passed on. The table and its hooks are global, so tests that fill the
 * table empty it first. The getter tests compare both the converted number and the error text
 * raised for a kind that does not fit.
 */
#include "ValueTest.h"

#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Code/Code_Object.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace FunctionTests {

// Adds its two arguments; the result value arrives undefined.
void AddTwo(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    EXPECT_EQ(ValueKind(result), VALUE_UNDEFINED);
    // A failed ASSERT returns from this routine only; the test that made the call goes on with the
    // result still undefined.
    ASSERT_EQ(argc, 2);
    ValueMakeReal(result, GetArgReal(args, 0) + GetArgReal(args, 1));
}

void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Reads through a getter, so a wrong argument raises an error while this routine is the one being
// called.
void ReadInt(RValue& result, CInstance*, CInstance*, int, RValue* args) { ValueMakeReal(result, GetArgInt32(args, 0)); }

class BuiltinTable : public testing::Test {
protected:
    // Indexes count from an empty table, so entries left by an earlier test would shift every id
    // expected here.
    void SetUp() override { Builtin_FreeAll(); }
    void TearDown() override
    {
        Builtin_FreeAll();
        g_builtinFindScript = nullptr;
        g_builtinFindExtension = nullptr;
        g_compiledMode = true;
    }
};

TEST_F(BuiltinTable, RoutinesAreFoundAndCalledByNameAndIndex)
{
    // Registering returns the new number of entries, not the index: the first routine gives 1 and
    // sits at index 0.
    EXPECT_EQ(Builtin_Register("nothing", Nothing, 0, false), 1);
    EXPECT_EQ(Builtin_Register("add_two", AddTwo, 2, true), 2);
    int id = 0;
    ASSERT_TRUE(Builtin_Find("add_two", &id));
    EXPECT_EQ(id, 1);
    EXPECT_FALSE(Builtin_Find("Add_Two", &id));
    // A miss writes -1 over the earlier id; names are matched with their case.
    EXPECT_EQ(id, -1);

    Value args[2] = {Real(2), Str("3.5")};
    Value result = Str("old");
    // The result goes in holding a string, and AddTwo expects it undefined, so the call has to
    // clear it first. The second argument is a string that the getter converts: 2 + 3.5 = 5.5.
    ASSERT_TRUE(Builtin_Call(1, result, nullptr, nullptr, 2, &args[0].v));
    EXPECT_EQ(result->val, 5.5);
    EXPECT_EQ(g_currentBuiltin, nullptr);
    // Index 2 equals the count, so it is the first one out of range.
    EXPECT_FALSE(Builtin_Call(2, result, nullptr, nullptr, 0, nullptr));

    const char* name = nullptr;
    TRoutine routine = nullptr;
    int argCount = 0;
    bool flag = false;
    ASSERT_TRUE(Builtin_GetInfo(1, &name, &routine, &argCount, &flag));
    EXPECT_STREQ(name, "add_two");
    EXPECT_EQ(routine, AddTwo);
    EXPECT_EQ(argCount, 2);
    EXPECT_TRUE(flag);
    name = "unchanged";
    EXPECT_FALSE(Builtin_GetInfo(2, &name, &routine, &argCount, &flag));
    EXPECT_FALSE(Builtin_GetInfo(-1, &name, &routine, &argCount, &flag));
    EXPECT_STREQ(name, "unchanged");
}

TEST_F(BuiltinTable, TheTableGrowsAndTheFirstOfTwoNamesWins)
{
    for (int i = 0; i < 1200; ++i) Builtin_Register(("f" + std::to_string(i)).c_str(), Nothing, i, false);
    // A second f7 is still appended, at index 1200, but a lookup by name stops at index 7.
    EXPECT_EQ(Builtin_Register("f7", AddTwo, 2, false), 1201);
    int id = 0;
    ASSERT_TRUE(Builtin_Find("f1199", &id));
    EXPECT_EQ(id, 1199);
    ASSERT_TRUE(Builtin_Find("f7", &id));
    EXPECT_EQ(id, 7);
    // Replacing by name reaches the first match only: entry 7 changes, and entry 1200 keeps
    // AddTwo.
    Builtin_Replace("f7", ReadInt);
    TRoutine routine = nullptr;
    // Fields the caller does not want are passed as null.
    Builtin_GetInfo(7, nullptr, &routine, nullptr, nullptr);
    EXPECT_EQ(routine, ReadInt);
    Builtin_GetInfo(1200, nullptr, &routine, nullptr, nullptr);
    EXPECT_EQ(routine, AddTwo);
    Builtin_FreeAll();
    EXPECT_EQ(Builtin_Count(), 0);
    EXPECT_FALSE(Builtin_Find("f7", &id));
}

TEST_F(BuiltinTable, NamesThatDoNotFitTheRecordAreRefused)
{
    // 63 characters are the longest name accepted. A longer one is refused with -1 rather than cut
    // short, and the count stays as it was.
    const std::string longest(63, 'a'), tooLong(64, 'b');
    EXPECT_EQ(Builtin_Register(longest.c_str(), Nothing, 0, false), 1);
    EXPECT_EQ(Builtin_Register(tooLong.c_str(), Nothing, 0, false), -1);
    EXPECT_EQ(Builtin_Register(nullptr, Nothing, 0, false), -1);
    EXPECT_EQ(Builtin_Count(), 1);
    int id = -5;
    EXPECT_TRUE(Builtin_Find(longest.c_str(), &id));
    EXPECT_FALSE(Builtin_Find(tooLong.c_str(), &id));
    EXPECT_FALSE(Builtin_Find("", &id));
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(Builtin_Find(nullptr, &id));
}

// A routine and its direct entry that answer apart, so a test sees which one
// took the call: the direct entry takes one real into a result holding
// nothing to release, the routine everything.
void DoubledPlusThousand(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ValueMakeReal(result, GetArgReal(args, 0) * 2 + 1000);
}
// Returning false declines the call, and the routine then runs with the same result and arguments,
// so the checks come before anything is written. For an argument of 3 this entry gives 6 and the
// routine 3 * 2 + 1000 = 1006.
bool DoubledDirect(RValue& result, int argc, RValue** args)
{
    if (argc != 1 || ValueKind(*args[0]) != VALUE_REAL || ValueNeedsRelease(result.kind)) return false;
    ValueMakeReal(result, args[0]->val * 2);
    return true;
}

TEST_F(BuiltinTable, CompiledCallsTryTheDirectEntryFirst)
{
    // The last field, the direct entry, may be left out and is then null.
    const BuiltinTableEntry table[] = {{"plain", DoubledPlusThousand, 1, false},
                                       {"doubled", DoubledPlusThousand, 1, false, DoubledDirect}};
    Builtin_RegisterTable(table);
    EXPECT_EQ(g_builtinTable.entries[0].direct, nullptr);
    EXPECT_EQ(g_builtinTable.entries[1].direct, DoubledDirect);

    struct Case {
        const char* what;
        int id;
        Value argument;
        Value previous;
        double expected;
    };
    Case cases[] = {
        {"taken by the direct entry", 1, Real(3), Real(0), 6},
        {"a string argument declined", 1, Str("3"), Real(0), 1006},
        {"a result holding a string declined", 1, Real(3), Str("old"), 1006},
        {"no direct entry", 0, Real(3), Real(0), 1006},
    };
    for (Case& c : cases) {
        RValue* args[] = {&c.argument.v};
        CallBuiltin(nullptr, nullptr, &c.previous.v, 1, c.id, args);
        EXPECT_EQ(c.previous->val, c.expected) << c.what;
    }
    // The interpreter's bridge calls the routine.
    Value argument = Real(3), result;
    Builtin_Call(1, result, nullptr, nullptr, 1, &argument.v);
    EXPECT_EQ(result->val, 1006);
    // A replaced routine is not passed by.
    Builtin_Replace("doubled", ReadInt);
    RValue* args[] = {&argument.v};
    CallBuiltin(nullptr, nullptr, &result.v, 1, 1, args);
    // Replacing the routine has to drop its direct entry too: were DoubledDirect still tried
    // first, this would be 6.
    EXPECT_EQ(result->val, 3);
}

// What a routine saw of its arguments: the count and the kinds of the
// arguments it reads by position (its registered count). It writes real 99
// over its first argument, as a routine taking an argument over would.
struct SeenArguments {
    int argc = -1;
    std::vector<uint32_t> kinds;
    // Kept only to compare addresses, not to read through.
    const RValue* block = nullptr;
};
SeenArguments g_seen;
// Reads its fixed number of arguments whatever argc says, so the caller must provide that many
// readable values: with reads = 3 and argc = 0 it still looks at args[0] to args[2].
template <int reads>
void ReadsByPosition(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    g_seen = SeenArguments{argc, {}, args};
    for (int i = 0; i < reads; ++i) g_seen.kinds.push_back(ValueKind(args[i]));
    // Writes only over an argument that was really given, not over a filled-in one.
    if (argc > 0) ValueMakeReal(args[0], 99);
}

TEST_F(BuiltinTable, FewerArgumentsThanRegisteredReadAsUndefinedUpToTheRegisteredCount)
{
    const BuiltinTableEntry table[] = {{"three", ReadsByPosition<3>, 3, false},
                                       {"twenty", ReadsByPosition<20>, 20, false},
                                       {"any", ReadsByPosition<0>, -1, false}};
    Builtin_RegisterTable(table);
    const uint32_t U = VALUE_UNDEFINED, R = VALUE_REAL, S = VALUE_STRING;
    struct Case {
        const char* what;
        int id;
        std::vector<Value> given;
        std::vector<uint32_t> kinds;
    };
    // A surplus argument is counted but not read by position: the third case gives argc 4 and
    // three kinds. In the last case 18 undefined values follow the two given ones.
    Case cases[] = {
        {"one of three", 0, {Real(1)}, {R, U, U}},
        {"none of three", 0, {}, {U, U, U}},
        {"all three and a fourth", 0, {Real(1), Str("b"), Real(3), Real(4)}, {R, S, R}},
        {"two of twenty", 1, {Str("a"), Real(2)}, {S, R, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U, U}},
    };
    for (Case& c : cases) {
        for (const bool compiled : {false, true}) {
            // Both passes work on fresh copies, so the 99 written in the first does not reach
            // c.given and change what the second passes on.
            std::vector<RValue> block;
            for (Value& v : c.given) block.push_back(v.v);
            // The pointers are taken only once the block is complete, because a growing vector may
            // move its elements.
            std::vector<RValue*> pointers;
            for (RValue& v : block) pointers.push_back(&v);
            Value result;
            if (compiled)
                CallBuiltin(nullptr, nullptr, &result.v, int(block.size()), c.id, pointers.data());
            else
                Builtin_Call(c.id, result.v, nullptr, nullptr, int(block.size()), block.data());
            // The count stays the number given, so a routine can still tell an omitted argument
            // from one passed as undefined.
            EXPECT_EQ(g_seen.argc, int(c.given.size())) << c.what;
            EXPECT_EQ(g_seen.kinds, c.kinds) << c.what << (compiled ? " (compiled)" : "");
            // The interpreter's caller sees what the routine left in its arguments.
            if (!compiled && !block.empty()) {
                // This holds for short calls as well: in the case with two of twenty, the first
                // argument goes in as a string and comes back as real 99.
                EXPECT_EQ(ValueKind(block[0]), R) << c.what;
                EXPECT_EQ(block[0].val, 99) << c.what;
            }
        }
    }
    // A routine of any count reads the arguments where they lie.
    Value one = Real(1);
    Value result;
    Builtin_Call(2, result.v, nullptr, nullptr, 1, &one.v);
    // With a registered count of -1 there is nothing to fill up, and the routine gets the caller's
    // own block.
    EXPECT_EQ(g_seen.block, &one.v);
}

TEST_F(BuiltinTable, ScriptsThenExtensionsShadowBuiltins)
{
    Builtin_Register("draw_text", Nothing, 3, false);
    Builtin_Register("script_execute", Nothing, -1, false);
    int id = 0;
    // The lookup hooks answer with an index of their own or -1. The id found adds a base that
    // tells the sources apart: 500000 for extensions, so 4 becomes 500004, and 100000 for scripts,
    // so 2 becomes 100002.
    g_builtinFindExtension = [](const char* name) { return std::string(name) == "draw_text" ? 4 : -1; };
    ASSERT_TRUE(Builtin_Find("draw_text", &id));
    EXPECT_EQ(id, 500004);
    // Both hooks now claim the name, so the id shows that scripts are asked before extensions.
    g_builtinFindScript = [](const char* name) { return std::string(name) == "draw_text" ? 2 : -1; };
    ASSERT_TRUE(Builtin_Find("draw_text", &id));
    EXPECT_EQ(id, 100002);

    ASSERT_TRUE(Builtin_Find("script_execute", &id));
    EXPECT_EQ(id, 1);
    // Outside compiled mode this one name gives a fixed id in place of its table index 1.
    g_compiledMode = false;
    ASSERT_TRUE(Builtin_Find("script_execute", &id));
    EXPECT_EQ(id, 499999);
}

// One argument and what each getter must make of it. The letters in errors follow the order in
// which the test calls the getters, since they are collected in that order and compared as one
// string.
struct GetterCase {
    const char* what;
    Value arg;
    double real;
    float f;
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    bool b;
    intptr_t ip;
    const char* errors; // getters that raise: R F I U L B P
};

CInstance* s_seenSelf = nullptr;
CInstance* s_seenOther = nullptr;
void SeesHolders(RValue&, CInstance* self, CInstance* other, int, RValue*)
{
    s_seenSelf = self;
    s_seenOther = other;
}
// A function of its own, not SeesHolders registered twice: Builtin_NeedsInstance is asked by
// routine address, so the two have to differ there.
void AlsoSeesHolders(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SeesHolders(result, self, other, argc, args);
}

// A routine that works on instances is given null for a holder that is not
// one (the global object, a plain script object); one that takes any holder
// gets it as it is. Routines outside the table are none of the table's.
TEST_F(BuiltinTable, RoutinesThatWorkOnInstancesAreGivenInstancesOnly)
{
    Builtin_Register("needs_instance", SeesHolders, 0, false);
    Builtin_Register("any_holder", AlsoSeesHolders, 0, false);
    Builtin_AcceptAnyHolder("any_holder");
    KWObjectBase plain(0, VALUE_UNSET);
    KWObjectBase instance(0, VALUE_UNSET);
    instance.m_objectKind = OBJECT_KIND_INSTANCE;
    // Only carries the address into the routine's signature; the routines used here store the
    // pointer and do not read through it.
    const auto holder = [](KWObjectBase& o) { return reinterpret_cast<CInstance*>(&o); };
    const struct {
        int id;
        KWObjectBase* self;
        KWObjectBase* other;
        KWObjectBase* seenSelf;
        KWObjectBase* seenOther;
    } cases[] = {
        {0, &plain, &instance, nullptr, &instance},
        {0, &instance, &plain, &instance, nullptr},
        {0, nullptr, nullptr, nullptr, nullptr},
        {1, &plain, &plain, &plain, &plain},
    };
    for (const auto& c : cases) {
        Value result = Real(0);
        // Both start out non-null, so a null found afterwards was passed by the call.
        s_seenSelf = s_seenOther = holder(instance);
        ASSERT_TRUE(Builtin_Call(c.id, result, c.self ? holder(*c.self) : nullptr, c.other ? holder(*c.other) : nullptr, 0, nullptr));
        EXPECT_EQ(s_seenSelf, c.seenSelf ? holder(*c.seenSelf) : nullptr) << c.id;
        EXPECT_EQ(s_seenOther, c.seenOther ? holder(*c.seenOther) : nullptr) << c.id;
    }
    EXPECT_TRUE(Builtin_NeedsInstance(SeesHolders));
    EXPECT_FALSE(Builtin_NeedsInstance(AlsoSeesHolders));
    EXPECT_FALSE(Builtin_NeedsInstance(Nothing));
    Builtin_Replace("needs_instance", Nothing);
    // The need belongs to the table entry and outlasts the replacement: the same question about
    // Nothing was answered with false just above.
    EXPECT_TRUE(Builtin_NeedsInstance(Nothing));
}

TEST(ArgumentGetters, EveryKindGivesItsNumberOrItsError)
{
    const double nan = NAN, inf = INFINITY;
    // Reals are cut toward zero, and a negative one wraps when read as unsigned: -2.9 gives -2 and
    // 4294967294. A real counts as true only above 0.5, so 0.5 is false and 0.51 true. An int64
    // read as 32 bits keeps its low half: 2^32 + 5 gives 5. Strings convert for the real and
    // integer getters but raise for float, bool and pointer. A getter that raises still returns a
    // value, 0 or false, and -1 for the int-or-pointer getter.
    std::vector<GetterCase> cases = {
        {"real 2.9", Real(2.9), 2.9, 2.9f, 2, 2, 2, true, 2, ""},
        {"real -2.9", Real(-2.9), -2.9, -2.9f, -2, 4294967294u, -2, false, -2, ""},
        {"real 0.5", Real(0.5), 0.5, 0.5f, 0, 0, 0, false, 0, ""},
        {"real 0.51", Real(0.51), 0.51, 0.51f, 0, 0, 0, true, 0, ""},
        {"real -1", Real(-1), -1, -1, -1, 4294967295u, -1, false, -1, ""},
        {"real 1e30", Real(1e30), 1e30, 1e30f, INT32_MIN, 0, INT64_MIN, true, INT32_MIN, ""},
        {"real NaN", Real(nan), nan, 0, 0, 0, 0, false, INT32_MIN, ""},
        {"real inf", Real(inf), inf, 0, 0, 0, 0, true, INT32_MIN, ""},
        {"bool NaN", [] { Value v = Bool(true); v->val = NAN; return v; }(), nan, 0, 0, 0, 0, true, -1, "P"},
        {"bool true", Bool(true), 1, 1, 1, 1, 1, true, -1, "P"},
        {"int32 -1", Int32(-1), -1, -1, -1, 4294967295u, -1, false, -1, ""},
        {"int64 2^32+5", Int64(0x100000005LL), 4294967301.0, 4294967301.0f, 5, 5, 0x100000005LL, true, 5, ""},
        {"int64 -3", Int64(-3), -3, -3, -3, 4294967293u, -3, false, -3, ""},
        {"string 42", Str(" 42 "), 42, 0, 42, 42, 42, false, -1, "FBP"},
        {"string letters", Str("abc"), nan, 0, 0, 0, 0, false, -1, "FBP"},
        {"string hex", Str("0xFF"), 255, 0, 255, 255, 255, false, -1, "FBP"},
        {"null object", NullObject(), nan, 0, 0, 0, 0, false, -1, "FBP"},
        {"pointer", Pointer(0x40), 0, 0, 0, 0, 0, false, 0x40, "RFIULB"},
        {"undefined", Undefined(), 0, 0, 0, 0, 0, false, -1, "RFIULBP"},
        {"array", Value(), 0, 0, 0, 0, 0, false, -1, "RFIULBP"},
    };
    // Fills the array case, which therefore has to stay the last one in the list.
    ArraySetElement(cases.back().arg, Real(1), 0);
    for (GetterCase& c : cases) {
        SCOPED_TRACE(c.what);
        CatchErrors errors;
        std::string raised;
        // Taking the errors also clears them, so each letter stands for the getter called just
        // before. Without that, one error would mark every later getter as well.
        auto check = [&](char code) { if (!errors.Take().empty()) raised += code; };
        RValue* a = &c.arg.v;
        const double r = GetArgReal(a, 0);
        check('R');
        // NaN does not compare equal to itself, so it needs a check of its own.
        if (std::isnan(c.real)) {
            EXPECT_TRUE(std::isnan(r));
        } else {
            EXPECT_EQ(r, c.real);
        }
        EXPECT_EQ(GetArgFloat(a, 0), c.f);
        check('F');
        EXPECT_EQ(GetArgInt32(a, 0), c.i32);
        check('I');
        EXPECT_EQ(GetArgUint32(a, 0), c.u32);
        check('U');
        EXPECT_EQ(GetArgInt64(a, 0), c.i64);
        check('L');
        EXPECT_EQ(GetArgBool(a, 0), c.b);
        check('B');
        EXPECT_EQ(GetArgIntOrPointer(a, 0), c.ip);
        check('P');
        EXPECT_EQ(raised, c.errors);
    }
}

TEST(ArgumentGetters, MessagesNameTheRoutineAndTheArgument)
{
    // There is no fixture here, so the test empties the table itself, before and after; read_int
    // has to land at index 0 for the call below.
    Builtin_FreeAll();
    Builtin_Register("read_int", ReadInt, 1, false);
    CatchErrors errors;
    Value args[2] = {Real(1), Undefined()};
    EXPECT_EQ(GetArgInt32(&args[0].v, 1), 0);
    // The text counts arguments from one, so index 1 is argument 2, and the number in brackets is
    // the kind found. Outside a call there is no routine to name, which gives "(null)".
    EXPECT_EQ(errors.Take(), "(null) argument 2 incorrect type (5) expecting a Number (KWGI32)");

    Value arg = Pointer(1), result;
    Builtin_Call(0, result, nullptr, nullptr, 1, &arg.v);
    EXPECT_EQ(errors.Take(), "read_int argument 1 incorrect type (3) expecting a Number (KWGI32)");

    struct Case {
        std::function<void()> call;
        const char* message;
    };
    RValue* u = &args[1].v;
    // The texts differ in more than their closing tag: the int64 one has neither kind number nor
    // tag, and the last number getter also mentions pointers.
    std::vector<Case> cases = {
        {[u] { GetArgReal(u, 0); }, "(null) argument 1 incorrect type (5) expecting a Number (KWGR)"},
        {[u] { GetArgFloat(u, 0); }, "(null) argument 1 incorrect type (5) expecting a Number (KWGF)"},
        {[u] { GetArgUint32(u, 0); }, "(null) argument 1 incorrect type (5) expecting a Number (KWGU32)"},
        {[u] { GetArgInt64(u, 0); }, "(null) argument 1 incorrect type expecting a Number"},
        {[u] { GetArgBool(u, 0); }, "(null) argument 1 incorrect type (5) expecting a Number (KWGB)"},
        {[u] { GetArgIntOrPointer(u, 0); }, "(null) argument 1 incorrect type (5) expecting a Number or Pointer"},
        {[u] { GetArgString(u, 0); }, "(null) argument 1 incorrect type (5) expecting a String (KWGS)"},
    };
    for (Case& c : cases) {
        c.call();
        EXPECT_EQ(errors.Take(), c.message);
    }
    Builtin_FreeAll();
}

TEST(ArgumentGetters, StringsAreBorrowedAndObjectsGiveNullQuietly)
{
    CatchErrors errors;
    Value args[4] = {Str("text"), Str(nullptr), NullObject(), Real(1)};
    // The same address, not a copy: the text is valid only as long as the argument keeps its
    // string.
    EXPECT_EQ(GetArgString(&args[0].v, 0), args[0]->pString->text);
    EXPECT_EQ(GetArgString(&args[0].v, 1), nullptr);
    EXPECT_EQ(GetArgString(&args[0].v, 2), nullptr);
    // One check covers the three calls above: a string without text and a null object give null
    // without an error.
    EXPECT_EQ(errors.Take(), "");
    EXPECT_EQ(GetArgString(&args[0].v, 3), nullptr);
    EXPECT_EQ(errors.Take(), "(null) argument 4 incorrect type (0) expecting a String (KWGS)");
}

TEST(ArgumentGetters, AWrongKindEndsTheProcess)
{
    // The statement runs in a child process, so neither the exit nor the changed dialog setting
    // reaches the other tests. No CatchErrors is in place, so the error takes its normal course
    // and ends that process with code 1. The empty pattern accepts whatever is printed.
    EXPECT_EXIT(
        {
            g_error.dialogEnabled = false;
            Value arg = Str("x");
            GetArgBool(&arg.v, 0);
        },
        testing::ExitedWithCode(1), "");
}

} // namespace FunctionTests
