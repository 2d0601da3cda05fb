// Arrays and arithmetic built-ins end to end in loomwright-runner: a global
// array filled upward across two row boundaries, grown while a local shares
// it, then written through the local, which copies it first; built-ins of
// one real; remainders of whole reals past 2^32; elements read and stored
// at indices that operations give.
#include "Runner/BytecodeGame.h"

#include <filesystem>

namespace ArraysAndMathRunTests {

using BytecodeGame::Game;
using BytecodeGame::Play;

TEST(ArraysAndMathRun, AGlobalArrayFilledPastTwoRowsAndArithmeticBuiltinsPrintTheirValues)
{
    ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath();
    ScratchFolder folder;
    Game game;
    // g[i] = 2i for i below 64010; b shares g. g, the array's owner, grows
    // to 64011 in place (b sees element 64010); b, not the owner, copies the
    // array before its element 0 is written (g keeps 0 there).
    game.code = R"(
.code room_create locals=2
    push.i.e 0
    conv.i.v
    push.i 0
    pop.v.v global.g[]
    push.i 1
    conv.i.v
    pop.v.v local.i
fill:
    push.l.v local.i
    push.i.e 2
    mul.i.v
    push.l.v local.i
    conv.v.i
    pop.v.v global.g[]
    push.l.v local.i
    push.i.e 1
    add.i.v
    pop.v.v local.i
    push.l.v local.i
    push.i 64010
    set.i.v lt
    bt fill
    push.i 31999
    push.v global.g[]
    push.i 32000
    push.v global.g[]
    add.v.v
    call.i show_debug_message 1
    popz.v
    push.i 64009
    push.v global.g[]
    call.i show_debug_message 1
    popz.v
    push.g.v global.g
    pop.v.v local.b
    push.i 7
    conv.i.v
    push.i 64010
    pop.v.v global.g[]
    push.i 5
    conv.i.v
    push.i 0
    pop.v.v local.b[]
    push.i 64010
    push.v global.g[]
    push.i 64010
    push.v local.b[]
    add.v.v
    push.i 0
    push.v global.g[]
    add.v.v
    push.i 0
    push.v local.b[]
    add.v.v
    push.i 64009
    push.v local.b[]
    add.v.v
    call.i show_debug_message 1
    popz.v
    push.d 2.25
    conv.d.v
    call.i sqrt 1
    push.d -3.5
    conv.d.v
    call.i abs 1
    add.v.v
    push.d 2.7
    conv.d.v
    call.i floor 1
    add.v.v
    push.d 2.5
    conv.d.v
    call.i round 1
    add.v.v
    push.i 90
    conv.i.v
    call.i dsin 1
    add.v.v
    call.i show_debug_message 1
    popz.v
    push.d 4737348939833
    push.d 2147483648
    mod.d.d
    conv.d.v
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    game.roomCreation = "room_create";
    const auto run = Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // 63998 + 64000; 2 * 64009; 7 + 7 + 0 + 5 + 128018; 1.5 + 3.5 + 2 + 2 + 1;
    // 4294967296 * 1103 + 12345 leaves 12345 over 2^31.
    EXPECT_EQ(run.Printed(), "127998\n128018\n128037\n10\n12345\n") << run.log;
}

// A global array filled upward from empty past its first row at indices
// one past a loop's count, then summed: each element read at such an index
// and divided by an operation's result, the quotient added to the sum.
TEST(ArraysAndMathRun, ElementsAtComputedIndicesPastTheFirstRowSumTheirQuotients)
{
    ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath();
    ScratchFolder folder;
    Game game;
    // g[j + 1] = 2 for j below 40000; s = s + g[j + 1] / (j - j + 4) for j
    // below 40000; g[32001] + g[40000].
    game.code = R"(
.code room_create locals=2
    push.i.e 0
    conv.i.v
    pop.v.v local.j
fill:
    push.i.e 2
    conv.i.v
    push.l.v local.j
    push.i.e 1
    add.i.v
    conv.v.i
    pop.v.v global.g[]
    push.l.v local.j
    push.i.e 1
    add.i.v
    pop.v.v local.j
    push.l.v local.j
    push.i 40000
    set.i.v lt
    bt fill
    push.i.e 0
    conv.i.v
    pop.v.v local.s
    push.i.e 0
    conv.i.v
    pop.v.v local.j
sum:
    push.l.v local.s
    push.l.v local.j
    push.i.e 1
    add.i.v
    conv.v.i
    push.v global.g[]
    push.l.v local.j
    push.l.v local.j
    sub.v.v
    push.i.e 4
    add.i.v
    div.v.v
    add.v.v
    pop.v.v local.s
    push.l.v local.j
    push.i.e 1
    add.i.v
    pop.v.v local.j
    push.l.v local.j
    push.i 40000
    set.i.v lt
    bt sum
    push.l.v local.s
    call.i show_debug_message 1
    popz.v
    push.i 32001
    push.v global.g[]
    push.i 40000
    push.v global.g[]
    add.v.v
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    game.roomCreation = "room_create";
    const auto run = Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // 40000 quotients 2 / 4; 2 + 2.
    EXPECT_EQ(run.Printed(), "20000\n4\n") << run.log;
}

// A script called for its store alone (its result dropped) writes a global
// array at the index its argument gives, past the first row, and runs off
// its end; another reads the array at its argument's index. A call that
// runs off its end gives 0.
TEST(ArraysAndMathRun, ScriptsStoreAndReadAGlobalArrayAtTheirArgumentsIndex)
{
    ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath();
    ScratchFolder folder;
    Game game;
    game.code = R"(
.builtin argument0
.code scr_mark args=1
    push.b.v self.argument0
    push.i.e 3
    mul.i.v
    push.b.v self.argument0
    conv.v.i
    pop.v.v global.m[]
.code scr_get args=1
    push.b.v self.argument0
    conv.v.i
    push.v global.m[]
    ret.v
.code room_create locals=1
    push.i.e 0
    conv.i.v
    pop.v.v local.i
fill:
    push.l.v local.i
    call.i scr_mark 1
    popz.v
    push.l.v local.i
    push.i.e 1
    add.i.v
    pop.v.v local.i
    push.l.v local.i
    push.i 40000
    set.i.v lt
    bt fill
    push.i 32000
    conv.i.v
    call.i scr_get 1
    push.i 39999
    conv.i.v
    call.i scr_get 1
    add.v.v
    call.i show_debug_message 1
    popz.v
    push.i 5
    conv.i.v
    call.i scr_mark 1
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    game.scripts = {"scr_mark", "scr_get"};
    game.roomCreation = "room_create";
    const auto run = Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // 3 * 32000 + 3 * 39999; scr_mark's own result.
    EXPECT_EQ(run.Printed(), "215997\n0\n") << run.log;
}

TEST(ArraysAndMathRun, ATreeOfSmallArraysBuiltByARecursiveScriptIsWalkedAndCopiedOnWrite)
{
    ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath();
    ScratchFolder folder;
    Game game;
    // scr_build(depth, n): a leaf [-1, n] at depth 0, else [5, five
    // subtrees of n * 5 + k for k = 1..5]; scr_walk counts the nodes and
    // sums the leaves. Three levels: 31 nodes, leaves 31..155 (11625).
    // `sub` shares the root's first subtree and, not its owner, copies it
    // before its store past the end: the tree keeps its 6 elements.
    game.code = R"(
.builtin argument0 argument1
.code scr_build args=2 locals=3
    push.b.v self.argument0
    push.i.e 0
    set.i.v eq
    bf inner
    push.i.e 0
    pop.v.i local.t
    push.i.e -1
    conv.i.v
    push.i 0
    pop.v.v local.t[]
    push.b.v self.argument1
    push.i 1
    pop.v.v local.t[]
    push.l.v local.t
    ret.v
inner:
    push.i.e 0
    pop.v.i local.t
    push.i.e 5
    conv.i.v
    push.i 0
    pop.v.v local.t[]
    push.i.e 1
    conv.i.v
    pop.v.v local.k
again:
    push.b.v self.argument1
    push.i.e 5
    mul.i.v
    push.l.v local.k
    add.v.v
    push.b.v self.argument0
    push.i.e 1
    sub.i.v
    call.i scr_build 2
    push.l.v local.k
    conv.v.i
    pop.v.v local.t[]
    push.l.v local.k
    push.i.e 1
    add.i.v
    pop.v.v local.k
    push.l.v local.k
    push.i.e 5
    set.i.v le
    bt again
    push.l.v local.t
    ret.v
.code scr_walk args=1 locals=4
    push.b.v self.argument0
    pop.v.v local.t
    push.i 0
    push.v local.t[]
    pop.v.v local.n
    push.l.v local.n
    push.i.e 0
    set.i.v lt
    bf inner
    push.i 1
    push.v local.t[]
    ret.v
inner:
    push.i.e 1
    conv.i.v
    pop.v.v local.total
    push.i.e 1
    conv.i.v
    pop.v.v local.k
again:
    push.l.v local.total
    push.l.v local.k
    conv.v.i
    push.v local.t[]
    call.i scr_walk 1
    add.v.v
    pop.v.v local.total
    push.l.v local.k
    push.i.e 1
    add.i.v
    pop.v.v local.k
    push.l.v local.k
    push.l.v local.n
    set.v.v le
    bt again
    push.l.v local.total
    ret.v
.code room_create locals=2
    push.i.e 0
    conv.i.v
    push.i.e 3
    conv.i.v
    call.i scr_build 2
    pop.v.v local.tree
    push.l.v local.tree
    call.i scr_walk 1
    call.i show_debug_message 1
    popz.v
    push.i 1
    push.v local.tree[]
    pop.v.v local.sub
    push.i.e 99
    conv.i.v
    push.i 6
    pop.v.v local.sub[]
    push.l.v local.tree
    call.i array_length_1d 1
    call.i show_debug_message 1
    popz.v
    push.i 1
    push.v local.tree[]
    call.i array_length_1d 1
    push.l.v local.sub
    call.i array_length_1d 1
    add.v.v
    call.i show_debug_message 1
    popz.v
    push.l.v local.tree
    call.i scr_walk 1
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    game.scripts = {"scr_build", "scr_walk"};
    game.roomCreation = "room_create";
    const auto run = Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // 11625 + 31; the root's 6 elements; its first subtree's 6 and the copy's 7; the tree as it was.
    EXPECT_EQ(run.Printed(), "11656\n6\n13\n11656\n") << run.log;
}

// The minus of a bool, native (a comparison's result) or held in a variable,
// negates its number and stays a bool, which prints "1" for any number but
// 0; added to a real, the negated number shows.
TEST(ArraysAndMathRun, TheMinusOfABoolStaysABool)
{
    ASSERT_TRUE(std::filesystem::exists(RunnerProgramPath())) << RunnerProgramPath();
    ScratchFolder folder;
    Game game;
    game.code = R"(
.code room_create
    push.i 2
    push.i 1
    set.i.i gt
    neg.b
    conv.b.v
    call.i show_debug_message 1
    popz.v
    push.i 2
    push.i 1
    set.i.i gt
    conv.b.v
    pop.v.v global.t
    push.v global.t
    neg.v
    call.i show_debug_message 1
    popz.v
    push.d 0.5
    push.v global.t
    neg.v
    add.v.d
    call.i show_debug_message 1
    popz.v
    push.i 1
    push.i 2
    set.i.i gt
    conv.b.v
    neg.v
    call.i show_debug_message 1
    popz.v
    exit.i
)";
    game.roomCreation = "room_create";
    const auto run = Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // -(2 > 1); -t with t = (2 > 1); 0.5 + -t; -(1 > 2).
    EXPECT_EQ(run.Printed(), "1\n1\n-0.50\n0\n") << run.log;
}

} // namespace ArraysAndMathRunTests
