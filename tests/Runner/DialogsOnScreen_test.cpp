// The built loomwright-runner with its dialogs on a real X screen (a private
// Xvfb of 1280 x 720, 1024 x 768 for the crash box): the file chooser fits
// the screen, every crash box lies inside it, and when the runner
// is ended by a signal while a dialog is open, the dialog's process ends too
// and nothing stays on screen. The script dialogs answered by keys typed
// with xdotool. Skipped where Xvfb or xdotool is missing.
#include "RunnerTestSupport.h"

#include "Fixtures/ChildSanitizerReports.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "DataFile/DataFileWriter.h"
#include "Runner/BytecodeGame.h"
#include "Function/Function_Interaction.h"
#include "IO/IO_Window.h"
#include "IO/IO_Async.h"
#include "Support/Support_DsPool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace DialogsOnScreenTests {

bool OnPath(const std::string& name)
{
    return RunProgram("/bin/sh", {"-c", "command -v " + name}).exitCode == 0;
}

// Starts a program (no shell) with extra environment entries; its output
// goes to `outputPath`, or is dropped.
pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment = {}, int displayFd = -1,
            const std::string& outputPath = "/dev/null")
{
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_RDWR);
        const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(quiet, 0);
        dup2(output, 1);
        dup2(output, 2);
        if (displayFd >= 0) dup2(displayFd, 3);
        for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
        unsetenv("SDL_VIDEODRIVER"); // the runner shows its dialogs as it would on a desktop
        unsetenv("WAYLAND_DISPLAY");
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// The ids of the processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return children;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const std::string text = ReadAll("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        char state;
        pid_t ppid = 0;
        fields >> state >> ppid;
        if (ppid == parent && state != 'Z') children.push_back(pid);
    }
    closedir(proc);
    return children;
}

// What a runner that showed no dialog was doing: whether it still runs,
// its children's names and what it printed.
std::string RunnerState(pid_t runner, const std::string& outputPath)
{
    std::string state = ProcessRunning(runner) ? "the runner still runs" : "the runner has ended";
    for (pid_t child : ChildrenOf(runner)) {
        std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
        std::string name;
        std::getline(comm, name);
        state += ", child " + std::to_string(child) + " " + name;
    }
    return state + "; its output:\n" + ReadAll(outputPath);
}

class DialogsOnScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!OnPath("Xvfb") || !OnPath("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/deps installs both): the dialogs cannot be "
                            "shown on a screen here";
        ASSERT_TRUE(fs::exists(RunnerProgramPath()));
        // Xvfb picks a free display and writes its number to the descriptor.
        // It keeps running as it is when its last client leaves: a server
        // resetting then refuses the next case's runner for a while.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        m_xvfb = Start("Xvfb",
                       {"-displayfd", "3", "-noreset", "-screen", "0",
                        std::to_string(m_screenWidth) + "x" + std::to_string(m_screenHeight) + "x24", "-nolisten", "tcp"},
                       {}, fds[1]);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        m_display = ":" + number;
    }
    void TearDown() override
    {
        if (m_xvfb > 0) {
            kill(m_xvfb, SIGTERM);
            waitpid(m_xvfb, nullptr, 0);
        }
    }
    ProgramResult X(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "DISPLAY=" + m_display);
        return RunProgram("/usr/bin/env", arguments);
    }
    // The id of the window with this title shown on the screen, or "".
    std::string Window(const std::string& title)
    {
        std::string id = X({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).out;
        return id.substr(0, id.find('\n'));
    }
    // Presses Return on the box until its process ends (killed after 30
    // seconds); the process's wait status.
    int CloseBoxWithReturn(const std::string& box, pid_t process)
    {
        int status = 0;
        EXPECT_TRUE(WaitUntil(
            [&] {
                X({"xdotool", "windowfocus", "--sync", box});
                X({"xdotool", "key", "Return"});
                return WaitUntil([&] { return waitpid(process, &status, WNOHANG) == process; }, 1000);
            },
            30000))
            << "the box did not close";
        if (ProcessRunning(process)) {
            kill(process, SIGKILL);
            waitpid(process, &status, 0);
        }
        return status;
    }
    // Starts the runner showing the crash box of `text` and waits for it;
    // the box's window, or "" (a failure added) when none appeared.
    std::string ShowCrashBox(const std::string& text, pid_t& box)
    {
        const std::string outputPath = m_folder.File("box_output.txt");
        box = Start(RunnerProgramPath(), {"--crash-box", text}, {"DISPLAY=" + m_display}, -1, outputPath);
        std::string window;
        if (!WaitUntil([&] { return !(window = Window("The game crashed")).empty(); }, 90000))
            ADD_FAILURE() << "no error box appeared; " << RunnerState(box, outputPath);
        return window;
    }
    int m_screenWidth = 1280, m_screenHeight = 720;
    pid_t m_xvfb = -1;
    std::string m_display;
    ScratchFolder m_folder;
};

TEST_F(DialogsOnScreenTest, DialogsFitTheScreenAndEndWithTheRunner)
{
    // A copy of the runner with no data file beside it asks for one.
    const std::string lonely = m_folder.File("loomwright-runner");
    fs::copy_file(RunnerProgramPath(), lonely);
    // A damaged file is refused with a message box.
    std::vector<uint8_t> damaged = DataFile::SmallGame().Build();
    DataFile_StoreU32(damaged.data() + 4, 12345);
    ASSERT_TRUE(DataFile::WriteBytes(m_folder.File("damaged.win"), damaged));

    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> arguments;
        std::string title;
    } cases[] = {
        {"file chooser", lonely, {}, "Choose the game data file"},
        // SDL shows its message boxes through a child process (zenity) of its own.
        {"message box", RunnerProgramPath(), {"-game", m_folder.File("damaged.win")}, "Loomwright"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string outputPath = m_folder.File("runner_output.txt");
        const pid_t runner = Start(c.program, c.arguments, {"DISPLAY=" + m_display}, -1, outputPath);
        std::string window;
        // A dialog's toolkit can take long to start on a loaded two-core machine.
        ASSERT_TRUE(WaitUntil([&] { return !(window = Window(c.title)).empty(); }, 90000))
            << "no dialog appeared; " << RunnerState(runner, outputPath);
        const std::vector<pid_t> children = ChildrenOf(runner);
        EXPECT_FALSE(children.empty());
        if (c.title == "Choose the game data file") {
            // It fits a 1280 x 720 screen; the picture is left for people to look at.
            const std::string geometry = X({"xdotool", "getwindowgeometry", window}).out;
            EXPECT_NE(geometry.find("Geometry: 800x560"), std::string::npos) << geometry;
            X({"import", "-window", "root", TestBinaryFolder() + "/dialogs_file_chooser.png"});
        }

        kill(runner, SIGTERM);
        int status = 0;
        ASSERT_TRUE(WaitUntil([&] { return waitpid(runner, &status, WNOHANG) == runner; }, 10000));
        for (pid_t child : children) {
            EXPECT_TRUE(WaitUntil([child] { return !ProcessRunning(child); }, 5000))
                << "dialog process " << child << " stayed";
            kill(child, SIGKILL);
        }
        EXPECT_TRUE(WaitUntil([&] { return Window(c.title).empty(); }, 5000)) << "the dialog stayed on screen";
    }
}

// A windowed game whose extension library crashes in a call: the crash is
// reported on the console and in the log, and an error box on the screen
// says it too; once the box is closed the run ends with exit code 1.
TEST_F(DialogsOnScreenTest, ALibraryCrashingInAWindowedRunShowsAnErrorBoxAndEndsWithOne)
{
    // The checked build's sanitizer reports the crash first.
    const ChildReportsOnStandardError reportsHere;
    fs::copy_file(LW_TEST_EXTENSION_LIBRARY, m_folder.File("libextension.so"));
    DataFile::Assembler assembler;
    const BytecodeGame::Game game = BytecodeGame::ExtensionCallGame("libextension.so", "lw_crash");
    ASSERT_TRUE(BytecodeGame::Build(game, assembler).WriteFile(m_folder.File("game.win")));
    const std::string outputPath = m_folder.File("runner_output.txt"), log = m_folder.File("runner.txt");
    const pid_t runner = Start(RunnerProgramPath(), {"-game", m_folder.File("game.win"), "-debugoutput", log},
                               {"DISPLAY=" + m_display}, -1, outputPath);
    std::string box;
    ASSERT_TRUE(WaitUntil([&] { return !(box = Window("The game crashed")).empty(); }, 90000))
        << "no error box appeared; " << RunnerState(runner, outputPath);
    const std::string line = "CRASH: the game ended after a segmentation fault (SIGSEGV) in the extension library \"" +
                             m_folder.File("libextension.so") + "\", function \"lw_crash\".\n";
    EXPECT_NE(BytecodeGame::ReadText(outputPath).find(line), std::string::npos) << BytecodeGame::ReadText(outputPath);
    EXPECT_NE(BytecodeGame::ReadText(log).find(line), std::string::npos) << BytecodeGame::ReadText(log);
    X({"import", "-window", "root", TestBinaryFolder() + "/dialogs_crash_box.png"});
    const int status = CloseBoxWithReturn(box, runner);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    // The crashed run and the box's run report the fault alone.
    EXPECT_THAT(UnexpectedSanitizerReports(BytecodeGame::ReadText(outputPath), {"SEGV on unknown address"}),
                testing::IsEmpty())
        << BytecodeGame::ReadText(outputPath);
}

// The screen the crash box is made to fit.
class CrashBoxOnScreenTest : public DialogsOnScreenTest {
protected:
    CrashBoxOnScreenTest()
    {
        m_screenWidth = 1024;
        m_screenHeight = 768;
    }
};

// The crash box of a long crash line (an extension library deep in the
// folders), of a text of 10 KiB, of 200 CJK characters and of a library
// path holding a Latin-1 byte is shown, and the whole box, its OK button
// included, lies inside a 1024 x 768 screen. The pictures are left for
// people to look at.
TEST_F(CrashBoxOnScreenTest, EveryCrashBoxLiesInsideA1024By768Screen)
{
    std::string library = "/home/player/games";
    for (int i = 0; i < 8; ++i) library += "/collection_of_games_" + std::to_string(i);
    library += "/libextension_with_a_long_name.so";
    std::string tenKiB, cjk;
    while (tenKiB.size() < 10240) tenKiB += "CRASH: the game ended after a segmentation fault (SIGSEGV). ";
    for (int i = 0; i < 200; ++i) cjk += "\xE4\xB8\xAD";
    const struct {
        const char* picture;
        std::string text;
    } kCases[] = {
        {"dialogs_crash_box_long.png",
         "CRASH: the game ended after a segmentation fault (SIGSEGV) in the extension library \"" + library +
             "\", function \"lw_a_function_with_a_long_name\"."},
        {"dialogs_crash_box_10kib.png", tenKiB},
        {"dialogs_crash_box_cjk.png", cjk},
        {"dialogs_crash_box_latin1.png",
         "CRASH: the game ended after a segmentation fault (SIGSEGV) in the extension library "
         "\"/home/ren\xE9/libextension.so\"."},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.picture);
        pid_t box = -1;
        const std::string window = ShowCrashBox(c.text, box);
        ASSERT_FALSE(window.empty());
        // The toolkit may place and size the box in steps: the last place counts.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::string geometry = X({"xdotool", "getwindowgeometry", window}).out;
        int x = 0, y = 0, width = 0, height = 0;
        const size_t position = geometry.find("Position: "), size = geometry.find("Geometry: ");
        ASSERT_NE(position, std::string::npos) << geometry;
        ASSERT_NE(size, std::string::npos) << geometry;
        ASSERT_EQ(std::sscanf(geometry.c_str() + position, "Position: %d,%d", &x, &y), 2) << geometry;
        ASSERT_EQ(std::sscanf(geometry.c_str() + size, "Geometry: %dx%d", &width, &height), 2) << geometry;
        EXPECT_GE(x, 0) << geometry;
        EXPECT_GE(y, 0) << geometry;
        EXPECT_LE(x + width, m_screenWidth) << geometry;
        EXPECT_LE(y + height, m_screenHeight) << geometry;
        X({"import", "-window", "root", TestBinaryFolder() + "/" + c.picture});
        const int status = CloseBoxWithReturn(window, box);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        EXPECT_TRUE(WaitUntil([&] { return Window("The game crashed").empty(); }, 5000)) << "the box stayed on screen";
    }
}

// The text a child of the process (the toolkit's dialog program) was given
// after "--text"; "" when none was.
std::string DialogText(pid_t process)
{
    for (pid_t child : ChildrenOf(process)) {
        std::ifstream file("/proc/" + std::to_string(child) + "/cmdline");
        std::vector<std::string> arguments;
        for (std::string a; std::getline(file, a, '\0');) arguments.push_back(a);
        for (size_t i = 0; i + 1 < arguments.size(); ++i)
            if (arguments[i] == "--text") return arguments[i + 1];
    }
    return {};
}

// Lines of more than 60 columns written in letters of several bytes are
// cut between characters, and a byte that is no UTF-8 is replaced: the box
// shows, with the lines counted in columns.
TEST_F(DialogsOnScreenTest, TheCrashBoxCutsItsLinesBetweenCharacters)
{
    auto times = [](const std::string& piece, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += piece;
        return text;
    };
    const struct {
        std::string text, shown;
    } kCases[] = {
        // 31 characters in 61 bytes, 17 in 62: each fits on one line.
        {"x" + times("é", 30), "x" + times("é", 30)},
        {"xy" + times("😀", 15), "xy" + times("😀", 15)},
        // 61 characters: the 61st starts the next line.
        {times("é", 61), times("é", 60) + "\n" + "é"},
        // After the '/', 70 characters are left: 60 on one line, 10 on the next.
        {"ab/" + times("€", 70), "ab/\n" + times("€", 60) + "\n" + times("€", 10)},
        // A wide character takes two columns: 30 of them fill a line.
        {times("中", 31), times("中", 30) + "\n" + "中"},
        // A byte that is no UTF-8 (Latin-1 é) is shown as U+FFFD.
        {"/home/ren\xE9/lib.so", "/home/ren\xEF\xBF\xBD/lib.so"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        pid_t box = -1;
        const std::string window = ShowCrashBox(c.text, box);
        ASSERT_FALSE(window.empty());
        EXPECT_EQ(DialogText(box), c.shown);
        CloseBoxWithReturn(window, box);
        EXPECT_TRUE(WaitUntil([&] { return Window("The game crashed").empty(); }, 5000)) << "the box stayed on screen";
    }
}

// One event 63 as the instances saw it.
std::string s_eventMap;

void RecordDialogEvent(int32_t event)
{
    s_eventMap = "event " + std::to_string(event);
    if (CDS_Map* map = g_DsMapPool.Get(AsyncRequests_AsyncLoad())) {
        for (const char* key : {"id", "result", "value", "status"}) {
            RValue k;
            ValueMakeString(k, key);
            if (const DsMapEntry* e = map->Find(k))
                s_eventMap += std::string(" ") + key + "=" +
                              (ValueKind(e->value) == VALUE_STRING ? ValueStringText(e->value)
                                                                   : std::to_string(int64_t(e->value.val)));
            ValueFree(k);
        }
    }
}

TEST_F(DialogsOnScreenTest, ScriptDialogsAnswerTheKeysTyped)
{
    const char* savedDisplay = std::getenv("DISPLAY");
    const std::string display = savedDisplay != nullptr ? savedDisplay : "";
    setenv("DISPLAY", m_display.c_str(), 1);
    // Dialogs are shown only by a run with a window and error dialogs on.
    const bool headless = g_headless, dialogEnabled = g_error.dialogEnabled;
    g_headless = false;
    g_error.dialogEnabled = true;
    Builtin_FreeAll();
    InitInteractionFunctions();
    g_windowState.caption = "Deep Drill Squad";
    const auto call = [](const char* name, const char* prompt, const char* fallback) {
        int id = -1;
        EXPECT_TRUE(Builtin_Find(name, &id));
        RValue args[2], result;
        ValueMakeString(args[0], prompt);
        ValueMakeString(args[1], fallback);
        ValueMakeUndefined(result);
        Builtin_Call(id, result, nullptr, nullptr, 2, args);
        for (RValue& a : args) ValueFree(a);
        return result;
    };
    // Waits for the dialog to be shown and to have the keyboard, types into
    // it, saves the screen and presses Enter.
    const auto answer = [this](const std::string& typed, const std::string& picture) {
        std::string window;
        if (!WaitUntil([&] { return !(window = Window("Deep Drill Squad")).empty(); }, 20000)) {
            ADD_FAILURE() << "no dialog was shown for \"" << typed << "\"";
            return;
        }
        EXPECT_TRUE(WaitUntil(
            [&] {
                X({"xdotool", "windowfocus", "--sync", window});
                return X({"xdotool", "getwindowfocus"}).out == window + "\n";
            },
            20000))
            << "the dialog did not get the keyboard";
        X({"xdotool", "key", "ctrl+a", "type", "--delay", "20", typed});
        X({"import", "-window", "root", TestBinaryFolder() + "/" + picture});
        X({"xdotool", "key", "Return"});
    };

    std::thread player(answer, "Ore Hound", "dialog_modal_input.png");
    RValue name = call("get_string", "Your name?#(the high-score table shows it)", "Ann");
    player.join();
    EXPECT_EQ(ValueKind(name) == VALUE_STRING ? ValueStringText(name) : "<not a string>", std::string("Ore Hound"));
    ValueFree(name);

    RValue id = call("get_integer_async", "Depth code?", "0000");
    s_eventMap.clear();
    std::thread typist(answer, "4711", "dialog_async_input.png");
    EXPECT_TRUE(WaitUntil([] {
        AsyncRequests_Process(RecordDialogEvent); // the game's steps go on meanwhile
        return !s_eventMap.empty();
    }, 20000));
    typist.join();
    EXPECT_EQ(s_eventMap, "event 63 id=" + std::to_string(int64_t(id.val)) + " result=4711 value=4711 status=1");
    EXPECT_TRUE(WaitUntil([&] { return Window("Deep Drill Squad").empty(); }, 5000)) << "the dialog stayed";

    AsyncRequests_Clear();
    Builtin_FreeAll();
    g_headless = headless;
    g_error.dialogEnabled = dialogEnabled;
    if (savedDisplay != nullptr)
        setenv("DISPLAY", display.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace DialogsOnScreenTests
