/*
 * Checks the program-wide tables from set-up through use to release, once through a scope object
 * and otherwise by direct calls. The tables are global state, so each test that sets them up also
 * releases them before it ends.
 */
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "Graphics/Graphics_Camera.h"
#include "Runner/Runner_ProgramTables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ProgramTablesTests {

TEST(ProgramTables, TheListKeepsTheSetUpOrder)
{
    int count = 0;
    const ProgramTable* list = ProgramTables_List(&count);
    // The count is pinned, so a table added to or taken from the list needs this number changed
    // too.
    ASSERT_EQ(count, 26);
    EXPECT_STREQ(list[0].name, "global flag table of variables");
    EXPECT_STREQ(list[2].name, "script-object registry");
    EXPECT_STREQ(list[count - 1].name, "physics joint map");
}

TEST(ProgramTables, StartingAndStoppingWithoutAGameReleasesEveryTable)
{
    {
        ProgramTablesScope tables;
        EXPECT_EQ(g_scriptObjectRegistry.capacity, SCRIPT_OBJECT_REGISTRY_START);
        EXPECT_EQ(g_scriptObjectRegistry.count, 0);
    }
    // The scope's destructor has run at the brace above, so the registry must be back to no
    // storage.
    EXPECT_EQ(g_scriptObjectRegistry.entries, nullptr);
    EXPECT_EQ(g_scriptObjectRegistry.capacity, 0);
    ProgramTables_Release(); // a second release does nothing
}

TEST(ProgramTables, TablesUsedDuringTheRunAreReleasedAtTheEnd)
{
    // Run under the sanitizer build, anything left over shows as a leak.
    ProgramTables_SetUp();
    Variable_InitGlobalFlags();
    KWObjectBase* kept = KWObjectBase_Alloc(4, VALUE_UNSET, true);
    EXPECT_EQ(g_scriptObjectRegistry.entries[kept->m_registryIndex], kept);
    KWObjectBase_Free(kept);
    KWObjectBase_PurgeFreeList();
    ProgramTables_Release();
    EXPECT_EQ(Variable_GlobalFlag(VARIABLE_ID_SLOT_BASE), 0);
    EXPECT_EQ(g_scriptObjectRegistry.count, 0);
}

TEST(ProgramTables, CamerasLeftAtTheEndAreFreed)
{
    ProgramTables_SetUp();
    ASSERT_NE(CameraManager::Create(), nullptr);
    ASSERT_NE(CameraManager::Create(), nullptr);
    EXPECT_EQ(CameraManager::Count(), 2);
    // The test destroys neither camera itself, so the count falls from 2 to 0 through this call
    // alone.
    ProgramTables_Release();
    EXPECT_EQ(CameraManager::Count(), 0);
    // Unlike the registry's, this capacity ends at 1, not 0.
    EXPECT_EQ(CameraManager::Capacity(), 1);
}

} // namespace ProgramTablesTests
