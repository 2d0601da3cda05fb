// The achievement queue and its cache file in the save area, the drain that
// hands posts to a platform service, the achievement built-ins as a machine
// without such a service answers them, and the cloud built-ins with the
// completion that turns a cloud store's answer into the map of event 67.
#include "PlatformTestSupport.h"

#include "IO/IO_Async.h"
#include "Option/Option_RunnerState.h"
#include "PlatformServices/PlatformServices_Achievements.h"
#include "Support/Support_DsPool.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace AchievementsTests {

// Gives the tests a scratch folder that serves as both save area and game folder. The process id
// in its name keeps test processes that run side by side from sharing a cache file.
class Achievements : public PlatformServicesTest {
protected:
    void SetUp() override
    {
        m_root = (fs::temp_directory_path() / ("lw-achievements-" + std::to_string(getpid()))).string();
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        // Registration loads the cache file from the save area, so both paths are set before the
        // base fixture starts. They end in a slash because file names are appended to them
        // directly.
        g_Runner.savePrePend = m_root + "/";
        g_Runner.gameFolder = m_root + "/";
        PlatformServicesTest::SetUp();
    }
    void TearDown() override
    {
        // Availability, the queue and the pending requests are global, so whatever a test leaves
        // in them would reach the next one.
        Achievements_SetAvailable(false);
        AchievementCache_Reset();
        AsyncRequests_Clear();
        PlatformServicesTest::TearDown();
        g_Runner.savePrePend.clear();
        g_Runner.gameFolder.clear();
        // The folder goes last, once nothing is left that might still write into it.
        fs::remove_all(m_root);
    }
    std::string CachePath() const { return m_root + "/" + ACHIEVEMENT_CACHE_NAME; }
    void WriteCache(const std::vector<uint8_t>& bytes) const
    {
        // Opening truncates the file, so a shorter cache fully replaces a longer one from an
        // earlier case. Binary mode keeps the bytes unchanged.
        std::ofstream(CachePath(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> ReadCache() const
    {
        std::ifstream in(CachePath(), std::ios::binary);
        // A missing file reads as an empty vector, so a comparison with expected bytes fails
        // instead of stopping the test.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The queue as "kind:name:value" items.
    static std::string Queue()
    {
        std::string text;
        for (const AchievementCacheEntry& e : AchievementCache_Entries())
            text += std::to_string(e.kind) + ":" + e.name + ":" + std::to_string(e.value) + " ";
        return text;
    }
    // Registration again, which loads the cache file into an empty queue.
    void Register()
    {
        Builtin_FreeAll();
        InitKiwaFunctions();
    }

    std::string m_root;
    // Static, so that the callback given to AsyncRequests_Process can append to it without
    // capturing anything.
    static inline std::vector<std::string> s_events;
};

// The names differ in length, so the entries encode to 10 and 11 bytes and a reader that assumed a
// fixed entry size would be caught.
const std::vector<AchievementCacheEntry> kTwoEntries = {{1, "a", 5}, {2, "bc", 7}};

TEST_F(Achievements, TheCacheFileHoldsKindNameAndValueOfEachEntry)
{
    const std::vector<uint8_t> bytes = AchievementCache_Encode(kTwoEntries);
    // Each entry is a four-byte kind, low byte first, then the name with its terminating zero,
    // then a four-byte value: 4 + 2 + 4 = 10 bytes for the first and 4 + 3 + 4 = 11 for the
    // second.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0, 0, 0, 'a', 0, 5, 0, 0, 0, 2, 0, 0, 0, 'b', 'c', 0, 7, 0, 0, 0}));
    WriteCache(bytes);
    Register();
    EXPECT_EQ(Queue(), "1:a:5 2:bc:7 ");
    EXPECT_EQ(ReadCache(), bytes) << "loading leaves the file as it was";
    // Shutdown rewrites the file from the queue, byte for byte.
    fs::remove(CachePath());
    PlatformServices_Shutdown();
    // The file was deleted just before, so these bytes can only have been written by the shutdown.
    EXPECT_EQ(ReadCache(), bytes);
}

TEST_F(Achievements, ACutShortFileIsReadOnlyToItsEnd)
{
    const std::vector<uint8_t> whole = AchievementCache_Encode(kTwoEntries);
    struct Case {
        size_t length;
        const char* queue;
    };
    // The first entry ends at byte 10. Length 20 cuts the second value, 17 ends right after the
    // second name's zero, 15 falls inside that name and 12 inside the kind, so each of them keeps
    // one entry. At 9 the first value is incomplete and at 3 the first kind is, so nothing is
    // kept.
    const Case cases[] = {
        {21, "1:a:5 2:bc:7 "}, {20, "1:a:5 "}, {17, "1:a:5 "}, {15, "1:a:5 "},
        {12, "1:a:5 "},        {10, "1:a:5 "}, {9, ""},        {3, ""},
    };
    for (const Case& c : cases) {
        WriteCache({whole.begin(), whole.begin() + static_cast<long>(c.length)});
        // The queue must be empty before registration loads the file; otherwise entries from the
        // previous case would still be in it.
        AchievementCache_Reset();
        Register();
        EXPECT_EQ(Queue(), c.queue) << c.length << " bytes";
        // The file is made to match the queue again.
        EXPECT_EQ(ReadCache(), AchievementCache_Encode(AchievementCache_Entries())) << c.length << " bytes";
    }
}

TEST_F(Achievements, TheQueueStopsAt2049Entries)
{
    // Every add rewrites the file; a save folder that cannot be made keeps
    // the thousands of rewrites quick, and the file is written once at the end.
    const std::string saves = g_Runner.savePrePend;
    // An ordinary file stands where the save path expects a folder, so no folder can be created
    // below it and each write fails early.
    std::ofstream(m_root + "/blocked") << "";
    g_Runner.savePrePend = m_root + "/blocked/";
    for (int i = 0; i < 2100; ++i) AchievementCache_Add(1, ("a" + std::to_string(i)).c_str(), uint32_t(i));
    // The real folder has to be back before the explicit save below, which is the write that gets
    // compared.
    g_Runner.savePrePend = saves;
    const auto entries = AchievementCache_Entries();
    ASSERT_EQ(entries.size(), 2049u);
    // Entries a0 to a2048 make 2049, so a full queue refuses new entries and does not push out old
    // ones.
    EXPECT_EQ(entries.back().name, "a2048");
    AchievementCache_Save();
    EXPECT_EQ(ReadCache(), AchievementCache_Encode(entries));
}

TEST_F(Achievements, WithoutAFileOrAnEntryNothingIsWritten)
{
    Register();
    EXPECT_EQ(Queue(), "");
    PlatformServices_Shutdown();
    EXPECT_FALSE(fs::exists(CachePath()));
}

// The queue that drained empty leaves no file behind, so its posts are not
// made again in the next run.
TEST_F(Achievements, ADrainedQueueRemovesTheFile)
{
    AchievementCache_Add(1, "first", 1);
    ASSERT_TRUE(fs::exists(CachePath()));
    Achievements_SetAvailable(true);
    // A post spans two calls: this one starts it for the entry at the head, and the next one acts
    // on the result reported in between.
    AchievementCache_Process(); // posting
    Achievements_ReportPost(true);
    AchievementCache_Process(); // posted: removed
    EXPECT_EQ(Queue(), "");
    EXPECT_FALSE(fs::exists(CachePath()));
    PlatformServices_Shutdown();
    // Shutdown writes the queue out, so this second check shows that an empty queue does not bring
    // the file back.
    EXPECT_FALSE(fs::exists(CachePath()));
}

TEST_F(Achievements, WhileUnavailableTheDrainLeavesTheQueue)
{
    WriteCache(AchievementCache_Encode(kTwoEntries));
    Register();
    EXPECT_EQ(Call("achievement_available").answer, "0");
    for (int i = 0; i < 5; ++i) PlatformServices_Step();
    EXPECT_EQ(Queue(), "1:a:5 2:bc:7 ");
}

// Follows one failure through the drain: the entry moves behind the others, the drain pauses, and
// then the new head gets its turn. A failing entry therefore cannot block those queued after it.
TEST_F(Achievements, AFailedPostGoesToTheEndAndWaits600Steps)
{
    AchievementCache_Add(1, "first", 1);
    AchievementCache_Add(1, "second", 2);
    Achievements_SetAvailable(true);
    AchievementCache_Process();
    Achievements_ReportPost(false);
    AchievementCache_Process(); // failed: moved to the tail
    EXPECT_EQ(Queue(), "1:second:2 1:first:1 ");
    // The new order is written to the file as well, so a restart would load the failed entry at
    // the tail.
    EXPECT_EQ(ReadCache(), AchievementCache_Encode(AchievementCache_Entries()));
    // The last of these 601 calls merely returns the drain to idle; it starts no post.
    for (int i = 0; i < 601; ++i) AchievementCache_Process(); // 600 counted down, then idle
    // This report arrives while no post is under way, so it must not be credited to "second". That
    // entry leaves the queue only after a report made once its post has begun.
    Achievements_ReportPost(true);
    AchievementCache_Process();
    EXPECT_EQ(Queue(), "1:second:2 1:first:1 ") << "nothing was being posted yet";
    AchievementCache_Process(); // posting "second"
    Achievements_ReportPost(true);
    AchievementCache_Process();
    EXPECT_EQ(Queue(), "1:first:1 ");
}

TEST_F(Achievements, AnEntryOfAnUnknownKindIsDroppedAndTheNextPostsOnThe602ndStep)
{
    // Kind 7 has no way to be posted. Left in place it would hold the head of the queue for good,
    // so the drain discards it without waiting for a report.
    AchievementCache_Add(7, "odd", 0);
    AchievementCache_Add(1, "next", 0);
    Achievements_SetAvailable(true);
    AchievementCache_Process(); // dropped
    EXPECT_EQ(Queue(), "1:next:0 ");
    // Dropping an entry costs the same pause as a failed post: 600 calls of countdown and one back
    // to idle, so "next" cannot start before call 602.
    for (int step = 1; step <= 601; ++step) AchievementCache_Process();
    Achievements_ReportPost(true);
    AchievementCache_Process(); // step 602: the post starts
    Achievements_ReportPost(true);
    // Call 603 sees the report made after the post began and removes the entry.
    AchievementCache_Process();
    EXPECT_EQ(Queue(), "");
}

TEST_F(Achievements, TheAchievementBuiltinsAnswerAsAMachineWithoutTheService)
{
    struct Case {
        const char* name;
        std::vector<PlatformArg> args;
        const char* answer;
        const char* error;
    };
    // Answers are compared as text: a number is bare, a string carries its quotes, and undefined
    // is spelled out. Calls refused for their arguments still answer 0, so the error text is what
    // tells them apart from accepted calls.
    const Case cases[] = {
        {"achievement_post", {"a", 1}, "0", ""},
        {"achievement_post", {"a"}, "0", "Illegal argument count"},
        {"achievement_post", {1, 1}, "0", "Illegal argument type"},
        {"achievement_post", {"a", "b"}, "0", "Illegal argument type"},
        {"Kiwa_PostAchievement", {"a", 1}, "0", ""},
        {"achievement_increment", {"a", 1, 2}, "0", "Illegal argument count"},
        {"achievement_post_score", {"board", 100}, "0", ""},
        {"Kiwa_PostScore", {5, 100}, "0", "Illegal argument type"},
        {"achievement_available", {}, "0", ""},
        {"Kiwa_AchievementsAvailable", {}, "0", ""},
        {"achievement_login", {}, "undefined", ""},
        {"achievement_logout", {}, "undefined", ""},
        {"achievement_get_info", {"a"}, "0", ""},
        {"achievement_load_leaderboard", {"b", 0, 10, 0}, "0", ""},
        {"achievement_load_progress", {}, "0", ""},
        {"achievement_send_challenge", {"a", "b", 1, 2, 3}, "0", ""},
        {"achievement_show_achievements", {}, "undefined", ""},
        {"achievement_show", {1, 2}, "undefined", ""},
        {"achievement_get_pic", {"a"}, "undefined", ""},
        {"openfeint_accept_challenge", {}, "\"\"", ""},
        {"Kiwa_OF_IsOnline", {}, "0", ""},
        {"achievement_login_status", {}, "0", ""},
        {"openfeint_send_result", {1, 2}, "undefined", ""},
    };
    for (const Case& c : cases) {
        const PlatformCall call = Call(c.name, c.args);
        EXPECT_EQ(call.answer, c.answer) << c.name;
        // An error must appear exactly when the row names one. The search below could not check
        // that alone, because an empty text is found in any string.
        EXPECT_EQ(call.error.empty(), *c.error == 0) << c.name;
        EXPECT_NE(call.error.find(c.error), std::string::npos) << c.name;
    }
    EXPECT_EQ(Queue(), "") << "posts never touch the queue";
    // Tested apart from the table because this call also prints a line to the output, which is
    // checked next.
    EXPECT_EQ(Call("achievement_event", {"e"}).answer, "0");
    EXPECT_EQ(m_output.Take(), "Calling F_Kiwa_AchievementEvent\n");
}

TEST_F(Achievements, CloudSavesAnswerTheNextRequestIdAndCheckTheirArguments)
{
    // Gives the "notes.txt" row a file that exists in the game folder, so the other two file rows
    // fail because of their paths.
    std::ofstream(m_root + "/notes.txt") << "notes";
    struct Case {
        const char* name;
        std::vector<PlatformArg> args;
        bool request; // answers the next request id, else 0
        const char* error;
        std::string log;
    };
    const Case cases[] = {
        {"cloud_string_save", {"data", 5}, true, "", ""},
        {"cloud_string_save", {1, 2}, false, "Illegal argument type", ""},
        {"cloud_string_save", {"data"}, false, "Illegal argument count", ""},
        {"cloud_file_save", {"notes.txt", "my notes"}, true, "", ""},
        {"cloud_file_save", {"missing.txt", "x"}, false, "", "ERROR!!! :: Failed to open file: missing.txt\n"},
        {"cloud_file_save", {"../outside.txt", "x"}, false, "", "ERROR!!! :: Failed to open file: ../outside.txt\n"},
        {"cloud_synchronise", {}, true, "", ""},
    };
    for (const Case& c : cases) {
        // Reading the next id does not use it up, so it can be noted before the call and compared
        // afterwards.
        const int32_t next = AsyncRequests_NextId();
        const PlatformCall call = Call(c.name, c.args);
        EXPECT_EQ(call.answer, c.request ? std::to_string(next) : "0") << c.name;
        // An accepted call uses one id. A refused call, whether for its arguments or an unreadable
        // file, must leave the counter where it was.
        EXPECT_EQ(AsyncRequests_NextId(), c.request ? next + 1 : next) << c.name;
        EXPECT_EQ(call.error.empty(), *c.error == 0) << c.name;
        EXPECT_NE(call.error.find(c.error), std::string::npos) << c.name;
        EXPECT_EQ(call.log, c.log) << c.name;
    }
}

// Without a cloud service each request ends, at the next asynchronous
// phase, with an event 67 that carries the answered id and the failure.
TEST_F(Achievements, EachCloudRequestEndsWithAnEventThatReportsNoService)
{
    const std::string first = Call("cloud_string_save", {"data", "description"}).answer;
    const std::string second = Call("cloud_synchronise").answer;
    EXPECT_EQ(std::stoi(second), std::stoi(first) + 1);
    s_events.clear();
    // The callback runs once for each finished request. The map belongs to the event being
    // delivered, so its values are turned into text here and the map itself is not kept.
    AsyncRequests_Process([](int32_t event) {
        std::string text = std::to_string(event) + ":";
        CDS_Map* map = DsMap_Get(AsyncRequests_AsyncLoad());
        for (const char* key : {"id", "status", "errorString", "resultString", "description"}) {
            RValue k;
            ValueMakeString(k, key);
            text += std::string(" ") + key + "=" + Text(map->Find(k)->value);
            ValueFree(k);
        }
        s_events.push_back(text);
    });
    // Both requests fail alike and differ only in their id. Strings that do not apply to the
    // result show up as the number 0, not as missing keys.
    const std::string failure = std::string(" status=-1 errorString=\"") + CLOUD_UNAVAILABLE_TEXT +
                                "\" resultString=0 description=0";
    EXPECT_EQ(s_events, (std::vector<std::string>{"67: id=" + first + failure, "67: id=" + second + failure}));
}

// The map of event 67 by the result's status.
TEST_F(Achievements, ACloudResultBecomesTheMapOfEvent67)
{
    struct Case {
        int32_t status;
        std::string data;
        const char* keys; // errorString, resultString, description
    };
    // With status 0 the data splits at its zero byte: "first" becomes the description and "second"
    // the result. Without a zero byte all of it is the description and the result is empty. A
    // negative status puts the data in errorString, and a positive one puts it whole in
    // resultString. The length 12 is given explicitly (5 + 1 + 6), since building from the literal
    // alone would stop at the zero.
    const Case cases[] = {
        {0, std::string("first\0second", 12), "0|\"second\"|\"first\""},
        {-2, "failed", "\"failed\"|0|0"},
        {1, "stored", "0|\"stored\"|0"},
        {0, "only", "0|\"\"|\"only\""},
    };
    for (const Case& c : cases) {
        int32_t index = -1;
        // The return value is the event number to raise, and the map's index comes back through
        // the last argument. The leading 12 is the request id, looked up again below.
        EXPECT_EQ(Cloud_OnResult(12, c.status, reinterpret_cast<const uint8_t*>(c.data.data()),
                                 static_cast<int32_t>(c.data.size()), &index),
                  67);
        CDS_Map* map = DsMap_Get(index);
        ASSERT_NE(map, nullptr);
        std::string keys;
        for (const char* key : {"errorString", "resultString", "description"}) {
            RValue k;
            ValueMakeString(k, key);
            const DsMapEntry* entry = map->Find(k);
            // Freed before the assertion, which leaves the test at once when it fails. The entry
            // lives in the map and does not depend on this key.
            ValueFree(k);
            ASSERT_NE(entry, nullptr) << key;
            keys += (keys.empty() ? "" : "|") + Text(entry->value);
        }
        EXPECT_EQ(keys, c.keys) << c.status;
        RValue k;
        ValueMakeString(k, "id");
        EXPECT_EQ(Text(map->Find(k)->value), "12");
        ValueFree(k);
        // The map is left to the caller, so each case destroys its own.
        g_DsMapPool.Destroy(index);
    }
}

} // namespace AchievementsTests
