// The built-ins that take file names: the digests of files, found in the
// save area first and never outside it and the game folder, and the player
// launch, which takes the game folder's file first and hands the change to
// the runner; and the machine's identity kept in the user's config folder.
#include "PlatformTestSupport.h"

#include "Host_Process.h"
#include "Option/Option_RunnerState.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace FilesTests {

class PlatformFiles : public PlatformServicesTest {
protected:
    void SetUp() override
    {
        PlatformServicesTest::SetUp();
        m_root = (fs::temp_directory_path() / ("lw-platform-" + std::to_string(getpid()))).string();
        fs::remove_all(m_root);
        for (const char* folder : {"/save", "/game", "/outside"}) fs::create_directories(m_root + folder);
        g_Runner.savePrePend = Save("");
        g_Runner.gameFolder = Game("");
        g_Runner.workingDirectory = Game("");
        s_changes.clear();
        g_platformServiceHooks.requestGameChange = [](const std::string& game, const std::string& save) {
            s_changes.push_back(game + " | " + save);
        };
    }
    void TearDown() override
    {
        g_platformServiceHooks = PlatformServiceHooks{};
        g_Runner.savePrePend.clear();
        g_Runner.gameFolder.clear();
        g_Runner.workingDirectory.clear();
        fs::remove_all(m_root);
        PlatformServicesTest::TearDown();
    }
    std::string Save(const std::string& rest) const { return m_root + "/save/" + rest; }
    std::string Game(const std::string& rest) const { return m_root + "/game/" + rest; }
    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string m_root;
    static inline std::vector<std::string> s_changes;
};

TEST_F(PlatformFiles, DigestsOfFilesReadTheSaveAreaFirst)
{
    Write(Game("both.txt"), "abc");
    Write(Save("both.txt"), "");
    Write(Game("game only.txt"), "abc");
    struct Case {
        const char* name;
        const char* md5;
        const char* sha1;
    };
    const Case cases[] = {
        {"both.txt", "\"d41d8cd98f00b204e9800998ecf8427e\"", "\"da39a3ee5e6b4b0d3255bfef95601890afd80709\""},
        {"game only.txt", "\"900150983cd24fb0d6963f7d28e17f72\"", "\"a9993e364706816aba3e25717850c26c9cd0d89d\""},
        {"missing.txt", "\"\"", "\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("md5_file", {c.name}).answer, c.md5) << c.name;
        EXPECT_EQ(Call("sha1_file", {c.name}).answer, c.sha1) << c.name;
    }
}

// A megabyte of "a": read a block at a time, digested as a whole.
TEST_F(PlatformFiles, DigestsOfAMegabyteFile)
{
    Write(Save("million.bin"), std::string(1000000, 'a'));
    EXPECT_EQ(Call("md5_file", {"million.bin"}).answer, "\"7707d6ae4e027c70eea2a935c2296f21\"");
    EXPECT_EQ(Call("sha1_file", {"million.bin"}).answer, "\"34aa973cd4c4daa4f61eeb2bdbad27316534016f\"");
}

// Names that would leave the two folders are answered as missing files.
TEST_F(PlatformFiles, DigestsNeverReadOutsideTheFolders)
{
    Write(m_root + "/outside/secret.txt", "secret");
    fs::create_symlink(m_root + "/outside/secret.txt", Save("link.txt"));
    for (const std::string& name : {std::string("../outside/secret.txt"), m_root + "/outside/secret.txt",
                                    std::string("link.txt"), std::string("/etc/hostname")}) {
        EXPECT_EQ(Call("md5_file", {name}).answer, "\"\"") << name;
        EXPECT_EQ(Call("sha1_file", {name}).answer, "\"\"") << name;
    }
}

TEST_F(PlatformFiles, APlayerRunTakesTheGameFoldersFileFirst)
{
    Write(Game("both.win"), "game");
    Write(Save("both.win"), "save");
    Write(Save("saved.win"), "save");
    struct Case {
        const char* game;
        std::string change;
    };
    const Case cases[] = {
        {"both.win", Game("both.win") + " | " + Save("second/")},
        {"saved.win", Save("saved.win") + " | " + Save("second/")},
        {"nowhere.win", Save("nowhere.win") + " | " + Save("second/")},
        // A quote in a name stays in the one path it belongs to.
        {"a\" -ext \"b.win", Save("a\" -ext \"b.win") + " | " + Save("second/")},
    };
    for (const Case& c : cases) {
        s_changes.clear();
        EXPECT_EQ(Call("kwg_player_run", {c.game, "second", 0, 0}).answer, "undefined");
        ASSERT_EQ(s_changes.size(), 1u) << c.game;
        EXPECT_EQ(s_changes[0], c.change);
    }
    s_changes.clear();
    Call("kwg_player_run", {"../outside/x.win", "second", 0, 0});
    EXPECT_TRUE(s_changes.empty()) << "a name outside the folders changes nothing";
}

TEST_F(PlatformFiles, ThePlayerKnowsWhetherItRestartedAndHowItWasLaunched)
{
    g_Runner.firstPass = true;
    EXPECT_EQ(Call("kwg_player_restarted").answer, "0");
    g_Runner.firstPass = false;
    EXPECT_EQ(Call("kwg_player_restarted").answer, "1");
    g_Runner.firstPass = true;
    EXPECT_EQ(Call("kwg_player_launch_args").answer, "\"\"");
}


namespace {

// Without an identity from the system, one is made once and kept: two calls
// agree, and no two folders share the same text.
TEST(MachineId, IsMadeAndKeptWhereTheSystemGivesNone)
{
    const std::string root = (fs::temp_directory_path() / ("lw-machine-" + std::to_string(getpid()))).string();
    fs::remove_all(root);
    fs::create_directories(root);
    std::ofstream(root + "/system-id") << "0123456789abcdef0123456789abcdef\n";
    EXPECT_EQ(Host_MachineIdFrom({root + "/missing", root + "/system-id"}, root + "/kept/a"),
              "0123456789abcdef0123456789abcdef");
    EXPECT_FALSE(fs::exists(root + "/kept/a")) << "a system identity is not copied";
    const std::string first = Host_MachineIdFrom({root + "/missing"}, root + "/kept/a");
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(Host_MachineIdFrom({root + "/missing"}, root + "/kept/a"), first);
    EXPECT_NE(Host_MachineIdFrom({root + "/missing"}, root + "/kept/b"), first);
    EXPECT_EQ(Host_MachineIdFrom({root + "/missing"}, ""), "");
    fs::remove_all(root);
}

} // namespace

} // namespace FilesTests
