// Binary buffers as compiled game code uses them: buffer_write and
// buffer_read called by table index through CallBuiltin, 10,000,000 values
// cycling through u8, s32 and f64 (little-endian, alignment 1, a grow
// buffer). Reports nanoseconds per value for each direction;
// bench/compare_lua_buffer.sh packs and unpacks the same values with Lua
// 5.4's string.pack and string.unpack beside it. The same values are also
// written and read by an assembled bytecode loop run on the interpreter.
#include "BytecodeBench.h"

#include "Platform/Console.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Function/Function_Buffer.h"
#include "Runner/Runner_ProgramTables.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr int kValues = 10000000;
constexpr int kTypes[3] = {BUFFER_U8, BUFFER_S32, BUFFER_F64};

int BuiltinIndex(const char* name)
{
    if (Builtin_Count() == 0) Buffer_RegisterBuiltins();
    int id = -1;
    if (!Builtin_Find(name, &id)) std::fprintf(stderr, "no built-in %s\n", name);
    return id;
}

// The value written as the i-th one (and expected back).
double ValueAt(int i)
{
    switch (i % 3) {
    case 0: return i & 255;
    case 1: return -i;
    default: return i * 0.5;
    }
}

// Writes (or reads) `count` values from the buffer's start; the read values
// are summed so the check below sees every one.
double Pass(int32_t buffer, int count, bool write)
{
    static const int writeIndex = BuiltinIndex("buffer_write"), readIndex = BuiltinIndex("buffer_read");
    IBuffer* b = Buffer_ByIndex(buffer);
    b->Seek(0, 0);
    RValue values[3];
    ValueMakeReal(values[0], buffer);
    ValueMakeReal(values[1], 0);
    ValueMakeReal(values[2], 0);
    RValue* pointers[3] = {&values[0], &values[1], &values[2]};
    RValue result;
    ValueMakeUndefined(result);
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        values[1].val = kTypes[i % 3];
        if (write) {
            values[2].val = ValueAt(i);
            CallBuiltin(nullptr, nullptr, &result, 3, writeIndex, pointers);
        } else {
            CallBuiltin(nullptr, nullptr, &result, 2, readIndex, pointers);
            sum += result.val;
        }
    }
    ValueFree(result);
    return sum;
}

void BM_BufferWriteReadMixed(benchmark::State& state)
{
    BuiltinIndex("buffer_write");
    const int32_t buffer = Buffer_Create(1024, BUFFER_GROW, 1);
    // The warm-up runs the whole count, so the timed passes find the buffer
    // grown to its full size, as the peer's finds its allocator warmed.
    Pass(buffer, kValues, true);
    Pass(buffer, kValues, false);
    double writeNs = 0, readNs = 0, sum = 0;
    for (auto _ : state) {
        // Processor time, as Lua's os.clock measures its side.
        std::clock_t start = std::clock();
        Pass(buffer, kValues, true);
        writeNs += double(std::clock() - start) * 1e9 / CLOCKS_PER_SEC;
        start = std::clock();
        sum = Pass(buffer, kValues, false);
        readNs += double(std::clock() - start) * 1e9 / CLOCKS_PER_SEC;
    }
    double expected = 0;
    for (int i = 0; i < kValues; ++i) expected += ValueAt(i);
    if (sum != expected) state.SkipWithError("the values read back differ from those written");
    const double n = double(kValues) * double(state.iterations());
    state.counters["write_ns_per_value"] = writeNs / n;
    state.counters["read_ns_per_value"] = readNs / n;
    Buffer_Delete(buffer);
}
BENCHMARK(BM_BufferWriteReadMixed)->Iterations(1)->Unit(benchmark::kMillisecond);

// The bytecode loops, given the buffer: each pass writes the pass's number
// `i` as a u8, an s32 and an f64 into the buffer, or reads the three back and
// sums them; both give back their last number.
std::string LoopsText(int passes)
{
    std::string writes, reads;
    for (int type : kTypes) {
        const std::string typeAndBuffer =
            "    push.d " + std::to_string(type) + "\n    conv.d.v\n    push.b.v self.argument0\n";
        writes += "    push.l.v local.i\n" + typeAndBuffer + "    call.i buffer_write 3\n    popz.v\n";
        reads += typeAndBuffer + "    call.i buffer_read 2\n    push.l.v local.sum\n    add.v.v\n    pop.v.v local.sum\n";
    }
    const std::string zero = "    push.d 0\n    conv.d.v\n";
    const std::string next = "    push.l.v local.i\n    push.d 1\n    add.d.v\n    pop.v.v local.i\n    push.l.v local.i\n"
                             "    push.i " + std::to_string(passes) + "\n    set.i.v lt\n";
    return ".builtin argument0\n.code write_loop args=1 locals=1\n" + zero + "    pop.v.v local.i\nwrite_again:\n" +
           writes + next + "    bt write_again\n    push.l.v local.i\n    ret.v\n"
           ".code read_loop args=1 locals=2\n" + zero + "    pop.v.v local.sum\n" + zero +
           "    pop.v.v local.i\nread_again:\n" + reads + next +
           "    bt read_again\n    push.l.v local.sum\n    ret.v\n";
}

void BM_BufferWriteReadBytecode(benchmark::State& state)
{
    constexpr int kPasses = (kValues + 2) / 3;
    ProgramTablesScope tables;
    const BytecodeBench::Program program(LoopsText(kPasses));
    if (!program.Error().empty()) {
        state.SkipWithError(program.Error().c_str());
        return;
    }
    const int32_t buffer = Buffer_Create(1024, BUFFER_GROW, 1);
    const std::vector<double> arguments = {double(buffer)};
    IBuffer* b = Buffer_ByIndex(buffer);
    // The warm-up grows the buffer to its full size and reads it once.
    program.Run("write_loop", arguments);
    b->Seek(0, 0);
    program.Run("read_loop", arguments);
    double writeNs = 0, readNs = 0, sum = 0;
    for (auto _ : state) {
        b->Seek(0, 0);
        std::clock_t start = std::clock();
        program.Run("write_loop", arguments);
        writeNs += double(std::clock() - start) * 1e9 / CLOCKS_PER_SEC;
        b->Seek(0, 0);
        start = std::clock();
        sum = program.Run("read_loop", arguments);
        readNs += double(std::clock() - start) * 1e9 / CLOCKS_PER_SEC;
    }
    double expected = 0;
    for (int i = 0; i < kPasses; ++i) expected += (i & 255) + 2.0 * i;
    if (sum != expected) state.SkipWithError("the values read back differ from those written");
    const double n = 3.0 * kPasses * double(state.iterations());
    state.counters["bytecode_write_ns_per_value"] = writeNs / n;
    state.counters["bytecode_read_ns_per_value"] = readNs / n;
    Buffer_Delete(buffer);
}
BENCHMARK(BM_BufferWriteReadBytecode)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
