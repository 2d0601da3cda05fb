// What the frame, the step, the room changes and the game loads ask of the
// modules that stand above Run: the room drawing with its views and cameras
// (filled by Graphics), and the debugger link and the profiler (filled by
// Debug). Each owner fills its entries at start-up; a null entry does
// nothing or answers neutrally (no debugger, no camera).
#pragma once

#include <cstdint>

struct RoomDrawHooks {
    // The whole frame of the current room, once a step while drawing is automatic.
    void (*drawRoom)();
    // Room start and game load: the render size the room's views need.
    void (*setBackbufferForRoom)();
    // The script's camera instance of the layer runtime, made at room start
    // and freed when the room is left.
    void (*createScriptCamera)();
    void (*freeScriptCamera)();
    // A camera's inverse view-projection matrix, row-major; false when the id
    // names no camera.
    bool (*cameraInverseViewProjection)(int32_t cameraId, float out[16]);
};
extern RoomDrawHooks g_roomDrawHooks;

struct FrameDebugHooks {
    // The debugger link: open, waiting for the debugger before play, and its
    // once-a-frame poll.
    bool (*linkOpen)();
    bool (*waitingForDebugger)();
    void (*tick)();
    // The profiler: its start (with a dump path, or for the debugger without
    // one), its pause, and the marks of the frame and of the step inside it.
    void (*profilerStart)(const char* dumpPath, int32_t interval);
    void (*profilerSetPaused)(bool paused);
    void (*profilerBeginFrame)();
    void (*profilerBeginStep)();
    void (*profilerEndStep)();
    void (*profilerFinishFrame)();
};
extern FrameDebugHooks g_frameDebugHooks;
