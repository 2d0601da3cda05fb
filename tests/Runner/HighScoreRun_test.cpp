// The high-score table across two whole passes of the runner: the start-up
// reads "hiscore.dat" from the save folder (a damaged one is named on the
// log and kept aside), a linked game adds a score through the built-in, and
// the shutdown writes the table that the next pass reads back.
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Fixtures/GameSettingsScope.h"
#include "Run/Run_RoomRequest.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_ProgramTables.h"
#include "RunnerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace HighScoreRunTests {

NameRecord s_add{"highscore_add", -1};
NameRecord s_name{"highscore_name", -1};
NameRecord* s_builtinNames[] = {&s_add, &s_name, nullptr};
std::string s_firstPlace;

RValue Text(const char* text)
{
    RValue v;
    ValueMakeString(v, text);
    return v;
}

RValue Real(double d)
{
    RValue v;
    ValueMakeReal(v, d);
    return v;
}

// Notes who holds place 1, adds Ann's 300 and ends the game.
void RoomCreation(CInstance* self, CInstance* other)
{
    RValue place = Real(1), result;
    ValueMakeUndefined(result);
    RValue* nameArgs[] = {&place};
    CallBuiltin(self, other, &result, 1, s_name.id, nameArgs);
    s_firstPlace = ValueKind(result) == VALUE_STRING ? ValueStringText(result) : "<not a string>";
    ValueFree(result);
    RValue name = Text("Ann"), score = Real(300);
    RValue* addArgs[] = {&name, &score};
    CallBuiltin(self, other, &result, 2, s_add.id, addArgs);
    ValueFree(name);
    RoomRequestCode = ROOM_REQUEST_END_GAME;
}

const RoutineEntry s_routines[] = {{"lwl_Room_room_main_Create", RoomCreation, nullptr}};

CompiledCodeLinkRecord* FillGame(CompiledCodeLinkRecord* record)
{
    static NameRecord* noVariables[] = {nullptr};
    record->routineCount = 1;
    record->variableNames = noVariables;
    record->builtinNames = s_builtinNames;
    record->routines = s_routines;
    record->traceHead = &g_traceHead;
    return record;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(HighScoreRun, StartUpReadsTheFileAndShutdownWritesIt)
{
    ScratchFolder folder;
    const std::string game = folder.File("scores.win");
    DataFile::HeaderSpec header;
    header.gameName = "scores";
    ASSERT_TRUE(OneRoomLinkedGame(header).WriteFile(game));
    const char* savedHome = std::getenv("XDG_DATA_HOME");
    const std::string home = savedHome != nullptr ? savedHome : "";
    setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
    const std::string saves = folder.File("scores");
    std::filesystem::create_directories(saves);
    std::ofstream(saves + "/hiscore.dat") << "not a score table";

    std::string logs[2], places[2];
    for (int pass = 0; pass < 2; ++pass) {
        GameSettingsScope settings;
        ProgramTablesScope tables;
        ResetRunnerState(); // as in a new process: the save folder is found again
        testing::internal::CaptureStdout();
        EXPECT_EQ(Runner_Main({"-game", game}, FillGame), 0);
        logs[pass] = testing::internal::GetCapturedStdout();
        places[pass] = s_firstPlace;
    }
    if (savedHome != nullptr)
        setenv("XDG_DATA_HOME", home.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    EXPECT_NE(logs[0].find("HighScore..SavePrePend = " + saves + "/\nHigh scores: \"" + saves +
                           "/hiscore.dat\" is damaged (it does not start with HISC); places 1 to 10 start empty\nGame.."),
              std::string::npos)
        << logs[0];
    EXPECT_EQ(places[0], "<nobody>");
    EXPECT_EQ(ReadBytes(saves + "/hiscore.dat.damaged"), "not a score table");
    EXPECT_EQ(places[1], "Ann") << logs[1];
    EXPECT_EQ(logs[1].find("damaged"), std::string::npos) << logs[1];
    EXPECT_EQ(ReadBytes(saves + "/hiscore.dat").substr(0, 4), "HISC");
}

} // namespace HighScoreRunTests
