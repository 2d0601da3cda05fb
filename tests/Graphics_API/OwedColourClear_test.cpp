// A clear of the whole colour of the window or of a texture target is owed
// rather than made: draws into it or from it, reads, uploads, partial clears
// and presents see it as if it had been made at once, and a later whole clear
// takes its place. A copy of a texture target over the whole window makes the
// window's clear moot, and a copy from a texture whose clear is owed owes
// that clear to the window, rasterizing neither. The window's depth and
// stencil clears are owed to the first draw that tests them.
#include "Graphics_API/GraphicsTestWindow.h"

#include "Host_DeviceInternal.h"

#include <utility>
#include <vector>

namespace OwedColourClearTests {

constexpr int kSide = 32;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u,
                   kWhite = 0xFFFFFFFFu;
// A colour whose alpha a clear or a copy keeps but a blend would not.
constexpr uint32_t kHalfYellow = 0x80FFFF00u;

struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};

struct TexturedVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class OwedColourClearTest : public GraphicsTest {
public:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(Open(kSide, kSide));
        Start_Frame();
        m_device = g_deviceState.device;
        m_window = m_device->GetBackBuffer();
        ASSERT_TRUE(m_window->window) << "the offscreen window holds the back buffer";
        ASSERT_EQ(m_device->CreateTexture(kSide, kSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                          &m_texture),
                  D3D_OK);
        SetPassThroughStates(m_device);
        // Texels copied unchanged.
        for (auto [type, value] : {std::pair{D3DTSS_COLOROP, uint32_t(D3DTOP_MODULATE)},
                                   {D3DTSS_ALPHAOP, uint32_t(D3DTOP_MODULATE)}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                   {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                                   {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}})
            m_device->SetTextureStageState(0, type, value);
        m_device->SetTexture(0, nullptr);
        SetTarget(m_window);
    }
    void TearDown() override
    {
        SetTarget(m_window);
        if (m_texture) m_texture->Release();
        GraphicsTest::TearDown();
    }

    void SetTarget(HostSurface* surface)
    {
        ASSERT_EQ(m_device->SetRenderTarget(0, surface), D3D_OK);
        const HostViewport whole{0, 0, kSide, kSide, 0.0f, 1.0f};
        ASSERT_EQ(m_device->SetViewport(whole), D3D_OK);
    }

    void ClearWhole(uint32_t colour, uint32_t flags = D3DCLEAR_TARGET)
    {
        ASSERT_EQ(m_device->Clear(0, nullptr, flags, colour, 1.0f, 0), D3D_OK);
    }

    void ClearLeftHalf(uint32_t colour)
    {
        const HostClearRect left{0, 0, kSide / 2, kSide};
        ASSERT_EQ(m_device->Clear(1, &left, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
    }

    // A quad over the left half of the target, at depth z.
    void DrawLeftHalf(uint32_t colour, float z = 0.5f)
    {
        const ColourVertex quad[4] = {{-1, 1, z, colour}, {0, 1, z, colour}, {-1, -1, z, colour}, {0, -1, z, colour}};
        m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex)), D3D_OK);
    }

    // The left half of the target, drawn white with stage 0's texture over it.
    void DrawTextureOverLeftHalf(HostTexture* texture)
    {
        const TexturedVertex quad[4] = {{-1, 1, 0.5f, kWhite, 0, 0},
                                        {0, 1, 0.5f, kWhite, 0.5f, 0},
                                        {-1, -1, 0.5f, kWhite, 0, 1},
                                        {0, -1, 0.5f, kWhite, 0.5f, 1}};
        m_device->SetTexture(0, texture);
        m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), D3D_OK);
        m_device->SetTexture(0, nullptr);
    }

    // `colour` uploaded over the left half of the texture target.
    void UploadLeftHalf(uint32_t colour)
    {
        const std::vector<uint32_t> texels(size_t(kSide / 2) * kSide, colour);
        ASSERT_EQ(m_texture->Update(0, 0, 0, kSide / 2, kSide, texels.data(), kSide / 2 * 4), D3D_OK);
    }

    // The texture target holds `colour` everywhere; the window is target 0 again.
    void CopyTextureHolding(uint32_t colour)
    {
        SetTarget(m_texture->GetSurface());
        ClearWhole(colour);
        SetTarget(m_window);
        ASSERT_EQ(m_device->CopyTextureToTarget(m_texture), D3D_OK);
    }

    // The pixels of `surface` (the window unless named) at the middle of its
    // left and right halves.
    std::pair<uint32_t, uint32_t> Halves(HostSurface* surface = nullptr)
    {
        std::vector<uint32_t> pixels(size_t(kSide) * kSide, 0xDEADBEEFu);
        EXPECT_EQ(m_device->ReadSurfacePixels(surface ? surface : m_window, 0, 0, kSide, kSide, pixels.data()),
                  D3D_OK);
        const size_t row = size_t(kSide / 2) * kSide;
        return {pixels[row + kSide / 4], pixels[row + 3 * kSide / 4]};
    }

    HostDevice* m_device = nullptr;
    HostSurface* m_window = nullptr;
    HostTexture* m_texture = nullptr;
};

TEST_F(OwedColourClearTest, EverythingAfterAWholeClearSeesItAsIfItWereMadeAtOnce)
{
    struct Case {
        const char* what;
        void (*steps)(OwedColourClearTest&);
        uint32_t left, right;
    };
    const Case cases[] = {
        {"a read", [](OwedColourClearTest& t) { t.ClearWhole(kRed); }, kRed, kRed},
        {"a read of a colour with alpha", [](OwedColourClearTest& t) { t.ClearWhole(kHalfYellow); }, kHalfYellow,
         kHalfYellow},
        {"a later whole clear in its place",
         [](OwedColourClearTest& t) {
             t.ClearWhole(kRed);
             t.ClearWhole(kGreen);
         },
         kGreen, kGreen},
        {"a draw over half of it",
         [](OwedColourClearTest& t) {
             t.ClearWhole(kRed);
             t.DrawLeftHalf(kBlue);
         },
         kBlue, kRed},
        {"a clear of half of it",
         [](OwedColourClearTest& t) {
             t.ClearWhole(kRed);
             t.ClearLeftHalf(kGreen);
         },
         kGreen, kRed},
        {"drawing into a texture target meanwhile",
         [](OwedColourClearTest& t) {
             t.ClearWhole(kRed);
             t.SetTarget(t.m_texture->GetSurface());
             t.ClearWhole(kBlue);
             t.DrawLeftHalf(kGreen);
             t.SetTarget(t.m_window);
         },
         kRed, kRed},
        {"a copy of a texture over all of it", [](OwedColourClearTest& t) {
             t.ClearWhole(kRed);
             t.CopyTextureHolding(kHalfYellow);
         },
         kHalfYellow, kHalfYellow},
        {"a draw after the copy", [](OwedColourClearTest& t) {
             t.ClearWhole(kRed);
             t.CopyTextureHolding(kBlue);
             t.DrawLeftHalf(kGreen);
         },
         kGreen, kBlue},
        {"a whole clear after the copy", [](OwedColourClearTest& t) {
             t.ClearWhole(kRed);
             t.CopyTextureHolding(kBlue);
             t.ClearWhole(kGreen);
         },
         kGreen, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Something else in the window first, made by a draw.
        ClearWhole(kBlack);
        DrawLeftHalf(kBlack);
        c.steps(*this);
        EXPECT_EQ(Halves(), std::pair(c.left, c.right));
    }
}

TEST_F(OwedColourClearTest, AReadOfTheWindowWhileATextureIsTheTargetLeavesDrawsGoingToTheTexture)
{
    ClearWhole(kRed);
    SetTarget(m_texture->GetSurface());
    ClearWhole(kBlack);
    EXPECT_EQ(Halves(), std::pair(kRed, kRed));
    DrawLeftHalf(kGreen);
    std::vector<uint32_t> texels(size_t(kSide) * kSide, 0xDEADBEEFu);
    ASSERT_EQ(m_device->ReadSurfacePixels(m_texture->GetSurface(), 0, 0, kSide, kSide, texels.data()), D3D_OK);
    const size_t row = size_t(kSide / 2) * kSide;
    EXPECT_EQ(texels[row + kSide / 4], kGreen);
    EXPECT_EQ(texels[row + 3 * kSide / 4], kBlack);
    SetTarget(m_window);
    EXPECT_EQ(Halves(), std::pair(kRed, kRed));
}

TEST_F(OwedColourClearTest, APresentShowsTheClearOwedToTheWindow)
{
    ClearWhole(kBlack);
    DrawLeftHalf(kBlack);
    ClearWhole(kGreen);
    ASSERT_EQ(m_device->Present(), D3D_OK);
    EXPECT_FALSE(m_window->colourClearOwed);
    // The offscreen window keeps what it showed: the clear was made before it.
    EXPECT_EQ(Halves(), std::pair(kGreen, kGreen));
}

TEST_F(OwedColourClearTest, TheWindowsDepthTakesTheLastWholeClearOwedToIt)
{
    if (!HostSurface_HasDepth(m_window)) GTEST_SKIP() << "the back buffer has no depth buffer";
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    ClearWhole(kBlack, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
    // A copy over the window leaves the depth owed; a depth-tested draw makes it.
    CopyTextureHolding(kBlue);
    m_device->SetRenderState(D3DRS_ZENABLE, 1);
    DrawLeftHalf(kGreen, 0.75f);
    EXPECT_EQ(Halves(), std::pair(kBlue, kBlue));
    DrawLeftHalf(kGreen, 0.25f);
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    EXPECT_EQ(Halves(), std::pair(kGreen, kBlue));
}

// Each case leaves the texture target (target 0 unless the case sets the
// window) after a whole clear and further steps; both the texture and the
// window are read at the end.
TEST_F(OwedColourClearTest, EverythingAfterAWholeClearOfATextureTargetSeesItAsIfItWereMadeAtOnce)
{
    struct Case {
        const char* what;
        void (*steps)(OwedColourClearTest&);
        std::pair<uint32_t, uint32_t> texture, window;
    };
    const Case cases[] = {
        {"a read", [](OwedColourClearTest& t) { t.ClearWhole(kHalfYellow); }, {kHalfYellow, kHalfYellow},
         {kBlack, kBlack}},
        {"a later whole clear in its place",
         [](OwedColourClearTest& t) {
             t.ClearWhole(kRed);
             t.ClearWhole(kGreen);
         },
         {kGreen, kGreen}, {kBlack, kBlack}},
        {"a draw over half of it",
         [](OwedColourClearTest& t) {
             t.ClearWhole(kRed);
             t.DrawLeftHalf(kBlue);
         },
         {kBlue, kRed}, {kBlack, kBlack}},
        {"a clear of half of it",
         [](OwedColourClearTest& t) {
             t.ClearWhole(kRed);
             t.ClearLeftHalf(kGreen);
         },
         {kGreen, kRed}, {kBlack, kBlack}},
        {"an upload over half of it",
         [](OwedColourClearTest& t) {
             t.ClearWhole(kRed);
             t.UploadLeftHalf(kBlue);
         },
         {kBlue, kRed}, {kBlack, kBlack}},
        {"a draw into the window that samples it",
         [](OwedColourClearTest& t) {
             t.ClearWhole(kRed);
             t.SetTarget(t.m_window);
             t.DrawTextureOverLeftHalf(t.m_texture);
         },
         {kRed, kRed}, {kRed, kBlack}},
        {"a copy to the window, then a draw into it",
         [](OwedColourClearTest& t) {
             t.ClearWhole(kBlue);
             t.SetTarget(t.m_window);
             ASSERT_EQ(t.m_device->CopyTextureToTarget(t.m_texture), D3D_OK);
             t.SetTarget(t.m_texture->GetSurface());
             t.DrawLeftHalf(kGreen);
         },
         {kGreen, kBlue}, {kBlue, kBlue}},
        {"a copy to the window, then a draw into the window",
         [](OwedColourClearTest& t) {
             t.ClearWhole(kHalfYellow);
             t.SetTarget(t.m_window);
             ASSERT_EQ(t.m_device->CopyTextureToTarget(t.m_texture), D3D_OK);
             t.DrawLeftHalf(kGreen);
         },
         {kHalfYellow, kHalfYellow}, {kGreen, kHalfYellow}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Something else in both first, made by draws.
        SetTarget(m_window);
        ClearWhole(kBlack);
        DrawLeftHalf(kBlack);
        SetTarget(m_texture->GetSurface());
        ClearWhole(kWhite);
        DrawLeftHalf(kWhite);
        c.steps(*this);
        EXPECT_EQ(Halves(m_texture->GetSurface()), c.texture);
        EXPECT_EQ(Halves(), c.window);
    }
}

TEST_F(OwedColourClearTest, ACopyFromATextureWhoseClearIsOwedOwesItToTheWindowAndThePresentShowsIt)
{
    ClearWhole(kBlack);
    DrawLeftHalf(kBlack);
    SetTarget(m_texture->GetSurface());
    ClearWhole(kGreen);
    SetTarget(m_window);
    ASSERT_EQ(m_device->CopyTextureToTarget(m_texture), D3D_OK);
    // Neither surface was cleared nor copied: both clears are owed.
    EXPECT_TRUE(m_window->colourClearOwed);
    EXPECT_EQ(m_window->owedColour, kGreen);
    EXPECT_TRUE(m_texture->GetSurface()->colourClearOwed);
    ASSERT_EQ(m_device->Present(), D3D_OK);
    EXPECT_FALSE(m_window->colourClearOwed);
    EXPECT_EQ(Halves(), std::pair(kGreen, kGreen));
    EXPECT_EQ(Halves(m_texture->GetSurface()), std::pair(kGreen, kGreen));
}

TEST_F(OwedColourClearTest, AClearThroughSeveralTargetsMakesTheClearsOwedToEachFirst)
{
    HostTexture* second = nullptr;
    ASSERT_EQ(m_device->CreateTexture(kSide, kSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                      &second),
              D3D_OK);
    SetTarget(second->GetSurface());
    ClearWhole(kBlue);
    SetTarget(m_texture->GetSurface());
    ClearWhole(kRed);
    if (m_device->SetRenderTarget(1, second->GetSurface()) != D3D_OK) {
        second->Release();
        GTEST_SKIP() << "one target at a time";
    }
    // A clear of half of both, through the framebuffer that holds them both.
    ClearLeftHalf(kGreen);
    ASSERT_EQ(m_device->SetRenderTarget(1, nullptr), D3D_OK);
    EXPECT_EQ(Halves(m_texture->GetSurface()), std::pair(kGreen, kRed));
    EXPECT_EQ(Halves(second->GetSurface()), std::pair(kGreen, kBlue));
    second->Release();
}

} // namespace OwedColourClearTests
