// The dialog built-ins answered by a stand-in "yad" on the path: it writes
// its arguments and standard input to files and waits for the test to write
// its answer (output and exit code). The asynchronous answers come back as
// the maps of event 63 when the step's asynchronous phase serves the list.
// Without a display every dialog answers as its default button would.
#include "Platform/Console.h"
#include "Base/Error.h"
#include "Fixtures/CaptureConsole.h"
#include "Function/GraphicsCall.h"
#include "Function/Function_Interaction.h"
#include "IO/IO_Window.h"
#include "IO/IO_Async.h"
#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace DialogsTests {

// One event 63 as the instances saw it: its map's entries as text.
using EventMap = std::map<std::string, std::string>;
// Kept outside the fixture because RecordEvent is a plain function and has no fixture to write to.
// SetUp empties it for each test.
std::vector<EventMap> s_events;

// Passed to AsyncRequests_Process, which calls it for each event served. The map is copied into
// text at once, because its entries are wanted after the event is over.
void RecordEvent(int32_t event)
{
    EventMap seen;
    // The parentheses keep this added key apart from the keys of the event's own map. If there is
    // no map, the record holds nothing but this number.
    seen["(event)"] = std::to_string(event);
    if (CDS_Map* map = g_DsMapPool.Get(AsyncRequests_AsyncLoad())) {
        map->ForEachEntry([&](DsMapEntry& entry) {
            const RValue& v = entry.value;
            // Strings are put in quotes so that the text "1" and the number 1 compare as
            // different. Numbers are cut to whole ones.
            seen[ValueStringText(entry.key)] = ValueKind(v) == VALUE_STRING ? "\"" + std::string(ValueStringText(v)) + "\""
                                                                              : std::to_string(int64_t(v.val));
        });
    }
    s_events.push_back(seen);
}

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/lw-dialogs-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        fs::create_directory(m_folder + "/bin");
        const std::string script = m_folder + "/bin/yad";
        // Each run takes the next number n and writes its arguments, one per line, and its input.
        // Only then does it store n in "count", so a test that sees the count reach n can read
        // both files in full. It then waits until "code" n exists, prints the answer and exits
        // with that code.
        std::ofstream(script) << "#!/bin/sh\nF='" << m_folder << "'\n"
                              << "n=$(cat \"$F/count\" 2>/dev/null || echo 0); n=$((n+1))\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$F/args$n\"\n"
                                 "cat > \"$F/stdin$n\"\n"
                                 "echo $n > \"$F/count\"\n"
                                 "while [ ! -e \"$F/code$n\" ]; do sleep 0.01; done\n"
                                 "cat \"$F/answer$n\" 2>/dev/null\nexit $(cat \"$F/code$n\")\n";
        // Without the execute bit the script could not be started as a program.
        chmod(script.c_str(), 0755);
        m_path = std::getenv("PATH");
        setenv("PATH", (m_folder + "/bin:" + m_path).c_str(), 1);
        const char* display = std::getenv("DISPLAY");
        m_display = display != nullptr ? display : "";
        setenv("DISPLAY", ":99", 1);
        m_saved = g_runnerConsole;
        g_runnerConsole = &m_log;
        Builtin_FreeAll();
        InitInteractionFunctions();
        // The caption becomes the title of the dialogs, which is why kCommon repeats it.
        g_windowState.caption = "Deep Drill Squad";
        // A run made by an earlier test in this program may have left these
        // off; the dialogs are shown only with both on.
        g_headless = false;
        g_error.dialogEnabled = true;
        s_events.clear();
    }
    void TearDown() override
    {
        // Requests a test left open are dropped first, while the console and the folder they use
        // are still there.
        AsyncRequests_Clear();
        Builtin_FreeAll();
        g_runnerConsole = m_saved;
        setenv("PATH", m_path.c_str(), 1);
        // m_display is empty when DISPLAY was not set, so the variable is removed again rather
        // than set to nothing.
        if (m_display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", m_display.c_str(), 1);
        fs::remove_all(m_folder);
    }

    // The answer of the n-th dialog shown (from 1).
    void Answer(int n, const std::string& output, int exitCode)
    {
        // The output is complete before the code file appears, since that file is what releases
        // the script. The code is written under another name and then renamed, so the script
        // cannot find it half written. An answer may be given before its dialog starts.
        std::ofstream(m_folder + "/answer" + std::to_string(n)) << output;
        std::ofstream(m_folder + "/code" + std::to_string(n) + ".tmp") << exitCode;
        fs::rename(m_folder + "/code" + std::to_string(n) + ".tmp", m_folder + "/code" + std::to_string(n));
    }
    std::string ReadFile(const std::string& name) const
    {
        // A file that does not exist reads as empty text, so before the first dialog the count
        // converts to 0.
        std::ifstream in(m_folder + "/" + name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string Arguments(int n) const { return ReadFile("args" + std::to_string(n)); }
    std::string Input(int n) const { return ReadFile("stdin" + std::to_string(n)); }
    // How many dialogs were started, once the last has begun (or a second has passed).
    int Shown(int atLeast = 0) const
    {
        int count = 0;
        // The count is read again on each pass, at most 200 times 5 ms. With the default of 0 the
        // first reading ends the loop, so Shown() tells the present count without waiting.
        for (int i = 0; i < 200 && (count = std::atoi(ReadFile("count").c_str())) < atLeast; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return count;
    }
    // Steps until `count` events have come (or two seconds have passed).
    void StepUntilEvents(size_t count)
    {
        // Each pass is one step of the asynchronous phase; 400 passes of 5 ms make the two
        // seconds.
        for (int i = 0; i < 400 && s_events.size() < count; ++i) {
            AsyncRequests_Process(RecordEvent);
            if (s_events.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The count must match exactly, so a step that serves more events than expected fails too.
        ASSERT_EQ(s_events.size(), count);
    }

    static std::string Text(const Value& v)
    {
        // A wrong kind turns into a text that no test expects, so the comparison fails and shows
        // the reason.
        return ValueKind(v.v) == VALUE_STRING ? ValueStringText(v.v) : "<not a string>";
    }

    std::string m_folder, m_path, m_display;
    CaptureConsole m_log;
    tagIConsole* m_saved = nullptr;
};

const std::string kCommon = "--title=Deep Drill Squad\n--center\n--no-escape\n--width=420\n";

TEST_F(DialogsTest, ModalDialogsReturnTheAnswer)
{
    // A modal call returns only when the dialog program has ended, so its answer has to be ready
    // before the call.
    Answer(1, "12abc\n", 0);
    EXPECT_EQ(Text(CallNamed("get_string", {Str("Depth?#(metres)"), Real(5)})), "12abc");
    // The '#' in the prompt has become a line break, so one argument fills two lines here. The
    // numeric default 5 is passed on as text.
    EXPECT_EQ(Arguments(1), kCommon + "--entry\n--no-markup\n--text=Depth?\n(metres)\n--entry-text=5\n--button=OK:0\n"
                                      "--button=Cancel:1\n");
    // Exit code 1 is Cancel. The answer is then 0 or empty text, not the default that was offered.
    Answer(2, "", 1);
    EXPECT_EQ(Number(CallNamed("get_integer", {Str("How many?"), Real(5)})), 0) << "cancelled";
    // The number at the start of the text counts and the rest is ignored, so "42 drills" gives 42.
    Answer(3, "42 drills\n", 0);
    EXPECT_EQ(Number(CallNamed("get_integer", {Str("How many?"), Str("7")})), 42);
    Answer(4, "", 1);
    EXPECT_EQ(Text(CallNamed("get_string", {Str("Name?"), Str("Ann")})), "");
    EXPECT_EQ(Shown(), 4);
    EXPECT_EQ(m_log.text, "");
}

TEST_F(DialogsTest, AsynchronousAnswersArriveAsEvent63)
{
    struct Case {
        const char* what;
        const char* routine;
        std::vector<const char*> texts;
        std::string output;
        int exitCode;
        EventMap expected; // besides "id" and the event number
        // An empty text here means the command line is not compared for that case.
        std::string arguments;
    } const cases[] = {
        {"input, OK", "get_string_async", {"Code?", "0000"}, "12abc\n", 0,
         {{"result", "\"12abc\""}, {"value", "12"}, {"status", "1"}},
         "--entry\n--no-markup\n--text=Code?\n--entry-text=0000\n--button=OK:0\n--button=Cancel:1\n"},
        {"input, Cancel", "get_integer_async", {"Code?", "0000"}, "", 1,
         {{"result", "\"\""}, {"value", "0"}, {"status", "0"}}, ""},
        {"question, Yes", "show_question_async", {"Dig deeper?"}, "", 0,
         {{"result", "\"1\""}, {"value", "1"}, {"status", "1"}},
         "--no-markup\n--text=Dig deeper?\n--button=Yes:0\n--button=No:1\n"},
        {"question, No", "show_question_async", {"Dig deeper?"}, "", 1,
         {{"result", "\"\""}, {"value", "0"}, {"status", "0"}}, ""},
        {"message", "show_message_async", {"Price \\#5#Line two"}, "", 0, {{"status", "1"}},
         "--no-markup\n--text=Price #5\nLine two\n--button=OK:0\n"},
        {"login", "get_login_async", {"ann", "hunter2"}, "bob\x1fsecret\x1f\n", 0,
         {{"username", "\"bob\""}, {"password", "\"secret\""}, {"status", "4"}}, ""},
        {"login, empty user name", "get_login_async", {"", ""}, "\x1fsecret\x1f\n", 0,
         {{"username", "\"\""}, {"password", "\"secret\""}, {"status", "0"}}, ""},
        {"login, '#' in the user name", "get_login_async", {"", ""}, "a#b\x1fpw\x1f\n", 0,
         {{"username", "\"a#b\""}, {"password", "\"pw\""}, {"status", "4"}}, ""},
        {"login, Cancel", "get_login_async", {"ann", "hunter2"}, "", 1,
         {{"username", "\"\""}, {"password", "\"\""}, {"status", "0"}}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        s_events.clear();
        // The number of texts decides the number of arguments: questions and messages take one,
        // inputs and logins two.
        const int32_t id = int32_t(c.texts.size() == 1 ? Number(CallNamed(c.routine, {Str(c.texts[0])}))
                                                       : Number(CallNamed(c.routine, {Str(c.texts[0]), Str(c.texts[1])})));
        // The dialog starts with the call itself, before any step is run, and Shown waits until it
        // has written its files.
        EXPECT_EQ(Shown(n), n) << "opened at once";
        // A step taken while the dialog is still open must neither block nor deliver an event.
        AsyncRequests_Process(RecordEvent);
        EXPECT_TRUE(s_events.empty()) << "no answer yet";
        Answer(n, c.output, c.exitCode);
        StepUntilEvents(1);
        EventMap expected = c.expected;
        expected["(event)"] = "63";
        // The id that the call answered is how a script matches an event to its request.
        expected["id"] = std::to_string(id);
        EXPECT_EQ(s_events[0], expected);
        if (!c.arguments.empty()) {
            EXPECT_EQ(Arguments(n), kCommon + c.arguments);
        }
    }
    // The login's defaults reach the dialog through its input, never its command line.
    EXPECT_EQ(Input(6), "ann\nhunter2\n");
    EXPECT_EQ(Arguments(6).find("hunter2"), std::string::npos);
    EXPECT_EQ(Arguments(6), "--title=Login\n--center\n--no-escape\n--width=420\n--form\n--field=Username\n"
                            "--field=Password:H\n--separator=\x1f\n--button=OK:0\n--button=Cancel:1\n");
    // The nine dialogs together leave exactly these two lines on the console.
    EXPECT_EQ(m_log.text, "Finished dialog - IDOK\nFinished dialog - IDCANCEL\n");
}

TEST_F(DialogsTest, QueuedDialogsOpenOneAtATime)
{
    const int32_t first = int32_t(Number(CallNamed("show_message_async", {Str("one")})));
    const int32_t second = int32_t(Number(CallNamed("show_message_async", {Str("two")})));
    const int32_t third = int32_t(Number(CallNamed("show_message_async", {Str("three")})));
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    AsyncRequests_Process(RecordEvent);
    EXPECT_EQ(Shown(1), 1);
    // Gives a second dialog time to appear, which would be the failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Shown(), 1) << "only the oldest is on screen";

    Answer(1, "", 0);
    // Serving the first answer is also what opens the next dialog, so no further step is needed
    // before dialog 2 is seen.
    StepUntilEvents(1);
    EXPECT_EQ(s_events[0]["id"], std::to_string(first));
    EXPECT_EQ(Shown(2), 2) << "the next opens when the first's answer is served";
    EXPECT_NE(Arguments(2).find("--text=two\n"), std::string::npos);

    // A modal dialog answered meanwhile answers itself only.
    Answer(3, "modal answer\n", 0);
    EXPECT_EQ(Text(CallNamed("get_string", {Str("Name?"), Str("")})), "modal answer");
    // Five steps bring no event, because the modal answer belongs to the modal call and dialog 2
    // has not been answered.
    for (int i = 0; i < 5; ++i) AsyncRequests_Process(RecordEvent);
    EXPECT_EQ(s_events.size(), 1u) << "the waiting dialog still waits for its player";

    Answer(2, "", 0);
    StepUntilEvents(2);
    EXPECT_EQ(s_events[1]["id"], std::to_string(second));
    Answer(4, "", 0);
    StepUntilEvents(3);
    EXPECT_EQ(s_events[2]["id"], std::to_string(third));
    EXPECT_EQ(AsyncRequests_Find(third), nullptr) << "served and released";
}

TEST_F(DialogsTest, TextsAreDataNotCommands)
{
    // Holds command substitutions, markup, quotes and something that looks like an option, all of
    // which a shell or the dialog program could act on.
    const char* hostile = "$(touch pwned) `touch pwned2`; <b>bold</b> & \"quoted\" --button=Evil:0";
    const std::string marker = m_folder + "/pwned";
    Answer(1, "", 0);
    CallNamed("show_question", {Str(hostile)}); // the modal question is an SDL box: no display here, no yad
    CallNamed("show_message_async", {Str(hostile)});
    Shown(1);
    // The whole text arrives unchanged within a single argument, so the lookalike option does not
    // become an argument of its own.
    EXPECT_NE(Arguments(1).find(std::string("--text=") + hostile + "\n"), std::string::npos) << Arguments(1);
    StepUntilEvents(1);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(marker + "2"));
}

TEST_F(DialogsTest, WithoutADisplayEveryDialogTakesItsDefault)
{
    // The default button is OK or Yes, so inputs give back their default text and the question
    // answers 1.
    unsetenv("DISPLAY");
    EXPECT_EQ(Text(CallNamed("get_string", {Str("Name?"), Str("Ann")})), "Ann");
    EXPECT_EQ(Number(CallNamed("get_integer", {Str("How many?"), Real(5)})), 5);
    EXPECT_EQ(Number(CallNamed("show_question", {Str("Sure?")})), 1);
    CallNamed("show_message", {Str("Hello#there")});
    const int32_t id = int32_t(Number(CallNamed("get_string_async", {Str("Code?"), Str("0042")})));
    CallNamed("get_login_async", {Str("ann"), Str("hunter2")});
    // Without a display the asynchronous calls still answer through events and not at once, so
    // scripts need no second path.
    StepUntilEvents(2);
    // The default "0042" stays as it is in the text result, while the value is the number 42.
    EXPECT_EQ(s_events[0], (EventMap{{"(event)", "63"}, {"id", std::to_string(id)}, {"result", "\"0042\""},
                                     {"value", "42"}, {"status", "1"}}));
    EXPECT_EQ(s_events[1]["username"], "\"ann\"");
    EXPECT_EQ(s_events[1]["status"], "4");
    EXPECT_EQ(Shown(), 0) << "no dialog program was started";
    // Each dialog answered in this way leaves a line with its text, and '#' is already a line
    // break there. The login's line has an empty text and does not show the defaults.
    EXPECT_EQ(m_log.text,
              "Dialog \"Deep Drill Squad\" shown without a display: \"Name?\"; answered OK with its default text\n"
              "Dialog \"Deep Drill Squad\" shown without a display: \"How many?\"; answered OK with its default text\n"
              "Question \"Deep Drill Squad\" shown without a display: \"Sure?\"; answered Yes\n"
              "Message \"Deep Drill Squad\" shown without a display: \"Hello\nthere\"; answered OK\n"
              "Dialog \"Deep Drill Squad\" shown without a display: \"Code?\"; answered OK with its default text\n"
              "Dialog \"Login\" shown without a display: \"\"; answered OK with its defaults\n");
    EXPECT_EQ(m_log.text.find("hunter2"), std::string::npos);

    // A display, but a run that shows no dialogs ("-noerrors", "-headless").
    setenv("DISPLAY", ":99", 1);
    // The two switches are tried one at a time, with DISPLAY set again, to show that either is
    // enough to stop the dialogs.
    g_error.dialogEnabled = false;
    EXPECT_EQ(Text(CallNamed("get_string", {Str("Name?"), Str("Bo")})), "Bo");
    g_error.dialogEnabled = true;
    g_headless = true;
    EXPECT_EQ(Text(CallNamed("get_string", {Str("Name?"), Str("Cy")})), "Cy");
    // In a headless run the message goes to standard error with the caption in front, so that
    // stream is captured around the call.
    testing::internal::CaptureStderr();
    CallNamed("show_message", {Str("Drill ready")});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Deep Drill Squad: Drill ready\n") << "where a headless run's reports go";
    g_headless = false;
    EXPECT_EQ(Shown(), 0);
}

} // namespace DialogsTests
