/*
 * Carries the runner through one pass: resetting tables, loading the game file, opening the
 * window, graphics and services, preparing and running the game, and releasing it all.
 * Runner_PreInit fills the registries that loading draws on; Runner_Startup then works down to
 * PrepareGame, which loads the data, calls Game_Prepare and enters Run_Start. Options, header and
 * data file live in globals that the steps share, so the order of calls matters. A failing step in
 * Runner_Startup simply returns, and the release is left to Runner_EndRun and Runner_Shutdown.
 */
#include "Runner/Runner_Startup.h"

#include "Background/Background_Main.h"
#include "Buffer/Buffer_Async.h"
#include "Buffer/Buffer_Manager.h"
#include "Function/Function_File.h"
#include "Platform/Console.h"
#include "Base/CRand.h"
#include "Base/Error.h"
#include "Platform/Hash.h"
#include "Base/Random.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Message.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Exec.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_Profiler.h"
#include "Extension/Extension_Main.h"
#include "Font/Font_Main.h"
#include "Font/Font_Text.h"
#include "Function/Function_Camera.h"
#include "Function/Function_Layers.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_Shader.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_BuiltInImages.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Display.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_VertexBuffer.h"
#include "Graphics_API/Graphics_VertexFormat.h"
#include "Host_Dialogs.h"
#include "Host_Folders.h"
#include "Host_QuitSignals.h"
#include "IAP/IAP_Main.h"
#include "IO/IO_Main.h"
#include "Motion/Motion_Grid.h"
#include "Networking/Networking_Main.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Lists.h"
#include "Object/Object_Main.h"
#include "Object/Object_StepQueues.h"
#include "Particle/Particle_Main.h"
#include "Path/Path_Main.h"
#include "Physics/Physics_Assert.h"
#include "Physics/Physics_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/Platform_Environment.h"
#include "Platform/Platform_Thread.h"
#include "Platform/Platform_Timing.h"
#include "PlatformServices/PlatformServices_Main.h"
#include "Room/Room_Main.h"
#include "Run/Run_Collision.h"
#include "Run/Run_Frame.h"
#include "Run/Run_Room.h"
#include "Run/Run_RoomRequest.h"
#include "Run/Run_Score.h"
#include "Runner/Runner_Bytecode.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_LoadGame.h"
#include "Runner/Runner_Options.h"
#include "Runner/Runner_State.h"
#include "Script/Script_Main.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Sound_Hardware.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Steam/Steam_Main.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"
#include "Support/Support_DsPool.h"
#include "Timeline/Timeline_Main.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// Both random generators start from this fixed value in PrepareGame, so each pass that gets there
// begins with the same sequences.
constexpr uint32_t kGameSeed = 2101988;

// What the allocation log records about the running code: the built-in being
// called (else the runner's current step) and the compiled game's stack trace.
class RunnerLogContext final : public MemoryLogContext {
public:
    const char* CurrentRoutine() override
    {
        return g_currentBuiltin != nullptr ? g_currentBuiltin->name : ActivityTrace_Current();
    }
    int FrameCount() override
    {
        int count = 0;
        // A frame is counted only if it has a previous one, so the outermost is left out: three
        // linked frames give 2, and an empty trace gives 0.
        for (const StackTraceFrame* f = TraceHead(); f != nullptr && f->previous != nullptr; f = f->previous) ++count;
        return count;
    }
    // 0 is the innermost routine; each further index one caller out.
    void Frame(int index, const char** script, int* line) override
    {
        // An index past the end of the chain is answered with a null name and line -1 instead of
        // walking off it.
        const StackTraceFrame* f = TraceHead();
        for (int i = 0; i < index && f != nullptr; ++i) f = f->previous;
        *script = f != nullptr ? f->name : nullptr;
        *line = f != nullptr ? f->line : -1;
    }

private:
    // The head pointer is reached through its address, so each call sees the current head; while
    // no address is set the trace counts as empty.
    static const StackTraceFrame* TraceHead() { return g_traceHeadAddress != nullptr ? *g_traceHeadAddress : nullptr; }
};
// It has static storage because the memory manager is given its address, which must stay valid as
// long as allocations are logged.
RunnerLogContext s_logContext;

void ShowOutOfMemory(const char* text, const char* caption)
{
    Host_MessageBox(caption, text, true);
}

// A game started by another one, or one about to hand over to another, ends
// its run on a fatal error instead of the process.
bool GameChangePending()
{
    return g_Runner.launchReturn || g_Runner.changePending;
}

// The hooks through which the memory manager and the error reporter reach
// the runner (a fatal error's end of the process also removes the temporary folder).
void InstallRunnerHooks()
{
    MemoryManager::SetLogContext(&s_logContext);
    MemoryManager::SetOutOfMemoryBox(ShowOutOfMemory);
    g_errorHooks.gameChangePending = GameChangePending;
    g_processExit = Platform_ExitProcess;
}

void Runner_InitPlatform()
{
    std::memset(g_RunnerInputTable, 0, sizeof g_RunnerInputTable);
}

// The options chunk's display-mode codes; -1 leaves a property alone.
void SetDisplayModeFromOptions()
{
    const RunnerOptions& o = g_RunnerOptions;
    static const int32_t kWidths[] = {320, 640, 800, 1024, 1280, 1600};
    static const int32_t kHeights[] = {240, 480, 600, 768, 1024, 1200};
    static const int32_t kHertz[] = {60, 70, 85, 100, 120};
    const int32_t bits = o.colourDepth == 1 ? 16 : o.colourDepth == 2 ? 32 : -1;
    // The codes count from 1: resolution 3 picks index 2, 800 by 600, while 0 or 7 falls outside
    // and leaves width and height at -1.
    const bool sized = o.resolution >= 1 && o.resolution <= 6;
    const int32_t width = sized ? kWidths[o.resolution - 1] : -1;
    const int32_t height = sized ? kHeights[o.resolution - 1] : -1;
    const int32_t hz = o.frequency >= 1 && o.frequency <= 5 ? kHertz[o.frequency - 1] : -1;
    Display_SetMode(bits, width, height, hz);
}

} // namespace

void InitLWLFunctions()
{
    // The group values must run from 0 up to Count without gaps, as the loop turns each number
    // into a group.
    for (int g = 0; g < static_cast<int>(BuiltinGroup::Count); ++g) {
        g_runnerConsole->Output("%s", BuiltinGroup_Label(static_cast<BuiltinGroup>(g)));
        Runner_RunBuiltinGroup(static_cast<BuiltinGroup>(g));
    }
    g_runnerConsole->Output("Fini\n");
}

bool Runner_PreInit()
{
    // The registries come first because later steps rely on what is registered: the chunk readers
    // while the data loads, the built-in groups in InitLWLFunctions.
    Runner_RegisterModules();
    // The texture slots are reset when the device starts; the surfaces over
    // them start again from an empty table and id 0.
    Surface_Init();
    BuiltInImage_SetTable(g_builtInImages, g_builtInImagesSize);
    Timing_Init();
    CRC32_Init();
    Runner_InitPlatform();
    Host_TempFolderCreate();
    Draw_InitCirclePrecision();
    Constants_Init();
    Ds_Init();
    Run_InitGlobals();
    HighScore_Clear();
    Particle_ClearAll();
    PointerList_Clear(g_ObjectChangeQueue);
    PointerList_Clear(g_DepthChangeQueue);
    Camera_RegisterBuiltins();
    Layer_RegisterBuiltins();
    Runner_PumpMessages();
    return true;
}

bool InitGraphics()
{
    // A mode change is made before the device, so that the device is created on the display as it
    // will be used.
    if (g_RunnerOptions.flags & OPTION_CHANGE_DISPLAY_MODE) SetDisplayModeFromOptions();
    g_runnerConsole->Output("GR_D3D_Init()\n");
    if (!GR_D3D_Init(g_GameHeader.windowWidth, g_GameHeader.windowHeight, g_GameHeader.infoFlags)) return false;
    g_runnerConsole->Output("Background_InitTextures()\n");
    Background_InitTextures();
    g_runnerConsole->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    g_runnerConsole->Output("Font_InitTextures()\n");
    Font_InitTextures();
    return true;
}

void Runner_Startup()
{
    g_runnerConsole->Output("\n***************************************\n*     Kiwa Games Runner v%d.%d(%d)[r%d]    *\n"
                            "***************************************\t \n",
                            RUNNER_VERSION_MAJOR, RUNNER_VERSION_MINOR, RUNNER_VERSION_RELEASE,
                            RUNNER_VERSION_BUILD);
    Thread_MarkMainThread();
    // The hooks go in before the game is loaded, so that an error or a failed allocation during
    // loading already reaches the runner.
    InstallRunnerHooks();
    RunnerLoadGame();
    // The sound device opens while the window and graphics device are made.
    SoundHardware::BeginOpen();
    // Both the command line and "options.ini" are read now; a negative
    // margin would make the sleep overshoot the wait.
    Timing_SetSleepMargin(std::max(0, g_RunnerOptions.sleepMargin));
    g_Runner.startTime = std::time(nullptr);
    g_runnerConsole->Output("Get Resolution\n");
    // With no data file in memory the scan is skipped. When the scan fails, Runner_RefuseDataFile
    // decides: true lets start-up go on, false ends it before the window is created.
    if (g_DataFile.base != nullptr && !Data_PreScan(g_DataFile.base, g_DataFile.size) && !Runner_RefuseDataFile())
        return;
    // The debug overlay's flags as the command line and "options.ini" left them.
    DebugDisplayFlags = uint32_t(g_RunnerOptions.consoleDebugBits);
    if (g_RunnerOptions.debugMode) Physics_InstallAssertHandler();
    g_runnerConsole->Output("Create Window\n");
    Window_Create(g_GameHeader.windowWidth, g_GameHeader.windowHeight);
    g_runnerConsole->Output("Init Graphics\n");
    if (!InitGraphics()) return;
    g_runnerConsole->Output("IO Init\n");
    IO_Init();
    g_runnerConsole->Output("Process Messages\n");
    Runner_PumpMessages();
    g_runnerConsole->Output("Splash!\n");
    g_runnerConsole->Output("Start Frame\n");
    Start_Frame();
    g_runnerConsole->Output("Part Create Textures\n");
    Particle_Init();
    g_runnerConsole->Output("Debug Init Remote Interface\n");
    g_debugInstanceCodeName = Runner_InstanceCodeName;
    Debug_InitRemoteInterface();
    Profiler_Init();
    g_runnerConsole->Output("VM Init\n");
    VM::Init();
    g_vmHooks.pumpMessages = [] { Runner_PumpMessages(); };
    g_runnerConsole->Output("Create Score Form\n");
    g_runnerConsole->Output("Create Load Form\n");
    g_runnerConsole->Output("Create Error Form\n");
    g_runnerConsole->Output("Do The Work\n");
    // The answer is not used: a game that could not be prepared ends start-up at the same place as
    // one that ran.
    PrepareGame();
}

bool PrepareGame()
{
    CRand_Seed(kGameSeed);
    Random_Seed(static_cast<int32_t>(kGameSeed));
    const bool loaded = LoadGameData();
    // Damage is tested apart from the load result, so a damaged file can be refused whatever
    // LoadGameData answered. If Runner_RefuseDataFile lets the pass go on, loaded still decides
    // whether there is a game to run.
    if (DataFile_IsDamaged() && !Runner_RefuseDataFile()) return false;
    if (!loaded) {
        g_runnerConsole->Output("Failed to load the game\n");
        return false;
    }
    Variable_InitGlobalFlags();
    g_runnerConsole->Output("PrepareGame()\n");
    if (!Game_Prepare()) return false;
    // A quit signal that arrived while the game loaded keeps it from
    // starting: a pump may already have closed its window, and the pass goes
    // straight to its shutdown.
    if (Host_QuitSignalArrived()) return true;
    g_runnerConsole->Output("Run_Start\n");
    // The signal module is told before Run_Start, so that a signal arriving during the run finds
    // the game marked as running.
    Host_QuitSignalsGameRuns(true);
    Run_Start();
    return true;
}

bool Game_Prepare()
{
    struct Step {
        const char* announce;
        bool (*run)();
        const char* failure;
    };
    // The steps run in table order, and the first failure shows its text and stops the rest; steps
    // already done are not undone here. The room row always succeeds, so its null text never
    // reaches the message box.
    static const Step kSteps[] = {
        {"Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."},
        {"Code_Constant_Prepare() \n", Constant_AddUserAll, "Failed to define the constants."},
        {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
        {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
        {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
        {"Room_Prepare() \n", [] { return true; }, nullptr},
        {"Sound_Prepare() \n", Sound_Prepare, "Failed to prepare the sounds."},
    };
    for (const Step& step : kSteps) {
        g_runnerConsole->Output("%s", step.announce);
        if (!step.run()) {
            Code_ShowMessageBox(step.failure);
            return false;
        }
    }
    Audio_PrepareSounds();
    g_runnerConsole->Output("InitGraphics() \n");
    g_runnerConsole->Output("Finished PrepareGame() \n");
    return true;
}

void Runner_EndRun()
{
    // Pending saves are finished first, while the file services they may rely on are still up.
    BufferAsync_FinishPendingSaves();
    Files_Shutdown();
    Ini_Shutdown();
    IO_Shutdown();
    Sound_Quit();
}

// Works down from users to what they use: rooms and instances go before objects, objects before
// sprites, and the graphics device and window near the end. Moving a release up can leave a later
// one working on freed data.
void Runner_Shutdown()
{
    Debug_Shutdown();
    HighScore_SaveIfChanged();
    g_profiler.Free();
    Network_DestroyAll();
    PlatformServices_Shutdown();
    IAP_Reset();
    Steam_Shutdown();
    Constant_FreeAll();
    Builtin_FreeAll();
    Code_Shutdown();
    Variable_Shutdown();
    // This is also the release hook of the room table in the program tables, so it has to stand a
    // second call at exit.
    Room_FreeAll();
    Instance_FreeAll();
    Collision_Free();
    Grid_FreeAll();
    Path_FreeAll();
    CarryOver_Free();
    ObjectLists_Free();
    Object_FreeAll();
    Sprite_FreeAll();
    Host_TempFolderRemove();
    Background_Shutdown();
    Script_Shutdown();
    BuiltinVariable_FreeAll();
    Text_Shutdown();
    Font_Shutdown();
    Particle_Quit();
    Physics_Shutdown();
    TimeLine_FreeAll();
    Game_UnloadData();
    Sound_Clear();
    Audio_FreeSounds();
    BufferAsync_Reset();
    Buffer_FreeAll();
    Timing_PrintFPSStats();
    // Vertex buffers and formats belong with the graphics device, so they go before it, and the
    // window it draws to goes after it.
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    GR_D3D_Release();
    Window_Destroy();
    VM::Shutdown();
}

void Runner_SetDebugChecks(bool checked)
{
    // Both modules are switched together so that grid accessors and vertex writers share one mode.
    DsGrid_SelectAccessors(checked);
    VertexBuilder_SelectWriters(checked);
}
