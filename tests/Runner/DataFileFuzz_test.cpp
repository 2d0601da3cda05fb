// The data-file reader with every chunk reader the runner registers, over
// mutated files: in a run of this test program of its own (here, and under
// the sanitizer build), and through the libFuzzer target for a bounded number
// of inputs (needs clang; skipped without it). Both start from the seed
// corpus in fuzz/corpus/DataFile, which is the writer's output below.
#include "RunnerTestSupport.h"

#include "DataFile/DataFileWriter.h"
#include "Audio/AudioFiles.h"
#include "DataFile/DataFileWriter_Code.h"
#include "DataFile/DataFileWriter_Extensions.h"
#include "DataFile/DataFileWriter_Fonts.h"
#include "DataFile/DataFileWriter_Paths.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "DataFile/DataFileWriter_Shaders.h"
#include "DataFile/DataFileWriter_Sounds.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "DataFile_FuzzRead.h"
#include "Fixtures/ReaderFuzz.h"
#include "Option/Option_RunnerOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace DataFileFuzzTests {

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

// A game with a record in every chunk the engine reads: objects, a room with
// views, instances and tiles, a time line, sprites and a background on a
// texture page.
std::vector<uint8_t> WholeGame()
{
    DataFile::Writer w;
    DataFile::HeaderSpec h;
    h.roomOrder = {0};
    w.Gen8(h);
    w.Optn({});
    DataFile::ObjectSpec object;
    object.name = "obj_a";
    object.events = {{0, 0, 0}, {3, 0, 1}};
    DataFile::Objt(w, {object});
    DataFile::RoomSpec room;
    room.name = "room_a";
    room.flags = 1;
    room.views = {DataFile::RoomViewSpec{}};
    room.views[0].visible = true;
    room.instances = {{10, 20, 0, 100001}};
    room.tiles = {DataFile::RoomTileSpec{}};
    DataFile::Room(w, {room});
    DataFile::Tmln(w, {{true, "tl_a", {{0, 0}, {5, 1}}}});
    DataFile::SpriteSpec sprite;
    sprite.name = "spr_a";
    sprite.frames = {0, 0};
    sprite.masks = {std::vector<uint8_t>(16 * 16, 1)};
    DataFile::Sprt(w, {sprite});
    DataFile::BackgroundSpec background;
    background.name = "bg_a";
    background.entry = 0;
    DataFile::Bgnd(w, {background});
    DataFile::Tpag(w, {DataFile::UntrimmedEntry(0, 0, 0, 16, 16)});
    const std::vector<uint32_t> pixels(16 * 16, 0xFF336699u);
    DataFile::Txtr(w, {{0, DataFile::EncodePNG(pixels.data(), 16, 16)}});
    for (const char* tag : {"CODE", "VARI", "FUNC"}) w.EmptyChunk(tag);
    w.Scpt({{"scr_a", 0}});
    w.Glob({0});
    return w.Build();
}

// Seeds that reach every reader: chains, old opcodes, both option layouts,
// texture pages, the language table, and every engine chunk.
std::vector<std::vector<uint8_t>> Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    seeds.push_back(DataFile::SmallGame().Build());
    seeds.push_back(WholeGame());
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
    {
        // Bytecode that the runner checks (no game is linked): variables of
        // every kind, a string, calls, branches and a with-block.
        DataFile::Assembler code;
        EXPECT_TRUE(code.Assemble(R"(
.builtin x argument0
.code scr_twice args=1
    push.v self.argument0
    push.d 2
    mul.d.v
    ret.v
.code room_create locals=1
    push.s "seed"
    conv.s.v
    pop.v.v local.text
    push.i 3
    pop.v.i global.count
    push.i 0
    pushenv end
body:
    push.v self.x
    call.i scr_twice 1
    pop.v.v self.hp
end:
    popenv body
    push.v global.count
    push.i 1
    set.i.v gt
    bf done
    push.l.v local.text
    call.i show_debug_message 1
    popz.v
done:
    exit.i
)")) << code.Error();
        DataFile::Writer w;
        DataFile::HeaderSpec h;
        h.roomOrder = {0};
        w.Gen8(h);
        DataFile::ObjectSpec object;
        object.name = "obj";
        DataFile::Objt(w, {object});
        DataFile::RoomSpec room;
        room.creationCode = code.CodeIndex("room_create");
        room.instances = {{0, 0, 0, 100001}};
        DataFile::Room(w, {room});
        w.Scpt({{"scr_twice", static_cast<uint32_t>(code.CodeIndex("scr_twice"))}});
        code.WriteChunks(w);
        seeds.push_back(w.Build());
    }
    // Sounds of each storage kind in two audio groups, with their images, read
    // by the audio engine (which the options choose) and by the legacy sound
    // system.
    for (const bool engine : {true, false}) {
        DataFile::Writer w;
        w.Gen8({});
        DataFile::OptionsSpec options;
        if (engine) options.flags |= OPTION_USE_AUDIO_ENGINE;
        w.Optn(options);
        const std::vector<uint8_t> wave = AudioFiles::WaveImage(AudioFiles::Tone(440, 0.005, 8000, 1, 0.5), 1, 8000);
        std::vector<DataFile::SoundSpec> sounds(3);
        const char* names[] = {"snd_wav", "snd_stream", "snd_grouped"};
        const int32_t kinds[] = {101, 102, 103};
        for (size_t i = 0; i < sounds.size(); ++i) {
            sounds[i].name = names[i];
            sounds[i].kind = kinds[i];
            sounds[i].audioIndex = int32_t(i % 2);
        }
        sounds[2].group = 1;
        DataFile::Sond(w, sounds);
        DataFile::Agrp(w, {"audiogroup_default", "sfx"});
        DataFile::Audo(w, {{wave}, {{'O', 'g', 'g', 'S'}}});
        seeds.push_back(w.Build());
    }
    // A font on a texture page, a path of each kind, a shader in both forms
    // and an extension of each file kind.
    {
        DataFile::Writer w = DataFile::SmallGame();
        DataFile::FontSpec font;
        font.name = "fnt_a";
        font.displayName = "Sans";
        font.first = 65;
        font.last = 66;
        font.entry = 0;
        font.glyphs = {{65, 0, 0, 4, 6, 5, 0, {{66, -1}}}, {66, 4, 0, 4, 6, 5, 0, {}}};
        DataFile::Font(w, {font});
        DataFile::Tpag(w, {DataFile::UntrimmedEntry(0, 0, 0, 8, 8)});
        const std::vector<uint32_t> pixels(8 * 8, 0xFFFFFFFFu);
        DataFile::Txtr(w, {{0, DataFile::EncodePNG(pixels.data(), 8, 8)}});
        DataFile::PathSpec line, curve;
        line.name = "pth_line";
        line.points = {{0, 0, 100}, {32, 0, 50}};
        curve.name = "pth_curve";
        curve.kind = 1;
        curve.closed = true;
        curve.points = {{0, 0, 100}, {16, 16, 100}, {32, 0, 100}};
        DataFile::Path(w, {line, curve});
        DataFile::ShaderSpec plain = DataFile::HlslShader("shd_plain", "float4 main() : SV_POSITION { return 0; }",
                                                          "float4 main() : SV_TARGET { return 1; }");
        plain.attributes = {"in_Position"};
        DataFile::ShaderSpec extended = plain;
        extended.name = "shd_extended";
        extended.extended = true;
        extended.blobs = {{1, 2, 3, 4}};
        DataFile::Shdr(w, {plain, extended});
        DataFile::ExtensionFunctionSpec function;
        function.name = "ext_add";
        function.externalName = "ext_add";
        function.argumentKinds = {2, 2};
        DataFile::ExtensionFileSpec library;
        library.fileName = "libext.so";
        library.functions = {function};
        DataFile::ExtensionFileSpec scripts;
        scripts.fileName = "ext_scripts.txt";
        scripts.kind = 4;
        DataFile::Extn(w, {{true, "Ext", "", "", {library, scripts}}});
        seeds.push_back(w.Build());
    }
    // The older header tags, read as the current one.
    for (const char* tag : {"GEN7", "GENL"}) {
        std::vector<uint8_t> older = DataFile::SmallGame().Build();
        std::copy_n(tag, 4, older.begin() + 8);
        seeds.push_back(older);
    }
    return seeds;
}

std::string CorpusFolder()
{
    return SourceFolder(TestBinaryFolder()) + "/fuzz/corpus/DataFile";
}

std::string SeedName(size_t n)
{
    return "seed" + std::to_string(n);
}

// The files in the tree are the writer's seeds; with LW_WRITE_FUZZ_CORPUS set
// the test writes them (after a change to the writer or the seeds).
TEST(DataFileFuzz, TheSeedCorpusIsTheWritersOutput)
{
    const std::string folder = CorpusFolder();
    const std::vector<std::vector<uint8_t>> seeds = Seeds();
    if (std::getenv("LW_WRITE_FUZZ_CORPUS") != nullptr) {
        fs::create_directories(folder);
        for (size_t n = 0; n < seeds.size(); ++n) ASSERT_TRUE(DataFile::WriteBytes(folder + "/" + SeedName(n), seeds[n]));
    }
    for (size_t n = 0; n < seeds.size(); ++n) {
        std::ifstream in(folder + "/" + SeedName(n), std::ios::binary);
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, seeds[n]) << SeedName(n) << " differs from the writer's: run with LW_WRITE_FUZZ_CORPUS=1";
    }
}

// Each seed, then mutations of it: bytes replaced, words set to edge values,
// the file cut short.
TEST(DataFileFuzz, EveryReaderSurvivesMutatedSeeds)
{
    ReaderFuzz::InOwnProcess([] {
        std::mt19937 random(1);
        const uint32_t edges[] = {0, 1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x10000u};
        for (const std::vector<uint8_t>& seed : Seeds()) {
            FuzzRead::ReadOne(seed.data(), seed.size());
            for (int n = 0; n < 200; ++n) {
                std::vector<uint8_t> file = seed;
                const size_t at = random() % file.size();
                switch (n % 3) {
                case 0: file[at] = static_cast<uint8_t>(random()); break;
                case 1:
                    if (at + 4 <= file.size()) {
                        const uint32_t v = edges[random() % std::size(edges)];
                        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
                    }
                    break;
                default: file.resize(at); break;
                }
                FuzzRead::ReadOne(file.data(), file.size());
            }
        }
    });
}

// Builds the whole engine instrumented with clang, which takes minutes, so it
// runs only when LW_RUN_FUZZER is set; the in-process test above reads the
// same seeds with every registered reader in every run of the suite.
TEST(DataFileFuzz, ReaderSurvivesMutatedFiles)
{
    if (std::getenv("LW_RUN_FUZZER") == nullptr) GTEST_SKIP() << "set LW_RUN_FUZZER=1 to build and run the fuzzer";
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
    // The whole engine is built instrumented the first time (ccache keeps it).
    const ProgramResult built = RunProgram(cmake, {"--build", build, "--target", "DataFile_fuzz"}, "", 1500);
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;

    // New inputs go to a scratch corpus; the seeds in the tree are only read.
    ScratchFolder corpus;
    const ProgramResult fuzzed = RunProgram(build + "/DataFile_fuzz",
                                            {"-runs=5000", "-seed=1", "-max_len=4096", "-rss_limit_mb=1024",
                                             corpus.Path(), CorpusFolder()},
                                            "", 300);
    EXPECT_EQ(fuzzed.exitCode, 0) << fuzzed.err.substr(fuzzed.err.size() > 4000 ? fuzzed.err.size() - 4000 : 0);
}

} // namespace DataFileFuzzTests
