/*
 * Measures where frame time goes. Pushed markers walk a call tree of nodes joined by index, and
 * the matching pops add elapsed time to the node they leave. Start must come first, because it
 * creates the root node that Push looks under; after that BeginFrame, the markers and FinishFrame
 * run in that order. ProfilerOn is the shared switch: BeginFrame turns it on, a pause or a stopped
 * recording turns it off in mid-frame, and the closing calls then discard their timing. Results
 * leave as a binary block for the debugger or as a text report, depending on how Start was called.
 */
#include "Debug/Debug_Profiler.h"

#include "Platform/Console.h"
#include "Buffer/Buffer_Class.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Support/Support_SaveArea.h"
#include "Option/Option_RunnerState.h"
#include "Platform/Platform_Timing.h"
#include "PlatformServices/PlatformServices_System.h"
#include "Run/Run_Hooks.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>

Profiler g_profiler;

namespace {

// Reservations rather than limits; the vectors grow past them. A tree of 100 nodes takes 3 + 100 *
// 3 = 303 sample words a frame, so the sample reservation lasts about 108 frames.
constexpr size_t kFirstMarkers = 10;
constexpr size_t kFirstNodes = 128;
constexpr size_t kFirstSamples = 32768;
// A report line holds at most this many characters before its newline.
constexpr size_t kLineLength = 1022;

// Indexed by phase id, so the order must follow the PHASE_ constants. An id added without a name
// here leaves a null at the end, which NodeName prints as "<?>".
const char* const kPhaseNames[PHASE_COUNT] = {
    "HandleCollision",   "Collision_Instance", "Compute_BoundingBox", "PreciseCollision",
    "HandleStep",        "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists",
    "HandleAlarm",       "HandleMouse",        "HandleOther",         "ParticleSystem_UpdateAll",
    "DrawRoom",          "DrawTheRoom",        "GraphicsFlush",       "SpriteDraw",
    "SpriteDrawSimple",  "SoundTick",          "ProcessMessages",     "Mainloop_Process",
    "RoomSpeedSync",     "DoAStep",            "RoundTrip",           "ProfileCode",
    "TickDebugger",      "Start_Frame",        "End_Frame",
};

// Indexed by the platform's OS_TYPE number; Report prints "?" for a number outside the table.
const char* const kPlatformNames[] = {
    "Win32", "MacOSX", "PSP", "iOS", "Android", "Symbian", "Linux", "WindowsPhone", "Tizen", "Windows8Native",
    "WiiU", "3DS", "PSVita", "BB10", "PS4", "XboxOne", "PS3", "Xbox360", "Windows UWP",
};

// The kind takes the top 4 bits and the id the lower 28, so kind 2 with id 21 is 0x20000015.
// Higher id bits are cut off.
constexpr uint32_t Key(uint32_t kind, uint32_t id) { return kind << 28 | (id & 0x0FFFFFFFu); }
constexpr uint32_t KindOf(uint32_t key) { return key >> 28; }
constexpr uint32_t IdOf(uint32_t key) { return key & 0x0FFFFFFFu; }

ProfilerNode NewNode(uint32_t key) { return ProfilerNode{key, 0, 0, -1, -1, 0}; }

// Appends one report line, cut to the line length.
void AddLine(std::string& report, const char* format, ...)
{
    // One byte more than the longest line, for the zero vsnprintf writes. Longer text is truncated
    // rather than overrunning.
    char line[kLineLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    report += line;
    report += '\n';
}

void PushHook(uint32_t kind, uint32_t id) { g_profiler.Push(kind, id); }
void PopHook() { g_profiler.Pop(); }

} // namespace

const char* Profiler_PhaseName(uint32_t id) { return id < PHASE_COUNT ? kPhaseNames[id] : nullptr; }

// The hooks reach g_profiler when they are called, so they stay valid across Start and Free, which
// change the object's contents and not its address.
void Profiler_Init()
{
    g_profilerHooks.push = PushHook;
    g_profilerHooks.pop = PopHook;
    FrameDebugHooks& frame = g_frameDebugHooks;
    frame.profilerStart = [](const char* dumpPath, int32_t interval) { g_profiler.Start(dumpPath, interval); };
    frame.profilerSetPaused = [](bool paused) { g_profiler.SetPaused(paused); };
    frame.profilerBeginFrame = [] { g_profiler.BeginFrame(); };
    frame.profilerBeginStep = [] { g_profiler.BeginStep(); };
    frame.profilerEndStep = [] { g_profiler.EndStep(); };
    frame.profilerFinishFrame = Profiler_FinishFrame;
}

void Profiler_FinishFrame() { g_profiler.FinishFrame(); }

// Node 0 is the root: it stands for "outside any marker", is not timed itself, and must exist
// before Push reads nodes[currentNode]. Open markers go with the tree, since their node indices
// would otherwise point into the emptied vector.
void Profiler::ResetTree()
{
    markers.clear();
    nodes.clear();
    nodes.push_back(NewNode(0));
    currentNode = 0;
}

// Everything from an earlier run is dropped, including cached code names. The path decides the
// mode: with one, recording begins at the next BeginFrame; with a null or empty one, samples are
// kept and recording waits for SetRecording.
void Profiler::Start(const char* path, int32_t interval)
{
    const bool withPath = path != nullptr && *path != '\0';
    active = true;
    recording = paused = inFrame = false;
    collectSamples = !withPath;
    dumpToFile = withPath;
    lastDump = 0;
    codeNames.clear();
    codeNamesBuilt = false;
    dumpInterval = interval;
    frameCount = 0;
    frameStart = totalFrameTime = totalWallTime = stepStart = totalStepTime = frameStepTime = 0;
    ownTime = 0;
    markers.reserve(kFirstMarkers);
    nodes.reserve(kFirstNodes);
    ProfilerOn = false;
    ResetTree();
    samples.clear();
    if (collectSamples) samples.reserve(kFirstSamples);
    dumpPath.clear();
    if (withPath) {
        recording = true;
        // A name with either kind of slash is taken as it stands: "profile.txt" is resolved in the
        // save area, "out/profile.txt" is not.
        dumpPath = std::strchr(path, '/') == nullptr && std::strchr(path, '\\') == nullptr
                       ? SaveArea_ResolveName(path)
                       : std::string(path);
    }
}

void Profiler::BeginFrame()
{
    if (!recording || paused) {
        ProfilerOn = false;
        // Zero marks a break, so the next recorded frame doesn't count the paused or unrecorded
        // gap as wall time.
        frameStart = 0;
        return;
    }
    ProfilerOn = true;
    inFrame = true;
    ProfilerLastOwnTime = ownTime;
    // The count of the profiler's own time restarts here, so marker starts taken before this point
    // can't be compared with later clocks; that is why the markers are cleared as well.
    ownTime = 0;
    markers.clear();
    currentNode = 0;
    const int64_t now = Timing_Microseconds();
    // Wall time runs from one frame's start to the next and so includes waiting between frames.
    // The first frame after a break adds nothing.
    if (frameStart != 0) totalWallTime += now - frameStart;
    frameStart = now;
}

// Looks for the key among the current node's children and appends a new last child when it isn't
// there, so one routine called from two places gets two nodes. Links are indices because push_back
// may move the nodes.
void Profiler::Push(uint32_t kind, uint32_t id)
{
    const int64_t t0 = Timing_Microseconds();
    const uint32_t key = Key(kind, id);
    int32_t last = -1;
    int32_t found = nodes[currentNode].firstChild;
    while (found >= 0 && nodes[found].key != key) {
        last = found;
        found = nodes[found].nextSibling;
    }
    if (found < 0) {
        found = static_cast<int32_t>(nodes.size());
        nodes.push_back(NewNode(key));
        if (last < 0) nodes[currentNode].firstChild = found;
        else nodes[last].nextSibling = found;
    }
    currentNode = found;
    markers.push_back(ProfilerMarker{kind, id, found, 0});
    const int64_t t1 = Timing_Microseconds();
    // The cost of this search is charged to ownTime, and starts are kept on a clock with ownTime
    // taken off. With t0 = 100, t1 = 103 and ownTime 0 before, start is 100; if a nested Push
    // costs 2 and Pop comes at 150, the marker gets (150 - 5) - 100 = 45.
    ownTime += t1 - t0;
    markers.back().start = t1 - ownTime;
}

void Profiler::Pop()
{
    // BeginFrame clears open markers, so a Pop may arrive without its Push.
    if (markers.empty()) return;
    const int64_t t = Timing_Microseconds() - ownTime;
    const ProfilerMarker top = markers.back();
    markers.pop_back();
    // The position in the tree is restored even when the timing is discarded, which keeps later
    // pushes under the right parent.
    currentNode = markers.empty() ? 0 : static_cast<int32_t>(markers.back().node);
    // Paused inside the frame (the debugger held the game): the frame is
    // dropped, so the markers it leaves add nothing.
    if (!ProfilerOn) return;
    ProfilerNode& node = nodes[static_cast<size_t>(top.node)];
    ++node.calls;
    node.totalTime += static_cast<uint64_t>(t - top.start);
    node.frameTime += static_cast<int32_t>(t - top.start);
}

void Profiler::BeginStep()
{
    // Taken before the Push on the same corrected clock as the markers, so the marker's own cost
    // doesn't count as step time.
    stepStart = Timing_Microseconds() - ownTime;
    frameStepTime = 0;
    Push(PROFILE_KIND_PHASE, PHASE_DO_A_STEP);
}

void Profiler::EndStep()
{
    Pop();
    if (!ProfilerOn) return; // the frame was dropped
    const int64_t step = Timing_Microseconds() - ownTime - stepStart;
    totalStepTime += step;
    frameStepTime = step;
}

// Closes the frame BeginFrame opened. Clearing inFrame comes first on both paths, because
// WriteStatus refuses to answer while it is set.
void Profiler::FinishFrame()
{
    const bool begun = inFrame;
    inFrame = false;
    if (!ProfilerOn) {
        // A frame paused after it began is dropped with what it timed so far.
        if (begun)
            for (ProfilerNode& node : nodes) node.frameTime = 0;
        return;
    }
    ++frameCount;
    const int64_t now = Timing_Microseconds();
    // ownTime was zeroed at the frame's start, so it holds just this frame's overhead.
    const int64_t frameTime = now - frameStart - ownTime;
    totalFrameTime += frameTime;
    if (collectSamples) {
        // One record per frame: frame time, step time, node count, then three words per node in
        // index order. A tree with the root alone writes no node words.
        samples.push_back(static_cast<uint32_t>(frameTime));
        samples.push_back(static_cast<uint32_t>(frameStepTime));
        samples.push_back(static_cast<uint32_t>(nodes.size()));
        if (nodes.size() > 1) {
            for (ProfilerNode& node : nodes) {
                // The debugger's id is decimal: kind 2 with id 21 becomes 200021.
                samples.push_back(KindOf(node.key) * 100000 + IdOf(node.key));
                samples.push_back(static_cast<uint32_t>(node.frameTime));
                // Next sibling in the upper half, first child in the lower, with 0xFFFF for none:
                // first child 1 and no sibling gives 0xFFFF0001.
                samples.push_back(static_cast<uint32_t>(node.nextSibling) << 16 |
                                  (static_cast<uint32_t>(node.firstChild) & 0xFFFF));
                node.frameTime = 0;
            }
        }
    }
    if (dumpToFile && dumpInterval > 0) {
        // The first finished frame starts the timer instead of writing a report. The product below
        // is widened to 64 bits because an interval of 3600 seconds already exceeds 32 bits in
        // microseconds.
        if (lastDump == 0) {
            lastDump = now;
        } else if (now - lastDump > static_cast<int64_t>(dumpInterval) * 1000000) {
            Dump();
            lastDump = now;
        }
    }
}

// Pausing takes effect at once, even inside a frame. Resuming waits for the next BeginFrame to set
// ProfilerOn, so a half-timed frame isn't picked up again.
void Profiler::SetPaused(bool on)
{
    paused = on;
    if (on) ProfilerOn = false;
}

void Profiler::SetRecording(bool on)
{
    // A profiler that was never started has no tree to record into.
    recording = on && active;
    if (!on) ProfilerOn = false;
}

void Profiler::WriteStatus(IBuffer* buffer)
{
    auto u32 = [buffer](uint32_t v) { buffer->WriteBytes(&v, 1, 4); };
    auto f32 = [buffer](int64_t microseconds) {
        const float ms = static_cast<float>(static_cast<double>(microseconds) / 1000.0);
        buffer->WriteBytes(&ms, 1, 4);
    };
    // The block is a lone zero in this case and nothing is emptied. Inside a frame the reset at
    // the end would destroy nodes that open markers still refer to.
    if (inFrame || frameCount == 0) {
        u32(0);
        return;
    }
    u32(static_cast<uint32_t>(frameCount));
    f32(totalFrameTime);
    f32(totalStepTime);
    f32(totalWallTime);
    u32(static_cast<uint32_t>(nodes.size()));
    if (nodes.size() > 1) {
        for (const ProfilerNode& node : nodes) {
            u32(KindOf(node.key) * 100000 + IdOf(node.key));
            u32(static_cast<uint32_t>(node.calls));
            u32(static_cast<uint32_t>(node.totalTime));
            u32(static_cast<uint32_t>(node.firstChild));
            u32(static_cast<uint32_t>(node.nextSibling));
        }
    }
    if (collectSamples) {
        u32(1);
        // No length precedes the samples: the frame count at the head of the block gives the
        // number of records, and the node count in a record gives its size. Samples and frame
        // count must therefore be cleared together.
        if (!samples.empty()) buffer->WriteBytes(samples.data(), static_cast<int32_t>(samples.size()), 4);
        samples.clear();
    } else {
        u32(0);
    }
    frameCount = 0;
    totalFrameTime = totalStepTime = totalWallTime = 0;
    ResetTree();
}

void Profiler::SetDebuggerRecording(bool on)
{
    if (!dumpToFile) SetRecording(on);
}

void Profiler::WriteDebuggerBlock(IBuffer* buffer)
{
    if (!dumpToFile) {
        WriteStatus(buffer);
        return;
    }
    const int32_t none = 0;
    buffer->WriteBytes(&none, 1, 4);
}

// A kind not listed, an id without a name and an empty name all end as "<?>".
std::string Profiler::NodeName(uint32_t key)
{
    const uint32_t id = IdOf(key);
    const char* name = nullptr;
    switch (KindOf(key)) {
    case PROFILE_KIND_PHASE:
        if (const char* phase = Profiler_PhaseName(id)) return std::string("[") + phase + "]";
        break;
    case PROFILE_KIND_CODE:
        if (id < codeNames.size() && !codeNames[id].empty()) name = codeNames[id].c_str();
        break;
    case PROFILE_KIND_BUILTIN:
        Builtin_GetInfo(static_cast<int>(id), &name, nullptr, nullptr, nullptr);
        break;
    default:
        break;
    }
    return name != nullptr && *name != '\0' ? name : "<?>";
}

std::string Profiler::Report()
{
    if (!codeNamesBuilt) {
        // The names are copied once and kept until the next Start, so a code unit that goes away
        // later still has its name in the report.
        codeNamesBuilt = true;
        for (CCode* code = Code_LiveList(); code != nullptr; code = code->m_next) {
            if (code->m_codeIndex < 0 || code->m_name == nullptr) continue;
            const auto index = static_cast<size_t>(code->m_codeIndex);
            if (index >= codeNames.size()) codeNames.resize(index + 1);
            codeNames[index] = code->m_name;
        }
    }
    const double frames = frameCount > 0 ? frameCount : 1;
    const double frameMs = static_cast<double>(totalFrameTime) / 1000.0;
    const double stepMs = static_cast<double>(totalStepTime) / 1000.0;

    struct Merged {
        uint32_t key;
        uint64_t calls;
        uint64_t totalTime;
    };
    // Nodes with the same key are summed wherever they sit in the tree; index 0, the root, is
    // skipped. Times include nested calls, so rows overlap: a routine taking 10 ms that calls
    // itself for 4 of them shows 14.
    std::vector<Merged> merged;
    std::unordered_map<uint32_t, size_t> byKey;
    for (size_t i = 1; i < nodes.size(); ++i) {
        // A new key is mapped to the slot about to be added; a known key keeps its slot.
        const auto [at, added] = byKey.try_emplace(nodes[i].key, merged.size());
        if (added) merged.push_back({nodes[i].key, 0, 0});
        merged[at->second].calls += nodes[i].calls;
        merged[at->second].totalTime += nodes[i].totalTime;
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Merged& a, const Merged& b) { return a.totalTime > b.totalTime; });

    const int platform = static_cast<int>(OS_TYPE_THIS_PLATFORM);
    const int platformCount = static_cast<int>(sizeof kPlatformNames / sizeof kPlatformNames[0]);
    std::string report;
    AddLine(report, "%s (%s)", g_Runner.gameDataPath.c_str(),
            platform >= 0 && platform < platformCount ? kPlatformNames[platform] : "?");
    AddLine(report, "%-30s %d", "Frame Count:", frameCount);
    AddLine(report, "%-30s %d", "Frame total ms:", static_cast<int>(frameMs));
    AddLine(report, "%-30s %.2f", "Average frame time(ms):", frameMs / frames);
    AddLine(report, "%-30s %.2f", "Average step time(ms):", stepMs / frames);
    AddLine(report, "%s", "");
    AddLine(report, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const Merged& entry : merged) {
        const double calls = entry.calls > 0 ? static_cast<double>(entry.calls) : 1;
        // For 90,000 microseconds in 300 calls over 60 frames the row reads 1.500 ms a frame,
        // 0.300 ms a call and 5.000 calls a frame.
        AddLine(report, "%-50s %-12.3f %-12.3f %.3f", NodeName(entry.key).c_str(),
                static_cast<double>(entry.totalTime) / frames * 0.001,
                static_cast<double>(entry.totalTime) / calls * 0.001, static_cast<double>(entry.calls) / frames);
    }
    return report;
}

// Totals aren't reset, so a report covers everything since Start, and mode "w" replaces the
// previous one. A file that can't be opened is logged and the profiling goes on.
void Profiler::Dump()
{
    g_runnerConsole->Output("Dumping profile data to %s\n", dumpPath.c_str());
    // The save folder is made by the first file saved in it.
    if (!dumpPath.empty()) File_CreateParentDirectories(dumpPath);
    FILE* file = dumpPath.empty() ? nullptr : File_OpenWide(dumpPath, "w");
    if (file == nullptr) {
        g_runnerConsole->Output("...FAILED to open file\n");
        return;
    }
    const std::string report = Report();
    std::fwrite(report.data(), 1, report.size(), file);
    std::fclose(file);
}

void Profiler::Free()
{
    if (!active) return;
    // Frame totals go too: a freed profiler has nothing to tell the debugger.
    *this = Profiler();
    // ProfilerOn lives outside the object, so the assignment above doesn't clear it. Left on, it
    // would let markers through to a tree without a root.
    ProfilerOn = false;
}
