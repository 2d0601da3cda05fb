// Machine-bound map text: the header is the machine's, a text from another
// machine or with a changed header is refused.
#include "Support/DsTestSupport.h"
#include "Support/Support_DsMap.h"
#include "Support/Support_Json.h"
#include "Support/Support_SecureMap.h"

#include <cctype>
#include <string>

namespace SecureMapTests {

class SecureMap : public DsTest {
protected:
    int32_t MapWith(const char* key, double value)
    {
        const int32_t map = g_DsMapPool.Store(new CDS_Map());
        DsMap_Get(map)->Add(Str(key).v, Real(value).v);
        return map;
    }
    static int32_t Load(const std::string& text, const char* machine)
    {
        if (!SecureMap_CheckHeader(text.data(), text.size(), machine)) return -1;
        return SecureMap_DecodeBody(text.data() + SECURE_MAP_HEADER_LENGTH, text.size() - SECURE_MAP_HEADER_LENGTH);
    }
};

TEST_F(SecureMap, TheHeaderIsEightyHexDigitsOfTheMachine)
{
    for (const char* machine : {"4c4c4544004e3510", "NOT SUPPORTED", "ab", "x", "\xe9\xe8\xff id"}) {
        const std::string header = SecureMap_MakeHeader(machine);
        ASSERT_EQ(header.size(), SECURE_MAP_HEADER_LENGTH) << machine;
        for (char c : header) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(c)) << machine;
        EXPECT_EQ(header, SecureMap_MakeHeader(machine));
    }
    EXPECT_NE(SecureMap_MakeHeader("machine-a"), SecureMap_MakeHeader("machine-b"));
    // An identity that cannot be read counts as "NOT SUPPORTED".
    EXPECT_EQ(SecureMap_MakeHeader(""), SecureMap_MakeHeader("NOT SUPPORTED"));
}

TEST_F(SecureMap, ATextLoadsOnItsOwnMachineOnly)
{
    const std::string text = SecureMap_Encode(MapWith("score", 42), "machine-a");
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const int32_t loaded = Load(text, "machine-a");
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(DsMap_Get(loaded)->Find(Str("score").v)->value.val, 42);
    EXPECT_EQ(Load(text, "machine-b"), -1);
    // Any change in the header refuses it; the base64 part carries the JSON.
    for (size_t at : {size_t(0), size_t(39), size_t(79)}) {
        std::string changed = text;
        changed[at] = changed[at] == '0' ? '1' : '0';
        EXPECT_EQ(Load(changed, "machine-a"), -1) << at;
    }
    EXPECT_EQ(Load(text.substr(0, 79), "machine-a"), -1);
    std::string body = text;
    body[SECURE_MAP_HEADER_LENGTH] = '!';
    EXPECT_EQ(Load(body, "machine-a"), -1);
}

TEST_F(SecureMap, AMissingMapIsWrittenAsAnEmptyOne)
{
    const std::string text = SecureMap_Encode(123, "m");
    // base64 of "{ }" and its zero byte.
    EXPECT_EQ(text.substr(SECURE_MAP_HEADER_LENGTH), "eyB9AA==");
    const int32_t loaded = Load(text, "m");
    ASSERT_GE(loaded, 0);
    EXPECT_TRUE(DsMap_Get(loaded)->Empty());
}

} // namespace SecureMapTests
