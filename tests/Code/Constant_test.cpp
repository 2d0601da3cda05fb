/*
 * Checks how named constants are registered and looked up, how user constants are validated, and
 * how the asset lookup falls back on constants. The tests steer the code through global hooks and
 * runner options, and these are set before the call that is to see them, as with the platform hook
 * and Constants_Init. Texts meant for the message box land in g_shown, where a test can compare
 * them. Each test fills the constant table itself, and the teardown empties it and resets the
 * hooks.
 */
#include "ValueTest.h"

#include "Code/Code_Constant.h"
#include "Code/Code_Message.h"
#include "Runner/Runner_Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ConstantTests {

std::vector<std::string> g_shown;

class Constants : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_codeMessageBox = [](const char* text) { g_shown.push_back(text); };
        g_shown.clear();
    }
    // Resets what single tests change, here rather than at their ends: a failed ASSERT leaves the
    // test body at once, but the teardown still runs.
    void TearDown() override
    {
        Constant_FreeAll();
        g_codeMessageBox = nullptr;
        g_RunnerOptions.extensionsWithheld = false;
        g_RunnerOptions.constantNames.clear();
        g_RunnerOptions.constantValues.clear();
        g_platformConstantsInit = nullptr;
        g_assetLookups[ASSET_SPRITE] = nullptr;
        g_assetLookups[ASSET_ROOM] = nullptr;
    }
};

// Gives -12345 for a missing name, a value no test expects, so a missing constant shows up as a
// plain mismatch instead of a null read.
double Find(const char* name)
{
    const RValue* v = Constant_Find(name);
    return v ? v->val : -12345;
}

TEST_F(Constants, AllBuiltinConstantsAreRegisteredInOrderWithTheirValues)
{
    g_platformConstantsInit = [] { Constant_AddReal("os_linux", 6); };
    Constants_Init();
    // The one extra entry is os_linux, added by the hook during the init.
    EXPECT_EQ(Constant_Count(), BUILTIN_CONSTANT_COUNT + 1);
    // Values are compared exactly, so pi is written as the float nearest to it, widened to double.
    // Colours keep blue in the high byte: c_orange is 64 * 65536 + 160 * 256 + 255 = 4235519.
    struct Case {
        const char* name;
        double value;
    } cases[] = {
        {"self", -1}, {"local", -7}, {"pi", 3.1415927410125732}, {"c_orange", 4235519}, {"c_silver", 12632256},
        {"bm_inv_dest_colour", 10}, {"vk_ralt", 165}, {"gp_axisrv", 32788}, {"ev_gui", 64}, {"ev_user15", 25},
        {"dll_stdcall", 1}, {"cr_size_all", -22}, {"pt_shape_snow", 13}, {"ps_change_motion", 2},
        {"phy_joint_angle", 8}, {"phy_debug_render_collision_pairs", 64}, {"audio_3d", 2}, {"lb_disp_time_ms", 3},
        {"ugc_match_ControllerBindings", 11}, {"timezone_utc", 1}, {"os_linux", 6},
    };
    for (const Case& c : cases) EXPECT_EQ(Find(c.name), c.value) << c.name;
    EXPECT_EQ(Constant_Find("bm_inv_dest_color"), nullptr); // no American twin
    // Names that exist twice: the later group wins.
    EXPECT_EQ(Find("fa_left"), 0);
    EXPECT_EQ(Find("fa_hidden"), 2);
}

TEST_F(Constants, NativeCallConventionsAreLeftOutWhileNativeCallsAreWithheld)
{
    g_RunnerOptions.extensionsWithheld = true;
    Constants_Init();
    EXPECT_EQ(Constant_Count(), BUILTIN_CONSTANT_COUNT - 2);
    EXPECT_EQ(Constant_Find("dll_cdecl"), nullptr);
    EXPECT_EQ(Constant_Find("dll_stdcall"), nullptr);
}

TEST_F(Constants, FindIgnoresCaseAndTheNewestEntryWins)
{
    Constants_Init();
    EXPECT_EQ(Find("C_RED"), 255);
    Constant_AddReal("c_red", 1);
    EXPECT_EQ(Find("c_red"), 1);
    // One character short and one too many: neither a prefix nor a longer name may match.
    EXPECT_EQ(Constant_Find("c_re"), nullptr);
    EXPECT_EQ(Constant_Find("c_redd"), nullptr);
    EXPECT_EQ(Constant_Find(nullptr), nullptr);
}

TEST_F(Constants, UserConstantsAreTrimmedCheckedAndAddedAsZero)
{
    EXPECT_TRUE(Constant_AddUser("  my_const\t", "12"));
    EXPECT_EQ(Find("my_const"), 0);
    // Two spaces follow the name in the text. The empty and the all-blank name give the same
    // message, since the name is shown after trimming.
    struct Case {
        const char* name;
        const char* shown;
    } invalid[] = {
        {"9lives", "Constant name 9lives  is not valid."},
        {"", "Constant name   is not valid."},
        {"   ", "Constant name   is not valid."},
        {"has space", "Constant name has space  is not valid."},
    };
    for (const Case& c : invalid) {
        g_shown.clear();
        EXPECT_FALSE(Constant_AddUser(c.name, "0"));
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_EQ(g_shown[0], c.shown);
    }
    EXPECT_TRUE(Constant_NameValid("_x9"));
    EXPECT_FALSE(Constant_NameValid("x-9"));
}

TEST_F(Constants, AddUserAllStopsAtTheFirstInvalidName)
{
    g_RunnerOptions.constantNames = {"first", "2nd", "third"};
    g_RunnerOptions.constantValues = {"1", "2", "3"};
    // Names added before the invalid one stay: there is no rollback.
    EXPECT_FALSE(Constant_AddUserAll());
    EXPECT_NE(Constant_Find("first"), nullptr);
    EXPECT_EQ(Constant_Find("third"), nullptr);
}

TEST_F(Constants, AssetFindTriesResourcesFirstThenConstantsByExactName)
{
    Constants_Init();
    Value out;
    EXPECT_TRUE(Asset_Find("c_red", &out.v));
    EXPECT_EQ(out->val, 255.0);
    EXPECT_FALSE(Asset_Find("C_RED", &out.v));
    // A failed lookup overwrites the earlier 255 with -1.
    EXPECT_EQ(out->val, -1.0);

    g_assetLookups[ASSET_SPRITE] = [](const char* name) { return std::string(name) == "c_red" ? 4 : -1; };
    g_assetLookups[ASSET_ROOM] = [](const char* name) { return std::string(name) == "c_red" ? 9 : -1; };
    EXPECT_TRUE(Asset_Find("c_red", &out.v));
    EXPECT_EQ(out->val, 4.0); // sprites come before rooms and constants
}

} // namespace ConstantTests
