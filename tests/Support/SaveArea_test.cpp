// The save-area rule on a table of names: where writes and reads land, and
// the escapes (".." parts, absolute names, symbolic links) that are refused.
#include "Platform/Console.h"
#include "Fixtures/CaptureConsole.h"
#include "Support/Support_PathWhitelist.h"
#include "Support/Support_SaveArea.h"
#include "Option/Option_RunnerState.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace SaveAreaTests {

namespace fs = std::filesystem;

// Collects the runner log while it lives.
struct RunnerLog {
    CaptureConsole capture;
    // Initialised before the constructor body swaps the console, so it holds the console to
    // restore.
    tagIConsole* previous = g_runnerConsole;
    RunnerLog() { g_runnerConsole = &capture; }
    ~RunnerLog() { g_runnerConsole = previous; }
    std::string Text() { return capture.Take(); }
};

// Builds a small tree of save, game, current and outside folders and points the runner's globals
// at it. The current folder, g_Runner and both whitelists belong to the whole process, so TearDown
// has to reset them for the tests that follow.
class SaveArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's tree.
        m_root = (fs::temp_directory_path() / ("lw-save-area-" + std::to_string(getpid()))).string();
        fs::remove_all(m_root);
        for (const char* folder : {"/save", "/game", "/cwd", "/outside"}) fs::create_directories(m_root + folder);
        m_previous = fs::current_path();
        fs::current_path(m_root + "/cwd");
        g_Runner.savePrePend = Save("");
        g_Runner.gameFolder = Game("");
        g_Runner.workingDirectory = Game("");
        // Links inside the folders: one leading out, one staying in.
        fs::create_directory_symlink(m_root + "/outside", Save("out"));
        fs::create_directory_symlink(m_root + "/outside", Game("out"));
        fs::create_directories(Save("real"));
        fs::create_directory_symlink(Save("real"), Save("in"));
        // The target does not exist, so a check that follows links would report no file here, yet
        // a write through the link would aim at the target.
        fs::create_symlink("/nowhere/at/all", Save("dangling"));
    }
    void TearDown() override
    {
        // Leaves the tree before it is removed; otherwise the process would stand in a deleted
        // folder.
        fs::current_path(m_previous);
        g_Runner.savePrePend.clear();
        g_Runner.gameFolder.clear();
        g_Runner.workingDirectory.clear();
        PathWhitelist_Read.clear();
        PathWhitelist_Write.clear();
        fs::remove_all(m_root);
    }
    std::string Save(const std::string& rest) const { return m_root + "/save/" + rest; }
    std::string Game(const std::string& rest) const { return m_root + "/game/" + rest; }

    std::string m_root;
    fs::path m_previous;
};

TEST_F(SaveArea, WritesLandInTheSaveFolderOrAreRefused)
{
    struct Case {
        std::string name;
        std::string expected; // "" = refused
    };
    // Absolute names under the current or game folder keep their remainder and move below the save
    // folder: cwd/deep/x.bin becomes save/deep/x.bin. "in" is a link that stays inside, and its
    // name comes back unresolved. "saved" begins with the letters of "save" but is another folder,
    // so a plain prefix match would not do. "a/../../x.txt" climbs one level more than it
    // descends.
    const Case cases[] = {
        {"scores.txt", Save("scores.txt")},
        {"cfg\\a.ini", Save("cfg/a.ini")},
        {"cfg/./b/../a.ini", Save("cfg/a.ini")},
        {m_root + "/cwd/deep/x.bin", Save("deep/x.bin")},
        {Game("from_game.txt"), Save("from_game.txt")},
        {Save("already.txt"), Save("already.txt")},
        {"in/kept.txt", Save("in/kept.txt")},
        {"../x.txt", ""},
        {"a/../../x.txt", ""},
        {"..\\..\\x.txt", ""},
        {"/etc/passwd", ""},
        {m_root + "/outside/x.txt", ""},
        {m_root + "/saved/x.txt", ""},
        {"out/x.txt", ""},
        {"out", ""},
        {Save("out/x.txt"), ""},
        {"dangling", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(SaveArea_ResolveName(c.name.c_str()), c.expected) << c.name;
    EXPECT_EQ(SaveArea_ResolveName(nullptr), "");
}

TEST_F(SaveArea, ARefusalIsLogged)
{
    RunnerLog log;
    EXPECT_EQ(SaveArea_ResolveName("/etc/x"), "");
    // The log quotes the name as it was given, and the comparison is exact, so a refusal writes
    // this one line.
    EXPECT_EQ(log.Text(), "Error! not allowing save with filename '/etc/x'\n");
}

TEST_F(SaveArea, ReadsLookInTheGameFolderAndAreRefusedElsewhere)
{
    struct Case {
        std::string name;
        std::string expected;
    };
    // Relative names are placed in the game folder, with backslashes turned into slashes. The link
    // "out" is refused in relative and absolute form alike, so links are checked after the name is
    // joined to the folder.
    const Case cases[] = {
        {"data.bin", Game("data.bin")},
        {"sub\\data.bin", Game("sub/data.bin")},
        {Game("abs.bin"), Game("abs.bin")},
        {"../data.bin", ""},
        {"/etc/passwd", ""},
        {"out/secret", ""},
        {Game("out/secret"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Bundle_ResolveName(c.name.c_str()), c.expected) << c.name;
}

TEST_F(SaveArea, DialogChoicesOpenPathsElsewhere)
{
    const std::string chosen = m_root + "/outside/map.txt";
    EXPECT_EQ(SaveArea_ResolveName(chosen.c_str()), "");
    EXPECT_EQ(Bundle_ResolveName(chosen.c_str()), "");
    // Writing and reading have separate lists, so a path has to be added to each. The last
    // argument tells a prefix entry (true) from a single name.
    Whitelist_Add(PathWhitelist_Write, chosen, false);
    Whitelist_Add(PathWhitelist_Read, chosen, false);
    EXPECT_EQ(SaveArea_ResolveName(chosen.c_str()), chosen);
    EXPECT_EQ(Bundle_ResolveName(chosen.c_str()), chosen);
    // Only that name, and a prefix entry only whole folders below it.
    EXPECT_EQ(SaveArea_ResolveName((m_root + "/outside/other.txt").c_str()), "");
    Whitelist_Add(PathWhitelist_Write, m_root + "/outside/work", true);
    EXPECT_NE(SaveArea_ResolveName((m_root + "/outside/work/x.bin").c_str()), "");
    // "workshop" begins with "work", so a prefix entry has to match up to a slash and not by
    // letters alone.
    EXPECT_EQ(SaveArea_ResolveName((m_root + "/outside/workshop/y.bin").c_str()), "");
    // A chosen path under the current folder is still redirected, with a warning.
    const std::string local = m_root + "/cwd/chosen.txt";
    Whitelist_Add(PathWhitelist_Write, local, false);
    RunnerLog log;
    // The redirect to the save folder is tried before the whitelist, so adding the path does not
    // make the write land in the current folder.
    EXPECT_EQ(SaveArea_ResolveName(local.c_str()), Save("chosen.txt"));
    EXPECT_EQ(log.Text(), "Warning! Save location - redirected to: '" + Save("chosen.txt") + "'\n");
}

TEST_F(SaveArea, WholeFilesAndTheExistingFileOrder)
{
    // The two missing folders on the way are created by the write itself.
    EXPECT_TRUE(SaveArea_WriteFile("deep/er/file.bin", "abc", 3));
    EXPECT_TRUE(fs::exists(Save("deep/er/file.bin")));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(Save("deep/er")), fs::directory_iterator()), 1);
    EXPECT_FALSE(SaveArea_WriteFile("../escape.bin", "abc", 3));
    // Passes through the link that leads out of the save folder. The check below looks at the
    // link's target, where a file would appear if the write had followed it.
    EXPECT_FALSE(SaveArea_WriteFile("out/escape.bin", "abc", 3));
    EXPECT_FALSE(fs::exists(m_root + "/outside/escape.bin"));

    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // anything reads them.
    std::ofstream(Game("both.txt")) << "game";
    std::ofstream(Game("shipped.txt")) << "shipped";
    EXPECT_TRUE(SaveArea_WriteFile("both.txt", "save", 4));
    // With a copy in both places the save folder wins, so a game can replace a shipped file by
    // writing one of the same name.
    EXPECT_EQ(SaveArea_FindExisting("both.txt"), Save("both.txt"));
    EXPECT_EQ(SaveArea_FindExisting("shipped.txt"), Game("shipped.txt"));
    EXPECT_EQ(SaveArea_FindExisting("missing.txt"), "");
    // SaveArea_FileExists looks in the save folder alone, while SaveArea_FindExisting falls back
    // to the game folder.
    EXPECT_FALSE(SaveArea_FileExists("shipped.txt"));
    EXPECT_TRUE(Bundle_FileExists("shipped.txt"));

    int64_t size = -1;
    uint8_t* bytes = SaveArea_ReadFile("both.txt", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(size)), "save");
    // The buffer belongs to the caller and comes from the memory manager, so it has to go back
    // there.
    MemoryManager::Free(bytes);
    std::ofstream(Save("empty.txt"));
    bytes = SaveArea_ReadFile("empty.txt", &size);
    // An empty file gives a buffer and size 0, so null means that nothing could be read, not that
    // the file was empty.
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 0);
    MemoryManager::Free(bytes);
    EXPECT_EQ(SaveArea_ReadFile("real", &size), nullptr); // a folder is not a file
    EXPECT_TRUE(SaveArea_DeleteFile("both.txt"));
    // The game folder still has its both.txt; deleting removed only the saved copy.
    EXPECT_FALSE(SaveArea_FileExists("both.txt"));
}

} // namespace SaveAreaTests
