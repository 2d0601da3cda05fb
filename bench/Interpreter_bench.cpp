// The bytecode interpreter: assembled programs read through the runner's own
// loading and run on the machine. A counting loop over a local variable
// (instructions per second) and a loop that calls a script each time (script
// calls per second).
#include "Base/Console.h"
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

#include <vector>

namespace {

constexpr int kLoops = 100000;

// Eight instructions a pass: read, add, store, read, compare, branch.
const char* const kCode = R"(
.builtin argument0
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
        w.Scpt({{"scr_inc", static_cast<uint32_t>(m_assembler.CodeIndex("scr_inc"))}});
        m_assembler.WriteChunks(w);
        m_block = w.Build();
        const auto size = static_cast<uint32_t>(m_block.size());
        m_ready = Data_PreScan(m_block.data(), size) && GameDataChunks(m_block.data(), size) && Script_Prepare();
    }
    ~Loaded() { Runner_Shutdown(); }

    // Runs the entry once; its result.
    double Run(const char* name)
    {
        CCode code(m_assembler.CodeIndex(name), false);
        RValue result;
        ValueMakeUndefined(result);
        VM::Exec(&code, g_globalObject, g_globalObject, &result, nullptr, 0, nullptr);
        return ValueToReal(result);
    }
    bool Ready() const { return m_ready; }

private:
    DataFile::Assembler m_assembler;
    std::vector<uint8_t> m_block;
    bool m_ready = false;
};

void Loop(benchmark::State& state, const char* entry, int instructionsPerPass, const char* counter)
{
    ProgramTablesScope tables;
    Loaded game;
    if (!game.Ready()) {
        state.SkipWithError("the program did not load");
        return;
    }
    for (auto _ : state) {
        if (game.Run(entry) != kLoops) state.SkipWithError("the loop did not count to its end");
    }
    state.counters[counter] = benchmark::Counter(static_cast<double>(state.iterations()) * kLoops * instructionsPerPass,
                                                 benchmark::Counter::kIsRate);
}

void BM_CountingLoop(benchmark::State& state)
{
    Loop(state, "count_loop", 8, "instructions/s");
}
BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMillisecond);

void BM_ScriptCallLoop(benchmark::State& state)
{
    Loop(state, "call_loop", 1, "script calls/s");
}
BENCHMARK(BM_ScriptCallLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
