// Steam end to end: games whose header carries a Steam app id, run by a
// copy of loomwright-runner in the test's folder (the app id file is
// written beside the program). Without the client library, or with app id
// 0, Steam stays off and every Steam built-in gives its neutral answer; with
// the fake client library beside the program or on the library path, Steam
// starts and a game reads its answers and its events (69).
#include "Runner/BytecodeGame.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace SteamRunTests {

using BytecodeGame::Game;
using BytecodeGame::Printed;
using BytecodeGame::ReadText;

// Every Steam built-in with its argument count and its answer while Steam
// is not running.
struct SteamName {
    // The built-in's name as the bytecode calls it. It is put unchanged into the call instruction.
    const char* name;
    // How many arguments PrintedCall pushes, and the count it writes into the call instruction, so
    // the two agree.
    int argCount;
    // The printed form of the answer, without its line end. An empty text still makes a line of
    // its own in the expected output.
    const char* neutral;
};
// The order matters: the test without Steam makes its calls and its expected lines in one pass
// over this table. A name added here also needs a case in the test with Steam running, or the file
// stops compiling.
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
    // Each argument is the text "a", also where a built-in would take a number, so the neutral
    // answer must come whatever the arguments are. With argCount 2 the code holds two push and
    // convert pairs and then a call with the count 2.
    std::string text;
    for (int i = 0; i < n.argCount; ++i) text += " push.s \"a\"\n conv.s.v\n";
    return Printed(text + " call.i " + n.name + " " + std::to_string(n.argCount) + "\n");
}

// Runs the game with a copy of the runner in the folder (a hard link).
BytecodeGame::Run RunBeside(const ScratchFolder& folder, const Game& game, std::vector<std::string> arguments = {"-headless"})
{
    const std::string runner = folder.File("loomwright-runner");
    std::error_code error;
    // The link is tried with an error code so that a failure, such as a test folder on another
    // file system, does not throw. The copy then takes its place. If the copy fails too, it throws
    // and ends the test.
    fs::create_hard_link(RunnerProgramPath(), runner, error);
    if (error) fs::copy_file(RunnerProgramPath(), runner);
    DataFile::Assembler assembler;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and can't stand
    // in a function that returns a Run.
    EXPECT_TRUE(BytecodeGame::Build(game, assembler).WriteFile(folder.File("game.win")));
    const std::string output = folder.File("output.txt"), log = folder.File("runner.txt");
    // The file options are added after the caller's arguments, so a caller's own list replaces
    // "-headless" but can't lose the game, the output or the log.
    arguments.insert(arguments.end(), {"-output", output, "-debugoutput", log, "-game", folder.File("game.win")});
    const ProgramResult r = RunProgram(runner, arguments, folder.Path());
    // The two files are read after the program has ended, when all it wrote is there. The values
    // must stay in the order of Run's fields: exit code, output, log, error stream, standard
    // output.
    return {r.exitCode, ReadText(output), ReadText(log), r.err, r.out};
}

// The folder beside the test program that holds the complete fake libsteam_api.so. Its neighbour
// fake_steam_partial holds the one that lacks entry points.
std::string FakeLibraryFolder()
{
    return TestBinaryFolder() + "/fake_steam";
}

// Without the library, or with one that lacks entry points.
TEST(SteamRun, WithoutSteamEveryNameGivesItsNeutralAnswer)
{
    // One start-up without a working Steam: the app id put into the game's header, whether
    // steam_appid.txt must exist afterwards, and the texts the log must contain.
    struct Case {
        int32_t appId;
        bool appIdFile;
        std::vector<std::string> logged;
        std::string libraryFolder = ""; // the scratch folder: no library there
    };
    // App id 0 asks for no Steam. The next two use 480, first with a library that lacks functions
    // and then with none, and both still write the app id file. With -480 the log must name the id
    // as 480 while no file is written, so the sign decides about the file but not about the
    // attempt to start.
    const Case cases[] = {
        {0, false, {}},
        {480, true,
         {"ERROR: Failed to find function SteamAPI_Init error ", "ERROR: Failed to find function SteamAPI_Shutdown error ",
          "Failed LoadSteamLib() call: Failed to find steam api functions\n",
          "SteamInit failed: Failed to find steam api functions\n"},
         TestBinaryFolder() + "/fake_steam_partial"},
        {480, true,
         {"Steam_Init\n", "ERROR: Failed to load steam_api.dll error ",
          "Failed LoadSteamLib() call: Error loading steam_api.dll\n", "SteamInit failed: Error loading steam_api.dll\n"}},
        {-480, false, {"Steam being initialised with appId 480\nSteam_Init\n", "SteamInit failed: Error loading steam_api.dll\n"}},
    };
    // The expected output grows in step with the calls, one line for each name, so a single
    // comparison checks every answer and its place.
    std::string expected;
    Game game;
    std::vector<std::string> steps;
    for (const SteamName& n : kSteamNames) {
        steps.push_back(PrintedCall(n));
        expected += std::string(n.neutral) + "\n";
    }
    // The room's code is the same for all the cases. The loop changes nothing in the game but its
    // app id.
    BytecodeGame::SetRoomCreation(game, steps);
    for (const Case& c : cases) {
        // A new folder for each case, so that a steam_appid.txt left by an earlier one can't be
        // taken for this one's.
        ScratchFolder folder;
        // Set before the runner starts, because the child process takes its library path from this
        // environment. It holds until the end of the case. An empty libraryFolder becomes the
        // scratch folder, where the search finds no client library.
        EnvScope library("LD_LIBRARY_PATH", c.libraryFolder.empty() ? folder.Path() : c.libraryFolder);
        game.steamAppId = c.appId;
        const auto run = RunBeside(folder, game);
        EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
        // The answers must be the same in all the cases: a failed start looks to the game just
        // like a game without Steam.
        EXPECT_EQ(run.Printed(), expected) << c.appId;
        EXPECT_EQ(fs::exists(folder.File("steam_appid.txt")), c.appIdFile) << c.appId;
        if (c.appIdFile) {
            // The file holds the bare number, with no line end or other text after it.
            EXPECT_EQ(ReadText(folder.File("steam_appid.txt")), "480");
        }
        // Each text is looked for on its own, so their order in the log is not checked. Those that
        // end in "error " stop before the detail that follows.
        for (const std::string& line : c.logged) EXPECT_NE(run.log.find(line), std::string::npos) << c.appId << ": " << line << run.log;
        // A game without an app id must not mention Steam in its log at all. The search minds
        // upper and lower case, so both spellings are tried.
        if (c.appId == 0) {
            EXPECT_EQ(run.log.find("Steam"), std::string::npos) << run.log;
            EXPECT_EQ(run.log.find("steam"), std::string::npos) << run.log;
        }
    }
}

// A game ships the client library beside its program: that copy is opened
// first, before the system's search (here a folder whose library lacks
// entry points).
TEST(SteamRun, TheLibraryBesideTheProgramIsOpenedFirst)
{
    ScratchFolder folder;
    // The copy must keep the name libsteam_api.so, and it must be in place before the runner
    // starts, since the library is opened during that run.
    fs::copy_file(FakeLibraryFolder() + "/libsteam_api.so", folder.File("libsteam_api.so"));
    // The search path leads to the partial library on purpose. If that one were taken first, its
    // missing functions would keep Steam off and the game would print 0 instead of 1.
    EnvScope library("LD_LIBRARY_PATH", TestBinaryFolder() + "/fake_steam_partial");
    Game game;
    game.steamAppId = 480;
    BytecodeGame::SetRoomCreation(game, {Printed(BytecodeGame::CallWith("steam_initialised", {}))});
    const auto run = RunBeside(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "1\n") << run.log;
    EXPECT_NE(run.log.find("LoadSteamLib and _steamInit both ok\n"), std::string::npos) << run.log;
}

} // namespace SteamRunTests

namespace SteamRunTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;

// The call's result compared with 0: 1 for an id (0 or more).
std::string IsId(const std::string& call)
{
    // For calls whose id is not fixed by the test: an id of 0 or more prints 1, and the failure
    // answer -1 prints 0. The result is converted back to a variable because the printing code
    // takes one.
    return Printed(call + " push.d 0\n set.d.v ge\n conv.b.v\n");
}

// Every Steam name running over the fake client library: a game's step
// event calls each once the stats have arrived and prints its answer, and
// its event 69 prints each event's type.
TEST(SteamRun, EveryNameAnswersWithSteamRunning)
{
    ScratchFolder folder;
    // The source for steam_file_write_file, whose copy is read back as "local". The screenshot and
    // the item preview name this file too, and the folder made next serves as the item's content.
    folder.Write("local.txt", "local");
    std::filesystem::create_directories(folder.File("content"));
    // Sets what the fake library answers. The cloud file save.txt starts as "hello", which is why
    // its size is expected to be 5, and the raised screenshot and overlay make their two queries
    // answer 1.
    folder.Write("fake.txt", "cloud.save.txt=hello\nraise_screenshot=1\nraise_overlay=1\nboard.best=5:100:1\n"
                             "friend.5=Ann\nraise_installed=21\nquery_results=1\n");
    // Both variables are read by the child process, so these two objects must live until the
    // runner has been started further down.
    EnvScope library("LD_LIBRARY_PATH", FakeLibraryFolder());
    EnvScope script("FAKE_STEAM_SCRIPT", folder.File("fake.txt"));
    // These handles are written out because the calls are assembled before the game runs, so they
    // must equal what steam_ugc_start_item_update and steam_ugc_create_query_user print. They are
    // 2 × 2^32 + 7 and 2^32 + 1: too big for 32 bits, so a handle cut to an int on its way would
    // fail, yet exact in a double.
    const double update = 8589934599.0, query = 4294967297.0;
    // The call text already holds the printing code, from Printed or IsId. The answer is the line
    // it must print.
    struct Case {
        std::string call;
        const char* answer;
    };
    // The calls run in this order within one step, and many depend on earlier ones: new.txt is
    // written, deleted and then found missing, and a stat is set before it is read, 10 over 4
    // giving 2.50. Some answers test the number's width: 3000000000 does not fit a signed 32-bit
    // int, and the user's 64-bit id is not exact in a double. That id's low 32 bits are the
    // account id, 22202.
    const Case cases[] = {
        {Printed(CallWith("steam_activate_overlay", {5})), "1"},
        {Printed(CallWith("steam_is_overlay_enabled", {})), "1"},
        {Printed(CallWith("steam_is_overlay_activated", {})), "1"},
        {Printed(CallWith("steam_get_persona_name", {})), "Player"},
        {Printed(CallWith("steam_initialised", {})), "1"},
        {Printed(CallWith("steam_is_cloud_enabled_for_app", {})), "1"},
        {Printed(CallWith("steam_is_cloud_enabled_for_account", {})), "1"},
        {Printed(CallWith("steam_file_persisted", {"save.txt"})), "1"},
        {Printed(CallWith("steam_get_quota_total", {})), "1000000"},
        {Printed(CallWith("steam_get_quota_free", {})), "999000"},
        {Printed(CallWith("steam_file_write", {"new.txt", "data", 4})), "1"},
        {Printed(CallWith("steam_file_write_file", {"copy.txt", "local.txt"})), "1"},
        {Printed(CallWith("steam_file_read", {"copy.txt"})), "local"},
        {Printed(CallWith("steam_file_delete", {"new.txt"})), "1"},
        {Printed(CallWith("steam_file_exists", {"new.txt"})), "0"},
        {Printed(CallWith("steam_file_size", {"save.txt"})), "5"},
        {Printed(CallWith("steam_file_share", {"save.txt"})), "1"},
        {Printed(CallWith("steam_publish_workshop_file", {"save.txt", "", "Title", "About"})), "1"},
        {Printed(CallWith("steam_is_screenshot_requested", {})), "1"},
        {Printed(CallWith("steam_send_screenshot", {"local.txt", 64, 48})), "3000000000"},
        {Printed(CallWith("steam_is_user_logged_on", {})), "1"},
        {Printed(CallWith("steam_get_user_steam_id", {})), "76561197960287930"},
        {Printed(CallWith("steam_current_game_language", {0})), "english"},
        {Printed(CallWith("steam_available_languages", {0})), "english,german"},
        {Printed(CallWith("steam_activate_overlay_browser", {"https://example.org"})), "1"},
        {Printed(CallWith("steam_activate_overlay_user", {"steamid", 5})), "1"},
        {Printed(CallWith("steam_activate_overlay_store", {480})), "1"},
        {IsId(CallWith("steam_get_user_persona_name", {5})), "1"},
        {Printed(CallWith("steam_set_achievement", {"WIN"})), "1"},
        {Printed(CallWith("steam_get_achievement", {"WIN"})), "1"},
        {Printed(CallWith("steam_clear_achievement", {"WIN"})), "1"},
        {Printed(CallWith("steam_set_stat_int", {"kills", 3})), "1"},
        {Printed(CallWith("steam_set_stat_float", {"accuracy", 2.5})), "1"},
        {Printed(CallWith("steam_set_stat_avg_rate", {"rate", 10, 4})), "1"},
        {Printed(CallWith("steam_get_stat_int", {"kills"})), "3"},
        {Printed(CallWith("steam_get_stat_float", {"accuracy"})), "2.50"},
        {Printed(CallWith("steam_get_stat_avg_rate", {"rate"})), "2.50"},
        {Printed(CallWith("steam_reset_all_stats", {})), "1"},
        {Printed(CallWith("steam_reset_all_stats_achievements", {})), "1"},
        {Printed(CallWith("steam_stats_ready", {})), "1"},
        {Printed(CallWith("steam_create_leaderboard", {"best", 1, 1})), "1"},
        {Printed(CallWith("steam_upload_score", {"best", 10})), "1"},
        {IsId(CallWith("steam_download_scores_around_user", {"best", -1, 1})), "1"},
        {IsId(CallWith("steam_download_scores", {"best", 1, 10})), "1"},
        {IsId(CallWith("steam_download_friends_scores", {"best"})), "1"},
        {Printed(CallWith("steam_upload_score_buffer", {"best", 11, 99})), "2"},
        {Printed(CallWith("steam_upload_score_ext", {"best", 12, 1})), "3"},
        {Printed(CallWith("steam_upload_score_buffer_ext", {"best", 13, 99, 1})), "4"},
        {Printed(CallWith("steam_get_app_id", {})), "480"},
        {Printed(CallWith("steam_get_user_account_id", {})), "22202"},
        {IsId(CallWith("steam_ugc_download", {5, "download.dat"})), "1"},
        {IsId(CallWith("steam_ugc_create_item", {480, 0})), "1"},
        {Printed(CallWith("steam_ugc_start_item_update", {480, 7})), "8589934599"},
        {Printed(CallWith("steam_ugc_set_item_title", {update, "Title"})), "1"},
        {Printed(CallWith("steam_ugc_set_item_description", {update, "About"})), "1"},
        {Printed(CallWith("steam_ugc_set_item_visibility", {update, 0})), "1"},
        {Printed(CallWith("steam_ugc_set_item_tags", {update, "not an array"})), "0"},
        {Printed(CallWith("steam_ugc_set_item_content", {update, "content"})), "1"},
        {Printed(CallWith("steam_ugc_set_item_preview", {update, "local.txt"})), "1"},
        {IsId(CallWith("steam_ugc_submit_item_update", {update, "notes"})), "1"},
        {Printed(CallWith("steam_ugc_get_item_update_progress", {update, -1})), "1"},
        {IsId(CallWith("steam_ugc_subscribe_item", {5})), "1"},
        {IsId(CallWith("steam_ugc_unsubscribe_item", {5})), "1"},
        {Printed(CallWith("steam_ugc_num_subscribed_items", {})), "0"},
        {Printed(CallWith("steam_ugc_get_subscribed_items", {-1})), "0"},
        {Printed(CallWith("steam_ugc_get_item_install_info", {5, -1})), "0"},
        {Printed(CallWith("steam_ugc_get_item_update_info", {5, -1})), "0"},
        {IsId(CallWith("steam_ugc_request_item_details", {5, 60})), "1"},
        {Printed(CallWith("steam_ugc_create_query_user", {0, 0, 0, 1})), "4294967297"},
        {Printed(CallWith("steam_ugc_create_query_user_ex", {0, 0, 0, 1, 22202, 480, 480})), "4294967297"},
        {Printed(CallWith("steam_ugc_create_query_all", {0, 0, 1})), "4294967298"},
        {Printed(CallWith("steam_ugc_create_query_all_ex", {0, 0, 1, 480, 480})), "4294967298"},
        {Printed(CallWith("steam_ugc_query_set_cloud_filename_filter", {query, "f.txt"})), "1"},
        {Printed(CallWith("steam_ugc_query_set_match_any_tag", {query, 1})), "1"},
        {Printed(CallWith("steam_ugc_query_set_search_text", {query, "rocks"})), "1"},
        {Printed(CallWith("steam_ugc_query_set_ranked_by_trend_days", {query, 7})), "1"},
        {Printed(CallWith("steam_ugc_query_add_required_tag", {query, "maps"})), "1"},
        {Printed(CallWith("steam_ugc_query_add_excluded_tag", {query, "old"})), "1"},
        {Printed(CallWith("steam_ugc_query_set_return_long_description", {query, 1})), "1"},
        {Printed(CallWith("steam_ugc_query_set_return_total_only", {query, 0})), "1"},
        {Printed(CallWith("steam_ugc_query_set_allow_cached_response", {query, 60})), "1"},
        {IsId(CallWith("steam_ugc_send_query", {query})), "1"},
    };
    // Compares the two counts and not the names, so a case put in the wrong place, or one name
    // tested twice in place of another, still compiles.
    static_assert(sizeof cases / sizeof cases[0] == sizeof kSteamNames / sizeof kSteamNames[0]);
    std::string calls, expected;
    for (const Case& c : cases) {
        calls += c.call;
        expected += std::string(c.answer) + "\n";
    }
    // The create event sets steps to 0 and each step adds 1 first. The calls run when it reaches
    // 2, and the game ends when it reaches 8, which leaves the steps between for the answers that
    // come back as events.
    Game game;
    game.steamAppId = 480;
    // Step 2: the stats have arrived at the first step's Steam work.
    game.code = ".builtin async_load\n"
                ".code obj_create\n push.i 0\n conv.i.v\n pop.v.v self.steps\n exit.i\n"
                ".code obj_step\n push.v self.steps\n push.i 1\n add.i.v\n pop.v.v self.steps\n"
                " push.v self.steps\n push.i 2\n set.i.v eq\n bf later\n" + calls +
                "later:\n push.v self.steps\n push.i 8\n set.i.v lt\n bt keep\n call.i game_end 0\n popz.v\nkeep:\n exit.i\n"
                ".code obj_event\n push.s \"event \"\n conv.s.v\n push.s \"event_type\"\n conv.s.v\n"
                " push.v self.async_load\n call.i ds_map_find_value 2\n add.v.v\n call.i show_debug_message 1\n"
                " popz.v\n exit.i\n";
    DataFile::ObjectSpec object;
    object.name = "obj_steam";
    // The last number of each entry is the place of its code block in the text above: 0 for
    // obj_create, 1 for obj_step and 2 for obj_event. Moving a block there means changing these
    // numbers.
    object.events = {{0, 0, 0}, {3, 0, 1}, {7, 69, 2}};
    game.objects = {object};
    game.instances.push_back({0, 0, 0, 100001});
    // The empty list replaces the default arguments, so this run goes without "-headless".
    const auto run = RunBeside(folder, game, {});
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const std::string printed = run.Printed();
    // Event lines may fall before, between or after the answers, so they are taken out here by
    // their "event " prefix. The answers can then be compared exactly and in order, while the
    // events are searched for in the full output.
    std::string answers;
    std::stringstream lines(printed);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("event ", 0) != 0) answers += line + "\n";
    EXPECT_EQ(answers, expected) << run.log;
    // The events of the calls, each once, and the installed item's callback.
    for (const char* type : {"user_persona_name", "leaderboard_upload", "leaderboard_download", "ugc_download",
                             "ugc_create_item", "ugc_update_item", "ugc_subscribe_item", "ugc_unsubscribe_item",
                             "ugc_item_details", "ugc_query", "ugc_item_installed"})
        EXPECT_NE(printed.find(std::string("event ") + type + "\n"), std::string::npos) << type << "\n" << printed;
    // The search above is content with one upload event. Four of the calls upload a score, so four
    // must come back, and a lost or doubled one shows in this count.
    size_t uploads = 0;
    for (size_t at = printed.find("event leaderboard_upload"); at != std::string::npos;
         at = printed.find("event leaderboard_upload", at + 1))
        ++uploads;
    EXPECT_EQ(uploads, 4u);
    EXPECT_NE(run.log.find("LoadSteamLib and _steamInit both ok\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("StoreStats called\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("workshop publish success\n"), std::string::npos) << run.log;
    // The log shows that the runner went through its own shutdown. The line on the error stream,
    // which the fake library writes, shows that the call reached the library as well.
    EXPECT_NE(run.log.find("Steam_Shutdown\n"), std::string::npos) << run.log;
    EXPECT_NE(run.err.find("fake: SteamAPI_Shutdown()"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("still registered"), std::string::npos) << run.err;
}

} // namespace SteamRunTests
