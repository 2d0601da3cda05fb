/*
 * Checks Command_Unzip against archives built on the spot with libzip. SetUp gives a test an empty
 * scratch folder; MakeArchive packs entries into test.zip there, the command extracts into the out
 * subfolder, and Read fetches the written bytes for comparison. Because out lies one level below
 * the scratch root, a test can look beside it for entries that climbed out.
 */
#include "Function/Function_Unzip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace UnzipTests {

namespace fs = std::filesystem;

class Unzip : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("lw-unzip-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "out");
    }
    void TearDown() override { fs::remove_all(root); }

    // An archive of (name, contents) entries; a name ending in '/' is a folder.
    std::string MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        const std::string path = (root / "test.zip").string();
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(archive, nullptr);
        for (const auto& [name, contents] : entries) {
            if (name.back() == '/') {
                zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
                continue;
            }
            // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
            // zip_close, so the entries must stay alive until then.
            zip_source_t* source = zip_source_buffer(archive, contents.data(), contents.size(), 0);
            zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        EXPECT_EQ(zip_close(archive), 0);
        return path;
    }

    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path root;
};

TEST_F(Unzip, WritesTheFilesAndCountsEveryEntry)
{
    const std::string archive = MakeArchive({{"levels/", ""}, {"levels/one.txt", "first"}, {"two.txt", "second"}});
    const std::string out = (root / "out").string();
    // One 64-byte row per entry in archive order: row 0 belongs to levels/, so the first file's
    // path is in slots[1].
    char slots[3][64] = {};
    EXPECT_EQ(Command_Unzip(archive.c_str(), out.c_str(), &slots[0][0], 3, 64), 3);
    EXPECT_EQ(Read(root / "out/levels/one.txt"), "first");
    EXPECT_EQ(Read(root / "out/two.txt"), "second");
    EXPECT_EQ(std::string(slots[1]), out + "/levels/one.txt");
}

TEST_F(Unzip, EntriesThatWouldLeaveTheFolderAreNotWritten)
{
    const std::string archive =
        MakeArchive({{"../escaped.txt", "x"}, {"a/../../escaped2.txt", "x"}, {"/abs.txt", "x"}, {"ok.txt", "fine"}});
    const std::string out = (root / "out").string();
    EXPECT_EQ(Command_Unzip(archive.c_str(), out.c_str(), nullptr, 0, 0), 4);
    // Seen from root/out, both ../escaped.txt and a/../../escaped2.txt resolve to directly under
    // root. The count of 4 above includes such refused entries.
    EXPECT_FALSE(fs::exists(root / "escaped.txt"));
    EXPECT_FALSE(fs::exists(root / "escaped2.txt"));
    EXPECT_EQ(Read(root / "out/ok.txt"), "fine");
}

TEST_F(Unzip, AnArchiveThatCannotBeOpenedGivesZero)
{
    EXPECT_EQ(Command_Unzip((root / "missing.zip").c_str(), (root / "out").c_str(), nullptr, 0, 0), 0);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next call.
    std::ofstream(root / "bad.zip") << "not a zip";
    EXPECT_EQ(Command_Unzip((root / "bad.zip").c_str(), (root / "out").c_str(), nullptr, 0, 0), 0);
}

} // namespace UnzipTests
