// Runs deep-drill-squad's runner in the test process: the game's own link
// record and data, with observers the test supplies called after chosen
// routines of the game, so a test can look at the game and steer it between
// events. Play runs it on a clock that only moves when the frame waits, with
// input played back from a recording the test writes.
#pragma once

#include "Code/Code_Compiled.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Textures.h"
#include "Game_Code.h"
#include "Game_LinkRecord.h"
#include "Game_Routines.h"
#include "Graphics_API/ConsoleLog.h"
#include "Graphics_API/Graphics_Readback.h"
#include "IO/IO_GameInput.h"
#include "IO/IO_Record.h"
#include "Platform/MemoryManager.h"
#include "Platform/Platform_Timing.h"
#include "Run/Run_RoomRequest.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_ProgramTables.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace GameRun {

// ---------------------------------------------------------------------------
// Observers, by code index; each is called after its routine.

using Observer = std::function<void(CInstance* self)>;
inline Observer after[Game::ROUTINE_COUNT];
constexpr int32_t OBJ_MAIN_STEP = 26;
// Called after every step of every obj_main with that instance.
inline Observer& afterMainStep = after[OBJ_MAIN_STEP];

inline EventRoutine original[Game::ROUTINE_COUNT];
inline RoutineEntry observedRoutines[Game::ROUTINE_COUNT];

template <int Code>
void Observed(CInstance* self, CInstance* other)
{
    original[Code](self, other);
    if (after[Code]) after[Code](self);
}

// The game's link record with every event routine followed by its observer.
inline CompiledCodeLinkRecord* Fill(CompiledCodeLinkRecord* record)
{
    CompiledCodeLinkRecord_Fill(record);
    [record]<int... Code>(std::integer_sequence<int, Code...>) {
        ((observedRoutines[Code] = record->routines[Code], original[Code] = observedRoutines[Code].event,
          observedRoutines[Code].event = original[Code] != nullptr ? Observed<Code> : nullptr),
         ...);
    }(std::make_integer_sequence<int, Game::ROUTINE_COUNT>{});
    record->routines = observedRoutines;
    return record;
}

// The runner's exit code.
inline int Run(const std::vector<std::string>& arguments, LinkRecordFill fill = Fill)
{
    ProgramTablesScope tables;
    return Runner_Main(arguments, fill);
}

inline std::string BuildFolder()
{
    const char* dir = std::getenv("LW_TEST_BINARY_DIR");
    return dir != nullptr ? dir : ".";
}

inline void End() { RoomRequestCode = ROOM_REQUEST_END_GAME; }

// Runs the shell line `command` (the real program, which has no end of its
// own) until `ready` holds, checked every 50 ms for at most `seconds`, then
// sends it `signal`, which ends it through its normal shutdown. Its wait
// status: exited with 0 unless the shutdown failed or, in a sanitizer build,
// a report was made at its exit.
inline int RunUntilSignalled(const std::string& command, const std::function<bool()>& ready, int seconds, int signal)
{
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    for (int wait = 0; wait < seconds * 20 && !ready(); ++wait) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status; // ended early
        usleep(50000);
    }
    kill(pid, signal);
    waitpid(pid, &status, 0);
    return status;
}

inline bool ExitedCleanly(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// ---------------------------------------------------------------------------
// Recorded input.

// The keys pressed and the mouse as one step of play sees them.
struct InputStep {
    std::vector<int> keys; // pressed (and held) this step
    int mouseX = 0, mouseY = 0;
    bool click = false; // left button pressed this step
};

// Each step's number (from 1) travels in the record's last-character field,
// which the game never reads: observers learn which step they see.
inline void WriteRecording(const std::string& path, const std::vector<InputStep>& steps)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::vector<uint8_t> frame(INPUT_RECORD_FRAME_SIZE);
    for (const InputStep& step : steps) {
        std::memset(&g_gameInput, 0, sizeof g_gameInput);
        g_gameInput.keyboard.lastChar = static_cast<uint16_t>(&step - steps.data() + 1);
        for (int key : step.keys) g_gameInput.keyboard.pressed[key] = g_gameInput.keyboard.down[key] = 1;
        g_gameInput.mouse[0].windowX = g_gameInput.windowXCopy = step.mouseX;
        g_gameInput.mouse[0].windowY = g_gameInput.windowYCopy = step.mouseY;
        g_gameInput.mouse[0].pressed[0] = g_gameInput.mouse[0].down[0] = step.click;
        InputRecord_Encode(frame.data());
        std::fwrite(frame.data(), 1, frame.size(), file);
    }
    std::fclose(file);
    std::memset(&g_gameInput, 0, sizeof g_gameInput);
}

// The number of the recorded step being played (from 1); 0 before the
// first, the last one's after the recording has ended.
inline int StepNumber() { return g_gameInput.keyboard.lastChar; }

// Time moves only when it is read or slept: 100 microseconds a reading, so
// that the frame's last wait, which reads the clock until its slot is over,
// ends after a few readings.
namespace Clock {
inline int64_t now = 1000000;
inline int64_t Now() { return now += 100; }
inline void Sleep(int64_t microseconds) { now += microseconds; }
} // namespace Clock

// Plays the game with the recorded steps until an observer ends it, or a few
// steps after the recording, however the game goes; what the runner log
// printed comes back in `log`. The observers are cleared afterwards.
inline int Play(const std::vector<InputStep>& steps, std::string* log = nullptr)
{
    static int stepsLeft;
    stepsLeft = int(steps.size()) + 5;
    Observer mainStep = afterMainStep;
    afterMainStep = [mainStep](CInstance* self) {
        if (mainStep) mainStep(self);
        if (--stepsLeft <= 0) End();
    };
    const std::string recording = BuildFolder() + "/game_run_" + std::to_string(::getpid()) + ".rec";
    WriteRecording(recording, steps);
    Timing_SetClockSource(Clock::Now, Clock::Sleep);
    StartConsoleLog();
    const int code = Run({"-playback", recording});
    StopConsoleLog();
    if (log != nullptr) *log = g_consoleLog;
    Timing_SetClockSource(nullptr, nullptr);
    std::remove(recording.c_str());
    for (Observer& o : after) o = nullptr;
    return code;
}

// The current render target (in the draw event: the application surface) as
// a PNG in the build folder; its 640 × 480 ARGB pixels, rows top first (none
// when it cannot be read).
inline std::vector<uint32_t> SaveScreenshot(const std::string& name)
{
    int32_t width = 640, height = 480;
    uint32_t* pixels = Graphics_ReadTargetPixels(640, 480, 0, 0, &width, &height);
    if (pixels == nullptr) return {};
    DataFile::WriteBytes(BuildFolder() + "/" + name, DataFile::EncodePNG(pixels, width, height));
    std::vector<uint32_t> screen(pixels, pixels + size_t(width) * size_t(height));
    MemoryManager::Free(pixels);
    return screen;
}

} // namespace GameRun
