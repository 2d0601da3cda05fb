/*
 * Checks the typed buffer through its raw bytes, position and size as well as its return codes.
 * Each test builds its own buffer on the stack, mostly writes numbers through one helper, then
 * rewinds with Seek before reading, since reads and writes share one position.
 */
#include "Buffer/Buffer_Class.h"

#include <gtest/gtest.h>

#include <cstring>

namespace BufferTests {

struct Scratch {
    // Starts undefined so that the destructor has a valid value to free even when no read filled
    // it; a string read leaves text that must be released.
    RValue v;
    Scratch() { ValueMakeUndefined(v); }
    ~Scratch() { ValueFree(v); }
};

int32_t WriteReal(IBuffer& b, int32_t type, double d)
{
    RValue v;
    ValueMakeReal(v, d);
    return b.Write(type, &v);
}

TEST(Buffer, AlignmentIsRoundedUpToAPowerOfTwo)
{
    // Requests are capped at 1024, so 5000 gives 1024, and 0 becomes 1.
    for (auto [requested, alignment] : {std::pair{3, 4}, {600, 1024}, {512, 512}, {1024, 1024}, {0, 1}, {5000, 1024}}) {
        IBuffer b(8, BUFFER_FIXED, requested);
        EXPECT_EQ(b.m_Alignment, alignment);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.m_pData) % static_cast<uintptr_t>(alignment), 0u);
    }
}

TEST(Buffer, TypedWritesAlignAndReadBack)
{
    IBuffer b(16, BUFFER_FIXED, 4);
    EXPECT_EQ(WriteReal(b, BUFFER_U8, 0x1FF), BUFFER_OK);
    EXPECT_EQ(WriteReal(b, BUFFER_U32, 4000000000.0), BUFFER_OK);
    // The byte ends at 1, the U32 is aligned up to 4 and ends at 8.
    EXPECT_EQ(b.m_Position, 8);
    EXPECT_EQ(b.m_pData[0], 0xFF);
    EXPECT_EQ(b.m_pData[1], 0);
    EXPECT_EQ(WriteReal(b, BUFFER_F64, -2.5), BUFFER_OK);
    b.Seek(0, 0);
    Scratch s;
    // The stored 0xFF is read back as signed, hence -1.
    EXPECT_EQ(b.Read(BUFFER_S8, &s.v), BUFFER_OK);
    EXPECT_EQ(s.v.val, -1.0);
    EXPECT_EQ(b.Read(BUFFER_U32, &s.v), BUFFER_OK);
    EXPECT_EQ(s.v.val, 4000000000.0);
    EXPECT_EQ(b.Read(BUFFER_F64, &s.v), BUFFER_OK);
    EXPECT_EQ(s.v.val, -2.5);
}

TEST(Buffer, AFullFixedBufferRefusesAndReadsOutsideGiveMinusThree)
{
    IBuffer b(3, BUFFER_FIXED, 1);
    EXPECT_EQ(WriteReal(b, BUFFER_U32, 1), BUFFER_NO_ROOM);
    EXPECT_EQ(b.m_pData[0], 0);
    Scratch s;
    EXPECT_EQ(b.Read(BUFFER_U32, &s.v), BUFFER_UNSUPPORTED);
    EXPECT_EQ(s.v.val, -3.0);
    b.Seek(0, 100);
    // Seek does not clamp a fixed buffer's position; the write after it is what fails.
    EXPECT_EQ(b.m_Position, 100);
    EXPECT_EQ(WriteReal(b, BUFFER_U8, 1), BUFFER_NO_ROOM);
}

TEST(Buffer, AGrowBufferDoubles)
{
    IBuffer b(4, BUFFER_GROW, 1);
    for (int i = 0; i < 5; ++i) WriteReal(b, BUFFER_U8, i);
    EXPECT_EQ(b.m_Size, 8);
    EXPECT_EQ(b.GetUsedSize(), 5);
    IBuffer c(8, BUFFER_GROW, 1);
    c.Seek(0, 6);
    WriteReal(c, BUFFER_U32, 1);
    // Four bytes from 6 end at 10, past 8, so the size doubles to 16.
    EXPECT_EQ(c.m_Size, 16);
    IBuffer empty(0, BUFFER_GROW, 1);
    EXPECT_EQ(WriteReal(empty, BUFFER_F64, 1), BUFFER_OK);
    EXPECT_EQ(empty.m_Size, 8);
}

TEST(Buffer, AWrapBufferKeepsAlignmentAcrossTheWrap)
{
    IBuffer b(10, BUFFER_WRAP, 4);
    // Alignment follows the running offset, not the wrapped position: the fourth write goes to 12,
    // which is byte 2 of 10, and the fifth to 16, byte 6.
    for (int i = 1; i <= 5; ++i) WriteReal(b, BUFFER_U8, i);
    EXPECT_EQ(b.m_pData[0], 1);
    EXPECT_EQ(b.m_pData[4], 2);
    EXPECT_EQ(b.m_pData[8], 3);
    EXPECT_EQ(b.m_pData[2], 4);
    EXPECT_EQ(b.m_pData[6], 5);
    EXPECT_EQ(b.m_WrapPhase, 2);
    EXPECT_EQ(b.Seek(2, 3), 7);
    b.Seek(0, 0);
    // -25 from 0 wraps by three lengths: -25 + 30 = 5.
    EXPECT_EQ(b.Seek(1, -25), 5);
}

TEST(Buffer, StringsAreZeroTerminatedAndReadUpToTheUsedSize)
{
    IBuffer b(0, BUFFER_GROW, 1);
    EXPECT_EQ(b.WriteString("hi"), BUFFER_OK);
    EXPECT_EQ(b.GetUsedSize(), 3);
    EXPECT_EQ(b.WriteString(nullptr), BUFFER_OK);
    b.Seek(0, 0);
    char* hi = b.ReadString();
    EXPECT_STREQ(hi, "hi");
    ValueMemFree(hi);
    char* none = b.ReadString();
    EXPECT_STREQ(none, "\x04");
    ValueMemFree(none);

    IBuffer raw(4, BUFFER_FIXED, 1);
    std::memcpy(raw.m_pData, "abcd", 4);
    Scratch s;
    EXPECT_EQ(raw.Read(BUFFER_STRING, &s.v), BUFFER_OK);
    EXPECT_STREQ(ValueStringText(s.v), "abcd");
    // With no terminator the read stops after 4 bytes, yet the position still steps over one.
    EXPECT_EQ(raw.m_Position, 5);
}

TEST(Buffer, Resize)
{
    IBuffer b(8, BUFFER_GROW, 1);
    for (int i = 0; i < 8; ++i) b.m_pData[i] = static_cast<uint8_t>(i + 1);
    b.Seek(0, 6);
    b.Resize(4);
    // Position 6 lies outside the 4 bytes left.
    EXPECT_EQ(b.m_Position, 0);
    EXPECT_EQ(b.m_pData[3], 4);
    b.Resize(16);
    EXPECT_EQ(b.m_pData[3], 4);
    EXPECT_EQ(b.m_pData[8], 0);
}

} // namespace BufferTests
