// The built-ins' inline number path against the general Write and Read: on
// twin buffers, every kind, alignment, number type and start position (up to
// past the end), with values at the edges of the getters' conversions, both
// leave the same bytes, position and used size and give the same answer.
#include "Buffer/Buffer_Class.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace BufferInlinePathTests {

// Only BUFFER_FAST has a class of its own. The other four kinds share Buffer_Standard, which tells
// them apart by the kind passed in.
std::unique_ptr<IBuffer> Make(int32_t kind, int32_t size, int32_t alignment)
{
    if (kind == BUFFER_FAST) return std::make_unique<Buffer_Fast>(size, kind, alignment);
    return std::make_unique<Buffer_Standard>(size, kind, alignment);
}

const int32_t kKinds[] = {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP, BUFFER_FAST, BUFFER_VBUFFER};
const int32_t kNumberTypes[] = {BUFFER_U8,  BUFFER_S8,  BUFFER_U16, BUFFER_S16,  BUFFER_U32,
                                BUFFER_S32, BUFFER_F16, BUFFER_F32, BUFFER_F64,  BUFFER_BOOL,
                                BUFFER_U64, 0,          99};
// The values sit on both sides of the integer limits: 2147483647.9 still truncates to the largest
// signed 32-bit number, while 2147483648.0 is the first one above it. 3.4e38 still fits a 32-bit
// float and 1e300 does not.
const double kValues[] = {0.0,           1.0,          -1.0,          0.5,          -0.5,
                          255.7,         -129.0,       70000.0,       2147483647.9, -2147483648.9,
                          2147483648.0,  -2147483649.0, 4294967295.0, 4294967296.0, 1e300,
                          -1e300,        3.4e38,       std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};

// The twins agree on everything a script or a later access could see.
void ExpectSameState(const IBuffer& inline_, const IBuffer& general, const std::string& where)
{
    // This has to stop the helper on a mismatch, because the memcmp below reads m_Size bytes from
    // both buffers and would run past the end of a shorter one.
    ASSERT_EQ(inline_.m_Size, general.m_Size) << where;
    EXPECT_EQ(inline_.m_Position, general.m_Position) << where;
    EXPECT_EQ(inline_.m_WrapPhase, general.m_WrapPhase) << where;
    EXPECT_EQ(inline_.GetUsedSize(), general.GetUsedSize()) << where;
    EXPECT_EQ(std::memcmp(inline_.m_pData, general.m_pData, size_t(general.m_Size)), 0) << where;
}

// Kinds must match before the payloads are compared. 64-bit integers are compared as integers,
// since a double cannot hold them all exactly, and two NaNs count as equal although == says
// otherwise.
bool SameValue(const RValue& a, const RValue& b)
{
    if (ValueKind(a) != ValueKind(b)) return false;
    if (ValueKind(a) == VALUE_INT64) return a.v64 == b.v64;
    return a.val == b.val || (std::isnan(a.val) && std::isnan(b.val));
}

// The starts matter together with the type and alignment in a 16-byte buffer. At alignment 1 a
// 4-byte datum at 12 ends exactly at the end, while an 8-byte one does not fit. At alignment 8 a
// start of 9 rounds up to 16, where nothing is left.
TEST(BufferInlinePath, WritesMatchTheGeneralPath)
{
    constexpr int32_t kSize = 16;
    for (int32_t kind : kKinds)
        for (int32_t alignment : {1, 4, 8})
            for (int32_t type : kNumberTypes)
                for (double d : kValues)
                    for (int32_t start : {0, 1, 3, 9, 12, 15, 16, 20}) {
                        const std::string where = "kind " + std::to_string(kind) + " alignment " +
                                                  std::to_string(alignment) + " type " + std::to_string(type) +
                                                  " value " + std::to_string(d) + " start " + std::to_string(start);
                        auto viaInline = Make(kind, kSize, alignment), viaGeneral = Make(kind, kSize, alignment);
                        for (IBuffer* b : {viaInline.get(), viaGeneral.get()}) {
                            // Both twins start from the same nonzero pattern, so a zero or a stray
                            // byte stored by only one path shows up in the memcmp.
                            std::memset(b->m_pData, 0xAB, kSize);
                            b->Seek(0, start);
                        }
                        RValue value;
                        ValueMakeReal(value, d);
                        // A refused inline attempt falls back to Write on the same buffer. The
                        // attempt must therefore leave position and bytes untouched when it
                        // returns false, or this twin drifts from the other. It must also refuse
                        // whatever Write would answer with an error, because true counts as
                        // BUFFER_OK here.
                        const int32_t answer =
                            viaInline->TryWriteNumber(type, value) ? BUFFER_OK : viaInline->Write(type, &value);
                        EXPECT_EQ(answer, viaGeneral->Write(type, &value)) << where;
                        ExpectSameState(*viaInline, *viaGeneral, where);
                    }
}

TEST(BufferInlinePath, ReadsMatchTheGeneralPath)
{
    constexpr int32_t kSize = 16;
    for (int32_t kind : kKinds)
        for (int32_t alignment : {1, 4, 8})
            for (int32_t type : kNumberTypes)
                for (int32_t start : {0, 1, 3, 7, 9, 12, 15, 16, 20}) {
                    const std::string where = "kind " + std::to_string(kind) + " alignment " +
                                              std::to_string(alignment) + " type " + std::to_string(type) +
                                              " start " + std::to_string(start);
                    auto viaInline = Make(kind, kSize, alignment), viaGeneral = Make(kind, kSize, alignment);
                    for (IBuffer* b : {viaInline.get(), viaGeneral.get()}) {
                        // Bytes that give negatives, NaNs and large values in every width.
                        for (int32_t i = 0; i < kSize; ++i) b->m_pData[i] = uint8_t(0xF7 - i * 13);
                        b->Seek(0, start);
                    }
                    RValue a, b;
                    // Both results start out the same, so one that is set by a single path shows
                    // up as a difference.
                    ValueMakeUndefined(a);
                    ValueMakeUndefined(b);
                    const int32_t answer = viaInline->TryReadNumber(type, a) ? BUFFER_OK : viaInline->Read(type, &a);
                    EXPECT_EQ(answer, viaGeneral->Read(type, &b)) << where;
                    EXPECT_TRUE(SameValue(a, b)) << where;
                    ExpectSameState(*viaInline, *viaGeneral, where);
                }
}

TEST(BufferInlinePath, GrowingAndWrappingAreLeftToTheGeneralPath)
{
    RValue value;
    ValueMakeReal(value, 7.0);
    auto grow = Make(BUFFER_GROW, 4, 1);
    grow->Seek(0, 2);
    // Four bytes from position 2 would end at 6 in a buffer of 4. The inline path must refuse
    // without resizing, which the size check below confirms.
    EXPECT_FALSE(grow->TryWriteNumber(BUFFER_S32, value));
    EXPECT_EQ(grow->m_Size, 4);
    auto wrap = Make(BUFFER_WRAP, 4, 1);
    // One byte at position 0 would fit, so it is the wrap kind itself that makes the inline path
    // refuse, for reads as well as writes.
    EXPECT_FALSE(wrap->TryWriteNumber(BUFFER_U8, value));
    EXPECT_FALSE(wrap->TryReadNumber(BUFFER_U8, value));
    // A value that is not a real is converted by the getters.
    auto fixed = Make(BUFFER_FIXED, 4, 1);
    RValue integer;
    ValueMakeInt32(integer, 5);
    // The number 5 would fit a byte; the refusal depends on the value's kind and not on its size.
    EXPECT_FALSE(fixed->TryWriteNumber(BUFFER_U8, integer));
}

} // namespace BufferInlinePathTests
