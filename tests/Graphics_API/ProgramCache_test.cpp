/*
 * Draws one scene over repeated device starts to show that linked programs are kept in a file,
 * loaded again later, and never change the picture. The fixture points XDG_CACHE_HOME at a fresh
 * folder, so the user's own cache is neither read nor altered. Each DrawScene call opens and
 * closes the device and so stands for one program start; the counts read after it describe that
 * start. The first call fills the cache, and later ones load from it or rebuild it.
 */
#include "Graphics_API/GraphicsTestWindow.h"

#include "Host_ProgramCache.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ProgramCacheTests {

// The member order has to match D3DFVF_XYZ | D3DFVF_DIFFUSE: three floats, then the packed colour.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};

// The cache folder moved to a fresh folder for the test, and back after.
class ProgramCacheTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        const char* saved = std::getenv("XDG_CACHE_HOME");
        // The text is copied because setenv may invalidate the pointer from getenv.
        m_saved = saved ? saved : "";
        // Tells a variable set to an empty text from one that was not set, so that TearDown
        // restores the right state.
        m_hadSaved = saved != nullptr;
        std::string pattern = std::filesystem::temp_directory_path().string() + "/programcache-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so the string holds the real folder name
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        setenv("XDG_CACHE_HOME", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        GraphicsTest::TearDown();
        if (m_hadSaved)
            setenv("XDG_CACHE_HOME", m_saved.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        std::filesystem::remove_all(m_folder);
    }

    std::string CacheFile() const { return m_folder + "/loomwright/gl-programs"; }

    std::string ReadCacheFile() const
    {
        std::ifstream in(CacheFile(), std::ios::binary);
        // A missing file reads as an empty string, which the tests assert against.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void WriteCacheFile(const std::string& bytes) const
    {
        std::filesystem::create_directories(m_folder + "/loomwright");
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the device opens.
        std::ofstream(CacheFile(), std::ios::binary) << bytes;
    }

    // Opens the device, draws a coloured triangle with the untextured program
    // over a cleared frame and returns the frame's pixels; closes the device.
    std::vector<uint32_t> DrawScene()
    {
        // EXPECT and not ASSERT, since ASSERT can return only from a void function.
        EXPECT_TRUE(Open());
        StartClearedFrame();
        const ColourVertex triangle[3] = {{40, 40, 0, 0xFFFF8000u}, {600, 80, 0, 0xFF00FF40u}, {200, 440, 0, 0x800000FFu}};
        HostDevice* device = g_deviceState.device;
        device->SetTexture(0, nullptr);
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ColourVertex)), D3D_OK);
        // The pixels are read while the frame and the device are still open.
        std::vector<uint32_t> pixels = Read(0, 0, 640, 480);
        End_Frame(false);
        CloseGraphicsWindow();
        return pixels;
    }

private:
    std::string m_folder, m_saved;
    bool m_hadSaved = false;
};

bool HasCoverage(const std::vector<uint32_t>& pixels)
{
    // Alpha is ignored. The triangle covers about 108800 pixels, so 50000 rules out comparing
    // blank frames with each other.
    return std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0; }) > 50000;
}

TEST_F(ProgramCacheTest, ProgramsLinkedOnceAreLoadedAtTheNextStartAndDrawTheSame)
{
    const std::vector<uint32_t> compiled = DrawScene();
    ASSERT_TRUE(HasCoverage(compiled));
    // The 2-D program made with the device and the untextured one drawn with.
    EXPECT_EQ(HostProgramCache_Counts().stored, 2u);
    EXPECT_EQ(HostProgramCache_Counts().loaded, 0u);
    EXPECT_EQ(HostProgramCache_Path(), CacheFile());
    const std::string file = ReadCacheFile();
    ASSERT_FALSE(file.empty());

    EXPECT_EQ(DrawScene(), compiled);
    EXPECT_EQ(HostProgramCache_Counts().loaded, 2u);
    EXPECT_EQ(HostProgramCache_Counts().stored, 0u);
    EXPECT_EQ(ReadCacheFile(), file); // nothing new to keep
}

TEST_F(ProgramCacheTest, AnUnusableCacheFileIsCompiledPastAndReplaced)
{
    const std::vector<uint32_t> expected = DrawScene();
    const std::string good = ReadCacheFile();
    // Guards the edits below, which touch byte 18 and the last 40 bytes.
    ASSERT_GT(good.size(), 64u);
    std::string foreignDriver = good;
    foreignDriver[18] ^= 0x20; // a letter of the driver's name
    std::string damagedBinary = good;
    // Inverting bytes keeps the file's length, so this case differs from the cut and the
    // lengthened ones.
    for (size_t i = good.size() - 40; i < good.size(); ++i)
        damagedBinary[i] = char(~damagedBinary[i]);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a cache file", "PNG and other things that are not programs"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"longer than its records", good + "tail"},
        {"another driver's", foreignDriver},
        {"a binary the driver refuses", damagedBinary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteCacheFile(c.bytes);
        EXPECT_EQ(DrawScene(), expected);
        // What could not be loaded was compiled and the file written anew.
        EXPECT_GT(HostProgramCache_Counts().stored, 0u);
        // A second start proves that the file was repaired: both programs now come from it.
        EXPECT_EQ(DrawScene(), expected);
        EXPECT_EQ(HostProgramCache_Counts().loaded, 2u);
    }
}

} // namespace ProgramCacheTests
