/*
 * Builds small data files in memory and checks that scripts are read from them, bound to compiled
 * routines and run. The fixture writes a script chunk and a global-initialisation chunk, sets the
 * bytes as the current data block and gives each chunk to its loader. Tests that run code then
 * call Script_Prepare, which must succeed before a script can be executed. The script table, error
 * record, global object and data block are process-wide, so each test sets them up afresh and
 * clears them afterwards.
 */
#include "Platform/Console.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/ValueTest.h"
#include "DataFile/DataFileWriter.h"
#include "Fixtures/GameTables.h"
#include "Fixtures/TestLinkRecord.h"
#include "Function/Function_Resource.h"
#include "Run/Run_RoomRequest.h"
#include "Script/Script_Class.h"
#include "Script/Script_Main.h"
#include "Support/Support_DataFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ScriptTests {

class Scripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_headless = true;
        Error_Init();
        ScriptObjectRegistry_Init();
        TestGame::Load();
        Script_Init();
    }
    void TearDown() override
    {
        // Only a test that allocates a global object leaves one here. Clearing the pointer after
        // the free keeps the next test from freeing it again.
        if (g_globalObject) KWObjectBase_Free(g_globalObject);
        g_globalObject = nullptr;
        g_error.caught = false;
        Script_Shutdown();
        GameTables::FreeCode();
        DataFile_SetBlock(nullptr, 0);
        DataFile_ClearDamage();
        Error_Shutdown();
        RoomRequestCode = ROOM_REQUEST_NONE;
    }

    // Builds a file holding the script and global-initialisation chunks and
    // hands them to their readers.
    bool Read(const std::vector<DataFile::ScriptSpec>& scripts, const std::vector<uint32_t>& globals)
    {
        DataFile::Writer writer;
        writer.Scpt(scripts);
        writer.Glob(globals);
        file = writer.Build();
        DataFile_SetBlock(file.data(), static_cast<uint32_t>(file.size()));
        // The callback returns true even after a refusal, so the walk reaches both chunks, and one
        // refusal is enough to make the result false.
        bool ok = true;
        DataFile_ForEachChunk(file.data(), static_cast<uint32_t>(file.size()), [&](const DataChunk& chunk) {
            if (std::string(chunk.tag) == "SCPT") ok &= Script_LoadChunk(chunk.payload, chunk.length, file.data());
            if (std::string(chunk.tag) == "GLOB") ok &= Script_LoadGlobalInitChunk(chunk.payload, chunk.length, file.data());
            return true;
        });
        return ok;
    }
    static std::string LastError() { return g_error.last; }

    // The data block and the chunk loaders get pointers into this buffer. As a member it outlives
    // Read, so they stay valid while the test runs.
    std::vector<uint8_t> file;
};

TEST_F(Scripts, AnEmptyEntryLeavesNoScriptAndNamesAreFoundFromTheLast)
{
    // The second entry defines no script but still takes index 1, so the count is 4 and the later
    // scripts keep indexes 2 and 3.
    ASSERT_TRUE(Read({{"scr_add", 0}, {"", 0}, {"scr_fail", 1}, {"scr_add", 0}}, {}));
    EXPECT_EQ(Script_Count(), 4);
    EXPECT_FALSE(Script_Exists(1));
    EXPECT_STREQ(Script_GetName(1), "<undefined>");
    EXPECT_STREQ(Script_GetName(9), "<undefined>");
    EXPECT_STREQ(Script_GetName(2), "scr_fail");
    // scr_add stands at 0 and at 3, and the later one wins. The comparison is case-sensitive.
    EXPECT_EQ(Script_Find("scr_add"), 3);
    EXPECT_EQ(Script_Find("SCR_ADD"), -1);
    EXPECT_EQ(Script_Get(-1), nullptr);
    Value result;
    EXPECT_FALSE(Script_Execute(1, nullptr, nullptr, 0, &result.v, nullptr));
    // A script shadows the built-ins of its name.
    int id = -1;
    EXPECT_TRUE(Builtin_Find("scr_add", &id));
    // The id is 100000 plus 3, the index Script_Find gave for the same name.
    EXPECT_EQ(id, 100003);
}

TEST_F(Scripts, ExecuteCallsTheRoutineWithArgumentsAndReleasesThem)
{
    ASSERT_TRUE(Read({{"scr_add", 0}}, {}));
    ASSERT_TRUE(Script_Prepare());
    // One number and one numeric string: the routine converts the "3", so the sum is 5.
    Value args[2] = {Real(2), Str("3")};
    Value result;
    RValue* savedBase = g_argumentBase;
    EXPECT_TRUE(Script_Execute(0, nullptr, nullptr, 2, &result.v, &args[0].v));
    EXPECT_EQ(result->val, 5.0);
    // Execute has consumed the arguments: both slots are undefined afterwards, so a caller cannot
    // read them again.
    EXPECT_EQ(ValueKind(args[0].v), VALUE_UNDEFINED);
    EXPECT_EQ(ValueKind(args[1].v), VALUE_UNDEFINED);
    EXPECT_EQ(g_argumentBase, savedBase);
}

TEST_F(Scripts, AFailedRunNamesTheScript)
{
    ASSERT_TRUE(Read({{"scr_raise", 4}}, {}));
    ASSERT_TRUE(Script_Prepare());
    CatchErrors caught;
    Value result;
    EXPECT_FALSE(Script_Execute(0, nullptr, nullptr, 0, &result.v, nullptr));
    EXPECT_EQ(caught.Take(), "In script scr_raise:\ntest error 10");
}

// The script_execute built-in reports the error its script left pending (the
// run's errors were caught), and clears it; a run without error reports
// nothing and gives the script's result.
TEST_F(Scripts, TheScriptExecuteBuiltinReportsTheErrorItsScriptLeftPending)
{
    ASSERT_TRUE(Read({{"scr_add", 0}, {"scr_raise", 4}}, {}));
    ASSERT_TRUE(Script_Prepare());
    Resource_RegisterBuiltins();
    int32_t id = -1;
    ASSERT_TRUE(Builtin_Find("script_execute", &id));
    // The table's routine is called directly, in the order result, two instances, argument count,
    // arguments.
    const TRoutine scriptExecute = g_builtinTable.entries[id].routine;
    CatchErrors caught;
    // The first argument is the index of the script to run; the other two are passed on to it,
    // giving 2 + 3 = 5.
    Value args[3] = {Real(0), Real(2), Real(3)};
    Value result;
    scriptExecute(result.v, nullptr, nullptr, 3, &args[0].v);
    EXPECT_EQ(result.v.val, 5.0);
    EXPECT_TRUE(LastError().empty()) << LastError();
    Value raising = Real(1);
    scriptExecute(result.v, nullptr, nullptr, 1, &raising.v);
    EXPECT_FALSE(g_error.pending);
    EXPECT_NE(LastError().find("In script scr_raise:\ntest error 10"), std::string::npos) << LastError();
}

TEST_F(Scripts, AScriptWithoutACompiledRoutineFailsToRunInsteadOfCallingAStrayEntry)
{
    // Code index 99 has no routine. Loading and preparing still succeed, and the failure comes
    // only when that script is run.
    ASSERT_TRUE(Read({{"scr_add", 0}, {"scr_bad", 99}}, {}));
    ASSERT_TRUE(Script_Prepare());
    Value arg = Real(1);
    Value result;
    EXPECT_FALSE(Script_Execute(1, nullptr, nullptr, 1, &result.v, &arg.v));
    EXPECT_STREQ(g_error.pendingText, "In script scr_bad:\nno compiled routine for code index 99");
    EXPECT_EQ(ValueKind(arg.v), VALUE_UNDEFINED); // the arguments are released all the same
}

TEST_F(Scripts, WithoutCompiledCodeOrACodeChunkAScriptCannotBeBound)
{
    ASSERT_TRUE(Read({{"scr_add", 0}}, {}));
    // TearDown does not reset this global itself, so it is switched back straight after the call.
    g_compiledMode = false;
    EXPECT_FALSE(Script_Prepare());
    g_compiledMode = true;
    EXPECT_EQ(LastError(), "COMPILATION ERROR in Script: scr_add\n");
    EXPECT_TRUE(g_error.fatalOccurred);
}

TEST_F(Scripts, PrepareRunsTheGlobalInitialisationCodeOnTheGlobalObject)
{
    // The object must exist before Script_Prepare, which runs the initialisation code on it.
    g_globalObject = KWObjectBase_Alloc(TestGame::INSTANCE_SLOTS, VALUE_UNSET, false);
    ASSERT_TRUE(Read({{"scr_add", 0}}, {2, 5}));
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(g_globalObject->SlotAt(TestGame::Slot(TestGame::varHp))->val, 100.0);
    EXPECT_EQ(g_globalObject->SlotAt(TestGame::Slot(TestGame::varScore))->val, 5.0);
    EXPECT_EQ(TestGame::loopIterations, 2);
    EXPECT_EQ(Code_LiveCount(), 0); // the units were made for the run and deleted
}

TEST_F(Scripts, ADamagedChunkIsRefused)
{
    std::vector<uint8_t> payload = {200, 0, 0, 0, 0, 0, 0, 0}; // 200 entries in 8 bytes
    // An 8-byte file header comes first, so the payload starts at offset 8, where both loader
    // calls point.
    std::vector<uint8_t> block = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    block.insert(block.end(), payload.begin(), payload.end());
    DataFile_SetBlock(block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_FALSE(Script_LoadChunk(block.data() + 8, 8, block.data()));
    EXPECT_TRUE(DataFile_IsDamaged());
    EXPECT_EQ(Script_Count(), 0);
    // The flag is cleared so that the second half can only pass on damage it reports itself.
    DataFile_ClearDamage();

    // An entry offset outside the file.
    std::vector<uint8_t> entry = {1, 0, 0, 0, 0xF0, 0xFF, 0, 0};
    // One entry whose offset, low byte first, is 0xFFF0 = 65520, while the block holds 16 bytes.
    std::copy(entry.begin(), entry.end(), block.begin() + 8);
    EXPECT_FALSE(Script_LoadChunk(block.data() + 8, 8, block.data()));
    EXPECT_TRUE(DataFile_IsDamaged());
    EXPECT_EQ(Script_Count(), 0);
}

} // namespace ScriptTests
