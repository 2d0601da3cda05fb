// The object runtime's JSON.parse over its seed corpus (fuzz/corpus/
// JsonParse) and mutations of it (see Fixtures/ReaderFuzz.h), then
// JSON.stringify of what it made; the libFuzzer target JsonParse runs the
// same entry. None may crash, hang or leak.
#include "Fixtures/ReaderFuzz.h"
#include "ObjectRuntime_FuzzRead.h"

#include <string>

namespace ReaderFuzzTests {

// Texts the direct reader takes, texts it leaves to json-c (comments, a
// top-level array, nesting past its depth) and malformed ones.
std::vector<ReaderFuzz::Bytes> JsonParseSeeds()
{
    const std::string deep = std::string(40, '[') + "1" + std::string(40, ']');
    std::vector<ReaderFuzz::Bytes> seeds;
    for (const std::string& text :
         {std::string(R"({"a": 1, "b": [true, null, 2.5e3, "x\u00e9\n"], "c": {"d": {"e": -0.5}}})"),
          std::string(R"({ "s": "\"\\\/\b\f\r\t", "n": 123456789012345678901, "t": false })"),
          std::string("[1, \"two\", {\"three\": 3}] // trailing\n"), std::string("{\"deep\": " + deep + "}"),
          std::string("{\"a\": 1,}"), std::string("{\"a\" 1}")})
        seeds.push_back(ReaderFuzz::BytesOf(text));
    return seeds;
}

TEST(ObjectRuntimeReaderFuzz, JsonParseSurvivesItsCorpusAndMutations)
{
    ReaderFuzz::Run("JsonParse", FuzzObjectRuntime::JsonParse, JsonParseSeeds, 20000);
}

} // namespace ReaderFuzzTests
