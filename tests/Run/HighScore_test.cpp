// The high-score table: where additions land, the bytes of "hiscore.dat",
// reading them back, and damaged or unwritable files.
#include "Platform/Console.h"
#include "Fixtures/CaptureConsole.h"
#include "Run/Run_Score.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace HighScoreTests {

using Bytes = std::vector<uint8_t>;

// Fixture that gives every test its own temporary folder, a freshly cleared global table and a
// console that captures messages. The table, the display settings and the console pointer are
// globals, so SetUp resets them before each test; otherwise results would depend on test order.
class HighScoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the six X characters in place; m_folder is
        // copied from it afterwards.
        char pattern[] = "/tmp/lw-hiscore-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        // The "save" folder is deliberately not created here, so a first save has to make it.
        m_path = m_folder + "/save/hiscore.dat";
        g_highScores = HighScoreTable{};
        // Reset before HighScore_Clear, which fills the places with the display's text for nobody.
        g_highScoreDisplay = HighScoreDisplay{};
        HighScore_Clear();
        m_saved = g_runnerConsole;
        g_runnerConsole = &m_log;
    }
    void TearDown() override
    {
        // Must be put back before the fixture goes, since the global would otherwise point at the
        // destroyed m_log.
        g_runnerConsole = m_saved;
        fs::remove_all(m_folder);
    }

    // "name:score" for every place, one a line; "-" for a place without a name.
    static std::string Table()
    {
        std::string text;
        for (int place = 1; place <= HIGHSCORE_PLACES; ++place)
            text += HighScore_Name(place).value_or("-") + ":" + std::to_string(HighScore_Value(place)) + "\n";
        return text;
    }
    // Builds the text Table() should give: the named places first, then "<nobody>:0" up to
    // HIGHSCORE_PLACES. Three names are thus followed by seven filler lines.
    static std::string Places(std::vector<std::string> named)
    {
        std::string text;
        for (const std::string& place : named) text += place + "\n";
        for (size_t i = named.size(); i < HIGHSCORE_PLACES; ++i) text += "<nobody>:0\n";
        return text;
    }
    Bytes Read(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        // Stream-buffer iterators take raw bytes without skipping whitespace. A file that can't be
        // opened gives an empty vector.
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void Write(const Bytes& bytes) const
    {
        fs::create_directories(fs::path(m_path).parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before a following load.
        std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }

    std::string m_folder, m_path;
    CaptureConsole m_log;
    tagIConsole* m_saved = nullptr;
};

// Appends the value low byte first: 300 becomes 44, 1, 0, 0.
void PutU32(Bytes& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

// A file of the given places, each {name, score}, the length field right.
Bytes FileOf(const std::vector<std::pair<std::string, int32_t>>& places)
{
    // The four zeros hold the place of the length field, which is known only once all entries are
    // in.
    Bytes out = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    for (const auto& [name, score] : places) {
        PutU32(out, uint32_t(name.size()));
        // The name is padded with 0xF0 to a multiple of four. The header and each finished entry
        // are such multiples too, so testing the whole size is enough: "Ann" gets one byte,
        // "<nobody>" none.
        out.insert(out.end(), name.begin(), name.end());
        while (out.size() % 4 != 0) out.push_back(0xF0);
        PutU32(out, uint32_t(score));
    }
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(out.size() >> (8 * i));
    return out;
}

TEST_F(HighScoreTest, AdditionsKeepTheOrderAndTiesGoBelow)
{
    HighScore_Add("Ann", 100);
    HighScore_Add("Bob", 50);
    HighScore_Add("Cy", 100);
    EXPECT_EQ(Table(), Places({"Ann:100", "Cy:100", "Bob:50"}));
    EXPECT_TRUE(g_highScores.changed);

    // Cleared by hand so that the check below shows whether the rejected additions set it again.
    g_highScores.changed = false;
    HighScore_Add("Zero", 0);     // every place already scores 0 or more
    HighScore_Add("Minus", -5);
    EXPECT_EQ(Table(), Places({"Ann:100", "Cy:100", "Bob:50"}));
    EXPECT_FALSE(g_highScores.changed);

    // Fills all ten places with equal scores, so a tie has no place below it to land in and P10
    // stays last.
    for (int place = 1; place <= HIGHSCORE_PLACES; ++place) HighScore_Set(place, ("P" + std::to_string(place)).c_str(), 10);
    HighScore_Add("Tie", 10);
    EXPECT_EQ(HighScore_Name(10).value_or("-"), "P10");
    HighScore_Add("Best", 11);
    EXPECT_EQ(HighScore_Name(1).value_or("-"), "Best");
    EXPECT_EQ(HighScore_Name(10).value_or("-"), "P9") << "the old place 10 dropped out";

    // Places count from 1 to 10; outside that range the score reads as 0 and the name as absent.
    EXPECT_EQ(HighScore_Value(0), 0);
    EXPECT_EQ(HighScore_Value(11), 0);
    EXPECT_FALSE(HighScore_Name(-3).has_value());

    g_highScores.changed = false;
    g_highScoreDisplay.nobody = "(empty)";
    HighScore_Clear();
    // "(empty):0" and its line break are exactly 10 characters, so this compares the first place
    // only.
    EXPECT_EQ(Table().substr(0, 10), "(empty):0\n");
    EXPECT_FALSE(g_highScores.changed) << "clearing alone is not saved";
}

TEST_F(HighScoreTest, TheFileHoldsLengthNamePaddingAndScore)
{
    ASSERT_TRUE(HighScore_Save(m_path)); // a cleared table, its folder made
    // 8 header bytes plus ten entries of 16: name length 4, "<nobody>" 8, score 4.
    EXPECT_EQ(Read(m_path).size(), 168u);

    HighScore_Add("Ann", 300);
    ASSERT_TRUE(HighScore_Save(m_path));
    const Bytes bytes = Read(m_path);
    // Ann's entry takes 4 + 3 + 1 + 4 = 12 bytes and pushes out one 16-byte entry, so 168 becomes
    // 164.
    ASSERT_EQ(bytes.size(), 164u);
    const Bytes head(bytes.begin(), bytes.begin() + 20);
    EXPECT_EQ(head, (Bytes{'H', 'I', 'S', 'C', 164, 0, 0, 0, 3, 0, 0, 0, 'A', 'n', 'n', 0xF0, 44, 1, 0, 0}));
    EXPECT_EQ(bytes, FileOf({{"Ann", 300}, {"<nobody>", 0}, {"<nobody>", 0}, {"<nobody>", 0}, {"<nobody>", 0},
                             {"<nobody>", 0}, {"<nobody>", 0}, {"<nobody>", 0}, {"<nobody>", 0}, {"<nobody>", 0}}));
    EXPECT_FALSE(g_highScores.changed);
    EXPECT_FALSE(fs::exists(m_path + ".new"));
}

TEST_F(HighScoreTest, ATableReadBackIsWrittenByteForByte)
{
    HighScore_Add("Zoë", 9000);          // UTF-8, 4 bytes
    HighScore_Add("%s%n%d", 700);        // read and drawn as text, never as a format
    HighScore_Add("", 650);              // an empty name keeps its score through the file
    HighScore_Add(nullptr, 600);         // so does a place without a name
    // 256 bytes is a length the loader accepts; the damaged-file cases show 257 refused.
    HighScore_Add(std::string(256, 'w').c_str(), 5);
    ASSERT_TRUE(HighScore_Save(m_path));
    const Bytes first = Read(m_path);

    g_highScores = HighScoreTable{};
    HighScore_Clear();
    HighScore_Load(m_path);
    // The empty name and the missing one both come back as no name, which Table() shows as "-".
    EXPECT_EQ(Table(), Places({"Zoë:9000", "%s%n%d:700", "-:650", "-:600", std::string(256, 'w') + ":5"}));
    EXPECT_FALSE(g_highScores.changed);
    ASSERT_TRUE(HighScore_Save(m_path));
    EXPECT_EQ(Read(m_path), first);
    EXPECT_EQ(m_log.text, "");
}

TEST_F(HighScoreTest, DamagedFilesKeepWhatWasReadAndSayWhy)
{
    const auto good = FileOf({{"Ann", 300}, {"Bob", 200}, {"Cy", 100}});
    Bytes longName = FileOf({{"Ann", 300}, {"Bob", 200}});
    // Starts a third entry with a name length of 257 and nothing after it. The header's length
    // field isn't updated and stays 4 bytes short of the file.
    PutU32(longName, 257);
    Bytes cut = FileOf({{"Ann", 300}, {"Bob", 200}, {"Cy", 100}});
    // Takes two bytes off Cy's score, 44 down to 42. The length field is then rewritten to match,
    // so the case reaches the entry check instead of failing on the length.
    cut.resize(cut.size() - 2);
    for (int i = 0; i < 4; ++i) cut[4 + i] = uint8_t(cut.size() >> (8 * i));
    Bytes tooLong = good;
    // The field's low byte goes from 44 to 255, more than the file holds.
    tooLong[4] = 0xFF;
    Bytes negativeName = FileOf({{"Ann", 300}});
    // As a signed number this is -16; the expected message prints it unsigned, as 4294967280.
    PutU32(negativeName, 0xFFFFFFF0u);
    // The message is only a fragment to search for in the log, while the table must match
    // completely.
    struct Case {
        const char* what;
        Bytes bytes;
        std::string table;
        std::string message;
    } const cases[] = {
        {"wrong magic", Bytes{'H', 'I', 'S', 'X', 8, 0, 0, 0}, Places({}), "it does not start with HISC); places 1"},
        {"no header", Bytes{'H', 'I'}, Places({}), "it does not start with HISC); places 1"},
        {"length field beyond the file", tooLong, Places({}), "its length field is larger than the file); places 1"},
        {"over-long name", longName, Places({"Ann:300", "Bob:200"}), "the name of place 3 is 257 bytes long); places 3"},
        {"negative name length", negativeName, Places({"Ann:300"}), "the name of place 2 is 4294967280 bytes long"},
        {"cut inside an entry", cut, Places({"Ann:300", "Bob:200"}), "it ends inside place 3); places 3 to 10"},
        {"only three places", good, Places({"Ann:300", "Bob:200", "Cy:100"}), "it ends before place 4); places 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_highScores = HighScoreTable{};
        HighScore_Clear();
        // Set beforehand so that the later check proves loading clears it, even for a damaged
        // file.
        g_highScores.changed = true;
        Write(c.bytes);
        HighScore_Load(m_path);
        EXPECT_EQ(Table(), c.table);
        EXPECT_FALSE(g_highScores.changed);
        // Takes the text out of the log, so each case sees only its own messages.
        const std::string log = m_log.Take();
        EXPECT_NE(log.find("High scores: \"" + m_path + "\" is damaged ("), std::string::npos) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(Read(m_path), c.bytes) << "loading leaves the file alone";
    }

    // The next save keeps the damaged file beside the new one.
    HighScore_Add("Dee", 50);
    ASSERT_TRUE(HighScore_Save(m_path));
    // The last case wrote `good`, so that is the damaged file expected here; reordering the cases
    // would break this check.
    EXPECT_EQ(Read(m_path + ".damaged"), good);
    EXPECT_EQ(m_log.Take(), "High scores: the damaged file was kept as \"" + m_path + ".damaged\"\n");
    // The new file has all ten places, so loading it reports nothing.
    HighScore_Load(m_path);
    EXPECT_EQ(m_log.Take(), "");
}

TEST_F(HighScoreTest, MissingAndUnwritableFiles)
{
    HighScore_Add("Ann", 300);
    HighScore_Load(m_path); // no file yet: the table stays, nothing said
    EXPECT_EQ(HighScore_Name(1).value_or("-"), "Ann");
    EXPECT_EQ(m_log.Take(), "");

    HighScore_Add("Bob", 200);
    // An ordinary file in the folder's position makes creating the path impossible, so the save
    // fails whatever the user's permissions.
    std::ofstream(m_folder + "/blocker") << "a file where a folder should be";
    EXPECT_FALSE(HighScore_Save(m_folder + "/blocker/hiscore.dat"));
    EXPECT_TRUE(g_highScores.changed) << "the scores wait for a save that works";
    EXPECT_NE(m_log.Take().find("High scores: \"" + m_folder + "/blocker/hiscore.dat\" could not be written ("),
              std::string::npos);
    // The same unsaved table goes out to a usable path, and only this success clears the flag.
    EXPECT_TRUE(HighScore_Save(m_path));
    EXPECT_FALSE(g_highScores.changed);
}

} // namespace HighScoreTests
