// Steam cloud files and the older workshop publishing over the fake client
// library: writes, reads and queries of cloud files, a local file sent to
// the cloud, shares, and the publish that shares one or two files first.
#include "SteamTestSupport.h"

#include <fstream>

namespace CloudTests {

// Checks the steam_* cloud and publish functions by calling them by name and comparing two logs:
// Log holds the messages printed on the runner's side, FakeLog the calls that reached the fake
// library. Set scripts the library's answers, before or after the start. Reading a log empties it,
// so each expectation covers only what happened since the last read. Results of shares and
// publishes arrive only with Step, so a test must step once for every link in such a chain.
class SteamCloud : public SteamTest {
protected:
    // One step delivers what the start itself queued. Both logs are then read and dropped, so a
    // test sees only its own traffic.
    void StartLogged()
    {
        Start(480);
        Step();
        Log();
        FakeLog();
    }
};

TEST_F(SteamCloud, FilesAreWrittenReadAndQueried)
{
    // The setting holds a backslash and a 0, which the library turns into one zero byte: a, b,
    // zero, c, d. That is why the size below is 5 while the text read stops at "ab".
    Set("cloud.split.bin", "ab\\0cd");
    Set("cloud.empty.txt", "");
    StartLogged();
    EXPECT_EQ(Call("steam_file_write", {"save.txt", "hello", 5}), "1");
    EXPECT_EQ(FakeLog(), "FileForget(save.txt)\nFileWrite(save.txt, 5)\nSetSyncPlatforms(save.txt, ffffffff)\n");
    // A size past the text and its zero byte is held to them.
    EXPECT_EQ(Call("steam_file_write", {"long.txt", "hi", 1000}), "1");
    // "hi" is 2 characters plus the zero byte, so 1000 comes down to 3.
    EXPECT_NE(FakeLog().find("FileWrite(long.txt, 3)"), std::string::npos);
    EXPECT_EQ(Call("steam_file_read", {"save.txt"}), "\"hello\"");
    EXPECT_EQ(Call("steam_file_read", {"split.bin"}), "\"ab\"");
    // Drops the FileRead lines of the reads above, so the next check concerns the empty file
    // alone.
    FakeLog();
    EXPECT_EQ(Call("steam_file_read", {"empty.txt"}), "\"\"");
    EXPECT_EQ(FakeLog(), "") << "an empty file is not read";
    EXPECT_EQ(Call("steam_file_read", {"missing.txt"}), "\"\"");
    EXPECT_EQ(Log(), "File read failed: file does not exist\n");
    struct Case {
        const char* name;
        std::vector<SteamArg> args;
        const char* answer;
    };
    // The rows depend on their order: the first delete finds save.txt and answers 1, the second
    // finds nothing and answers 0, and the file no longer exists after that.
    const Case cases[] = {
        {"steam_file_exists", {"save.txt"}, "1"},
        {"steam_file_exists", {"nope"}, "0"},
        {"steam_file_persisted", {"save.txt"}, "1"},
        {"steam_file_size", {"split.bin"}, "5"},
        {"steam_get_quota_total", {}, "1000000"},
        {"steam_get_quota_free", {}, "999000"},
        {"steam_is_cloud_enabled_for_app", {}, "1"},
        {"steam_is_cloud_enabled_for_account", {}, "1"},
        {"steam_file_delete", {"save.txt"}, "1"},
        {"steam_file_delete", {"save.txt"}, "0"},
        {"steam_file_exists", {"save.txt"}, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.name, c.args), c.answer) << c.name;
}

TEST_F(SteamCloud, ALocalFileIsSentFromTheSaveAreaFirst)
{
    // both.txt exists in both folders with different text, which shows which one was picked;
    // game.txt exists only in the game folder and shows the fallback.
    std::ofstream(m_root + "/save/both.txt") << "saved";
    std::ofstream(m_root + "/game/both.txt") << "shipped";
    std::ofstream(m_root + "/game/game.txt") << "from the game";
    StartLogged();
    EXPECT_EQ(Call("steam_file_write_file", {"a", "both.txt"}), "1");
    EXPECT_EQ(Call("steam_file_write_file", {"b", "game.txt"}), "1");
    EXPECT_EQ(Call("steam_file_read", {"a"}), "\"saved\"");
    EXPECT_EQ(Call("steam_file_read", {"b"}), "\"from the game\"");
    EXPECT_EQ(Call("steam_file_write_file", {"c", "../outside.txt"}), "0");
    EXPECT_EQ(Log(), "Failed to find local file ../outside.txt\n");
}

TEST_F(SteamCloud, SharesReportTheirOutcome)
{
    Set("cloud.save.txt", "x");
    StartLogged();
    EXPECT_EQ(Call("steam_file_share", {"save.txt"}), "1");
    EXPECT_EQ(Log(), "Uploading save.txt to cloud...\n");
    Step();
    EXPECT_EQ(Log(), "File share success\n");
    EXPECT_EQ(Call("steam_file_share", {"missing.txt"}), "0");
    EXPECT_EQ(Log(), "File share failed: \"missing.txt\" does not exist, must write first\n");
    Set("share_result", "2");
    // The library reads share_result when the share is called, and the I/O failure is set only
    // after this call. So this share ends with error 2 and only the next one with the failure.
    Call("steam_file_share", {"save.txt"});
    Set("io_failure.1307", "1");
    Call("steam_file_share", {"save.txt"});
    Log();
    EXPECT_TRUE(Step().empty()) << "shares raise no event";
    EXPECT_EQ(Log(), "File share failed with error: 2\nFile share failed : IO Failure\n");
    Set("logged_on", "0");
    EXPECT_EQ(Call("steam_file_share", {"save.txt"}), "0");
    EXPECT_EQ(Log(), "File share failed: must be logged on\n");
}

TEST_F(SteamCloud, APublishSharesItsFilesThenPublishes)
{
    Set("cloud.level.dat", "level");
    Set("cloud.shot.png", "png");
    StartLogged();
    EXPECT_EQ(Call("steam_publish_workshop_file", {"level.dat", "", "Level", "A level"}), "1");
    EXPECT_EQ(Call("steam_publish_workshop_file", {"level.dat", "", "Level", "A level"}), "0");
    EXPECT_EQ(Log(), "workshop publish - uploading to cloud...\nWorkshop publish already in progress...\n");
    EXPECT_EQ(FakeLog(), "FileShare(level.dat)\n") << "one file without a preview";
    // The first step delivers the share, whose handling makes the publish call; that call's own
    // result waits for the second step.
    Step();
    EXPECT_EQ(FakeLog(), "PublishWorkshopFile(level.dat, , 480, Level, A level, 0, 0, 0)\n");
    Step();
    EXPECT_EQ(Log(), "File share success\nworkshop publish success\n");

    EXPECT_EQ(Call("steam_publish_workshop_file", {"level.dat", "shot.png", "Level", "Again"}), "1");
    EXPECT_EQ(FakeLog(), "FileShare(level.dat)\nFileShare(shot.png)\n");
    // Read when PublishWorkshopFile is called, which happens inside the next step, so setting it
    // here is early enough.
    Set("publish_result", "15");
    Step();
    Step();
    EXPECT_EQ(Log(), "workshop publish - uploading to cloud...\nFile share success\nFile share success\n"
                     "Error publishing to workshop - error code 15\n");
}

TEST_F(SteamCloud, AFailedShareEndsThePublishAtOnce)
{
    Set("cloud.level.dat", "level");
    Set("cloud.shot.png", "png");
    // A result under a file's name goes before the general share_result, so level.dat still
    // succeeds.
    Set("share_result.shot.png", "9");
    StartLogged();
    EXPECT_EQ(Call("steam_publish_workshop_file", {"level.dat", "shot.png", "Level", "A level"}), "1");
    Step();
    EXPECT_EQ(FakeLog(), "FileShare(level.dat)\nFileShare(shot.png)\n") << "nothing published";
    EXPECT_EQ(Log(), "workshop publish - uploading to cloud...\nFile share success\nFile share failed with error: 9\n");
    Set("share_result.shot.png", "1");
    // An answer of 1 shows that the failed share also ended the publish in progress; otherwise
    // this would be refused like a second publish.
    EXPECT_EQ(Call("steam_publish_workshop_file", {"level.dat", "shot.png", "Level", "A level"}), "1");
}

TEST_F(SteamCloud, APublishNeedsItsFilesAndALoggedOnUser)
{
    Set("cloud.level.dat", "level");
    StartLogged();
    EXPECT_EQ(Call("steam_publish_workshop_file", {"missing.dat", "", "t", "d"}), "0");
    EXPECT_EQ(Call("steam_publish_workshop_file", {"level.dat", "missing.png", "t", "d"}), "0");
    Set("logged_on", "0");
    EXPECT_EQ(Call("steam_publish_workshop_file", {"level.dat", "", "t", "d"}), "0");
    EXPECT_EQ(Log(), "Write file \"missing.dat\" to remote storage first\n"
                     "Write file \"missing.png\" to remote storage first\n"
                     "Workshop publish error - user must be logged on\n");
}

} // namespace CloudTests
