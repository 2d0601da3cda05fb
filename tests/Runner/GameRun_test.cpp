// Whole passes of the runner over games made by the data-file writer: a
// script, global initialisation code, a user constant, an object and a room.
// In process, a linked test game's routines see every table the start-up
// makes, and every table is gone after the pass; as a program,
// loomwright-runner reads the same kind of file through to the first room.
#include "Code/Code_Compiled.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "Fixtures/GameSettingsScope.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Main.h"
#include "Platform/Platform_Timing.h"
#include "Room/Room_Main.h"
#include "Run/Run_RoomRequest.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_ProgramTables.h"
#include "RunnerTestSupport.h"
#include "Script/Script_Main.h"
#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace GameRunTests {

// Each expected text must follow the previous one in the log.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: [" << line << "]\n" << log;
        at = found + line.size();
    }
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

enum Code : uint32_t { GLOBAL_INIT = 0, SCRIPT_DOUBLE = 1, PROBE_CREATE = 2, PROBE_STEP = 3, ROOM_CREATION = 4 };

// The game: global code, scr_double, obj_probe with create and step events,
// room_main holding one obj_probe; `constant` is the options' user constant.
DataFile::Writer ProbeGame(const std::string& constant = "LIVES_START")
{
    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.gameName = "probe";
    header.roomOrder = {0};
    w.Gen8(header);
    DataFile::OptionsSpec options;
    options.constants = {{constant, "3"}};
    w.Optn(options);
    DataFile::ObjectSpec probe;
    probe.name = "obj_probe";
    probe.events = {{0, 0, PROBE_CREATE}, {3, 0, PROBE_STEP}};
    DataFile::Objt(w, {probe});
    DataFile::RoomSpec room;
    room.name = "room_main";
    room.creationCode = ROOM_CREATION;
    room.instances = {{10, 20, 0, 100001}};
    DataFile::Room(w, {room});
    for (const char* tag : {"CODE", "VARI", "FUNC"}) w.EmptyChunk(tag);
    w.Scpt({{"scr_double", SCRIPT_DOUBLE}});
    w.Glob({GLOBAL_INIT});
    return w;
}

// ---------------------------------------------------------------------------
// The linked test game: what its routines saw.

struct Seen {
    bool globalInitRan = false;
    bool globalInitOnGlobalObject = false;
    bool constantFound = false;
    double globalReady = 0;
    double scriptResult = 0;
    double mapIndex = -1;
    int creates = 0, steps = 0;
};
Seen s_seen;

NameRecord s_ready{"g_ready", 0};
NameRecord* s_variableNames[] = {&s_ready, nullptr};
NameRecord s_mapCreate{"ds_map_create", -1};
NameRecord* s_builtinNames[] = {&s_mapCreate, nullptr};

RValue* ReadySlot()
{
    return g_globalObject->GetSlot(s_ready.id - VARIABLE_ID_SLOT_BASE);
}

void GlobalInit(CInstance* self, CInstance*)
{
    s_seen.globalInitRan = true;
    s_seen.globalInitOnGlobalObject = reinterpret_cast<KWObjectBase*>(self) == g_globalObject;
    ValueSetReal(*ReadySlot(), 1.0);
}

RValue* ScriptDouble(CInstance*, CInstance*, RValue* result, int argc, RValue** args)
{
    ValueSetReal(*result, argc > 0 ? ValueToReal(*args[0]) * 2 : 0.0);
    return result;
}

void ProbeCreate(CInstance* self, CInstance* other)
{
    ++s_seen.creates;
    s_seen.constantFound = Constant_Find("LIVES_START") != nullptr;
    s_seen.globalReady = ValueToReal(*ReadySlot());
    RValue argument, result;
    ValueMakeReal(argument, 21.0);
    ValueMakeUndefined(result);
    Script_Execute(Script_Find("scr_double"), self, other, 1, &result, &argument);
    s_seen.scriptResult = ValueToReal(result);
    ValueFree(result);
    RValue map;
    ValueMakeUndefined(map);
    CallBuiltin(self, other, &map, 0, s_mapCreate.id, nullptr);
    s_seen.mapIndex = ValueToReal(map);
}

void ProbeStep(CInstance*, CInstance*)
{
    ++s_seen.steps;
    RoomRequestCode = ROOM_REQUEST_END_GAME;
}

void RoomCreation(CInstance*, CInstance*) {}

const RoutineEntry s_routines[] = {
    {"lwl_GlobalScript_init", GlobalInit, nullptr},
    {"lwl_Script_scr_double", nullptr, ScriptDouble},
    {"lwl_Object_obj_probe_Create_0", ProbeCreate, nullptr},
    {"lwl_Object_obj_probe_Step_0", ProbeStep, nullptr},
    {"lwl_Room_room_main_Create", RoomCreation, nullptr},
};

CompiledCodeLinkRecord* FillProbe(CompiledCodeLinkRecord* record)
{
    record->globalCount = 1;
    record->instanceCount = 1;
    record->routineCount = sizeof s_routines / sizeof s_routines[0];
    record->variableNames = s_variableNames;
    record->builtinNames = s_builtinNames;
    record->routines = s_routines;
    record->traceHead = &g_traceHead;
    return record;
}

TEST(GameRun, LinkedGameSeesEveryTableAndThePassReleasesThemAll)
{
    ScratchFolder folder;
    const std::string game = folder.File("probe.win");
    ASSERT_TRUE(ProbeGame().WriteFile(game));
    s_seen = Seen{};
    {
        GameSettingsScope settings;
        ProgramTablesScope tables;
        ResetRunnerState(); // as in a new process: the save folder is found and reported
        testing::internal::CaptureStdout();
        EXPECT_EQ(Runner_Main({"-game", game, "-sleepmargin", "-5"}, FillProbe), 0);
        const std::string log = testing::internal::GetCapturedStdout();
        ExpectInOrder(log, {"HighScore..SavePrePend = ", "\nGame..", "DS..", "Fini\n", "Process Chunk: OPTN", "Process Chunk: OBJT",
                            "Process Chunk: ROOM", "Process Chunk: SCPT", "Process Chunk: GLOB", "Script_Prepare() \n",
                            "Preparing 1 objects:\n", "\tObjects 0: obj_probe\n", "Run_Start\n", "Entering main loop.\n"});
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

        // During the pass: global code on the global object before the first
        // room, the constant, the script, the data-structure built-ins by name.
        EXPECT_TRUE(s_seen.globalInitRan);
        EXPECT_TRUE(s_seen.globalInitOnGlobalObject);
        EXPECT_EQ(s_seen.creates, 1);
        EXPECT_EQ(s_seen.globalReady, 1.0);
        EXPECT_TRUE(s_seen.constantFound);
        EXPECT_EQ(s_seen.scriptResult, 42.0);
        EXPECT_GE(s_seen.mapIndex, 0.0);
        EXPECT_EQ(s_seen.steps, 1);
        // A negative sleep margin would make every frame's sleep overshoot its wait.
        EXPECT_EQ(Timing_GetSleepMargin(), 0);

        // After the pass: every table of the game is gone.
        EXPECT_EQ(Constant_Count(), 0);
        EXPECT_EQ(Builtin_Count(), 0);
        EXPECT_EQ(BuiltinVariable_Count(), 0);
        EXPECT_EQ(Script_Count(), 0);
        EXPECT_EQ(Code_Count(), 0);
        EXPECT_EQ(Variable_GlobalCount(), 0);
        EXPECT_EQ(g_globalObject, nullptr);
        EXPECT_EQ(KWObjectBase_FreeListCount(), 0);
        EXPECT_EQ(LinkRecord_Get(), nullptr);
        EXPECT_FALSE(Object_Exists(0));
        EXPECT_EQ(Room_Count(), 0);
        EXPECT_EQ(InstanceMap::Count(), 0);
        EXPECT_EQ(g_DataFile.base, nullptr);
        EXPECT_FALSE(Ds_Exists(static_cast<int32_t>(s_seen.mapIndex), DS_KIND_MAP));
    }
    // The program-wide tables go last.
    EXPECT_EQ(g_scriptObjectRegistry.entries, nullptr);
}

// ---------------------------------------------------------------------------
// loomwright-runner itself (no linked game: the code units bind to nothing).

class GameRunProgram : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath(); }
    ScratchFolder m_folder;
};

TEST_F(GameRunProgram, HeadlessRunReadsEveryChunkAndEndsAfterTheFirstRoomsCreationCode)
{
    const std::string game = m_folder.File("probe.win"), log = m_folder.File("runner.log");
    ASSERT_TRUE(ProbeGame().WriteFile(game));
    const ProgramResult r = RunProgram(RunnerProgramPath(), {"-headless", "-debugoutput", log, "-game", game});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string text = ReadText(log);
    ExpectInOrder(text, {"Process Chunk: GEN8", "Process Chunk: OPTN", "Process Chunk: OBJT", "Process Chunk: ROOM",
                         "Process Chunk: CODE   0\n", "Process Chunk: SCPT", "Process Chunk: GLOB   8\n",
                         "Process Chunk: STRG", "PrepareGame()\n", "Code_Constant_Prepare() \n", "Script_Prepare() \n",
                         "Object_Prepare() \n", "Preparing 1 objects:\n", "\tObjects 0: obj_probe\n",
                         "Finished PrepareGame() \n", "Run_Start\n"});
    for (const char* absent : {"unknown Chunk", "ERROR", "Failed", "damaged"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
}

TEST_F(GameRunProgram, FailingPrepareStepEndsThePassWithItsMessage)
{
    const std::string game = m_folder.File("bad.win"), log = m_folder.File("runner.log");
    ASSERT_TRUE(ProbeGame("9lives").WriteFile(game));
    const ProgramResult r = RunProgram(RunnerProgramPath(), {"-headless", "-debugoutput", log, "-game", game});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadText(log);
    ExpectInOrder(text, {"Code_Constant_Prepare() \n", "Failed to define the constants.\n"});
    EXPECT_EQ(text.find("Script_Prepare()"), std::string::npos) << text;
    EXPECT_EQ(text.find("Run_Start"), std::string::npos) << text;
    ExpectInOrder(r.err, {"Constant name 9lives  is not valid.", "Failed to define the constants."});
}

TEST_F(GameRunProgram, ReturnToTheLaunchingGameRunsASecondPassInTheSameProcess)
{
    // A game without rooms ends after its first frame; "-exit" names the game
    // to go back to, so the process runs a second pass before it ends. Built
    // with the sanitizers, anything the first pass left behind is reported.
    DataFile::Writer roomless;
    DataFile::HeaderSpec header;
    header.gameName = "roomless";
    roomless.Gen8(header);
    for (const char* tag : {"CODE", "VARI", "FUNC"}) roomless.EmptyChunk(tag);
    roomless.Scpt({{"scr_double", SCRIPT_DOUBLE}});
    roomless.Glob({GLOBAL_INIT});
    const std::string game = m_folder.File("roomless.win");
    ASSERT_TRUE(roomless.WriteFile(game));
    const ProgramResult r = RunProgram(RunnerProgramPath(), {"-game", game, "-exit", game});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string banner = "Kiwa Games Runner v1.0(999)[r32908]";
    ExpectInOrder(r.out, {banner, "Unexisting room number: -1\n", "Entering main loop.\n", banner,
                          "RunnerLoadGame: " + game + "\n", "Run_Start\n"});
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

} // namespace GameRunTests
