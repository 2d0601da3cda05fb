// Libraries opened on first use: the opener binds a table once, and a
// missing library or function leaves it unusable; the built programs do not
// name those libraries among the ones loaded at their start.
#include "RunnerTestSupport.h"

#include "Host_SharedLibrary.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <zlib.h>

namespace SharedLibrariesTests {

// Each pointer takes its type from zlib's own header through decltype, so a bound function is
// called with the right signature. Both stay null until a binder fills them.
struct ZlibTable {
    decltype(&zlibVersion) version = nullptr;
    decltype(&crc32) crc = nullptr;
};

TEST(SharedLibrary, BindsItsTableOnceAndGivesTheSameAnswerAfter)
{
    HostSharedLibrary library("libz.so.1");
    ZlibTable zlib;
    // Counts the runs of the callback. The second Open must answer true without running it again,
    // so the count stays at 1.
    int binds = 0;
    auto bindAll = [&](HostSymbolBinder& bind) {
        ++binds;
        bind(zlib.version, "zlibVersion");
        bind(zlib.crc, "crc32");
    };
    ASSERT_TRUE(library.Open(bindAll));
    EXPECT_TRUE(library.Open(bindAll));
    EXPECT_EQ(binds, 1);
    EXPECT_STREQ(zlib.version(), zlibVersion());
    // 0x352441c2 is the CRC-32 of the three bytes "abc", so a right value shows that the pointer
    // leads to the real function.
    EXPECT_EQ(zlib.crc(0, reinterpret_cast<const Bytef*>("abc"), 3), 0x352441c2u);
}

TEST(SharedLibrary, AMissingLibraryOrFunctionLeavesItUnusable)
{
    ZlibTable zlib;
    HostSharedLibrary missing("liblw-no-such-library.so.7");
    int binds = 0;
    // The callback must not run when the library itself can't be opened, and a second try must
    // fail in the same way.
    EXPECT_FALSE(missing.Open([&](HostSymbolBinder&) { ++binds; }));
    EXPECT_FALSE(missing.Open([&](HostSymbolBinder&) { ++binds; }));
    EXPECT_EQ(binds, 0);

    HostSharedLibrary partial("libz.so.1");
    EXPECT_FALSE(partial.Open([&](HostSymbolBinder& bind) {
        bind(zlib.version, "zlibVersion");
        // The first name exists in zlib and this one does not: one missing function is enough to
        // make Open answer false.
        bind(zlib.crc, "lw_no_such_function");
    }));
    EXPECT_EQ(zlib.crc, nullptr);
}

// The libraries a program names to be loaded at its start (its DT_NEEDED
// entries); empty when the file is not a readable 64-bit ELF file.
std::vector<std::string> NeededLibraries(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> needed;
    if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) return needed;
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    // Gives a section header by its index. An index past the end of the image gives a zeroed
    // header, whose type is SHT_NULL, so the loop below passes over it.
    auto section = [&](size_t index) {
        Elf64_Shdr s{};
        const size_t at = header.e_shoff + index * sizeof(Elf64_Shdr);
        if (at + sizeof s <= image.size()) std::memcpy(&s, image.data() + at, sizeof s);
        return s;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC) continue;
        // A dynamic section's sh_link is the index of its string table, and a DT_NEEDED entry
        // holds an offset into that table.
        const Elf64_Shdr strings = section(dynamic.sh_link);
        for (size_t at = dynamic.sh_offset; at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, image.data() + at, sizeof entry);
            if (entry.d_tag == DT_NEEDED && strings.sh_offset + entry.d_un.d_val < image.size())
                needed.emplace_back(image.c_str() + strings.sh_offset + entry.d_un.d_val);
        }
    }
    return needed;
}

TEST(SharedLibrary, TheRunnerLoadsTheLibrariesOfRareFeaturesOnlyOnFirstUse)
{
    const std::vector<std::string> needed = NeededLibraries(RunnerProgramPath());
    // An empty list would let the absence checks below pass without proving a thing. SDL2, which
    // must be present, shows that the names are read properly.
    ASSERT_FALSE(needed.empty()) << RunnerProgramPath();
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libSDL2-2.0.so.0"), needed.end());
    for (const char* rare : {"libzip.so.4", "libspirv-cross-c-shared.so.0", "libcurl.so.4", "libcrypto.so.3", "libjpeg.so.62",
                             "libgif.so.7", "libmpg123.so.0"})
        EXPECT_EQ(std::find(needed.begin(), needed.end(), rare), needed.end()) << rare;
}

} // namespace SharedLibrariesTests
