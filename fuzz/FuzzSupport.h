// What the readers' fuzz entries share: consoles that print nothing while a
// reader runs, one private folder per process that is both the game folder
// and the save folder (for readers that take a file name), and the engine
// state some readers need, made once per process: the graphics device on
// the offscreen video driver inside an open frame, and the sound device on
// OpenAL's null driver. Used by the libFuzzer targets and by the suite's
// tests that run the same entries over mutated seeds.
#pragma once

#include "Platform/Console.h"
#include "Base/Error.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Host_Window.h"
#include "Option/Option_RunnerOptions.h"
#include "Option/Option_RunnerState.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_ProgramTables.h"
#include "Runner/Runner_Startup.h"
#include "Runner/Runner_State.h"
#include "Sound/Sound_Hardware.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace FuzzSupport {

class SilentConsole final : public tagIConsole {
public:
    bool Ready() override { return true; }
    void Output(const char*, ...) override {}
};

// Both consoles print nothing while it lives.
class Quiet {
public:
    Quiet() : m_runner(g_runnerConsole), m_script(g_scriptConsole)
    {
        static SilentConsole silent;
        g_runnerConsole = g_scriptConsole = &silent;
    }
    ~Quiet()
    {
        g_runnerConsole = m_runner;
        g_scriptConsole = m_script;
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    tagIConsole* m_runner;
    tagIConsole* m_script;
};

// The process's private folder (ending in '/'), made on first use and
// removed when the process ends; the runner's game and save folders.
inline const std::string& Folder()
{
    struct PrivateFolder {
        std::string path;
        PrivateFolder()
        {
            char pattern[] = "/tmp/lw-fuzz-XXXXXX";
            path = mkdtemp(pattern) != nullptr ? std::string(pattern) + "/" : std::string("/tmp/");
        }
        ~PrivateFolder()
        {
            std::error_code ignored;
            if (path != "/tmp/") std::filesystem::remove_all(path, ignored);
        }
    };
    static const PrivateFolder folder;
    g_Runner.gameFolder = folder.path;
    g_Runner.savePrePend = folder.path;
    return folder.path;
}

// Writes the bytes as the file of that name in the folder; its full path.
inline std::string WriteFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = Folder() + name;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

// Headless; errors go to the console instead of a dialog, and a fatal one
// (which ends the runner with its message) is caught, so that the reader
// goes on as it does when errors are caught and the next input runs.
inline void StartHeadless()
{
    static const bool started = [] {
        g_headless = true;
        Error_Init();
        g_error.dialogEnabled = false;
        return true;
    }();
    (void)started;
    g_error.caught = true;
    g_error.pending = false;
}

// The graphics device on a 640 x 480 offscreen window, with a frame open;
// false when it cannot be made. Both go at the end of the process (before
// the leak scan), the device's textures with them.
inline bool OpenGraphics()
{
    static const bool open = [] {
        StartHeadless();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        Quiet quiet;
        std::atexit([] {
            Graphics_Shutdown();
            Window_Destroy();
            Host_PumpMessages();
        });
        if (!Window_Create(640, 480) || !GR_D3D_Init(g_windowState.handle, 640, 480, 0)) return false;
        Draw_InitState();
        Start_Frame();
        return true;
    }();
    return open;
}

// The sound device on OpenAL's null driver (unless another is named), with
// sound switched on.
inline void OpenSound()
{
    static const bool open = [] {
        setenv("ALSOFT_DRIVERS", "null", 0);
        g_RunnerOptions.audio = true;
        Quiet quiet;
        SoundHardware::Init();
        std::atexit(SoundHardware::Quit);
        return true;
    }();
    (void)open;
}

// A game the reader's entries run against, read from the block (which must
// outlive it) as the runner reads its data file: the program tables set up,
// the modules' chunk readers registered, the pre-scan and every chunk. It is
// released at the end of the process (after what is registered later with
// atexit), as the runner's shutdown releases it. False when it was refused.
inline bool ReadGame(std::vector<uint8_t>& block)
{
    ProgramTables_SetUp();
    std::atexit([] {
        Runner_Shutdown();
        Run_FreeGlobals();
        ProgramTables_Release();
    });
    Runner_RegisterModules();
    return Data_PreScan(block.data(), uint32_t(block.size())) && GameDataChunks(block.data(), uint32_t(block.size()));
}

} // namespace FuzzSupport
