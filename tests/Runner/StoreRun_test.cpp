// In-app purchases, achievements and cloud saves end to end: games whose
// code is bytecode, run by loomwright-runner, activate the store this
// platform lacks and read its one status event (66), ask for a purchase,
// call every achievement and cloud built-in, and find the achievement cache
// file of the save area read at start and written back at the end.
#include "PlatformServices/PlatformServices_Achievements.h"
#include "Runner/BytecodeGame.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace StoreRunTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;
using BytecodeGame::SaveHome;

// Prints the value under the key of the map named by the variable.
std::string PrintKey(const char* variable, const char* key)
{
    // Arguments are pushed last to first, so the key goes on the stack before the map and the map
    // becomes the first argument. The value found is passed straight on to show_debug_message, and
    // popz drops that call's own result so the stack is left as it was.
    return std::string(" push.s \"") + key + "\"\n conv.s.v\n push.v self." + variable +
           "\n call.i ds_map_find_value 2\n call.i show_debug_message 1\n popz.v\n";
}

// An object whose create event runs `create`, whose "other" event `number`
// runs `event`, and whose step event ends the game on the fifth step.
Game EventGame(const std::string& create, int number, const std::string& event)
{
    // Both texts are plain instructions without a closing exit, because exit.i is appended to each
    // here. They must use up whatever they push.
    Game game;
    // The counter starts at 0 and is raised before the test: steps 1 to 4 are less than 5 and
    // branch to keep, while 5 falls through to game_end. Those steps leave the runner time to
    // deliver asynchronous events before the game closes, and they guarantee that it does close.
    game.code = ".builtin iap_data async_load\n"
                ".code obj_create\n push.i 0\n conv.i.v\n pop.v.v self.steps\n" + create + " exit.i\n"
                ".code obj_step\n push.v self.steps\n push.i 1\n add.i.v\n pop.v.v self.steps\n"
                " push.v self.steps\n push.i 5\n set.i.v lt\n bt keep\n call.i game_end 0\n popz.v\nkeep:\n exit.i\n"
                ".code obj_event\n" + event + " exit.i\n";
    DataFile::ObjectSpec object;
    object.name = "obj_store";
    // Each entry gives event type, subtype and code index. The indexes follow the order of the
    // .code blocks above (create 0, step 1, event 2), so reordering the blocks means renumbering
    // here. Type 7 is the "other" event, whose subtype is the caller's number.
    object.events = {{0, 0, 0}, {3, 0, 1}, {7, number, 2}};
    game.objects = {object};
    // A single instance is placed, so each delivered event runs the event code once and a repeated
    // line in the output would mean a repeated event.
    game.instances.push_back({0, 0, 0, 100001});
    return game;
}

TEST(StoreRun, TheFirstActivationGivesOneUnavailableStatusEventAndPurchasesAreIgnored)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    // The products: a list holding one map.
    const std::string create =
        Printed(CallWith("iap_status", {})) +
        " call.i ds_map_create 0\n pop.v.v self.product\n"
        " push.s \"sku1\"\n conv.s.v\n push.s \"id\"\n conv.s.v\n push.v self.product\n call.i ds_map_add 3\n popz.v\n"
        " push.s \"One\"\n conv.s.v\n push.s \"title\"\n conv.s.v\n push.v self.product\n call.i ds_map_add 3\n popz.v\n"
        " call.i ds_list_create 0\n pop.v.v self.products\n"
        " push.v self.product\n push.v self.products\n call.i ds_list_add 2\n popz.v\n"
        " push.v self.products\n call.i iap_activate 1\n popz.v\n" +
        Printed(CallWith("iap_store_status", {}));
    // The event code runs after activation, so its calls see the product list that the create code
    // handed over. The details map is filled twice, first by iap_purchase_details and then by
    // iap_product_details, so each PrintKey has to follow the call whose answer it reads. The
    // products variable is replaced by a new empty list, which shows that iap_enumerate_products
    // fills it rather than the old list being read again.
    const std::string event =
        " push.s \"event\"\n conv.s.v\n call.i show_debug_message 1\n popz.v\n" + PrintKey("iap_data", "type") +
        PrintKey("iap_data", "status") + Printed(CallWith("iap_status", {})) +
        Printed(CallWith("iap_acquire", {"sku1", "payload"})) + Printed(CallWith("iap_acquire", {"sku9", "payload"})) +
        " call.i ds_map_create 0\n pop.v.v self.details\n"
        " push.v self.details\n push.i 0\n conv.i.v\n call.i iap_purchase_details 2\n call.i show_debug_message 1\n popz.v\n" +
        PrintKey("details", "status") + PrintKey("details", "product") +
        " push.v self.details\n push.i 7\n conv.i.v\n call.i iap_purchase_details 2\n call.i show_debug_message 1\n popz.v\n"
        " push.v self.details\n push.s \"sku1\"\n conv.s.v\n call.i iap_product_details 2\n call.i show_debug_message 1\n popz.v\n" +
        PrintKey("details", "title") + Printed(CallWith("iap_is_purchased", {"sku1"})) +
        Dropped(CallWith("iap_consume", {"sku1"})) + Dropped(CallWith("iap_restore_all", {})) +
        " call.i ds_list_create 0\n pop.v.v self.products\n push.v self.products\n call.i iap_enumerate_products 1\n popz.v\n"
        " push.i 0\n conv.i.v\n push.v self.products\n call.i ds_list_find_value 2\n call.i show_debug_message 1\n popz.v\n";
    const auto run = BytecodeGame::PlayFrames(folder, EventGame(create, 66, event));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const char* ignored = "BILLING: Request ignored; Store is not available\n";
    // The create code prints -2, the status before activation, and 0 for the store status. The
    // event then prints its type 0 and status -1, and iap_status now gives -1 too. Buying sku1 is
    // ignored yet answers 0, the index under which its details are found: 1 for found, then status
    // -2 and product sku1. The unknown sku9 answers -1 and index 7 answers 0. The ignored line
    // comes before the answer of the call that caused it; the last two belong to iap_consume and
    // iap_restore_all. "event" appears once although five steps run.
    EXPECT_EQ(run.Printed(), std::string("-2\n0\nevent\n0\n-1\n-1\n") + ignored + "0\n" +
                                 "BILLING(R): Error, product sku9 does not exist\n-1\n1\n-2\nsku1\n0\n" + ignored +
                                 "1\nOne\n0\n" + ignored + ignored + "sku1\n")
        << run.log;
}

TEST(StoreRun, AWithdrawnStoreRoutineEndsTheGame)
{
    ScratchFolder folder;
    Game game;
    // The withdrawn routine sits between two status calls, so the first one shows that the code
    // was running normally until then.
    BytecodeGame::SetRoomCreation(game, {Printed(CallWith("iap_status", {})), Dropped(CallWith("iap_event_queue", {})),
                                         Printed(CallWith("iap_status", {}))});
    const auto run = BytecodeGame::PlayFrames(folder, game);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test; text after the error line is not compared.
    EXPECT_EQ(run.Printed().rfind("-2\nERROR!!! :: IAP routine has been deprecated\n", 0), 0u) << run.log;
    // The error ends the game, but the runner still exits with code 0.
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
}

// Every achievement and cloud name answers as on a machine without the
// services; each cloud request ends with its event 67.
TEST(StoreRun, AchievementAndCloudBuiltinsAnswerWithoutTheServices)
{
    ScratchFolder folder;
    SaveHome home(folder.Path());
    struct Case {
        // The answer is all the text the call is expected to print, including a line of its own
        // before the result, as for achievement_event. It has no final newline; an empty answer
        // stands for an empty printed line.
        const char* name;
        std::vector<Arg> args;
        const char* answer;
    };
    const Case cases[] = {
        {"achievement_login", {}, "undefined"},
        {"achievement_logout", {}, "undefined"},
        {"achievement_post", {"first", 100}, "0"},
        {"Kiwa_PostAchievement", {"first", 100}, "0"},
        {"achievement_post_score", {"board", 25}, "0"},
        {"Kiwa_PostScore", {"board", 25}, "0"},
        {"achievement_increment", {"first", 1}, "0"},
        {"achievement_available", {}, "0"},
        {"Kiwa_AchievementsAvailable", {}, "0"},
        {"achievement_event", {"e"}, "Calling F_Kiwa_AchievementEvent\n0"},
        {"achievement_reset", {}, "undefined"},
        {"achievement_show_achievements", {}, "undefined"},
        {"achievement_show", {1, 2}, "undefined"},
        {"achievement_show_leaderboards", {}, "undefined"},
        {"achievement_load_friends", {}, "undefined"},
        {"achievement_load_leaderboard", {"b", 0, 10, 0}, "0"},
        {"achievement_get_pic", {"a"}, "undefined"},
        {"achievement_get_info", {"a"}, "0"},
        {"achievement_load_progress", {}, "0"},
        {"achievement_send_challenge", {"a", "b", 1, 2, 3}, "0"},
        {"achievement_get_challenges", {}, "undefined"},
        {"achievement_show_challenge_notifications", {1, 2, 3}, "undefined"},
        {"Kiwa_OF_StartDashboard", {}, "undefined"},
        {"openfeint_start", {}, "undefined"},
        {"Kiwa_OF_AddAchievement", {"a", "b"}, "undefined"},
        {"achievement_map_achievement", {"a", "b"}, "undefined"},
        {"Kiwa_OF_AddLeaderboard", {"a", "b", 1}, "undefined"},
        {"achievement_map_leaderboard", {"a", "b", 1}, "undefined"},
        {"Kiwa_OF_SendChallenge", {"a", "b", 1}, "undefined"},
        {"openfeint_send_challenge", {"a", "b", 1}, "undefined"},
        {"Kiwa_OF_SendInvite", {"a"}, "undefined"},
        {"openfeint_send_invite", {"a"}, "undefined"},
        {"Kiwa_OF_SendSocial", {"a", "b", "c"}, "undefined"},
        {"openfeint_send_social", {"a", "b", "c"}, "undefined"},
        {"Kiwa_OF_SetURL", {"a"}, "undefined"},
        {"openfeint_set_url", {"a"}, "undefined"},
        {"Kiwa_OF_AcceptChallenge", {}, ""},
        {"openfeint_accept_challenge", {}, ""},
        {"Kiwa_OF_IsOnline", {}, "0"},
        {"achievement_login_status", {}, "0"},
        {"Kiwa_OF_SendChallengeResult", {1, 2}, "undefined"},
        {"openfeint_send_result", {1, 2}, "undefined"},
        {"cloud_file_save", {"missing.txt", "notes"}, "0"},
    };
    std::string create, expected;
    // Calls and expected lines are built in the same pass, so a new row in the table needs no
    // other change.
    for (const Case& c : cases) {
        create += Printed(CallWith(c.name, c.args));
        expected += std::string(c.answer) + "\n";
    }
    // Each cloud request takes the next id and ends with an event 67 that
    // reports no service; the event prints its id less the first one's.
    create += CallWith("cloud_string_save", {"data", "description"}) + " pop.v.v self.first\n";
    // The second save passes the number 5 as its description, and the synchronise call takes no
    // arguments; both are expected to end in the same kind of event as the first save.
    create += Dropped(CallWith("cloud_string_save", {"data", 5})) + Dropped(CallWith("cloud_synchronise", {}));
    // Subtracting self.first keeps the test free of the actual id values: the three requests print
    // 0, 1 and 2.
    const std::string event = " push.s \"id\"\n conv.s.v\n push.v self.async_load\n call.i ds_map_find_value 2\n"
                              " push.v self.first\n sub.v.v\n call.i show_debug_message 1\n popz.v\n" +
                              PrintKey("async_load", "status") + PrintKey("async_load", "errorString") +
                              PrintKey("async_load", "resultString") + PrintKey("async_load", "description");
    // Three blocks for three requests: cloud_file_save with its missing file answered 0 in the
    // table and brings no event of its own. resultString and description print 0 in each block,
    // even for the save that was given a text description.
    for (int i = 0; i < 3; ++i)
        expected += std::to_string(i) + "\n-1\n" + CLOUD_UNAVAILABLE_TEXT + "\n0\n0\n";
    const auto run = BytecodeGame::PlayFrames(folder, EventGame(create, 67, event));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), expected) << run.log;
    // The missing file is reported on the runner's log, not among the lines the game prints, so it
    // is looked for separately.
    EXPECT_NE(run.log.find("ERROR!!! :: Failed to open file: missing.txt\n"), std::string::npos) << run.log;
}

// The cache file is read at start and, the queue being untouched on this
// platform, written back at the end with what it held; an entry cut short
// is left out.
TEST(StoreRun, TheAchievementCacheFileTravelsThroughARun)
{
    const std::vector<uint8_t> whole = AchievementCache_Encode({{1, "a", 5}, {2, "bc", 7}});
    struct Case {
        size_t length;
        std::vector<uint8_t> after;
        bool exists;
    };
    // The whole file must come back byte for byte. Two bytes short cuts into the second entry, so
    // only the first is written back. Four bytes hold no complete entry, and then the file placed
    // at the start is expected to be gone at the end.
    const Case cases[] = {
        {whole.size(), whole, true},
        {whole.size() - 2, AchievementCache_Encode({{1, "a", 5}}), true},
        {4, {}, false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh folder, so a cache written by one run cannot be read by the next.
        ScratchFolder folder;
        SaveHome home(folder.Path());
        // An ofstream does not create directories, so the game's save folder has to be there
        // before the cache is written.
        fs::create_directories(folder.File("bytecode"));
        const std::string cache = folder.File(std::string("bytecode/") + ACHIEVEMENT_CACHE_NAME);
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before the runner opens it. Only the first c.length bytes of
        // the encoding are written.
        std::ofstream(cache, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()),
                                                      static_cast<std::streamsize>(c.length));
        Game game;
        // No achievement is posted, so whatever the file holds afterwards comes from what was read
        // at start.
        BytecodeGame::SetRoomCreation(game, {Printed(CallWith("achievement_available", {}))});
        const auto run = BytecodeGame::Play(folder, game);
        EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
        EXPECT_EQ(run.Printed(), "0\n");
        // An ASSERT leaves the test at once, so a missing file is reported here rather than as a
        // confusing mismatch of bytes below.
        ASSERT_EQ(fs::exists(cache), c.exists) << c.length;
        if (!c.exists) continue;
        const std::string bytes = BytecodeGame::ReadText(cache);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), c.after) << c.length;
    }
}

} // namespace StoreRunTests
