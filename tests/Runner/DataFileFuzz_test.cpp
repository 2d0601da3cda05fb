// Runs the data-file reader's libFuzzer target for a bounded number of inputs
// over a seed corpus made by the writer. Needs clang; skipped without it.
#include "RunnerTestSupport.h"

#include "DataFile/DataFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// The source folder, as the build folder's cache records it.
std::string SourceFolder(const std::string& buildFolder)
{
    std::ifstream cache(buildFolder + "/CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    return {};
}

// Seeds that reach every reader of the module: chains, old opcodes, both
// option layouts, texture pages, the language table.
std::vector<std::vector<uint8_t>> Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(DataFile::SmallGame().Build());
    {
        DataFile::Writer w;
        DataFile::HeaderSpec h;
        h.bytecodeVersion = 16;
        h.major = 2;
        h.roomOrder = {0};
        w.Gen8(h);
        DataFile::ChunkBuilder& code = w.Chunk("CODE");
        code.U32(1).LabelRef("entry");
        code.Label("entry").Text("main").U32(16);
        code.Label("v0").U32(0xA0000000u).U32(0x40000008u);
        code.Label("f0").U32(0xA0000000u).U32(8);
        w.Chunk("VARI").U32(1).U32(0).U32(0).Text("a_var").I32(-1).I32(0).U32(1).LabelRef("v0");
        w.Chunk("FUNC").U32(1).Text("abs").U32(1).LabelRef("f0").U32(0);
        seeds.push_back(w.Build());
    }
    {
        DataFile::Writer w;
        DataFile::HeaderSpec h;
        h.bytecodeVersion = 14;
        w.Gen8(h);
        DataFile::OptionsSpec o;
        o.newLayout = false;
        o.constants = {{"VersionMajor", "2"}};
        w.Optn(o);
        DataFile::ChunkBuilder& code = w.Chunk("CODE");
        code.U32(1).LabelRef("entry");
        code.Label("entry").Text("old").U32(12).U32(0x41000000u).U32(0).U32(0x11000000u);
        w.Chunk("VARI").Text("a").U32(0).U32(0);
        seeds.push_back(w.Build());
    }
    {
        DataFile::Writer w;
        w.Gen8({});
        DataFile::ChunkBuilder& tpag = w.Chunk("TPAG");
        tpag.U32(1).LabelRef("e0").Label("e0").Zeros(20).U16(0);
        DataFile::ChunkBuilder& txtr = w.Chunk("TXTR");
        txtr.U32(1).LabelRef("t0").Label("t0").U32(0).LabelRef("png").Label("png").Bytes("\x89PNG\r\n", 6);
        seeds.push_back(w.Build());
    }
    return seeds;
}

TEST(DataFileFuzz, ReaderSurvivesMutatedFiles)
{
    const std::string clang = FindOnPath("clang++"), cmake = FindOnPath("cmake"), ninja = FindOnPath("ninja");
    if (clang.empty() || cmake.empty() || ninja.empty()) GTEST_SKIP() << "clang++, cmake or ninja is not installed";
    const std::string binaryDir = TestBinaryFolder();
    const std::string source = SourceFolder(binaryDir);
    ASSERT_FALSE(source.empty());

    const std::string work = binaryDir + "/fuzz-DataFile";
    const std::string build = work + "/build";
    fs::create_directories(work);
    if (!fs::exists(build + "/build.ninja")) {
        const ProgramResult configured =
            RunProgram(cmake, {"-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                               "-DCMAKE_C_COMPILER=clang", "-DCMAKE_CXX_COMPILER=clang++", "-DLW_FUZZ=ON"},
                       "", 120);
        ASSERT_EQ(configured.exitCode, 0) << configured.out << configured.err;
    }
    const ProgramResult built = RunProgram(cmake, {"--build", build, "--target", "DataFile_fuzz"}, "", 300);
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;

    // Seeds in their own folder; new inputs go to a scratch corpus.
    ScratchFolder corpus, seeds;
    int n = 0;
    for (const auto& seed : Seeds()) ASSERT_TRUE(DataFile::WriteBytes(seeds.File("seed" + std::to_string(n++)), seed));
    const ProgramResult fuzzed = RunProgram(build + "/DataFile_fuzz",
                                            {"-runs=20000", "-seed=1", "-max_len=4096", "-rss_limit_mb=1024",
                                             corpus.Path(), seeds.Path()},
                                            "", 120);
    EXPECT_EQ(fuzzed.exitCode, 0) << fuzzed.err.substr(fuzzed.err.size() > 4000 ? fuzzed.err.size() - 4000 : 0);
}

} // namespace
