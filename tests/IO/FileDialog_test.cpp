/*
 * Runs the file dialog routines against a fake chooser script instead of a real window. The
 * fixture puts the script's folder on the path, lets the script record its arguments and answer as
 * told, and catches the log. The tests then compare those arguments, the returned path, the read
 * and write whitelists and the log. Two more groups check the default extension and the whitelist
 * matching on their own, without the fixture.
 */
#include "Platform/Console.h"
#include "Function/Function_Input.h"
#include "IO/IO_FileDialog.h"
#include "Support/Support_PathWhitelist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace FileDialogTests {

// A stand-in "yad" on the path that writes its arguments, one a line,
// and answers with a path and an exit code.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/lw-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        std::filesystem::create_directory(m_folder + "/bin");
        std::ofstream(m_folder + "/existing.txt") << "x";
        // The whitelists keep their entries for the whole program: each test
        // starts from empty lists, and the environment comes back after it.
        PathWhitelist_Read.clear();
        PathWhitelist_Write.clear();
        // Saved before anything is overwritten. An unset variable is kept as no value, which
        // differs from an empty one: TearDown removes it again instead of setting it to nothing.
        for (const char* name : {"PATH", "DISPLAY"}) {
            const char* value = std::getenv(name);
            m_environment.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        // The path holds only this folder, so an installed yad can't be found by accident. The
        // script can therefore use only shell built-ins such as printf.
        setenv("PATH", (m_folder + "/bin").c_str(), 1);
        setenv("DISPLAY", ":99", 1);
        m_saved = g_runnerConsole;
        g_runnerConsole = &m_log;
    }
    void TearDown() override
    {
        // The console is put back while m_log still exists; otherwise the global would point into
        // a destroyed fixture.
        g_runnerConsole = m_saved;
        std::filesystem::remove_all(m_folder);
        for (const auto& [name, value] : m_environment) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    // Writes or replaces the script. Folder and answer sit inside single quotes in it, so neither
    // may contain one. Exit code 0 accepts the answer, 1 cancels.
    void FakeChooser(const std::string& answer, int exitCode)
    {
        const std::string script = m_folder + "/bin/yad";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before it is run.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << m_folder
                              << "/args'\nprintf '%s\\n' '" << answer << "'\nexit " << exitCode << "\n";
        chmod(script.c_str(), 0755);
    }
    // The arguments of the last run. If no chooser was started, this is still the text of the run
    // before.
    std::string Arguments() const
    {
        std::ifstream in(m_folder + "/args");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string Pick(TRoutine routine, std::vector<const char*> texts)
    {
        std::vector<RValue> args(texts.size());
        for (size_t i = 0; i < texts.size(); ++i)
            ValueMakeString(args[i], texts[i]);
        RValue result;
        ValueMakeUndefined(result);
        routine(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        // The text is copied before the result is freed. A result of another type gets a text of
        // its own, so it can't pass for the empty string of a cancelled dialog.
        std::string text = ValueKind(result) == VALUE_STRING ? ValueStringText(result) : "<not a string>";
        ValueFree(result);
        for (RValue& a : args)
            ValueFree(a);
        return text;
    }

    std::string m_folder;
    TErrStreamConsole m_log;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_environment;
    tagIConsole* m_saved = nullptr;
};

TEST_F(FileDialogTest, SaveDialogProposesTheNameAndAddsTheDefaultExtension)
{
    // The answer has no extension, so the first pattern, *.txt, supplies one. The title contains
    // quotes and a command substitution, which must arrive as one unchanged argument and not be
    // expanded by a shell.
    FakeChooser(m_folder + "/notes", 0);
    const std::string chosen = Pick(F_GetSaveFilenameExt, {"Text files|*.txt;*.log|All|*.*", "draft.txt",
                                                          m_folder.c_str(), "Save \"notes\"; $(rm -rf x)"});
    EXPECT_EQ(chosen, m_folder + "/notes.txt");
    // Folder and name are joined into one path, and the semicolons between patterns become spaces.
    EXPECT_EQ(Arguments(), "--file\n--width=800\n--height=560\n--center\n--save\n--confirm-overwrite\n--title=Save \"notes\"; $(rm -rf x)\n"
                           "--filename=" + m_folder + "/draft.txt\n--file-filter=Text files | *.txt *.log\n"
                           "--file-filter=All | *.*\n");
    // A path chosen for saving may be written but not read.
    EXPECT_TRUE(Whitelist_Matches(PathWhitelist_Write, chosen));
    EXPECT_FALSE(Whitelist_Matches(PathWhitelist_Read, chosen));

    FakeChooser(m_folder + "/report.csv", 0); // an extension of its own stays
    EXPECT_EQ(Pick(F_GetSaveFilename, {"Text|*.txt", ""}), m_folder + "/report.csv");
    // An empty name leaves out the filename argument entirely, and this form of the routine has no
    // title.
    EXPECT_EQ(Arguments(), "--file\n--width=800\n--height=560\n--center\n--save\n--confirm-overwrite\n--file-filter=Text | *.txt\n");
}

TEST_F(FileDialogTest, OpenDialogNeedsAnExistingFileAndFeedsTheReadWhitelist)
{
    const std::string existing = m_folder + "/existing.txt";
    FakeChooser(existing, 0);
    EXPECT_EQ(Pick(F_GetOpenFilename, {"", "existing.txt"}), existing);
    EXPECT_EQ(Arguments(), "--file\n--width=800\n--height=560\n--center\n--filename=existing.txt\n");
    EXPECT_TRUE(Whitelist_Matches(PathWhitelist_Read, existing));
    // Matching is case-sensitive, so a name differing only in case is not accepted.
    EXPECT_FALSE(Whitelist_Matches(PathWhitelist_Read, m_folder + "/EXISTING.txt"));
    EXPECT_FALSE(Whitelist_Matches(PathWhitelist_Write, existing));

    FakeChooser(m_folder + "/missing.txt", 0);
    // The chooser accepts, but the file does not exist, so the answer is empty. The folder already
    // ends in a slash and must not get a second one.
    EXPECT_EQ(Pick(F_GetOpenFilenameExt, {"", "", (m_folder + "/").c_str(), "Open"}), "");
    EXPECT_EQ(Arguments(), "--file\n--width=800\n--height=560\n--center\n--title=Open\n--filename=" + m_folder + "/\n");
    FakeChooser(existing, 1); // cancelled
    EXPECT_EQ(Pick(F_GetOpenFilename, {"", ""}), "");
    // Of the three dialogs only the first added an entry; the missing file and the cancel left the
    // list alone.
    EXPECT_EQ(PathWhitelist_Read.size(), 1u);
    EXPECT_STREQ(m_log.Text(), ""); // a cancel is no news
}

TEST_F(FileDialogTest, WithoutAChooserTheAnswerIsNoFileAndTheLogSaysSo)
{
    EXPECT_EQ(Pick(F_GetOpenFilename, {"", ""}), ""); // no yad on the path
    FakeChooser(m_folder + "/existing.txt", 0);
    // Now the script is there but no display is, which counts as having no chooser and is logged
    // the same way.
    unsetenv("DISPLAY");
    EXPECT_EQ(Pick(F_GetSaveFilename, {"", "x"}), "");
    const std::string log = m_log.Text();
    EXPECT_EQ(log, "File dialog: no file chooser (yad) is available; no file was chosen\n"
                   "File dialog: no file chooser (yad) is available; no file was chosen\n");
    EXPECT_TRUE(PathWhitelist_Read.empty() && PathWhitelist_Write.empty());
}

TEST_F(FileDialogTest, LongNamesAreCutAndLongAnswersRefused)
{
    // Exit code 1 cancels, as only the arguments matter for the cut names.
    FakeChooser(m_folder + "/existing.txt", 1);
    FileDialog_Open("", std::string(300, 'a').c_str(), nullptr, nullptr);
    EXPECT_EQ(Arguments(), "--file\n--width=800\n--height=560\n--center\n--filename=" + std::string(259, 'a') + "\n");
    std::string accented;
    // Each character takes two bytes, 300 in all. A cut at 259 would split the 130th, so it falls
    // back to 258 bytes, 129 whole characters.
    for (int i = 0; i < 150; ++i)
        accented += "\xC3\xA9";
    FileDialog_Open("", accented.c_str(), nullptr, nullptr);
    EXPECT_EQ(Arguments(), "--file\n--width=800\n--height=560\n--center\n--filename=" + accented.substr(0, 258) + "\n"); // never inside a character

    FakeChooser(m_folder + "/" + std::string(260, 'b'), 0);
    // The name alone has 260 bytes, so the whole path is over the limit. It is refused and not
    // shortened, since a cut path would name another file.
    EXPECT_EQ(FileDialog_Save("", "", nullptr, nullptr), nullptr);
    EXPECT_NE(std::string(m_log.Text()).find("longer than 259 bytes"), std::string::npos);
}

TEST(FileDialogFilter, DefaultExtensionComesFromTheFirstPattern)
{
    // The wildcards * and *.* give no extension. A bare * is passed over for the next pattern, so
    // "Any|*|Text|*.txt" gives txt. Everything after the first dot counts, as in tar.gz, and a
    // filter without a separator has no pattern at all.
    const struct {
        const char* filter;
        const char* extension;
    } cases[] = {
        {"Text|*.txt", "txt"},         {"Text|*.txt;*.log|All|*.*", "txt"}, {"Images|*.png|Text|*.txt", "png"},
        {"All|*.*", ""},               {"Any|*|Text|*.txt", "txt"},         {"no separator.txt", ""},
        {"Data|*.tar.gz", "tar.gz"},   {"", ""},
    };
    for (const auto& c : cases) {
        char out[FILE_DIALOG_BUFFER];
        EXPECT_STREQ(FileDialog_DefaultExtension(c.filter, out, sizeof out), c.extension) << c.filter;
    }
    char out[FILE_DIALOG_BUFFER];
    EXPECT_STREQ(FileDialog_DefaultExtension(nullptr, out, sizeof out), "");
}

TEST(PathWhitelist, PrefixEntriesAcceptWholeComponentsOnly)
{
    PathWhitelist list;
    // The last argument makes the entry a prefix: it covers the folder itself and what lies below
    // it, but not /data/gameplay, where the match ends inside a name. The entry added with false
    // accepts only its exact path.
    Whitelist_Add(list, "/data/game", true);
    Whitelist_Add(list, "/home/p/save.txt", false);
    EXPECT_EQ(list.front().path, "/home/p/save.txt"); // added at the head
    const struct {
        const char* path;
        bool accepted;
    } cases[] = {{"/data/game", true},         {"/data/game/level/1.txt", true}, {"/data/gameplay", false},
                 {"/data", false},             {"/home/p/save.txt", true},       {"/home/p/save.txt2", false},
                 {"/home/p/Save.txt", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Whitelist_Matches(list, c.path), c.accepted) << c.path;
    // A prefix that already ends in a slash must work like one without.
    Whitelist_Add(list, "/srv/", true);
    EXPECT_TRUE(Whitelist_Matches(list, "/srv/x"));
}

} // namespace FileDialogTests
