// Legacy 3-D primitives in pieces, the solids' vertex counts, and models:
// their text file (round trip, refusals), the recorder's lists and the
// per-texture batches with their recolouring.
#include "Graphics_API/DrawingTestWindow.h"

#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Model.h"
#include "Graphics_API/Graphics_Texture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ModelTests {

class Model3DTest : public DrawingTest {
protected:
    void TearDown() override
    {
        Model_FreeAll();
        DrawingTest::TearDown();
    }

    static std::string TempPath(const char* name)
    {
        return (std::filesystem::path(::testing::TempDir()) / name).string();
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void WriteFile(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    static int32_t SolidTexture(uint32_t argb)
    {
        std::vector<uint32_t> pixels(16, argb);
        return Texture_Create(4, 4, pixels.data(), uint32_t(pixels.size() * 4));
    }
};

TEST_F(Model3DTest, LongPrimitivesAreDrawnInPiecesThatContinue)
{
    // A triangle list: pieces of 999 vertices, 502 left at the end.
    Draw3D_PrimitiveBegin(PRIM_TRIANGLELIST, -1);
    for (int i = 0; i < 999; ++i)
        Draw3D_Vertex(float(i), 0, 0);
    EXPECT_EQ(Draw3D_VertexCount(), 999);
    for (int i = 999; i < 2500; ++i)
        Draw3D_Vertex(float(i), 0, 0);
    EXPECT_EQ(Draw3D_VertexCount(), 502);
    EXPECT_EQ(Draw3D_Vertices()[0].x, 1998.0f);

    // A strip of 1001: the second piece starts with the 999th and 1000th.
    Draw3D_PrimitiveBegin(PRIM_TRIANGLESTRIP, -1);
    for (int i = 0; i < 1001; ++i)
        Draw3D_Vertex(float(i), 0, 0);
    ASSERT_EQ(Draw3D_VertexCount(), 3);
    EXPECT_EQ(Draw3D_Vertices()[0].x, 998.0f);
    EXPECT_EQ(Draw3D_Vertices()[1].x, 999.0f);
    EXPECT_EQ(Draw3D_Vertices()[2].x, 1000.0f);

    // A strip continued at an odd count repeats the first kept vertex; a fan
    // keeps its centre and last vertex; a line strip its last vertex.
    const struct {
        int32_t kind;
        int32_t count;
        std::vector<float> kept;
    } cases[] = {
        {PRIM_TRIANGLESTRIP, 5, {3, 3, 4}},
        {PRIM_TRIANGLEFAN, 6, {0, 5}},
        {PRIM_LINESTRIP, 4, {3}},
        {PRIM_LINELIST, 4, {}},
    };
    for (const auto& c : cases) {
        Draw3D_PrimitiveBegin(c.kind, -1);
        for (int i = 0; i < c.count; ++i)
            Draw3D_Vertex(float(i), 0, 0);
        Draw3D_PrimitiveContinue();
        ASSERT_EQ(Draw3D_VertexCount(), int32_t(c.kept.size())) << c.kind;
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(Draw3D_Vertices()[i].x, c.kept[i]) << c.kind;
    }
    GraphicsFlush();
}

TEST_F(Model3DTest, VerticesInTheDrawColourAndInTheirOwnDifferInBitZero)
{
    Draw_SetColour(0x0000FF);
    Draw3D_PrimitiveBegin(PRIM_POINTLIST, -1);
    Draw3D_Vertex(0, 0, 0);
    Draw3D_VertexColour(0, 0, 0, 0x0000FF, 1.0f);
    Draw3D_VertexNormalTextureColour(0, 0, 0, 0, 0, 1, 0.5f, 0.25f, 0x00FF00, 0.5f);
    const VertexPosNormalColourUV* v = Draw3D_Vertices();
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);
    EXPECT_EQ(v[1].colour, 0xFFFF0001u);
    EXPECT_EQ(v[2].colour, 0x7F00FF01u);
    EXPECT_EQ(v[2].u, 0.5f);
    EXPECT_EQ(v[2].nz, 1.0f);
}

TEST_F(Model3DTest, SolidsBuildTheirPrimitivesAndRestoreTheRepeatSetting)
{
    Graphics_SetTextureRepeat(false);
    Draw3D_Block(0, 0, 0, 10, 10, 10, -1, 1, 1);
    EXPECT_EQ(Draw3D_VertexCount(), 36);
    EXPECT_FALSE(Graphics_GetTextureRepeat());
    // Steps kept between 3 and 128: an open cylinder is one strip of
    // 2 × (steps + 1) vertices.
    const struct {
        int32_t steps;
        int32_t count;
    } steps[] = {{200, 2 * 129}, {2, 2 * 4}, {24, 2 * 25}};
    for (const auto& s : steps) {
        Draw3D_Cylinder(0, 0, 0, 10, 10, 10, -1, 1, 1, false, s.steps);
        EXPECT_EQ(Draw3D_VertexCount(), s.count) << s.steps;
    }
    // A closed cone ends with its bottom fan: the centre and steps + 1 points.
    Draw3D_Cone(0, 0, 0, 10, 10, 10, -1, 1, 1, true, 8);
    EXPECT_EQ(Draw3D_VertexCount(), 10);
    EXPECT_EQ(Draw3D_Vertices()[0].nz, -1.0f);
    // An ellipsoid of 7 steps: the last of its 4 bands reaches the bottom pole.
    Draw3D_Ellipsoid(-1, -1, -1, 1, 1, 1, -1, 1, 1, 7);
    EXPECT_EQ(Draw3D_VertexCount(), 16);
    EXPECT_NEAR(Draw3D_Vertices()[1].z, -1.0f, 1e-5f);
    // A wall with equal ends draws nothing; a floor's normal follows its slope.
    GraphicsFlush();
    Batch_TakeDrawCallCount();
    Draw3D_PrimitiveBegin(0, -1);
    Draw3D_Wall(5, 5, 0, 5, 5, 10, -1, 1, 1);
    EXPECT_EQ(Draw3D_PrimitiveKind(), 0);
    Draw3D_Floor(0, 0, 0, 10, 10, 0, -1, 2, 3);
    EXPECT_EQ(Draw3D_VertexCount(), 4);
    EXPECT_EQ(Draw3D_Vertices()[2].u, 2.0f);
    EXPECT_EQ(Draw3D_Vertices()[2].v, 3.0f);
    EXPECT_EQ(Draw3D_Vertices()[0].nz, 1.0f);
    // A primitive of an unknown kind draws nothing.
    Draw3D_PrimitiveBegin(7, -1);
    Draw3D_Vertex(0, 0, 0);
    Draw3D_PrimitiveEnd();
    GraphicsFlush();
    EXPECT_EQ(Batch_TakeDrawCallCount(), 1);
}

TEST_F(Model3DTest, AModelFileRoundTripsItsRecords)
{
    const std::string path = TempPath("model_round_trip.txt");
    const int32_t model = Model_Create();
    Model_PrimitiveBegin(model, PRIM_TRIANGLEFAN);
    Model_VertexNormalTextureColour(model, 1.5f, -2, 3, 0, 0, 1, 0.25f, 0.75f, 0xFF8040, 0.5f);
    Model_PrimitiveEnd(model);
    Model_Cylinder(model, 0, 0, 0, 10, 10, 20, 1, 2, true, 17);
    Model_Ellipsoid(model, 0, 0, 0, 1, 1, 1, 1, 1, 9);
    ASSERT_TRUE(Model_Save(model, path));
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.substr(0, 6), "100\n5\n");
    EXPECT_NE(text.find("11     0.0000     0.0000     0.0000    10.0000    10.0000    20.0000     1.0000     "
                        "2.0000     1.0000    17.0000\n"),
              std::string::npos)
        << text;

    const int32_t loaded = Model_Create();
    ASSERT_TRUE(Model_Load(loaded, path));
    const auto& records = Model_Get(loaded)->primitives;
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[1].values[8].integer, 0xFF8040);
    EXPECT_EQ(records[1].values[9].real, 0.5f);
    EXPECT_EQ(records[3].values[8].integer, 1);
    EXPECT_EQ(records[3].values[9].integer, 17);
    EXPECT_EQ(records[4].values[8].integer, 9);
    // Saved again, the file is the same.
    const std::string again = TempPath("model_round_trip_again.txt");
    ASSERT_TRUE(Model_Save(loaded, again));
    EXPECT_EQ(ReadFile(again), text);
}

TEST_F(Model3DTest, DamagedOrMissingFilesAreRefusedAndLeaveTheModelEmpty)
{
    using namespace std::string_literals;
    const struct {
        std::string text;
        bool loads;
        size_t records;
    } files[] = {
        {"100\n0\n", true, 0},
        {"\r\n100\r\n\r\n1\r\n\0\n10 0 0 0 1 1 1 1 1 0 0\n"s, true, 1},
        {"100\n2\n10 0 0 0 1 1 1 1\n1\n", true, 2}, // missing values are 0
        {"101\n1\n10 0 0 0 1 1 1 1 1 0 0\n", false, 0},
        {"100 \n0\n", false, 0},
        {"100\n3\n10 0 0 0 1 1 1 1 1 0 0\n", false, 0},
        {"100\n1\nblock\n", false, 0},
        {"100\n1\n99 0 0 0\n", false, 0},
        {"100\n2000000000\n1\n", false, 0},
        {"", false, 0},
    };
    const std::string path = TempPath("model_damaged.txt");
    const int32_t model = Model_Create();
    for (const auto& f : files) {
        Model_Block(model, 0, 0, 0, 1, 1, 1, 1, 1);
        WriteFile(path, f.text);
        EXPECT_EQ(Model_Load(model, path), f.loads) << f.text;
        EXPECT_EQ(Model_Get(model)->primitives.size(), f.records) << f.text;
    }
    EXPECT_FALSE(Model_Load(model, TempPath("model_missing.txt")));
    // Bad indices do nothing.
    EXPECT_FALSE(Model_Load(99, path));
    EXPECT_FALSE(Model_Save(-1, path));
    Model_Draw(99, 0, 0, 0, -1);
}

TEST_F(Model3DTest, TheRecorderTurnsStripsAndFansIntoLists)
{
    const int32_t model = Model_Create();
    Model_PrimitiveBegin(model, PRIM_TRIANGLESTRIP);
    for (int i = 0; i < 5; ++i)
        Model_Vertex(model, float(i), 0, 0); // A, B, C, D, E
    Model_PrimitiveEnd(model);
    Model_PrimitiveBegin(model, PRIM_LINESTRIP);
    for (int i = 0; i < 3; ++i)
        Model_Vertex(model, float(10 + i), 0, 0);
    Model_PrimitiveEnd(model);
    Model_PrimitiveBegin(model, PRIM_TRIANGLEFAN);
    Model_Vertex(model, 20, 0, 0);
    Model_Vertex(model, 21, 0, 0);
    Model_PrimitiveEnd(model);
    Model_PrimitiveBegin(model, PRIM_POINTLIST);
    Model_Vertex(model, 30, 0, 0);
    Model_PrimitiveEnd(model);
    Model_Draw(model, 0, 0, 0, -1);
    const RecordedBatch& batch = *Model_Get(model)->batches.at(0);
    std::vector<float> triangles, lines;
    for (const auto& v : batch.triangles.vertices)
        triangles.push_back(v.x);
    for (const auto& v : batch.lines.vertices)
        lines.push_back(v.x);
    // (A, B, C), (D, C, B), (C, D, E); the two-vertex fan adds nothing.
    EXPECT_EQ(triangles, (std::vector<float>{0, 1, 2, 3, 2, 1, 2, 3, 4}));
    EXPECT_EQ(lines, (std::vector<float>{10, 11, 11, 12}));
    ASSERT_EQ(batch.points.vertices.size(), 1u);
    EXPECT_NE(batch.triangles.node, nullptr);
}

TEST_F(Model3DTest, EachTextureKeepsItsBatchAndOnlyDrawColourVerticesAreRecoloured)
{
    const int32_t red = SolidTexture(0xFFFF0000u), blue = SolidTexture(0xFF0000FFu);
    const int32_t model = Model_Create();
    Model_PrimitiveBegin(model, PRIM_TRIANGLELIST);
    Model_Vertex(model, 0, 0, 0);
    Model_VertexColour(model, 1, 0, 0, 0x00FF00, 1.0f);
    Model_Vertex(model, 0, 1, 0);
    Model_PrimitiveEnd(model);
    Draw_SetColour(0x0000FF);
    Model_Draw(model, 0, 0, 0, red);
    Model_Draw(model, 0, 0, 0, blue);
    Model* m = Model_Get(model);
    ASSERT_EQ(m->batches.size(), 2u);
    EXPECT_EQ(m->batches[0]->colourKey, 0xFFFF0000u);
    // Another draw colour recolours only the batch drawn with it.
    Draw_SetColour(0xFFFFFF);
    Model_Draw(model, 0, 0, 0, red);
    const auto& recoloured = m->batches[0]->triangles.vertices;
    EXPECT_EQ(recoloured[0].colour, 0xFFFFFFFEu);
    EXPECT_EQ(recoloured[1].colour, 0xFF00FF01u);
    EXPECT_EQ(m->batches[1]->triangles.vertices[0].colour, 0xFFFF0000u);
    // Records appended after a draw leave the drawn batch as it was.
    Model_Vertex(model, 5, 5, 5);
    Model_Draw(model, 0, 0, 0, red);
    EXPECT_EQ(m->batches[0]->triangles.vertices.size(), 3u);

    // A model whose vertices all have their own colours is never recoloured.
    const int32_t own = Model_Create();
    Model_PrimitiveBegin(own, PRIM_POINTLIST);
    Model_VertexColour(own, 0, 0, 0, 0x00FF00, 1.0f);
    Model_PrimitiveEnd(own);
    Model_Draw(own, 0, 0, 0, -1);
    Draw_SetColour(0x123456);
    Model_Draw(own, 0, 0, 0, -1);
    EXPECT_EQ(Model_Get(own)->batches[0]->colourKey, 1u);
    EXPECT_EQ(Model_Get(own)->batches[0]->points.vertices[0].colour, 0xFF00FF01u);
    Model_Destroy(model);
    EXPECT_EQ(Model_Get(model), nullptr);
    EXPECT_EQ(Model_Create(), model);
    Texture_Free(red);
    Texture_Free(blue);
}

} // namespace ModelTests
