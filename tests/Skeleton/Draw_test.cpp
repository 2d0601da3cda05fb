// The rig drawn on the offscreen device and read back: poses along the swing,
// the blue skin, a tint, and the bounds of draw_skeleton_collision. The
// picture is saved as skeleton_poses.png in the build folder.
#include "DataFile/DataFileWriter.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/GraphicsTestWindow.h"
#include "Skeleton/SkeletonFixture.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace DrawTests {

using SkeletonRig::kBlue;
using SkeletonRig::kGreen;
using SkeletonRig::kRed;
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;


class SkeletonDraw : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(Open(640, 480));
        Draw_InitState();
        m_folder.WriteRig();
        ASSERT_TRUE(m_rig.LoadFromFiles("rig", m_folder.File("")));
        StartClearedFrame();
    }
    void TearDown() override
    {
        GraphicsFlush();
        m_rig.Free();
        Texture_FreeAll();
        GraphicsTest::TearDown();
    }

    SkeletonRig::Folder m_folder;
    SkeletonRig::CapturedRunnerConsole m_console;
    SkeletonResource m_rig;
};

TEST_F(SkeletonDraw, PosesSkinsTintAndBoundsAreDrawnWhereTheBonesPutThem)
{
    // Top row: frames 0, 15 and 29 of the swing (0, 45 and 87 degrees).
    m_rig.Draw("swing", nullptr, 0, 60, 80, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    m_rig.Draw("swing", nullptr, 15, 240, 80, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    m_rig.Draw("swing", nullptr, 29, 420, 80, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    // Bottom row: the blue skin mirrored, a red-only tint, and the bounds.
    m_rig.DrawTime("swing", "blue", 0, 160, 200, -1, 1, 0, 0xFFFFFF, 1);
    m_rig.Draw(nullptr, nullptr, 0, 300, 200, 1, 1, 0, 0x0000FF, 1, nullptr);
    m_rig.DrawCollision("swing", 0, 460, 200, 2, 2, 0, 0xFFFFFF);
    GraphicsFlush();

    struct Probe {
        const char* what;
        int x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        {"body at the root", 60, 80, kRed},
        {"bar along the level arm", 126, 80, kGreen},
        {"gap between body and bar", 90, 80, kBlack},
        {"bar at 45 degrees, up and right", 301, 69, kGreen},
        {"nothing where a level bar would be", 306, 80, kBlack},
        {"bar almost upright", 471, 60, kGreen},
        {"mirrored blue bar on the left", 94, 200, kBlue},
        {"nothing right of the mirrored rig", 226, 200, kBlack},
        {"tinted body keeps its red", 300, 200, kRed},
        {"tinted bar loses its green", 366, 200, kBlack},
        {"inside the doubled bounds nothing is drawn", 460, 200, kBlack},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(Pixel(p.x, p.y), p.colour);
    }
    // The bounds' lines pass within a pixel of the corners of the doubled box.
    for (const auto& [x, y] : {std::pair{444, 184}, std::pair{476, 216}}) {
        const std::vector<uint32_t> around = Read(x - 1, y - 1, 3, 3);
        EXPECT_NE(std::find(around.begin(), around.end(), kWhite), around.end()) << x << "," << y;
    }

    const char* dir = std::getenv("LW_TEST_BINARY_DIR");
    const std::vector<uint32_t> picture = Read(0, 0, 520, 260);
    DataFile::WriteBytes(std::string(dir ? dir : "/tmp") + "/skeleton_poses.png",
                         DataFile::EncodePNG(picture.data(), 520, 260));
}

// The rig with two meshes on the green region: a square standing on the arm
// (plain vertices on the arm) and a square left of the body whose corners
// are weighted to the root.
TEST_F(SkeletonDraw, MeshesPlainAndWeightedAreDrawnAsTheirTriangles)
{
    std::string json = SkeletonRig::kJson;
    const auto replace = [&json](const std::string& from, const std::string& to) {
        const size_t at = json.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        json.replace(at, from.size(), to);
    };
    replace("{ \"name\": \"hat\", \"bone\": \"arm\" }",
            "{ \"name\": \"hat\", \"bone\": \"arm\", \"attachment\": \"patch\" },"
            " { \"name\": \"tail\", \"bone\": \"root\", \"attachment\": \"tail\" }");
    replace("\"hitbox\": { \"box\"",
            "\"hat\": { \"patch\": { \"type\": \"mesh\", \"path\": \"arm\", \"uvs\": [ 0, 0, 1, 0, 1, 1, 0, 1 ],"
            " \"triangles\": [ 0, 1, 2, 2, 3, 0 ], \"vertices\": [ 0, 40, 20, 40, 20, 20, 0, 20 ] } },"
            " \"tail\": { \"tail\": { \"type\": \"mesh\", \"path\": \"arm\", \"uvs\": [ 0, 0, 1, 0, 1, 1, 0, 1 ],"
            " \"triangles\": [ 0, 1, 2, 2, 3, 0 ], \"vertices\": [ 1, 0, -40, 10, 1, 1, 0, -24, 10, 1,"
            " 1, 0, -24, -10, 1, 1, 0, -40, -10, 1 ] } },"
            " \"hitbox\": { \"box\"");
    SkeletonRig::Folder folder;
    folder.WriteRig(json);
    SkeletonResource rig;
    ASSERT_TRUE(rig.LoadFromFiles("rig", folder.File("")));
    rig.Draw("swing", nullptr, 0, 100, 100, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    GraphicsFlush();
    EXPECT_EQ(Pixel(160, 70), kGreen) << "the plain square above the arm's joint";
    EXPECT_EQ(Pixel(160, 90), kBlack) << "between the square and the bar";
    EXPECT_EQ(Pixel(68, 100), kGreen) << "the weighted square left of the body";
    EXPECT_EQ(Pixel(80, 100), kBlack) << "between it and the body";
}

// The rig's two regions (body and bar, on one page) go to the batch as two
// quads of 4 vertices, one triangle-list batch.
TEST_F(SkeletonDraw, RegionsAreQuadsOfFourVertices)
{
    GraphicsFlush();
    m_rig.Draw("swing", nullptr, 0, 60, 80, 1, 1, 0, 0xFFFFFF, 1, nullptr);
    EXPECT_EQ(Batch_OpenKind(), PRIM_TRIANGLELIST);
    EXPECT_EQ(Batch_OpenVertexCount(), 8);
}

} // namespace DrawTests
