// The room drawing on the offscreen device: one frame of DrawRoom over a
// loaded room, read back from the back buffer after the application surface
// was copied to it.
#include "Background/Background_Main.h"
#include "Platform/Console.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "Graphics/Graphics_DrawRoom.h"
#include "Graphics/Graphics_Module.h"
#include "Graphics/Graphics_Views.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_BuiltInImages.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/GraphicsTestWindow.h"
#include "Host_Window.h"
#include "IO/IO_WindowInput.h"
#include "Particle/Particle_Main.h"
#include "Run/LoopFixture.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_NameMap.h"
#include "Support/Support_ChunkRegistry.h"

namespace DrawRoomTests {

using DataFile::RoomInstanceSpec;

constexpr int32_t FIRST_ID = 100001;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kGrey = 0xFF808080u;

// Page: 16 × 16 red (sprite frame), 16 × 16 green (tile source), 16 × 16 blue (background).
DataFile::TexturePageSpec Page()
{
    std::vector<uint32_t> argb(48 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x) argb[size_t(y * 48 + x)] = x < 16 ? kRed : x < 32 ? kGreen : kBlue;
    return DataFile::TexturePageSpec{0, DataFile::EncodePNG(argb.data(), 48, 16)};
}

enum Code : int32_t { POST_DRAW = 0, GUI = 1 };

class DrawRoomTest : public LoopFixture {
protected:
    void SetUp() override
    {
        LoopFixture::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(Window_Create(640, 480));
        ASSERT_TRUE(GR_D3D_Init(g_windowState.handle, 640, 480, 0));
        Draw_InitState();
        SpriteNameMap::Init();
        g_GameHeader.windowWidth = 640;
        g_GameHeader.windowHeight = 480;
        RoomTable_ResetDrawSettings();
    }

    void TearDown() override
    {
        End_Frame(false);
        Surface_FreeAll();
        Sprite_FreeAll();
        Background_Shutdown();
        Texture_FreeAll();
        Runner_ClearRegistries();
        g_applicationSurface = ApplicationSurfaceState{};
        RoomTable_ResetDrawSettings();
        CloseGraphicsWindow();
        LoopFixture::TearDown();
    }

    // The room (with the page, a 16 × 16 sprite of origin 0 and the
    // background "bg" drawn from the blue square) started as the game starts it.
    void Start(std::vector<DataFile::ObjectSpec> objects, DataFile::RoomSpec room)
    {
        DataFile::Writer w = Game();
        DataFile::Tpag(w, {DataFile::UntrimmedEntry(0, 0, 0, 16, 16), DataFile::UntrimmedEntry(0, 16, 0, 32, 16),
                           DataFile::UntrimmedEntry(0, 32, 0, 16, 16)});
        DataFile::SpriteSpec sprite;
        sprite.name = "spr_red";
        sprite.frames = {0};
        DataFile::Sprt(w, {sprite});
        DataFile::BackgroundSpec tiles, blue;
        tiles.name = "bg_tiles";
        tiles.entry = 1;
        blue.name = "bg_blue";
        blue.entry = 2;
        DataFile::Bgnd(w, {tiles, blue});
        DataFile::Objt(w, objects);
        DataFile::Room(w, {room});
        DataFile::Txtr(w, {Page()});
        w.Strg();
        ASSERT_TRUE(Load(w));
        Runner_ClearRegistries();
        DataFile_RegisterOwnReaders();
        Drawing_RegisterModule();
        DataFile_ForEachChunk(m_block.data(), uint32_t(m_block.size()), [](const DataChunk& c) {
            bool known = false;
            for (const char* tag : {"SPRT", "BGND", "TPAG", "TXTR"})
                if (std::memcmp(c.tag, tag, 4) == 0) DataFile_FindChunkReader(tag, known)(c.payload, c.length, g_DataFile.base);
            return true;
        });
        ASSERT_FALSE(DataFile_IsDamaged()) << DataFile_DamageReason();
        Run_Start();
        Start_Frame();
    }

    static DataFile::RoomSpec Room(std::vector<RoomInstanceSpec> instances)
    {
        DataFile::RoomSpec r = RoomWith(std::move(instances));
        r.colour = 0x808080;
        return r;
    }

    static DataFile::ObjectSpec Drawn(const char* name, int32_t depth)
    {
        DataFile::ObjectSpec o = Object(name, {}, depth);
        o.sprite = 0;
        return o;
    }

    // One frame of drawing; the back buffer's pixel afterwards.
    uint32_t DrawAndRead(int x, int y)
    {
        DrawRoom();
        GraphicsFlush();
        return Pixel(x, y);
    }

    // Particle systems over the room (below the class).
    void CheckParticlesByDepth(bool instances, bool tile);

    uint32_t Pixel(int x, int y)
    {
        int32_t w = 1, h = 1;
        uint32_t* p = Graphics_ReadTargetPixels(640, 480, x, y, &w, &h);
        const uint32_t v = p != nullptr ? p[0] : 0xDEADBEEFu;
        MemoryManager::Free(p);
        return v;
    }
};

TEST_F(DrawRoomTest, RoomColourSpriteAndApplicationSurfaceCopy)
{
    Start({Drawn("obj_red", 0)}, Room({{100, 100, 0, FIRST_ID}}));
    DrawRoom();
    EXPECT_EQ(Pixel(100, 100), kRed);
    EXPECT_EQ(Pixel(115, 115), kRed);
    EXPECT_EQ(Pixel(116, 100), kGrey);
    EXPECT_TRUE(Surface_Exists(g_applicationSurface.id));
    EXPECT_EQ(g_applicationSurface.width, 640);
}

TEST_F(DrawRoomTest, WithoutTheApplicationSurfaceTheRoomDrawsStraightToTheBackBuffer)
{
    Start({Drawn("obj_red", 0)}, Room({{100, 100, 0, FIRST_ID}}));
    DrawRoom();
    const int32_t id = g_applicationSurface.id;
    ApplicationSurface_Enable(false);
    EXPECT_EQ(DrawAndRead(100, 100), kRed);
    EXPECT_FALSE(Surface_Exists(id));
    EXPECT_EQ(g_applicationSurface.id, APPLICATION_SURFACE_NONE);
    ApplicationSurface_Enable(true);
    EXPECT_EQ(DrawAndRead(100, 100), kRed);
    EXPECT_TRUE(Surface_Exists(g_applicationSurface.id));
}

// A resize of the application surface waits for the next frame and keeps
// the id; the smaller surface is stretched over the back buffer.
TEST_F(DrawRoomTest, ApplicationSurfaceResizeAtTheStartOfTheNextFrame)
{
    Start({Drawn("obj_red", 0)}, Room({{100, 100, 0, FIRST_ID}}));
    DrawRoom();
    const int32_t id = g_applicationSurface.id;
    ApplicationSurface_RequestResize(320, 240);
    EXPECT_EQ(Surface_GetWidth(id), 640);
    EXPECT_EQ(DrawAndRead(114, 114), kRed);
    EXPECT_EQ(g_applicationSurface.id, id);
    EXPECT_EQ(Surface_GetWidth(id), 320);
    EXPECT_EQ(Surface_GetHeight(id), 240);
    EXPECT_EQ(Pixel(98, 100), kGrey);
}

// Background slots go behind the instances, foreground slots in front.
TEST_F(DrawRoomTest, BackgroundsAndForegrounds)
{
    DataFile::RoomSpec room = Room({{100, 100, 0, FIRST_ID}});
    DataFile::RoomBackgroundSpec behind, front;
    behind.visible = true;
    behind.index = 1;
    front.visible = true;
    front.foreground = true;
    front.index = 0;
    front.x = 200;
    front.tileHorizontal = front.tileVertical = false;
    room.backgrounds = {behind, front};
    Start({Drawn("obj_red", 0)}, room);
    DrawRoom();
    EXPECT_EQ(Pixel(100, 100), kRed);
    EXPECT_EQ(Pixel(50, 300), kBlue);
    EXPECT_EQ(Pixel(200, 0), kGreen);
    EXPECT_EQ(Pixel(215, 15), kGreen);
    EXPECT_EQ(Pixel(200, 16), kBlue);
}

// At equal depths the instance is drawn before the tile, so the tile covers it.
TEST_F(DrawRoomTest, TilesMergeWithInstancesByDepth)
{
    DataFile::RoomSpec room = Room({{100, 100, 0, FIRST_ID}, {300, 100, 1, FIRST_ID + 1}});
    DataFile::RoomTileSpec equal, behind;
    equal.x = 100, equal.y = 100, equal.background = 0, equal.width = 16, equal.height = 16, equal.depth = 5;
    equal.id = 10000001;
    behind = equal;
    behind.x = 300, behind.depth = 6, behind.id = 10000002;
    room.tiles = {equal, behind};
    Start({Drawn("obj_five", 5), Drawn("obj_also_five", 5)}, room);
    DrawRoom();
    EXPECT_EQ(Pixel(105, 105), kGreen);
    EXPECT_EQ(Pixel(305, 105), kRed);
}

// A particle system of one 56 × 56 square of the colour at (x, y), at the depth.
int32_t SquareSystem(float depth, float x, float y, uint32_t colour)
{
    const int32_t type = ParticleType_Create(), system = ParticleSystem_Create();
    ParticleType_Shape(type, PT_SHAPE_SQUARE);
    ParticleType_Colour1(type, colour);
    ParticleSystem_Depth(system, depth);
    ParticleSystem_CreateParticles(system, x, y, type, 1);
    return system;
}

// Particle systems in a room with instances at depth 5 (at x 100 and 300) or
// none, and a tile at depth 5 (at x 500) or none: at equal depths an instance
// goes before a particle system and a particle system before a tile; every
// walk draws the systems.
void DrawRoomTest::CheckParticlesByDepth(bool instances, bool tile)
{
    constexpr uint32_t kGreenValue = 0x00FF00, kBlueValue = 0xFF0000;
    DataFile::RoomSpec room = Room(
        instances ? std::vector<RoomInstanceSpec>{{100, 100, 0, FIRST_ID}, {300, 100, 0, FIRST_ID + 1}}
                  : std::vector<RoomInstanceSpec>{});
    if (tile) {
        DataFile::RoomTileSpec t;
        t.x = 500, t.y = 100, t.background = 0, t.width = 16, t.height = 16, t.depth = 5, t.id = 10000001;
        room.tiles = {t};
    }
    Start({Drawn("obj_five", 5)}, room);
    BuiltInImage_SetTable(g_builtInImages, g_builtInImagesSize);
    Particle_Init();
    SquareSystem(6, 108, 108, kGreenValue);     // behind the first instance
    SquareSystem(5, 308, 108, kBlueValue);      // at the second instance's depth: over it
    SquareSystem(5, 508, 108, kBlueValue);      // at the tile's depth: under it
    SquareSystem(-1e8f, 108, 300, kBlueValue);  // too low a depth to be drawn
    DrawRoom();
    if (instances) {
        EXPECT_EQ(Pixel(108, 108), kRed);
        EXPECT_EQ(Pixel(308, 108), kBlue);
    }
    EXPECT_EQ(Pixel(130, 108), kGreen);
    EXPECT_EQ(Pixel(508, 108), tile ? kGreen : kBlue);
    EXPECT_EQ(Pixel(530, 108), kBlue);
    EXPECT_EQ(Pixel(108, 300), kGrey);
    Particle_Quit();
}

TEST_F(DrawRoomTest, ParticleSystemsMergeWithInstancesByDepth)
{
    CheckParticlesByDepth(true, false);
}

TEST_F(DrawRoomTest, ParticleSystemsMergeWithInstancesAndTilesByDepth)
{
    CheckParticlesByDepth(true, true);
}

TEST_F(DrawRoomTest, ParticleSystemsAreDrawnInARoomWithoutInstances)
{
    CheckParticlesByDepth(false, false);
}

TEST_F(DrawRoomTest, TwoViewsSideBySideScaledIntoTheSurface)
{
    DataFile::RoomSpec room = Room({{100, 100, 0, FIRST_ID}});
    room.flags = 1;
    DataFile::RoomViewSpec left, right;
    left.visible = right.visible = true;
    left.xview = 92, left.yview = 92, left.wview = 32, left.hview = 48;
    left.wport = 320, left.hport = 480;
    right = left;
    right.xview = 0, right.yview = 0, right.wview = 320, right.hview = 480;
    right.xport = 320;
    room.views = {left, right};
    Start({Drawn("obj_red", 0)}, room);
    DrawRoom();
    // Left view: 10 times magnified around (100, 100).
    EXPECT_EQ(Pixel(80 + 5, 80 + 5), kRed);
    EXPECT_EQ(Pixel(80 - 5, 80), kGrey);
    EXPECT_EQ(Pixel(80 + 155, 80 + 155), kRed);
    // Right view: unscaled at port x 320.
    EXPECT_EQ(Pixel(420, 100), kRed);
    EXPECT_EQ(Pixel(420 + 16, 100), kGrey);
}

// A surface target left set after the post-draw events is reported; that
// frame has no copy of the application surface and no GUI events.
TEST_F(DrawRoomTest, UnbalancedSurfaceStackIsReportedAndEndsTheFrame)
{
    int32_t surface = -1;
    int guiRuns = 0;
    LoopGame::actions[POST_DRAW] = [&surface](CInstance*, CInstance*) { Surface_SetTarget(0, surface); };
    LoopGame::actions[GUI] = [&guiRuns](CInstance*, CInstance*) { ++guiRuns; };
    DataFile::ObjectSpec o = Drawn("obj_red", 0);
    o.events = {{8, 77, POST_DRAW}, {8, 64, GUI}};
    Start({o}, Room({{100, 100, 0, FIRST_ID}}));
    surface = Surface_Create(32, 32, -1);
    Device_Clear(0xFF000000u, 1.0f, 0, 7);
    DrawRoom();
    EXPECT_EQ(LastError(), "Unbalanced surface stack. You MUST use surface_reset_target() for each set.");
    EXPECT_EQ(guiRuns, 0);
    Surface_ResetTarget();
    EXPECT_EQ(Pixel(100, 100), 0xFF000000u);
    LoopGame::actions[POST_DRAW] = nullptr;
    DrawRoom();
    EXPECT_EQ(guiRuns, 1);
    EXPECT_EQ(Pixel(100, 100), kRed);
}

// The application surface reaches a back buffer of its size unchanged, top
// row first and each pixel's alpha as it was: pixels of every alpha, which
// a blended copy would mix with the back buffer, come through as written.
TEST_F(DrawRoomTest, TheApplicationSurfaceReachesTheBackBufferByteForByte)
{
    std::vector<uint32_t> pattern(size_t(640) * 480);
    for (size_t i = 0; i < pattern.size(); ++i) {
        const uint32_t x = uint32_t(i % 640), y = uint32_t(i / 640);
        pattern[i] = ((x + y) & 0xFF) << 24 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x * 7 + y * 3) & 0xFF);
    }
    LoopGame::actions[POST_DRAW] = [&pattern](CInstance*, CInstance*) {
        TextureObject* surface = Texture_Get(Surface_GetTexture(g_applicationSurface.id));
        ASSERT_NE(surface, nullptr);
        ASSERT_TRUE(TextureObject_WritePixels(pattern.data(), surface, 0, 0, 640, 480));
    };
    DataFile::ObjectSpec o = Drawn("obj_red", 0);
    o.events = {{8, 77, POST_DRAW}};
    Start({o}, Room({{100, 100, 0, FIRST_ID}}));
    Device_Clear(0xFF000000u, 1.0f, 0, 7);
    DrawRoom();
    LoopGame::actions[POST_DRAW] = nullptr;
    int32_t width = 640, height = 480;
    uint32_t* back = Graphics_ReadTargetPixels(640, 480, 0, 0, &width, &height);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(width * height, 640 * 480);
    size_t differing = 0, first = 0;
    for (size_t i = pattern.size(); i-- > 0;)
        if (back[i] != pattern[i]) ++differing, first = i;
    MemoryManager::Free(back);
    EXPECT_EQ(differing, 0u) << "first at (" << first % 640 << ", " << first / 640 << ")";
}

TEST_F(DrawRoomTest, CursorSpriteFollowsTheWindowMouse)
{
    Start({Object("obj_none", {})}, Room({}));
    g_RunGlobals.cursorSprite = 0;
    g_windowInput.mouseX = 400, g_windowInput.mouseY = 300;
    DrawRoom();
    EXPECT_EQ(Pixel(400, 300), kRed);
    EXPECT_EQ(Pixel(415, 315), kRed);
    EXPECT_EQ(Pixel(399, 300), kGrey);
    g_RunGlobals.cursorSprite = -1;
}

} // namespace DrawRoomTests
