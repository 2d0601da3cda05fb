/*
 * Runs the same registration calls as start-up, then looks up built-ins by name and compares the
 * indexes they were given, so a group registered out of its turn fails the test.
 */
#include "Platform/Console.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Function/Function_Misc.h"
#include "Runner/Runner_Startup.h"
#include "Support/Support_ChunkRegistry.h"
#include "Code/Code_BuiltinServices.h"

#include <gtest/gtest.h>

namespace BuiltinGroupsTests {

// What the program's start-up registers: the module registries, then every
// built-in group in its fixed order.
TEST(BuiltinGroups, StartUpRegistersTheScriptLibraryInGroupOrder)
{
    g_headless = true;
    Builtin_FreeAll();
    // Emptied first, so the currentDate check below sees what this registration set and not a
    // value left from before.
    g_builtinServices = BuiltinServices{};
    Runner_RegisterModules();
    InitLWLFunctions();
    int random = -1, dateFirst = -1, eventInherited = -1, dsFirst = -1, drawClear = -1, resourceFirst = -1,
        assetLast = -1, actionFirst = -1;
    // A failed lookup ends the test here, since an index still at -1 would make the order
    // comparisons below meaningless.
    ASSERT_TRUE(Builtin_Find("random", &random));
    ASSERT_TRUE(Builtin_Find("event_inherited", &eventInherited));
    ASSERT_TRUE(Builtin_Find("date_current_datetime", &dateFirst));
    ASSERT_TRUE(Builtin_Find("ds_list_create", &dsFirst));
    ASSERT_TRUE(Builtin_Find("draw_clear", &drawClear));
    ASSERT_TRUE(Builtin_Find("sprite_name", &resourceFirst));
    ASSERT_TRUE(Builtin_Find("asset_get_type", &assetLast));
    ASSERT_TRUE(Builtin_Find("action_path_old", &actionFirst));
    EXPECT_LT(drawClear, actionFirst) << "Graphic.. before Action..";
    EXPECT_LT(actionFirst, resourceFirst) << "Action.. before Resource..";
    EXPECT_LT(random, eventInherited) << "Math.. before Misc..";
    EXPECT_LT(drawClear, resourceFirst) << "Graphic.. before Resource..";
    // Both ends count: if the first name had index 500, the 195th would have 694, so a name added,
    // dropped or registered in between changes the difference.
    EXPECT_EQ(assetLast - resourceFirst, 194) << "the 195 resource names in one run";
    EXPECT_LT(assetLast, eventInherited) << "Resource.. before Misc..";
    EXPECT_LT(dateFirst, dsFirst) << "Misc.. before DS..";
    EXPECT_EQ(g_builtinServices.currentDate, Date_CurrentTime);
    // The tables and services are global, so they are emptied again for whatever test runs next in
    // this process.
    Builtin_FreeAll();
    BuiltinVariable_FreeAll();
    g_builtinServices = BuiltinServices{};
    Runner_ClearRegistries();
}

} // namespace BuiltinGroupsTests
