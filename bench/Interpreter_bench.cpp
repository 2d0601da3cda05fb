// The bytecode interpreter: assembled programs read through the runner's own
// loading and run on the machine. A counting loop over a local variable
// (instructions per second) and a loop that calls a script each time (script
// calls per second); four small programs: recursive fib(30), a nested loop
// summing a 1000 x 1000 array of reals, a text built from 100,000 pieces,
// 1,000,000 calls of a two-argument script (the side-by-side with Lua 5.4 is
// bench/compare_lua.sh over the classic programs of bench/classic/);
// and an array filled upward, one element past its end at a time, from 1,000
// to 2,000,000 elements, which bench/compare_lua_array.sh times beside Lua
// (bench/lua/array_grow.lua).
#include "Platform/Console.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/VM_Exec.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Code.h"
#include "Option/Option_Header.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_ProgramTables.h"
#include "Runner/Runner_Startup.h"
#include "Script/Script_Main.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Must equal the literal 100000 in both count_loop and call_loop: Loop compares their result with
// it and scales the rate by it.
constexpr int kLoops = 100000;

// Eight instructions a pass: read, add, store, read, compare, branch.
const char* const kCode = R"(
.builtin argument0 argument1
.code scr_inc args=1
    push.v self.argument0
    push.i.e 1
    add.i.v
    ret.v
.code count_loop locals=1
    push.i 0
    pop.v.i local.n
again:
    push.v local.n
    push.i.e 1
    add.i.v
    pop.v.v local.n
    push.v local.n
    push.i 100000
    set.i.v lt
    bt again
    push.v local.n
    ret.v
.code scr_fib args=1
    push.b.v self.argument0
    push.i.e 2
    set.i.v lt
    bf recurse
    push.b.v self.argument0
    ret.v
recurse:
    push.b.v self.argument0
    push.i.e 1
    sub.i.v
    call.i scr_fib 1
    push.b.v self.argument0
    push.i.e 2
    sub.i.v
    call.i scr_fib 1
    add.v.v
    ret.v
.code fib30
    push.i.e 30
    conv.i.v
    call.i scr_fib 1
    ret.v
.code array_fill locals=2
    push.i.e 0
    conv.i.v
    pop.v.v local.i
fill_rows:
    push.i.e 0
    conv.i.v
    pop.v.v local.j
fill_columns:
    push.l.v local.i
    push.l.v local.j
    add.v.v
    push.d 0.5
    add.d.v
    push.l.v local.i
    conv.v.i
    push.i 32000
    mul.i.i
    push.l.v local.j
    conv.v.i
    add.i.i
    pop.v.v global.data[]
    push.l.v local.j
    push.i.e 1
    add.i.v
    pop.v.v local.j
    push.l.v local.j
    push.i 1000
    set.i.v lt
    bt fill_columns
    push.l.v local.i
    push.i.e 1
    add.i.v
    pop.v.v local.i
    push.l.v local.i
    push.i 1000
    set.i.v lt
    bt fill_rows
    exit.i
.code array_sum locals=3
    push.d 0
    conv.d.v
    pop.v.v local.sum
    push.i.e 0
    conv.i.v
    pop.v.v local.i
sum_rows:
    push.i.e 0
    conv.i.v
    pop.v.v local.j
sum_columns:
    push.l.v local.sum
    push.l.v local.i
    conv.v.i
    push.i 32000
    mul.i.i
    push.l.v local.j
    conv.v.i
    add.i.i
    push.v global.data[]
    add.v.v
    pop.v.v local.sum
    push.l.v local.j
    push.i.e 1
    add.i.v
    pop.v.v local.j
    push.l.v local.j
    push.i 1000
    set.i.v lt
    bt sum_columns
    push.l.v local.i
    push.i.e 1
    add.i.v
    pop.v.v local.i
    push.l.v local.i
    push.i 1000
    set.i.v lt
    bt sum_rows
    push.l.v local.sum
    ret.v
.code string_build locals=4
    push.s ""
    conv.s.v
    pop.v.v local.total
    push.i.e 0
    conv.i.v
    pop.v.v local.i
lines:
    push.s ""
    conv.s.v
    pop.v.v local.line
    push.i.e 0
    conv.i.v
    pop.v.v local.j
pieces:
    push.l.v local.line
    push.l.v local.j
    conv.v.s
    add.s.v
    pop.v.v local.line
    push.l.v local.j
    push.i.e 1
    add.i.v
    pop.v.v local.j
    push.l.v local.j
    push.i 1000
    set.i.v lt
    bt pieces
    push.l.v local.total
    push.l.v local.line
    add.v.v
    pop.v.v local.total
    push.l.v local.i
    push.i.e 1
    add.i.v
    pop.v.v local.i
    push.l.v local.i
    push.i.e 100
    set.i.v lt
    bt lines
    push.l.v local.total
    call.i string_length 1
    ret.v
.code scr_add2 args=2
    push.b.v self.argument0
    push.b.v self.argument1
    add.v.v
    ret.v
.code script_calls locals=2
    push.d 0
    conv.d.v
    pop.v.v local.s
    push.i.e 0
    conv.i.v
    pop.v.v local.i
call_again:
    push.l.v local.i
    push.l.v local.s
    call.i scr_add2 2
    pop.v.v local.s
    push.l.v local.i
    push.i.e 1
    add.i.v
    pop.v.v local.i
    push.l.v local.i
    push.i 1000000
    set.i.v lt
    bt call_again
    push.l.v local.s
    ret.v
.code scr_array_grow args=1 locals=1
    push.i.e 0
    conv.i.v
    pop.v.v global.grown
    push.i.e 0
    conv.i.v
    pop.v.v local.i
grow:
    push.l.v local.i
    push.l.v local.i
    conv.v.i
    pop.v.v global.grown[]
    push.l.v local.i
    push.i.e 1
    add.i.v
    pop.v.v local.i
    push.l.v local.i
    push.b.v self.argument0
    set.v.v lt
    bt grow
    push.l.v local.i
    ret.v
.code call_loop locals=1
    push.i 0
    pop.v.i local.n
next:
    push.v local.n
    call.i scr_inc 1
    pop.v.v local.n
    push.v local.n
    push.i 100000
    set.i.v lt
    bt next
    push.v local.n
    ret.v
)";

// Assembles kCode, packs it into a data block in memory and loads that block, then runs entries by
// name. Callers must check Ready before Run. Globals written by one Run stay for the next on the
// same object, which array_sum relies on.
class Loaded {
public:
    Loaded()
    {
        g_headless = true;
        Runner_RegisterModules();
        m_assembler.Assemble(kCode);
        DataFile::Writer w;
        DataFile::HeaderSpec header;
        w.Gen8(header);
        std::vector<DataFile::ScriptSpec> scripts;
        // The first three are the targets of call.i in the program. Entries such as count_loop
        // need no script record, because Run finds them by code index. A new script called from
        // kCode has to be added here.
        for (const char* name : {"scr_inc", "scr_fib", "scr_add2", "scr_array_grow"})
            scripts.push_back({name, static_cast<uint32_t>(m_assembler.CodeIndex(name))});
        w.Scpt(scripts);
        m_assembler.WriteChunks(w);
        // Kept as a member, so the bytes handed to the loader live as long as this object.
        m_block = w.Build();
        const auto size = static_cast<uint32_t>(m_block.size());
        // The steps run in this order and stop at the first failure, which leaves m_ready false
        // and the later steps undone.
        m_ready = Data_PreScan(m_block.data(), size) && GameDataChunks(m_block.data(), size) && Script_Prepare();
    }
    // A destructor body runs before the members are destroyed, so the data block and the assembler
    // still exist during the shutdown.
    ~Loaded() { Runner_Shutdown(); }

    // Runs the entry once with the arguments; its result.
    double Run(const char* name, std::vector<double> arguments = {})
    {
        CCode code(m_assembler.CodeIndex(name), false);
        std::vector<RValue> args(arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i) ValueMakeReal(args[i], arguments[i]);
        // Starts as undefined because not every entry returns a value: array_fill ends with
        // exit.i, and its caller ignores the result.
        RValue result;
        ValueMakeUndefined(result);
        // The global object serves as both self and other, as these entries belong to no instance.
        // With no arguments the count passed is 0.
        VM::Exec(&code, g_globalObject, g_globalObject, &result, nullptr, static_cast<int32_t>(args.size()), args.data());
        return ValueToReal(result);
    }
    bool Ready() const { return m_ready; }

private:
    DataFile::Assembler m_assembler;
    std::vector<uint8_t> m_block;
    bool m_ready = false;
};

// Times whole runs of an entry that counts to kLoops, and reports passes times
// `instructionsPerPass` as a rate. The few instructions before and after the loop are not counted.
void Loop(benchmark::State& state, const char* entry, int instructionsPerPass, const char* counter)
{
    // Declared before the Loaded object and so destroyed after it: the runner shuts down while the
    // tables' scope is still open.
    ProgramTablesScope tables;
    Loaded game;
    if (!game.Ready()) {
        state.SkipWithError("the program did not load");
        return;
    }
    for (auto _ : state) {
        // Checked inside the timed loop, at the cost of one comparison per 100,000 passes.
        if (game.Run(entry) != kLoops) state.SkipWithError("the loop did not count to its end");
    }
    // kIsRate divides the total by the elapsed time; 10 iterations of 8 instructions a pass give
    // 8,000,000 before the division.
    state.counters[counter] = benchmark::Counter(static_cast<double>(state.iterations()) * kLoops * instructionsPerPass,
                                                 benchmark::Counter::kIsRate);
}

void BM_CountingLoop(benchmark::State& state)
{
    // The 8 must match the instructions from the label `again` through its `bt`; change both
    // together.
    Loop(state, "count_loop", 8, "instructions/s");
}
BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMillisecond);

void BM_ScriptCallLoop(benchmark::State& state)
{
    // One call a pass, so the 1 counts calls, not instructions. The time also holds the loop's own
    // seven instructions and the four of scr_inc.
    Loop(state, "call_loop", 1, "script calls/s");
}
BENCHMARK(BM_ScriptCallLoop)->Unit(benchmark::kMillisecond);

// One of the four programs: its result must be `expected`.
void Program(benchmark::State& state, const char* entry, double expected)
{
    // Must come before the Loaded object, for the same order of destruction as in Loop.
    ProgramTablesScope tables;
    Loaded game;
    if (!game.Ready()) {
        state.SkipWithError("the program did not load");
        return;
    }
    // array_sum reads the global array that array_fill writes, so the fill runs first, outside the
    // timing. Element (i, j) holds i + j + 0.5 at index i * 32000 + j; (2, 3) is 5.5 at 64003.
    if (std::string(entry) == "array_sum") game.Run("array_fill");
    // This untimed run checks the result once, so the timed runs carry no comparison.
    if (game.Run(entry) != expected) {
        state.SkipWithError("the program computed a wrong result");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(game.Run(entry));
}

// scr_fib returns its argument below 2, so fib(0) is 0 and fib(1) is 1, which makes fib(30)
// 832040.
void BM_Fib30(benchmark::State& state) { Program(state, "fib30", 832040); }
BENCHMARK(BM_Fib30)->Unit(benchmark::kMillisecond);

// The i and j parts each add up to 499,500,000 over the million elements, and the halves add
// 500,000.
void BM_ArraySum(benchmark::State& state) { Program(state, "array_sum", 999500000); }
BENCHMARK(BM_ArraySum)->Unit(benchmark::kMillisecond);

// One line joins the numbers 0 to 999: 10 + 180 + 2,700 = 2,890 characters. A hundred lines make
// 289,000, the length the entry returns.
void BM_StringBuild(benchmark::State& state) { Program(state, "string_build", 289000); }
BENCHMARK(BM_StringBuild)->Unit(benchmark::kMillisecond);

// The sum of 0 to 999,999 is 999,999 * 1,000,000 / 2. It is far below 2^53, so doubles hold it
// exactly and the test for equality is sound.
void BM_ScriptCalls(benchmark::State& state) { Program(state, "script_calls", 499999500000); }
BENCHMARK(BM_ScriptCalls)->Unit(benchmark::kMillisecond);

// Fills a fresh array upward to `count` elements; the previous run's array is
// released first, inside the timed run, as Lua's collector frees its table.
void BM_ArrayGrow(benchmark::State& state)
{
    ProgramTablesScope tables;
    Loaded game;
    const double count = static_cast<double>(state.range(0));
    // The script returns its index once it is no longer below the argument, which is `count`
    // itself. This untimed run also leaves a full array behind, so the first timed run has one of
    // the same size to release, like those after it.
    if (!game.Ready() || game.Run("scr_array_grow", {count}) != count) {
        state.SkipWithError("the array did not grow to its length");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(game.Run("scr_array_grow", {count}));
}
// Dividing each time by its element count shows whether the cost of an append stays level as the
// array grows.
BENCHMARK(BM_ArrayGrow)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
