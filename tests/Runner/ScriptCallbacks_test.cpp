// The queue of script callbacks drained on the main thread: a game's scripts,
// read by the runner's own loading, run with the values queued for them; a
// value that is no script index is dropped, and counts and indices the queue
// cannot hold are reported instead of being read.
#include "Fixtures/CaptureConsole.h"
#include "PlatformServices/PlatformServices_Main.h"
#include "Runner/BytecodeGame.h"

#include <thread>

namespace ScriptCallbacksTests {

// Script 3 prints its argument count and its arguments; script 1 fails.
const char* const kScripts = R"(
.builtin argument0 argument1 argument_count
.code scr_zero
    exit.i
.code scr_fails
    push.i 1
    push.i 0
    div.i.i
    popz.i
    exit.i
.code scr_two
    exit.i
.code scr_record
    push.s "> "
    conv.s.v
    push.v self.argument_count
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
    push.s "> "
    conv.s.v
    push.v self.argument0
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
    push.s "> "
    conv.s.v
    push.v self.argument1
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
    exit.i
)";

class ScriptCallbacks : public ::testing::Test {
protected:
    // Static because it initialises m_game before the fixture is complete. The order of the script
    // list gives the indices used in the tests: 1 is scr_fails and 3 is scr_record.
    static BytecodeGame::Game MakeGame()
    {
        BytecodeGame::Game game;
        game.code = kScripts;
        game.scripts = {"scr_zero", "scr_fails", "scr_two", "scr_record"};
        return game;
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_game.Loaded()) << DataFile_DamageReason();
        m_script = g_scriptConsole;
        // From here the scripts' messages go to m_output, where Drain reads them; TearDown puts
        // the old console back before m_output is destroyed.
        g_scriptConsole = &m_output;
        g_error.dialogEnabled = false;
        // Clears what an earlier test left behind, since the queue is shared by the whole process.
        PlatformServices_Reset();
    }
    void TearDown() override
    {
        PlatformServices_Reset();
        g_scriptConsole = m_script;
    }
    // Queues reals (numbers) and texts ("s:" and the text) as one run of values.
    static void Queue(const std::vector<std::string>& values)
    {
        std::vector<RValue> queued(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            // rfind with position 0 matches only at the very start, so this is a prefix test:
            // "s:drill" is queued as the text "drill", and "5" as a real.
            if (values[i].rfind("s:", 0) == 0)
                ValueMakeString(queued[i], values[i].c_str() + 2);
            else
                ValueMakeReal(queued[i], std::stod(values[i]));
        }
        ScriptCallbacks_PostValues(int32_t(queued.size()), queued.data());
        // Freed before the queue is drained, so the tests also depend on the queue keeping its own
        // hold on the strings.
        for (RValue& v : queued) ValueFree(v);
    }
    // The drain's output: the script's lines, and "ERROR" for each report.
    std::string Drain()
    {
        // Cleared so that a failure in an earlier drain does not count against this one.
        g_error.fatalOccurred = false;
        ScriptCallbacks_Process();
        std::string printed;
        // The "> " that scr_record puts before each line tells its output from the console's other
        // text. "> drill" becomes "drill", an error report becomes "ERROR" whatever its wording,
        // and other lines are left out.
        std::stringstream in(m_output.Take());
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("> ", 0) == 0)
                printed += line.substr(2) + "\n";
            else if (line.find("ERROR!!! :: ") != std::string::npos)
                printed += "ERROR\n";
        }
        return printed;
    }

    // Declared before m_output, so the loaded game is destroyed after it.
    BytecodeGame::InProcess m_game{MakeGame()};
    CaptureConsole m_output;
    tagIConsole* m_script = nullptr;
};

TEST_F(ScriptCallbacks, AQueueWithoutRequestsRunsNothing)
{
    // A queue that has had no values since the reset gives -1; one that was filled and drained
    // gives 0, as the tests below check.
    EXPECT_EQ(ScriptCallbacks_Pending(), -1);
    EXPECT_EQ(Drain(), "");
}

TEST_F(ScriptCallbacks, RequestsRunTheirScriptsWithTheirArguments)
{
    struct Case {
        const char* what;
        std::vector<std::string> queued;
        const char* printed;
    };
    // A request is a script index, an argument count and then that many values. In the first row 3
    // and 2 call scr_record with "drill" and 5, which prints the count and both arguments; an
    // argument that was not passed prints as undefined.
    const Case cases[] = {
        {"two arguments", {"3", "2", "s:drill", "5"}, "2\ndrill\n5\n"},
        {"a leading string is dropped", {"s:stray", "3", "0"}, "0\nundefined\nundefined\n"},
        {"two requests, in order", {"3", "1", "s:first", "3", "1", "s:second"}, "1\nfirst\nundefined\n1\nsecond\nundefined\n"},
        {"a negative index is dropped", {"-1", "3", "1", "7"}, "1\n7\nundefined\n"},
        {"a count below 1 gives no arguments", {"3", "-2", "3", "0"}, "0\nundefined\nundefined\n0\nundefined\nundefined\n"},
        {"a fraction is cut toward zero", {"3.9", "1.7", "s:cut"}, "1\ncut\nundefined\n"},
    };
    // The cases share one queue, so each must leave it empty; a leftover value would be read as
    // the start of the next case's request.
    for (const Case& c : cases) {
        Queue(c.queued);
        EXPECT_EQ(Drain(), c.printed) << c.what;
        EXPECT_EQ(ScriptCallbacks_Pending(), 0) << c.what;
    }
}

// Indices and counts are checked against the scripts and the values queued.
TEST_F(ScriptCallbacks, RequestsTheQueueCannotHoldAreReported)
{
    struct Case {
        const char* what;
        std::vector<std::string> queued;
        const char* printed;
    };
    // Where the count can be trusted to fit, only the bad request is lost: 99 with count 1 also
    // skips "lost", and the request 3, 0 after it runs. Where the count is too large or no number,
    // the start of the next request cannot be found, so the rest of the queue goes with a single
    // report.
    const Case cases[] = {
        {"a script that does not exist", {"99", "1", "s:lost", "3", "0"}, "ERROR\n0\nundefined\nundefined\n"},
        {"an index past any integer", {"1e300", "0", "3", "0"}, "ERROR\n0\nundefined\nundefined\n"},
        {"a count past the values queued", {"3", "1000000", "s:a", "s:b"}, "ERROR\n"},
        {"a count that is not a number", {"3", "s:two", "5"}, "ERROR\n"},
        {"a failing script, then the next", {"1", "0", "3", "1", "s:after"}, "ERROR\n1\nafter\nundefined\n"},
    };
    for (const Case& c : cases) {
        Queue(c.queued);
        EXPECT_EQ(Drain(), c.printed) << c.what;
        EXPECT_EQ(ScriptCallbacks_Pending(), 0) << c.what;
    }
}

// Requests posted from other threads arrive whole.
TEST_F(ScriptCallbacks, RequestsPostedFromOtherThreadsArriveWhole)
{
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([] {
            for (int i = 0; i < 25; ++i) {
                RValue args[2];
                ValueMakeString(args[0], "from a thread");
                ValueMakeReal(args[1], i);
                // Index, count and arguments go in with one call, so requests from different
                // threads may come in any order but must not mix their values.
                ScriptCallbacks_Post(3, 2, args);
                // Only the string holds a reference to release; the real in args[1] has none.
                ValueFree(args[0]);
            }
        });
    // All producers must be done before the drain, or late requests would be missing from the
    // count.
    for (std::thread& p : producers) p.join();
    const std::string printed = Drain();
    size_t runs = 0;
    // Counts the runs that printed 2 arguments followed directly by the text: 4 threads with 25
    // requests each make 100. The number printed after the text is not checked, as the order
    // between threads is open.
    for (size_t at = 0; (at = printed.find("2\nfrom a thread\n", at)) != std::string::npos; ++at) ++runs;
    EXPECT_EQ(runs, 100u);
    EXPECT_EQ(printed.find("ERROR"), std::string::npos);
}

} // namespace ScriptCallbacksTests
