// Stats and achievements kept in step with Steam (ready once the stats
// arrive, stored once a step after a change), and leaderboards: finds on
// first use, queued uploads and downloads, score details from a buffer, the
// entries text of a download and the events of both.
#include "SteamTestSupport.h"

#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Platform/MemoryManager.h"
#include "Steam/Steam_UserStats.h"

#include <json-c/json.h>

namespace StatsTests {

class SteamStats : public SteamTest {
protected:
    // Steam started and the stats arrived.
    void StartReady()
    {
        Start(480);
        // The stats requested at start-up arrive as a callback, which this step delivers.
        Step();
        // A failed ASSERT leaves only this helper; the calling test carries on, with its logs not
        // emptied.
        ASSERT_EQ(Call("steam_stats_ready"), "1");
        Log();
        FakeLog();
    }
    // The buffer's position after `size` bytes 1, 2, 3, ... were written.
    static int32_t BufferWith(int32_t size)
    {
        // The buffer frees the bytes it owns through the memory manager.
        auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(std::max(size, 1)), __FILE__, __LINE__, false));
        // Values wrap after 255, so the 256th byte is 0. The truncation test relies on this for
        // its last word.
        for (int32_t i = 0; i < size; ++i) block[i] = uint8_t(i + 1);
        // The buffer takes ownership of the block, which is why it must come from the memory
        // manager. Size 0 still gets a one-byte block.
        const int32_t index = Buffer_CreateFromData(block, size, true);
        // The position is set by hand because creating the buffer from a block writes nothing
        // through it.
        Buffer_ByIndex(index)->m_Position = size;
        return index;
    }
};

TEST_F(SteamStats, BeforeTheStatsArriveNothingChanges)
{
    Start(480);
    FakeLog();
    Log();
    // Start has run but no step has, so the interface exists while the stats are still on their
    // way.
    for (const char* name : {"steam_set_achievement", "steam_clear_achievement", "steam_get_achievement"})
        EXPECT_EQ(Call(name, {"WIN"}), "0") << name;
    EXPECT_EQ(Call("steam_set_stat_int", {"kills", 3}), "0");
    EXPECT_EQ(Call("steam_reset_all_stats"), "0");
    EXPECT_EQ(Call("steam_stats_ready"), "0");
    EXPECT_EQ(FakeLog(), "") << "no call while the stats are missing";
    Step();
    EXPECT_EQ(Log(), "Received stats and achievements from Steam\n");
    // A change kept from before would be stored by one of these two steps. The log was last
    // emptied before both, so the search covers them together.
    Step();
    EXPECT_EQ(FakeLog().find("StoreStats"), std::string::npos) << "the early changes are not kept";
}

TEST_F(SteamStats, StatsOfAnotherGameOrAFailedRequestLeaveThemMissing)
{
    struct Case {
        const char* key;
        const char* value;
        const char* log;
    };
    const Case cases[] = {{"stats_game", "481", ""}, {"stats_result", "2", "RequestStats - failed: 2\n"}};
    for (const Case& c : cases) {
        // The setting must come before Start, because the stats are requested during start-up.
        Set(c.key, c.value);
        Start(480);
        Log();
        Step();
        EXPECT_EQ(Log(), c.log) << c.key;
        EXPECT_EQ(Call("steam_stats_ready"), "0") << c.key;
        Steam_Shutdown();
        // The state is replaced as in TearDown, so the next round starts afresh within the same
        // test.
        g_steam = SteamState{};
        // The setting goes back to its good value so that the second case fails for its own reason
        // alone. The key is made a std::string because comparing two char pointers would compare
        // addresses.
        Set(c.key, c.key == std::string("stats_game") ? "480" : "1");
    }
}

TEST_F(SteamStats, ChangesAreStoredOnceAtTheNextStep)
{
    StartReady();
    EXPECT_EQ(Call("steam_set_achievement", {"WIN"}), "1");
    // An integer stat drops the fraction, so 2.75 becomes 2. The float stat below keeps 2.75,
    // which a float holds exactly.
    EXPECT_EQ(Call("steam_set_stat_int", {"kills", 2.75}), "1");
    EXPECT_EQ(Call("steam_set_stat_float", {"accuracy", 2.75}), "1");
    // 10 over a duration of 4 is read back below as the average 2.5.
    EXPECT_EQ(Call("steam_set_stat_avg_rate", {"rate", 10, 4}), "1");
    EXPECT_EQ(FakeLog(), "SetAchievement(WIN)\nSetStat(kills, int 2)\nSetStat(accuracy, float 2.75)\n"
                         "UpdateAvgRateStat(rate, 10, 4)\n");
    // Four changes lead to a single store. Its result is a callback, so the success line appears
    // only one step later.
    Step();
    EXPECT_EQ(FakeLog(), "StoreStats()\n");
    EXPECT_EQ(Log(), "StoreStats called\n");
    Step();
    EXPECT_EQ(Log(), "StoreStats - success\n");
    EXPECT_EQ(FakeLog(), "") << "nothing pending any more";
    EXPECT_EQ(Call("steam_get_achievement", {"WIN"}), "1");
    EXPECT_EQ(Call("steam_get_stat_int", {"kills"}), "2");
    EXPECT_EQ(Call("steam_get_stat_float", {"accuracy"}), "2.75");
    EXPECT_EQ(Call("steam_get_stat_avg_rate", {"rate"}), "2.5");
    EXPECT_EQ(Call("steam_get_stat_int", {"missing"}), "0");
    EXPECT_EQ(Call("steam_clear_achievement", {"WIN"}), "1");
    EXPECT_EQ(Call("steam_get_achievement", {"WIN"}), "0");
    // The library now refuses this name, and the built-in passes the refusal on as 0.
    Set("unknown_achievement", "NOPE");
    EXPECT_EQ(Call("steam_set_achievement", {"NOPE"}), "0");
    EXPECT_EQ(Call("steam_reset_all_stats_achievements"), "1");
    EXPECT_NE(FakeLog().find("ResetAllStats(1)"), std::string::npos);
}

TEST_F(SteamStats, ARefusedStoreIsTriedAgainEachStep)
{
    StartReady();
    Set("store_refusals", "2");
    Call("steam_set_achievement", {"WIN"});
    // The first two steps are refused and the third is accepted, which makes three calls. The
    // success line follows in the fourth step.
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(Log(), "StoreStats called\nStoreStats called\nStoreStats called\n");
    Step();
    EXPECT_EQ(Log(), "StoreStats - success\n");
}

// The first upload finds its leaderboard and is sent once it is found.
TEST_F(SteamStats, AnUploadWaitsForItsLeaderboard)
{
    Set("board.scores", "1:10:1");
    StartReady();
    // The id is handed out at once, although nothing can be sent before the leaderboard's handle
    // is known.
    EXPECT_EQ(Call("steam_upload_score", {"scores", 120}), "1");
    // The last argument changes the method passed to the library: 2 here, against 1 for the plain
    // upload.
    EXPECT_EQ(Call("steam_upload_score_ext", {"scores", 90, 1}), "2");
    EXPECT_EQ(FakeLog(), "FindLeaderboard(scores)\n") << "one find for both";
    // This step delivers the find and sends both uploads. Their results come one step later, so
    // there is no event yet.
    EXPECT_TRUE(Step().empty());
    // Newest first.
    EXPECT_EQ(FakeLog(), "UploadLeaderboardScore(scores, 2, 90, [])\nUploadLeaderboardScore(scores, 1, 120, [])\n");
    EXPECT_EQ(Log(), "found leaderboard: scores\nSending queued LB post: scores, 90 \nSending queued LB post: scores, 120 \n");
    // The events keep the order in which the uploads were sent, so post 2 comes before post 1.
    const std::vector<std::string> events = Step();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "69: event_type=\"leaderboard_upload\" lb_name=\"scores\" post_id=2 score=90 success=1 updated=1");
    EXPECT_EQ(events[1], "69: event_type=\"leaderboard_upload\" lb_name=\"scores\" post_id=1 score=120 success=1 updated=1");
    // The handle is known now: sent at once.
    EXPECT_EQ(Call("steam_upload_score", {"scores", 5}), "3");
    EXPECT_EQ(FakeLog(), "UploadLeaderboardScore(scores, 1, 5, [])\n");
}

TEST_F(SteamStats, ScoreDetailsComeFromTheBuffersFirstBytes)
{
    Set("board.scores", "1:10:1");
    StartReady();
    // Creating the leaderboard first makes its handle known, so each upload below goes out at
    // once. It uses up no request id: the third upload still gets 3.
    Call("steam_create_leaderboard", {"scores", 1, 1});
    Step();
    FakeLog();
    Log();
    Call("steam_upload_score_buffer", {"scores", 1, BufferWith(5)});
    // Bytes are packed into 32-bit words, lowest byte first, and the last word is filled with
    // zeros: 1, 2, 3, 4 give 04030201 and the lone 5 gives 00000005.
    EXPECT_EQ(FakeLog(), "UploadLeaderboardScore(scores, 1, 1, [04030201 00000005])\n");
    Call("steam_upload_score_buffer_ext", {"scores", 2, BufferWith(300), 1});
    const std::string upload = FakeLog();
    EXPECT_EQ(Log(), "steam_upload_score_buffer: requested upload of 300 bytes was truncated to max of 256 bytes\n");
    // Four arguments have three spaces between them, and 256 bytes make 64 words with 63 spaces
    // between them.
    EXPECT_EQ(std::count(upload.begin(), upload.end(), ' '), 3 + 63) << upload; // 64 words
    EXPECT_NE(upload.find("(scores, 2, 2, [04030201"), std::string::npos) << upload;
    // The last four bytes kept are 253, 254, 255 and the wrapped 0, which read as 00fffefd.
    EXPECT_NE(upload.find(" fcfbfaf9 00fffefd])"), std::string::npos) << upload;
    // A missing buffer does not stop the upload: the score is sent without details, just as with
    // the empty buffer below.
    EXPECT_EQ(Call("steam_upload_score_buffer", {"scores", 3, 77}), "3");
    EXPECT_EQ(Log(), "buffer index 77 does not exist - no data will be uploaded\n");
    EXPECT_EQ(Call("steam_upload_score_buffer", {"scores", 4, BufferWith(0)}), "4");
    EXPECT_EQ(FakeLog(), "UploadLeaderboardScore(scores, 1, 3, [])\nUploadLeaderboardScore(scores, 1, 4, [])\n");
}

TEST_F(SteamStats, ADownloadGivesItsEntriesAsJsonText)
{
    // An entry reads user, score, rank and optional details. Only the second has details, so only
    // its text gets a "data" key.
    Set("board.best", "1:120:1;2:90:2:1");
    Set("friend.1", "Ann");
    // The quote, backslash, newline and tab would each break a JSON string if copied as they are,
    // so all four must come out escaped.
    Set("friend.2", "B\"o\\b\n\t");
    StartReady();
    const std::string id = Call("steam_download_scores", {"best", 1, 10});
    Step(); // found, then sent
    EXPECT_NE(FakeLog().find("DownloadLeaderboardEntries(best, 0, 1, 10)"), std::string::npos);
    Log();
    const std::vector<std::string> events = Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Log(), "got scores for lb:best 2 entries\n");
    const std::string entries = "{\n\"entries\": [\n"
                                "{ \"name\":\"Ann\" , \"score\":120 , \"rank\":1 },\n"
                                "{ \"name\":\"B\\\"o\\\\b\\u000a\\u0009\" , \"score\":90 , \"rank\":2, \"data\":\"AQAAAA==\" }\n"
                                "]}";
    // The keys stand in alphabetical order because the support code sorts a map's lines, whatever
    // order they were added in.
    EXPECT_EQ(events[0], "69: entries=\"" + entries + "\" event_type=\"leaderboard_download\" id=" + id +
                             " lb_name=\"best\" num_entries=2 status=0");
    json_object* parsed = json_tokener_parse(entries.c_str());
    EXPECT_NE(parsed, nullptr) << "the entries text is JSON";
    // json_object_put accepts null, so a failed parse needs no branch here.
    json_object_put(parsed);
}

TEST_F(SteamStats, TheEntriesTextHoldsEveryEntryWhole)
{
    EXPECT_EQ(Leaderboard_EntriesText(nullptr, 0), "{\n\"entries\": [\n]}");
    // Each entry needs 300 characters for the name and 344 for the 256 data bytes in Base64. A
    // hundred entries exceed 64,400 characters, and cutting the text anywhere would make the parse
    // fail.
    std::vector<LeaderboardTextEntry> entries(100, {std::string(300, 'n'), 1, 2, std::string(256, '\xff')});
    const std::string text = Leaderboard_EntriesText(entries.data(), 100);
    json_object* parsed = json_tokener_parse(text.c_str());
    ASSERT_NE(parsed, nullptr);
    json_object* list = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(parsed, "entries", &list));
    EXPECT_EQ(json_object_array_length(list), 100u);
    // The list is borrowed from the parsed object, so releasing the parent is enough.
    json_object_put(parsed);
}

TEST_F(SteamStats, ADownloadIsCappedAt100Entries)
{
    Set("board.many", "1:5:1");
    // The library reports 250 entries for the download; the event must still count 100.
    Set("entry_count", "250");
    StartReady();
    Call("steam_download_friends_scores", {"many"});
    Step();
    EXPECT_NE(FakeLog().find("DownloadLeaderboardEntries(many, 2, 0, 0)"), std::string::npos);
    const std::vector<std::string> events = Step();
    ASSERT_EQ(events.size(), 1u);
    // The space after 100 keeps a longer number such as 1000 from matching.
    EXPECT_NE(events[0].find("num_entries=100 "), std::string::npos);
}

// A leaderboard Steam does not know: queued downloads end with status -1,
// queued uploads are dropped, and the slot goes.
TEST_F(SteamStats, ALeaderboardThatIsNotFoundEndsItsQueuedRequests)
{
    StartReady();
    Call("steam_upload_score", {"nowhere", 1});
    // This download joins the upload in the queue behind the same find.
    const std::string id = Call("steam_download_scores_around_user", {"nowhere", -1, 1});
    // One step is enough, since a failed find ends the requests without a further library call.
    // Only the download raises an event; the upload goes silently.
    const std::vector<std::string> events = Step();
    EXPECT_EQ(Log(), "Failed to find leaderboard \"nowhere\"\n");
    ASSERT_EQ(events.size(), 1u);
    // Without a leaderboard, the entries and the name are the number 0 and not empty texts.
    EXPECT_EQ(events[0], "69: entries=0 event_type=\"leaderboard_download\" id=" + id +
                             " lb_name=0 num_entries=0 status=-1");
    Call("steam_upload_score", {"nowhere", 1});
    EXPECT_EQ(FakeLog(), "FindLeaderboard(nowhere)\nFindLeaderboard(nowhere)\n") << "a later call finds again";
}

TEST_F(SteamStats, AFindThatFailsInTransitIsRetried)
{
    Set("board.scores", "1:10:1");
    // The find result fails twice, so the first two steps retry and the third finds the
    // leaderboard. The queued upload survives both failures and is then sent.
    Set("io_failure.1104", "2");
    StartReady();
    Call("steam_upload_score", {"scores", 7});
    Step();
    Step();
    Step();
    EXPECT_EQ(Log(), "IO Error finding leaderboard \"scores\" - retrying\nIO Error finding leaderboard \"scores\" - retrying\n"
                     "found leaderboard: scores\nSending queued LB post: scores, 7 \n");
}

TEST_F(SteamStats, LoggedOffOrOverlongNamesUseNoId)
{
    StartReady();
    // 128 characters is one too many; the 127 used further down is the longest name accepted.
    const std::string longName(128, 'x');
    EXPECT_EQ(Call("steam_upload_score", {longName, 1}), "-1");
    EXPECT_EQ(Call("steam_download_scores", {longName, 1, 2}), "-1");
    EXPECT_EQ(Call("steam_create_leaderboard", {longName, 1, 1}), "0");
    EXPECT_EQ(FakeLog(), "") << "refused before any call";
    // Getting id 1 shows that the refused calls above used up none.
    EXPECT_EQ(Call("steam_upload_score", {std::string(127, 'x'), 1}), "1");
    Set("logged_on", "0");
    // This reads the next id without taking it: the same value is expected after the refused
    // calls, and the upload at the end still gets 2.
    const int32_t next = AsyncRequests_NextId();
    Log();
    EXPECT_EQ(Call("steam_upload_score", {"b", 1}), "-1");
    EXPECT_EQ(Call("steam_download_scores", {"b", 1, 2}), "-1");
    EXPECT_EQ(Call("steam_create_leaderboard", {"b", 1, 1}), "0");
    EXPECT_EQ(Log(), "Upload score failed: must be logged on\nDownload scores failed: must be logged on\n"
                     "Create leaderboard failed: must be logged on\n");
    EXPECT_EQ(AsyncRequests_NextId(), next);
    Set("logged_on", "1");
    EXPECT_EQ(Call("steam_upload_score", {"b", 1}), "2");
}

} // namespace StatsTests
