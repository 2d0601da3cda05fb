// Text utilities: code points of UTF-8 text (a sequence cut short ends the
// reading), the UTF-16 view and its way back, the buffer and the 32 KB
// builder (which never writes past its block), digits and matches.
#include "JSRuntime.h"

#include "Javascript/JS_Text.h"

#include <string>
#include <vector>

namespace JSTextTests {

using namespace JSRuntime;

class JSText : public Fixture {};

std::vector<uint32_t> CodePoints(const char* text)
{
    std::vector<uint32_t> points;
    Utf8Reader reader;
    reader.Init(text);
    for (uint32_t c; (c = reader.Next()) != 0;) points.push_back(c);
    EXPECT_LE(reader.current, reader.start + reader.length);
    return points;
}

const char* const kFour = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a é € 😀

TEST_F(JSText, CodePointsOfUtf8)
{
    EXPECT_EQ(CodePoints(kFour), (std::vector<uint32_t>{0x61, 0xE9, 0x20AC, 0x1F600}));
    EXPECT_EQ(CodePoints("\xD0\xB0"), (std::vector<uint32_t>{0x430}));
    // Sequences cut short by the end of the text end the reading there.
    const char* cut[] = {"a\xF0\x9F", "a\xE2\x82", "a\xC3"};
    for (const char* text : cut) EXPECT_EQ(CodePoints(text), (std::vector<uint32_t>{0x61})) << text;
}

TEST_F(JSText, TheUtf16ViewAndBack)
{
    C_UTF16String view(kFour);
    ASSERT_EQ(view.count, 5);
    EXPECT_EQ(view.units[3], 0xD83D);
    EXPECT_EQ(view.units[4], 0xDE00);
    RValue back = Undefined();
    view.ToUtf8Value(back, 0, 5);
    EXPECT_STREQ(ValueStringText(back), kFour);
    view.ToUtf8Value(back, 3, 1); // a lone high surrogate stands for itself
    EXPECT_STREQ(ValueStringText(back), "\xED\xA0\xBD");
    C_UTF16String small("\x7F\xDF\xBF");
    small.ToUtf8Value(back, 0, 1);
    EXPECT_EQ(std::string(ValueStringText(back)).size(), 1u);
    small.ToUtf8Value(back, 1, 1);
    EXPECT_EQ(std::string(ValueStringText(back)).size(), 2u);
    ValueFree(back);

    C_UTF16String abc("abc"), empty(""), bc("bc");
    EXPECT_EQ(abc.IndexOf(empty, 10), 3);
    EXPECT_EQ(abc.IndexOf(bc, 0), 1);
    EXPECT_EQ(abc.IndexOf(bc, 2), -1);
    RValue text = Text(kFour);
    EXPECT_EQ(JS_StringCharCodeAt(text, 3), 0xD83D);
    EXPECT_EQ(JS_StringCharCodeAt(text, 4), 0xDE00);
    EXPECT_EQ(JS_StringCharCodeAt(text, 9), 0);
    ValueFree(text);
}

TEST_F(JSText, BufferAndBuilder)
{
    TextBuffer buffer;
    for (int i = 0; i < 100; ++i) buffer.Append("abc");
    EXPECT_EQ(buffer.used, 300u);
    EXPECT_EQ(std::string(buffer.data).size(), 300u);
    buffer.Release();

    TextBuilder builder;
    builder.Init();
    const std::string chunk(1000, 'x');
    for (int i = 0; i < 40; ++i) builder.Append(chunk.c_str()); // 40,000 bytes asked for
    EXPECT_EQ(builder.used, TEXT_BUILDER_SIZE - 1);
    EXPECT_EQ(builder.block[TEXT_BUILDER_SIZE - 1], '\0');
    EXPECT_EQ(builder.AppendChar('y'), 0u);
    builder.Release();
}

TEST_F(JSText, DigitsMatchesAndSmallTests)
{
    EXPECT_EQ(JS_DigitValue('F', 16), 15);
    EXPECT_EQ(JS_DigitValue('g', 16), -1);
    EXPECT_TRUE(JS_IsDigitInRadix('z', 36));
    JSMatch* match = JS_MatchAt("hello", 1, "ell");
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->end, 4);
    delete match;
    EXPECT_EQ(JS_MatchAt("hello", 3, "loo"), nullptr);
    EXPECT_TRUE(JS_IsExposedBuiltinVariable("room_speed"));
    EXPECT_FALSE(JS_IsExposedBuiltinVariable("room_spee"));
    EXPECT_TRUE(Real_SignBitClear(0.0));
    EXPECT_FALSE(Real_SignBitClear(-0.0));
}

} // namespace JSTextTests
