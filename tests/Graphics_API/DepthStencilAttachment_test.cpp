// A whole clear of a render target's depth and stencil is owed and made by
// the first draw that tests them, while the renderbuffer stays attached. The
// pictures come out as if every clear had been made at once; partial clears,
// clears through the combined framebuffer of several targets and depth
// written by draws keep their place in order.
#include "Graphics_API/GraphicsTestWindow.h"

#include "Host_DeviceInternal.h"

#include <epoxy/gl.h>

#include <string>
#include <vector>

namespace DepthStencilAttachmentTests {

constexpr int kSide = 16;
constexpr uint32_t kBlack = 0xFF000000u, kGreen = 0xFF00FF00u, kRed = 0xFFFF0000u;
constexpr uint32_t kAll = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;

struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};

// One clear: the flags, depth and stencil values, over the whole target or
// its left half.
struct ClearStep {
    uint32_t flags;
    float z;
    uint32_t stencil;
    bool leftHalf = false;
};

class DepthStencilAttachmentTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(Open(64, 64));
        Start_Frame();
        m_device = g_deviceState.device;
        for (HostTexture*& t : m_textures)
            ASSERT_EQ(m_device->CreateTexture(kSide, kSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                              D3DPOOL_DEFAULT, &t),
                      D3D_OK);
        m_target = m_textures[0]->GetSurface();
        ASSERT_EQ(m_device->SetRenderTarget(0, m_target), D3D_OK);
        SetPassThroughStates(m_device);
        m_device->SetTexture(0, nullptr);
    }
    void TearDown() override
    {
        m_device->SetRenderTarget(1, nullptr);
        m_device->SetRenderTarget(0, m_device->GetBackBuffer());
        for (HostTexture* t : m_textures)
            if (t) t->Release();
        GraphicsTest::TearDown();
    }

    void Clear(const ClearStep& step)
    {
        const HostClearRect left{0, 0, kSide / 2, kSide};
        ASSERT_EQ(m_device->Clear(step.leftHalf ? 1 : 0, step.leftHalf ? &left : nullptr, step.flags, kBlack, step.z,
                                  step.stencil),
                  D3D_OK);
    }

    // A quad over the whole target at depth z (0 near, 1 far) in clip space.
    void DrawQuad(float z, uint32_t argb)
    {
        const ColourVertex quad[4] = {{-1, 1, z, argb}, {1, 1, z, argb}, {-1, -1, z, argb}, {1, -1, z, argb}};
        m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex)), D3D_OK);
    }

    // A green quad at z under the depth test "less", writing no depth.
    void DrawDepthTested(float z)
    {
        m_device->SetRenderState(D3DRS_ZENABLE, 1);
        m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        DrawQuad(z, kGreen);
        m_device->SetRenderState(D3DRS_ZENABLE, 0);
    }

    // A green quad where the stencil equals `reference`.
    void DrawStencilTested(uint32_t reference)
    {
        for (auto [state, value] : {std::pair{D3DRS_STENCILENABLE, 1u}, {D3DRS_STENCILFUNC, uint32_t(D3DCMP_EQUAL)},
                                    {D3DRS_STENCILREF, reference}, {D3DRS_STENCILMASK, 0xFFu},
                                    {D3DRS_STENCILWRITEMASK, 0u}})
            m_device->SetRenderState(state, value);
        DrawQuad(0.5f, kGreen);
        m_device->SetRenderState(D3DRS_STENCILENABLE, 0);
    }

    // The target's pixels at the middle of its left and right halves.
    std::pair<uint32_t, uint32_t> Halves()
    {
        std::vector<uint32_t> pixels(size_t(kSide) * kSide, 0xDEADBEEFu);
        EXPECT_EQ(m_device->ReadSurfacePixels(m_target, 0, 0, kSide, kSide, pixels.data()), D3D_OK);
        const size_t row = size_t(kSide / 2) * kSide;
        return {pixels[row + kSide / 4], pixels[row + 3 * kSide / 4]};
    }

    // Two frames without a draw that tests depth or stencil.
    void PresentTwice()
    {
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(m_device->Present(), D3D_OK);
    }

    // Whether the target's own framebuffer has its depth-stencil renderbuffer.
    bool DepthAttached()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_target->framebuffer);
        GLint type = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        HostDevice_BindTargets(m_device->impl);
        return type == GL_RENDERBUFFER;
    }

    HostDevice* m_device = nullptr;
    HostTexture* m_textures[2] = {};
    HostSurface* m_target = nullptr;
};

TEST_F(DepthStencilAttachmentTest, DrawsTestTheValuesOfEveryClearAsIfEachWereMadeAtOnce)
{
    enum class Test { Depth, Stencil };
    struct Case {
        const char* what;
        std::vector<ClearStep> clears;
        bool secondTarget; // target 1 set beside target 0
        Test test;
        float z;            // the quad's depth under the depth test
        uint32_t reference; // the stencil value the stencil test asks for
        uint32_t left, right;
    };
    const Case cases[] = {
        {"a nearer quad after a whole clear", {{kAll, 0.5f, 3}}, false, Test::Depth, 0.25f, 0, kGreen, kGreen},
        {"a farther quad after a whole clear", {{kAll, 0.5f, 3}}, false, Test::Depth, 0.75f, 0, kBlack, kBlack},
        {"the stencil of a whole clear", {{kAll, 0.5f, 3}}, false, Test::Stencil, 0, 3, kGreen, kGreen},
        {"not another stencil", {{kAll, 0.5f, 3}}, false, Test::Stencil, 0, 0, kBlack, kBlack},
        {"a later whole stencil clear", {{kAll, 0.5f, 3}, {D3DCLEAR_STENCIL, 0.5f, 5}}, false, Test::Stencil, 0, 5,
         kGreen, kGreen},
        {"the depth owed with it", {{kAll, 0.1f, 3}, {D3DCLEAR_STENCIL, 0.5f, 5}}, false, Test::Depth, 0.25f, 0,
         kBlack, kBlack},
        {"a later whole depth clear", {{kAll, 0.5f, 3}, {D3DCLEAR_ZBUFFER, 0.1f, 0}}, false, Test::Depth, 0.25f, 0,
         kBlack, kBlack},
        {"a depth clear of the left half", {{kAll, 0.5f, 3}, {D3DCLEAR_ZBUFFER, 0.0f, 0, true}}, false, Test::Depth,
         0.25f, 0, kBlack, kGreen},
        {"a stencil clear of the left half", {{kAll, 0.5f, 3}, {D3DCLEAR_STENCIL, 0.5f, 7, true}}, false,
         Test::Stencil, 0, 3, kBlack, kGreen},
        {"a stencil-only clear with nothing owed", {{D3DCLEAR_STENCIL, 0.5f, 6}}, false, Test::Stencil, 0, 6, kGreen,
         kGreen},
        {"a whole clear through two targets", {{kAll, 0.5f, 3}}, true, Test::Depth, 0.75f, 0, kBlack, kBlack},
        {"a nearer quad through two targets", {{kAll, 0.5f, 3}}, true, Test::Depth, 0.25f, 0, kGreen, kGreen},
        {"owed before two targets, tested through them", {{kAll, 0.5f, 3}, {D3DCLEAR_TARGET, 0, 0}}, true,
         Test::Stencil, 0, 3, kGreen, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Known values first, made through one target; then frames that test nothing.
        m_device->SetRenderTarget(1, nullptr);
        Clear({kAll, 1.0f, 0});
        DrawDepthTested(0.0f);
        PresentTwice();
        Clear({kAll, 1.0f, 0});
        for (size_t i = 0; i < c.clears.size(); ++i) {
            // The last clear of the "owed before two targets" case is made through both.
            if (c.secondTarget && i + 1 == c.clears.size()) {
                ASSERT_EQ(m_device->SetRenderTarget(1, m_textures[1]->GetSurface()), D3D_OK);
            }
            Clear(c.clears[i]);
        }
        if (c.test == Test::Depth)
            DrawDepthTested(c.z);
        else
            DrawStencilTested(c.reference);
        const auto [left, right] = Halves();
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

TEST_F(DepthStencilAttachmentTest, DepthWrittenByADrawStaysThroughLaterDrawsThatTestNothing)
{
    Clear({kAll, 0.5f, 0});
    // The left half's depth becomes 0.2.
    m_device->SetRenderState(D3DRS_ZENABLE, 1);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    const ColourVertex left[4] = {{-1, 1, 0.2f, kRed}, {0, 1, 0.2f, kRed}, {-1, -1, 0.2f, kRed}, {0, -1, 0.2f, kRed}};
    m_device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left, sizeof(ColourVertex)), D3D_OK);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    m_device->SetRenderState(D3DRS_ZENABLE, 0);
    // A colour clear, a clear of the stencil alone (frames later) and a plain
    // draw leave the depth alone.
    Clear({D3DCLEAR_TARGET, 0, 0});
    PresentTwice();
    Clear({D3DCLEAR_STENCIL, 0.5f, 4});
    DrawQuad(0.9f, kBlack);
    DrawDepthTested(0.25f);
    EXPECT_EQ(Halves(), std::pair(kBlack, kGreen));
}

// Without its depth-stencil buffer the software rasterizer takes other paths,
// which do not cover every edge pixel alike: owed clears leave it attached.
TEST_F(DepthStencilAttachmentTest, TheRenderbufferStaysAttachedWhileAClearIsOwedToIt)
{
    EXPECT_TRUE(DepthAttached());
    Clear({kAll, 0.5f, 0});
    EXPECT_TRUE(m_target->depthClearOwed);
    EXPECT_TRUE(DepthAttached());
    DrawQuad(0.5f, kRed);
    EXPECT_TRUE(m_target->depthClearOwed);
    DrawStencilTested(0);
    EXPECT_FALSE(m_target->depthClearOwed);
    EXPECT_TRUE(DepthAttached());
    EXPECT_EQ(Halves(), std::pair(kGreen, kGreen));
}

TEST_F(DepthStencilAttachmentTest, TheWindowsOwnDepthBufferHoldsEachClearForTheDrawsThatTestIt)
{
    ASSERT_EQ(m_device->SetRenderTarget(0, m_device->GetBackBuffer()), D3D_OK);
    m_target = m_device->GetBackBuffer();
    if (!HostSurface_HasDepth(m_target)) GTEST_SKIP() << "the back buffer has no depth buffer";
    const HostViewport half{0, 0, kSide, kSide, 0.0f, 1.0f};
    ASSERT_EQ(m_device->SetViewport(half), D3D_OK);
    Clear({kAll, 0.5f, 0});
    DrawDepthTested(0.75f);
    DrawDepthTested(0.25f);
    EXPECT_EQ(Halves(), std::pair(kGreen, kGreen));
    Clear({kAll, 0.1f, 0});
    DrawDepthTested(0.25f);
    EXPECT_EQ(Halves(), std::pair(kBlack, kBlack));
}

} // namespace DepthStencilAttachmentTests
