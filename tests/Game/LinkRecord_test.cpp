#include "GameRun.h"

#include "Code/Code_Variable.h"
#include "Game_Data.h"
#include "Game_Names.h"
#include "Run/Run_RoomRequest.h"
#include "Runner/Runner_LoadGame.h"
#include "Runner/Runner_State.h"
#include "Support/Support_DataFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace LinkRecordTests {

// Built-ins the game calls whose modules have not registered them yet. A
// name here must not resolve; once its module registers it, drop it from
// the list.
const std::set<std::string> kNotYetRegistered = {};

constexpr std::array kBuiltinVariables = {"view_xview", "view_yview", "room", "mouse_x", "mouse_y", "room_width",
                                          "room_height", "alarm", "background_visible", "background_color",
                                          "cursor_sprite", "view_angle"};

bool IsBuiltinVariable(const char* name)
{
    return std::any_of(kBuiltinVariables.begin(), kBuiltinVariables.end(),
                       [&](const char* b) { return std::strcmp(b, name) == 0; });
}

class GameLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        GameRun::afterMainStep = [](CInstance*) { RoomRequestCode = ROOM_REQUEST_END_GAME; };
        testing::internal::CaptureStdout();
        exitCode = GameRun::Run({});
        log = testing::internal::GetCapturedStdout();
        GameRun::afterMainStep = nullptr;
    }
    static inline int exitCode = -1;
    static inline std::string log;
};

TEST_F(GameLoad, TheRecordCarriesTheGameAndItsCounts)
{
    CompiledCodeLinkRecord record{};
    CompiledCodeLinkRecord_Fill(&record);
    EXPECT_EQ(record.globalCount, 0);
    EXPECT_EQ(record.instanceCount, 133);
    EXPECT_EQ(record.routineCount, 31);
    EXPECT_EQ(record.traceHead, &g_traceHead);
    ASSERT_NE(record.gameData, nullptr);
    EXPECT_EQ(std::memcmp(record.gameData, "FORM", 4), 0);
    // The length is the embedded block's, and the block is the asset build's file.
    const std::string built = GameRun::BuildFolder() + "/game/deep-drill-squad.win";
    EXPECT_EQ(record.gameDataLength, std::filesystem::file_size(built));
    size_t variables = 0, builtins = 0;
    while (record.variableNames[variables] != nullptr) ++variables;
    while (record.builtinNames[builtins] != nullptr) ++builtins;
    EXPECT_EQ(variables, 145u);
    EXPECT_EQ(builtins, 41u);
}

TEST_F(GameLoad, RoutinesAreNamedForTheirCodeIndex)
{
    const std::pair<int, const char*> expected[] = {
        {0, "lwl_Script_scr_inc"}, {1, "lwl_Script_scr_build"}, {2, "lwl_Script_scr_ofb"},
        {3, "lwl_Script_scr_input"}, {4, "lwl_Object_obj_constant_Create_0"},
        {5, "lwl_Object_obj_constant_Other_4"}, {6, "lwl_Object_obj_constant_Other_2"},
        {7, "lwl_Object_obj_menu_Create_0"}, {8, "lwl_Object_obj_menu_Destroy_0"},
        {9, "lwl_Object_obj_menu_Step_0"}, {10, "lwl_Object_obj_menu_Other_11"},
        {11, "lwl_Object_obj_menu_Other_10"}, {12, "lwl_Object_obj_menu_Draw_0"},
        {13, "lwl_Object_obj_main_Create_0"}, {14, "lwl_Object_obj_main_Alarm_11"},
        {25, "lwl_Object_obj_main_Alarm_0"}, {26, "lwl_Object_obj_main_Step_0"},
        {27, "lwl_Object_obj_main_Other_11"}, {28, "lwl_Object_obj_main_Other_10"},
        {29, "lwl_Object_obj_main_Draw_0"}, {30, "lwl_Object_obj_main_Draw_72"},
    };
    for (const auto& [index, name] : expected) EXPECT_STREQ(Game::routines[index].name, name) << index;
    for (int i = 0; i < Game::ROUTINE_COUNT; ++i) {
        const bool script = i < 4;
        EXPECT_EQ(Game::routines[i].script != nullptr, script) << i;
        EXPECT_EQ(Game::routines[i].event != nullptr, !script) << i;
    }
}

TEST_F(GameLoad, TheProgramRunsWithoutErrors)
{
    EXPECT_EQ(exitCode, 0);
    EXPECT_NE(log.find("IFF wad found"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
}

TEST_F(GameLoad, VariableNamesTakeBuiltinIdsOrSlotsInListOrder)
{
    NameRecord** names = Game::VariableNameList();
    int32_t slot = 0;
    for (size_t i = 0; names[i] != nullptr; ++i) {
        if (IsBuiltinVariable(names[i]->name)) {
            EXPECT_GE(names[i]->id, 0) << names[i]->name;
            EXPECT_LT(names[i]->id, VARIABLE_ID_BUILTIN_LIMIT) << names[i]->name;
        } else {
            EXPECT_EQ(names[i]->id, VARIABLE_ID_SLOT_BASE + slot++) << names[i]->name;
        }
    }
    EXPECT_EQ(slot, 133);
    EXPECT_STREQ(names[0]->name, "type_grid");
    EXPECT_EQ(names[0]->id, 100000);
    EXPECT_STREQ(names[142]->name, "hp_grid");
    EXPECT_EQ(names[142]->id, 100132);
}

TEST_F(GameLoad, BuiltinNamesResolveOnceTheirModuleRegistersThem)
{
    NameRecord** names = Game::BuiltinNameList();
    for (size_t i = 0; names[i] != nullptr; ++i) {
        if (kNotYetRegistered.count(names[i]->name) != 0)
            EXPECT_EQ(names[i]->id, -1) << names[i]->name << " is registered now: drop it from kNotYetRegistered";
        else
            EXPECT_GE(names[i]->id, 0) << names[i]->name;
    }
}

// The real program, copied into a folder that also holds a "data.win", and
// named a data file with -game: it plays its embedded data and reads no data
// file. The game has no end of its own, so the run is stopped once its frame
// loop is under way.
TEST(GameProgram, NeverOpensADataFileEvenWithOneBesideIt)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("dds_beside_" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::copy_file(GameRun::BuildFolder() + "/deep-drill-squad", folder / "deep-drill-squad",
                  fs::copy_options::overwrite_existing);
    std::ofstream(folder / "data.win") << "not a game";
    const std::string command = "cd '" + folder.string() +
                                "' && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null exec ./deep-drill-squad "
                                "-game data.win > output.txt 2>&1";
    const auto output = [&] {
        std::stringstream text;
        text << std::ifstream(folder / "output.txt").rdbuf();
        return text.str();
    };
    // The signal waits two seconds past the loop's start, so that it lands
    // between ordinary frames and not in the first, slow ones (shaders and
    // textures made on first use), which a loaded machine may stretch past
    // the half second the frame loop is given to end.
    int pollsInLoop = 0;
    const int status = GameRun::RunUntilSignalled(
        command,
        [&] { return output().find("Entering main loop") != std::string::npos && ++pollsInLoop > 40; }, 60,
        SIGTERM);
    const std::string printed = output();
    fs::remove_all(folder);
    EXPECT_NE(printed.find("Reading File " + (folder / "deep-drill-squad").string()), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Loaded File"), std::string::npos) << printed;
    EXPECT_NE(printed.find("IFF wad found"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Entering main loop"), std::string::npos) << printed;
    EXPECT_TRUE(GameRun::ExitedCleanly(status)) << "status " << status << "\n" << printed;
}

// The block is read through a private view mapped from the program's own
// file (not a copy): the mapping that holds it names this program.
TEST(GameProgram, ReadsItsBlockThroughAViewOfTheProgramsFile)
{
    g_headless = true;
    g_Runner.gameLink = GameRun::Fill;
    RunnerLoadGame();
    const uint8_t* block = g_DataFile.base;
    ASSERT_NE(block, nullptr);
    EXPECT_NE(block, LinkRecord_Get()->gameData);
    EXPECT_EQ(std::memcmp(block, LinkRecord_Get()->gameData, 64), 0);
    std::string holder;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        unsigned long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) == 2 && uintptr_t(block) >= start && uintptr_t(block) < end)
            holder = line;
    }
    EXPECT_NE(holder.find(" rw-p "), std::string::npos) << holder;
    EXPECT_NE(holder.find(std::filesystem::read_symlink("/proc/self/exe").string()), std::string::npos) << holder;
    Game_UnloadData();
    g_Runner.gameLink = nullptr;
}

// Its help says that the game is built in, not that it looks for data.win.
TEST(GameProgram, HelpSaysTheGameIsBuiltIn)
{
    const std::string command = "'" + GameRun::BuildFolder() + "/deep-drill-squad' --help 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(output.rfind("Usage: deep-drill-squad [options]\nPlays the game built into the program", 0), 0u) << output;
    EXPECT_EQ(output.find("data.win"), std::string::npos) << output;
}

// The embedded block gets the file's checks; its length is the record's.
CompiledCodeLinkRecord* FillTruncated(CompiledCodeLinkRecord* record)
{
    GameRun::Fill(record);
    record->gameDataLength = 4096; // the block's "FORM" header says far more
    return record;
}

TEST(GameProgramDeathTest, ABlockShorterThanItsHeaderSaysIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    EXPECT_EXIT(GameRun::Run({"-headless"}, FillTruncated), testing::ExitedWithCode(1), "");
}

} // namespace LinkRecordTests
