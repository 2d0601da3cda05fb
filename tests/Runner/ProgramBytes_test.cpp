// A private view of bytes the program carries in its file: it shows the
// loaded bytes, takes writes without touching them, starts from the file's
// bytes again when reopened, and is refused for memory the file does not hold.
#include "Host_ProgramBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace ProgramBytesTests {

// Three pages and more of read-only data, each byte telling its place.
constexpr std::array<uint8_t, 3 * 4096 + 100> MakeCarried()
{
    std::array<uint8_t, 3 * 4096 + 100> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}
const std::array<uint8_t, 3 * 4096 + 100> kCarried = MakeCarried();

TEST(ProgramBytes, AViewShowsTheCarriedBytesAndKeepsItsWritesToItself)
{
    const uint8_t* inside = kCarried.data() + 10;
    const size_t length = kCarried.size() - 20;
    HostProgramBytes view;
    ASSERT_TRUE(view.Open(inside, length));
    ASSERT_NE(view.Bytes(), nullptr);
    EXPECT_NE(view.Bytes(), inside);
    EXPECT_EQ(std::memcmp(view.Bytes(), inside, length), 0);

    std::memset(view.Bytes() + 4000, 0xEE, 300);
    EXPECT_EQ(view.Bytes()[4100], 0xEE);
    EXPECT_EQ(kCarried[4110], uint8_t(4110 * 7 + 4110 / 251));

    ASSERT_TRUE(view.Open(inside, length));
    EXPECT_EQ(std::memcmp(view.Bytes(), inside, length), 0);
    view.Close();
    EXPECT_EQ(view.Bytes(), nullptr);
}

TEST(ProgramBytes, MemoryTheProgramsFileDoesNotHoldHasNoView)
{
    std::vector<uint8_t> heap(kCarried.begin(), kCarried.end());
    HostProgramBytes view;
    EXPECT_FALSE(view.Open(heap.data(), heap.size()));
    EXPECT_EQ(view.Bytes(), nullptr);
    EXPECT_FALSE(view.Open(nullptr, 10));
    EXPECT_FALSE(view.Open(kCarried.data(), 0));
}

} // namespace ProgramBytesTests
