// The debug overlay's drawing: screen-space state, the overlay font, the
// timing bars, the frame-rate line and the panel with its tap gesture.
#include "Graphics_API/Graphics_DebugOverlay.h"

#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_BuiltInFont.h"
#include "Graphics_API/Graphics_BuiltInImages.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_RenderTarget.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerOptions.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

// Decides what DebugOverlay_Draw shows. DebugOverlay_HandleInput changes it from taps.
uint32_t DebugDisplayFlags = 0;
// Each hook may be null and is tested before it is called.
DebugOverlayHooks g_debugOverlayHooks;

namespace {

constexpr int32_t kGlyphHeight = 13;
constexpr int32_t kTabWidth = 64;
constexpr int32_t kPrintBufferSize = 2048;
constexpr uint32_t kOpaqueBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
constexpr uint32_t kPanelColour = 0xC0000000;
constexpr float kPanelHeight = 100;
constexpr float kBarTop = 10, kBarBottom = 20;
constexpr float kTextDepth = 0.7f, kBarDepth = 0.5f;

// The render states the overlay switches off while it draws.
constexpr uint32_t kSavedStates[] = {GPU_RS_CULLMODE, GPU_RS_ZENABLE, GPU_RS_LIGHTING, GPU_RS_FOGENABLE};

// The saved fields have meaning only between DebugOverlay_BeginState and DebugOverlay_EndState.
// There is one set of them, so the pairs must not nest: a second begin would overwrite the saved
// state with the overlay's own. The gesture step, in contrast, lives on from frame to frame.
struct OverlayState {
    TextureObject* font = nullptr;
    // One slot per entry of kSavedStates; the two sizes must change together.
    uint32_t savedStates[4] = {};
    Matrix4 savedView, savedProjection, savedWorld;
    bool savedOrthographic = false;
    int32_t gestureStep = 0;
};
OverlayState g_overlay;

// A tap sequence: cells of the 10 × 10 grid with their tolerance.
struct GestureStep {
    int32_t x, y, tolerance;
};
// Opens the panel: the four corners clockwise from the top left, then the
// top left again and twice the middle.
constexpr GestureStep kOpenPanel[7] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1}, {0, 0, 1}, {5, 5, 2}, {5, 5, 2}};
// Switches the panel's toggles on: twice each corner from the bottom left,
// anticlockwise.
constexpr GestureStep kActivateToggles[8] = {{0, 9, 1}, {0, 9, 1}, {9, 9, 1}, {9, 9, 1},
                                             {9, 0, 1}, {9, 0, 1}, {0, 0, 1}, {0, 0, 1}};

uint32_t VertexColour(uint32_t colour)
{
    // Overlay colours carry their alpha in the top byte, so kPanelColour is black at alpha 192,
    // and a plain colour value with top byte 0 would get vertex alpha 0.
    return Colour_ToARGB(colour, colour >> 24);
}

float ScreenWidth()
{
    return float(g_deviceState.screen.width);
}

float ScreenHeight()
{
    return float(g_deviceState.screen.height);
}

// The glyph of a character, or null for one the font does not have.
const uint8_t* Glyph(unsigned char c)
{
    if (c < BUILTIN_FONT_FIRST || c > BUILTIN_FONT_LAST) return nullptr;
    // Four bytes per glyph, counted from the first character: 'A' (65) is entry 33 at offset 132.
    return &g_builtInFontGlyphs[(c - BUILTIN_FONT_FIRST) * 4];
}

// One quad of a quad reservation: top-left, top-right, bottom-right, bottom-left.
void WriteQuad(VertexPosColourUV* v, float x0, float y0, float x1, float y1, float z, uint32_t argb, float u0,
               float v0, float u1, float v1)
{
    v[0] = {x0, y0, z, argb, u0, v0};
    v[1] = {x1, y0, z, argb, u1, v0};
    v[2] = {x1, y1, z, argb, u1, v1};
    v[3] = {x0, y1, z, argb, u0, v1};
}

void DrawTimingBars()
{
    const TimingState& t = g_timing;
    if (t.count <= 0) return;
    const float width = ScreenWidth();
    auto* v = Batch_ReserveQuadVertices<VertexPosColourUV>(nullptr, t.count);
    for (int32_t i = 0; i < t.count; ++i) {
        const TimingMarkerEntry& m = t.markers[i];
        // Times are taken relative to the frame start, and barScale is the time span that fills
        // the screen width: a marker ending one barScale after the start reaches the right edge.
        const float x0 = float(m.start - t.frameStart) / t.barScale * width;
        const float x1 = float(m.end - t.frameStart) / t.barScale * width;
        WriteQuad(v + 4 * i, x0, kBarTop, x1, kBarBottom, kBarDepth, VertexColour(m.colour), 0, 0, 0, 0);
    }
}

void DrawPanel()
{
    const float width = ScreenWidth();
    DebugOverlay_FillRect(0, 0, width, kPanelHeight, kPanelColour);
    DebugOverlay_PrintCentred(40, width, kWhite, "Kiwa Games Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908", ' ');
    if (g_GameHeader.payload != nullptr)
        DebugOverlay_PrintCentred(54, width, kWhite, "Game : %s v%d.%d", g_GameHeader.gameName.c_str(),
                                  g_RunnerOptions.gameVersionMajor, g_RunnerOptions.gameVersionMinor);
    DebugOverlay_Print(width - 80, 80, kWhite, "CLOSE");
    // The positions of these labels and of CLOSE are repeated as tap areas in
    // DebugOverlay_HandleInput; move both together.
    if (DebugDisplayFlags & DEBUG_DISPLAY_PANEL_TOGGLES) {
        DebugOverlay_Print(10, 10, kWhite, "FPS : %s", DebugDisplayFlags & DEBUG_DISPLAY_FRAME_TIMING ? "ON" : "OFF");
        DebugOverlay_Print(10, 30, kWhite, "AUDIO : %s", DebugDisplayFlags & DEBUG_DISPLAY_AUDIO ? "ON" : "OFF");
    }
}

void Draw(uint32_t flag, void (*draw)())
{
    if ((DebugDisplayFlags & flag) && draw != nullptr) draw();
}

} // namespace

void Timing_InitOverlay()
{
    TimingState& t = g_timing;
    t.barScale = TIMING_BAR_SCALE;
    t.depth = 0;
    t.started = false;
    // Calling this again resets the timing but keeps a font that already exists.
    if (g_overlay.font == nullptr) g_overlay.font = BuiltInImage_CreateTexture(BUILTIN_IMAGE_FONT);
}

void Timing_FreeOverlay()
{
    if (g_overlay.font == nullptr) return;
    // The batch has to drop the texture while it still exists, so this comes before the free.
    Batch_ForgetTexture(g_overlay.font);
    TextureObject_Free(g_overlay.font);
    // With null here a second call returns at once, and Timing_InitOverlay can create the font
    // anew.
    g_overlay.font = nullptr;
}

void DebugOverlay_Draw()
{
    const int32_t rate = Timing_EndFrame();
    // Runs before the early return below, because the opening gesture has to be noticed while
    // nothing is shown.
    DebugOverlay_HandleInput();
    g_timing.started = false;
    constexpr uint32_t kDrawn =
        DEBUG_DISPLAY_PANEL | DEBUG_DISPLAY_FRAME_TIMING | DEBUG_DISPLAY_AUDIO | DEBUG_DISPLAY_AUDIO_SYNC_GROUP;
    // With none of these flags set the device state is not touched. The toggles flag alone draws
    // nothing, as its lines belong to the panel.
    if ((DebugDisplayFlags & kDrawn) == 0) return;
    DebugOverlay_BeginState();
    if (DebugDisplayFlags & DEBUG_DISPLAY_FRAME_TIMING) {
        DrawTimingBars();
        DebugOverlay_DrawTextOutlined(0, 0, kOpaqueBlack, kWhite, "%dfps\t\t(%d)(%d)", rate,
                                      int32_t(TextureStage_ChangeCount() - g_timing.textureChangesAtStart),
                                      Batch_TakeDrawCallCount());
    }
    Draw(DEBUG_DISPLAY_PANEL, DrawPanel);
    Draw(DEBUG_DISPLAY_AUDIO, g_debugOverlayHooks.drawAudioOverlay);
    Draw(DEBUG_DISPLAY_AUDIO_SYNC_GROUP, g_debugOverlayHooks.drawSyncGroupOverlay);
    DebugOverlay_EndState();
}

void DebugOverlay_BeginState()
{
    OverlayState& o = g_overlay;
    TransformState& t = g_transformState;
    // Vertices already queued belong to the game's state and must be drawn before that state
    // changes.
    GraphicsFlush();
    for (size_t i = 0; i < std::size(kSavedStates); ++i) o.savedStates[i] = GPUState::GetRenderState(kSavedStates[i]);
    Matrix_Get(MATRIX_VIEW, &o.savedView);
    Matrix_Get(MATRIX_PROJECTION, &o.savedProjection);
    Matrix_Get(MATRIX_WORLD, &o.savedWorld);
    o.savedOrthographic = t.orthographic;

    const int32_t w = g_deviceState.screen.width, h = g_deviceState.screen.height;
    // A side of 0 is replaced by 1 to keep the divisions below defined.
    const float fw = float(w > 0 ? w : 1), fh = float(h > 0 ? h : 1);
    Matrix4 view, projection;
    // Together the two matrices make overlay coordinates screen pixels: the translation moves the
    // origin to the top left corner and the negative height makes y grow downwards. The 16000 puts
    // the small overlay depths in the middle of the range 1 to 32000, so text at 0.7 lies at
    // 16000.7.
    Matrix_BuildTranslation(&view, -float(w / 2) - 1.0f / fw, -float(h / 2) + 1.0f / fh, 16000.0f);
    Matrix_BuildOrtho(&projection, fw, -fh, 1.0f, 32000.0f);
    Matrix_Set(MATRIX_VIEW, view);
    Matrix_Set(MATRIX_PROJECTION, projection);
    Matrix_Set(MATRIX_WORLD, MATRIX4_IDENTITY);
    t.orthographic = true;
    for (uint32_t state : kSavedStates) GPUState::SetRenderState(state, 0);
    // Needed for the alpha in the overlay colours, such as that of the panel background.
    GPUState::SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
}

void DebugOverlay_EndState()
{
    OverlayState& o = g_overlay;
    TransformState& t = g_transformState;
    // The overlay's own vertices are still queued and must be drawn before the game's states and
    // matrices return.
    GraphicsFlush();
    for (size_t i = 0; i < std::size(kSavedStates); ++i) GPUState::SetRenderState(kSavedStates[i], o.savedStates[i]);
    // Blending is not among the saved states; it is on after the overlay whatever it was before.
    GPUState::SetRenderState(GPU_RS_ALPHABLENDENABLE, 1);
    // The saved projection already holds its half-pixel correction.
    const bool correction = t.halfPixelCorrection;
    t.halfPixelCorrection = false;
    Matrix_Set(MATRIX_PROJECTION, o.savedProjection);
    t.halfPixelCorrection = correction;
    Matrix_Set(MATRIX_VIEW, o.savedView);
    Matrix_Set(MATRIX_WORLD, o.savedWorld);
    t.orthographic = o.savedOrthographic;
}

float DebugOverlay_DrawText(float x, float y, float xScale, float yScale, uint32_t colour, const char* text,
                            int32_t maxCharacters)
{
    // A negative limit counts as 0, and an empty text returns before any vertices are reserved.
    const int32_t length = int32_t(std::min<size_t>(std::strlen(text), size_t(std::max(0, maxCharacters))));
    // The position is cut to whole pixels, and the width returned is measured from this start.
    const float startX = float(int32_t(x));
    if (length == 0) return 0.0f;
    float penX = startX;
    const float penY = float(int32_t(y));
    const uint32_t argb = VertexColour(colour);
    // Without the font image (no built-in images) the text only advances.
    auto* v = g_overlay.font != nullptr
                  ? Batch_ReserveQuadVertices<VertexPosColourUV>(g_overlay.font, length)
                  : nullptr;
    // Counts the quads filled. It falls behind i because tabs, spaces and characters without a
    // glyph take no quad.
    int32_t written = 0;
    for (int32_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            // Tab stops are multiples of 64 from the screen's left edge, not from the start of the
            // text. A pen at 65 moves to 128; one exactly on 64 stays there.
            penX = float(int32_t((penX + kTabWidth - 1) / kTabWidth) * kTabWidth);
            continue;
        }
        const uint8_t* g = Glyph(c);
        if (g == nullptr) continue;
        const float advance = float(g[2]) * xScale;
        if (c != ' ' && v != nullptr) {
            WriteQuad(v + 4 * written++, penX, penY, penX + advance, penY + float(g[3]) * yScale, kTextDepth, argb,
                      float(g[0]) / BUILTIN_FONT_IMAGE_WIDTH, float(g[1]) / BUILTIN_FONT_IMAGE_HEIGHT,
                      float(g[0] + g[2]) / BUILTIN_FONT_IMAGE_WIDTH, float(g[1] + g[3]) / BUILTIN_FONT_IMAGE_HEIGHT);
        }
        penX += advance;
    }
    // A quad was reserved for each character; those not filled are handed back, four vertices
    // each, or they would be drawn with undefined contents.
    if (v != nullptr && written < length) Batch_Unreserve(4 * (length - written));
    return penX - startX;
}

namespace {

// Formats into the shared 2048-byte buffer.
const char* Format(const char* format, va_list args)
{
    // The next call overwrites the text, so a caller must finish with the returned pointer before
    // anything formats again.
    static char buffer[kPrintBufferSize];
    // Longer text is cut to 2047 characters and still ends with a zero.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

} // namespace

float DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* text = Format(format, args);
    va_end(args);
    return DebugOverlay_DrawText(x, y, 1, 1, colour, text, kPrintBufferSize);
}

float DebugOverlay_PrintCentred(float y, float width, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* text = Format(format, args);
    va_end(args);
    // For width 320 and a text 101 wide this gives 110.
    const float x = (width + 1 - float(DebugOverlay_TextWidth(text, kPrintBufferSize))) / 2;
    return DebugOverlay_DrawText(x, y, 1, 1, colour, text, kPrintBufferSize);
}

float DebugOverlay_DrawTextOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const char* text = Format(format, args);
    va_end(args);
    const float offsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // The outline is the same text drawn four times, one pixel off along each diagonal, and the
    // main text then covers the middle. Reusing the shared buffer works because
    // DebugOverlay_DrawText does not format.
    for (const auto& o : offsets) DebugOverlay_DrawText(x + o[0], y + o[1], 1, 1, outline, text, kPrintBufferSize);
    // The 2 accounts for the outline's extra pixel on either side.
    return DebugOverlay_DrawText(x, y, 1, 1, colour, text, kPrintBufferSize) + 2;
}

int32_t DebugOverlay_TextWidth(const char* text, int32_t maxCharacters)
{
    int32_t width = 0;
    // A tab has no glyph and adds nothing here, though drawing moves the pen to a stop; widths
    // agree with DebugOverlay_DrawText only for text without tabs at scale 1.
    for (int32_t i = 0; i < maxCharacters && text[i] != '\0'; ++i)
        if (const uint8_t* g = Glyph(static_cast<unsigned char>(text[i]))) width += g[2];
    return width;
}

int32_t DebugOverlay_LineHeight()
{
    return kGlyphHeight;
}

void DebugOverlay_FillRect(float x, float y, float width, float height, uint32_t colour)
{
    const uint32_t argb = VertexColour(colour);
    // A strip needs its corners in zigzag order, bottom left before bottom right, unlike the round
    // order of WriteQuad.
    auto* v = Batch_ReserveVertices<VertexPosColourUV>(PRIM_TRIANGLESTRIP, nullptr, 4);
    v[0] = {x, y, 0, argb, 0, 0};
    v[1] = {x + width, y, 0, argb, 0, 0};
    v[2] = {x, y + height, 0, argb, 0, 0};
    v[3] = {x + width, y + height, 0, argb, 0, 0};
}

void DebugOverlay_HandleInput()
{
    int32_t windowX = 0, windowY = 0;
    if (!g_debugOverlayHooks.leftPressAt || !g_debugOverlayHooks.leftPressAt(&windowX, &windowY)) return;
    // With a back buffer 400 wide in a client area 800 wide, a press at 600 becomes 300.
    const DeviceState& d = g_deviceState;
    const float width = ScreenWidth(), height = ScreenHeight();
    // The press from window coordinates onto the back buffer the overlay covers.
    const float x = d.client.width > 0 ? float(windowX) * width / float(d.client.width) : 0;
    const float y = d.client.height > 0 ? float(windowY) * height / float(d.client.height) : 0;
    uint32_t& flags = DebugDisplayFlags;
    // The tap area around the CLOSE label. Both panel flags are cleared, so the panel opens
    // without its toggles next time.
    if ((flags & DEBUG_DISPLAY_PANEL) && x > width - 80 && x < width - 16 && y >= 81 && y <= 95) {
        flags &= ~(DEBUG_DISPLAY_PANEL | DEBUG_DISPLAY_PANEL_TOGGLES);
        return;
    }
    // Once the toggles are shown each press ends here, hit or miss, and no gesture is followed.
    if (flags & DEBUG_DISPLAY_PANEL_TOGGLES) {
        if (x >= 11 && x <= 73 && y >= 11 && y <= 25) flags ^= DEBUG_DISPLAY_FRAME_TIMING;
        else if (x > 10 && x < 74 && y > 30 && y < 46) flags ^= DEBUG_DISPLAY_AUDIO;
        return;
    }
    // The first completed gesture shows the panel; with the panel open, the other sequence adds
    // the toggles.
    if (DebugOverlay_MatchGesture(x, y, width, height))
        flags |= (flags & DEBUG_DISPLAY_PANEL) ? DEBUG_DISPLAY_PANEL_TOGGLES : DEBUG_DISPLAY_PANEL;
}

bool DebugOverlay_MatchGesture(float x, float y, float width, float height)
{
    // Each call is one tap, and the step reached is kept for the next call.
    int32_t& step = g_overlay.gestureStep;
    const bool panelShown = (DebugDisplayFlags & DEBUG_DISPLAY_PANEL) != 0;
    const GestureStep* sequence = panelShown ? kActivateToggles : kOpenPanel;
    const int32_t length = panelShown ? int32_t(std::size(kActivateToggles)) : int32_t(std::size(kOpenPanel));
    // The step can be too large because the sequence changes with the panel: seven right taps of
    // the eight-step sequence followed by CLOSE leave step 7, past the end of the seven-step one.
    if (width <= 0 || height <= 0 || step >= length) {
        step = 0;
        return false;
    }
    const int32_t cellX = int32_t(x / width * 10), cellY = int32_t(y / height * 10);
    const GestureStep& s = sequence[step];
    // The sign is tested on x and y themselves, because a cast turns a slightly negative cell into
    // 0. A press exactly on the right or bottom edge gives cell 10 and is outside.
    const bool inGrid = x >= 0 && y >= 0 && cellX < 10 && cellY < 10;
    // Tolerance 1 at (9, 0) accepts columns 8 and 9 and rows 0 and 1; tolerance 2 at (5, 5)
    // accepts 3 to 7 both ways. A wrong tap starts the sequence over and is not itself counted as
    // a first step.
    if (!inGrid || std::abs(cellX - s.x) > s.tolerance || std::abs(cellY - s.y) > s.tolerance) {
        step = 0;
        return false;
    }
    if (++step < length) return false;
    step = 0;
    return true;
}
