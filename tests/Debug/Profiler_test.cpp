// The profiler's call tree, frame totals, report and status block, driven
// through its markers on a clock the tests move by hand.
#include "Debug/Debug_Profiler.h"

#include "Buffer/Buffer_Class.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Fixtures/CaptureConsole.h"
#include "Platform/Platform_Timing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace ProfilerTests {

int64_t s_now = 1;
int64_t Now() { return s_now; }
void NoSleep(int64_t) {}

// A started profiler (no dump file unless given), a clock at 1 µs that only
// moves when a test moves it, and the runner log collected.
class ProfilerFixture : public testing::Test {
protected:
    void SetUp() override
    {
        s_now = 1;
        Timing_SetClockSource(Now, NoSleep);
        Profiler_Init();
        m_savedConsole = g_runnerConsole;
        g_runnerConsole = &m_log;
        g_profiler.Start(nullptr, 0);
        g_profiler.SetRecording(true);
    }
    void TearDown() override
    {
        g_profiler.Free();
        g_runnerConsole = m_savedConsole;
        Timing_SetClockSource(nullptr, nullptr);
        Builtin_FreeAll();
    }

    // A marker open for `micros`, with `inside` run within it.
    template <class Inside>
    static void Marker(uint32_t kind, uint32_t id, int64_t micros, Inside inside)
    {
        Profiler_Push(kind, id);
        inside();
        s_now += micros;
        Profiler_Pop();
    }
    static void Marker(uint32_t kind, uint32_t id, int64_t micros)
    {
        Marker(kind, id, micros, [] {});
    }

    // Node `i`'s key.
    static uint32_t KeyOf(size_t i) { return g_profiler.nodes[i].key; }

    // The report's line that starts with `name` and a space, "" when none.
    static std::string LineOf(const std::string& report, const std::string& name)
    {
        std::istringstream in(report);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(name + " ", 0) == 0) return line;
        return "";
    }

    // The numbers after the name on a report line.
    static std::vector<double> Figures(const std::string& line, const std::string& name)
    {
        std::istringstream in(line.substr(name.size()));
        std::vector<double> figures;
        for (double x; in >> x;) figures.push_back(x);
        return figures;
    }

    CaptureConsole m_log;
    tagIConsole* m_savedConsole = nullptr;
};

TEST_F(ProfilerFixture, MarkersBuildATreeWhoseChildrenFitInTheirParents)
{
    g_profiler.BeginFrame();
    ASSERT_TRUE(ProfilerOn);
    g_profiler.BeginStep();
    Marker(PROFILE_KIND_PHASE, PHASE_HANDLE_STEP, 10, [] {
        Marker(PROFILE_KIND_CODE, 3, 20, [] { Marker(PROFILE_KIND_BUILTIN, 7, 5); });
        Marker(PROFILE_KIND_CODE, 3, 20);
    });
    s_now += 4;
    g_profiler.EndStep();
    Profiler_FinishFrame();

    // Root, DoAStep, HandleStep, the code unit (one node for both of its
    // calls) and the built-in under it.
    ASSERT_EQ(g_profiler.nodes.size(), 5u);
    EXPECT_EQ(KeyOf(1), 6u << 28 | 21);
    EXPECT_EQ(KeyOf(2), 6u << 28 | 4);
    EXPECT_EQ(KeyOf(3), 1u << 28 | 3);
    EXPECT_EQ(KeyOf(4), 7u);
    EXPECT_EQ(g_profiler.nodes[1].firstChild, 2);
    EXPECT_EQ(g_profiler.nodes[2].firstChild, 3);
    EXPECT_EQ(g_profiler.nodes[3].firstChild, 4);
    EXPECT_EQ(g_profiler.nodes[3].calls, 2u);
    EXPECT_EQ(g_profiler.nodes[3].totalTime, 45u);
    EXPECT_EQ(g_profiler.nodes[4].totalTime, 5u);
    EXPECT_EQ(g_profiler.nodes[2].totalTime, 55u);
    EXPECT_EQ(g_profiler.nodes[1].totalTime, 59u);
    EXPECT_EQ(g_profiler.totalStepTime, 59);
    EXPECT_EQ(g_profiler.frameCount, 1);
    EXPECT_EQ(g_profiler.currentNode, 0);
}

TEST_F(ProfilerFixture, APopWithNoOpenMarkerReadsNothingAndChangesNoNode)
{
    g_profiler.BeginFrame();
    Marker(PROFILE_KIND_PHASE, PHASE_HANDLE_ALARM, 10);
    const std::vector<ProfilerNode> before = g_profiler.nodes;
    s_now += 100;
    Profiler_Pop();
    Profiler_Pop();
    ASSERT_EQ(g_profiler.nodes.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(g_profiler.nodes[i].calls, before[i].calls) << i;
        EXPECT_EQ(g_profiler.nodes[i].totalTime, before[i].totalTime) << i;
    }
    EXPECT_EQ(g_profiler.currentNode, 0);
    EXPECT_TRUE(g_profiler.markers.empty());
}

TEST_F(ProfilerFixture, NothingIsRecordedWhileOffPausedOrNotRecording)
{
    g_profiler.SetRecording(false);
    g_profiler.BeginFrame();
    EXPECT_FALSE(ProfilerOn);
    g_profiler.SetRecording(true);
    g_profiler.BeginFrame();
    EXPECT_TRUE(ProfilerOn);
    g_profiler.SetPaused(true);
    EXPECT_FALSE(ProfilerOn);
    Profiler_FinishFrame();
    EXPECT_EQ(g_profiler.frameCount, 0);
    g_profiler.BeginFrame();
    EXPECT_FALSE(ProfilerOn);
}

// A pause that comes while a frame's markers are open (the debugger holds
// the game inside the step) drops that frame: the markers it closes later,
// its step time and its per-frame times leave no trace in the totals or in
// the next frame's sample.
TEST_F(ProfilerFixture, AFramePausedInsideItsStepIsDropped)
{
    g_profiler.BeginFrame();
    g_profiler.BeginStep();
    Profiler_Push(PROFILE_KIND_CODE, 4);
    s_now += 10;
    Marker(PROFILE_KIND_BUILTIN, 2, 5);
    g_profiler.SetPaused(true);
    s_now += 1000000; // held
    Profiler_Pop();
    g_profiler.EndStep();
    Profiler_FinishFrame();
    EXPECT_EQ(g_profiler.frameCount, 0);
    EXPECT_EQ(g_profiler.totalStepTime, 0);
    for (const ProfilerNode& node : g_profiler.nodes) {
        EXPECT_LT(node.totalTime, 1000000u) << node.key << ": the held time is not counted";
        EXPECT_EQ(node.frameTime, 0) << node.key;
    }
    EXPECT_EQ(g_profiler.currentNode, 0);

    g_profiler.SetPaused(false);
    g_profiler.BeginFrame();
    g_profiler.BeginStep();
    s_now += 7;
    g_profiler.EndStep();
    Profiler_FinishFrame();
    EXPECT_EQ(g_profiler.frameCount, 1);
    EXPECT_EQ(g_profiler.totalStepTime, 7);
    // The sample: frame and step time, node count, then three words a node.
    const std::vector<uint32_t>& samples = g_profiler.samples;
    ASSERT_EQ(samples.size(), 3 + 3 * g_profiler.nodes.size());
    EXPECT_EQ(samples[1], 7u);
    for (size_t i = 0; i < g_profiler.nodes.size(); ++i) {
        const uint32_t key = samples[3 + 3 * i];
        EXPECT_EQ(samples[3 + 3 * i + 1], key == 600021u ? 7u : 0u) << key << ": only this frame's time";
    }
}

// A code unit called from two parents is two nodes of the tree and one line
// of the report; the step is one call a frame; times are per frame and per
// call in milliseconds.
TEST_F(ProfilerFixture, TheReportMergesNodesByKeyAndSortsThemByTime)
{
    CCode unit(2, false);
    const std::string name = "scr_shared";
    unit.m_name = name.c_str();
    const int builtin = Builtin_Register("ds_list_size", nullptr, 1, false) - 1;
    for (int frame = 0; frame < 4; ++frame) {
        g_profiler.BeginFrame();
        g_profiler.BeginStep();
        Marker(PROFILE_KIND_PHASE, PHASE_HANDLE_STEP, 1000, [&] {
            Marker(PROFILE_KIND_CODE, 2, 2000, [&] { Marker(PROFILE_KIND_BUILTIN, builtin, 500); });
        });
        Marker(PROFILE_KIND_PHASE, PHASE_HANDLE_OTHER, 0, [] { Marker(PROFILE_KIND_CODE, 2, 2000); });
        Marker(PROFILE_KIND_CODE, 99, 10);
        g_profiler.EndStep();
        Profiler_FinishFrame();
    }
    size_t sharedNodes = 0;
    for (const ProfilerNode& node : g_profiler.nodes) sharedNodes += node.key == (1u << 28 | 2);
    EXPECT_EQ(sharedNodes, 2u);

    const std::string report = g_profiler.Report();
    EXPECT_EQ(Figures(LineOf(report, "Frame Count:"), "Frame Count:"), std::vector<double>{4}) << report;
    EXPECT_EQ(Figures(LineOf(report, "Average step time(ms):"), "Average step time(ms):"), std::vector<double>{5.51});
    char heading[200];
    std::snprintf(heading, sizeof heading, "\n%-50s %-12s %-12s %s\n", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    EXPECT_NE(report.find(heading), std::string::npos) << report;
    struct Expected {
        std::string name;
        double msPerFrame, msPerCall, callsPerFrame;
    };
    const Expected rows[] = {
        {"[DoAStep]", 5.51, 5.51, 1},     {"scr_shared", 4.5, 2.25, 2},  {"[HandleStep]", 3.5, 3.5, 1},
        {"[HandleOther]", 2, 2, 1},       {"ds_list_size", 0.5, 0.5, 1}, {"<?>", 0.01, 0.01, 1},
    };
    size_t previous = 0;
    for (const Expected& row : rows) {
        const std::string line = LineOf(report, row.name);
        ASSERT_FALSE(line.empty()) << row.name << "\n" << report;
        EXPECT_EQ(Figures(line, row.name), (std::vector<double>{row.msPerFrame, row.msPerCall, row.callsPerFrame}))
            << line;
        const size_t at = report.find(line);
        EXPECT_GT(at, previous) << row.name << " is out of order";
        previous = at;
    }
}

TEST_F(ProfilerFixture, AReportLineLongerThanItsBufferIsCut)
{
    CCode unit(1, false);
    const std::string name(3000, 'n');
    unit.m_name = name.c_str();
    g_profiler.BeginFrame();
    Marker(PROFILE_KIND_CODE, 1, 100);
    Profiler_FinishFrame();
    const std::string report = g_profiler.Report();
    const size_t at = report.find(std::string(100, 'n'));
    ASSERT_NE(at, std::string::npos);
    const size_t end = report.find('\n', at);
    EXPECT_EQ(end - at, 1022u);
    EXPECT_EQ(report.substr(at, end - at), name.substr(0, 1022));
}

// With an interval the report replaces the file each time more than the
// interval has passed since the last dump (the first recorded frame starts
// the count).
TEST_F(ProfilerFixture, TheDumpFileIsReplacedEveryIntervalOfSeconds)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lw-profiler-" + std::to_string(getpid()));
    const std::string path = (folder / "reports" / "prof.txt").string();
    g_profiler.Free();
    g_profiler.Start(path.c_str(), 5);
    EXPECT_TRUE(g_profiler.recording);
    auto frames = [](int count) {
        for (int i = 0; i < count; ++i) {
            g_profiler.BeginFrame();
            g_profiler.BeginStep();
            s_now += 16667;
            g_profiler.EndStep();
            Profiler_FinishFrame();
        }
    };
    auto frameCountInFile = [&] {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string line = LineOf(text, "Frame Count:");
        return line.empty() ? -1 : static_cast<int>(Figures(line, "Frame Count:").front());
    };
    frames(300); // 5 seconds after the first frame: not more than 5 yet
    EXPECT_FALSE(std::filesystem::exists(path));
    frames(1);
    EXPECT_EQ(frameCountInFile(), 301);
    frames(299);
    EXPECT_EQ(frameCountInFile(), 301);
    frames(1);
    EXPECT_EQ(frameCountInFile(), 601);
    EXPECT_EQ(m_log.text, "Dumping profile data to " + path + "\nDumping profile data to " + path + "\n");

    // A path under a plain file cannot be opened.
    g_profiler.dumpPath = path + "/prof.txt";
    m_log.Take();
    g_profiler.Dump();
    EXPECT_EQ(m_log.text, "Dumping profile data to " + g_profiler.dumpPath + "\n...FAILED to open file\n");
    std::filesystem::remove_all(folder);
}

TEST_F(ProfilerFixture, TheStatusBlockCarriesTotalsNodesAndSamplesThenStartsAgain)
{
    IBuffer buffer(4, 1, 1);
    g_profiler.WriteStatus(&buffer);
    EXPECT_EQ(buffer.ReadOffset(), 4) << "no frame yet: a single 0";

    g_profiler.BeginFrame();
    g_profiler.BeginStep();
    Marker(PROFILE_KIND_PHASE, PHASE_HANDLE_STEP, 2000);
    g_profiler.EndStep();
    Profiler_FinishFrame();
    IBuffer status(4, 1, 1);
    g_profiler.WriteStatus(&status);
    std::vector<uint32_t> words(static_cast<size_t>(status.ReadOffset()) / 4);
    std::memcpy(words.data(), status.m_pData, words.size() * 4);
    // Frame count, three float totals, three nodes of five words, the sample
    // flag and one frame's samples (frame, step, node count, three words a node).
    ASSERT_EQ(words.size(), 4u + 1 + 15 + 1 + 3 + 9);
    EXPECT_EQ(words[0], 1u);
    float step = 0;
    std::memcpy(&step, &words[2], 4);
    EXPECT_FLOAT_EQ(step, 2.0f);
    EXPECT_EQ(words[4], 3u);
    EXPECT_EQ(words[5 + 5], 600021u);  // DoAStep: kind 6 × 100,000 + 21
    EXPECT_EQ(words[5 + 10], 600004u); // HandleStep
    EXPECT_EQ(words[5 + 11], 1u);      // its calls
    EXPECT_EQ(words[5 + 12], 2000u);   // its time
    EXPECT_EQ(words[20], 1u);
    EXPECT_EQ(words[22], 2000u); // the frame's step time
    EXPECT_EQ(words[23], 3u);
    EXPECT_EQ(g_profiler.nodes.size(), 1u);
    EXPECT_EQ(g_profiler.frameCount, 0);
}

TEST_F(ProfilerFixture, AFreedProfilerKeepsNoFrameForTheStatusBlock)
{
    g_profiler.BeginFrame();
    g_profiler.BeginStep();
    Marker(PROFILE_KIND_PHASE, PHASE_HANDLE_STEP, 2000);
    g_profiler.EndStep();
    Profiler_FinishFrame();
    g_profiler.Free();
    IBuffer status(4, 1, 1);
    g_profiler.WriteStatus(&status);
    EXPECT_EQ(status.ReadOffset(), 4) << "a single 0";
    EXPECT_FALSE(g_profiler.active);
    EXPECT_FALSE(ProfilerOn);
}

} // namespace ProfilerTests
