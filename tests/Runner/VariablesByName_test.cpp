// Variables named at run time: the variables-by-name built-ins in games run
// by loomwright-runner, and the debugger's watches, reach the variable the
// game's code declared under that name, whatever order the data file lists
// and numbers its variables in; a name the game never declared reaches a
// variable of its own.
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/VM_Exec.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_Wire.h"
#include "Object/Object_Instance.h"
#include "Runner/BytecodeGame.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace VariablesByNameTests {

using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;

uint32_t WordAt(const std::vector<uint8_t>& file, size_t at)
{
    uint32_t word;
    std::memcpy(&word, file.data() + at, 4);
    return word;
}

void PutWord(std::vector<uint8_t>& file, size_t at, uint32_t word)
{
    std::memcpy(file.data() + at, &word, 4);
}

// The variable chunk as a writer that numbers each kind's variables the
// other way round and lists them in the opposite order would write it: the
// first global (or instance variable) our writer numbers 0 gets the last id,
// and the records come last to first. The loader writes each record's id
// into the record's references, so the game's code stays the same.
void DeclareBackwards(std::vector<uint8_t>& file)
{
    size_t at = 8;
    while (at + 8 <= file.size() && std::memcmp(file.data() + at, "VARI", 4) != 0) at += 8 + WordAt(file, at + 4);
    ASSERT_LE(at + 8, file.size()) << "no variable chunk";
    const size_t payload = at + 8, end = payload + WordAt(file, at + 4);
    const uint32_t globals = WordAt(file, payload), instances = WordAt(file, payload + 4);
    std::vector<std::array<uint8_t, 20>> records;
    for (size_t r = payload + 12; r + 20 <= end; r += 20) {
        std::array<uint8_t, 20> record;
        std::memcpy(record.data(), file.data() + r, 20);
        int32_t kind, id;
        std::memcpy(&kind, record.data() + 4, 4);
        std::memcpy(&id, record.data() + 8, 4);
        if (kind == -5) id = static_cast<int32_t>(globals) - 1 - id;
        if (kind == -1) id = static_cast<int32_t>(instances) - 1 - id;
        std::memcpy(record.data() + 8, &id, 4);
        records.push_back(record);
    }
    std::reverse(records.begin(), records.end());
    for (size_t i = 0; i < records.size(); ++i) std::memcpy(file.data() + payload + 12 + 20 * i, records[i].data(), 20);
}

// Assembler text: a number stored into a variable, and a variable printed.
std::string Store(double value, const std::string& variable)
{
    return " push.d " + std::to_string(value) + "\n conv.d.v\n pop.v.v " + variable + "\n";
}
std::string Print(const std::string& variable)
{
    return " push.v " + variable + "\n call.i show_debug_message 1\n popz.v\n";
}

// A step of a game's code and the lines it prints, worked out by hand.
struct Step {
    std::string code;
    std::string printed;
};

// The room's creation code of the steps, and what the steps print.
Game GameOf(const std::vector<Step>& steps, std::string* printed)
{
    Game game;
    std::vector<std::string> code;
    for (const Step& s : steps) {
        code.push_back(s.code);
        *printed += s.printed;
    }
    BytecodeGame::SetRoomCreation(game, code);
    return game;
}

// Globals ga, gb, steps and tbl, used by the room's creation code (and, in
// the current layout, score: a global of the game that has the name of a
// built-in variable; the older layout resolves such a name to the built-in).
std::vector<Step> GlobalSteps(bool current)
{
    std::vector<Step> steps = {
        {Store(11, "global.ga") + Store(22, "global.gb"), ""},
        {Printed(CallWith("variable_global_get", {"gb"})), "22\n"},
        {Printed(CallWith("variable_global_get", {"ga"})), "11\n"},
        {Dropped(CallWith("variable_global_set", {"gb", 99.0})) + Print("global.ga") + Print("global.gb"), "11\n99\n"},
        {Printed(CallWith("variable_global_exists", {"zz"})), "0\n"},    // never declared
        {Printed(CallWith("variable_global_exists", {"steps"})), "0\n"}, // declared, not set yet
        {Dropped(CallWith("variable_global_set", {"steps", 3.0})) + Print("global.steps"), "3\n"},
        {Printed(CallWith("variable_global_exists", {"steps"})), "1\n"},
        {Dropped(CallWith("variable_global_array_set", {"tbl", 2, 8.0})) +
             " push.i 2\n push.v global.tbl[]\n call.i show_debug_message 1\n popz.v\n",
         "8\n"},
        {Printed(CallWith("variable_global_array_get", {"tbl", 2})), "8\n"},
        {Dropped(CallWith("variable_global_set", {"zz", 5.0})), ""},
        {Printed(CallWith("variable_global_get", {"zz"})), "5\n"},
        {Printed(CallWith("variable_global_exists", {"zz"})), "1\n"},
        // A name never declared has a variable of its own.
        {Print("global.ga") + Print("global.gb") + Print("global.steps"), "11\n99\n3\n"},
    };
    if (current) {
        steps.push_back({Store(7, "global.score") + Printed(CallWith("variable_global_get", {"score"})), "7\n"});
        steps.push_back({Dropped(CallWith("variable_global_set", {"score", 70.0})) + Print("global.score"), "70\n"});
    }
    return steps;
}

TEST(VariablesByName, GlobalsByNameAreTheGlobalsTheCodeDeclared)
{
    ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath();
    const struct {
        const char* name;
        uint8_t version;
        bool backwards;
    } kCases[] = {
        {"our writer's layout", 16, false},
        {"numbered and listed backwards", 16, true},
        {"the older layout, names only", 14, false},
    };
    for (const auto& c : kCases) {
        std::string printed;
        Game game = GameOf(GlobalSteps(c.version >= 15), &printed);
        game.bytecodeVersion = c.version;
        if (c.backwards) game.restate = DeclareBackwards;
        ScratchFolder folder;
        const auto run = BytecodeGame::Play(folder, game);
        EXPECT_EQ(run.exitCode, 0) << c.name << "\n" << run.err << run.log;
        EXPECT_EQ(run.Printed(), printed) << c.name << "\n" << run.log;
    }
}

// Code whose self is the global object (a global script's) reaches the
// globals through the local forms as well: the global object's variables are
// the globals.
TEST(VariablesByName, TheLocalFormsOnTheGlobalObjectReachItsGlobals)
{
    Game game;
    game.code = ".code main\n" + Store(11, "global.ga") + Store(22, "global.gb") +
                Dropped(CallWith("variable_local_set", {"ga", 33.0})) + " push.v global.ga\n ret.v\n"
                ".code read_gb\n" + CallWith("variable_local_get", {"gb"}) + " ret.v\n";
    game.restate = DeclareBackwards;
    BytecodeGame::InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    EXPECT_EQ(machine.RunText("main"), "33");
    EXPECT_EQ(machine.RunText("read_gb"), "22");
    EXPECT_EQ(BytecodeGame::InProcess::LastError(), "");
}

// obj_main (0) keeps hp; obj_other (1) keeps n and m; both are instance
// variables of the game, declared hp, n, m in order of first use. The room
// holds one of each, obj_main first, and its creation code reads obj_other's
// n by name inside a with-block.
Game InstancesGame()
{
    Game game;
    game.code = ".builtin x\n.code main_create\n" + Store(40, "self.hp") +
                Printed(CallWith("variable_local_get", {"hp"})) +     // 40
                Printed(CallWith("variable_local_exists", {"n"})) +   // 0: declared, never set on obj_main
                " exit.i\n.code other_create\n" + Store(5, "self.n") +
                Printed(CallWith("variable_local_get", {"n"})) +      // 5
                Printed(CallWith("variable_local_exists", {"n"})) +   // 1
                Printed(CallWith("variable_local_exists", {"m"})) +   // 0: declared, not set yet
                Printed(CallWith("variable_local_exists", {"never"})) + // 0
                Dropped(CallWith("variable_local_set", {"m", 8.0})) + Print("self.m") + // 8
                Dropped(CallWith("variable_local_set", {"n", 6.0})) + Print("self.n") + // 6
                Dropped(CallWith("variable_local_set", {"extra", 9.0})) +
                Printed(CallWith("variable_local_get", {"extra"})) + // 9
                Print("self.n") + Print("self.m") +                  // 6, 8
                Dropped(CallWith("variable_local_set", {"x", 12.0})) + Print("self.x") + // 12: the built-in x
                " exit.i\n.code room_create\n push.i 1\n pushenv done\nbody:\n" +
                Printed(CallWith("variable_local_get", {"n"})) + // 6
                "done:\n popenv body\n exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec main, other;
    main.name = "obj_main";
    other.name = "obj_other";
    main.events = {{0, 0, 0}};
    other.events = {{0, 0, 1}};
    game.objects = {main, other};
    game.instances = {{0, 0, 0, 100001}, {0, 0, 1, 100002}};
    return game;
}

TEST(VariablesByName, InstanceVariablesByNameAreTheVariablesOfTheInstanceRunningTheEvent)
{
    ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath();
    for (bool backwards : {false, true}) {
        Game game = InstancesGame();
        if (backwards) game.restate = DeclareBackwards;
        ScratchFolder folder;
        const auto run = BytecodeGame::Play(folder, game);
        EXPECT_EQ(run.exitCode, 0) << backwards << "\n" << run.err << run.log;
        EXPECT_EQ(run.Printed(), "40\n0\n5\n1\n0\n0\n8\n6\n9\n6\n8\n12\n6\n") << backwards << "\n" << run.log;
    }
}

// ---------------------------------------------------------------------------
// Watches, asked while the game stands inside its code.

// A watch request (command 10) of one watch whose code is one variable read:
// the name in its variable group and the read's offset, 0.
std::vector<uint8_t> WatchRequest(const std::vector<uint8_t>& code, const std::string& name)
{
    std::vector<uint8_t> bytes;
    auto word = [&](uint32_t w) { bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 4); };
    auto text = [&](const std::string& t) {
        word(static_cast<uint32_t>(t.size() + 1));
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
    };
    word(1);          // one watch
    word(5);          // its id
    text(name);       // the expression's text
    word(static_cast<uint32_t>(code.size()));
    bytes.insert(bytes.end(), code.begin(), code.end());
    word(1);          // one variable
    text(name);
    word(1), word(0); // read at offset 0
    word(0), word(0), word(0); // no routines, strings or placeholders
    return bytes;
}

// The first value of a watch reply as text: "real 42", or the string.
std::string WatchAnswer(IBuffer* reply)
{
    DebugReader r(reply->m_pData, static_cast<size_t>(Debug_Position(reply)));
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 5u) << "the watch's id";
    const uint32_t kind = r.U32();
    if (kind == VALUE_REAL) {
        const double d = r.F64();
        return "real " + std::to_string(d).substr(0, std::to_string(d).find('.'));
    }
    return kind == VALUE_STRING ? r.String() : "kind " + std::to_string(kind);
}

// The watches asked from inside the game's code: the raw code of a watch
// entry (its variable reference not resolved, as a debugger sends it) and
// the name the request gives the variable.
struct Watch {
    std::vector<uint8_t> code;
    std::string name;
};
std::vector<Watch> s_watches;
std::vector<std::string> s_answers;

// Stands in for show_debug_message: the game stands here while the watches
// are evaluated, with its self and its variables.
BUILTIN_ROUTINE(AnswerWatchesHere)
{
    for (const Watch& w : s_watches) {
        std::vector<uint8_t> request = WatchRequest(w.code, w.name);
        DebugReader reader(request.data(), request.size());
        std::unique_ptr<IBuffer> reply(Debug_NewReplyBuffer());
        Debug_ReadCommand(10, reply.get(), reader);
        s_answers.push_back(WatchAnswer(reply.get()));
    }
}

// The probe's code sets globals first and count, and its own variables
// before, n and the built-in x, then stops at show_debug_message; the
// variables are numbered and listed backwards (count is global 0 but the
// second global the code names).
TEST(VariablesByNameWatches, AWatchReadsTheVariableItsScopeDeclaresUnderTheName)
{
    Game game;
    game.code = ".builtin x\n.code probe\n" + Store(3, "global.first") + Store(42, "global.count") +
                Store(1, "self.before") + Store(7, "self.n") + Store(12, "self.x") +
                Printed(" push.s \"stop\"\n conv.s.v\n") + " exit.i\n"
                ".code w_global\n push.v global.count\n ret.v\n"
                ".code w_fast_global\n push.g.v global.count\n ret.v\n"
                ".code w_self\n push.v self.n\n ret.v\n"
                ".code w_builtin\n push.v self.x\n ret.v\n";
    game.restate = DeclareBackwards;
    BytecodeGame::InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const struct {
        const char* entry;
        const char* name;
        const char* answer;
    } kCases[] = {
        {"w_global", "count", "real 42"},
        {"w_fast_global", "count", "real 42"},
        {"w_self", "n", "real 7"},
        {"w_builtin", "x", "real 12"},
        {"w_global", "nothere", "Unable to evaluate"}, // a global the game never declared: never set
        {"w_self", "nothere", "Unable to evaluate"},
    };
    s_watches.clear();
    for (const auto& c : kCases) s_watches.push_back({machine.Assembler().Bytecode(c.entry), c.name});
    s_answers.clear();
    Builtin_Replace("show_debug_message", AnswerWatchesHere);
    CInstance probe(0, 0, 100001, -1, false);
    CCode code(machine.Assembler().CodeIndex("probe"), false);
    RValue result;
    ValueMakeUndefined(result);
    VM::Exec(&code, &probe, &probe, &result, nullptr, 0, nullptr);
    ValueFree(result);
    ASSERT_EQ(s_answers.size(), std::size(kCases));
    for (size_t i = 0; i < std::size(kCases); ++i)
        EXPECT_EQ(s_answers[i], kCases[i].answer) << kCases[i].entry << " " << kCases[i].name;
}

} // namespace VariablesByNameTests
