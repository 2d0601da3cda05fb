// The file-system built-ins: names split as text, searches, copies and
// deletions through the save area, and programs and documents started with
// an argument vector.
#include "Function/FileBuiltinsFixture.h"
#include "Function/Function_File.h"
#include "IO/IO_FileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace FileSystemTests {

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
    WriteFile(Save("UPPER.SAV"), "u");
    WriteFile(Save("noext"), "n");
    WriteFile(Game("a.b.c"), "d");
    WriteFile(Save("été.txt"), "e");
    WriteFile(Game("λόγος.txt"), "g");
    std::filesystem::create_directories(Save("folder.sav"));
    auto list = [&](const char* mask, double attributes) {
        std::vector<std::string> names;
        for (std::string name = String("file_find_first", {mask, attributes}); !name.empty();
             name = String("file_find_next", {}))
            names.push_back(name);
        Call("file_find_close", {});
        std::sort(names.begin(), names.end());
        return names;
    };
    using Names = std::vector<std::string>;
    const Names allFiles = {".hidden.sav", "UPPER.SAV", "a.b.c",  "both.sav", "noext",
                            "shipped.sav", "slot1.sav", "été.txt", "λόγος.txt"};
    struct Case {
        const char* mask;
        double attributes;
        Names expected;
    };
    // A name starting with a dot is a hidden file: attributes 0 list it with
    // the plain ones, 2 lists hidden files only, 16 adds folders. Letters
    // match either case; "*" and "*.*" match every name, "*." those without
    // an extension; "?" is one character. Letters of every script match
    // either case (the Greek final sigma meets its capital too), but an
    // accented letter never matches the plain one.
    const Case cases[] = {
        {"*.sav", 0, {".hidden.sav", "UPPER.SAV", "both.sav", "shipped.sav", "slot1.sav"}},
        {"*.sav", 16, {".hidden.sav", "UPPER.SAV", "both.sav", "folder.sav", "shipped.sav", "slot1.sav"}},
        {"*.sav", 2, {".hidden.sav"}},
        {"*", 2, {".hidden.sav"}},
        {"*.*", 0, allFiles},
        {"*", 0, allFiles},
        {"*.", 0, {"noext"}},
        {"SLOT?.SAV", 0, {"slot1.sav"}},
        {"slot1?.sav", 0, {"slot1.sav"}},
        {"?oth.sav", 0, {"both.sav"}},
        {"s*", 0, {"shipped.sav", "slot1.sav"}},
        {"a.b.*", 0, {"a.b.c"}},
        {"*.c", 0, {"a.b.c"}},
        {"*.b", 0, {}},
        {"upper.sav", 0, {"UPPER.SAV"}},
        {"ÉTÉ.*", 0, {"été.txt"}},
        {"?TÉ.TXT", 0, {"été.txt"}},
        {"ETE.*", 0, {}},
        {"ΛΌΓΟΣ.TXT", 0, {"λόγος.txt"}},
        {"λόγοσ.txt", 0, {"λόγος.txt"}},
        {"ΛΟΓΟΣ.*", 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(list(c.mask, c.attributes), c.expected) << c.mask << " " << c.attributes;
    // A mask longer than any path matches nothing (and costs little).
    EXPECT_TRUE(File_MatchesMask("a", std::string(1000, '*')));
    EXPECT_FALSE(File_MatchesMask("a", std::string(1100, '*')));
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
}

// execute_shell with a fake desktop opener and a fake program first on PATH:
// each writes its name and then its arguments, one a line, to the file that
// LW_SHELL_RECORD names when it starts.
class ShellExecute : public FileSystem {
protected:
    void SetUp() override
    {
        FileSystem::SetUp();
        const std::filesystem::path bin = m_root / "bin";
        std::filesystem::create_directories(bin);
        for (const char* name : {"xdg-open", "lw-fake-tool"})
            Executable(bin / name, std::string("#!/bin/sh\n{ echo ") + name +
                                       "; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$LW_SHELL_RECORD.part\"\n"
                                       "mv \"$LW_SHELL_RECORD.part\" \"$LW_SHELL_RECORD\"\n");
        m_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        setenv("PATH", (bin.string() + ":" + m_path).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_path.c_str(), 1);
        unsetenv("LW_SHELL_RECORD");
        FileSystem::TearDown();
    }

    static void Executable(const std::filesystem::path& path, const std::string& text)
    {
        WriteFile(path, text);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    // The lines recorded by what execute_shell started ("" when nothing
    // recorded within ten seconds).
    std::vector<std::string> Started(const std::string& file, const std::string& parameters)
    {
        const std::filesystem::path record = m_root / ("record" + std::to_string(m_runs++));
        setenv("LW_SHELL_RECORD", record.c_str(), 1);
        EXPECT_EQ(Number("execute_shell", {file.c_str(), parameters.c_str()}), 0) << file;
        for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::vector<std::string> lines;
        std::istringstream text(ReadFile(record));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

    std::string m_path;
    int m_runs = 0;
};

TEST_F(ShellExecute, ProgramsGetArgumentVectorsAndEverythingElseGoesToTheOpener)
{
    Executable(Game("tool.sh"), "#!/bin/sh\nexec lw-fake-tool from-folder \"$@\"\n");
    WriteFile(Game("notes.txt"), "not a program");
    struct Case {
        std::string file, parameters;
        std::vector<std::string> started;
    };
    const Case cases[] = {
        // Documents, folders and addresses: the opener gets the text whole.
        {"notes.txt", "", {"xdg-open", "notes.txt"}},
        {"./notes.txt", "--extra", {"xdg-open", "./notes.txt"}},
        {"https://example.com/a b?q=1;x", "", {"xdg-open", "https://example.com/a b?q=1;x"}},
        {"report; touch pwned.txt", "&& touch pwned.txt", {"xdg-open", "report; touch pwned.txt"}},
        {"$(touch pwned.txt)", "", {"xdg-open", "$(touch pwned.txt)"}},
        // A leading '-' is not taken for one of the opener's options.
        {"--help", "", {"xdg-open", "./--help"}},
        // Programs on PATH or by path: the parameters become their arguments.
        {"lw-fake-tool", "a \"b c\" ; $(touch pwned.txt) `id`",
         {"lw-fake-tool", "a", "b c", ";", "$(touch", "pwned.txt)", "`id`"}},
        {"./tool.sh", "x > y.txt", {"lw-fake-tool", "from-folder", "x", ">", "y.txt"}},
        {Game("tool.sh").string(), "", {"lw-fake-tool", "from-folder"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Started(c.file, c.parameters), c.started) << c.file;
    for (const char* made : {"pwned.txt", "y.txt"}) EXPECT_FALSE(std::filesystem::exists(Game(made))) << made;
    // A text that is not a string starts nothing.
    EXPECT_EQ(Number("execute_shell", {1, ""}), 0);
}

TEST_F(ShellExecute, WithoutAnOpenerTheCallFailsWithItsMessage)
{
    setenv("PATH", (m_root / "nowhere").c_str(), 1);
    EXPECT_EQ(Number("execute_shell", {"notes.txt", ""}), -1);
    EXPECT_NE(log.Take().find("Cannot execute notes.txt"), std::string::npos);
    EXPECT_EQ(Number("execute_shell", {"", ""}), -1);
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

} // namespace FileSystemTests
