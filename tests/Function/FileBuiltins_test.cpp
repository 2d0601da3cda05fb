// Text, binary and legacy files through their built-ins: round trips, line
// ends, the byte-order mark, the slot limit, write-back at close and at the
// end of the game.
#include "Function/FileBuiltinsFixture.h"
#include "Function/Function_File.h"

#include <gtest/gtest.h>

namespace FileBuiltinsTests {

class FileBuiltins : public FileBuiltinsTest {
protected:
    void SetUp() override
    {
        FileBuiltinsTest::SetUp();
        FileFunctions_Register();
    }
    void TearDown() override
    {
        Files_Shutdown();
        FileBuiltinsTest::TearDown();
    }
};

TEST_F(FileBuiltins, TextLinesWithTheByteOrderMarkAndLineEnds)
{
    WriteFile(Game("in.txt"), "\xEF\xBB\xBF" "ab\r\nc");
    const double file = Number("file_text_open_read", {"in.txt"});
    ASSERT_GE(file, 1);
    EXPECT_EQ(String("file_text_read_string", {file}), "ab");
    EXPECT_EQ(Number("file_text_eoln", {file}), 1);
    EXPECT_EQ(String("file_text_readln", {file}), "\r\n");
    EXPECT_EQ(String("file_text_read_string", {file}), "c");
    EXPECT_EQ(Number("file_text_eof", {file}), 1);
    EXPECT_EQ(String("file_text_readln", {file}), "");
    Call("file_text_close", {file});
    // Numbers after blanks, the position left at what follows.
    const double numbers = Number("file_text_open_from_string", {"  -1.5e2x 7"});
    EXPECT_EQ(Number("file_text_read_real", {numbers}), -150);
    EXPECT_EQ(String("file_text_read_string", {numbers}), "x 7");
    // Reading a file not open for reading is reported.
    Call("file_text_read_string", {20});
    EXPECT_NE(output.Take().find("File is not opened for reading."), std::string::npos);
}

TEST_F(FileBuiltins, TextWritesUseCrLfAndReachTheDiskAtClose)
{
    const double file = Number("file_text_open_write", {"notes/out.txt"});
    ASSERT_GE(file, 1);
    Call("file_text_write_string", {file, "a\nb\r\nc"});
    Call("file_text_writeln", {file});
    Call("file_text_write_real", {file, 0.1});
    EXPECT_FALSE(std::filesystem::exists(Save("notes/out.txt"))) << "nothing is written before the close";
    Call("file_text_close", {file});
    EXPECT_EQ(ReadFile(Save("notes/out.txt")), "a\r\nb\r\nc\r\n0.1 ");

    // Appending to a file shipped with the game copies it into the save area.
    WriteFile(Game("log.txt"), "shipped\r\n");
    const double log = Number("file_text_open_append", {"log.txt"});
    Call("file_text_write_string", {log, "more"});
    Call("file_text_close", {log});
    EXPECT_EQ(ReadFile(Save("log.txt")), "shipped\r\nmore");
    EXPECT_EQ(ReadFile(Game("log.txt")), "shipped\r\n");
}

// A writing open of a name where no file can be made (a folder, or below a
// plain file) gives -1 and says why on the runner log, instead of a handle
// whose text would be lost at the close; nothing is left on the disk.
TEST_F(FileBuiltins, AWritingOpenWhereNoFileCanBeMadeFailsAndSaysWhy)
{
    WriteFile(Save("block"), "a file");
    std::filesystem::create_directories(Save("shelf"));
    const struct {
        const char* routine;
        const char* name;
        std::string logged;
    } kCases[] = {
        {"file_text_open_write", "block/inner.txt",
         "ERROR!!! :: Failed to open file for writing: " + Save("block/inner.txt").string() +
             " (it cannot be made (Not a directory))\n"},
        {"file_text_open_write", "shelf",
         "ERROR!!! :: Failed to open file for writing: " + Save("shelf").string() + " (it is a folder, not a file)\n"},
        {"file_text_open_append", "block/inner.txt",
         "ERROR!!! :: Failed to open file for writing: " + Save("block/inner.txt").string() +
             " (it cannot be made (Not a directory))\n"},
        {"file_text_open_append", "shelf",
         "ERROR!!! :: Failed to open file for writing: " + Save("shelf").string() + " (it is a folder, not a file)\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.routine) + " " + c.name);
        EXPECT_EQ(Number(c.routine, {c.name}), -1);
        EXPECT_EQ(log.Take(), c.logged);
    }
    for (int mode : {1, 2}) {
        EXPECT_EQ(Number("file_bin_open", {"block/inner.bin", mode}), -1) << mode;
        EXPECT_EQ(log.Take(), "Error opening binary file block/inner.bin\n") << mode;
    }
    // The slots stayed free: a name that can be made opens in the first.
    EXPECT_EQ(Number("file_text_open_write", {"fine.txt"}), 1);
    EXPECT_FALSE(std::filesystem::exists(Save("fine.txt"))) << "still nothing on the disk before the close";
    EXPECT_EQ(ReadFile(Save("block")), "a file");
}

TEST_F(FileBuiltins, FilesLeftOpenAtTheEndOfTheGameAreWrittenAndClosed)
{
    const double text = Number("file_text_open_write", {"left.txt"});
    Call("file_text_write_string", {text, "kept"});
    const double binary = Number("file_bin_open", {"left.bin", 1});
    Call("file_bin_write_byte", {binary, 65});
    Call("file_open_write", {"legacy.txt"});
    Call("file_write_string", {"old"});
    Files_Shutdown();
    EXPECT_EQ(ReadFile(Save("left.txt")), "kept");
    EXPECT_EQ(ReadFile(Save("left.bin")), "A");
    EXPECT_EQ(ReadFile(Save("legacy.txt")), "old");
}

TEST_F(FileBuiltins, BinaryFilesRoundTripAndTheSlotsRunOut)
{
    const double out = Number("file_bin_open", {"data.bin", 1});
    for (int b : {1, 2, 255}) Call("file_bin_write_byte", {out, b});
    EXPECT_EQ(Number("file_bin_size", {out}), 3);
    Call("file_bin_close", {out});
    const double in = Number("file_bin_open", {"data.bin", 0});
    EXPECT_EQ(Number("file_bin_size", {in}), 3);
    Call("file_bin_seek", {in, 2});
    EXPECT_EQ(Number("file_bin_read_byte", {in}), 255);
    EXPECT_EQ(Number("file_bin_read_byte", {in}), 0);
    EXPECT_NE(output.Take().find("Error reading byte."), std::string::npos);
    Call("file_bin_close", {in});
    Call("file_bin_close", {in});
    EXPECT_NE(output.Take().find("Trying to close unopened file."), std::string::npos);

    for (int i = 1; i <= 31; ++i) EXPECT_EQ(Number("file_bin_open", {"data.bin", 0}), i);
    EXPECT_EQ(Number("file_bin_open", {"data.bin", 0}), -1);
    EXPECT_NE(output.Take().find("Cannot open another file (maximum exceeded)."), std::string::npos);
    // A name outside the save area opens nothing.
    Call("file_bin_close", {1});
    EXPECT_EQ(Number("file_bin_open", {"../escape.bin", 1}), -1);
    EXPECT_NE(log.Take().find("Error opening binary file ../escape.bin"), std::string::npos);
}

TEST_F(FileBuiltins, TheLegacyFileGoesThroughTheSaveArea)
{
    Call("file_open_write", {"legacy.txt"});
    Call("file_write_string", {"one"});
    Call("file_write_real", {2.5});
    Call("file_writeln", {});
    Call("file_write_string", {"two"});
    Call("file_close", {});
    EXPECT_EQ(ReadFile(Save("legacy.txt")), "one    2.5000\r\ntwo");
    Call("file_open_read", {"legacy.txt"});
    EXPECT_EQ(String("file_read_string", {}), "one    2.5000");
    EXPECT_EQ(String("file_readln", {}), "two");
    EXPECT_EQ(Number("file_eof", {}), 1);
    Call("file_close", {});
    // A name leaving the save area opens nothing; writing then is reported.
    Call("file_open_write", {"/tmp/legacy-escape.txt"});
    Call("file_write_string", {"x"});
    EXPECT_NE(output.Take().find("File not opened for writing."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("/tmp/legacy-escape.txt"));
}

} // namespace FileBuiltinsTests
