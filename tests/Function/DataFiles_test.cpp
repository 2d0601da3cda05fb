// INI files, JSON texts, CSV files and zip archives through their built-ins.
#include "Function/FileBuiltinsFixture.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_File.h"
#include "Support/Support_DsMap.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>

namespace DataFilesTests {

// Runs the file and data structure built-ins on the folders of the base fixture. Structures that a
// call creates are known to the tests by their index, and are looked into with further ds_ calls.
class DataFiles : public FileBuiltinsTest {
protected:
    void SetUp() override
    {
        FileBuiltinsTest::SetUp();
        FileFunctions_Register();
        DS_RegisterBuiltins();
    }
    void TearDown() override
    {
        // INI and file state is shut down before the base fixture, so that something a test left
        // open does not reach the next one.
        Ini_Shutdown();
        Files_Shutdown();
        FileBuiltinsTest::TearDown();
    }
    // Gives any entry as text: a string as it is, anything else as its real value through
    // std::to_string, so 3 reads "3.000000". Expected numbers are therefore built with
    // std::to_string too, and a plain "12.00" can only be a stored string.
    std::string MapText(double map, const char* key)
    {
        Value v = Call("ds_map_find_value", {map, key});
        return ValueKind(v.v) == VALUE_STRING ? TextOf(v.v) : std::to_string(ValueToReal(v.v));
    }
};

TEST_F(DataFiles, IniReadingIsLenient)
{
    struct Case {
        const char* text;
        const char *section, *key, *expected;
    };
    // Among the rules shown: the last value wins when a section or key is repeated; an empty value
    // counts as missing and does not swallow the next line; trailing spaces are dropped even
    // inside quotes; section names respect case, so S does not find s; and a header without its
    // closing bracket opens no section.
    const Case cases[] = {
        {"[a]\nx = 1\n[a]\nx = 2\n", "a", "x", "2"},
        {"[s]\n; a comment\nkey=value", "s", "key", "value"},
        {"[s]\n# another\r\nkey=value\r\n", "s", "key", "value"},
        {"[s]\nk=\"quoted  \"\n", "s", "k", "quoted"},
        {"[s]\nk='apos' ; note\n", "s", "k", "apos"},
        {"[s]\nk=plain ; note\n", "s", "k", "plain"},
        {"[s]\nk=\nnext=1\n", "s", "k", "<default>"},
        {"[s]\nk=\nnext=1\n", "s", "next", "1"},
        {"junk before\n[s]\n  spaced   =   v  \n", "s", "spaced", "v"},
        {"[s]\nk=v\n", "missing", "k", "<default>"},
        {"[s]\nk=v\n", "S", "k", "<default>"},
        {"[s]\nk=a\nk=b\n", "s", "k", "b"},
        {"\xEF\xBB\xBF[s]\nk=bom\n", "s", "k", "bom"},
        {"[unclosed\nk=v\n", "unclosed", "k", "<default>"},
        {"", "s", "k", "<default>"},
    };
    for (const Case& c : cases) {
        Call("ini_open_from_string", {c.text});
        // No text above contains <default>, so getting it back means that the key gave no value.
        EXPECT_EQ(String("ini_read_string", {c.section, c.key, "<default>"}), c.expected) << c.text;
        Call("ini_close", {});
    }
    // The number is read past the leading space and through its exponent, and the unit after it is
    // ignored: -2.5e1 is -25.
    Call("ini_open_from_string", {"[n]\nr= -2.5e1 kg\n"});
    EXPECT_EQ(Number("ini_read_real", {"n", "r", 0}), -25);
    EXPECT_EQ(Number("ini_read_real", {"n", "missing", 9}), 9);
    EXPECT_EQ(Number("ini_key_exists", {"n", "r"}), 1);
    EXPECT_EQ(Number("ini_section_exists", {"x"}), 0);
    Call("ini_close", {});
    // The INI was closed just above, so this read has nothing to work on and must report that.
    Call("ini_read_string", {"a", "b", "c"});
    EXPECT_NE(output.Take().find("Trying to read from undefined INI file"), std::string::npos);
}

TEST_F(DataFiles, IniWritesRewriteTheWholeFileOnlyWhenChanged)
{
    WriteFile(Save("cfg.ini"), "[video]\nwidth=640\n; keep\n[audio]\nvolume=3\n");
    Call("ini_open", {"cfg.ini"});
    EXPECT_EQ(Number("ini_read_real", {"video", "width", 0}), 640);
    const std::string untouched = ReadFile(Save("cfg.ini"));
    Call("ini_close", {});
    EXPECT_EQ(ReadFile(Save("cfg.ini")), untouched) << "reading writes nothing";

    Call("ini_open", {"cfg.ini"});
    Call("ini_write_real", {"video", "height", 480});
    Call("ini_key_delete", {"audio", "volume"});
    // The text is rebuilt from the parsed content, so the comment is gone, lines end in CR LF and
    // values are quoted. Sections and keys do not keep the order they were put in. The audio
    // section stays although its only key was deleted. The 640 keeps its text as read, while the
    // real 480 is written with six decimals.
    EXPECT_EQ(String("ini_close", {}), "[audio]\r\n[video]\r\nheight=\"480.000000\"\r\nwidth=\"640\"\r\n");
    EXPECT_EQ(ReadFile(Save("cfg.ini")), "[audio]\r\n[video]\r\nheight=\"480.000000\"\r\nwidth=\"640\"\r\n");

    // The flush command writes at once; nothing more at the close.
    Call("ini_open", {"new/made.ini"});
    Call("ini_write_string", {"s", "k", "v"});
    // This section and key act as a command and are not stored: the file below holds only [s].
    Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
    EXPECT_EQ(ReadFile(Save("new/made.ini")), "[s]\r\nk=\"v\"\r\n");
    // With the file removed, a second write at the close would bring it back and be noticed.
    std::filesystem::remove(Save("new/made.ini"));
    Call("ini_close", {});
    EXPECT_FALSE(std::filesystem::exists(Save("new/made.ini")));
}

TEST_F(DataFiles, JsonDecodesNestedStructuresAndRefusesMalformedObjects)
{
    const double map = Number("json_decode", {"{ \"n\": 3, \"r\": 2.5, \"s\": \"caf\\u00e9 \\u2603\", "
                                              "\"list\": [1, {\"deep\": true}], \"map\": {\"k\": \"v\"} }"});
    ASSERT_GE(map, 0);
    EXPECT_EQ(MapText(map, "n"), std::to_string(3.0));
    EXPECT_EQ(MapText(map, "r"), std::to_string(2.5));
    // The escapes become UTF-8: u00e9 turns into the two bytes C3 A9 and u2603 into the three
    // bytes E2 98 83.
    EXPECT_EQ(MapText(map, "s"), "caf\xC3\xA9 \xE2\x98\x83");
    // A nested array is stored in the map as the index of a list, which is why its value can be
    // passed to ds_list_size.
    Value list = Call("ds_map_find_value", {map, "list"});
    EXPECT_EQ(Number("ds_list_size", {ValueToReal(list.v)}), 2);
    // Encoding again keeps the nesting; integers stay whole, reals get six decimals.
    const std::string text = String("json_encode", {map});
    // The list's 1 and the nested true both come out as 1.000000, so a boolean does not survive
    // the round trip as a boolean.
    for (const char* part : {"\"list\": [ 1.000000, { \"deep\": 1.000000 } ]", "\"map\": { \"k\": \"v\" }",
                             "\"s\": \"caf\xC3\xA9 \xE2\x98\x83\""})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    EXPECT_EQ(String("json_encode", {999}), "");

    // Texts that are not objects land under "default".
    EXPECT_EQ(MapText(Number("json_decode", {"hello \"there\""}), "default"), "hello \"there\"");
    // A number passed in place of a text is first turned into one with two decimals and kept as a
    // string.
    EXPECT_EQ(MapText(Number("json_decode", {12}), "default"), "12.00");
    // An array at the top level also becomes a list held under "default"; the spaces around it do
    // no harm.
    const double array = Number("json_decode", {" [1,2] "});
    Value wrapped = Call("ds_map_find_value", {array, "default"});
    EXPECT_EQ(Number("ds_list_size", {ValueToReal(wrapped.v)}), 2);
    // These open like objects and break off inside, so the answer is -1 and they are not wrapped
    // under "default".
    for (const char* bad : {"{ \"a\": }", "{\"a\" 1}", "{ \"a\": \"x }", "{ \"a\": [1, }", "{ \"a\": tru }",
                            "{ \"\\uZZZZ\": 1 }"})
        EXPECT_EQ(Number("json_decode", {bad}), -1) << bad;
}

// The lenient reading: trailing commas, comments and single quotes are
// taken, and whatever follows the first whole value is not read.
TEST_F(DataFiles, JsonDecodeReadsTheLenientForms)
{
    struct Case {
        const char* text;
        const char* key;
        std::string value;
    };
    const Case cases[] = {
        {"{ \"a\": 1, }", "a", std::to_string(1.0)},
        {"{\"a\":2}}", "a", std::to_string(2.0)},
        {"{ \"a\": 3 } }", "a", std::to_string(3.0)},
        {"{ /* note */ \"a\": 4 // to the line end\n }", "a", std::to_string(4.0)},
        {"{ 'a': 'five' }", "a", "five"},
        {"{ \"a\": \"six\", \"b\": 0, }", "a", "six"},
        // Bare names are not read: the text is taken again as one string.
        {"{ a: 7 }", "default", "{ a: 7 }"},
    };
    for (const Case& c : cases) {
        const double map = Number("json_decode", {c.text});
        ASSERT_GE(map, 0) << c.text;
        EXPECT_EQ(MapText(map, c.key), c.value) << c.text;
    }
    const double list = Number("json_decode", {"{ \"l\": [1, 2, ] }"});
    ASSERT_GE(list, 0);
    Value held = Call("ds_map_find_value", {list, "l"});
    // The comma after 2 adds no third element.
    EXPECT_EQ(Number("ds_list_size", {ValueToReal(held.v)}), 2);
}

TEST_F(DataFiles, CsvQuotingAndLineEnds)
{
    // The comma in "Smith, J" is quoted and does not split the cell, and a doubled quote stands
    // for one. The last line has no line end but still counts, which gives four rows of two cells.
    WriteFile(Game("people.csv"), "name,age\r\n\"Smith, J\",42\r\n\"a\"\"b\",\"x\"\r\nlast,row");
    const double grid = Number("load_csv", {"people.csv"});
    ASSERT_GE(grid, 0);
    EXPECT_EQ(Number("ds_grid_width", {grid}), 2);
    EXPECT_EQ(Number("ds_grid_height", {grid}), 4);
    struct Cell {
        int x, y;
        const char* text;
    };
    // Here x is the column and y the row, so 1, 3 is the second cell of the last line.
    for (const Cell& c : {Cell{0, 0, "name"}, Cell{0, 1, "Smith, J"}, Cell{1, 1, "42"}, Cell{0, 2, "a\"b"},
                          Cell{1, 2, "x"}, Cell{1, 3, "row"}}) {
        Value v = Call("ds_grid_get", {grid, c.x, c.y});
        EXPECT_EQ(TextOf(v.v), c.text) << c.x << "," << c.y;
    }
    EXPECT_EQ(Number("load_csv", {"missing.csv"}), -1);
    WriteFile(Game("empty.csv"), "");
    // An empty file is refused with -1, just as a missing one is, and gives no empty grid.
    EXPECT_EQ(Number("load_csv", {"empty.csv"}), -1);
    Call("load_csv", {3});
    EXPECT_NE(output.Take().find("load_csv - parameter should be a filename"), std::string::npos);
}

TEST_F(DataFiles, ZipUnpacksNestedFoldersIntoTheSaveArea)
{
    const std::string archive = Game("pack.zip").string();
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The last two names point out of the destination, one by climbing with .. and one by being
    // absolute.
    const std::pair<const char*, const char*> entries[] = {
        {"top.txt", "top"}, {"a/b/deep.txt", "deep"}, {"../escape.txt", "no"}, {"/abs.txt", "no"}};
    // The final 0 leaves ownership of the bytes with the caller. They are read when zip_close
    // writes the archive, so they must live until then, as string literals do.
    for (const auto& [name, contents] : entries)
        zip_file_add(zip, name, zip_source_buffer(zip, contents, std::strlen(contents), 0), ZIP_FL_ENC_UTF_8);
    ASSERT_EQ(zip_close(zip), 0);
    // A link inside the destination that leads out of it is not written through.
    std::filesystem::create_directories(Save("out"));
    std::filesystem::create_directories(m_root / "outside");
    // The entry a/b/deep.txt has to pass through out/a, which now leads to a folder outside the
    // save area.
    std::filesystem::create_directory_symlink(m_root / "outside", Save("out/a"));

    // The answer counts the archive's four entries, including ones not written, such as
    // ../escape.txt.
    EXPECT_EQ(Number("zip_unzip", {"pack.zip", "out"}), 4);
    EXPECT_EQ(ReadFile(Save("out/top.txt")), "top");
    EXPECT_FALSE(std::filesystem::exists(m_root / "outside" / "b" / "deep.txt"));
    EXPECT_FALSE(std::filesystem::exists(Save("escape.txt")));
    // Removes the link itself and not the folder it leads to. The second run can then create a
    // real folder a and write deep.txt in it.
    std::filesystem::remove(Save("out/a"));
    EXPECT_EQ(Number("zip_unzip", {"pack.zip", "out"}), 4);
    EXPECT_EQ(ReadFile(Save("out/a/b/deep.txt")), "deep");
    EXPECT_EQ(Number("zip_unzip", {"missing.zip", "out"}), 0);
}

} // namespace DataFilesTests
