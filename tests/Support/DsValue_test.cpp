/*
 * Checks how ValueCompare orders two script values and how WriteValue and ReadValue carry one
 * value through a MemoryStream. Reading is tried in three encodings, Current, Older and Legacy,
 * which differ in the payload that follows a kind word. A stream has one position for writing and
 * reading, so each test that reads back what it wrote first sets it to 0. The comparison precision
 * is a global that outlives a test, so the test that changes it puts it back. Only the test that
 * reads the runner log needs the DsTest fixture.
 */
#include "Support/DsTestSupport.h"
#include "Support/Support_DsValue.h"
#include "Support/Support_Stream.h"

#include <cmath>
#include <string>

namespace DsValueTests {

// One comparison: expected is the answer for a against b in that order, and name identifies the
// row when it fails.
struct CompareRow {
    const char* name;
    Value a;
    Value b;
    int expected;
};

TEST(DsValueCompare, FollowsTheRuleOfEachPairOfKinds)
{
    Value array = Row({1});
    // The int32 answer is the sign of a wrapped difference: INT32_MIN - 1 becomes INT32_MAX, hence
    // 1. The int64 pair differs by 2^40, whose low 32 bits are zero, so cutting that difference to
    // 32 bits would call them equal. Byte C3 is 195 and beats 'z' (122) only when bytes are
    // unsigned.
    const CompareRow rows[] = {
        {"reals within the precision", Real(1.0), Real(1.000000005), 0},
        {"reals beyond the precision", Real(1.0), Real(1.00000002), -1},
        {"reals, larger first", Real(2.0), Real(1.0), 1},
        {"NaN against a real", Real(NAN), Real(1.0), 1},
        {"real against int32", Real(3), Int32(3), 0},
        {"int32 against real", Int32(3), Real(2.5), 1},
        {"bool against int32", Bool(true), Int32(1), 0},
        {"int32 against bool", Int32(0), Bool(true), -1},
        {"int32 pair", Int32(-5), Int32(7), -1},
        {"int32 wrapping difference", Int32(INT32_MIN), Int32(1), 1},
        {"real truncated against int64", Real(2.9), Int64(2), 0},
        {"int64 against truncated real", Int64(2), Real(-2.9), 1},
        {"int64 pair", Int64(int64_t{1} << 40), Int64(int64_t{1} << 41), -1},
        {"real against string", Real(5), Str("a"), -1},
        {"string against real", Str("a"), Real(5), 1},
        {"strings", Str("abc"), Str("abd"), -1},
        {"prefix string", Str("ab"), Str("abc"), -1},
        {"empty strings", Str(""), Str(""), 0},
        {"unsigned bytes", Str("\xC3\xA9"), Str("z"), 1},
        {"undefined pair", Undefined(), Undefined(), 0},
        {"array with itself", array, array, 1},
        {"pointer below", Pointer(16), Pointer(32), 1},
        {"pointer above", Pointer(32), Pointer(16), -1},
        {"same pointer", Pointer(16), Pointer(16), 0},
        {"undefined against real", Undefined(), Real(0), 1},
    };
    for (const CompareRow& row : rows) {
        Value a = row.a, b = row.b;
        EXPECT_EQ(ValueCompare(a, b, 1e-08), row.expected) << row.name;
    }
}

TEST(DsValueCompare, PrecisionIsStoredAsItsAbsoluteValue)
{
    Ds_SetPrecision(-0.5);
    EXPECT_EQ(g_DsPrecision, 0.5);
    // These differ by 0.4, inside the stored 0.5. With a precision of -0.5 no difference could be
    // small enough to count as equal.
    Value a = Real(1.0), b = Real(1.4);
    EXPECT_EQ(ValueCompare(a, b, g_DsPrecision), 0);
    Ds_SetPrecision(1e-08);
}

// The answer is 1 in both orders, so with such a value the comparison is no consistent ordering,
// and swapping the arguments does not flip the sign.
TEST(DsValueCompare, StringWithoutRecordComparesAbove)
{
    Value a, b = Str("");
    a.v.kind = VALUE_STRING;
    a.v.pString = nullptr;
    EXPECT_EQ(ValueCompare(a, b, 1e-08), 1);
    EXPECT_EQ(ValueCompare(b, a, 1e-08), 1);
}

// ---------------------------------------------------------------------------
// Value encodings.

std::string HexOf(MemoryStream& s)
{
    char* text = nullptr;
    s.ToHex(&text);
    return Owned(text);
}

TEST(DsValueText, WritesEachKindWithItsPayload)
{
    struct Case {
        Value value;
        const char* hex;
    };
    // A bool is kind 0D with its value as a double, undefined is the kind word alone, and FEFFFFFF
    // is -2 with the low byte first. The array reads as kind 2, one row, one element, then the
    // nested real 2.0 with its own kind word.
    const Case cases[] = {
        {Real(1.0), "00000000000000000000F03F"},
        {Bool(true), "0D000000000000000000F03F"},
        {Str("ab"), "01000000020000006162"},
        {Undefined(), "05000000"},
        {Int32(-2), "07000000FEFFFFFF"},
        {Int64(5), "0A0000000500000000000000"},
        {Row({2}), "020000000100000001000000000000000000000000000040"},
    };
    for (const Case& c : cases) {
        MemoryStream s;
        WriteValue(s, c.value.v);
        EXPECT_EQ(HexOf(s), c.hex);
    }
}

class DsValueLog : public DsTest {};

TEST_F(DsValueLog, MarkedOrUnsupportedKindsWriteTheirKindWordAlone)
{
    Value marked = Real(3);
    // VALUE_REAL is 0, so the kind becomes the mark alone and the word goes out as 00000080. The 3
    // is not written.
    marked.v.kind |= VALUE_MARK_MAP;
    MemoryStream s;
    WriteValue(s, marked.v);
    EXPECT_EQ(HexOf(s), "00000080");
    EXPECT_EQ(log.Take(), "Attempting to WriteValue for unsupported type -2147483648\n");

    s.SetPosition(0);
    Value back = Real(7);
    // An unsupported kind still answers true: the value becomes undefined, replacing the 7, and
    // reading can go on with the next one.
    EXPECT_TRUE(ReadValue(back, s, DsEncoding::Current));
    EXPECT_EQ(back.v.kind, VALUE_UNDEFINED);
    EXPECT_EQ(log.Take(), "Attempting to ReadValue for unsupported type -2147483648\n");
}

TEST(DsValueText, OlderEncodingKeepsOtherKindWordsWithZeroPayload)
{
    MemoryStream s;
    s.WriteInt32(VALUE_BOOL);
    s.WriteDouble(1.0); // not part of an older value
    s.SetPosition(0);
    Value v;
    EXPECT_TRUE(ReadValue(v, s, DsEncoding::Older));
    EXPECT_EQ(v.v.kind, VALUE_BOOL);
    EXPECT_EQ(v.v.val, 0.0);
    // Only the kind word was consumed. The next read would start at the double, so a wrong idea of
    // which kinds carry a payload shifts everything after it.
    EXPECT_EQ(s.GetPosition(), 4);
}

TEST(DsValueText, OlderEncodingNeverReadsANestedMark)
{
    MemoryStream s;
    // The mark bit is stripped and the plain int32 kind kept, so a value in this form cannot come
    // back naming a nested map.
    s.WriteInt32(static_cast<int32_t>(VALUE_MARK_MAP | VALUE_INT32));
    s.SetPosition(0);
    Value v;
    EXPECT_TRUE(ReadValue(v, s, DsEncoding::Older));
    EXPECT_EQ(v.v.kind, VALUE_INT32);
}

TEST(DsValueText, LegacyEncodingCarriesKindRealAndText)
{
    MemoryStream s;
    s.WriteInt32(VALUE_REAL);
    s.WriteDouble(2.5);
    // A real carries a text here as well. It has to be read past, or the second value would start
    // in the middle of the first.
    s.WriteString("ignored");
    s.WriteInt32(VALUE_STRING);
    s.WriteDouble(0);
    s.WriteString("hi");
    s.SetPosition(0);
    Value a, b;
    EXPECT_TRUE(ReadValue(a, s, DsEncoding::Legacy));
    EXPECT_TRUE(ReadValue(b, s, DsEncoding::Legacy));
    EXPECT_EQ(a.v.kind, VALUE_REAL);
    EXPECT_EQ(a.v.val, 2.5);
    EXPECT_EQ(TextOf(b.v), "hi");
}

TEST(DsValueText, ArraysRoundTripAndDamagedCountsAreRefused)
{
    Value array = Row({1, 2, 3});
    Value text = Str("x");
    // An index is row * 32000 + column, so 32000 starts a second row, which may be shorter than
    // the first.
    ArraySetElement(array.v, text.v, 32000); // row 1, column 0
    MemoryStream s;
    WriteValue(s, array.v);
    s.SetPosition(0);
    Value back;
    ASSERT_TRUE(ReadValue(back, s, DsEncoding::Current));
    EXPECT_EQ(Text(back), "{ { 1,2,3 }, { x },  }");

    // A row count far beyond what the text holds.
    MemoryStream damaged;
    damaged.WriteInt32(VALUE_ARRAY);
    damaged.WriteInt32(0x7FFFFFFF);
    damaged.SetPosition(0);
    Value v = Real(1);
    EXPECT_FALSE(ReadValue(v, damaged, DsEncoding::Current));
    // The refusal does not keep the earlier real 1; the target is left undefined.
    EXPECT_EQ(v.v.kind, VALUE_UNDEFINED);
}

TEST(DsValueText, ArraysNestedTooDeeplyAreRefused)
{
    MemoryStream s;
    // Each level is an honest one-by-one array whose counts fit the stream, so the depth limit
    // alone can refuse it. The limit bounds the recursion that a text can ask for.
    for (int i = 0; i < VALUE_SERIAL_MAX_DEPTH + 2; ++i) {
        s.WriteInt32(VALUE_ARRAY);
        s.WriteInt32(1); // one row
        s.WriteInt32(1); // of one element
    }
    s.WriteInt32(VALUE_UNDEFINED);
    s.SetPosition(0);
    Value v;
    EXPECT_FALSE(ReadValue(v, s, DsEncoding::Current));
}

TEST(DsValueText, StringRunningPastTheEndKeepsTheBytesThere)
{
    MemoryStream s;
    s.WriteInt32(VALUE_STRING);
    // Claims 100 bytes where 3 follow. A string is cut to what is there and still answers true,
    // while an array count that cannot fit is refused.
    s.WriteInt32(100);
    s.Write("abc", 3);
    s.SetPosition(0);
    Value v;
    EXPECT_TRUE(ReadValue(v, s, DsEncoding::Current));
    EXPECT_EQ(TextOf(v.v), "abc");
}

TEST(DsValueText, OlderMapFieldsAreBigEndianHex)
{
    const char* text = "3FF0,rest";
    const char* cursor = text;
    // Digits run from the high byte, unlike the stream's doubles, and missing ones count as zeros
    // on the right: 3FF0 stands for 3FF0000000000000, which is 1.0. The cursor stops at the first
    // character that is no hex digit, so the caller can check the separator.
    EXPECT_EQ(ReadLegacyHexReal(&cursor), 1.0);
    EXPECT_EQ(*cursor, ',');
    cursor = "3FF0000000000000";
    EXPECT_EQ(ReadLegacyHexReal(&cursor), 1.0);
    cursor = "6162:";
    EXPECT_EQ(Owned(ReadLegacyHexText(&cursor)), "ab");
    EXPECT_EQ(*cursor, ':');
    cursor = "616"; // an odd last digit is dropped
    EXPECT_EQ(Owned(ReadLegacyHexText(&cursor)), "a");
    EXPECT_EQ(*cursor, '\0');
}

} // namespace DsValueTests
