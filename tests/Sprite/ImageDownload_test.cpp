// Sprites and backgrounds added from http addresses: the number comes at
// once, the image arrives from a server on 127.0.0.1 with event 60 and then
// draws on the offscreen device; a body that is no image, a 404 and a
// sprite deleted before its image came are reported as failures.
#include "Background/Background_Main.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "Fixtures/AsyncEvents.h"
#include "Fixtures/LocalHttpServer.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/GraphicsTestWindow.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_NameMap.h"

#include <cstdlib>

namespace ImageDownloadTests {

constexpr uint32_t kAmber = 0xFFFFB000u, kNavy = 0xFF203060u, kTeal = 0xFF20C0B0u, kMoss = 0xFF407030u;

// Two 16 × 16 frames side by side: an amber square ringed in navy, then a
// teal diamond on navy.
std::vector<uint8_t> ShipStrip()
{
    std::vector<uint32_t> argb(32 * 16, kNavy);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (x >= 3 && x < 13 && y >= 3 && y < 13) argb[size_t(y * 32 + x)] = kAmber;
            if (std::abs(x - 8) + std::abs(y - 8) <= 6) argb[size_t(y * 32 + 16 + x)] = kTeal;
        }
    return DataFile::EncodePNG(argb.data(), 32, 16);
}

// A 32 × 32 checkerboard of 8-pixel moss and teal squares.
std::vector<uint8_t> Checkerboard()
{
    std::vector<uint32_t> argb(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) argb[size_t(y * 32 + x)] = ((x / 8 + y / 8) % 2) ? kTeal : kMoss;
    return DataFile::EncodePNG(argb.data(), 32, 32);
}

class ImageDownload : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        setenv("no_proxy", "127.0.0.1", 1);
        ASSERT_TRUE(Open(640, 480));
        Draw_InitState();
        SpriteNameMap::Init();
        AsyncEventLog::Events().clear();
        StartClearedFrame();
    }
    void TearDown() override
    {
        Http_Shutdown();
        AsyncRequests_Clear();
        Ds_Shutdown();
        GraphicsFlush();
        Sprite_FreeAll();
        Background_FreeTable();
        Texture_FreeAll();
        GraphicsTest::TearDown();
    }

    uint32_t At(int x, int y)
    {
        GraphicsFlush();
        return Pixel(x, y);
    }

    // Steps until `count` events 60 have come; the last of them.
    AsyncEvent ImageEvent(size_t count = 1)
    {
        EXPECT_TRUE(AsyncEventLog::PumpFinals(60, count)) << "no event 60";
        const auto events = AsyncEventLog::Finals(60);
        return events.size() >= count ? events[count - 1] : AsyncEvent{};
    }
};

const std::string OK = std::to_string(0.0), FAILED = std::to_string(-1.0);

LocalHttpServer ImageServer()
{
    return LocalHttpServer([](const SeenRequest& r, HttpConnection& c) {
        const std::vector<uint8_t> ship = ShipStrip(), board = Checkerboard();
        if (r.path == "/ship.png") c.Reply(200, std::string(ship.begin(), ship.end()), {"Content-Type: image/png"});
        // A PNG body is decoded as PNG whatever the address says.
        else if (r.path == "/board.jpg") c.Reply(200, std::string(board.begin(), board.end()));
        else if (r.path == "/notes.png") c.Reply(200, "these are notes, not an image");
        else c.Reply(404, std::string(ship.begin(), ship.end()));
    });
}

TEST_F(ImageDownload, ASpriteFromAnAddressDrawsOnceItsImageHasCome)
{
    LocalHttpServer server = ImageServer();
    const std::string url = server.Url("/ship.png");
    const int32_t number = Sprite_Add(url.c_str(), 2, false, false, false, true, 8, 8);
    ASSERT_EQ(number, 0);
    EXPECT_STREQ(Sprite_GetName(number), "__newsprite0");
    EXPECT_EQ(Sprite_ByIndex(number)->m_numFrames, 0);

    const AsyncEvent e = ImageEvent();
    EXPECT_EQ(e["filename"], url);
    EXPECT_EQ(e.Number("id"), number);
    EXPECT_EQ(e.Number("http_status"), 200);
    EXPECT_EQ(e["status"], OK);
    CSprite* sprite = Sprite_ByIndex(number);
    ASSERT_EQ(sprite->m_numFrames, 2);
    EXPECT_EQ(sprite->m_width, 16);

    SpriteDraw(sprite, 0, 100, 100, 4, 4, 0, 0xFFFFFF, 1);
    SpriteDraw(sprite, 1, 220, 100, 4, 4, 0, 0xFFFFFF, 1);
    EXPECT_EQ(At(100, 100), kAmber);
    EXPECT_EQ(At(100 - 30, 100 - 30), kNavy);
    EXPECT_EQ(At(220, 100), kTeal);
    EXPECT_EQ(At(220 - 28, 100 - 28), kNavy);
    EXPECT_EQ(At(400, 300), 0xFF000000u);

    // A background from an address, its PNG body behind a ".jpg" name.
    const std::string boardUrl = server.Url("/board.jpg");
    const int32_t board = Background_Add(boardUrl.c_str(), false, false, true);
    EXPECT_EQ(Background_Get(board)->GetWidth(), 0);
    const AsyncEvent b = ImageEvent(2);
    EXPECT_EQ(b["filename"], boardUrl);
    EXPECT_EQ(b.Number("id"), board);
    EXPECT_EQ(b["status"], OK);
    ASSERT_EQ(Background_Get(board)->GetWidth(), 32);
    Background_Get(board)->DrawExt(300, 200, 4, 4, 0, 0xFFFFFF, 1);
    EXPECT_EQ(At(300 + 4, 200 + 4), kMoss);
    EXPECT_EQ(At(300 + 36, 200 + 4), kTeal);
    EXPECT_EQ(At(300 + 36, 200 + 36), kMoss);

    const char* dir = std::getenv("LW_TEST_BINARY_DIR");
    const std::vector<uint32_t> shot = Read(0, 0, 640, 480);
    DataFile::WriteBytes(std::string(dir ? dir : "/tmp") + "/downloaded_images.png",
                         DataFile::EncodePNG(shot.data(), 640, 480));
}

TEST_F(ImageDownload, BodiesThatAreNoImagesAndErrorAnswersReportAFailure)
{
    LocalHttpServer server = ImageServer();
    const std::string notes = server.Url("/notes.png"), missing = server.Url("/missing.png");
    const int32_t sprite = Sprite_Add(notes.c_str(), 1, false, false, false, true, 0, 0);
    AsyncEvent e = ImageEvent(1);
    EXPECT_EQ(e.Number("id"), sprite);
    EXPECT_EQ(e.Number("http_status"), 200);
    EXPECT_EQ(e["status"], FAILED);
    EXPECT_EQ(Sprite_ByIndex(sprite)->m_numFrames, 0);

    // A 404 whose body is an image decodes nothing.
    const int32_t background = Background_Add(missing.c_str(), false, false, true);
    e = ImageEvent(2);
    EXPECT_EQ(e.Number("id"), background);
    EXPECT_EQ(e.Number("http_status"), 404);
    EXPECT_EQ(e["status"], FAILED);
    EXPECT_EQ(Background_Get(background)->GetWidth(), 0);

    // Replacing from an address answers false; the image comes later.
    EXPECT_FALSE(Sprite_Replace(sprite, server.Url("/ship.png").c_str(), 2, false, false, false, true, 0, 0));
    e = ImageEvent(3);
    EXPECT_EQ(e["status"], OK);
    EXPECT_EQ(Sprite_ByIndex(sprite)->m_numFrames, 2);

    // A sprite deleted before its image came: the event, nothing decoded.
    const int32_t gone = Sprite_Add(server.Url("/ship.png").c_str(), 2, false, false, false, true, 0, 0);
    EXPECT_TRUE(Sprite_Delete(gone));
    e = ImageEvent(4);
    EXPECT_EQ(e.Number("id"), gone);
    EXPECT_EQ(e["status"], FAILED);
    EXPECT_EQ(Sprite_ByIndex(gone), nullptr);
}

} // namespace ImageDownloadTests
