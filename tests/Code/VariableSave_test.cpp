#include "ValueTest.h"

#include "Platform/Console.h"
#include "Buffer/Buffer_Class.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableList.h"

#include <gtest/gtest.h>

#include <string>

namespace VariableSaveTests {

class VariableSaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_headless = true;
        Error_Init();
        ScriptObjectRegistry_Init();
    }
    void TearDown() override
    {
        if (g_globalObject) KWObjectBase_Free(g_globalObject);
        g_globalObject = nullptr;
        Variable_FreeGlobalFlags();
        Variable_Shutdown();
        KWObjectBase_PurgeFreeList();
        ScriptObjectRegistry_Release();
        Error_Shutdown();
    }
    void WriteInt(int32_t n)
    {
        RValue v;
        ValueMakeInt32(v, n);
        buffer.Write(BUFFER_S32, &v);
    }
    void Rewind() { buffer.Seek(0, 0); }

    IBuffer buffer{64, BUFFER_GROW, 1};
};

TEST_F(VariableSaves, AListComesBackWithItsNamesAndValues)
{
    const int32_t hp = Variable_IdOfName("hp");
    const int32_t name = Variable_IdOfName("name");
    CVariableList list;
    Value ten = Real(10), text = Str("drill"), row = Row({1, 2});
    list.Set(hp, ARRAY_INDEX_NONE, ten);
    list.Set(name, ARRAY_INDEX_NONE, text);
    list.Set(Variable_IdOfName("grid"), ARRAY_INDEX_NONE, row);
    list.Serialise(&buffer);
    Rewind();

    CVariableList loaded;
    Value stale = Real(1);
    loaded.Set(12345, ARRAY_INDEX_NONE, stale); // cleared by the load
    ASSERT_TRUE(loaded.Deserialise(&buffer));
    EXPECT_EQ(loaded.Count(), 3);
    EXPECT_FALSE(loaded.Exists(12345));
    Value out;
    EXPECT_TRUE(loaded.Get(hp, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out->val, 10.0);
    EXPECT_TRUE(loaded.Get(name, ARRAY_INDEX_NONE, &out.v));
    EXPECT_STREQ(ValueStringText(out.v), "drill");
    EXPECT_TRUE(loaded.Get(Variable_FindName("grid"), 1, &out.v));
    EXPECT_EQ(out->val, 2.0);
}

TEST_F(VariableSaves, AVariableTheGameNoLongerHasIsSkippedWithAWarning)
{
    CVariableList list;
    Value one = Real(1), two = Real(2);
    list.Set(Variable_IdOfName("gone"), ARRAY_INDEX_NONE, one);
    list.Set(Variable_IdOfName("kept"), ARRAY_INDEX_NONE, two);
    list.Serialise(&buffer);
    Rewind();

    Variable_Shutdown(); // another game: only "kept" exists
    const int32_t kept = Variable_IdOfName("kept");
    g_headless = false;
    testing::internal::CaptureStdout();
    CVariableList loaded;
    ASSERT_TRUE(loaded.Deserialise(&buffer));
    const std::string printed = testing::internal::GetCapturedStdout();
    g_headless = true;
    EXPECT_NE(printed.find("WARNING: Load game failed to find variable \"gone\"\n"), std::string::npos) << printed;
    EXPECT_EQ(loaded.Count(), 1);
    Value out;
    EXPECT_TRUE(loaded.Get(kept, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out->val, 2.0);
}

TEST_F(VariableSaves, ADamagedListIsRefused)
{
    WriteInt(1000000); // far more entries than bytes
    Rewind();
    CVariableList loaded;
    EXPECT_FALSE(loaded.Deserialise(&buffer));
    EXPECT_EQ(loaded.Count(), 0);
}

TEST_F(VariableSaves, GlobalsAndTheirFlagsTravelTogether)
{
    Variable_InitNameTables(2, 0);
    g_globalObject = KWObjectBase_Alloc(2, VALUE_UNSET, true);
    ValueSetReal(*g_globalObject->GetSlot(0), 4);
    ValueSetString(*g_globalObject->GetSlot(1), "two");
    Variable_InitGlobalFlags();
    Variable_SaveGlobals(&buffer, Variable_RunTimeNames(0));
    ValueSetReal(*g_globalObject->GetSlot(0), 0);
    ValueSetReal(*g_globalObject->GetSlot(1), 0);
    Rewind();
    ASSERT_TRUE(Variable_LoadGlobals(&buffer));
    EXPECT_EQ(g_globalObject->GetSlot(0)->val, 4.0);
    EXPECT_STREQ(ValueStringText(*g_globalObject->GetSlot(1)), "two");
    EXPECT_EQ(Variable_GlobalFlag(VARIABLE_ID_SLOT_BASE + 9999), 0);
}

TEST_F(VariableSaves, GlobalsThatEndEarlyChangeNothing)
{
    Variable_InitNameTables(2, 0);
    g_globalObject = KWObjectBase_Alloc(2, VALUE_UNSET, true);
    ValueSetReal(*g_globalObject->GetSlot(0), 4);
    WriteInt(2);
    Value first = Real(9);
    ValueSerialise(first.v, &buffer);
    WriteInt(VALUE_REAL); // the second value ends after its kind word
    IBuffer cut(buffer.m_pData, buffer.m_Position, BUFFER_FIXED, 1, false);
    EXPECT_FALSE(Variable_LoadGlobals(&cut));
    EXPECT_EQ(g_globalObject->GetSlot(0)->val, 4.0);
}

TEST_F(VariableSaves, LoadingSetsTheFlagsTheSaveHolds)
{
    WriteInt(0); // no globals
    WriteInt(3);
    for (int32_t flag : {0, 5, 0}) WriteInt(flag);
    Rewind();
    ASSERT_TRUE(Variable_LoadGlobals(&buffer));
    EXPECT_EQ(Variable_GlobalFlag(VARIABLE_ID_SLOT_BASE), 0);
    EXPECT_EQ(Variable_GlobalFlag(VARIABLE_ID_SLOT_BASE + 1), 1);
    EXPECT_EQ(Variable_GlobalFlag(VARIABLE_ID_SLOT_BASE + 3), 0); // past the stored size
}

TEST_F(VariableSaves, ASaveWithAnotherNumberOfGlobalsRaisesTheFormatError)
{
    Variable_InitNameTables(1, 0);
    g_globalObject = KWObjectBase_Alloc(1, VALUE_UNSET, true);
    WriteInt(2);
    Value a = Real(1), b = Real(2);
    ValueSerialise(a.v, &buffer);
    ValueSerialise(b.v, &buffer);
    WriteInt(0);
    Rewind();
    CatchErrors caught;
    EXPECT_TRUE(Variable_LoadGlobals(&buffer)); // caught: the load goes on
    EXPECT_EQ(caught.Take(), "Save game format has changed");
    EXPECT_EQ(g_globalObject->GetSlot(0)->val, 1.0);
}

} // namespace VariableSaveTests
