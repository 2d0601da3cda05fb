/*
 * Checks how errors are reported, raised and shown, and how the activity trace counts its depth.
 * The fixture fills the error globals with a known event, a two-frame call chain and hooks that
 * count their calls, while a recording function takes the place of the dialog. A test reports or
 * raises an error, then compares the captured output, the last error text, the fatal flag and the
 * room request. Since a fatal error silences later reports until the error state is initialised
 * again, the order of reports within a test matters.
 */
#include "Platform/Console.h"
#include "Base/Error.h"
#include "Base/Error_Context.h"
#include "Code/RValue.h"
#include "Platform/Platform_Thread.h"
#include "Run/Run_RoomRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace ErrorTests {

const std::string kHashes(92, '#');
const std::string kDashes(92, '-');

// Filled by the recording dialog and the hooks. They are plain globals because those are
// captureless functions; SetUp resets the counters and the answer.
int s_dialogs = 0;
int s_dialogAnswer = 0;
bool s_dialogIgnore = false;
std::string s_dialogText;
int s_quits = 0;
int s_inputClears = 0;

// Stands in for the error box: keeps what it was shown and returns the prepared answer, 0 to
// ignore or 1 to abort.
int RecordingDialog(const ErrorForm& form)
{
    ++s_dialogs;
    s_dialogIgnore = form.showIgnore != 0;
    s_dialogText = form.text;
    return s_dialogAnswer;
}

class ErrorReport : public testing::Test {
protected:
    // The chain runs from the innermost frame through `outer` to null. A line of -1 means no line
    // is known, and the report then leaves it out.
    StackTraceFrame outer{nullptr, "lwl_Script_scr_build", -1};
    StackTraceFrame inner{&outer, "lwl_Object_obj_main_Step_0", 12};
    // The global holds the address of this pointer, not of a frame, so it has to live as long as
    // the fixture.
    StackTraceFrame* head = &inner;

    void SetUp() override
    {
        Error_Init();
        // Headless runs print nothing to standard output, which would leave the captured text
        // empty.
        g_headless = false;
        g_error.dialogEnabled = true;
        g_error.everyErrorFatal = false;
        g_error.caught = false;
        RoomRequestCode = ROOM_REQUEST_NONE;
        // Event type, event number, object index and action index. The action index counts from
        // zero, so 0 is reported as action number 1.
        g_currentEvent = {3, 0, 2, 0};
        g_traceHeadAddress = &head;
        s_dialogs = s_quits = s_inputClears = 0;
        s_dialogAnswer = 0;
        g_errorDialogHost = RecordingDialog;
        // Cleared before the room request hooks are installed; the other way round would wipe
        // them.
        g_errorHooks = {};
        RoomRequest_InstallErrorHooks();
        g_errorHooks.eventName = [](int32_t type, int32_t number) {
            // Static, so that the returned pointer stays valid after the hook has returned.
            static std::string name;
            name = "Event " + std::to_string(type) + "/" + std::to_string(number);
            return name.c_str();
        };
        g_errorHooks.objectName = [](int32_t index) { return index == 2 ? "obj_main" : nullptr; };
        g_errorHooks.timelineName = [](int32_t) { return "tl_intro"; };
        g_errorHooks.postQuit = [] { ++s_quits; };
        g_errorHooks.clearInput = [] { ++s_inputClears; };
    }
    void TearDown() override
    {
        g_errorHooks = {};
        g_errorDialogHost = nullptr;
        // The address points into the fixture, which is about to be destroyed.
        g_traceHeadAddress = nullptr;
        Error_Shutdown();
    }
    std::string LastError() { return g_error.last; }
    // The expected report: the header between two rows of hashes, then the call chain with the
    // innermost frame first.
    std::string Report(const std::string& header)
    {
        return kHashes + "\n" + header + "\n" + kHashes + "\n" + kDashes + "\n" +
               "called from - lwl_Object_obj_main_Step_0 (line 12)\ncalled from - lwl_Script_scr_build\n";
    }
};

TEST_F(ErrorReport, AFatalReportHasTheEventTheObjectAndTheCallChain)
{
    g_error.dialogEnabled = false;
    testing::internal::CaptureStdout();
    Error_ReportRuntime("boom", true);
    const std::string report = Report("FATAL ERROR in\naction number 1\nof Event 3/0\nfor object obj_main:\n\n\nboom");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!!! :: " + report + "\n");
    EXPECT_EQ(LastError(), report);
    EXPECT_TRUE(g_error.fatalOccurred);
    EXPECT_TRUE(g_error.occurred);
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_ABORT);
    EXPECT_EQ(s_quits, 1);
    EXPECT_EQ(s_inputClears, 1);
    EXPECT_EQ(s_dialogs, 0);

    // Nothing after the first fatal error.
    testing::internal::CaptureStdout();
    Error_ReportRuntime("again", false);
    Error_Report("again", true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The silenced reports do not replace the stored text either.
    EXPECT_EQ(LastError(), report);
    EXPECT_EQ(s_quits, 1);
}

TEST_F(ErrorReport, UnknownNamesAndTheInterpreterPosition)
{
    // Object 99 has no name in the hook, which gives <undefined>; the action index 2 would give
    // action number 3.
    g_currentEvent = {7, 4, 99, 2};
    g_errorHooks.eventName = nullptr;
    g_errorHooks.interpreterPosition = [](InterpreterPosition* p) {
        *p = {"lwl_Object_obj_menu_Alarm_11", true, 5, "x = 1;"};
        return true;
    };
    // Without a call chain the report ends at the row of dashes.
    g_traceHeadAddress = nullptr;
    g_error.dialogEnabled = false;
    testing::internal::CaptureStdout();
    Error_ReportRuntime(nullptr, false);
    testing::internal::GetCapturedStdout();
    // The action number is 11, as at the end of the interpreter's code name, and not the event's
    // 3.
    EXPECT_EQ(LastError(), kHashes + "\nERROR in\naction number 11\nof <Unknown Event>\nfor object <undefined>:\n\n\n\n" +
                               " at lwl_Object_obj_menu_Alarm_11 (line 5) - x = 1;\n" + kHashes + "\n" + kDashes + "\n");

    g_errorHooks.interpreterPosition = [](InterpreterPosition* p) {
        *p = {"lwl_Script_x9", false, 0, nullptr};
        return true;
    };
    testing::internal::CaptureStdout();
    Error_ReportRuntime("t", false);
    testing::internal::GetCapturedStdout();
    // This code name yields no action number, so the event's own 2 + 1 is used.
    EXPECT_NE(LastError().find("action number 3\n"), std::string::npos);
    EXPECT_NE(LastError().find("\nat lwl_Script_x9\n"), std::string::npos);
}

TEST_F(ErrorReport, TimelineAndShaderForms)
{
    g_error.dialogEnabled = false;
    g_currentEvent = {EVENT_TYPE_TIMELINE, 30, 0, 0};
    testing::internal::CaptureStdout();
    Error_ReportRuntime("late", false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(LastError(), Report("ERROR in\naction number 1\nat time step30\nof time line tl_intro:\n\n\nlate"));

    // A shader error is headed FATAL even when reported as non-fatal. The report passed as fatal
    // has to come second, since nothing would be reported after it.
    g_currentEvent = {EVENT_TYPE_SHADER, 0, 0, 0};
    g_shaderErrorName = "sh_glow";
    g_shaderErrorFragment = true;
    testing::internal::CaptureStdout();
    Error_ReportRuntime("bad", false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(LastError(), Report("FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\nbad\n"));
    g_shaderErrorFragment = false;
    testing::internal::CaptureStdout();
    Error_ReportRuntime("bad", true);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(LastError(), Report("FATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_glow\n\n\nbad\n"));
    // Neither SetUp nor TearDown touches the shader name, so it has to be cleared here.
    g_shaderErrorName = nullptr;
}

TEST_F(ErrorReport, IgnoreContinuesAndAbortTurnsTheErrorFatal)
{
    testing::internal::CaptureStdout();
    s_dialogAnswer = 0;
    Error_Report("first\tline", false);
    EXPECT_EQ(s_dialogs, 1);
    EXPECT_TRUE(s_dialogIgnore);
    // The tab becomes a fixed run of spaces rather than a jump to a column: the run is as long
    // after "first" as after the single "d" in the layout test.
    EXPECT_EQ(s_dialogText, "\r\n" + std::string(43, '_') + "\r\nfirst       line");
    EXPECT_FALSE(g_error.fatalOccurred);
    EXPECT_TRUE(g_error.occurred);
    // Only the dialog gets the laid-out text; the stored error keeps its tab.
    EXPECT_EQ(LastError(), "first\tline");
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_NONE);

    // Answer 1 turns an error reported as non-fatal into a fatal one, with the abort request and a
    // single quit.
    s_dialogAnswer = 1;
    Error_Report("second", false);
    EXPECT_TRUE(g_error.fatalOccurred);
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_ABORT);
    EXPECT_EQ(s_quits, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!!! :: first\tline\nERROR!!! :: second\n");
}

TEST_F(ErrorReport, TheLastErrorMayBeReportedAgain)
{
    g_error.dialogEnabled = false;
    testing::internal::CaptureStdout();
    Error_Report("once", false);
    // The argument points into the very string the report assigns to, so that string must not be
    // emptied before the text has been used.
    Error_Report(g_error.last.c_str(), false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!!! :: once\nERROR!!! :: once\n");
    EXPECT_EQ(LastError(), "once");
}

TEST_F(ErrorReport, AFatalErrorOffersNoIgnore)
{
    testing::internal::CaptureStdout();
    // The ignore answer has no effect on a fatal error.
    s_dialogAnswer = 0;
    Error_Report("fatal", true);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(s_dialogIgnore);
    EXPECT_TRUE(g_error.fatalOccurred);
}

TEST_F(ErrorReport, NoErrorsAndHeadlessRunsNeverShowTheDialog)
{
    g_error.dialogEnabled = false;
    testing::internal::CaptureStdout();
    Error_Report("quiet", false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR!!! :: quiet\n");
    EXPECT_EQ(s_dialogs, 0);
    EXPECT_FALSE(g_error.fatalOccurred);

    g_error.dialogEnabled = true;
    // Headless wins over the enabled dialog. The text is still stored, though nothing is printed.
    g_headless = true;
    testing::internal::CaptureStdout();
    Error_Report("headless", false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(s_dialogs, 0);
    EXPECT_EQ(LastError(), "headless");
}

TEST_F(ErrorReport, EveryErrorFatalAndCaughtErrors)
{
    g_error.dialogEnabled = false;
    // While errors are caught, a report only stores its text. A raise returns to its caller and
    // leaves its message in the pending fields, without touching the last error.
    g_error.caught = true;
    testing::internal::CaptureStdout();
    Error_Report("caught", false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(LastError(), "caught");

    Error_Raise("raised %d", 7);
    EXPECT_TRUE(g_error.pending);
    EXPECT_STREQ(g_error.pendingText, "raised 7");
    EXPECT_EQ(LastError(), "caught");
    // Has to be off again, or the next report would only be stored.
    g_error.caught = false;

    g_error.everyErrorFatal = true;
    testing::internal::CaptureStdout();
    Error_Report("now fatal", false);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(g_error.fatalOccurred);
}

TEST_F(ErrorReport, RaiseEndsTheProcessWithCodeOne)
{
    // The statement runs in a child process, so the exit and the changed flag do not reach this
    // one.
    EXPECT_EXIT(
        {
            g_error.dialogEnabled = false;
            Error_Raise("no way %s", "on");
        },
        testing::ExitedWithCode(1), "");
}

TEST_F(ErrorReport, RaiseDuringAGameChangeEndsTheGameInstead)
{
    g_error.dialogEnabled = false;
    // With a game change pending, the raise returns and asks for the end of the game, not for an
    // abort or a process exit.
    g_errorHooks.gameChangePending = [] { return true; };
    testing::internal::CaptureStdout();
    Error_Raise("changing");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_END_GAME);
    EXPECT_TRUE(g_error.fatalOccurred);
}

TEST_F(ErrorReport, TheProcessEndGoesThroughAReplaceableHandler)
{
    // Static because a lambda used as a plain function pointer cannot capture a local.
    static int code = 0;
    g_processExit = [](int c) { code = c; };
    g_error.dialogEnabled = false;
    testing::internal::CaptureStdout();
    Error_Raise("handled");
    testing::internal::GetCapturedStdout();
    // Removed before the next check, which needs the process to really exit. The exit status keeps
    // only the low eight bits, so -1 arrives as 255.
    g_processExit = nullptr;
    EXPECT_EQ(code, 1);
    EXPECT_EXIT(Error_ExitProcess(-1), testing::ExitedWithCode(255), "");
}

TEST_F(ErrorReport, WithoutAWindowTheStandInAnswersFromTheSettings)
{
    // No dialog host at all, and a host that cannot show its box.
    for (ErrorDialogHost host : {ErrorDialogHost(nullptr), ErrorDialogHost([](const ErrorForm&) { return -1; })}) {
        // Runs for each host, since the fatal "hard" of the first round would otherwise silence
        // "soft" in the second.
        Error_Init();
        g_errorDialogHost = host;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        Error_Report("soft", false);
        EXPECT_FALSE(g_error.fatalOccurred);
        Error_Report("hard", true);
        EXPECT_TRUE(g_error.fatalOccurred);
        testing::internal::GetCapturedStdout();
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_NE(shown.find("Code Error"), std::string::npos);
        EXPECT_NE(shown.find("soft"), std::string::npos);
    }
}

TEST(ErrorDialog, LineEndsAndTabsAreLaidOutForTheEditBox)
{
    const std::string rule = "\r\n" + std::string(43, '_') + "\r\n";
    // Two line-end characters in a row, in whatever mix, make one line break, and a single one
    // makes one too. So "\n\n\n" is a pair and a single and gives two breaks.
    struct Case {
        const char* text;
        std::string shown;
    } cases[] = {
        {"a\r\nb\n\nc\rd\te", rule + "a\r\nb\r\nc\r\nd       e"},
        {"x\n\n\ny", rule + "x\r\n\r\ny"},
        {"\n\r", rule + "\r\n"},
        {"", rule},
    };
    for (const Case& c : cases) {
        char out[256];
        ErrorDialog_LayoutText(out, sizeof out, c.text);
        EXPECT_EQ(out, c.shown);
    }
    // The rule takes 47 characters, so 50 bytes leave room for "ab" and the terminator.
    char small[50];
    ErrorDialog_LayoutText(small, sizeof small, "abcdef");
    EXPECT_EQ(std::string(small), (rule + "abc").substr(0, 49));
}

TEST(ActivityTrace, NamesAreKeptToDepth31AndOnlyOnTheMainThread)
{
    Thread_MarkMainThread();
    int depth = 0;
    for (int i = 1; i <= 31; ++i) depth = ActivityTrace_Push("step");
    EXPECT_EQ(depth, 31);
    // Beyond 31 the depth still counts but the name is not kept, so the current name stays "step".
    // Each push therefore needs its pop, even at that depth.
    EXPECT_EQ(ActivityTrace_Push("deep"), 32);
    EXPECT_STREQ(ActivityTrace_Current(), "step");
    ActivityTrace_Pop();
    EXPECT_EQ(ActivityTrace_Depth(), 31);
    // On another thread a push returns 0 and a pop changes nothing; the join makes sure both have
    // run before the depth is checked.
    std::thread([] { EXPECT_EQ(ActivityTrace_Push("worker"), 0); ActivityTrace_Pop(); }).join();
    EXPECT_EQ(ActivityTrace_Depth(), 31);
    for (int i = 0; i < 31; ++i) ActivityTrace_Pop();
    EXPECT_EQ(ActivityTrace_Current(), nullptr);
}

} // namespace ErrorTests
