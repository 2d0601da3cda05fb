// The entry's own services: game change, '@' file unpacking, folders, the
// checked built-ins.
#include "RunnerTestSupport.h"

#include "Code/Code_Function.h"
#include "Function/Function_Data_Structures.h"
#include "Host_Folders.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_LoadGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace EntryTests {

// Runs the entry's services in this process and checks what they leave in the runner's globals and
// on disk. Each test first fills g_Runner, g_GameHeader, the environment or a scratch folder, then
// calls the service and reads the outcome back from those same places. The globals are shared by
// all the tests, so SetUp resets them before each one; within a test, flags and the save prefix
// are cleared by hand between steps so that each check sees only the latest call.
class EntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRunnerState();
        g_headless = true;
    }
};

TEST_F(EntryTest, GameChangeCarriesPathsAsSeparateArguments)
{
    // Quotes and blanks in a path stay inside its own argument.
    g_Runner.firstGamePath = "/games/first \"one\".win";
    // The blank-separated -debug inside the path would turn on debug mode if the arguments were
    // ever joined and split again; the debugMode check below relies on this.
    Runner_RequestGameChange("/saves/next -debug \".win", "/saves/next/");
    Runner_GameChange();
    EXPECT_TRUE(g_Runner.restart);
    EXPECT_TRUE(g_Runner.launchReturn);
    // The path after -exit is the first game's, which the second Runner_GameChange goes back to.
    EXPECT_EQ(g_Runner.arguments,
              (std::vector<std::string>{"-game", "/saves/next -debug \".win", "-exit", "/games/first \"one\".win"}));
    EXPECT_EQ(g_Runner.savePrePend, "/saves/next/");
    EXPECT_FALSE(g_Runner.changePending);

    // The next pass returns to the first game with an empty save prefix.
    std::string path;
    Runner_ParseCommandLine(g_Runner.arguments, path);
    EXPECT_EQ(path, "/saves/next -debug \".win");
    EXPECT_FALSE(g_RunnerOptions.debugMode);
    g_Runner.restart = false;
    // A name is set so that its clearing by the return can be seen.
    g_GameHeader.gameName = "next";
    // No request is pending now: launchReturn alone causes this change, and the new arguments
    // carry no -exit, so the chain ends here.
    Runner_GameChange();
    EXPECT_TRUE(g_Runner.restart);
    EXPECT_FALSE(g_Runner.launchReturn);
    EXPECT_EQ(g_Runner.arguments, (std::vector<std::string>{"-game", "/games/first \"one\".win"}));
    EXPECT_EQ(g_Runner.savePrePend, "");
    EXPECT_EQ(g_GameHeader.gameName, "");

    // Then nothing more happens.
    g_Runner.restart = false;
    Runner_GameChange();
    EXPECT_FALSE(g_Runner.restart);
}

TEST_F(EntryTest, GameChangeRefusesOverlongPaths)
{
    // 5000 bytes is over the 4095 a runner argument may have; the request must not stay pending
    // either.
    Runner_RequestGameChange(std::string(5000, 'a'), "");
    Runner_GameChange();
    EXPECT_FALSE(g_Runner.restart);
    EXPECT_FALSE(g_Runner.changePending);
}

TEST_F(EntryTest, FlatFilesAreUnpackedInsideTheFolderOnly)
{
    ScratchFolder game;
    const std::string& g = game.Path();
    game.Write("maps@level1.txt", "1");
    game.Write("a@b@c.txt", "2");
    game.Write("plain.txt", "3");
    game.Write(".hidden@x.txt", "4");
    game.Write("..@escape.txt", "5");
    game.Write("a@@b.txt", "6");
    game.Write("tail@", "7");
    game.Write("back\\slash@x.txt", "8");
    game.Write("readonly@x.txt", "9");
    // Renaming needs write permission on the folder, not on the file, so the mode alone would not
    // stop the unpacking.
    chmod(game.File("readonly@x.txt").c_str(), 0444);
    fs::create_directory(g + "/folder@x");
    // An existing link named like a folder part is not followed out of the game folder.
    ScratchFolder outside;
    fs::create_directory_symlink(outside.Path(), g + "/link");
    // Unpacked, this would become link/out.txt and land in the other scratch folder.
    game.Write("link@out.txt", "10");

    Runner_UnpackFlatFiles(g + "/");

    EXPECT_TRUE(fs::exists(g + "/maps/level1.txt"));
    EXPECT_TRUE(fs::exists(g + "/a/b/c.txt"));
    EXPECT_FALSE(fs::exists(g + "/maps@level1.txt"));
    // Kept packed: a leading dot, an empty part (a@@b.txt, tail@), a backslash, a read-only file,
    // a folder, and a part that is a link.
    for (const char* kept : {"plain.txt", ".hidden@x.txt", "..@escape.txt", "a@@b.txt", "tail@", "back\\slash@x.txt",
                             "readonly@x.txt", "folder@x", "link@out.txt"})
        EXPECT_TRUE(fs::exists(g + "/" + kept)) << kept;
    EXPECT_FALSE(fs::exists(outside.File("out.txt")));
    EXPECT_FALSE(fs::exists(fs::path(g).parent_path() / "escape.txt"));
}

TEST_F(EntryTest, SaveFolderIsOneSafeComponentUnderTheXdgFolders)
{
    ScratchFolder home;
    setenv("XDG_DATA_HOME", home.File("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.File("config").c_str(), 1);
    g_GameHeader.gameName = "../../etc/Deep Drill";
    // Each slash becomes an underscore, so the dots no longer climb: "../../etc" turns into
    // ".._.._etc".
    EXPECT_EQ(Runner_SaveFolder(), home.File("data") + "/.._.._etc_Deep Drill/");

    // Cleared so that the prefix of the previous answer cannot stand in for the new one.
    g_Runner.savePrePend.clear();
    g_GameHeader.infoFlags = HEADER_INFO_ROAMING_SAVES;
    g_GameHeader.gameName = "..";
    // The roaming flag selects the config folder, and a name that is exactly ".." is replaced by
    // "_".
    EXPECT_EQ(Runner_SaveFolder(), home.File("config") + "/_/");

    g_Runner.savePrePend.clear();
    g_GameHeader.gameName.clear();
    // Without a game name the answer is empty, not the bare base folder.
    EXPECT_EQ(Runner_SaveFolder(), "");

    // Relative XDG values are ignored in favour of the home folder.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", home.Path().c_str(), 1);
    EXPECT_EQ(Host_SaveBaseFolder(false), home.Path() + "/.local/share/");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(EntryTest, TemporaryFolderIsPrivateAndRemovedAlone)
{
    ScratchFolder base;
    setenv("TMPDIR", base.Path().c_str(), 1);
    base.Write("other.txt", "not ours");
    const std::string temp = Host_TempFolderCreate();
    ASSERT_FALSE(temp.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(temp.rfind(base.Path() + "/loomwright-", 0), 0u);
    EXPECT_EQ(fs::status(temp).permissions() & fs::perms::all, fs::perms::owner_all);
    std::ofstream(temp + "made.txt") << "ours";
    // The link points back at the parent folder; a removal that followed it would delete
    // other.txt.
    fs::create_directory_symlink(base.Path(), temp + "link");
    Host_TempFolderRemove();
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(fs::exists(base.File("other.txt")));
    unsetenv("TMPDIR");
}

TEST_F(EntryTest, FoldersOfTheDataPath)
{
    g_Runner.gameDataPath = "/games/drill/data.win";
    EXPECT_EQ(Runner_GameFolder(), "/games/drill/");
    EXPECT_FALSE(Runner_ProgramPath().empty());
    EXPECT_EQ(Host_MakeAbsolute("/a/b/../c/./d.win"), "/a/c/d.win");
}

TEST_F(EntryTest, DebugChecksRebindTheGridAccessorsInPlace)
{
    Builtin_FreeAll();
    DS_RegisterBuiltins();
    int get = -1, set = -1;
    ASSERT_TRUE(Builtin_Find("ds_grid_get", &get));
    ASSERT_TRUE(Builtin_Find("ds_grid_set", &set));
    // Looks the routines up afresh by the indices found once, so a switch shows up behind
    // unchanged indices.
    auto routines = [get, set]() {
        TRoutine g = nullptr, s = nullptr;
        Builtin_GetInfo(get, nullptr, &g, nullptr, nullptr);
        Builtin_GetInfo(set, nullptr, &s, nullptr, nullptr);
        return std::pair{g, s};
    };
    const auto checked = routines();
    Runner_SetDebugChecks(false);
    EXPECT_FALSE(g_DsGridChecked);
    const auto unchecked = routines();
    EXPECT_NE(unchecked.first, checked.first);
    EXPECT_NE(unchecked.second, checked.second);
    int again = -1;
    ASSERT_TRUE(Builtin_Find("ds_grid_get", &again));
    // The index must survive the switch, since only the routine behind it is replaced.
    EXPECT_EQ(again, get);
    Runner_SetDebugChecks(true);
    EXPECT_TRUE(g_DsGridChecked);
    EXPECT_EQ(routines(), checked);
    Builtin_FreeAll();
}

} // namespace EntryTests
