// The object runtime's JSON.parse over its seed corpus (fuzz/corpus/
// JsonParse) and mutations of it (see Fixtures/ReaderFuzz.h), then
// JSON.stringify of what it made, and its String.prototype members over
// theirs (fuzz/corpus/TextMethods); the libFuzzer targets JsonParse and
// TextMethods run the same entries. None may crash, hang or leak.
#include "Fixtures/ReaderFuzz.h"
#include "ObjectRuntime_FuzzRead.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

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

// One call of a member by its index in the fuzz entry's list: the this text
// and argument texts, with the argument kinds (two bits each, see
// FuzzObjectRuntime::TextMethods).
ReaderFuzz::Bytes TextCall(const char* member, uint8_t kinds, const std::vector<std::string>& texts)
{
    const auto& members = FuzzObjectRuntime::kTextMembers;
    const auto at = std::find_if(std::begin(members), std::end(members), [&](const char* m) { return std::string(m) == member; });
    ReaderFuzz::Bytes bytes = {static_cast<uint8_t>(at - std::begin(members)), kinds};
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) bytes.push_back(1);
        bytes.insert(bytes.end(), texts[i].begin(), texts[i].end());
    }
    return bytes;
}

// Each member with texts of several scripts, negative and huge positions,
// undefined and missing arguments, and an empty separator.
std::vector<ReaderFuzz::Bytes> TextMethodsSeeds()
{
    constexpr uint8_t kTextText = 0x00, kNumberNumber = 0x05, kText = 0x0C, kNumber = 0x0D, kNone = 0x0F,
                      kUndefinedUndefined = 0x0A, kTextNumber = 0x04;
    return {TextCall("charAt", kNumber, {"h\xc3\xa9llo", "1"}),
            TextCall("charCodeAt", kNumber, {"\xe2\x82\xac uro", "-3"}),
            TextCall("concat", kTextText, {"a", "b", "c"}),
            TextCall("indexOf", kTextNumber, {"banana", "an", "2"}),
            TextCall("lastIndexOf", kTextNumber, {"banana", "an", "1e308"}),
            TextCall("localeCompare", kText, {"a", "B"}),
            TextCall("replace", kTextText, {"a-b-c", "-", "+"}),
            TextCall("slice", kNumberNumber, {"abcdef", "-2", "nan"}),
            TextCall("split", kText, {"a,b,,c", ","}),
            TextCall("split", kTextNumber, {"\xe6\x97\xa5\xe6\x9c\xac", "", "2"}),
            TextCall("substring", kUndefinedUndefined, {"abc"}),
            TextCall("toLowerCase", kNone, {"\xc3\x84" "BC \xce\xa3"}),
            TextCall("toUpperCase", kNone, {"stra\xc3\x9f" "e"}),
            TextCall("trim", kNone, {" \t\n x \r"}),
            TextCall("valueOf", kNone, {""})};
}

TEST(ObjectRuntimeReaderFuzz, TextMethodsSurviveTheirCorpusAndMutations)
{
    ReaderFuzz::Run("TextMethods", FuzzObjectRuntime::TextMethods, TextMethodsSeeds, 20000);
}

} // namespace ReaderFuzzTests
