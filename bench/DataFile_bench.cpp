// Reading and dispatching a 2 MB game data file: the pre-scan (header,
// strings, variables with their reference chains) and the chunk dispatch
// (options, language table, code, the rest skipped), without textures.
#include "Base/Console.h"
#include "DataFile/DataFileWriter.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_DataFile.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_Startup.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> MakeFile()
{
    DataFile::Writer w;
    DataFile::HeaderSpec h;
    h.bytecodeVersion = 16;
    for (uint32_t i = 0; i < 50; ++i) h.roomOrder.push_back(i);
    w.Gen8(h);
    DataFile::OptionsSpec o;
    for (int i = 0; i < 200; ++i) o.constants.emplace_back("const_" + std::to_string(i), std::to_string(i * 3));
    w.Optn(o);
    DataFile::LanguageSpec lang;
    for (int k = 0; k < 3000; ++k) lang.keys.push_back("key_" + std::to_string(k));
    for (const char* name : {"English", "Deutsch", "Francais"}) {
        DataFile::LanguageSpec::Language l{name, "EU", {}};
        for (int k = 0; k < 3000; ++k) l.texts.push_back(std::string(name) + " text number " + std::to_string(k));
        lang.languages.push_back(l);
    }
    w.Lang(lang);

    // 2,000 variables, each referenced 16 times from the code chunk.
    constexpr int kVariables = 2000, kReferences = 16;
    DataFile::ChunkBuilder& code = w.Chunk("CODE");
    code.U32(0);
    for (int v = 0; v < kVariables; ++v)
        for (int r = 0; r < kReferences; ++r) {
            if (r == 0) code.Label("v" + std::to_string(v));
            code.U32(0xA0000000u).U32(0xC0000008u);
        }
    DataFile::ChunkBuilder& vari = w.Chunk("VARI");
    vari.U32(kVariables).U32(2).U32(8);
    for (int v = 0; v < kVariables; ++v)
        vari.Text("variable_" + std::to_string(v)).I32(-5).I32(v).U32(kReferences).LabelRef("v" + std::to_string(v));
    w.EmptyChunk("FUNC");
    for (int s = 0; s < 8000; ++s) w.AddString("string table entry " + std::to_string(s));
    w.Strg();
    // Bulk that only passes through the dispatcher.
    const size_t sofar = w.Build().size();
    w.Raw("AUDO", std::vector<uint8_t>(sofar < (2u << 20) ? (2u << 20) - sofar - 8 : 0, 0x55));
    return w.Build();
}

void BM_ReadAndDispatch(benchmark::State& state)
{
    g_headless = true;
    const std::vector<uint8_t> file = MakeFile();
    std::vector<uint8_t> block(file.size());
    for (auto _ : state) {
        state.PauseTiming();
        // The fix-ups rewrite the block, so each pass starts from the file.
        std::memcpy(block.data(), file.data(), file.size());
        DataFile_ClearDamage();
        Runner_RegisterModules();
        state.ResumeTiming();
        const bool ok = Data_PreScan(block.data(), uint32_t(block.size())) &&
                        GameDataChunks(block.data(), uint32_t(block.size()));
        if (!ok) state.SkipWithError(DataFile_DamageReason());
        benchmark::DoNotOptimize(g_DataTables.languages.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["MB"] = double(file.size()) / (1 << 20);
}
BENCHMARK(BM_ReadAndDispatch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
