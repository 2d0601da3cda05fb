// Workshop items and queries over the fake client library: the events of
// the asynchronous calls with their 64-bit ids, the item setters, the
// folders of installed items made readable (whole components, never a
// relative path or ".."), downloads kept in the save area, and query
// results as lists of item maps.
#include "SteamTestSupport.h"

#include "Support/Support_PathWhitelist.h"

#include <fstream>

namespace WorkshopTests {

// Fixture for the tests below. Set prepares what the fake library will answer, Call runs a
// built-in by name and gives its answer as text, and Step returns the events raised since. Reading
// Log or FakeLog also empties it, so each comparison covers just what was written after the
// previous read.
class SteamWorkshop : public SteamTest {
protected:
    // Starts as app 480 and discards the startup events and both logs, so a test's first
    // comparison sees its own calls alone. A test that checks what startup itself writes has to
    // call Start directly.
    void StartLogged()
    {
        Start(480);
        Step();
        Log();
        FakeLog();
    }
    // Asks the read whitelist about a path by name alone; the file need not exist.
    static bool Readable(const std::string& path) { return Whitelist_Matches(PathWhitelist_Read, path); }
};

TEST_F(SteamWorkshop, ItemCallsAnswerThroughTheirEvents)
{
    StartLogged();
    // The answer of an asynchronous call is the id its event will carry. It is kept as text so
    // that it can be pasted into the expected event lines.
    const std::string create = Call("steam_ugc_create_item", {480, 0});
    // 0x200000001 is 8589934593, above the 32-bit range. If the id were narrowed anywhere on the
    // way, the library would be handed 1 instead.
    const std::string submit = Call("steam_ugc_submit_item_update", {SteamArg::Int64(0x200000001LL), "notes"});
    const std::string subscribe = Call("steam_ugc_subscribe_item", {SteamArg::Int64(0x100000005LL)});
    const std::string unsubscribe = Call("steam_ugc_unsubscribe_item", {SteamArg::Int64(6)});
    // The library is called at once, before any Step; only the answers wait for the next one.
    EXPECT_EQ(FakeLog(), "CreateItem(480, 0)\nSubmitItemUpdate(8589934593, notes)\nSubscribeItem(4294967301)\n"
                         "UnsubscribeItem(6)\n");
    const std::vector<std::string> events = Step();
    // The events come in the order of the calls, and the keys of each map are listed
    // alphabetically. The update event carries no published_file_id, unlike the other three.
    const std::vector<std::string> expected = {
        "69: event_type=\"ugc_create_item\" id=" + create +
            " legal_agreement_required=1 published_file_id=i64 4886718345 result=1",
        "69: event_type=\"ugc_update_item\" id=" + submit + " legal_agreement_required=0 result=1",
        "69: event_type=\"ugc_subscribe_item\" id=" + subscribe + " published_file_id=i64 4294967301 result=1",
        "69: event_type=\"ugc_unsubscribe_item\" id=" + unsubscribe + " published_file_id=i64 6 result=1",
    };
    EXPECT_EQ(events, expected);
    // Starting an update is not asynchronous: the 64-bit update handle, 0x200000007 here, is the
    // direct answer and no event follows from it in this test.
    EXPECT_EQ(Call("steam_ugc_start_item_update", {480, SteamArg::Int64(7)}), "i64 8589934599");
}

TEST_F(SteamWorkshop, AnAnswerLostInTransitGivesResultZero)
{
    // Makes the transfer of the answer fail, rather than the library answer with an error code.
    Set("io_failure.3403", "1");
    StartLogged();
    const std::string id = Call("steam_ugc_create_item", {480, 0});
    const std::vector<std::string> events = Step();
    // The event must still arrive, or a game waiting for this id would wait forever. The assertion
    // also stops the test before events[0] is read from an empty list.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find(" result=0"), std::string::npos) << events[0];
}

TEST_F(SteamWorkshop, ItemSettersReportWhatTheLibraryAccepts)
{
    // The content folder is created under save and the preview file under game, so the two lookups
    // below succeed in different areas. Both must exist before the setters run, because a setter
    // that finds nothing answers 0.
    std::filesystem::create_directories(m_root + "/save/content");
    std::ofstream(m_root + "/game/preview.png") << "png";
    StartLogged();
    const SteamArg update = SteamArg::Int64(0x200000007LL);
    struct Case {
        const char* name;
        std::vector<SteamArg> args;
        const char* answer;
        std::string log;
    };
    // The first three setters write nothing to the log. Content and preview log the full path they
    // found and then the library's result; with a missing name they log an error and answer 0,
    // with no result line.
    const Case cases[] = {
        {"steam_ugc_set_item_title", {update, "Title"}, "1", ""},
        {"steam_ugc_set_item_description", {update, "About"}, "1", ""},
        {"steam_ugc_set_item_visibility", {update, 2}, "1", ""},
        {"steam_ugc_set_item_content", {update, "content"}, "1",
         "Found content directory: " + m_root + "/save/content\nSetItemContent result=1\n"},
        {"steam_ugc_set_item_content", {update, "missing"}, "0", "ERROR:failed to find content directory missing\n"},
        {"steam_ugc_set_item_preview", {update, "preview.png"}, "1",
         "found preview file: " + m_root + "/game/preview.png\nSetItemPreview result=1\n"},
        {"steam_ugc_set_item_preview", {update, "none.png"}, "0", "ERROR:failed to find preview file none.png\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.name, c.args), c.answer) << c.name;
        EXPECT_EQ(Log(), c.log) << c.name;
    }
    // The refusal is set after startup and still takes effect on the next call. The same arguments
    // were accepted in the loop, so the 0 can only come from the library.
    Set("refuse.SetItemTitle", "1");
    EXPECT_EQ(Call("steam_ugc_set_item_title", {update, "Title"}), "0");
}

TEST_F(SteamWorkshop, TagsAreTheStringsOfTheArraysFirstRow)
{
    StartLogged();
    int id = -1;
    ASSERT_TRUE(Builtin_Find("steam_ugc_set_item_tags", &id));
    // Builds the array argument by hand and calls the routine by its index. The elements are
    // released inside the loop, so a caller must make its values again before passing them a
    // second time. The array itself is freed only after the call has read it.
    auto callWith = [id](std::vector<RValue> elements) {
        RValue args[2];
        ValueMakeInt64(args[0], 5);
        ValueMakeUndefined(args[1]);
        for (size_t i = 0; i < elements.size(); ++i) {
            ArraySetElement(args[1], elements[i], int32_t(i));
            ValueFree(elements[i]);
        }
        RValue result;
        ValueMakeUndefined(result);
        Builtin_Call(id, result, nullptr, nullptr, 2, args);
        ValueFree(args[1]);
        return Text(result);
    };
    RValue one, a, b;
    ValueMakeReal(one, 1);
    ValueMakeString(a, "a");
    ValueMakeString(b, "b");
    // The leading number is skipped instead of ending the list or being turned into text, so the
    // library receives a,b.
    EXPECT_EQ(callWith({one, a, b}), "1");
    EXPECT_EQ(FakeLog(), "SetItemTags(a,b)\n");
    ValueMakeReal(one, 1);
    RValue two;
    ValueMakeReal(two, 2);
    EXPECT_EQ(callWith({one, two}), "0");
    EXPECT_EQ(FakeLog(), "") << "no tags, no call";
    EXPECT_EQ(Call("steam_ugc_set_item_tags", {5, "not an array"}), "0");
}

TEST_F(SteamWorkshop, ProgressAndUpdateInformationFillTheGivenMaps)
{
    // Three of the state bits are set for item 9, so the map below must show exactly three flags
    // as 1. Item 10 gets no state.
    Set("item_state.9", std::to_string(STEAM_ITEM_INSTALLED | STEAM_ITEM_NEEDS_UPDATE | STEAM_ITEM_DOWNLOAD_PENDING));
    StartLogged();
    // Without a valid map the routine still answers 1; the progress is simply not stored.
    EXPECT_EQ(Call("steam_ugc_get_item_update_progress", {SteamArg::Int64(1), -1}), "1");
    // The stale key shows that the map is emptied before it is filled: it is gone from the text
    // below. The byte counts exceed 32 bits as well.
    const int32_t map = CreateDsMap({{"stale", 1, nullptr}});
    EXPECT_EQ(Call("steam_ugc_get_item_update_progress", {SteamArg::Int64(1), map}), "1");
    EXPECT_EQ(MapText(map), "bytes_processed=5000000000 bytes_total=6000000000 status_code=3 "
                            "status_string=\"UploadingContent\"");
    EXPECT_EQ(Call("steam_ugc_get_item_update_info", {SteamArg::Int64(9), map}), "1");
    EXPECT_EQ(MapText(map), "bytes_downloaded=10 bytes_total=20 is_download_pending=1 is_downloading=0 is_installed=1 "
                            "is_legacy=0 needs_update=1");
    // An item without a state answers 0 and still empties the map, so the values of item 9 do not
    // linger as if they belonged to item 10.
    EXPECT_EQ(Call("steam_ugc_get_item_update_info", {SteamArg::Int64(10), map}), "0");
    EXPECT_EQ(MapText(map), "");
    g_DsMapPool.Destroy(map);
}

TEST_F(SteamWorkshop, InstalledItemsFoldersBecomeReadable)
{
    const std::string items = m_root + "/items";
    // These settings must come before Start, because the subscribed items' folders are whitelisted
    // during startup.
    Set("subscribed", "1,2,3,4");
    Set("item_folder.1", items + "/one");
    // A legacy item's folder names a file. Its parent directory, items/legacy, is what gets
    // whitelisted, which also makes the file itself readable.
    Set("item_folder.2", items + "/legacy/two.bin");
    Set("item_state.2", std::to_string(STEAM_ITEM_LEGACY | STEAM_ITEM_INSTALLED));
    Set("item_folder.3", items + "/../elsewhere");
    Set("item_folder.4", "relative/four");
    // Start is used without StartLogged, which would discard the log lines checked next.
    Start(480);
    const std::string log = Log();
    EXPECT_NE(log.find("Found 4 subscribed items\n"
                       "Adding Workshop Item to whitelist: " + items + "/one\n"
                       "Adding Workshop Item to whitelist: " + items + "/legacy\n"
                       "Workshop item folder refused: " + items + "/../elsewhere\n"
                       "Workshop item folder refused: relative/four\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(Readable(items + "/one/map.txt"));
    EXPECT_FALSE(Readable(items + "/one-more/map.txt")) << "whole components only";
    EXPECT_TRUE(Readable(items + "/legacy/two.bin"));
    // items/../elsewhere would resolve to this directory. It stays unreadable because the path was
    // refused as it stood, not resolved and then added.
    EXPECT_FALSE(Readable(m_root + "/elsewhere/x"));

    // Asking again adds nothing twice.
    const int32_t map = CreateDsMap({});
    EXPECT_EQ(Call("steam_ugc_get_item_install_info", {SteamArg::Int64(1), map}), "1");
    EXPECT_EQ(MapText(map), "folder=\"" + items + "/one\" legacy_item=0 size_on_disk=4096");
    EXPECT_EQ(Call("steam_ugc_get_item_install_info", {SteamArg::Int64(2), map}), "1");
    EXPECT_EQ(MapText(map), "folder=\"" + items + "/legacy/two.bin\" legacy_item=1 size_on_disk=4096");
    EXPECT_EQ(Log(), "");
    // Item 8 has no folder, so the answer is 0 and the map loses what item 2 left in it.
    EXPECT_EQ(Call("steam_ugc_get_item_install_info", {SteamArg::Int64(8), map}), "0");
    EXPECT_EQ(MapText(map), "");
    g_DsMapPool.Destroy(map);

    const int32_t list = g_DsListPool.Store(new CDS_List());
    EXPECT_EQ(Call("steam_ugc_num_subscribed_items"), "4");
    EXPECT_EQ(Call("steam_ugc_get_subscribed_items", {list}), "4");
    // The elements are 64-bit values in the order of subscription; index 3 holds the fourth item.
    EXPECT_EQ(Text(*g_DsListPool.Get(list)->GetItem(3)), "i64 4");
    EXPECT_EQ(Call("steam_ugc_get_subscribed_items", {-1}), "0");
    g_DsListPool.Destroy(list);
}

TEST_F(SteamWorkshop, CallbacksOfThisGameRaiseEvents)
{
    const std::string items = m_root + "/installed";
    Set("item_folder.21", items);
    StartLogged();
    // The first event names app 481 and must leave no trace, neither an event nor a log line. In
    // the two subscription structures the item comes first and the app second; ItemInstalled_t has
    // them the other way round.
    Raise(STEAM_CALLBACK_ITEM_SUBSCRIBED, RemoteStoragePublishedFileSubscribed_t{20, 481});
    Raise(STEAM_CALLBACK_ITEM_SUBSCRIBED, RemoteStoragePublishedFileSubscribed_t{0x100000014ULL, 480});
    Raise(STEAM_CALLBACK_ITEM_UNSUBSCRIBED, RemoteStoragePublishedFileUnsubscribed_t{20, 480});
    Raise(STEAM_CALLBACK_ITEM_INSTALLED, ItemInstalled_t{480, 21});
    const std::vector<std::string> events = Step();
    const std::vector<std::string> expected = {
        "69: event_type=\"ugc_item_subscribed\" published_file_id=i64 4294967316",
        "69: event_type=\"ugc_item_unsubscribed\" published_file_id=i64 20",
        "69: event_type=\"ugc_item_installed\" published_file_id=i64 21",
    };
    EXPECT_EQ(events, expected);
    // The log lines show less than the events do. Item 0x100000014 appears as 20, its low 32 bits,
    // while the event has the whole 4294967316. The installed item 21 is written in hexadecimal,
    // as 15.
    EXPECT_EQ(Log(), "Steam UGC - an item was subscribed (20)\nSteam UGC - an item was unsubscribed (20)\n"
                     "SteamUGC - an item was installed (15)\nAdding Workshop Item to whitelist: " + items + "\n");
}

TEST_F(SteamWorkshop, DownloadsStayInTheSaveArea)
{
    StartLogged();
    const std::string id = Call("steam_ugc_download", {SteamArg::Int64(0x300000001LL), "mods/level.dat"});
    // The library gets the full path under save, but the event's dest_filename repeats the name as
    // the game gave it.
    EXPECT_EQ(FakeLog(), "UGCDownloadToLocation(12884901889, " + m_root + "/save/mods/level.dat, 0)\n");
    const std::vector<std::string> events = Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "69: dest_filename=\"mods/level.dat\" event_type=\"ugc_download\" id=" + id +
                             " original_filename=\"original.dat\" result=1 ugc_handle=i64 12884901889");
    // A leading "..", an absolute path, and a path that enters a folder and then climbs out past
    // the start: each answers -1 before the library is called.
    for (const char* name : {"../outside.dat", "/etc/passwd", "a/../../b"}) {
        EXPECT_EQ(Call("steam_ugc_download", {SteamArg::Int64(1), name}), "-1") << name;
        EXPECT_EQ(FakeLog(), "") << name;
    }
}

TEST_F(SteamWorkshop, QueriesArePassedThroughAndSent)
{
    StartLogged();
    // The short forms fill in what the caller leaves out: the user's account 22202, then 0 and 480
    // for the two apps. The _ex forms take these from the arguments after the page, yet the page
    // is passed to the library last: 1, 2, 3, 4, 77, 5, 6 becomes 77, 1, 2, 3, 5, 6, 4.
    EXPECT_EQ(Call("steam_ugc_create_query_user", {1, 2, 3, 4}), "i64 4294967297");
    EXPECT_EQ(Call("steam_ugc_create_query_user_ex", {1, 2, 3, 4, 77, 5, 6}), "i64 4294967297");
    EXPECT_EQ(Call("steam_ugc_create_query_all", {7, 8, 9}), "i64 4294967298");
    EXPECT_EQ(Call("steam_ugc_create_query_all_ex", {7, 8, 9, 10, 11}), "i64 4294967298");
    EXPECT_EQ(FakeLog(), "CreateQueryUserUGCRequest(22202, 1, 2, 3, 0, 480, 4)\n"
                         "CreateQueryUserUGCRequest(77, 1, 2, 3, 5, 6, 4)\n"
                         "CreateQueryAllUGCRequest(7, 8, 0, 480, 9)\nCreateQueryAllUGCRequest(7, 8, 10, 11, 9)\n");
    const SteamArg query = SteamArg::Int64(4294967297LL);
    struct Case {
        const char* name;
        SteamArg value;
        const char* call;
    };
    // Values pass through unchanged except for flags, where any nonzero number becomes 1, as the 3
    // given to return_total_only shows.
    const Case cases[] = {
        {"steam_ugc_query_set_cloud_filename_filter", "f.txt", "SetCloudFileNameFilter(f.txt)"},
        {"steam_ugc_query_set_match_any_tag", 1, "SetMatchAnyTag(1)"},
        {"steam_ugc_query_set_search_text", "rocks", "SetSearchText(rocks)"},
        {"steam_ugc_query_set_ranked_by_trend_days", 7, "SetRankedByTrendDays(7)"},
        {"steam_ugc_query_add_required_tag", "maps", "AddRequiredTag(maps)"},
        {"steam_ugc_query_add_excluded_tag", "old", "AddExcludedTag(old)"},
        {"steam_ugc_query_set_return_long_description", 0, "SetReturnLongDescription(0)"},
        {"steam_ugc_query_set_return_total_only", 3, "SetReturnTotalOnly(1)"},
        {"steam_ugc_query_set_allow_cached_response", 60, "SetAllowCachedResponse(60)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(c.name, {query, c.value}), "1") << c.name;
        EXPECT_EQ(FakeLog(), std::string(c.call) + "\n");
    }
    Set("refuse.SetSearchText", "1");
    EXPECT_EQ(Call("steam_ugc_query_set_search_text", {query, "x"}), "0");
}

// Item maps have the 27 keys of an item's details.
const char* const kItemKeys =
    "accepted_for_use=1 account_id_owner=22202 banned=0 consumer_app_id=480 creator_app_id=480 "
    "description=\"About item %d\" file_size=1234 file_type=0 filename=\"item.dat\" handle_file=i64 %lld "
    "handle_preview_file=i64 %lld num_children=0 preview_file_size=56 published_file_id=i64 %d result=1 "
    "score=0.75 steam_id_owner=i64 76561197960287930 tags=\"maps,fun\" tags_truncated=0 time_added_to_user_list=3000 "
    "time_created=1000 time_updated=2000 title=\"Item %d\" url=\"https://example.org/item\" visibility=0 votes_down=1 "
    "votes_up=7";

// Fills the template for one item. The arguments must follow the order of its placeholders:
// description, the two 64-bit handles, published id, title. For item 10 the file handle is
// 0x300000000 + 10 = 12884901898.
std::string ItemKeys(int item)
{
    char text[1024];
    std::snprintf(text, sizeof text, kItemKeys, item, 0x300000000LL + item, 0x400000000LL + item, item, item);
    return text;
}

TEST_F(SteamWorkshop, AQueryListsTheResultsThatCanBeRead)
{
    Set("query_results", "3");
    // Makes the result at index 1 unreadable. The results are items 10, 11 and 12, so item 11 is
    // left out of the list while num_results still says 3.
    Set("query_unreadable", "1");
    StartLogged();
    const std::string id = Call("steam_ugc_send_query", {SteamArg::Int64(4294967297LL)});
    const std::vector<std::string> events = Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "69: cached_data=0 event_type=\"ugc_query\" id=" + id + " num_results=3 result=1 results_list=[{" +
                             ItemKeys(10) + "}{" + ItemKeys(12) + "}] total_matching=3 ugc_query_handle=i64 4294967297");
    // The query is released once its results have been read, so a game must create a new one for
    // each send.
    EXPECT_EQ(FakeLog(), "SendQueryUGCRequest(4294967297)\nReleaseQueryUGCRequest(4294967297)\n");
    const std::string keys = ItemKeys(10);
    // None of the values contains an equals sign, so counting them counts the keys.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), '='), 27);
}

TEST_F(SteamWorkshop, AQueryWithoutResultsHasNoList)
{
    Set("query_results", "0");
    // The total is set apart from the number of results: total_matching can be 5 when this answer
    // holds none.
    Set("query_total", "5");
    StartLogged();
    const std::string id = Call("steam_ugc_send_query", {SteamArg::Int64(2)});
    const std::vector<std::string> events = Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "69: cached_data=0 event_type=\"ugc_query\" id=" + id +
                             " num_results=0 result=1 total_matching=5 ugc_query_handle=i64 2");
    // The handle is released even when there was nothing to read; otherwise empty queries would
    // pile up in the library.
    EXPECT_NE(FakeLog().find("ReleaseQueryUGCRequest(2)"), std::string::npos);
}

TEST_F(SteamWorkshop, ItemDetailsFromTheCache)
{
    Set("details_cached", "1");
    StartLogged();
    const std::string id = Call("steam_ugc_request_item_details", {SteamArg::Int64(42), 60});
    const std::vector<std::string> events = Step();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("cached_data=1 "), std::string::npos) << events[0];
    EXPECT_NE(events[0].find("event_type=\"ugc_item_details\" "), std::string::npos) << events[0];
    // The spaces around the id matter: the first keeps published_file_id from matching, the last
    // keeps an id such as 1 from matching 12.
    EXPECT_NE(events[0].find(" id=" + id + " "), std::string::npos) << events[0];
    EXPECT_NE(events[0].find("published_file_id=i64 42 result=1 score=0.75"), std::string::npos) << events[0];
    // Any result other than 1 would do here. The event is still raised for item 43, but without
    // the item's details, for which the missing title serves as the sign.
    Set("details_result", "9");
    Call("steam_ugc_request_item_details", {SteamArg::Int64(43), 60});
    const std::vector<std::string> failed = Step();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].find("title="), std::string::npos) << "no details without result 1";
}

} // namespace WorkshopTests
