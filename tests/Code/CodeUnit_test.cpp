/*
 * Tests how a code unit ties a code index to a compiled routine or a constant, and what running it
 * leaves behind. The fixture loads the test game and one object, self; tests get units through
 * Unit and run them with Code_Execute or its two error-handling variants. Outcomes are read from
 * the slots of self, the result value and globals such as g_error and g_traceHead. Because such
 * globals outlast a test, a test that changes one relies on TearDown or its own last line to put
 * it back.
 */
#include "ValueTest.h"

#include "Platform/Console.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Fixtures/GameTables.h"
#include "Fixtures/TestLinkRecord.h"
#include "Runner/Runner_Options.h"

#include <gtest/gtest.h>

#include <string>

namespace CodeUnitTests {

class CodeUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_headless = true;
        Error_Init();
        ScriptObjectRegistry_Init();
        TestGame::Load();
        // Slots start as VALUE_UNSET, which lets a test tell that no routine wrote them.
        self = KWObjectBase_Alloc(TestGame::INSTANCE_SLOTS, VALUE_UNSET, false);
    }
    // Runs even after a failed assertion, so the globals that single tests change (caught,
    // newExecutor, counter) do not leak into the next test.
    void TearDown() override
    {
        KWObjectBase_Free(self);
        g_error.caught = false;
        g_RunnerOptions.newExecutor = true;
        GameTables::FreeCode();
        Error_Shutdown();
        TestGame::counter = 0;
    }
    // Gives null for code index -1, but a unit without a routine for an index past the routine
    // table.
    CCode* Unit(int32_t codeIndex) { return Code_Get(Code_Add(codeIndex, false)); }
    static std::string LastError() { return g_error.last; }

    KWObjectBase* self = nullptr;
};

// Slot ids count up from VARIABLE_ID_SLOT_BASE and built-in ids lie below
// VARIABLE_ID_BUILTIN_LIMIT, so the id tells the kind. A function name that is not registered gets
// -1.
TEST_F(CodeUnits, TheLinkRecordsNamesGetTheirIds)
{
    EXPECT_EQ(TestGame::varHp.id, VARIABLE_ID_SLOT_BASE);
    EXPECT_EQ(TestGame::varScore.id, VARIABLE_ID_SLOT_BASE + 1);
    EXPECT_EQ(TestGame::varCounter.id, BuiltinVariable_Find("test_counter"));
    EXPECT_LT(TestGame::varCounter.id, VARIABLE_ID_BUILTIN_LIMIT);
    int add = -1;
    ASSERT_TRUE(Builtin_Find("test_add", &add));
    EXPECT_EQ(TestGame::fnAdd.id, add);
    EXPECT_EQ(TestGame::fnMissing.id, -1);
    EXPECT_EQ(g_traceHeadAddress, &g_traceHead);
    EXPECT_EQ(LinkRecord_Get()->routineCount, TestGame::ROUTINE_COUNT);
}

TEST_F(CodeUnits, UnitsTakeNameAndRoutineFromTheirCodeIndex)
{
    CCode* create = Unit(2);
    ASSERT_NE(create, nullptr);
    EXPECT_STREQ(create->m_name, "lwl_Object_obj_test_Create_0");
    EXPECT_EQ(create->m_compiled, &TestGame::routines[2]);
    EXPECT_EQ(create->m_kind, CODE_KIND_CODE);
    EXPECT_EQ(Code_Get(Code_Add(-1, false)), nullptr);
    EXPECT_EQ(Code_Get(Code_Add(3, true))->m_kind, CODE_KIND_CODE_FLAGGED);
    // The add with -1 uses up an index but makes no unit: three adds give a count of 3, yet two
    // units are live. The newest one heads the live list.
    EXPECT_EQ(Code_Count(), 3);
    EXPECT_EQ(Code_Get(3), nullptr);
    EXPECT_EQ(Code_Get(-1), nullptr);
    EXPECT_EQ(Code_LiveCount(), 2);
    EXPECT_EQ(Code_LiveList()->m_codeIndex, 3);

    // A code index past the routine table binds nothing and runs nothing.
    CCode* beyond = Unit(TestGame::ROUTINE_COUNT);
    EXPECT_EQ(beyond->m_compiled, nullptr);
    EXPECT_EQ(beyond->m_name, nullptr);
    Value result;
    EXPECT_TRUE(Code_Execute(TestGame::Inst(self), nullptr, beyond, &result.v, 0));
}

TEST_F(CodeUnits, ExecutingAnEventRunsItsRoutineOnSelf)
{
    CCode* create = Unit(2);
    Value result;
    EXPECT_TRUE(Code_Execute(TestGame::Inst(self), nullptr, create, &result.v, 0));
    EXPECT_EQ(self->SlotAt(TestGame::Slot(TestGame::varHp))->val, 100.0);
    EXPECT_EQ(self->SlotAt(TestGame::Slot(TestGame::varScore))->val, 5.0);
    EXPECT_EQ(g_traceHead, nullptr);
}

// True means just that no error came up: hp is still unset, so the routine did not run.
TEST_F(CodeUnits, OldExecRunsNothingAndSucceeds)
{
    g_RunnerOptions.newExecutor = false;
    Value result;
    EXPECT_TRUE(Code_Execute(TestGame::Inst(self), nullptr, Unit(2), &result.v, 0));
    EXPECT_EQ(ValueKind(*self->SlotAt(TestGame::Slot(TestGame::varHp))), VALUE_UNSET);
}

TEST_F(CodeUnits, AConstantUnitReleasesTheResultAndCopiesItsValue)
{
    CCode* constant = Unit(0);
    constant->m_kind = CODE_KIND_CONSTANT;
    ValueSetString(constant->m_constant, "constant text");
    Value result = Str("old result");
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, constant, &result.v, 0));
    EXPECT_STREQ(ValueStringText(result.v), "constant text");
    // The constant and the result share one string, hence two references.
    EXPECT_EQ(constant->m_constant.pString->refCount, 2);
}

// With caught set, an error stays pending for the caller. Code_Execute returns false and leaves
// the text pending, Code_ExecuteOrError also sets the result to "ERROR", and Code_ExecuteAndReport
// moves the error into the report and clears pending.
TEST_F(CodeUnits, ARunWhoseErrorWasCaughtFails)
{
    g_error.caught = true;
    CCode* raising = Unit(4);
    Value result;
    EXPECT_FALSE(Code_Execute(nullptr, nullptr, raising, &result.v, 0));
    EXPECT_STREQ(g_error.pendingText, "test error 10");

    EXPECT_FALSE(Code_ExecuteOrError(nullptr, nullptr, raising, &result.v, 0));
    EXPECT_STREQ(ValueStringText(result.v), "ERROR");

    EXPECT_FALSE(Code_ExecuteAndReport(nullptr, nullptr, raising, &result.v, 0));
    EXPECT_FALSE(g_error.pending);
    EXPECT_NE(LastError().find("test error 10"), std::string::npos);

    // The next clean run succeeds again.
    EXPECT_TRUE(Code_ExecuteAndReport(TestGame::Inst(self), nullptr, Unit(2), &result.v, 0));
}

// Here caught is false, so the error is reported during the run and Code_Execute still returns
// true. The chain lists the innermost frame first.
TEST_F(CodeUnits, AnErrorInAScriptCalledFromAnEventShowsBothFrames)
{
    Value result;
    EXPECT_TRUE(Code_Execute(TestGame::Inst(self), nullptr, Unit(3), &result.v, 0));
    const std::string report = LastError();
    const std::string chain = "called from - lwl_Script_scr_fail (line 7)\n"
                              "called from - lwl_Object_obj_test_Step_0 (line 3)\n";
    EXPECT_NE(report.find("test_fail went wrong"), std::string::npos) << report;
    EXPECT_NE(report.find(chain), std::string::npos) << report;
    size_t lines = 0;
    for (size_t at = report.find("called from"); at != std::string::npos; at = report.find("called from", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u);
    EXPECT_EQ(g_traceHead, nullptr);
}

TEST_F(CodeUnits, ARoutineLeavingEarlyRestoresTheTraceHead)
{
    // An outer frame shows that the former head is restored, not merely set to null.
    StackTraceFrame outer{nullptr, "outer", 1};
    g_traceHead = &outer;
    Value result;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, Unit(5), &result.v, 0));
    EXPECT_EQ(TestGame::loopIterations, 2);
    EXPECT_EQ(g_traceHead, &outer);
    // outer is a local, so the global must not point to it once the test ends.
    g_traceHead = nullptr;
}

TEST_F(CodeUnits, CompiledCodeReachesBuiltinVariablesAndSlots)
{
    Value result;
    EXPECT_TRUE(Code_Execute(TestGame::Inst(self), nullptr, Unit(6), &result.v, 0));
    EXPECT_EQ(TestGame::counter, 42.0);
    // No instance of object 0 exists: the read leaves the value as it was.
    EXPECT_EQ(self->SlotAt(TestGame::Slot(TestGame::varHp))->val, 42.0);
}

// The string "2" counts as a number: 1.5 + 2 = 3.5. With the unresolved id -1 nothing sets a
// value, so undefined must already have replaced the old text.
TEST_F(CodeUnits, CallBuiltinSetsTheResultUndefinedBeforeTheCall)
{
    Value a = Real(1.5), b = Str("2");
    RValue* args[] = {&a.v, &b.v};
    Value result = Str("previous");
    CallBuiltin(nullptr, nullptr, &result.v, 2, TestGame::fnAdd.id, args);
    EXPECT_EQ(result->val, 3.5);
    EXPECT_STREQ(ValueStringText(b.v), "2"); // arguments untouched
    EXPECT_EQ(b->pString->refCount, 1);

    ValueSetString(result.v, "previous");
    EXPECT_EQ(CallBuiltin(nullptr, nullptr, &result.v, 0, TestGame::fnMissing.id, nullptr), &result.v);
    EXPECT_EQ(ValueKind(result.v), VALUE_UNDEFINED);
    EXPECT_EQ(g_currentBuiltin, nullptr);
}

// Bytes an operand adds after the instruction word, by type number. Types 7 to 16 and -1 add none.
TEST_F(CodeUnits, OperandSizes)
{
    const int sizes[] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int type = 0; type < 17; ++type) EXPECT_EQ(Code_OperandSize(type), sizes[type]) << type;
    EXPECT_EQ(Code_OperandSize(-1), 0);
}

} // namespace CodeUnitTests
