// The "EXTN" chunk read into packages, files and functions (also when it is
// damaged), lookup by name, binding to the test library or to the game's
// scripts, calls by id, and the files' initialisation and finalisation
// functions.
#include "Extension/ExtensionTestSupport.h"

#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "DataFile/DataFileWriter_Extensions.h"
#include "Support/Support_DataFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ExtensionPackagesTests {

using DataFile::ExtensionFileSpec;
using DataFile::ExtensionFunctionSpec;
using DataFile::ExtensionPackageSpec;
using ExtensionTestSupport::GameFolderFixture;
using ExtensionTestSupport::Num;
using ExtensionTestSupport::Str;

// Builds a data file in memory from package specs, finds its extension chunk and hands it to the
// loader, so the tests start from real file bytes and not from hand-made tables. Load fills the
// global package table, and name lookup works from then on. Calls by id and the runs of the
// initialisation and finalisation functions come after Extension_Prepare, which the tests call
// between the two. The table is shared state: a later Load replaces what an earlier one left, and
// a refused chunk leaves it empty.
class PackageChunk : public GameFolderFixture {
protected:
    // Writes the packages and reads the chunk back; `damage` may change the
    // file's bytes first (given the chunk payload's file offset).
    void Load(const std::vector<ExtensionPackageSpec>& packages,
              const std::function<void(std::vector<uint8_t>&, uint32_t)>& damage = nullptr)
    {
        DataFile::Writer w;
        DataFile::Extn(w, packages);
        m_block = w.Build();
        uint8_t* payload = nullptr;
        uint32_t length = 0;
        // Returning true moves on to the next chunk and false ends the walk, so payload and length
        // stay those of the chunk found.
        DataFile_ForEachChunk(m_block.data(), static_cast<uint32_t>(m_block.size()), [&](const DataChunk& chunk) {
            if (std::string(chunk.tag) != "EXTN") return true;
            payload = chunk.payload;
            length = chunk.length;
            return false;
        });
        ASSERT_NE(payload, nullptr);
        // payload points into m_block, so a damage function may overwrite bytes but must not
        // resize the vector: a reallocation would leave payload dangling.
        if (damage) damage(m_block, static_cast<uint32_t>(payload - m_block.data()));
        DataFile_SetBlock(m_block.data(), static_cast<uint32_t>(m_block.size()));
        // Drops whatever was logged earlier, so that m_log.text afterwards starts with the
        // loader's own message.
        m_log.Take();
        // True is expected for a damaged chunk as well: a refusal shows in the log and in the
        // empty table, not in the return value.
        EXPECT_TRUE(Extension_LoadChunk(payload, length, m_block.data()));
    }

    // The script-side name and the library's external name are separate. Several functions here
    // have different names but share the external shape_R.
    static ExtensionFunctionSpec Function(const char* name, int32_t id, const char* external = "shape_R",
                                          std::vector<int32_t> kinds = {})
    {
        ExtensionFunctionSpec f;
        f.name = name;
        f.id = id;
        f.externalName = external;
        f.argumentKinds = std::move(kinds);
        return f;
    }
    // The kind is left at the spec's default, which reads back as EXTENSION_FILE_LIBRARY; a script
    // file has to set it.
    static ExtensionFileSpec LibraryFile(std::vector<ExtensionFunctionSpec> functions, const char* init = "",
                                         const char* final = "")
    {
        ExtensionFileSpec file;
        file.fileName = ExtensionTestSupport::kLibrary;
        file.initName = init;
        file.finalName = final;
        file.functions = std::move(functions);
        return file;
    }
    static ExtensionPackageSpec Package(const char* name, std::vector<ExtensionFileSpec> files)
    {
        ExtensionPackageSpec p;
        p.name = name;
        p.files = std::move(files);
        return p;
    }

    // The data file and the loader are given pointers into these bytes, so they live as long as
    // the fixture and not just for one Load call.
    std::vector<uint8_t> m_block;
};

TEST_F(PackageChunk, TheChunkFillsPackagesFilesAndFunctions)
{
    Load({});
    EXPECT_TRUE(ExtensionPackages.slots.empty());
    EXPECT_EQ(ExtensionFunction_Find("anything"), -1);

    // Twenty argument kinds, all 1 (string) except index 3, which becomes 2 (real). That is four
    // more than the 16 that are kept, so the checks below can tell a stored kind from a default
    // one.
    ExtensionFunctionSpec wide = Function("wide", 1, "numbers_16", std::vector<int32_t>(20, 1));
    wide.argumentKinds[3] = 2;
    wide.convention = 3;
    wide.resultKind = 1;
    ExtensionPackageSpec first =
        Package("first", {LibraryFile({Function("describe", 0), wide}, "ext_init", "ext_final")});
    first.secondText = "second";
    // A package that is not present still takes its place in the table: three specs give three
    // slots, with a null in the middle.
    ExtensionPackageSpec empty;
    empty.present = false;
    Load({first, empty, Package("second", {LibraryFile({Function("describe", 5), Function("Other", 6)})})});
    ASSERT_EQ(ExtensionPackages.slots.size(), 3u);
    EXPECT_EQ(ExtensionPackages.slots[1], nullptr);
    const CExtensionPackage& p = *ExtensionPackages.slots[0];
    EXPECT_EQ(p.name, "first");
    EXPECT_EQ(p.secondText, "second");
    EXPECT_EQ(p.thirdText, "");
    ASSERT_EQ(p.files.Count(), 1);
    const CExtensionFile& file = *p.files.At(0);
    EXPECT_EQ(file.fileName, ExtensionTestSupport::kLibrary);
    EXPECT_EQ(file.kind, EXTENSION_FILE_LIBRARY);
    EXPECT_EQ(file.initName, "ext_init");
    EXPECT_EQ(file.finalName, "ext_final");
    // One past the last file gives null, not a read outside the list.
    EXPECT_EQ(p.files.At(1), nullptr);
    const CExtensionFunction& f = *file.functions.At(1);
    EXPECT_EQ(f.name, "wide");
    EXPECT_EQ(f.externalName, "numbers_16");
    EXPECT_EQ(f.id, 1);
    EXPECT_EQ(f.convention, 3);
    EXPECT_EQ(f.resultKind, EXTENSION_KIND_STRING);
    EXPECT_EQ(f.argumentCount, 20) << "the count stays, the kinds past 16 are not kept";
    EXPECT_EQ(f.ArgumentKind(3), EXTENSION_KIND_REAL);
    EXPECT_EQ(f.ArgumentKind(15), EXTENSION_KIND_STRING);
    // Index 16 was written as a string but is not kept, so the answer falls back to real.
    EXPECT_EQ(f.ArgumentKind(16), EXTENSION_KIND_REAL);

    // The first package in table order wins; names match with their case.
    EXPECT_EQ(ExtensionFunction_Find("describe"), 0);
    EXPECT_EQ(ExtensionFunction_Find("Describe"), -1);
    // Only the last package has this name, so the search has to step over the null slot to reach
    // it.
    EXPECT_EQ(ExtensionFunction_Find("Other"), 6);
}

// -1 is also the answer for a name that is not found. The first match must therefore not end the
// search: it goes on past id -1 and returns 4 from the second package.
TEST_F(PackageChunk, AFunctionWithANegativeIdLetsTheNextPackageAnswer)
{
    Load({Package("first", {LibraryFile({Function("describe", -1)})}),
          Package("second", {LibraryFile({Function("describe", 4)})})});
    EXPECT_EQ(ExtensionFunction_Find("describe"), 4);
}

// Every count and reference is checked before it is followed: a bad one
// refuses the whole chunk and says why.
TEST_F(PackageChunk, ADamagedChunkIsRefusedWithItsReason)
{
    using Block = std::vector<uint8_t>;
    auto word = [](Block& b, uint32_t at) { return DataFile_LoadU32(b.data() + at); };
    auto set = [](Block& b, uint32_t at, uint32_t v) { DataFile_StoreU32(b.data() + at, v); };
    // Offsets of the first package, its first file and that file's first function.
    auto package = [&](Block& b, uint32_t chunk) { return word(b, chunk + 4); };
    // Stored references count from the start of the file, so a word read from one record indexes
    // the block directly. A package record has its file count at byte 12 and its first file's
    // reference at byte 16; a file record has its first function's reference at byte 20.
    auto file = [&](Block& b, uint32_t chunk) { return word(b, package(b, chunk) + 16); };
    auto function = [&](Block& b, uint32_t chunk) { return word(b, file(b, chunk) + 20); };
    struct Case {
        const char* what;
        std::function<void(Block&, uint32_t)> damage;
        const char* reason;
    };
    // Reasons are compared as prefixes. Where the offset depends on the layout the text stops
    // before the number; the two cases that spell it out wrote that number themselves, as
    // 0xFFFFFF00 is 4294967040. The file count 0x40000000 times four bytes is 2^32, which wraps to
    // 0 in 32 bits, so a size check has to be done in something wider.
    const Case cases[] = {
        {"a package count past the chunk", [&](Block& b, uint32_t c) { set(b, c, 1000); },
         "the package list at offset"},
        {"a package outside the file", [&](Block& b, uint32_t c) { set(b, c + 4, 0xFFFFFF00u); },
         "the package record at offset 4294967040 lies outside the data file"},
        {"a file count past the file", [&](Block& b, uint32_t c) { set(b, package(b, c) + 12, 0x40000000u); },
         "the file list at offset"},
        {"a name without its end",
         [&](Block& b, uint32_t c) {
             // The name then starts at the file's last byte, which is no longer a zero, so no
             // terminator follows before the end.
             b.back() = 'x';
             set(b, package(b, c), uint32_t(b.size()) - 1);
         },
         "the package name at offset"},
        {"a text reference outside the file", [&](Block& b, uint32_t c) { set(b, file(b, c), 0x7FFFFFFFu); },
         "the file name at offset 2147483647 lies outside the data file"},
        {"a function outside the file", [&](Block& b, uint32_t c) { set(b, file(b, c) + 20, uint32_t(b.size()) - 8); },
         "the function record at offset"},
        {"argument kinds past the file", [&](Block& b, uint32_t c) { set(b, function(b, c) + 20, 0x3FFFFFFFu); },
         "the argument kinds at offset"},
        {"an id too large for the tables", [&](Block& b, uint32_t c) { set(b, function(b, c) + 4, 70000); },
         "the function id at offset"},
    };
    for (const Case& c : cases) {
        // The file is built afresh for each case, so one case's damage never reaches the next. The
        // function has two argument kinds and the file an initialisation name, which gives the
        // damage real fields to hit.
        Load({Package("first", {LibraryFile({Function("describe", 0, "shape_R", {1, 2})}, "ext_init")})}, c.damage);
        EXPECT_TRUE(ExtensionPackages.slots.empty()) << c.what;
        EXPECT_EQ(m_log.text.rfind("The extension chunk is refused: " + std::string(c.reason), 0), 0u)
            << c.what << ": " << m_log.text;
        EXPECT_EQ(ExtensionFunction_Find("describe"), -1) << c.what;
    }
}

// Functions of a native-library file are defined with the library in the
// game folder; those of a script file are handled and leave the result; a
// file of another kind binds nothing; ids past the largest are not handled.
TEST_F(PackageChunk, PreparedFunctionsAreCalledById)
{
    ExtensionFileSpec scripts;
    scripts.kind = EXTENSION_FILE_SCRIPTS;
    scripts.functions = {Function("scripted", 3)};
    ExtensionFileSpec other;
    // Neither a library nor a script file, so its function gets an id but nothing to call.
    other.kind = 7;
    other.functions = {Function("unbound", 5)};
    ExtensionFunctionSpec describe = Function("describe", 0, "shape_NS_T", {2, 1});
    describe.resultKind = 1;
    Load({Package("tools", {LibraryFile({describe}), scripts, other})});
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(ExtensionPackages.slots[0]->files.At(0)->functions.At(0)->package, ExtensionPackages.slots[0].get());

    struct Case {
        int32_t routine;
        std::vector<RValue> arguments;
        bool handled;
        std::string result;
    };
    // A routine number is 500000 plus the function's id. Id 0 with one argument in place of two
    // gives real 0, and so does id 1, which no function has but which lies below the largest id,
    // 5. Id 6 is past the largest and 499999 is below the base, so neither is handled.
    std::vector<Case> cases;
    cases.push_back({500000, {Num(2.5), Str("deep")}, true, "text 2.5,'deep'"});
    cases.push_back({500000, {Num(2.5)}, true, "real 0.000000"});
    cases.push_back({500001, {}, true, "real 0.000000"});
    cases.push_back({500003, {}, true, "text kept"});
    cases.push_back({500005, {}, true, "real 0.000000"});
    cases.push_back({500006, {}, false, "text kept"});
    cases.push_back({499999, {}, false, "text kept"});
    for (Case& c : cases) {
        // Starting from a string shows whether the call wrote the result: a handled call to a
        // script function and an unhandled one both leave "kept", and only the return value tells
        // them apart.
        RValue result = Str("kept");
        EXPECT_EQ(ExtensionFunction_CallById(c.routine, static_cast<int32_t>(c.arguments.size()), c.arguments.data(),
                                             &result),
                  c.handled)
            << c.routine;
        const std::string text = ValueKind(result) == VALUE_STRING ? "text " + std::string(result.pString->text)
                                                                   : "real " + std::to_string(result.val);
        EXPECT_EQ(text, c.result) << c.routine;
        // The text was copied above, so the result and the arguments can be released here, whether
        // or not the call was handled.
        ValueFree(result);
        for (RValue& a : c.arguments) ValueFree(a);
    }
}

TEST_F(PackageChunk, AKiwaGamesPackageBindsAndRunsNothing)
{
    Load({Package("KiwaGames", {LibraryFile({Function("kiwa_call", 0)}, "kiwa_call", "kiwa_call")}),
          Package("game", {LibraryFile({Function("ours", 1)})})});
    // The name is hidden from lookup as soon as the chunk is loaded, although its id 0 is valid;
    // the slot itself is null once Extension_Prepare has run.
    EXPECT_EQ(ExtensionFunction_Find("kiwa_call"), -1);
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(ExtensionPackages.slots[0], nullptr);
    EXPECT_EQ(ExtensionFunction_Find("kiwa_call"), -1);
    EXPECT_EQ(ExtensionFunction_Find("ours"), 1);
    EXPECT_TRUE(Extension_RunInitFunctions());
    EXPECT_TRUE(Extension_RunFinalFunctions());
    EXPECT_EQ(Calls(), "real 0.000000") << "the dropped package's functions never ran";
}

TEST_F(PackageChunk, InitialisationAndFinalisationFunctionsRunInOrder)
{
    // Initialisation and finalisation names are matched against function names, not external ones:
    // "count" is found although the library knows it as shape_R.
    Load({Package("first", {LibraryFile({Function("ext_init", 0, "ext_init"), Function("ext_final", 1, "ext_final")},
                                        "ext_init", "ext_final")}),
          Package("second", {LibraryFile({Function("count", 2, "shape_R")}, "count", "count")})});
    ASSERT_TRUE(Extension_Prepare());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Extension_RunInitFunctions());
    EXPECT_TRUE(Extension_RunFinalFunctions());
    // Initialisation can run again after finalisation. The three runs give the three printed lines
    // and the count of 3 below.
    EXPECT_TRUE(Extension_RunInitFunctions());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "extension init\nextension final\nextension init\n");
    EXPECT_EQ(Calls(), "real 3.000000") << "the second package's function ran at each";
}

TEST_F(PackageChunk, AnInitialisationNameThatNamesNothingIsAFatalError)
{
    const bool headless = g_headless;
    g_headless = true;
    // Static because the lambda captures nothing; it keeps its value between runs of the test,
    // hence the reset on the next line.
    static int exits = 0;
    exits = 0;
    // Stands in for ending the process, so the fatal error returns here and the checks can go on.
    // Only status 1 is counted.
    g_processExit = [](int code) { exits += code == 1; };
    // Loading and preparing accept names that match no function; the error comes only when the
    // functions are run.
    Load({Package("first", {LibraryFile({Function("describe", 0)}, "no_such_init", "no_such_final")})});
    ASSERT_TRUE(Extension_Prepare());
    g_error.fatalOccurred = false;
    EXPECT_FALSE(Extension_RunInitFunctions());
    EXPECT_NE(g_error.last.find("Could not locate initialization function no_such_init"), std::string::npos)
        << g_error.last;
    // Cleared again so that the check further down proves the finalisation error raised the flag
    // by itself.
    g_error.fatalOccurred = false;
    EXPECT_FALSE(Extension_RunFinalFunctions());
    EXPECT_NE(g_error.last.find("Could not locate finalization function no_such_final"), std::string::npos);
    EXPECT_TRUE(g_error.fatalOccurred);
    EXPECT_EQ(exits, 2) << "each ends the program with status 1";
    // These globals outlive the test, so they are put back for the tests that follow.
    g_error.fatalOccurred = false;
    g_processExit = nullptr;
    g_headless = headless;
}

} // namespace ExtensionPackagesTests
