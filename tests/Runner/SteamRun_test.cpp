// Steam end to end: games whose header carries a Steam app id, run by a
// copy of loomwright-runner in the test's folder (the app id file is
// written beside the program). Without the client library, or with app id
// 0, Steam stays off and every Steam built-in gives its neutral answer; with
// the fake client library on the library path, Steam starts and a game
// reads its answers and its events (69).
#include "Runner/BytecodeGame.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace SteamRunTests {

using BytecodeGame::Game;
using BytecodeGame::Printed;
using BytecodeGame::ReadText;

// Every Steam built-in with its argument count and its answer while Steam
// is not running.
struct SteamName {
    const char* name;
    int argCount;
    const char* neutral;
};
const SteamName kSteamNames[] = {
    {"steam_activate_overlay", 1, "-1"},
    {"steam_is_overlay_enabled", 0, "-1"},
    {"steam_is_overlay_activated", 0, "-1"},
    {"steam_get_persona_name", 0, ""},
    {"steam_initialised", 0, "0"},
    {"steam_is_cloud_enabled_for_app", 0, "-1"},
    {"steam_is_cloud_enabled_for_account", 0, "-1"},
    {"steam_file_persisted", 1, "-1"},
    {"steam_get_quota_total", 0, "-1"},
    {"steam_get_quota_free", 0, "-1"},
    {"steam_file_write", 3, "-1"},
    {"steam_file_write_file", 2, "-1"},
    {"steam_file_read", 1, ""},
    {"steam_file_delete", 1, "-1"},
    {"steam_file_exists", 1, "-1"},
    {"steam_file_size", 1, "-1"},
    {"steam_file_share", 1, "-1"},
    {"steam_publish_workshop_file", 4, "-1"},
    {"steam_is_screenshot_requested", 0, "-1"},
    {"steam_send_screenshot", 3, "-1"},
    {"steam_is_user_logged_on", 0, "-1"},
    {"steam_get_user_steam_id", 0, "-1"},
    {"steam_current_game_language", 1, ""},
    {"steam_available_languages", 1, ""},
    {"steam_activate_overlay_browser", 1, "0"},
    {"steam_activate_overlay_user", 2, "0"},
    {"steam_activate_overlay_store", 1, "0"},
    {"steam_get_user_persona_name", 1, "0"},
    {"steam_set_achievement", 1, "-1"},
    {"steam_get_achievement", 1, "-1"},
    {"steam_clear_achievement", 1, "-1"},
    {"steam_set_stat_int", 2, "-1"},
    {"steam_set_stat_float", 2, "-1"},
    {"steam_set_stat_avg_rate", 3, "-1"},
    {"steam_get_stat_int", 1, "-1"},
    {"steam_get_stat_float", 1, "-1"},
    {"steam_get_stat_avg_rate", 1, "-1"},
    {"steam_reset_all_stats", 0, "-1"},
    {"steam_reset_all_stats_achievements", 0, "-1"},
    {"steam_stats_ready", 0, "-1"},
    {"steam_create_leaderboard", 3, "-1"},
    {"steam_upload_score", 2, "-1"},
    {"steam_download_scores_around_user", 3, "-1"},
    {"steam_download_scores", 3, "-1"},
    {"steam_download_friends_scores", 1, "-1"},
    {"steam_upload_score_buffer", 3, "-1"},
    {"steam_upload_score_ext", 3, "-1"},
    {"steam_upload_score_buffer_ext", 4, "-1"},
    {"steam_get_app_id", 0, "-1"},
    {"steam_get_user_account_id", 0, "-1"},
    {"steam_ugc_download", 2, "-1"},
    {"steam_ugc_create_item", 2, "-1"},
    {"steam_ugc_start_item_update", 2, "-1"},
    {"steam_ugc_set_item_title", 2, "-1"},
    {"steam_ugc_set_item_description", 2, "-1"},
    {"steam_ugc_set_item_visibility", 2, "-1"},
    {"steam_ugc_set_item_tags", 2, "-1"},
    {"steam_ugc_set_item_content", 2, "-1"},
    {"steam_ugc_set_item_preview", 2, "-1"},
    {"steam_ugc_submit_item_update", 2, "-1"},
    {"steam_ugc_get_item_update_progress", 2, "-1"},
    {"steam_ugc_subscribe_item", 1, "-1"},
    {"steam_ugc_unsubscribe_item", 1, "-1"},
    {"steam_ugc_num_subscribed_items", 0, "-1"},
    {"steam_ugc_get_subscribed_items", 1, "-1"},
    {"steam_ugc_get_item_install_info", 2, "-1"},
    {"steam_ugc_get_item_update_info", 2, "-1"},
    {"steam_ugc_request_item_details", 2, "-1"},
    {"steam_ugc_create_query_user", 4, "-1"},
    {"steam_ugc_create_query_user_ex", 7, "-1"},
    {"steam_ugc_create_query_all", 3, "-1"},
    {"steam_ugc_create_query_all_ex", 5, "-1"},
    {"steam_ugc_query_set_cloud_filename_filter", 2, "-1"},
    {"steam_ugc_query_set_match_any_tag", 2, "-1"},
    {"steam_ugc_query_set_search_text", 2, "-1"},
    {"steam_ugc_query_set_ranked_by_trend_days", 2, "-1"},
    {"steam_ugc_query_add_required_tag", 2, "-1"},
    {"steam_ugc_query_add_excluded_tag", 2, "-1"},
    {"steam_ugc_query_set_return_long_description", 2, "-1"},
    {"steam_ugc_query_set_return_total_only", 2, "-1"},
    {"steam_ugc_query_set_allow_cached_response", 2, "-1"},
    {"steam_ugc_send_query", 1, "-1"},
};

// A call of the built-in with its count of arguments (texts), printed.
std::string PrintedCall(const SteamName& n)
{
    std::string text;
    for (int i = 0; i < n.argCount; ++i) text += " push.s \"a\"\n conv.s.v\n";
    return Printed(text + " call.i " + n.name + " " + std::to_string(n.argCount) + "\n");
}

// The environment a run gets: variables set while the value lives.
class EnvScope {
public:
    EnvScope(const char* name, const std::string& value) : m_name(name) { setenv(name, value.c_str(), 1); }
    ~EnvScope() { unsetenv(m_name.c_str()); }

private:
    std::string m_name;
};

// Runs the game with a copy of the runner in the folder (a hard link).
BytecodeGame::Run RunBeside(const ScratchFolder& folder, const Game& game, std::vector<std::string> arguments = {"-headless"})
{
    const std::string runner = folder.File("loomwright-runner");
    std::error_code error;
    fs::create_hard_link(RunnerProgramPath(), runner, error);
    if (error) fs::copy_file(RunnerProgramPath(), runner);
    DataFile::Assembler assembler;
    EXPECT_TRUE(BytecodeGame::Build(game, assembler).WriteFile(folder.File("game.win")));
    const std::string output = folder.File("output.txt"), log = folder.File("runner.txt");
    arguments.insert(arguments.end(), {"-output", output, "-debugoutput", log, "-game", folder.File("game.win")});
    const ProgramResult r = RunProgram(runner, arguments, folder.Path());
    return {r.exitCode, ReadText(output), ReadText(log), r.err};
}

std::string FakeLibraryFolder()
{
    return TestBinaryFolder() + "/fake_steam";
}

TEST(SteamRun, WithoutSteamEveryNameGivesItsNeutralAnswer)
{
    struct Case {
        int32_t appId;
        bool appIdFile;
        std::vector<std::string> logged;
    };
    const Case cases[] = {
        {0, false, {}},
        {480, true,
         {"Steam_Init\n", "ERROR: Failed to load steam_api.dll error ",
          "Failed LoadSteamLib() call: Error loading steam_api.dll\n", "SteamInit failed: Error loading steam_api.dll\n"}},
        {-480, false, {"Steam being initialised with appId 480\nSteam_Init\n", "SteamInit failed: Error loading steam_api.dll\n"}},
    };
    std::string expected;
    Game game;
    std::vector<std::string> steps;
    for (const SteamName& n : kSteamNames) {
        steps.push_back(PrintedCall(n));
        expected += std::string(n.neutral) + "\n";
    }
    BytecodeGame::SetRoomCreation(game, steps);
    for (const Case& c : cases) {
        ScratchFolder folder;
        EnvScope library("LD_LIBRARY_PATH", folder.Path()); // no client library there
        game.steamAppId = c.appId;
        const auto run = RunBeside(folder, game);
        EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
        EXPECT_EQ(run.Printed(), expected) << c.appId;
        EXPECT_EQ(fs::exists(folder.File("steam_appid.txt")), c.appIdFile) << c.appId;
        if (c.appIdFile) {
            EXPECT_EQ(ReadText(folder.File("steam_appid.txt")), "480");
        }
        for (const std::string& line : c.logged) EXPECT_NE(run.log.find(line), std::string::npos) << c.appId << ": " << line << run.log;
        if (c.appId == 0) {
            EXPECT_EQ(run.log.find("Steam"), std::string::npos) << run.log;
            EXPECT_EQ(run.log.find("steam"), std::string::npos) << run.log;
        }
    }
}

} // namespace SteamRunTests
