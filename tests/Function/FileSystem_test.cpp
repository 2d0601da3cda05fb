// The file-system built-ins: names split as text, searches, copies and
// deletions through the save area, and programs started with an argument
// vector.
#include "Function/FileBuiltinsFixture.h"
#include "Function/Function_File.h"
#include "IO/IO_FileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class FileSystem : public FileBuiltinsTest {
protected:
    void SetUp() override
    {
        FileBuiltinsTest::SetUp();
        FileFunctions_Register();
    }
};

TEST_F(FileSystem, NamesAreSplitAsText)
{
    struct Case {
        const char* routine;
        std::vector<const char*> args;
        std::string expected;
    };
    WriteFile(Save("b.txt"), "");
    const Case cases[] = {
        {"filename_name", {"C:\\a/b.txt"}, "a/b.txt"},
        {"filename_name", {"dir/file.txt"}, "file.txt"},
        {"filename_name", {"plain"}, "plain"},
        {"filename_path", {"C:\\a\\b.txt"}, "C:\\a/"},
        {"filename_path", {"b.txt"}, Save("").string()},
        {"filename_path", {"nowhere.txt"}, ""},
        {"filename_dir", {"a/b\\c.txt"}, "a/b"},
        {"filename_dir", {"b.txt"}, Save("").string().substr(0, Save("").string().size() - 1)},
        {"filename_drive", {"C:\\x.txt"}, "C:"},
        {"filename_drive", {"/x.txt"}, ""},
        {"filename_ext", {"dir.d/archive.tar.gz"}, ".gz"},
        {"filename_ext", {"dir.d/noext"}, ""},
        {"filename_change_ext", {"file.txt", ".png"}, "file.png"},
        {"filename_change_ext", {"file", "png"}, "file.png"},
        {"filename_change_ext", {"file", ".png"}, "file.png"},
        {"filename_change_ext", {"dir.old\\file", ".txt"}, "dir.txt"},
    };
    for (const Case& c : cases) {
        std::vector<Arg> args(c.args.begin(), c.args.end());
        EXPECT_EQ(String(c.routine, args), c.expected) << c.routine << " " << c.args[0];
    }
}

TEST_F(FileSystem, SearchesListSavedFilesFirstAndFilterByAttributes)
{
    WriteFile(Save("slot1.sav"), "s");
    WriteFile(Save("both.sav"), "s");
    WriteFile(Game("both.sav"), "g");
    WriteFile(Game("shipped.sav"), "g");
    WriteFile(Save(".hidden.sav"), "h");
    std::filesystem::create_directories(Save("folder.sav"));
    auto list = [&](double attributes) {
        std::vector<std::string> names;
        for (std::string name = String("file_find_first", {"*.sav", attributes}); !name.empty();
             name = String("file_find_next", {}))
            names.push_back(name);
        Call("file_find_close", {});
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(list(0), (std::vector<std::string>{"both.sav", "shipped.sav", "slot1.sav"}));
    EXPECT_EQ(list(16), (std::vector<std::string>{"both.sav", "folder.sav", "shipped.sav", "slot1.sav"}));
    EXPECT_EQ(String("file_find_first", {"../*", 0}), "");
    EXPECT_EQ(String("file_find_next", {}), "");
}

TEST_F(FileSystem, CopiesDeletionsAndFoldersStayInTheSaveArea)
{
    WriteFile(Game("shipped.txt"), "game");
    EXPECT_EQ(Number("file_exists", {"shipped.txt"}), 1);
    EXPECT_EQ(Number("file_copy", {"shipped.txt", "copies/copy.txt"}), 0);
    EXPECT_EQ(ReadFile(Save("copies/copy.txt")), "game");
    EXPECT_EQ(Number("file_copy", {"shipped.txt", "../../escape.txt"}), -1);
    EXPECT_EQ(Number("file_rename", {"copies/copy.txt", "renamed.txt"}), 1);
    EXPECT_TRUE(std::filesystem::exists(Save("renamed.txt")));
    // Only files of the save area are deleted.
    Call("file_delete", {"shipped.txt"});
    EXPECT_TRUE(std::filesystem::exists(Game("shipped.txt")));
    EXPECT_EQ(Number("file_delete", {"renamed.txt"}), 1);

    EXPECT_EQ(Number("directory_create", {"a/b/c"}), 1);
    EXPECT_EQ(Number("directory_exists", {"a/b"}), 1);
    // A link to a folder outside is removed as a link, never followed.
    std::filesystem::create_directories(m_root / "outside");
    WriteFile(m_root / "outside" / "precious.txt", "keep");
    std::filesystem::create_directory_symlink(m_root / "outside", Save("a/link"));
    Call("directory_destroy", {"a"});
    EXPECT_FALSE(std::filesystem::exists(Save("a")));
    EXPECT_EQ(ReadFile(m_root / "outside" / "precious.txt"), "keep");
    // Neither the save folder itself nor a folder outside it is destroyed.
    Call("directory_destroy", {""});
    Call("directory_destroy", {(m_root / "outside").c_str()});
    EXPECT_TRUE(std::filesystem::exists(Save("")));
    EXPECT_TRUE(std::filesystem::exists(m_root / "outside" / "precious.txt"));
}

TEST_F(FileSystem, ProgramsGetTheirArgumentsAsAVector)
{
    // touch makes one file per argument: spaces and quotes stay inside them.
    EXPECT_EQ(Number("execute_program", {"touch", "\"with space.txt\" quote\\\"d.txt it's.txt", 1}), 0);
    for (const char* name : {"with space.txt", "quote\"d.txt", "it's.txt"})
        EXPECT_TRUE(std::filesystem::exists(Game(name))) << name;
    EXPECT_EQ(Program_SplitArguments("a  \"b c\" \"say \"\"hi\"\"\" ''"),
              (std::vector<std::string>{"a", "b c", "say \"hi\"", "''"}));
    EXPECT_EQ(Number("execute_program", {"/no/such/program", "", 1}), -1);
    EXPECT_NE(log.Take().find("Cannot execute /no/such/program"), std::string::npos);

    // The shell is used when asked for by name; the script's text is its command.
    EXPECT_EQ(Number("execute_shell", {"echo", "shell > \"shell out.txt\""}), 0);
    // The shell runs on its own: the file may exist before its line is in it.
    for (int i = 0; i < 100 && ReadFile(Game("shell out.txt")) != "shell\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadFile(Game("shell out.txt")), "shell\n");
}

TEST_F(FileSystem, TheCommandLineAndTheEnvironment)
{
    g_Runner.arguments = {"runner", "-game", "x.win"};
    EXPECT_EQ(Number("parameter_count", {}), 3);
    EXPECT_EQ(String("parameter_string", {1}), "-game");
    EXPECT_EQ(String("parameter_string", {3}), "");
    EXPECT_EQ(String("parameter_string", {-1}), "");
    g_Runner.arguments.clear();
    setenv("LW_TEST_VARIABLE", "value", 1);
    EXPECT_EQ(String("environment_get_variable", {"LW_TEST_VARIABLE"}), "value");
    unsetenv("LW_TEST_VARIABLE");
    EXPECT_EQ(String("environment_get_variable", {"LW_TEST_VARIABLE"}), "");
}

} // namespace
