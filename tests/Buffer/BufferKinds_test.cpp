// Every data type at every alignment in every buffer kind; the ends of the
// buffer per kind; peek and poke; raw bytes; offsets near the 32-bit limit.
#include "Buffer/Buffer_Class.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace BufferKindsTests {

// Owns one RValue and frees it on destruction, so strings made for a test are released even when
// an ASSERT returns early. Declaring the move constructor removes the implicit copy, which would
// otherwise let two objects free the same string.
struct Value {
    RValue v;
    Value() { ValueMakeUndefined(v); }
    explicit Value(double d) { ValueMakeReal(v, d); }
    explicit Value(const char* text) { ValueMakeString(v, text); }
    // A named function instead of a constructor: with an int64_t overload beside the double one,
    // calls such as Value(300) would be ambiguous.
    static Value Int64(int64_t i)
    {
        Value value;
        ValueMakeInt64(value.v, i);
        return value;
    }
    ~Value() { ValueFree(v); }
    // The source is made undefined after the plain copy of its RValue, so that only the new object
    // frees what it held.
    Value(Value&& other) noexcept : v(other.v) { ValueMakeUndefined(other.v); }
};

std::unique_ptr<IBuffer> Make(int32_t kind, int32_t size, int32_t alignment)
{
    if (kind == BUFFER_FAST) return std::make_unique<Buffer_Fast>(size, kind, alignment);
    return std::make_unique<Buffer_Standard>(size, kind, alignment);
}

// What a read of the type gives back after the value was written: a number,
// a 64-bit integer or a text.
struct TypeCase {
    int32_t type;
    // Makes a fresh value on each call, because Value cannot be copied out of the table and each
    // combination frees its own.
    std::function<Value()> written;
    // Compared only when text is null and the type is not BUFFER_U64.
    double number;
    int64_t integer;
    // A non-null text makes ExpectRead compare strings and also turns off the peek check.
    const char* text;
};

// Some values are chosen so that the read differs from what was written: 300 keeps its low byte,
// 300 - 256 = 44, and 70000 keeps 70000 - 65536 = 4464. A boolean written as 0.7 reads back as 1
// instead of being truncated to 0. The 64-bit value needs more than 32 bits; cut to its low half
// it would read as 5.
const TypeCase kTypes[] = {
    {BUFFER_U8, [] { return Value(300); }, 44, 0, nullptr},
    {BUFFER_S8, [] { return Value(-5); }, -5, 0, nullptr},
    {BUFFER_U16, [] { return Value(70000); }, 4464, 0, nullptr},
    {BUFFER_S16, [] { return Value(-1234); }, -1234, 0, nullptr},
    {BUFFER_U32, [] { return Value(4000000000.0); }, 4000000000.0, 0, nullptr},
    {BUFFER_S32, [] { return Value(-123456); }, -123456, 0, nullptr},
    {BUFFER_F32, [] { return Value(1.5); }, 1.5, 0, nullptr},
    {BUFFER_F64, [] { return Value(3.141592653589793); }, 3.141592653589793, 0, nullptr},
    {BUFFER_BOOL, [] { return Value(0.7); }, 1, 0, nullptr},
    {BUFFER_STRING, [] { return Value("hi"); }, 0, 0, "hi"},
    {BUFFER_U64, [] { return Value::Int64((int64_t(1) << 40) + 5); }, 0, (int64_t(1) << 40) + 5, nullptr},
    {BUFFER_TEXT, [] { return Value("abc"); }, 0, 0, "abc"},
};

void ExpectRead(const TypeCase& c, RValue& read, const std::string& where)
{
    if (c.text != nullptr) {
        // Leaves the helper when the kind is wrong, before the value is read as text.
        ASSERT_EQ(ValueKind(read), VALUE_STRING) << where;
        EXPECT_STREQ(ValueStringText(read), c.text) << where;
    } else if (c.type == BUFFER_U64) {
        ASSERT_EQ(ValueKind(read), VALUE_INT64) << where;
        EXPECT_EQ(read.v64, c.integer) << where;
    } else {
        EXPECT_EQ(ValueToReal(read), c.number) << where;
    }
}

TEST(BufferKinds, EveryTypeAtEveryAlignmentInEveryKind)
{
    for (int32_t kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP, BUFFER_FAST, BUFFER_VBUFFER}) {
        for (int32_t alignment : {1, 2, 4, 8}) {
            for (const TypeCase& c : kTypes) {
                const std::string where = "kind " + std::to_string(kind) + " alignment " + std::to_string(alignment) +
                                          " type " + std::to_string(c.type);
                auto b = Make(kind, 64, alignment);
                // The leading byte moves the position to 1, so each alignment above 1 has to skip
                // bytes before the datum.
                Value lead(7), value = c.written();
                ASSERT_EQ(b->Write(BUFFER_U8, &lead.v), BUFFER_OK) << where;
                const int32_t result = b->Write(c.type, &value.v);
                // Of the types in the table a fast buffer takes only BUFFER_U8. After a refusal
                // there is nothing to read back, so the rest of the round is skipped.
                if (kind == BUFFER_FAST && c.type != BUFFER_U8) {
                    EXPECT_EQ(result, BUFFER_FAST_TYPE) << where;
                    continue;
                }
                ASSERT_EQ(result, BUFFER_OK) << where;
                // Fast buffers ignore the alignment; the others put the datum on it.
                const int32_t at = kind == BUFFER_FAST ? 1 : alignment;
                b->Seek(0, 0);
                Value read;
                // Reading the leading byte first puts the position at 1 again, so the next read
                // has to make the same alignment step as the write did.
                ASSERT_EQ(b->Read(BUFFER_U8, &read.v), BUFFER_OK) << where;
                ASSERT_EQ(b->Read(c.type, &read.v), BUFFER_OK) << where;
                ExpectRead(c, read.v, where);
                if (c.text == nullptr) {
                    Value peeked;
                    b->Peek(at, c.type, &peeked.v);
                    ExpectRead(c, peeked.v, where + " (peek)");
                }
            }
        }
    }
}

TEST(BufferKinds, HalfFloatsAreRefusedBothWays)
{
    auto b = Make(BUFFER_FIXED, 8, 1);
    Value half(1.0), read;
    // Eight bytes are free, so the refusal comes from the type and not from a lack of room. The
    // position must stay where it was.
    EXPECT_EQ(b->Write(BUFFER_F16, &half.v), BUFFER_UNSUPPORTED);
    EXPECT_EQ(b->m_Position, 0);
    EXPECT_EQ(b->Read(BUFFER_F16, &read.v), BUFFER_UNSUPPORTED);
    EXPECT_EQ(ValueToReal(read.v), 0.0);
}

TEST(BufferKinds, ReadingPastTheEndDependsOnTheKind)
{
    // A 4-byte buffer holding 1 2 3 4, a 32-bit read from offset 2.
    struct Case {
        int32_t kind;
        int32_t result;
        double value;
    };
    // The wrap read takes offsets 2, 3, 0 and 1, so the bytes 3, 4, 1, 2 form 0x02010403 with the
    // lowest byte first. The kinds that stop at the end hand back -3 along with the error. The
    // fast buffer reports the type, not the missing room.
    const Case cases[] = {
        {BUFFER_FIXED, BUFFER_UNSUPPORTED, -3},
        {BUFFER_GROW, BUFFER_UNSUPPORTED, -3},
        {BUFFER_VBUFFER, BUFFER_UNSUPPORTED, -3},
        {BUFFER_WRAP, BUFFER_OK, double(0x02010403)},
        {BUFFER_FAST, BUFFER_FAST_TYPE, 0},
    };
    for (const Case& c : cases) {
        auto b = Make(c.kind, 4, 1);
        std::memcpy(b->m_pData, "\x01\x02\x03\x04", 4);
        b->Seek(0, 2);
        Value read;
        EXPECT_EQ(b->Read(BUFFER_U32, &read.v), c.result) << c.kind;
        EXPECT_EQ(ValueToReal(read.v), c.value) << c.kind;
    }
}

TEST(BufferKinds, WritingAfterASeekPastTheEnd)
{
    struct Case {
        int32_t kind;
        int32_t result;
        int32_t sizeAfter;
    };
    // The byte at offset 100 needs 101 bytes. The grow buffer ends at 160, which is 10 doubled
    // until it is large enough; the kinds that refuse keep their size.
    const Case cases[] = {
        {BUFFER_FIXED, BUFFER_NO_ROOM, 10},
        {BUFFER_VBUFFER, BUFFER_NO_ROOM, 10},
        {BUFFER_FAST, BUFFER_NO_ROOM, 10},
        {BUFFER_GROW, BUFFER_OK, 160},
        {BUFFER_WRAP, BUFFER_OK, 10},
    };
    for (const Case& c : cases) {
        auto b = Make(c.kind, 10, 1);
        // Seeking past the end succeeds in all five kinds; only the write that follows tells them
        // apart.
        EXPECT_EQ(b->Seek(0, 100), 100);
        Value byte(9);
        EXPECT_EQ(b->Write(BUFFER_U8, &byte.v), c.result) << c.kind;
        EXPECT_EQ(b->m_Size, c.sizeAfter) << c.kind;
    }
    // The wrap buffer took the byte at 100 mod 10.
    auto wrap = Make(BUFFER_WRAP, 10, 1);
    wrap->Seek(0, 100);
    Value byte(9);
    wrap->Write(BUFFER_U8, &byte.v);
    EXPECT_EQ(wrap->m_pData[0], 9);
}

TEST(BufferKinds, PeekAndPoke)
{
    auto fixed = Make(BUFFER_FIXED, 8, 1);
    Value word(0x1234), read;
    fixed->Poke(6, BUFFER_U16, &word.v);
    fixed->Peek(6, BUFFER_U16, &read.v);
    EXPECT_EQ(ValueToReal(read.v), 0x1234);
    // A datum that would not fit, strings and texts peek as 0.
    fixed->Peek(7, BUFFER_U16, &read.v);
    EXPECT_EQ(ValueToReal(read.v), 0);
    // Two bytes from offset 7 would end at 9 in a buffer of 8, so nothing is stored. Byte 7 keeps
    // the 0x12 from the first poke, where a partial write would have left 0x34.
    fixed->Poke(7, BUFFER_U16, &word.v);
    EXPECT_EQ(fixed->m_pData[7], 0x12);
    Value text("xy");
    fixed->Poke(0, BUFFER_STRING, &text.v);
    // Three bytes are compared, to include the zero that ends the string.
    EXPECT_EQ(std::memcmp(fixed->m_pData, "xy", 3), 0);
    fixed->Peek(0, BUFFER_STRING, &read.v);
    EXPECT_EQ(ValueToReal(read.v), 0);
    // Peek and Poke take their own offsets, so none of the calls above may move the position.
    EXPECT_EQ(fixed->m_Position, 0);

    // A wrap buffer combines its last byte and its first.
    auto wrap = Make(BUFFER_WRAP, 8, 1);
    wrap->Poke(7, BUFFER_U16, &word.v);
    EXPECT_EQ(wrap->m_pData[7], 0x34);
    EXPECT_EQ(wrap->m_pData[0], 0x12);
    // Offset 15 is 15 mod 8 = 7, so this reads the datum just poked across the end.
    wrap->Peek(15, BUFFER_U16, &read.v);
    EXPECT_EQ(ValueToReal(read.v), 0x1234);
}

TEST(BufferKinds, RawBytesStopAtTheEndOrGrow)
{
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    auto fixed = Make(BUFFER_FIXED, 10, 1);
    fixed->Seek(0, 8);
    // The result counts bytes stored: from position 8 of 10 only two of the six fit.
    EXPECT_EQ(fixed->WriteBytes(six, 6, 1), 2);
    auto grow = Make(BUFFER_GROW, 10, 1);
    grow->Seek(0, 8);
    EXPECT_EQ(grow->WriteBytes(six, 6, 1), 6);
    // Raw bytes grow the buffer to just what they need, 8 + 6 = 14, unlike the single-byte write
    // above that went from 10 to 160.
    EXPECT_EQ(grow->m_Size, 14);
    auto wrap = Make(BUFFER_WRAP, 4, 1);
    // Size and count multiply to six bytes. The last two, 5 and 6, go round the end and replace 1
    // and 2 at the start.
    EXPECT_EQ(wrap->WriteBytes(six, 3, 2), 6);
    EXPECT_EQ(std::memcmp(wrap->m_pData, "\x05\x06\x03\x04", 4), 0);
    uint8_t out[6] = {};
    wrap->Seek(0, 2);
    EXPECT_EQ(wrap->ReadBytes(out, 6, 1), 6);
    EXPECT_EQ(std::memcmp(out, "\x03\x04\x05\x06\x03\x04", 6), 0);
    // Counts whose product overflows are refused.
    EXPECT_EQ(grow->WriteBytes(six, INT32_MAX, 4), 0);
    EXPECT_EQ(grow->ReadBytes(out, INT32_MAX, INT32_MAX), 0);
}

TEST(BufferKinds, OffsetsAndSizesNearTheLimitDoNothing)
{
    auto b = Make(BUFFER_FIXED, 16, 1);
    Value d(1.0), read;
    // Adding the 8 bytes of the datum to this offset passes the 32-bit limit. An end that wrapped
    // to a negative number would look as if it fitted.
    b->Poke(INT32_MAX - 2, BUFFER_F64, &d.v);
    b->Peek(INT32_MAX - 2, BUFFER_F64, &read.v);
    EXPECT_EQ(ValueToReal(read.v), 0);
    b->Resize(INT32_MAX);
    b->Resize(-5);
    EXPECT_EQ(b->m_Size, 16);
    b->Seek(0, INT32_MAX);
    EXPECT_EQ(b->Write(BUFFER_F64, &d.v), BUFFER_NO_ROOM);
    b->Seek(1, INT32_MAX);
    // The position must stay at the limit and not turn negative.
    EXPECT_EQ(b->m_Position, INT32_MAX);
    auto grow = Make(BUFFER_GROW, 16, 8);
    // Rounding this position up to a multiple of 8 gives 2147483648, one more than an int32_t can
    // hold. Even a grow buffer has to answer that there is no room and keep its size.
    grow->Seek(0, INT32_MAX - 3);
    EXPECT_EQ(grow->Write(BUFFER_F64, &d.v), BUFFER_NO_ROOM);
    EXPECT_EQ(grow->m_Size, 16);
}

} // namespace BufferKindsTests
