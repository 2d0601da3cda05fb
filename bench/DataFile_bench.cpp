// Reading and dispatching a 2 MB game data file: the pre-scan (header,
// strings, variables with their reference chains) and the chunk dispatch
// (options, language table, code, the rest skipped), without textures.
#include "Platform/Console.h"
#include "DataFile/DataFileWriter.h"
#include "Host_Folders.h"
#include "Runner/Runner_DataChunks.h"
#include "Support/Support_DataFile.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_Startup.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// prefix followed by the number.
std::string Numbered(const char* prefix, int n)
{
    std::string text = prefix;
    return text.append(std::to_string(n));
}

// Chunks are appended to one writer in file order and serialised at the end. Names and text are
// generated from loop counters, so every run measures the same bytes.
std::vector<uint8_t> MakeFile()
{
    DataFile::Writer w;
    DataFile::HeaderSpec h;
    h.bytecodeVersion = 16;
    for (uint32_t i = 0; i < 50; ++i) h.roomOrder.push_back(i);
    w.Gen8(h);
    DataFile::OptionsSpec o;
    // Each constant pairs a name with its value as text, so i = 7 gives "const_7" with "21".
    for (int i = 0; i < 200; ++i) o.constants.emplace_back(Numbered("const_", i), std::to_string(i * 3));
    w.Optn(o);
    DataFile::LanguageSpec lang;
    for (int k = 0; k < 3000; ++k) lang.keys.push_back(Numbered("key_", k));
    for (const char* name : {"English", "Deutsch", "Francais"}) {
        DataFile::LanguageSpec::Language l{name, "EU", {}};
        // Texts follow the order of lang.keys and match its 3,000 entries, which makes 9,000 texts
        // over the three languages.
        for (int k = 0; k < 3000; ++k) {
            std::string text = name;
            text.append(" text number ").append(std::to_string(k));
            l.texts.push_back(std::move(text));
        }
        lang.languages.push_back(l);
    }
    w.Lang(lang);

    // 2,000 variables, each referenced 16 times from the code chunk.
    constexpr int kVariables = 2000, kReferences = 16;
    DataFile::ChunkBuilder& code = w.Chunk("CODE");
    code.U32(0);
    for (int v = 0; v < kVariables; ++v)
        for (int r = 0; r < kReferences; ++r) {
            // Only the first of a variable's 16 references is labelled. The VARI entry below looks
            // the label up by the same generated name, so both loops must build it alike.
            if (r == 0) code.Label(Numbered("v", v));
            code.U32(0xA0000000u).U32(0xC0000008u);
        }
    DataFile::ChunkBuilder& vari = w.Chunk("VARI");
    vari.U32(kVariables).U32(2).U32(8);
    for (int v = 0; v < kVariables; ++v)
        vari.Text(Numbered("variable_", v)).I32(-5).I32(v).U32(kReferences).LabelRef(Numbered("v", v));
    w.EmptyChunk("FUNC");
    // These strings have to be added before Strg() writes the string chunk.
    for (int s = 0; s < 8000; ++s) w.AddString(Numbered("string table entry ", s));
    w.Strg();
    // Bulk that only passes through the dispatcher.
    const size_t sofar = w.Build().size();
    // The padding tops the file up to 2 MB, less 8 bytes for the chunk's own tag and length. With
    // 1,500,000 bytes so far, the payload is 2,097,152 - 1,500,000 - 8 = 597,144 bytes. A file
    // already at 2 MB or more gets an empty payload.
    w.Raw("AUDO", std::vector<uint8_t>(sofar < (2u << 20) ? (2u << 20) - sofar - 8 : 0, 0x55));
    return w.Build();
}

void BM_ReadAndDispatch(benchmark::State& state)
{
    g_headless = true;
    const std::vector<uint8_t> file = MakeFile();
    std::vector<uint8_t> block(file.size());
    for (auto _ : state) {
        // Restoring the block, clearing the damage state and registering the modules stay outside
        // the measured time.
        state.PauseTiming();
        // The fix-ups rewrite the block, so each pass starts from the file.
        std::memcpy(block.data(), file.data(), file.size());
        DataFile_ClearDamage();
        Runner_RegisterModules();
        state.ResumeTiming();
        // The short circuit keeps the dispatch from running on a block whose pre-scan failed.
        const bool ok = Data_PreScan(block.data(), uint32_t(block.size())) &&
                        GameDataChunks(block.data(), uint32_t(block.size()));
        if (!ok) state.SkipWithError(DataFile_DamageReason());
        benchmark::DoNotOptimize(g_DataTables.languages.data());
    }
    // Throughput counts the whole file per pass, including the AUDO bulk.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["MB"] = double(file.size()) / (1 << 20);
}
BENCHMARK(BM_ReadAndDispatch)->Unit(benchmark::kMillisecond);

// The same with the file read from disk (page cache) each time.
void BM_LoadFileAndDispatch(benchmark::State& state)
{
    g_headless = true;
    const std::vector<uint8_t> file = MakeFile();
    // mkstemp replaces the six X characters in place, so this must be a writable array.
    char path[] = "/tmp/lw-datafile-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || !DataFile::WriteBytes(path, file)) {
        state.SkipWithError("cannot write the data file");
        return;
    }
    // The descriptor only served to create a unique file; writing and reading both go by path.
    close(fd);
    std::vector<uint8_t> block;
    for (auto _ : state) {
        // Unlike the benchmark above, nothing is paused here: clearing and registration are timed
        // along with the read. Reading into the block again also replaces the memcpy, undoing the
        // previous pass's fix-ups.
        DataFile_ClearDamage();
        Runner_RegisterModules();
        const bool ok = Host_ReadFile(path, block, UINT32_MAX) && Data_PreScan(block.data(), uint32_t(block.size())) &&
                        GameDataChunks(block.data(), uint32_t(block.size()));
        if (!ok) state.SkipWithError("read failed");
    }
    unlink(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_LoadFileAndDispatch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
