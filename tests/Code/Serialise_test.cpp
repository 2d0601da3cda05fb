#include "ValueTest.h"

#include "Buffer/Buffer_Class.h"

#include <gtest/gtest.h>

#include <cstring>

namespace SerialiseTests {

Value RoundTrip(RValue& v)
{
    IBuffer buffer(16, BUFFER_GROW, 1);
    ValueSerialise(v, &buffer);
    const int32_t end = buffer.m_Position;
    buffer.Seek(0, 0);
    Value out = Str("replaced");
    EXPECT_TRUE(ValueDeserialise(out, &buffer));
    EXPECT_EQ(buffer.m_Position, end);
    return out;
}

// A buffer holding the given signed 32-bit words.
IBuffer* Words(std::initializer_list<int32_t> words)
{
    auto* buffer = new IBuffer(0, BUFFER_GROW, 1);
    for (int32_t w : words) {
        Value v = Int32(w);
        buffer->Write(BUFFER_S32, &v.v);
    }
    buffer->Seek(0, 0);
    return buffer;
}

TEST(Serialise, RealsStringsAndNestedArraysComeBack)
{
    Value inner;
    ArraySetElement(inner, Str("deep"), 32000 * 1 + 2);
    Value a;
    ArraySetElement(a, Real(1.25), 0);
    ArraySetElement(a, Str("two"), 1);
    ArraySetElement(a, inner, 32000 * 2);
    Value back = RoundTrip(a);
    EXPECT_EQ(Text(back), Text(a));
    EXPECT_EQ(Text(back), "{ { 1.25,two }, {  }, { { {  }, { 0,0,deep },  } },  }");
    EXPECT_NE(back->pArray, a->pArray);
    EXPECT_EQ(back->pArray->owner, &back.v);

    Value pi = Real(3.14159);
    EXPECT_EQ(RoundTrip(pi)->val, 3.14159);
    Value s = Str("héllo");
    EXPECT_EQ(Text(RoundTrip(s)), "héllo");
}

// A one-row array longer than a row's stride (only a reader makes one): its
// row lies outside the record, whose own row, the fast paths' view of row 0,
// reaches a row's stride of it, in the array read and in a copy of it; index
// 32000 is row 1's first element, which it lacks.
TEST(Serialise, ARowLongerThanTheStrideIsNotTheRecordsOwn)
{
    constexpr int32_t length = ARRAY_ROW_STRIDE + 2;
    IBuffer buffer(0, BUFFER_GROW, 1);
    for (const int32_t word : {int32_t{VALUE_ARRAY}, 1, length}) {
        Value v = Int32(word);
        buffer.Write(BUFFER_S32, &v.v);
    }
    for (int32_t c = 0; c < length; ++c) ValueSerialise(Real(c).v, &buffer);
    buffer.Seek(0, 0);
    Value a;
    ASSERT_TRUE(ValueDeserialise(a, &buffer));
    Value b = a;
    ArraySetElement(b, Real(-1), 5); // copy on write
    for (Value* v : {&a, &b}) {
        const ArrayRecord* record = v->v.pArray;
        ASSERT_EQ(record->rowCount, 1);
        EXPECT_EQ(record->rows[0].length, length);
        EXPECT_EQ(record->firstRow.length, ARRAY_ROW_STRIDE);
        Value element;
        EXPECT_TRUE(ArrayGetElement(element, v->v, ARRAY_ROW_STRIDE - 1));
        EXPECT_EQ(element->val, ARRAY_ROW_STRIDE - 1);
        EXPECT_FALSE(ArrayGetElement(element, v->v, ARRAY_ROW_STRIDE));
    }
}

TEST(Serialise, OtherKindsKeepOnlyTheirKindWord)
{
    for (Value v : {Int32(7), Int64(9), Bool(true), Pointer(5), Undefined()}) {
        Value back = RoundTrip(v);
        EXPECT_EQ(back->kind, v->kind);
        EXPECT_EQ(back->v64, 0);
    }
    Value marked = Real(1);
    marked->kind = VALUE_REAL | VALUE_MARK_LIST;
    Value back = RoundTrip(marked);
    EXPECT_EQ(back->kind, VALUE_REAL | VALUE_MARK_LIST);
}

// An object value was saved as its kind alone: nothing stands behind it, so
// it reads as undefined (also one an array holds), and the reads count them
// until the count is taken.
TEST(Serialise, ObjectValuesReadAsUndefinedAndAreCounted)
{
    ValueDeserialise_TakeDroppedObjects();
    for (const int32_t kind : {int32_t(VALUE_OBJECT), int32_t(VALUE_ACCESSOR), int32_t(VALUE_OBJECT | VALUE_MARK_MAP)}) {
        IBuffer* buffer = Words({kind});
        Value back = Real(1);
        EXPECT_TRUE(ValueDeserialise(back, buffer));
        EXPECT_EQ(back->kind, VALUE_UNDEFINED) << kind;
        delete buffer;
    }
    IBuffer* inArray = Words({VALUE_ARRAY, 1, 2, VALUE_OBJECT, VALUE_REAL, 0, 0});
    Value array;
    EXPECT_TRUE(ValueDeserialise(array, inArray));
    RValue element;
    ValueMakeUndefined(element);
    ASSERT_TRUE(ArrayGetElement(element, array.v, 0));
    EXPECT_EQ(ValueKind(element), VALUE_UNDEFINED);
    ValueFree(element);
    delete inArray;
    EXPECT_EQ(ValueDeserialise_TakeDroppedObjects(), 4);
    EXPECT_EQ(ValueDeserialise_TakeDroppedObjects(), 0);
}

TEST(Serialise, TheLayoutIsKindWordThenPayload)
{
    Value a;
    ArraySetElement(a, Str("ab"), 0);
    IBuffer buffer(0, BUFFER_GROW, 1);
    ValueSerialise(a, &buffer);
    const uint8_t expected[] = {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'a', 'b', 0};
    ASSERT_EQ(buffer.GetUsedSize(), static_cast<int32_t>(sizeof expected));
    EXPECT_EQ(std::memcmp(buffer.m_pData, expected, sizeof expected), 0);

    Value noText = Str(nullptr);
    IBuffer b2(0, BUFFER_GROW, 1);
    ValueSerialise(noText, &b2);
    EXPECT_EQ(b2.GetUsedSize(), 6); // kind word, then the text "\x04" and its terminator
    EXPECT_EQ(b2.m_pData[4], 4);
}

TEST(Serialise, DamagedDataIsRefusedAndLeavesUndefined)
{
    struct Case {
        const char* what;
        IBuffer* buffer;
    };
    Case cases[] = {
        {"empty", Words({})},
        {"real without payload", Words({0})},
        {"row count beyond the data", Words({2, 1000000})},
        {"negative row count", Words({2, -1})},
        {"element count beyond the data", Words({2, 1, 0x7FFFFFFF})},
        {"negative element count", Words({2, 1, -5})},
        {"element payload missing", Words({2, 1, 1, 0})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Value v = Str("before");
        EXPECT_FALSE(ValueDeserialise(v, c.buffer));
        EXPECT_EQ(ValueKind(v.v), VALUE_UNDEFINED);
        delete c.buffer;
    }
}

TEST(Serialise, NestingDeeperThanTheLimitIsRefused)
{
    IBuffer buffer(0, BUFFER_GROW, 1);
    for (int depth = 0; depth <= VALUE_SERIAL_MAX_DEPTH + 1; ++depth) {
        for (int32_t w : {2, 1, 1}) { // an array of one row holding one element
            Value v = Int32(w);
            buffer.Write(BUFFER_S32, &v.v);
        }
    }
    Value zero = Real(0);
    ValueSerialise(zero, &buffer);
    buffer.Seek(0, 0);
    Value v;
    EXPECT_FALSE(ValueDeserialise(v, &buffer));
}

TEST(Serialise, AnArrayHoldingItselfIsWrittenToTheDepthLimit)
{
    Value a;
    ArraySetElement(a, Real(1), 0);
    ArraySetElement(a, a, 1);
    Value back = RoundTrip(a);
    int depth = 0;
    for (RValue* v = &back.v; ValueKind(*v) == VALUE_ARRAY && v->pArray->rowCount > 0; v = &v->pArray->rows[0].elements[1])
        ++depth;
    EXPECT_EQ(depth, VALUE_SERIAL_MAX_DEPTH);
    ArraySetElement(a, Real(0), 1);
}

} // namespace SerialiseTests
