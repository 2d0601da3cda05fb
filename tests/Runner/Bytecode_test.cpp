// Bytecode games run by loomwright-runner: creation code and object events
// as bytecode, script calls, with-blocks, runtime errors with the call chain,
// deep recursion, and damaged code refused before it runs.
#include "Runner/BytecodeGame.h"

#include <cstring>
#include <filesystem>
#include <map>

namespace BytecodeTests {

using BytecodeGame::Game;
using BytecodeGame::Play;

class BytecodeRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath(); }
    ScratchFolder m_folder;
};

TEST_F(BytecodeRun, RoomCreationCodePrintsAndTheHeadlessRunEndsWithZero)
{
    Game game;
    game.code = R"(
.code room_create
    push.s "hello from bytecode"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.i 40
    push.i 2
    add.i.i
    conv.i.v
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    game.roomCreation = "room_create";
    const auto run = Play(m_folder, game, {"-trace"});
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "hello from bytecode\n42\n") << run.log;
    // "-trace" names every run on the runner's log.
    EXPECT_NE(run.log.find("script = room_create\n"), std::string::npos) << run.log;
}

TEST_F(BytecodeRun, OperatorsAndConversionsPrintTheirResults)
{
    // Each block computes one value and prints it.
    Game game;
    game.code = R"(
.code room_create
    push.s "deep "
    push.s "drill"
    add.s.s
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.i 2147483647
    push.i 1
    add.i.i
    conv.i.s
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.d 3
    push.s "ab"
    conv.s.v
    mul.v.d
    call.i show_debug_message 1
    popz.v
    push.d -7.5
    push.d 2
    mod.d.d
    conv.d.s
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.d 0.1
    push.d 0.2
    add.d.d
    push.d 0.3
    set.d.d eq
    conv.b.s
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.i -8
    push.i 1
    shr.i.i unsigned
    conv.i.v
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    game.roomCreation = "room_create";
    const auto run = Play(m_folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "deep drill\n-2147483648\nababab\n-1.5\ntrue\n2147483644\n") << run.log;
}

// The little-endian word at a byte position of a data file.
uint32_t WordAt(const std::vector<uint8_t>& file, size_t at)
{
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24;
}

// The payload position of a chunk of a data file (0 when it has none).
size_t PayloadOf(const std::vector<uint8_t>& file, const char* tag)
{
    for (size_t at = 8; at + 8 <= file.size(); at += 8 + WordAt(file, at + 4))
        if (std::memcmp(file.data() + at, tag, 4) == 0) return at + 8;
    return 0;
}

TEST_F(BytecodeRun, StringConstantsAreTheTextsAfterTheirLengthsInTheStringTable)
{
    Game game;
    game.code = R"(
.code room_create
    push.s "drill bit"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.s ""
    conv.s.v
    call.i string_length 1
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    game.roomCreation = "room_create";

    // The string chunk's offsets name each entry's length word, with the text
    // after it; the header's game name points at the first character of the
    // same pooled text.
    DataFile::Assembler assembler;
    const std::vector<uint8_t> file = BytecodeGame::Build(game, assembler).Build();
    const size_t strings = PayloadOf(file, "STRG"), header = PayloadOf(file, "GEN8");
    ASSERT_NE(strings, 0u);
    std::map<std::string, uint32_t> entries;
    for (uint32_t i = 0; i < WordAt(file, strings); ++i) {
        const uint32_t entry = WordAt(file, strings + 4 + 4 * i), length = WordAt(file, entry);
        ASSERT_LT(entry + 4 + length, file.size());
        EXPECT_EQ(file[entry + 4 + length], 0) << i;
        entries[std::string(reinterpret_cast<const char*>(file.data()) + entry + 4, length)] = entry;
    }
    ASSERT_TRUE(entries.count("drill bit") && entries.count("bytecode") && entries.count(""));
    EXPECT_EQ(WordAt(file, header + 40), entries["bytecode"] + 4);

    const auto run = Play(m_folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "drill bit\n0\n") << run.log;
}

// Objects 0 (five instances) and 1 (two instances) whose create events keep
// their id in n.
Game WithGame(const std::string& roomCode)
{
    Game game;
    game.code = R"(
.builtin id
.code create
    push.v self.id
    pop.v.v self.n
    exit.i
.code print_n
    push.v self.n
    call.i show_debug_message 1
    popz.v
    exit.i
.code scr_leave
    push.i 0
    pushenv end
body:
    push.v self.n
    call.i show_debug_message 1
    popz.v
    exit.i
end:
    popenv body
    exit.i
)" + roomCode;
    game.roomCreation = "room_create";
    game.scripts = {"scr_leave"};
    DataFile::ObjectSpec five, two;
    five.name = "obj_five";
    two.name = "obj_two";
    five.events = two.events = {{0, 0, 0}};
    game.objects = {five, two};
    for (int32_t i = 1; i <= 5; ++i) game.instances.push_back({0, 0, 0, 100000 + i});
    for (int32_t i = 6; i <= 7; ++i) game.instances.push_back({0, 0, 1, 100000 + i});
    return game;
}

// Prints self.n for each pass of a with-block over `target` (an int32 push).
std::string PrintEach(const std::string& target, const std::string& label)
{
    return "    " + target + "\n    pushenv " + label + "_end\n" + label + ":\n    push.v self.n\n"
           "    call.i show_debug_message 1\n    popz.v\n" + label + "_end:\n    popenv " + label + "\n";
}

TEST_F(BytecodeRun, ObjectEventsAndWithBlocksOverEveryKindOfTarget)
{
    const std::string room = ".code room_create\n" + PrintEach("push.i 0", "all_five") + PrintEach("push.i 1", "both") +
                             PrintEach("push.i.e -4", "noone") + PrintEach("push.i 100003", "one") +
                             PrintEach("push.i 100099", "gone") + PrintEach("push.i 77", "no_object") +
                             "    push.s \"end\"\n    conv.s.v\n    call.i show_debug_message 1\n    popz.v\n    exit.i\n";
    const auto run = Play(m_folder, WithGame(room));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // Five instances: the fifth first; two: the first first; noone, a
    // destroyed id and an object without instances skip the body.
    EXPECT_EQ(run.Printed(), "100005\n100004\n100003\n100002\n100001\n100006\n100007\n100003\nend\n") << run.log;
}

// Adds one to global.c and self.n to global.s for each pass of a with-block
// over `target`, around `inner` (run in each pass).
std::string CountEach(const std::string& target, const std::string& label, const std::string& inner = "")
{
    return "    " + target + "\n    pushenv " + label + "_end\n" + label + ":\n" + inner +
           "    push.v global.c\n    push.i 1\n    conv.i.v\n    add.v.v\n    pop.v.v global.c\n"
           "    push.v global.s\n    push.v self.n\n    add.v.v\n    pop.v.v global.s\n" +
           label + "_end:\n    popenv " + label + "\n";
}

TEST_F(BytecodeRun, WithBlocksPassEachInstanceOnce)
{
    // 199 instances in all (ids 100001 to 100199, their sum 19,919,900): a
    // with-block over all, then one over all inside each of obj_two's two
    // passes, count 3 × 199 passes and three times the sum.
    const std::string room = ".code room_create\n    push.i 0\n    conv.i.v\n    pop.v.v global.c\n"
                             "    push.i 0\n    conv.i.v\n    pop.v.v global.s\n" +
                             CountEach("push.i.e -3", "all") +
                             CountEach("push.i 1", "outer", CountEach("push.i.e -3", "inner")) +
                             "    push.v global.c\n    call.i show_debug_message 1\n    popz.v\n"
                             "    push.v global.s\n    call.i show_debug_message 1\n    popz.v\n    exit.i\n";
    Game game = WithGame(room);
    for (int32_t i = 8; i <= 199; ++i) game.instances.push_back({0, 0, 0, 100000 + i});
    const auto run = Play(m_folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // The outer block's own two passes count too.
    EXPECT_EQ(run.Printed(), "599\n" + std::to_string(3 * 19919900 + 100006 + 100007) + "\n") << run.log;
}

// The same instructions run for each instance of a with-block in turn: each
// pass's reads and stores of its instance's variables and array (past its
// first row) reach that instance's own, however the pass before found its
// cells. The first block stores n at [32001] and adds n + a[32001] (2 n) to
// s; the second adds each a[32001] again, a local copy's too: 2 * 500015,
// then 2 * 500015.
TEST_F(BytecodeRun, EachInstanceOfAWithBlockReachesItsOwnVariablesAndArrays)
{
    const std::string pass = "    push.v self.n\n    push.i 32001\n    pop.v.v self.a[]\n    push.v global.s\n"
                             "    push.v self.n\n    add.v.v\n    push.i 32001\n    push.v self.a[]\n    add.v.v\n"
                             "    pop.v.v global.s\n";
    const std::string again = "    push.v self.a\n    pop.v.v local.b\n    push.v global.t\n    push.i 32001\n"
                              "    push.v self.a[]\n    add.v.v\n    push.i 32001\n    push.v local.b[]\n    add.v.v\n"
                              "    pop.v.v global.t\n";
    const std::string room = ".code room_create locals=1\n    push.i 0\n    conv.i.v\n    pop.v.v global.s\n"
                             "    push.i 0\n    conv.i.v\n    pop.v.v global.t\n    push.i 0\n    pushenv one_end\n"
                             "one:\n" + pass + "one_end:\n    popenv one\n    push.i 0\n    pushenv two_end\ntwo:\n" +
                             again + "two_end:\n    popenv two\n    push.v global.s\n    call.i show_debug_message 1\n"
                             "    popz.v\n    push.v global.t\n    call.i show_debug_message 1\n    popz.v\n    exit.i\n";
    const auto run = Play(m_folder, WithGame(room));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "1000030\n1000030\n") << run.log;
}

TEST_F(BytecodeRun, WithBlocksTakeInstancesWhoseObjectChangeIsPendingOnce)
{
    // 100007 (obj_two) changes into obj_two again and 100001 (obj_five) into
    // obj_two; both wait in the queue of object changes until the step ends.
    auto change = [](const std::string& id, const std::string& label) {
        return "    push.i " + id + "\n    pushenv " + label + "_end\n" + label +
               ":\n    push.i 0\n    conv.i.v\n    push.i 1\n    conv.i.v\n    call.i instance_change 2\n"
               "    popz.v\n" + label + "_end:\n    popenv " + label + "\n";
    };
    const std::string room = ".code room_create\n" + change("100007", "same") + change("100001", "moved") +
                             PrintEach("push.i 1", "two") + PrintEach("push.i 0", "five") + "    exit.i\n";
    const auto run = Play(m_folder, WithGame(room));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // obj_two's list (100006, 100007), then the queue's instances now of
    // obj_two not yet listed (100001), the last found first; obj_five's
    // list still holds 100001, and the queue adds none of obj_five.
    EXPECT_EQ(run.Printed(), "100001\n100007\n100006\n100005\n100004\n100003\n100002\n100001\n") << run.log;
}

TEST_F(BytecodeRun, NestedWithBlocksSwapSelfAndOther)
{
    const std::string room = R"(
.code room_create
    push.i 1
    pushenv outer_end
outer:
    push.i 100003
    pushenv inner_end
inner:
    push.v self.n          ; the instance of the inner block
    call.i show_debug_message 1
    popz.v
    push.v other.n         ; the instance of the outer block
    call.i show_debug_message 1
    popz.v
    push.i.e -2
    pushenv swapped_end
swapped:
    push.v self.n          ; with (other): self and other exchanged
    call.i show_debug_message 1
    popz.v
swapped_end:
    popenv swapped
    push.i.e -1
    pushenv self_end
same:
    push.v other.n         ; with (self): other is self
    call.i show_debug_message 1
    popz.v
self_end:
    popenv same
inner_end:
    popenv inner
outer_end:
    popenv outer
    exit.i
)";
    const auto run = Play(m_folder, WithGame(room));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "100003\n100006\n100006\n100003\n"
                             "100003\n100007\n100007\n100003\n") << run.log;
}

TEST_F(BytecodeRun, LeavingWithBlocksEarlyRestoresSelf)
{
    // A script leaves its with-block through exit; the room code breaks out
    // of a block over five instances after the first pass, then exits from
    // inside another.
    const std::string room = R"(
.code room_create
    call.i scr_leave 0
    popz.v
    push.i 0
    pushenv first_end
first:
    push.v self.n
    call.i show_debug_message 1
    popz.v
    popenv leave
    b after
first_end:
    popenv first
after:
    push.s "after"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    push.i 1
    pushenv last_end
last:
    push.v self.n
    call.i show_debug_message 1
    popz.v
    exit.i
last_end:
    popenv last
    push.s "not reached"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    const auto run = Play(m_folder, WithGame(room));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "100005\n100005\nafter\n100006\n") << run.log;
}

TEST_F(BytecodeRun, AScriptThatReturnsFromInsideItsWithBlockGivesItsCallerBackItsOwnSelf)
{
    // Inside a block over 100006, scr_give returns 100003's n from inside its
    // own block over 100003, and from inside one of those over 100003 and
    // then over 100005 nested in it; the room code then prints its own n
    // (100006), and after its block the call's result again.
    const std::string room = R"(
.code room_create
    push.i 100006
    pushenv outer_end
outer:
    call.i scr_give 0
    call.i show_debug_message 1
    popz.v
    push.v self.n
    call.i show_debug_message 1
    popz.v
    call.i scr_give_nested 0
    pop.v.v global.r
    push.v self.n
    call.i show_debug_message 1
    popz.v
outer_end:
    popenv outer
    push.v global.r
    call.i show_debug_message 1
    popz.v
    exit.i
.code scr_give
    push.i 100003
    pushenv give_end
give:
    push.v self.n
    ret.v
give_end:
    popenv give
    push.i 0
    conv.i.v
    ret.v
.code scr_give_nested
    push.i 100003
    pushenv first_end
first:
    push.i 100005
    pushenv second_end
second:
    push.v self.n
    push.v other.n
    add.v.v
    ret.v
second_end:
    popenv second
first_end:
    popenv first
    push.i 0
    conv.i.v
    ret.v
)";
    Game game = WithGame(room);
    game.scripts.push_back("scr_give");
    game.scripts.push_back("scr_give_nested");
    const auto run = Play(m_folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // 100005 + 100003 from the nested blocks.
    EXPECT_EQ(run.Printed(), "100003\n100006\n100006\n200008\n") << run.log;
}

TEST_F(BytecodeRun, RuntimeErrorReportsTheFailingBytecodeLineAndNoChainOfBytecodeRoutines)
{
    Game game;
    game.code = R"(
.code scr_divide
    push.i 1
    push.i 0
    div.i.i
    conv.i.v
    ret.v
.code scr_outer
    call.i scr_divide 0
    ret.v
.code room_create
    push.i 5
    popz.i
    call.i scr_outer 0
    popz.v
    exit.i
)";
    game.roomCreation = "room_create";
    game.scripts = {"scr_divide", "scr_outer"};
    const auto run = Play(m_folder, game);
    EXPECT_EQ(run.exitCode, 255) << run.err << run.log; // -1
    const std::string& out = run.output;
    for (const char* expected : {"FATAL ERROR in", "DoDiv :: Divide by zero", " at scr_divide (line 5) -     div.i.i"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    // Bytecode routines link no stack-trace entry: the chain is empty.
    EXPECT_EQ(out.find("called from"), std::string::npos) << out;
}

// Faulty reads and stores of variables, each in the create event of the one
// instance of obj_actor: the run ends with the instruction's report. Names
// of instance variables are looked up for self and instance scopes only.
TEST_F(BytecodeRun, VariableReadsAndStoresReportTheirFaults)
{
    struct Case {
        const char* name;
        const char* code;
        const char* report;
    };
    const Case cases[] = {
        {"a self read of a variable never set names the instance's object", "push.v self.never_set\n popz.v",
         "Variable obj_actor.never_set("},
        {"a read through noone", "push.v noone.x\n popz.v",
         "Unable to find any instance for object index '-4' name '<unknown_object>'"},
        {"a read past the end of an array",
         "push.i 7\n push.i 0\n pop.v.i self.arr[]\n push.i 5\n push.v self.arr[]\n popz.v",
         "Push :: Execution Error - Variable Index [0,5] out of range [1,1] - -1.arr("},
        // This game's code carries no names of locals.
        {"a local never set", "push.l.v local.never_set\n popz.v",
         "local variable <unknown variable>(100000, -2147483648) not set before reading it."},
        {"a global never set", "push.g.v global.never_set\n popz.v", "global variable never_set("},
        {"a store through all", "push.i 1\n pop.v.i all.x",
         "Pop :: Execution Error - Variable references invalid object (-3).<unknown variable>"},
        {"a store through noone", "push.i 1\n pop.v.i noone.x",
         "Pop :: Execution Error - Variable references invalid object (-4).<unknown variable>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        game.code = std::string(".code actor_create locals=1\n ") + c.code + "\n exit.i\n";
        DataFile::ObjectSpec actor;
        actor.name = "obj_actor";
        actor.events = {{0, 0, 0}};
        game.objects = {actor};
        game.instances = {{0, 0, 0, 100001}};
        ScratchFolder folder;
        const auto run = Play(folder, game);
        EXPECT_EQ(run.exitCode, 255) << run.err << run.log;
        EXPECT_NE(run.output.find(c.report), std::string::npos) << run.output;
    }
}

TEST_F(BytecodeRun, DeepRecursionStopsWithTheStackOverflowMessage)
{
    Game game;
    game.code = R"(
.code scr_deep
    call.i scr_deep 0
    ret.v
.code room_create
    push.s "before"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    call.i scr_deep 0
    popz.v
    push.s "not reached"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    game.roomCreation = "room_create";
    game.scripts = {"scr_deep"};
    const auto run = Play(m_folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "before\n");
    EXPECT_NE(run.err.find("Stack overflow...\nscr_deep"), std::string::npos) << run.err;
}

TEST_F(BytecodeRun, DamagedCodeIsRefusedBeforeAnythingRuns)
{
    Game game;
    game.code = R"(
.code room_create
    push.s "ran"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    popz.v
    exit.i
)";
    game.roomCreation = "room_create";
    const auto run = Play(m_folder, game);
    EXPECT_EQ(run.exitCode, 1) << run.log;
    EXPECT_EQ(run.Printed(), "");
    EXPECT_NE(run.err.find("The game data file is damaged: the bytecode of code entry 0 (\"room_create\") is damaged: "
                           "the instruction takes 16 bytes from a stack of 0 at offset 0x18"),
              std::string::npos)
        << run.err;
}

TEST_F(BytecodeRun, Version14LayoutRunsAfterItsOpcodesAreMappedBack)
{
    // Code, variables and functions in the layout of version 14 and below,
    // in the older opcode numbering: a loop over a global, a script call,
    // a store into one instance by id and a with-block over an object.
    Game game;
    game.bytecodeVersion = 14;
    game.code = R"(
.builtin argument0 id
.code scr_twice args=1
    push.v self.argument0
    push.d 2
    mul.d.v
    ret.v
.code room_create
    push.d 0
    conv.d.v
    pop.v.v global.total
again:
    push.v global.total
    push.d 1
    add.d.v
    pop.v.v global.total
    push.v global.total
    push.i 5
    set.i.v lt
    bt again
    push.v global.total
    call.i scr_twice 1
    call.i show_debug_message 1
    popz.v
    push.s "stored"
    conv.s.v
    pop.v.v 100002.n
    push.i 0
    pushenv each_end
each:
    push.v self.id
    call.i show_debug_message 1
    popz.v
each_end:
    popenv each
    push.v 100002.n
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    game.roomCreation = "room_create";
    game.scripts = {"scr_twice"};
    DataFile::ObjectSpec object;
    object.name = "obj_pair";
    game.objects = {object};
    game.instances = {{0, 0, 0, 100001}, {0, 0, 0, 100002}};
    const auto run = Play(m_folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "10\n100001\n100002\nstored\n") << run.log;
}

TEST_F(BytecodeRun, Version14LayoutKeepsLocalsOfScriptsEventsAndRoomCreationCode)
{
    // The older layout names locals in the one table of names it shares with
    // globals and instance variables: a script's loop over two locals, an
    // object's create event and the room's creation code each keep their
    // own, and a global of the same name as a local stays apart from it.
    Game game;
    game.bytecodeVersion = 14;
    game.code = R"(
.builtin argument0
.code scr_sum args=1
    push.d 0
    conv.d.v
    pop.v.v local.s
    push.d 1
    conv.d.v
    pop.v.v local.j
again:
    push.v local.j
    push.v self.argument0
    set.v.v le
    bf done
    push.v local.s
    push.v local.j
    add.v.v
    pop.v.v local.s
    push.v local.j
    push.d 1
    add.d.v
    pop.v.v local.j
    b again
done:
    push.v local.s
    ret.v
.code obj_create
    push.s "made"
    conv.s.v
    pop.v.v local.word
    push.v local.word
    call.i show_debug_message 1
    popz.v
    exit.i
.code room_create
    push.s "global"
    conv.s.v
    pop.v.v global.k
    push.d 4
    conv.d.v
    pop.v.v local.k
    push.v local.k
    call.i scr_sum 1
    call.i show_debug_message 1
    popz.v
    push.v global.k
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    game.roomCreation = "room_create";
    game.scripts = {"scr_sum"};
    DataFile::ObjectSpec object;
    object.name = "obj_maker";
    object.events = {{0, 0, 1}};
    game.objects = {object};
    game.instances = {{0, 0, 0, 100001}};
    const auto run = Play(m_folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // 1 + 2 + 3 + 4 = 10; the create event runs before the room's code.
    EXPECT_EQ(run.Printed(), "made\n10\nglobal\n") << run.err << run.log;
}

TEST(BytecodeLayout, Version14WriterRefusesWhatTheOlderNumberingLacks)
{
    for (const char* code : {"push.l.v local.a\n ret.v", "push.i.e 1\n popz.i\n exit.i",
                             "push.d 1\n push.d 2\n set.d.d js_lt\n popz.b\n exit.i"}) {
        DataFile::Assembler assembler;
        ASSERT_TRUE(assembler.Assemble(std::string(".code t\n ") + code)) << assembler.Error();
        DataFile::Writer writer;
        std::string refusal;
        EXPECT_FALSE(assembler.WriteVersion14Chunks(writer, &refusal)) << code;
        EXPECT_NE(refusal.find("has no form in the version 14 layout"), std::string::npos) << refusal;
    }
}

} // namespace BytecodeTests
