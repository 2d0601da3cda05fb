// The profiler: runner phases, code units and built-in calls open and close
// markers (Base/ProfileMarkers.h), which build a call tree of nodes keyed by
// kind << 28 | id with per-frame totals. With "-profiledump FILE SECONDS" it
// writes a text report to FILE every SECONDS; for the debugger it keeps
// per-frame samples and writes its block of the status reply. Times are
// microseconds of the runner's clock less the time spent in the profiler.
#pragma once

#include "Base/ProfileMarkers.h"

#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

struct ProfilerNode {
    uint32_t key;
    uint64_t calls;
    uint64_t totalTime;
    int32_t firstChild; // -1: none
    int32_t nextSibling; // -1: none
    int32_t frameTime; // in the current frame
};

struct ProfilerMarker {
    uint32_t kind;
    uint32_t id;
    int64_t node;
    int64_t start;
};

class Profiler {
public:
    // With a path, frames are recorded at once and the report is written
    // there every `interval` seconds (a bare file name lands in the save
    // area); without one, samples are kept for the debugger, which starts the
    // recording.
    void Start(const char* dumpPath, int32_t interval);
    // At the start of every frame: the frame is recorded (ProfilerOn) while
    // recording and not paused.
    void BeginFrame();
    // Around the step, only while ProfilerOn: the "DoAStep" marker.
    void BeginStep();
    void EndStep();
    void Push(uint32_t kind, uint32_t id);
    // Closes the innermost marker; nothing when none is open.
    void Pop();
    // At the end of every frame: its totals, samples and the timed dump.
    void FinishFrame();
    void SetPaused(bool paused);
    void SetRecording(bool recording);
    // The profiler block of the debugger's status reply; empties the tree.
    void WriteStatus(IBuffer* buffer);
    // The debugger's recording switch and its block: a profiler writing the
    // "-profiledump" report keeps its recording and its tree (the block is
    // then s32 0).
    void SetDebuggerRecording(bool recording);
    void WriteDebuggerBlock(IBuffer* buffer);
    // Writes the report to the dump path now.
    void Dump();
    void Free();

    // The report's text.
    std::string Report();

    int64_t ownTime = 0;
    std::vector<ProfilerMarker> markers;
    std::vector<ProfilerNode> nodes;
    bool active = false;
    bool recording = false;
    bool paused = false;
    bool inFrame = false;
    bool collectSamples = false;
    bool dumpToFile = false;
    std::string dumpPath;
    int64_t lastDump = 0;
    std::vector<std::string> codeNames;
    bool codeNamesBuilt = false;
    int32_t dumpInterval = 0;
    int32_t frameCount = 0;
    int64_t frameStart = 0;
    int64_t totalFrameTime = 0;
    int64_t totalWallTime = 0;
    int64_t stepStart = 0;
    int64_t totalStepTime = 0;
    int64_t frameStepTime = 0;
    int32_t currentNode = 0;
    std::vector<uint32_t> samples;

private:
    void ResetTree();
    std::string NodeName(uint32_t key);
};
extern Profiler g_profiler;

// Installs the marker hooks and the frame's profiler hooks (start-up).
void Profiler_Init();
void Profiler_FinishFrame();
// The name of a runner phase ("DoAStep" for 21); null outside the table.
const char* Profiler_PhaseName(uint32_t id);
