// Native functions defined and called through the test library: every call
// shape, the definition's refusals, loading once per path, unloading, and the
// calls that answer real 0 without reaching the library.
#include "Extension/ExtensionTestSupport.h"

#include "Fixtures/AsyncEvents.h"
#include "Extension/Extension_Callbacks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <string>
#include <vector>

namespace ExternalFunctionsTests {

using ExtensionTestSupport::GameFolderFixture;
using ExtensionTestSupport::kLibrary;
using ExtensionTestSupport::Num;
using ExtensionTestSupport::Str;

// The tests follow one path: Define binds a function of the library copied into the test's own
// folder, Call runs it by index and renders the result as text, and LastCall or Calls asks that
// same copy what it received. Those two use functions that neither clear the record nor add to the
// count, so looking does not disturb what is measured. The count starts at zero for each test
// because each loads a new copy from a new folder.
class ExternalFunctions : public GameFolderFixture {};

// The argument a shape gets in position i: a number or a text.
RValue ArgumentAt(size_t i, bool text)
{
    // Each position has its own value, so arguments swapped on the way show up in the record.
    // There are four entries, so i must stay below 4.
    static const char* const kTexts[] = {"a", "bc", "def", "ghij"};
    static const double kNumbers[] = {1.5, -2, 3.25, 1e6};
    return text ? Str(kTexts[i]) : Num(kNumbers[i]);
}

// Gives the library's own rendering of ArgumentAt(i, text), so the two tables must change
// together. Numbers are printed with %g, which turns 1e6 into "1e+06"; texts are put in single
// quotes.
std::string Recorded(size_t i, bool text)
{
    static const char* const kRecorded[][2] = {{"1.5", "'a'"}, {"-2", "'bc'"}, {"3.25", "'def'"}, {"1e+06", "'ghij'"}};
    return kRecorded[i][text ? 1 : 0];
}

TEST_F(ExternalFunctions, EveryShapeOfUpToFourNumbersAndTextsIsCalledWithItsArguments)
{
    int shapes = 0;
    for (int count = 0; count <= 4; ++count) {
        // Each bit of mask picks the kind of one argument, so the masks below 1 << count cover
        // every mix of numbers and texts; count 0 still runs once, with mask 0.
        for (int mask = 0; mask < (1 << count); ++mask) {
            for (bool textResult : {false, true}) {
                std::string letters, recorded;
                std::vector<int32_t> kinds;
                std::vector<RValue> arguments;
                for (int i = 0; i < count; ++i) {
                    // The highest bit belongs to the first argument, so letters read left to right
                    // like the mask: count 2 with mask 1 gives "NS".
                    const bool text = (mask >> (count - 1 - i)) & 1;
                    letters += text ? 'S' : 'N';
                    kinds.push_back(text ? EXTERNAL_KIND_STRING : EXTERNAL_KIND_REAL);
                    arguments.push_back(ArgumentAt(static_cast<size_t>(i), text));
                    recorded += (i ? "," : "") + Recorded(static_cast<size_t>(i), text);
                }
                // Without arguments the second underscore is dropped, giving "shape_R" rather than
                // "shape__R", to match the exported names.
                const std::string name =
                    "shape_" + letters + (letters.empty() ? "" : "_") + (textResult ? "T" : "R");
                const int32_t index = Define(name.c_str(), kinds, textResult);
                ASSERT_GE(index, 0) << name << "\n" << m_log.text;
                // A text result is the record itself, while a number result is the argument count
                // plus one half: two arguments give "real 2.500000".
                const std::string expected =
                    textResult ? "text " + recorded : "real " + std::to_string(count + 0.5);
                EXPECT_EQ(Call(index, std::move(arguments)), expected) << name;
                // A number result only proves the count, so the values are checked through the
                // record; a text result has already shown them.
                if (!textResult) {
                    EXPECT_EQ(LastCall(), "text " + recorded) << name;
                }
                ++shapes;
            }
        }
    }
    // The mixes for 0 to 4 arguments are 1 + 2 + 4 + 8 + 16 = 31, each with two result types. The
    // total guards against loops that silently cover less.
    EXPECT_EQ(shapes, 62);
}

TEST_F(ExternalFunctions, FiveToSixteenNumbersArePassedInOrder)
{
    for (int count = 5; count <= 16; ++count) {
        const std::string name = "numbers_" + std::to_string(count);
        std::vector<RValue> arguments;
        std::string recorded;
        for (int i = 0; i < count; ++i) {
            // The values 0.5, 10.5, 20.5 and so on differ by position, so a lost or reordered
            // argument changes the record.
            arguments.push_back(Num(i * 10 + 0.5));
            recorded += (i ? "," : "") + std::to_string(i * 10) + ".5";
        }
        const int32_t index = Define(name.c_str(), std::vector<int32_t>(static_cast<size_t>(count), 0));
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(Call(index, std::move(arguments)), "real " + std::to_string(count + 0.5)) << name;
        EXPECT_EQ(LastCall(), "text " + recorded) << name;
    }
}

TEST_F(ExternalFunctions, DefinitionsThatCannotBeMadeAreRefusedWithTheirReason)
{
    const std::string longName(520, 'f');
    std::string deepFolder;
    // Eleven folders of 99 letters and a slash make 1,100 bytes, past the 1,023 limit, while each
    // single folder name stays short enough to be created.
    for (int i = 0; i < 11; ++i) deepFolder += std::string(99, 'd') + "/";
    const std::string deepPath = deepFolder + kLibrary;
    struct Case {
        const char* what;
        std::string library, name;
        std::vector<int32_t> kinds;
        // The expected log: either the start of what is logged or a fragment found anywhere in it,
        // depending on how it begins (see the check in the loop).
        std::string log;
    };
    // For 17 arguments, Define copies no more than EXTERNAL_MAX_ARGUMENTS kinds but still passes
    // the full count, which is what gets refused. With five arguments, the message is expected
    // once for each text among them, hence twice for two texts.
    const Case cases[] = {
        {"17 arguments", kLibrary, "numbers_16", std::vector<int32_t>(17, 0),
         "ERROR :: DLL_Define :: function numbers_16 has too many parameters (limit 16) - has 17\n"},
        {"five arguments, one a text", kLibrary, "numbers_5", {0, 0, 1, 0, 0},
         "ERROR :: DLL_Define :: function numbers_5 has more than 4 parameters and they are not all numbers\n"},
        {"five arguments, two texts", kLibrary, "numbers_5", {1, 0, 1, 0, 0},
         "ERROR :: DLL_Define :: function numbers_5 has more than 4 parameters and they are not all numbers\n"
         "ERROR :: DLL_Define :: function numbers_5 has more than 4 parameters and they are not all numbers\n"},
        {"a missing library", "libmissing.so", "shape_R", {}, "LoadLibraryA failed with error code 126\n"},
        {"a library that is not one", "notes.so", "shape_R", {}, "LoadLibraryA failed with error code 193\n"},
        {"a path out of the game folder", "../" + std::string(kLibrary), "shape_R", {},
         "DLL_Define :: library ../libextension.so is not a file of the game folder\n"},
        {"an absolute path elsewhere", LW_TEST_EXTENSION_LIBRARY, "shape_R", {},
         std::string("DLL_Define :: library ") + LW_TEST_EXTENSION_LIBRARY + " is not a file of the game folder\n"},
        {"a path over 1,023 bytes", deepPath, "shape_R", {}, "is longer than 1023 bytes\n"},
        {"a decorated name over 511 characters", kLibrary, longName, {}, "is longer than 511 characters\n"},
        {"a function the library lacks", kLibrary, "no_such_function", {},
         "has no function no_such_function\n"},
    };
    std::filesystem::create_directories(m_folder + "/" + deepFolder);
    // The temporary stream is closed at the end of this statement, so the file has its contents
    // before the loop tries to load it.
    std::ofstream(m_folder + "/notes.so") << "not a library";
    for (const Case& c : cases) {
        // Empties the log so that the prefix comparison below sees this case's messages and not an
        // earlier one's.
        m_log.Take();
        EXPECT_EQ(Define(c.name.c_str(), c.kinds, false, c.library.c_str()), -1) << c.what;
        if (c.log.rfind("ERROR", 0) == 0 || c.log.rfind("LoadLibraryA", 0) == 0 || c.log.rfind("DLL_Define", 0) == 0)
            EXPECT_EQ(m_log.text.substr(0, c.log.size()), c.log) << c.what;
        else
            EXPECT_NE(m_log.text.find(c.log), std::string::npos) << c.what << ": " << m_log.text;
    }
    // The number after @ is the arguments' size in bytes, as in 32-bit stdcall names: 8 for the
    // number plus 4 for the text pointer makes 12.
    EXPECT_EQ(External_DecoratedName("mixed", 2, std::vector<int32_t>{0, 1}.data()), "_mixed@12");
    // Index 0 also shows that none of the refused definitions above used up an index.
    EXPECT_EQ(Define("numbers_16", std::vector<int32_t>(16, 0)), 0) << "16 numbers are allowed";
}

// Two definitions from one path share one load of the library; unloading it
// makes both answer real 0 without a call, and a new definition loads it
// afresh (its own state starts again). Only the path the definitions stored
// (the resolved one), byte for byte, unloads it: the name they were given
// resolves to it but is another text.
TEST_F(ExternalFunctions, OnePathIsLoadedOnceUntilItIsFreed)
{
    const int32_t first = Define("shape_N_R", {0});
    const int32_t second = Define("shape_S_R", {1});
    EXPECT_EQ(Call(first, {Num(4)}), "real 1.500000");
    EXPECT_EQ(Call(second, {Str("x")}), "real 1.500000");
    EXPECT_EQ(Calls(), "real 2.000000") << "both calls reached one copy of the library";
    const std::string stored = m_folder + "/" + kLibrary;
    // Near misses of the stored path: the bare name, a doubled slash, a trailing space and a
    // missing first character. Each round calls the library once, which takes the count from 2 to
    // 6.
    for (const std::string& other : {std::string(kLibrary), m_folder + "//" + kLibrary, stored + " ", stored.substr(1)}) {
        External_Free(other.c_str());
        EXPECT_EQ(Call(first, {Num(4)}), "real 1.500000") << "freed by " << other;
    }
    EXPECT_EQ(Calls(), "real 6.000000") << "still the one copy";
    External_Free(stored.c_str());
    EXPECT_EQ(Call(first, {Num(4)}), "real 0.000000");
    EXPECT_EQ(Call(second, {Str("x")}), "real 0.000000");
    // RTLD_NOLOAD yields a handle only if the library is still in memory, and that handle holds a
    // reference, so it is closed again. This must come before the next Calls(), whose definition
    // loads the library anew.
    if (void* kept = dlopen((m_folder + "/" + kLibrary).c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(kept);
        GTEST_SKIP() << "the system keeps a closed library loaded (the sanitizer runtime does), so none starts afresh";
    }
    EXPECT_EQ(Calls(), "real 0.000000") << "loaded again, counting from nothing";
    const int32_t again = Define("shape_N_R", {0});
    // A freed definition's index is not handed out again, so an old index cannot reach a newer
    // definition.
    EXPECT_GT(again, second);
    EXPECT_EQ(Call(again, {Num(4)}), "real 1.500000");
    EXPECT_EQ(Call(first, {Num(4)}), "real 0.000000") << "the freed definition stays freed";
}

TEST_F(ExternalFunctions, CallsThatCannotBeMadeAnswerRealZeroAndCallNothing)
{
    const int32_t three = Define("shape_NNN_R", {0, 0, 0});
    const int32_t number = Define("shape_N_T", {0}, true);
    const int32_t text = Define("shape_S_T", {1}, true);
    EXPECT_EQ(Call(three, {Num(1), Num(2)}), "real 0.000000") << "two arguments for three";
    EXPECT_EQ(Call(-1, {}), "real 0.000000");
    EXPECT_EQ(Call(1000, {}), "real 0.000000");
    // Drops whatever the calls above logged, since the log is next compared as a whole.
    m_log.Take();
    // The text "12" looks like a number but is not converted.
    EXPECT_EQ(Call(number, {Str("12")}), "real 0.000000") << "a text where a number is expected";
    EXPECT_EQ(m_log.text, "External_Call :: argument 0 of shape_N_T is not a number\n");
    EXPECT_EQ(Calls(), "real 0.000000");
    // Integers and bools are numbers; a number where a text is expected is no text.
    RValue integer;
    ValueMakeInt32(integer, 7);
    EXPECT_EQ(Call(number, {integer}), "text 7");
    // The library receives a null pointer for the text, which it records as "null"; the call
    // itself still takes place.
    EXPECT_EQ(Call(text, {Num(3)}), "text null");
    // A null pointer returned as a text result stays a string value without text, unlike the real
    // 0 of a call that was not made.
    EXPECT_EQ(Call(Define("lw_no_text", {}, true), {}), "no text");

    const std::string before = Calls();
    g_RunnerOptions.extensionsWithheld = true;
    EXPECT_EQ(Call(text, {Str("withheld")}), "real 0.000000");
    // Cleared before Calls(), which goes through External_Call itself and would otherwise be
    // withheld too.
    g_RunnerOptions.extensionsWithheld = false;
    EXPECT_EQ(Calls(), before) << "-ext kept the call from the library";
}

// "RegisterCallbacks" is called at its definition with the runner's four
// routines; a map a library makes and queues from its own thread waits for
// the main thread, one made on the main thread is made at once.
TEST_F(ExternalFunctions, RegisterCallbacksGetsRoutinesThatAreSafeFromOtherThreads)
{
    // The event list is static and outlives a single test, so events left by others would upset
    // the counts below.
    AsyncEventLog::Events().clear();
    ASSERT_GE(Define("RegisterCallbacks", {1, 1, 1, 1}), 0);
    EXPECT_EQ(Call(Define("lw_registrations", {}), {}), "real 1.000000");

    const int32_t fromThread = Define("lw_post_map", {0});
    const int32_t here = Define("lw_post_map_here", {0});
    RValue result;
    ValueMakeReal(result, 0);
    RValue subtype = Num(70);
    // Called directly rather than through Call, because the map index is compared as a number.
    // lw_post_map joins its thread before returning, so the map has been built and queued by then.
    External_Call(fromThread, 1, &subtype, &result);
    EXPECT_GE(result.val, EXTENSION_PROVISIONAL_MAP_BASE) << "a provisional index from another thread";
    AsyncEventLog::Step();
    EXPECT_TRUE(AsyncEventLog::Events().empty()) << "nothing is done before the main thread's turn";

    // Carries out what the other thread queued; only then does the next Step have an event to
    // raise.
    ExtensionCallbacks_Process();
    AsyncEventLog::Step();
    ASSERT_EQ(AsyncEventLog::Events().size(), 1u);
    // This reference points into the log's vector and may dangle once another event is recorded,
    // so the second event is read through Events() again.
    const AsyncEvent& queued = AsyncEventLog::Events()[0];
    EXPECT_EQ(queued.event, 70);
    // "source" and "value" come from the creating call, one as a text and one as a number; "extra"
    // and "note" were added afterwards through the two add routines, so all four routines are
    // exercised.
    EXPECT_EQ(queued["source"], "library");
    EXPECT_EQ(queued.Number("value"), 42);
    EXPECT_EQ(queued.Number("extra"), 7);
    EXPECT_EQ(queued["note"], "queued");

    subtype = Num(71);
    External_Call(here, 1, &subtype, &result);
    // On the main thread the index is a real one at once, and the event arrives with Step alone,
    // without ExtensionCallbacks_Process.
    EXPECT_LT(result.val, EXTENSION_PROVISIONAL_MAP_BASE);
    EXPECT_GE(result.val, 0);
    AsyncEventLog::Step();
    ASSERT_EQ(AsyncEventLog::Events().size(), 2u);
    EXPECT_EQ(AsyncEventLog::Events()[1].event, 71);
    EXPECT_EQ(AsyncEventLog::Events()[1]["note"], "queued");
}

} // namespace ExternalFunctionsTests
