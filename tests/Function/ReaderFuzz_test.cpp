// The file readers of the built-ins over their seed corpora and mutations of
// them (see Fixtures/ReaderFuzz.h): zip_unzip on archives, buffer_load on
// files read back datum by datum, ds_map_secure_load on map files. The
// libFuzzer targets Zip, BufferLoad and SecureMap run the same entries. None
// may crash, hang or leak.
#include "Fixtures/ReaderFuzz.h"
#include "Files_FuzzRead.h"
#include "Support/Support_Json.h"

#include <zip.h>

namespace ReaderFuzzTests {

using ReaderFuzz::Bytes;

// An archive of (name, contents) entries; a name ending in '/' is a folder.
Bytes Archive(const std::vector<std::pair<std::string, std::string>>& entries, bool stored)
{
    const std::string path = testing::TempDir() + "reader_fuzz.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, contents] : entries) {
        if (name.back() == '/') {
            zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        zip_source_t* source = zip_source_buffer(archive, contents.data(), contents.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (stored) zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    return ReaderFuzz::ReadFile(path);
}

std::vector<Bytes> ZipSeeds()
{
    return {Archive({{"levels/", ""}, {"levels/one.txt", "first level, first level"}, {"two.txt", "second"}}, false),
            Archive({{"save.dat", std::string(40, 'x')}}, true)};
}

// Every type a script writes, then the same with the buffer's text.
std::vector<Bytes> BufferLoadSeeds()
{
    IBuffer buffer(16, BUFFER_GROW, 1);
    const std::pair<int32_t, double> numbers[] = {{BUFFER_U8, 200},      {BUFFER_S8, -3},    {BUFFER_U16, 60000},
                                                  {BUFFER_S16, -1200},   {BUFFER_U32, 4e9},  {BUFFER_S32, -7},
                                                  {BUFFER_F16, 1.5},     {BUFFER_F32, 0.25}, {BUFFER_F64, 3.14159},
                                                  {BUFFER_BOOL, 1},      {BUFFER_U64, 1e12}};
    for (const auto& [type, number] : numbers) {
        RValue value{};
        ValueMakeReal(value, number);
        buffer.Write(type, &value);
    }
    buffer.WriteString("a string");
    RValue text{};
    ValueMakeString(text, "text without its zero");
    buffer.Write(BUFFER_TEXT, &text);
    ValueFree(text);
    const Bytes written(buffer.m_pData, buffer.m_pData + buffer.GetUsedSize());
    return {written, ReaderFuzz::BytesOf("plain text\r\nsecond line\n")};
}

// The bodies (after the machine's header) of two maps' files.
std::vector<Bytes> SecureMapSeeds()
{
    std::vector<Bytes> seeds;
    for (const char* json : {"{ \"score\": 42, \"name\": \"ace\" }",
                             "{ \"list\": [1, 2.5, \"three\", { \"deep\": true }], \"map\": { \"x\": null } }"}) {
        const int32_t map = Json_DecodeInto(json, -1);
        EXPECT_GE(map, 0) << json;
        seeds.push_back(ReaderFuzz::BytesOf(SecureMap_Encode(map, "machine").substr(SECURE_MAP_HEADER_LENGTH)));
    }
    Ds_Shutdown();
    return seeds;
}

class FileReaderFuzz : public testing::TestWithParam<ReaderFuzz::Case> {};

TEST_P(FileReaderFuzz, SurvivesItsCorpusAndMutations)
{
    ReaderFuzz::Run(GetParam().name, GetParam().read, GetParam().make, GetParam().rounds);
}

INSTANTIATE_TEST_SUITE_P(Readers, FileReaderFuzz,
                         testing::Values(ReaderFuzz::Case{"Zip", FuzzFiles::Zip, ZipSeeds, 400},
                                         ReaderFuzz::Case{"BufferLoad", FuzzFiles::BufferLoad, BufferLoadSeeds, 900},
                                         ReaderFuzz::Case{"SecureMap", FuzzFiles::SecureMap, SecureMapSeeds, 1200}),
                         ReaderFuzz::CaseName);

} // namespace ReaderFuzzTests
