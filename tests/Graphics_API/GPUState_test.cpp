/*
 * Tests the cache that stands between the drawing code and the device's render and sampler states.
 * Setting a state changes the cached value and a dirty bit; a flush sends the states whose value
 * differs from the applied one. GPUStateTest runs without a device and records sends in g_sent
 * through g_gpuStateSendHook, so order and count can be compared. GPUStateDeviceTest opens a real
 * device and reads the values back, which covers the translation to Direct3D constants. The cache,
 * the hook and the transform state are global, so the fixture has to put them in a known state
 * around each test.
 */
#include "Graphics_API/GraphicsTestWindow.h"

#include "Graphics_API/ConsoleLog.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_GPUState.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace GPUStateTests {

// One send as the hook saw it. The defaulted comparison covers every field, so whole send lists
// can be compared, order included.
struct Sent {
    bool sampler;
    uint32_t index, value;
    bool operator==(const Sent&) const = default;
};
std::vector<Sent> g_sent;

// Has the signature of the send hook, and appends, so g_sent keeps the order of sending.
void Record(bool sampler, uint32_t index, uint32_t value)
{
    g_sent.push_back({sampler, index, value});
}


// Float states are cached as their bit patterns, so the bits are copied and not converted:
// 0x3F800000 becomes 1.0.
float FloatOf(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The cache alone: no device, sends recorded through the hook.
class GPUStateTest : public ::testing::Test {
protected:
    // Brings the cache to known values with nothing dirty. ApplyAll makes the current values the
    // applied ones, and the hook is installed after it so that these sends are not recorded.
    void SetUp() override
    {
        GPUState::Reset();
        // Reset leaves the sampler states of stages 1 to 7 as they were.
        for (uint32_t stage = 0; stage < 8; ++stage)
            for (uint32_t kind = 0; kind < 4; ++kind)
                GPUState::SetSamplerState(stage, kind, 0);
        GPUState::ApplyAll();
        g_sent.clear();
        g_gpuStateSendHook = Record;
        StartConsoleLog();
    }
    // The hook outlives the fixture object, so it is removed here; otherwise later flushes would
    // still be recorded. The transform state is reset because the fog test changes it.
    void TearDown() override
    {
        g_gpuStateSendHook = nullptr;
        StopConsoleLog();
        g_transformState = TransformState{};
    }
};

TEST_F(GPUStateTest, AStateSetAndSetBackBeforeAFlushSendsNothing)
{
    GPUState::SetRenderState(GPU_RS_SRCBLEND, 3);
    EXPECT_NE(GPUState::CombinedDirtyMask(), 0u);
    // 5 is the value that SetUp left applied, so the dirty bit is cleared again. A dirty bit means
    // different from the applied value, not merely touched.
    GPUState::SetRenderState(GPU_RS_SRCBLEND, 5);
    EXPECT_EQ(GPUState::RenderDirtyMask(), 0u);
    EXPECT_EQ(GPUState::CombinedDirtyMask(), 0u);
    GPUState::SetSamplerState(3, GPU_SAMP_CLAMPU, 1);
    GPUState::SetSamplerState(3, GPU_SAMP_CLAMPU, 0);
    EXPECT_EQ(GPUState::SamplerDirtyMask(), 0u);
    GPUState::Flush();
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(GPUStateTest, AFlushSendsOnlyChangedStatesRenderFirstInAscendingOrder)
{
    GPUState::SetSamplerState(2, GPU_SAMP_MINPOINT, 1);
    GPUState::SetRenderState(GPU_RS_CULLMODE, 2);
    GPUState::SetSamplerState(0, GPU_SAMP_CLAMPV, 1);
    GPUState::SetRenderState(GPU_RS_ZENABLE, 1);
    GPUState::SetRenderState(GPU_RS_ALPHAREF, 0); // already the applied value
    GPUState::Flush();
    // The states were set in mixed order, but render states come first by ascending id, then
    // sampler states by stage * 4 + kind. Stage 0 therefore precedes stage 2, although stage 2 was
    // set first.
    const std::vector<Sent> expected = {
        {false, GPU_RS_ZENABLE, 1}, {false, GPU_RS_CULLMODE, 2}, {true, 0 * 4 + GPU_SAMP_CLAMPV, 1},
        {true, 2 * 4 + GPU_SAMP_MINPOINT, 1}};
    EXPECT_EQ(g_sent, expected);
    EXPECT_EQ(GPUState::CombinedDirtyMask(), 0u);
    g_sent.clear();
    GPUState::Flush();
    EXPECT_TRUE(g_sent.empty());
}

TEST_F(GPUStateTest, ResetMarksEveryRenderStateAndIdsWithoutDeviceStatesAreNotSent)
{
    GPUState::Reset();
    // All 64 bits are set, also those of ids that have no device state; the flush leaves these
    // out.
    EXPECT_EQ(GPUState::RenderDirtyMask(), ~uint64_t(0));
    GPUState::Flush();
    ASSERT_EQ(g_sent.size(), 32u); // ids 1..35 less 14, 19 and 22; sampler states are not marked
    for (const Sent& s : g_sent)
        EXPECT_TRUE(!s.sampler && s.index != 0 && s.index != 14 && s.index != 19 && s.index != 22);
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_FOGEND), 0x3F800000u);
    // Reads outside the tables answer 0: render state 99, stage 8 where the last is 7, and sampler
    // kind 4 where the last is 3.
    EXPECT_EQ(GPUState::GetRenderState(99), 0u);
    EXPECT_EQ(GPUState::GetSamplerState(8, 0), 0u);
    EXPECT_EQ(GPUState::GetSamplerState(0, 4), 0u);
}

TEST_F(GPUStateTest, BlendModesSetColourAndAlphaFactors)
{
    // Each row is a mode with its source and destination factors. Mode 7 gives the same pair as
    // mode 0.
    const std::pair<int32_t, std::pair<uint32_t, uint32_t>> cases[] = {
        {1, {5, 2}}, {2, {5, 4}}, {3, {1, 4}}, {0, {5, 6}}, {7, {5, 6}}};
    for (const auto& [mode, factors] : cases) {
        Graphics_SetBlendMode(mode);
        EXPECT_EQ(GPUState::GetRenderState(GPU_RS_SRCBLEND), factors.first) << mode;
        EXPECT_EQ(GPUState::GetRenderState(GPU_RS_DESTBLEND), factors.second) << mode;
        EXPECT_EQ(GPUState::GetRenderState(GPU_RS_SRCBLENDALPHA), factors.first) << mode;
        EXPECT_EQ(GPUState::GetRenderState(GPU_RS_DESTBLENDALPHA), factors.second) << mode;
    }
}

TEST_F(GPUStateTest, TheStackHolds32AndRefusesThe33rd)
{
    // Each entry is pushed with its own number as the alpha reference, so a later pop shows which
    // entry it restored.
    for (uint32_t i = 1; i <= 32; ++i) {
        GPUState::SetRenderState(GPU_RS_ALPHAREF, i);
        GPUState::Push();
    }
    EXPECT_EQ(GPUState::StackCount(), 32);
    GPUState::SetRenderState(GPU_RS_ALPHAREF, 99);
    GPUState::Push();
    EXPECT_EQ(g_consoleLog, "GPU state stack has run out of space\n");
    EXPECT_EQ(GPUState::StackCount(), 32);
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_ALPHAREF), 99u); // the refused push changes nothing
    GPUState::Pop();
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_ALPHAREF), 32u);
    // One pop has already restored 32; these 31 go down to the first entry, 1, and leave the stack
    // empty.
    for (int i = 0; i < 31; ++i)
        GPUState::Pop();
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_ALPHAREF), 1u);
    g_consoleLog.clear();
    // 50 differs from the bottom entry, so the check below shows that the extra pop really wrote 1
    // back.
    GPUState::SetRenderState(GPU_RS_ALPHAREF, 50);
    GPUState::Pop(); // empty: the bottom entry again
    EXPECT_EQ(g_consoleLog, "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_ALPHAREF), 1u);
    EXPECT_EQ(GPUState::StackCount(), 0);
}

TEST_F(GPUStateTest, PopRestoresSamplerStatesAndLeavesUnchangedStatesClean)
{
    Graphics_SetTextureRepeat(false);
    GPUState::Flush();
    // The flush before this push makes the saved values equal to the applied ones, so after the
    // pop nothing is dirty and no send is due.
    GPUState::Push();
    Graphics_SetTextureRepeat(true);
    Graphics_SetTextureInterpolationStage(5, false);
    GPUState::Pop();
    EXPECT_EQ(GPUState::GetSamplerState(4, GPU_SAMP_CLAMPU), 1u);
    EXPECT_EQ(GPUState::GetSamplerState(5, GPU_SAMP_MAGPOINT), 0u);
    EXPECT_EQ(GPUState::CombinedDirtyMask(), 0u);
}

TEST_F(GPUStateTest, FogUnderAnOrthographicProjectionIsScaledToTheDepthRange)
{
    TransformState& t = g_transformState;
    t.orthographic = true;
    t.projectionNear = 1.0f;
    t.projectionFar = 32000.0f;
    // There is no device to fill in the capabilities, so table fog is switched on by hand.
    g_deviceState.caps.rasterCaps = D3DPRASTERCAPS_FOGTABLE;
    Graphics_SetFog(true, 0x0000FF, 0, 1000);
    // Distances are mapped by (value - near) / (far - near): 0 gives -1 / 31999, about -0.0000313,
    // and 1000 gives 999 / 31999, about 0.0312.
    EXPECT_NEAR(FloatOf(GPUState::GetRenderState(GPU_RS_FOGSTART)), -0.0000313, 1e-7);
    EXPECT_NEAR(FloatOf(GPUState::GetRenderState(GPU_RS_FOGEND)), 0.0312, 1e-4);
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_FOGCOLOR), 0xFFFF0000u);
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_FOGTABLEMODE), 3u);
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_FOGENABLE), 1u);
    // Without the orthographic flag the fog distances are passed on unscaled, so the end is 1000
    // again.
    t.orthographic = false;
    Graphics_SetFogRange();
    EXPECT_EQ(FloatOf(GPUState::GetRenderState(GPU_RS_FOGEND)), 1000.0f);
    // Without fog capabilities fog stays off.
    g_deviceState.caps.rasterCaps = 0;
    Graphics_SetFog(true, 0, 0, 10);
    EXPECT_FALSE(g_gpuDrawState.fogEnabled);
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_FOGENABLE), 0u);
    // TearDown does not touch the device state, so the capabilities are put back here.
    g_deviceState.caps = HostCaps{};
}

// The device side: values reach the device through the value maps.
class GPUStateDeviceTest : public GraphicsTest {};

TEST_F(GPUStateDeviceTest, OutOfRangeValuesReachTheDeviceAsTheirDefaults)
{
    ASSERT_TRUE(Open(32, 32));
    HostDevice* device = g_deviceState.device;
    // Each row sets a cached value and names the device state and the constant expected there.
    // Alpha function 3 and cull mode 1 are valid values; 0x1F keeps only its low four bits.
    const struct {
        uint32_t id, value, state, expected;
    } cases[] = {
        {GPU_RS_SRCBLEND, 0, D3DRS_SRCBLEND, D3DBLEND_ZERO},
        {GPU_RS_DESTBLEND, 18, D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {GPU_RS_ZFUNC, 0, D3DRS_ZFUNC, D3DCMP_ALWAYS},
        {GPU_RS_ALPHAFUNC, 3, D3DRS_ALPHAFUNC, D3DCMP_EQUAL},
        {GPU_RS_CULLMODE, 1, D3DRS_CULLMODE, D3DCULL_CW},
        {GPU_RS_CULLMODE, 7, D3DRS_CULLMODE, D3DCULL_NONE},
        {GPU_RS_FILLMODE, 9, D3DRS_FILLMODE, D3DFILL_SOLID},
        {GPU_RS_STENCILPASS, 9, D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
        {GPU_RS_FOGTABLEMODE, 5, D3DRS_FOGTABLEMODE, D3DFOG_LINEAR},
        {GPU_RS_COLORWRITEENABLE, 0x1F, D3DRS_COLORWRITEENABLE, 0xF},
    };
    for (const auto& c : cases) {
        GPUState::SetRenderState(c.id, c.value);
        // Setting a state changes only the cache; the device sees the value after the flush.
        GraphicsFlush();
        // The odd start value matches no expected constant, so a read that writes nothing fails
        // the check.
        uint32_t value = 0xDEAD;
        device->GetRenderState(c.state, &value);
        EXPECT_EQ(value, c.expected) << c.id << " = " << c.value;
    }
    Graphics_SetTextureInterpolationStage(2, true);
    Graphics_SetTextureRepeatStage(2, false);
    GraphicsFlush();
    uint32_t mag = 0, address = 0;
    device->GetSamplerState(2, D3DSAMP_MAGFILTER, &mag);
    device->GetSamplerState(2, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(mag, uint32_t(D3DTEXF_LINEAR));
    EXPECT_EQ(address, uint32_t(D3DTADDRESS_CLAMP));
}

} // namespace GPUStateTests
