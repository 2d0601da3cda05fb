// The sprite and background drawing built-ins and the sprite entry compiled
// code calls directly. In data files of major version 2 and above a
// background index names a sprite, drawn at frame 0.
#include "Function/Function_GraphicsRoutines.h"

#include "Background/Background_Main.h"
#include "Base/Error.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Object/Object_Instance.h"
#include "Option/Option_Header.h"
#include "Skeleton/Skeleton_Resource.h"
#include "Sprite/Sprite_Main.h"

#include <cmath>

namespace {

// Colour handed on by the built-ins that take no colour argument. They pair it with
// Draw_GetAlpha(), so they still follow the current draw alpha.
constexpr uint32_t WHITE = 0xFFFFFF;

// Shorthand for the long draw calls below. Positions count from zero, so F(args, 2) is the third
// script argument.
float F(RValue* args, int i)
{
    return GetArgFloat(args, i);
}

// Shared so that the sprite built-ins report the same text. Callers return by themselves
// afterwards and do not rely on the report ending the script.
void ReportMissingSprite()
{
    Error_ReportRuntime("Trying to draw non-existing sprite.", false);
}

// The sprite of argument 0 with the subimage of argument 1 (read first, a
// negative one is the caller's frame); null after reporting a missing sprite.
CSprite* SpriteArguments(CInstance* self, RValue* args, int32_t* subimage)
{
    *subimage = Graphics_SubimageArg(self, args, 1);
    // The subimage is already stored here, so it is set even when null is returned.
    const int32_t index = GetArgInt32(args, 0);
    // Validity is tested before the lookup, so a bad index ends in a report and not in a pointer
    // that reaches a draw call.
    if (!Sprite_IsValid(index)) {
        ReportMissingSprite();
        return nullptr;
    }
    return Sprite_ByIndex(index);
}

// A background argument: the background record, or (major version 2 and
// above) the sprite whose frame 0 stands for it. Both null after reporting.
struct BackgroundTarget {
    // At most one of the two pointers is set. Users test sprite first, then background, and draw
    // nothing when both are null.
    Background* background = nullptr;
    CSprite* sprite = nullptr;
    // Explicit, so a target can be tested in a condition but does not turn into a number by
    // accident.
    explicit operator bool() const { return background != nullptr || sprite != nullptr; }
};

BackgroundTarget BackgroundArgument(RValue* args)
{
    const int32_t index = GetArgInt32(args, 0);
    BackgroundTarget target;
    // The flag picks which table the index belongs to: index 5 means sprite 5 when it is set and
    // background 5 otherwise. An index missing from the chosen table is not looked up in the other
    // one.
    if (g_NewBehaviour)
        target.sprite = Sprite_IsValid(index) ? Sprite_ByIndex(index) : nullptr;
    else
        target.background = Background_Exists(index) ? Background_Get(index) : nullptr;
    if (!target) Error_ReportRuntime("Trying to draw non-existing background.", false);
    return target;
}

} // namespace

// ---------------------------------------------------------------------------
// Sprites.

LW_GRAPHICS_ROUTINE(F_DrawSprite)
{
    // Needs no initial value, because SpriteArguments writes it before it can return.
    int32_t subimage;
    if (CSprite* sprite = SpriteArguments(self, args, &subimage))
        SpriteDrawSimple(sprite, subimage, F(args, 2), F(args, 3));
}

// Arguments 2 and 3 are the position, 4 and 5 the scales, 6 the angle, 7 the colour and 8 the
// alpha, the same order as in Draw_SpriteExt.
LW_GRAPHICS_ROUTINE(F_DrawSpriteExt)
{
    int32_t subimage;
    if (CSprite* sprite = SpriteArguments(self, args, &subimage))
        SpriteDraw(sprite, subimage, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                   Graphics_ArgColour(args, 7), F(args, 8));
}

// Arguments 2 to 5 are the source rectangle as left, top, width and height; 6 and 7 are where it
// is drawn. The scale is fixed at 1.
LW_GRAPHICS_ROUTINE(F_DrawSpritePart)
{
    int32_t subimage;
    CSprite* sprite = SpriteArguments(self, args, &subimage);
    // Cutting a part out needs a bitmap sprite, a test the plain, stretched and tiled built-ins do
    // without. The null test stands first, so a sprite that was already reported missing goes no
    // further.
    if (sprite != nullptr && Graphics_IsBitmapSprite(sprite, true))
        sprite->DrawPart(subimage, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), 1, 1,
                         WHITE, Draw_GetAlpha());
}

// Same layout as F_DrawSpritePart up to argument 7, then the two scales, the colour and the alpha.
LW_GRAPHICS_ROUTINE(F_DrawSpritePartExt)
{
    int32_t subimage;
    CSprite* sprite = SpriteArguments(self, args, &subimage);
    if (sprite != nullptr && Graphics_IsBitmapSprite(sprite, true))
        sprite->DrawPart(subimage, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                         F(args, 8), F(args, 9), Graphics_ArgColour(args, 10), F(args, 11));
}

// Arguments 2 to 5 are the source rectangle, 6 and 7 the position, 8 and 9 the scales and 10 the
// angle. Four separate colours follow in 11 to 14, and their order must be kept when passing them
// on.
LW_GRAPHICS_ROUTINE(F_DrawSpriteGeneral)
{
    int32_t subimage;
    CSprite* sprite = SpriteArguments(self, args, &subimage);
    if (sprite != nullptr && Graphics_IsBitmapSprite(sprite, true))
        sprite->DrawGeneral(subimage, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7),
                            F(args, 8), F(args, 9), F(args, 10), Graphics_ArgColour(args, 11),
                            Graphics_ArgColour(args, 12), Graphics_ArgColour(args, 13),
                            Graphics_ArgColour(args, 14), F(args, 15));
}

// Arguments 4 and 5 are the final width and height, not scale factors.
LW_GRAPHICS_ROUTINE(F_DrawSpriteStretched)
{
    int32_t subimage;
    if (CSprite* sprite = SpriteArguments(self, args, &subimage))
        sprite->DrawStretched(subimage, F(args, 2), F(args, 3), F(args, 4), F(args, 5), WHITE, Draw_GetAlpha());
}

LW_GRAPHICS_ROUTINE(F_DrawSpriteStretchedExt)
{
    int32_t subimage;
    if (CSprite* sprite = SpriteArguments(self, args, &subimage))
        sprite->DrawStretched(subimage, F(args, 2), F(args, 3), F(args, 4), F(args, 5), Graphics_ArgColour(args, 6),
                              F(args, 7));
}

LW_GRAPHICS_ROUTINE(F_DrawSpriteTiled)
{
    int32_t subimage;
    float width, height;
    // The room size goes to DrawTiled along with the origin 0, 0, so the tiling is given the whole
    // room and not the size of the sprite.
    Graphics_RoomSize(&width, &height);
    if (CSprite* sprite = SpriteArguments(self, args, &subimage))
        sprite->DrawTiled(subimage, F(args, 2), F(args, 3), 1, 1, true, true, 0, 0, width, height, WHITE,
                          Draw_GetAlpha());
}

// Arguments 4 and 5 scale the tile; the room size passed along stays unscaled.
LW_GRAPHICS_ROUTINE(F_DrawSpriteTiledExt)
{
    int32_t subimage;
    float width, height;
    Graphics_RoomSize(&width, &height);
    if (CSprite* sprite = SpriteArguments(self, args, &subimage))
        sprite->DrawTiled(subimage, F(args, 2), F(args, 3), F(args, 4), F(args, 5), true, true, 0, 0, width, height,
                          Graphics_ArgColour(args, 6), F(args, 7));
}

// The subimage as given (no negative rule); colour -1 leaves the corners white.
LW_GRAPHICS_ROUTINE(F_DrawSpritePos)
{
    // Read as a plain integer, which is why SpriteArguments is not used here: -1 reaches DrawPos
    // as -1 and does not become the caller's frame.
    const int32_t subimage = GetArgInt32(args, 1);
    const int32_t index = GetArgInt32(args, 0);
    if (!Sprite_IsValid(index)) {
        ReportMissingSprite();
        return;
    }
    CSprite* sprite = Sprite_ByIndex(index);
    if (!Graphics_IsBitmapSprite(sprite, true)) return;
    // Arguments 2 to 9 are four x, y pairs, one for each corner. The constant is the colour -1 in
    // unsigned form.
    sprite->DrawPos(subimage, F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8),
                    F(args, 9), 0xFFFFFFFFu, F(args, 10));
}

// Takes nothing from args: sprite, frame, position, scale, angle, blend and alpha all come from
// the calling instance.
LW_GRAPHICS_ROUTINE(F_DrawSelf)
{
    // The null test must come first, since the second test reads through self.
    if (self == nullptr || !Sprite_IsValid(self->sprite_index)) {
        ReportMissingSprite();
        return;
    }
    // Set only around this one draw, so that code reached from SpriteDraw can tell which instance
    // is being drawn. The early return above leaves it untouched; any new exit after this point
    // has to clear it.
    Draw_CurrentInstance = self;
    // floor rounds down for negative values too: 2.7 gives frame 2 and -0.5 gives -1, where a bare
    // cast would give 0.
    SpriteDraw(Sprite_ByIndex(self->sprite_index), static_cast<int32_t>(std::floor(self->image_index)), self->x,
               self->y, self->image_xscale, self->image_yscale, self->image_angle, self->image_blend,
               self->image_alpha);
    Draw_CurrentInstance = nullptr;
}

// Takes typed values instead of script arguments and reports nothing: when the lookup yields null,
// the call draws nothing.
void Draw_SpriteExt(CInstance* self, int32_t sprite, int32_t subimage, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha)
{
    // Applies the negative subimage rule by hand, as there is no argument array for
    // Graphics_SubimageArg. An image_index of 3.9 gives frame 3. Without an instance the negative
    // number is passed on as it is.
    if (subimage < 0 && self != nullptr) subimage = static_cast<int32_t>(self->image_index);
    if (CSprite* record = Sprite_ByIndex(sprite))
        SpriteDraw(record, subimage, x, y, xscale, yscale, angle, colour, alpha);
}

// Resolves sprite and frame the same way as Draw_SpriteExt, so equal arguments mark the same frame
// that the draw would show. Keep the two in step.
void Draw_SpriteOpaqueMark(CInstance* self, int32_t sprite, int32_t subimage, float x, float y, float xscale,
                           float yscale, float angle)
{
    if (subimage < 0 && self != nullptr) subimage = static_cast<int32_t>(self->image_index);
    if (CSprite* record = Sprite_ByIndex(sprite)) SpriteMarkOpaque(record, subimage, x, y, xscale, yscale, angle);
}

// ---------------------------------------------------------------------------
// Backgrounds.

LW_GRAPHICS_ROUTINE(F_DrawBackground)
{
    // With no subimage argument, everything sits one place earlier than in the sprite built-ins: x
    // is argument 1, not 2.
    const BackgroundTarget target = BackgroundArgument(args);
    if (target.sprite != nullptr)
        SpriteDrawSimple(target.sprite, 0, F(args, 1), F(args, 2));
    else if (target.background != nullptr)
        target.background->Draw(F(args, 1), F(args, 2));
}

LW_GRAPHICS_ROUTINE(F_DrawBackgroundExt)
{
    const BackgroundTarget target = BackgroundArgument(args);
    // Read once before the branch, so that the sprite and the background path cannot drift apart
    // in argument order.
    const float x = F(args, 1), y = F(args, 2), xscale = F(args, 3), yscale = F(args, 4), angle = F(args, 5);
    const uint32_t colour = Graphics_ArgColour(args, 6);
    const float alpha = F(args, 7);
    if (target.sprite != nullptr)
        SpriteDraw(target.sprite, 0, x, y, xscale, yscale, angle, colour, alpha);
    else if (target.background != nullptr)
        target.background->DrawExt(x, y, xscale, yscale, angle, colour, alpha);
}

namespace {

// Shared by the plain and the Ext built-in. Colour and alpha are parameters because only the Ext
// form has script arguments for them; the geometry is in arguments 1 to 4 in both.
void DrawBackgroundStretched(RValue* args, uint32_t colour, float alpha)
{
    const BackgroundTarget target = BackgroundArgument(args);
    const float x = F(args, 1), y = F(args, 2), width = F(args, 3), height = F(args, 4);
    if (target.sprite != nullptr)
        target.sprite->DrawStretched(0, x, y, width, height, colour, alpha);
    else if (target.background != nullptr)
        target.background->DrawStretched(x, y, width, height, colour, alpha);
}

// Source rectangle in arguments 1 to 4, position in 5 and 6 for both callers. Scales, colour and
// alpha differ between them and are passed in.
void DrawBackgroundPart(RValue* args, float xscale, float yscale, uint32_t colour, float alpha)
{
    const BackgroundTarget target = BackgroundArgument(args);
    const float left = F(args, 1), top = F(args, 2), width = F(args, 3), height = F(args, 4);
    const float x = F(args, 5), y = F(args, 6);
    if (target.sprite != nullptr)
        target.sprite->DrawPart(0, left, top, width, height, x, y, xscale, yscale, colour, alpha);
    else if (target.background != nullptr)
        target.background->DrawPart(left, top, width, height, x, y, xscale, yscale, colour, alpha);
}

// Only the position is read here; the plain caller supplies scale 1, the other reads its scales
// from the script.
void DrawBackgroundTiled(RValue* args, float xscale, float yscale, uint32_t colour, float alpha)
{
    const BackgroundTarget target = BackgroundArgument(args);
    const float x = F(args, 1), y = F(args, 2);
    float width, height;
    Graphics_RoomSize(&width, &height);
    if (target.sprite != nullptr)
        target.sprite->DrawTiled(0, x, y, xscale, yscale, true, true, 0, 0, width, height, colour, alpha);
    else if (target.background != nullptr)
        target.background->DrawTiled(x, y, xscale, yscale, true, true, 0, 0, width, height, colour, alpha);
}

} // namespace

LW_GRAPHICS_ROUTINE(F_DrawBackgroundStretched) { DrawBackgroundStretched(args, WHITE, Draw_GetAlpha()); }

LW_GRAPHICS_ROUTINE(F_DrawBackgroundStretchedExt)
{
    // These arguments are evaluated before the helper runs, so they are read even when the
    // background turns out to be missing.
    DrawBackgroundStretched(args, Graphics_ArgColour(args, 5), F(args, 6));
}

LW_GRAPHICS_ROUTINE(F_DrawBackgroundPart) { DrawBackgroundPart(args, 1, 1, WHITE, Draw_GetAlpha()); }

LW_GRAPHICS_ROUTINE(F_DrawBackgroundPartExt)
{
    DrawBackgroundPart(args, F(args, 7), F(args, 8), Graphics_ArgColour(args, 9), F(args, 10));
}

LW_GRAPHICS_ROUTINE(F_DrawBackgroundGeneral)
{
    const BackgroundTarget target = BackgroundArgument(args);
    const float left = F(args, 1), top = F(args, 2), width = F(args, 3), height = F(args, 4);
    const float x = F(args, 5), y = F(args, 6), xscale = F(args, 7), yscale = F(args, 8), angle = F(args, 9);
    // The four colours go on in script order, matching F_DrawSpriteGeneral, whose colours start
    // one argument later.
    const uint32_t c1 = Graphics_ArgColour(args, 10), c2 = Graphics_ArgColour(args, 11);
    const uint32_t c3 = Graphics_ArgColour(args, 12), c4 = Graphics_ArgColour(args, 13);
    const float alpha = F(args, 14);
    if (target.sprite != nullptr)
        target.sprite->DrawGeneral(0, left, top, width, height, x, y, xscale, yscale, angle, c1, c2, c3, c4, alpha);
    else if (target.background != nullptr)
        target.background->DrawGeneral(left, top, width, height, x, y, xscale, yscale, angle, c1, c2, c3, c4, alpha);
}

LW_GRAPHICS_ROUTINE(F_DrawBackgroundTiled) { DrawBackgroundTiled(args, 1, 1, WHITE, Draw_GetAlpha()); }

LW_GRAPHICS_ROUTINE(F_DrawBackgroundTiledExt)
{
    // Arguments 3 and 4 are the tile scales, followed by the colour and the alpha.
    DrawBackgroundTiled(args, F(args, 3), F(args, 4), Graphics_ArgColour(args, 5), F(args, 6));
}
