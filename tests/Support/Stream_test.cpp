/*
 * Exercises MemoryStream, a growable byte buffer with one position that reads and writes share.
 * Tests that read back what they wrote therefore first set the position to 0. The cases go from
 * raw bytes to typed values, length-prefixed strings, hex text, copies and borrowed views,
 * scrambling and file loading. Strings and hex texts that the stream hands out belong to the
 * caller and are released with MemoryManager::Free.
 */
#include "Platform/MemoryManager.h"
#include "Support/Support_Stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace StreamTests {

// Takes n bytes from the start of the data, whatever the position is. n must not exceed the
// stream's size.
std::string Bytes(const MemoryStream& s, int64_t n) { return std::string(reinterpret_cast<char*>(s.GetData()), size_t(n)); }

TEST(Stream, WritingGrowsToTwiceTheSizeOrWhatIsNeeded)
{
    // The size goes 0, 1, 5, 10. Four bytes at position 1 need 5, more than twice 1, so the size
    // is 5. One more byte needs 6, less than twice 5, so it is 10. From then on the size counts
    // spare room and the position tells how much was written.
    MemoryStream s(0);
    EXPECT_EQ(s.GetData(), nullptr);
    EXPECT_EQ(s.Write("a", 1), 1);
    EXPECT_EQ(s.GetSize(), 1);
    EXPECT_EQ(s.Write("bcde", 4), 4);
    EXPECT_EQ(s.GetSize(), 5);
    EXPECT_EQ(s.Write("f", 1), 1);
    EXPECT_EQ(s.GetSize(), 10);
    EXPECT_EQ(s.GetPosition(), 6);
    EXPECT_EQ(Bytes(s, 6), "abcdef");
    EXPECT_EQ(s.Write(nullptr, 3), 0);
    EXPECT_EQ(s.Write("x", 0), 0);
}

TEST(Stream, ReadsStopAtTheSize)
{
    MemoryStream s(0);
    s.Write("hello", 5);
    s.SetPosition(3);
    // Zeroed so that the two bytes read end as a C string.
    char out[8] = {};
    EXPECT_EQ(s.Read(out, 8), 2);
    EXPECT_STREQ(out, "lo");
    EXPECT_EQ(s.Read(out, 8), 0);
    EXPECT_EQ(s.Read(nullptr, 1), 0);
    // From a position outside the data a read gives nothing; -3 isn't treated as the start.
    s.SetPosition(-3);
    EXPECT_EQ(s.Read(out, 1), 0);
    s.SetPosition(100);
    EXPECT_EQ(s.Read(out, 1), 0);
}

TEST(Stream, SeekFromEachOrigin)
{
    // Origin 2 counts from the end (10 - 4 = 6), 1 from the position (6 + 3 = 9), 0 from the
    // start. An unknown origin leaves the position at 2 and returns it.
    MemoryStream s(10);
    EXPECT_EQ(s.Seek(-4, 2), 6);
    EXPECT_EQ(s.Seek(3, 1), 9);
    EXPECT_EQ(s.Seek(2, 0), 2);
    EXPECT_EQ(s.Seek(5, 7), 2);
}

TEST(Stream, TypedValuesRoundTripLittleEndian)
{
    MemoryStream s(0);
    s.WriteInt32(0x01020304);
    s.WriteInt64(-2);
    s.WriteDouble(2.5);
    EXPECT_EQ(s.GetData()[0], 0x04);
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInt32(), 0x01020304);
    EXPECT_EQ(s.ReadInt64(), -2);
    EXPECT_EQ(s.ReadDouble(), 2.5);
}

TEST(Stream, ShortValueReadsGiveZeroAndEndTheStream)
{
    MemoryStream s(0);
    s.Write("\x01\x02\x03\x04\x05\x06", 6);
    // Three bytes remain, too few for either type. The first read gives 0 rather than a partial
    // value and moves to the end at 6.
    s.SetPosition(3);
    EXPECT_EQ(s.ReadInt64(), 0);
    EXPECT_EQ(s.GetPosition(), 6);
    EXPECT_EQ(s.ReadInt32(), 0);
    EXPECT_EQ(s.GetPosition(), 6);
}

TEST(Stream, StringsRoundTripAndLengthZeroIsNull)
{
    // A string is a 4-byte length and its characters without a zero byte: "drill" takes 9 bytes,
    // the null and the empty string 4 each, which gives the positions 13 and 17.
    MemoryStream s(0);
    s.WriteString("drill");
    s.WriteString(nullptr);
    s.WriteString("");
    s.SetPosition(0);
    char* text = s.ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "drill");
    MemoryManager::Free(text);
    EXPECT_EQ(s.ReadString(), nullptr);
    EXPECT_EQ(s.GetPosition(), 13);
    EXPECT_EQ(s.ReadString(), nullptr);
    EXPECT_EQ(s.GetPosition(), 17);
}

TEST(Stream, StringLengthsBeyondTheEndAreCut)
{
    struct Case {
        int32_t length;
        const char* expected; // null: no string
    };
    // A negative length counts as too long, not as empty: -1 gives the same text as 1000.
    for (Case c : {Case{1000, "abc"}, Case{-1, "abc"}, Case{0x7FFFFFFF, "abc"}, Case{2, "ab"}}) {
        MemoryStream s(0);
        s.WriteInt32(c.length);
        s.Write("abc", 3);
        s.SetPosition(0);
        char* text = s.ReadString();
        ASSERT_NE(text, nullptr) << c.length;
        EXPECT_STREQ(text, c.expected) << c.length;
        MemoryManager::Free(text);
    }
    // Two bytes can't hold the 4-byte length, so it reads as 0 and no string results.
    MemoryStream shortLength(0);
    shortLength.Write("\x05\x00", 2);
    shortLength.SetPosition(0);
    EXPECT_EQ(shortLength.ReadString(), nullptr);
}

TEST(Stream, HexRoundTrip)
{
    // ToHex covers the bytes before the position and returns their count, not the number of
    // digits. FromHex also takes lower case and leaves the position at 0, ready for reading.
    MemoryStream s(0);
    s.Write("\x00\xAB\x10", 3);
    char* hex = nullptr;
    EXPECT_EQ(s.ToHex(&hex), 3);
    ASSERT_NE(hex, nullptr);
    EXPECT_STREQ(hex, "00AB10");
    MemoryManager::Free(hex);

    MemoryStream back(0);
    EXPECT_EQ(back.FromHex("00ab10"), 3);
    EXPECT_EQ(back.GetSize(), 3);
    EXPECT_EQ(back.GetPosition(), 0);
    EXPECT_EQ(Bytes(back, 3), std::string("\x00\xAB\x10", 3));
}

TEST(Stream, HexEdgeCases)
{
    MemoryStream empty(4);
    // A non-null start value shows that ToHex itself stores the null.
    char* hex = reinterpret_cast<char*>(1);
    EXPECT_EQ(empty.ToHex(&hex), 0); // position 0: nothing written yet
    EXPECT_EQ(hex, nullptr);

    MemoryStream s(0);
    EXPECT_EQ(s.FromHex(""), 0);
    // Pairs holding other characters are skipped; an odd last digit is ignored.
    EXPECT_EQ(s.FromHex("0Fzz10x"), 2);
    EXPECT_EQ(Bytes(s, 2), std::string("\x0F\x10", 2));
}

TEST(Stream, CopyAppendsAndClampsToTheSource)
{
    // Copying starts at the source's position and moves it: 3 bytes from 4 lead to 7, and of the
    // 100 asked for next the last 3 are left.
    MemoryStream source(0);
    source.Write("0123456789", 10);
    source.SetPosition(4);
    MemoryStream target(0);
    EXPECT_EQ(target.CopyFrom(&source, 3, false), 3);
    EXPECT_EQ(source.GetPosition(), 7);
    EXPECT_EQ(target.CopyFrom(&source, 100, false), 3);
    EXPECT_EQ(Bytes(target, 6), "456789");

    MemoryStream whole(0);
    // A count of 0 takes the whole source from its start, even though its position is already at
    // the end.
    EXPECT_EQ(whole.CopyFrom(&source, 0, true), 10);
    EXPECT_EQ(source.GetPosition(), 10);
    EXPECT_EQ(Bytes(whole, 10), "0123456789");
    // A copy asked for with borrow is still the stream's own (it can be written).
    EXPECT_EQ(whole.Write("!", 1), 1);
}

TEST(Stream, ViewsBorrowAndAreNeverWritten)
{
    MemoryStream source(0);
    source.Write("0123456789", 10);
    source.SetPosition(2);
    {
        // With borrow and a count, the view points into the source's data at its position, 2, and
        // moves the source on to 7. The source must outlive it.
        MemoryStream view(0);
        EXPECT_EQ(view.CopyFrom(&source, 5, true), 5);
        EXPECT_EQ(view.GetData(), source.GetData() + 2);
        EXPECT_EQ(view.GetPosition(), 5);
        EXPECT_EQ(source.GetPosition(), 7);
        EXPECT_EQ(view.Write("x", 1), 0);
        view.Free(); // keeps its view
        EXPECT_EQ(view.GetData(), source.GetData() + 2);
        // A view past the source's end is cut to what remains.
        EXPECT_EQ(view.CopyFrom(&source, 1000, true), 3);
        EXPECT_EQ(view.GetSize(), 3);
    }
    // The view has been destroyed by now, and the source's data is still there.
    EXPECT_EQ(Bytes(source, 10), "0123456789");
}

TEST(Stream, ScrambleIsUndoneAndKeepsZero)
{
    MemoryStream s(0);
    unsigned char all[256];
    for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
    s.Write(all, 256);
    // A length of 0 means up to the end. Unscramble needs the same key, offset and length to
    // restore the bytes.
    s.Scramble(1234567, 0, 0);
    EXPECT_EQ(s.GetData()[0], 0);
    int moved = 0;
    for (int i = 0; i < 256; ++i) moved += s.GetData()[i] != i;
    EXPECT_GT(moved, 200);
    s.Unscramble(1234567, 0, 0);
    EXPECT_EQ(std::memcmp(s.GetData(), all, 256), 0);

    // Only the given range changes.
    s.Scramble(-5, 10, 20);
    EXPECT_EQ(std::memcmp(s.GetData(), all, 10), 0);
    EXPECT_EQ(std::memcmp(s.GetData() + 30, all + 30, 226), 0);
    s.Unscramble(-5, 10, 20);
    EXPECT_EQ(std::memcmp(s.GetData(), all, 256), 0);
    s.Unscramble(1, 300, 5); // outside the data: nothing happens
}

TEST(Stream, LoadFileReadsFromTheOffset)
{
    // A writable array, because mkstemp puts the real name in place of the X characters.
    char name[] = "/tmp/lw_streamXXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "headerBODY", 10), 10);
    close(fd);
    MemoryStream s(0);
    s.LoadFile(name, 6);
    EXPECT_EQ(s.GetSize(), 4);
    EXPECT_EQ(Bytes(s, 4), "BODY");
    // The stream still holds BODY here, so this also shows that a load without data drops the old
    // contents.
    s.LoadFile(name, 11); // past the end: empty
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetData(), nullptr);
    s.LoadFile(name, -1);
    EXPECT_EQ(s.GetSize(), 0);
    s.LoadFile("/nonexistent/lw_file", 0);
    EXPECT_EQ(s.GetSize(), 0);
    unlink(name);
}

} // namespace StreamTests
