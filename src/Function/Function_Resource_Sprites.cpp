// The sprite built-ins of the resource group: queries, edits of origin, box,
// precision and masks, sprites made from files, the screen and surfaces,
// copies and merges, saving frames as PNG files, and prefetching textures.
#include "Function/Function_Resource.h"
#include "Function/Function_ResourceRoutines.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Graphics_API/Graphics_Bitmap.h"
#include "Graphics_API/Graphics_PNG.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Sprite/Sprite_Main.h"

#include <cstring>
#include <memory>

namespace {

// Reads argument i as a 32-bit index and looks the sprite up; callers test the returned pointer
// for null before using it. Routines that need the index again, to refresh instances, delete or
// duplicate, read it themselves instead.
CSprite* SpriteArg(RValue* args, int i)
{
    return Sprite_ByIndex(GetArgInt32(args, i));
}

// ---------------------------------------------------------------------------
// Queries: -1 for a missing sprite.

using SpriteField = double (*)(const CSprite&);

// The getter is a template argument, so each query in the table becomes its own function with the
// plain built-in signature and no lookup at run time. An answer of -1 doesn't prove that the
// sprite is missing: sprite_set_offset accepts negative origins, so sprite_get_xoffset can return
// -1 for a live sprite.
template <SpriteField field>
BUILTIN_ROUTINE(F_SpriteQuery)
{
    const CSprite* sprite = SpriteArg(args, 0);
    ValueSetReal(result, sprite != nullptr ? field(*sprite) : -1.0);
}

// The getters return stored fields as they are, and the conversion to double makes them script
// numbers. Each must match the SpriteField signature exactly to be usable as a template argument
// of F_SpriteQuery.
double FrameCount(const CSprite& s) { return s.m_numFrames; }
double Width(const CSprite& s) { return s.m_width; }
double Height(const CSprite& s) { return s.m_height; }
double Transparent(const CSprite& s) { return s.m_transparent; }
double Smooth(const CSprite& s) { return s.m_smooth; }
double Preload(const CSprite& s) { return s.m_preload; }
double XOffset(const CSprite& s) { return s.m_xOrigin; }
double YOffset(const CSprite& s) { return s.m_yOrigin; }
double BoxMode(const CSprite& s) { return s.m_bboxMode; }
double BoxLeft(const CSprite& s) { return s.m_bbox.left; }
double BoxRight(const CSprite& s) { return s.m_bbox.right; }
double BoxTop(const CSprite& s) { return s.m_bbox.top; }
double BoxBottom(const CSprite& s) { return s.m_bbox.bottom; }
double Precise(const CSprite& s) { return s.m_precise; }

BUILTIN_ROUTINE(F_SpriteExists) { ValueSetReal(result, Sprite_IsValid(GetArgInt32(args, 0)) ? 1.0 : 0.0); }

// No existence test here: the index goes straight to Sprite_GetName, so the answer for a missing
// sprite is whatever that lookup yields.
BUILTIN_ROUTINE(F_SpriteName) { Resource_SetText(result, Sprite_GetName(GetArgInt32(args, 0))); }

// ---------------------------------------------------------------------------
// Edits.

BUILTIN_ROUTINE(F_SpriteSetOffset)
{
    // The index is kept beside the pointer because Sprite_RefreshInstances takes an index. The
    // refresh comes last, so that it runs with the new origin in place. A missing sprite ends the
    // call with no error and no result set; the other edits below follow the same pattern.
    const int32_t index = GetArgInt32(args, 0);
    CSprite* sprite = Sprite_ByIndex(index);
    if (sprite == nullptr) return;
    sprite->m_xOrigin = GetArgInt32(args, 1);
    sprite->m_yOrigin = GetArgInt32(args, 2);
    Sprite_RefreshInstances(index);
}

BUILTIN_ROUTINE(F_SpriteSetBoxMode)
{
    // The mode number is passed on unchecked, so any range rule has to live in SetBoundingBoxMode.
    const int32_t index = GetArgInt32(args, 0);
    CSprite* sprite = Sprite_ByIndex(index);
    if (sprite == nullptr) return;
    sprite->SetBoundingBoxMode(GetArgInt32(args, 1));
    Sprite_RefreshInstances(index);
}

BUILTIN_ROUTINE(F_SpriteSetBox)
{
    // The four box values are handed over in the order of the script's arguments, without clamping
    // to the sprite's size or sorting the edges here.
    const int32_t index = GetArgInt32(args, 0);
    CSprite* sprite = Sprite_ByIndex(index);
    if (sprite == nullptr) return;
    sprite->SetBoundingBox(GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3), GetArgInt32(args, 4));
    Sprite_RefreshInstances(index);
}

// Only one combination is refused: turning precise on for a non-bitmap sprite that has no masks.
// Turning it off passes for every sprite type, and a non-bitmap sprite with masks may be precise
// too.
BUILTIN_ROUTINE(F_SpriteSetPrecise)
{
    const int32_t index = GetArgInt32(args, 0);
    CSprite* sprite = Sprite_ByIndex(index);
    if (sprite == nullptr) return;
    // Anything above zero counts as true, so 0.5 turns precise on, while 0 and -1 turn it off.
    const bool precise = GetArgReal(args, 1) > 0.0;
    if (precise && sprite->m_type != SPRITE_BITMAP && !sprite->HasMasks()) {
        Error_ReportRuntime(
            "sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated",
            false);
        return;
    }
    sprite->SetPrecise(precise);
    Sprite_RefreshInstances(index);
}

// Bitmap sprites with at least one frame only; a missing or frameless sprite is skipped silently,
// while another type raises a runtime error. Nine arguments are read: the sprite, a flag, an
// integer, four box values, another integer and an unsigned value.
BUILTIN_ROUTINE(F_SpriteCollisionMask)
{
    CSprite* sprite = SpriteArg(args, 0);
    if (sprite == nullptr || sprite->m_numFrames <= 0) return;
    if (sprite->m_type != SPRITE_BITMAP) {
        Error_ReportRuntime("sprite_collision_mask: not supported for vector sprites", false);
        return;
    }
    // Set directly, before the masks are requested, so SetCollisionMask already sees the sprite as
    // precise.
    sprite->m_precise = true;
    sprite->SetCollisionMask(GetArgReal(args, 1) > 0.0, GetArgInt32(args, 2),
                             {GetArgInt32(args, 3), GetArgInt32(args, 4), GetArgInt32(args, 5), GetArgInt32(args, 6)},
                             GetArgInt32(args, 7), GetArgUint32(args, 8));
}

// Changes the first sprite and only reads the second. The types are tested one after the other so
// that the message can say which sprite is at fault; when neither is a bitmap sprite, only the one
// to change is reported.
BUILTIN_ROUTINE(F_SpriteSetAlphaFromSprite)
{
    CSprite* sprite = SpriteArg(args, 0);
    const CSprite* source = SpriteArg(args, 1);
    if (sprite == nullptr || source == nullptr) return;
    if (sprite->m_type != SPRITE_BITMAP) {
        Error_ReportRuntime(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite",
            false);
        return;
    }
    if (source->m_type != SPRITE_BITMAP) {
        Error_ReportRuntime("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive "
                            "transparency from is a vector sprite",
                            false);
        return;
    }
    sprite->SetAlphaFromSprite(*source);
}

// ---------------------------------------------------------------------------
// Sprites from files.

bool Flag(RValue* args, int i) { return GetArgReal(args, i) > 0.0; }

// Two argument layouts share this routine. With eight or more, arguments 2 to 5 are four flags and
// 6 and 7 the closing integers. With fewer, arguments 2 and 3 supply the middle two flags, the
// outer two are fixed to false, and the integers move to 4 and 5. A call with seven therefore
// takes the short layout and its last argument is ignored.
BUILTIN_ROUTINE(F_SpriteAdd)
{
    ValueSetReal(result, -1.0);
    const char* file = GetArgString(args, 0);
    const int32_t frames = GetArgInt32(args, 1);
    int32_t added;
    if (argc >= 8)
        added = Sprite_Add(file, frames, Flag(args, 2), Flag(args, 3), Flag(args, 4), Flag(args, 5),
                           GetArgInt32(args, 6), GetArgInt32(args, 7));
    else
        added = Sprite_Add(file, frames, false, Flag(args, 2), Flag(args, 3), false, GetArgInt32(args, 4),
                           GetArgInt32(args, 5));
    ValueSetReal(result, added);
}

// Three answers are possible: -1 for a missing sprite or a wrong argument count, 0 when
// Sprite_Replace fails, 1 on success.
BUILTIN_ROUTINE(F_SpriteReplace)
{
    const int32_t index = GetArgInt32(args, 0);
    // The count must be exactly 7 or 9. Eight lies between the two limits in the table but fits
    // neither layout, so it is answered with -1 here.
    if (!Sprite_IsValid(index) || (argc != 7 && argc != 9)) {
        ValueSetReal(result, -1.0);
        return;
    }
    const char* file = GetArgString(args, 1);
    const int32_t frames = GetArgInt32(args, 2);
    bool replaced;
    // The nine-argument layout takes all four flags from the script. The seven-argument one fixes
    // the outer two to true, whereas the short form of sprite_add fixes them to false, so the two
    // can't share one argument reader as they stand.
    if (argc == 9)
        replaced = Sprite_Replace(index, file, frames, Flag(args, 3), Flag(args, 4), Flag(args, 5), Flag(args, 6),
                                  GetArgInt32(args, 7), GetArgInt32(args, 8));
    else
        replaced = Sprite_Replace(index, file, frames, true, Flag(args, 3), Flag(args, 4), true, GetArgInt32(args, 5),
                                  GetArgInt32(args, 6));
    ValueSetReal(result, replaced ? 1.0 : 0.0);
}

// The return value of Sprite_AddAlpha goes back to the script unchanged.
BUILTIN_ROUTINE(F_SpriteAddAlpha)
{
    ValueSetReal(result, Sprite_AddAlpha(GetArgString(args, 0), GetArgInt32(args, 1), Flag(args, 2), Flag(args, 3),
                                         GetArgInt32(args, 4), GetArgInt32(args, 5)));
}

// Same answers as sprite_replace: -1 for a missing sprite, otherwise 1 or 0 for success or
// failure. The argument count isn't tested, as there is only one layout.
BUILTIN_ROUTINE(F_SpriteReplaceAlpha)
{
    const int32_t index = GetArgInt32(args, 0);
    if (!Sprite_IsValid(index)) {
        ValueSetReal(result, -1.0);
        return;
    }
    const bool replaced = Sprite_ReplaceAlpha(index, GetArgString(args, 1), GetArgInt32(args, 2), Flag(args, 3),
                                              Flag(args, 4), GetArgInt32(args, 5), GetArgInt32(args, 6));
    ValueSetReal(result, replaced ? 1.0 : 0.0);
}

// ---------------------------------------------------------------------------
// Sprites from the screen and from surfaces.

enum class Grab { Screen, Surface };

// The image of the grab's rectangle, whose first argument is `first`; null
// when there is none.
std::unique_ptr<TBitmap> GrabImage(Grab grab, RValue* args, int first)
{
    // The unique_ptr takes over the bitmap, so each early return in the callers frees it. A screen
    // grab reads four arguments from `first`; a surface grab reads five, the surface coming before
    // the rectangle. With `first` at 1 that means arguments 1 to 4 or 1 to 5.
    if (grab == Grab::Screen)
        return std::unique_ptr<TBitmap>(Graphics_ScreenGrab(GetArgInt32(args, first), GetArgInt32(args, first + 1),
                                                            GetArgInt32(args, first + 2), GetArgInt32(args, first + 3)));
    return std::unique_ptr<TBitmap>(Surface_GetBitmap(GetArgInt32(args, first), GetArgInt32(args, first + 1),
                                                      GetArgInt32(args, first + 2), GetArgInt32(args, first + 3),
                                                      GetArgInt32(args, first + 4)));
}

// sprite_create_from_screen and sprite_create_from_surface: a new sprite in
// every case; the image (when there is one) becomes its frame. The newer form
// is chosen by its count, the older one by the count two above it.
template <Grab grab>
BUILTIN_ROUTINE(F_SpriteCreateFrom)
{
    // For the screen this gives first = 0 and at = 4, for a surface first = 1 and at = 5. The long
    // layout needs six arguments from `at`, a total of 10 or 11; the short one needs four, a total
    // of 8 or 9.
    const int first = grab == Grab::Surface ? 1 : 0; // the surface precedes the rectangle
    const int at = first + 4;                        // the first argument after the rectangle
    // The sprite is created and its index returned before the grab is tried. When there is no
    // image the script still receives a valid index, to a sprite that was given no frame here, and
    // has to delete it itself.
    const int32_t index = Sprite_AddNew();
    ValueSetReal(result, index);
    std::unique_ptr<TBitmap> image = GrabImage(grab, args, 0);
    if (image == nullptr) return;
    CSprite* sprite = Sprite_ByIndex(index);
    if (argc >= at + 6) {
        // The image is only lent: it is destroyed when this routine returns, so CreateFromBitmap
        // must not keep the pointer.
        sprite->CreateFromBitmap(image.get(), Flag(args, at), Flag(args, at + 1), Flag(args, at + 2),
                                 Flag(args, at + 3), GetArgInt32(args, at + 4), GetArgInt32(args, at + 5),
                                 grab == Grab::Surface);
    } else {
        // The flag and its negation are passed together, so exactly one of the two parameters is
        // on. Here the first flag is fixed to true and the fourth depends on the source: true for
        // the screen, false for a surface.
        const bool removeBackground = Flag(args, at);
        sprite->CreateFromBitmap(image.get(), true, removeBackground, Flag(args, at + 1), grab == Grab::Screen,
                                 GetArgInt32(args, at + 2), GetArgInt32(args, at + 3), !removeBackground);
    }
}

// Appends one grabbed frame to an existing bitmap sprite. The sprite and its type are checked
// before the grab, so no image is made that couldn't be used.
template <Grab grab>
BUILTIN_ROUTINE(F_SpriteAddFrom)
{
    CSprite* sprite = SpriteArg(args, 0);
    if (sprite == nullptr) return;
    if (sprite->m_type != SPRITE_BITMAP) {
        Error_ReportRuntime(grab == Grab::Screen ? "sprite_add_from_screen: not supported with vector sprites"
                                                 : "sprite_add_from_surface: not supported with vector sprites",
                            false);
        return;
    }
    std::unique_ptr<TBitmap> image = GrabImage(grab, args, 1);
    if (image == nullptr) return;
    // Argument 0 is the sprite, so the grab starts at 1. It ends at 4 for the screen and at 5 for
    // a surface, which puts the first flag at 5 or 6.
    const int at = grab == Grab::Surface ? 6 : 5;
    // The two trailing flags are optional, so they are read with argc at hand instead of directly.
    // When both come out as zero, removeBackground is false and the last parameter of
    // AddFrameFromBitmap is true.
    const bool removeBackground = Resource_ArgOrZero(args, argc, at) > 0.0;
    sprite->AddFrameFromBitmap(image.get(), removeBackground, Resource_ArgOrZero(args, argc, at + 1) > 0.0,
                               !removeBackground);
}

// ---------------------------------------------------------------------------
// Deleting, copying and merging.

BUILTIN_ROUTINE(F_SpriteDelete)
{
    // A missing sprite gives -1, which lets a script tell it from a deletion that was tried and
    // failed, answered with 0.
    const int32_t index = GetArgInt32(args, 0);
    if (!Sprite_IsValid(index)) {
        ValueSetReal(result, -1.0);
        return;
    }
    ValueSetReal(result, Sprite_Delete(index) ? 1.0 : 0.0);
}

// Answers the new sprite's index, or -1 when the source is missing. For vector and skeleton
// sprites an error is reported and the result is left as the caller set it up.
BUILTIN_ROUTINE(F_SpriteDuplicate)
{
    const int32_t index = GetArgInt32(args, 0);
    const CSprite* sprite = Sprite_ByIndex(index);
    if (sprite == nullptr) {
        ValueSetReal(result, -1.0);
        return;
    }
    if (sprite->m_type == SPRITE_VECTOR) {
        Error_ReportRuntime("sprite_duplicate: not supported for vector sprites", false);
        return;
    }
    if (sprite->m_type == SPRITE_SKELETON) {
        Error_ReportRuntime("sprite_duplicate: not supported for skeleton based sprites", false);
        return;
    }
    ValueSetReal(result, Sprite_Duplicate(index));
}

// The shared checks of sprite_assign and sprite_merge, in their order; false
// after reporting the first that fails.
bool BothBitmapSprites(const char* routine, const char* missing, const CSprite* destination, const CSprite* source)
{
    // This test has to come first, because the loop below dereferences both pointers. Its message
    // is used as given, without the routine's name in front.
    if (destination == nullptr || source == nullptr) {
        Error_ReportRuntime(missing, false);
        return false;
    }
    // The order of the rows decides which error is shown: both vector tests come before both
    // skeleton tests. With a skeleton destination and a vector source, the second row matches
    // first and the source is reported.
    const struct {
        const CSprite* sprite;
        int32_t type;
        const char* text;
    } checks[] = {
        {destination, SPRITE_VECTOR, "not supported for vector sprites - destination sprite is a vector sprite"},
        {source, SPRITE_VECTOR, "not supported for vector sprites - source sprite is a vector sprite"},
        {destination, SPRITE_SKELETON,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {source, SPRITE_SKELETON, "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const auto& check : checks) {
        if (check.sprite->m_type != check.type) continue;
        // The longest text, sprite_assign with a skeleton destination, has 97 characters and fits.
        // A longer one would be cut off by snprintf, not written past the end.
        char text[160];
        std::snprintf(text, sizeof text, "%s: %s", routine, check.text);
        Error_ReportRuntime(text, false);
        return false;
    }
    return true;
}

// Indices are kept because Sprite_Assign works on them; the pointers are looked up only for the
// checks. A failure of the assignment itself gets its own, more general error.
BUILTIN_ROUTINE(F_SpriteAssign)
{
    const int32_t destination = GetArgInt32(args, 0), source = GetArgInt32(args, 1);
    if (!BothBitmapSprites("sprite_assign", "Cannot assign to or from non-existing sprite",
                           Sprite_ByIndex(destination), Sprite_ByIndex(source)))
        return;
    if (!Sprite_Assign(destination, source)) Error_ReportRuntime("Error assigning a sprite.", false);
}

// Works on the pointers directly, and the source is passed as const, so only the destination is
// changed.
BUILTIN_ROUTINE(F_SpriteMerge)
{
    CSprite* destination = SpriteArg(args, 0);
    const CSprite* source = SpriteArg(args, 1);
    if (!BothBitmapSprites("sprite_merge", "Cannot merge to or from non-existing sprite", destination, source))
        return;
    destination->Merge(*source);
}

// ---------------------------------------------------------------------------
// Saving frames.

// Writes a PNG of the bitmap (format-7 pixels) through the save-area rule.
void WriteBitmap(const char* file, TBitmap* bitmap)
{
    // Lock fills in the address of row 0 and the pitch, and returns the value that Unlock needs
    // back. The pitch is not passed on: write_png_file has only the width and height to step
    // through the pixels.
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    uint8_t* lock = bitmap->Lock(0, &row, &pitch);
    // Must stay between Lock and Unlock, since `row` points into the locked pixels.
    write_png_file(file, reinterpret_cast<const uint32_t*>(row), bitmap->GetWidth(), bitmap->GetHeight());
    bitmap->Unlock(lock);
}

BUILTIN_ROUTINE(F_SpriteSave)
{
    const CSprite* sprite = SpriteArg(args, 0);
    if (sprite == nullptr) return;
    if (sprite->m_type != SPRITE_BITMAP) {
        Error_ReportRuntime("sprite_save: not supported for vector sprites", false);
        return;
    }
    // GetFrameBitmap hands over a bitmap that this routine owns and frees. The frame number isn't
    // checked here; a frame without data shows up as null below.
    std::unique_ptr<TBitmap> image(sprite->GetFrameBitmap(GetArgInt32(args, 1)));
    const char* file = GetArgString(args, 2);
    if (image == nullptr) {
        // Missing pixel data is only logged to the console, whereas an unsupported sprite type is
        // a runtime error.
        g_runnerConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    if (file != nullptr) WriteBitmap(file, image.get());
}

BUILTIN_ROUTINE(F_SpriteSaveStrip)
{
    const CSprite* sprite = SpriteArg(args, 0);
    const char* file = GetArgString(args, 1);
    if (sprite == nullptr || file == nullptr) return;
    if (sprite->m_type != SPRITE_BITMAP) {
        Error_ReportRuntime("sprite_save_strip: not supported for vector sprites", false);
        return;
    }
    if (sprite->m_numFrames <= 0) return;
    const int32_t width = sprite->m_width, height = sprite->m_height;
    // All frames go side by side in one row: three frames of 32 by 16 make a strip of 96 by 16. It
    // is filled with 0 first, so parts that a smaller frame doesn't cover keep that value.
    std::unique_ptr<CBitmap32> strip(CBitmap32::ConstructFilled(width * sprite->m_numFrames, height, 0));
    if (!strip->IsValid()) return;
    for (int32_t f = 0; f < sprite->m_numFrames; ++f) {
        // m_bitmaps may be shorter than m_numFrames, so the position is tested before it is read.
        // One missing or invalid frame abandons the whole strip, and as the file is written last,
        // no partial file results.
        const CBitmap32* frame = f < int32_t(sprite->m_bitmaps.size()) ? sprite->m_bitmaps[f] : nullptr;
        if (frame == nullptr || !frame->IsValid()) {
            g_runnerConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        // Clips the frame to its cell. A 40 by 10 frame in a 32 by 16 cell copies 32 pixels of 10
        // rows; without the limit on the width, it would run into the next frame's cell.
        const int32_t w = std::min(width, frame->GetWidth()), h = std::min(height, frame->GetHeight());
        // Offsets count pixels, while the memcpy length is in bytes, four per pixel. With 32-pixel
        // cells in a 96-pixel strip, row 1 of frame 2 starts at 96 + 64 = 160. Each bitmap steps
        // by its own width, because a frame may differ from its cell.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(strip->GetData() + size_t(y) * strip->GetWidth() + size_t(f) * width,
                        frame->GetData() + size_t(y) * frame->GetWidth(), size_t(w) * 4);
    }
    // WriteBitmap takes a TBitmap, so the finished strip is converted first; the result is a
    // separate object, freed here.
    std::unique_ptr<TBitmap> image(strip->ToTBitmap());
    WriteBitmap(file, image.get());
}

// ---------------------------------------------------------------------------
// Prefetching and flushing textures.

enum class Residence { Prefetch, Flush };

// Takes a frame's texture value, not a slot number; Texture_SlotOfValue translates it. A handle of
// -1 or a slot without a texture is skipped quietly, so one such frame doesn't stop the others.
void ApplyToSlot(int32_t handle, Residence residence)
{
    if (handle == -1) return;
    TextureObject* texture = Texture_Get(Texture_SlotOfValue(handle));
    if (texture == nullptr) return;
    if (residence == Residence::Prefetch)
        TextureObject_Prefetch(texture);
    else
        TextureObject_Flush(texture);
}

// Steps 2 to 4 of the single form on one sprite; false when the sprite is a
// vector sprite (the whole call then answers -1).
bool ApplyToSprite(int32_t index, Residence residence, const char* routine)
{
    const CSprite* sprite = Sprite_ByIndex(index);
    if (sprite == nullptr) {
        g_runnerConsole->Output("%s: Sprite id %d not found\n", routine, index);
        // A missing sprite is logged but counts as handled, so the single form still answers 0 for
        // it.
        return true;
    }
    // Tests for anything other than a bitmap sprite, so skeleton sprites are turned away as well,
    // with the same message.
    if (sprite->m_type != SPRITE_BITMAP) {
        g_runnerConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", routine, index);
        return false;
    }
    for (int32_t f = 0; f < sprite->m_numFrames; ++f) ApplyToSlot(sprite->GetTexture(f), residence);
    return true;
}

// Answers 0 when ApplyToSprite returns true and -1 when it returns false.
template <Residence residence>
BUILTIN_ROUTINE(F_SpriteResidence)
{
    const char* routine = residence == Residence::Prefetch ? "sprite_prefetch" : "sprite_flush";
    ValueSetReal(result, ApplyToSprite(GetArgInt32(args, 0), residence, routine) ? 0.0 : -1.0);
}

template <Residence residence>
BUILTIN_ROUTINE(F_SpriteResidenceMulti)
{
    // The callback captures nothing and gets its setting through the void pointer. A template
    // value has no address, hence this local copy, which stays alive until Resource_ForEachIndex
    // returns.
    Residence chosen = residence;
    const char* routine = residence == Residence::Prefetch ? "sprite_prefetch_multi" : "sprite_flush_multi";
    ValueSetReal(result, Resource_ForEachIndex(
                             args, routine, "sprite",
                             [](int32_t index, const char* name, void* context) {
                                 // The bool is passed back to Resource_ForEachIndex, which works
                                 // out the script's result from it. The context must be cast back
                                 // to the exact type of `chosen`.
                                 return ApplyToSprite(index, *static_cast<Residence*>(context), name);
                             },
                             &chosen));
}

// Maps script names to routines; two names may share one, as sprite_name and sprite_get_name do.
// The number given to Reads equals the smaller of the row's two counts. For sprite_add_from_screen
// it is 5, the arguments read without looking at argc, as its two flags are optional. When a
// routine starts reading another argument unconditionally, its row has to change too.
const ResourceRow kSpriteRows[] = {
    {"sprite_name", Reads<F_SpriteName, 1>, 1, 1, false},
    {"sprite_exists", Reads<F_SpriteExists, 1>, 1, 1, false},
    {"sprite_get_name", Reads<F_SpriteName, 1>, 1, 1, false},
    {"sprite_get_number", Reads<F_SpriteQuery<FrameCount>, 1>, 1, 1, false},
    {"sprite_get_width", Reads<F_SpriteQuery<Width>, 1>, 1, 1, false},
    {"sprite_get_height", Reads<F_SpriteQuery<Height>, 1>, 1, 1, false},
    {"sprite_get_transparent", Reads<F_SpriteQuery<Transparent>, 1>, 1, 1, false},
    {"sprite_get_smooth", Reads<F_SpriteQuery<Smooth>, 1>, 1, 1, false},
    {"sprite_get_preload", Reads<F_SpriteQuery<Preload>, 1>, 1, 1, false},
    {"sprite_get_xoffset", Reads<F_SpriteQuery<XOffset>, 1>, 1, 1, false},
    {"sprite_get_yoffset", Reads<F_SpriteQuery<YOffset>, 1>, 1, 1, false},
    {"sprite_get_bbox_mode", Reads<F_SpriteQuery<BoxMode>, 1>, 1, 1, false},
    {"sprite_get_bbox_left", Reads<F_SpriteQuery<BoxLeft>, 1>, 1, 1, false},
    {"sprite_get_bbox_right", Reads<F_SpriteQuery<BoxRight>, 1>, 1, 1, false},
    {"sprite_get_bbox_top", Reads<F_SpriteQuery<BoxTop>, 1>, 1, 1, false},
    {"sprite_get_bbox_bottom", Reads<F_SpriteQuery<BoxBottom>, 1>, 1, 1, false},
    {"sprite_get_precise", Reads<F_SpriteQuery<Precise>, 1>, 1, 1, false},
    {"sprite_collision_mask", Reads<F_SpriteCollisionMask, 9>, 9, 9, false},
    {"sprite_set_cache_size", Reads<Resource_ZeroStub, 2>, 2, 2, false},
    {"sprite_set_cache_size_ext", Reads<Resource_ZeroStub, 3>, 3, 3, false},
    {"font_set_cache_size", Reads<Resource_ZeroStub, 2>, 2, 2, false},
    {"sprite_get_tpe", Reads<Resource_ZeroStub, 2>, 2, 2, false},
    {"sprite_set_offset", Reads<F_SpriteSetOffset, 3>, 3, 3, true},
    {"sprite_set_bbox_mode", Reads<F_SpriteSetBoxMode, 2>, 2, 2, true},
    {"sprite_set_bbox", Reads<F_SpriteSetBox, 5>, 5, 5, true},
    {"sprite_set_precise", Reads<F_SpriteSetPrecise, 2>, 2, 2, true},
    {"sprite_set_alpha_from_sprite", Reads<F_SpriteSetAlphaFromSprite, 2>, 2, 2, true},
    {"sprite_add", Reads<F_SpriteAdd, 6>, 6, 8, true},
    {"sprite_create_from_screen", Reads<F_SpriteCreateFrom<Grab::Screen>, 8>, 8, 10, true},
    {"sprite_add_from_screen", Reads<F_SpriteAddFrom<Grab::Screen>, 5>, 7, 5, true},
    {"sprite_create_from_surface", Reads<F_SpriteCreateFrom<Grab::Surface>, 9>, 9, 11, true},
    {"sprite_add_from_surface", Reads<F_SpriteAddFrom<Grab::Surface>, 6>, 8, 6, true},
    {"sprite_replace", Reads<F_SpriteReplace, 7>, 7, 9, true},
    {"sprite_add_sprite", Reads<Resource_Unsupported, 1>, 1, 1, true, ResourceRowWhen::NewFormat},
    {"sprite_replace_sprite", Reads<Resource_Unsupported, 2>, 2, 2, true, ResourceRowWhen::NewFormat},
    {"sprite_save_strip", Reads<F_SpriteSaveStrip, 2>, 2, 2, true, ResourceRowWhen::NewFormat},
    {"sprite_add_alpha", Reads<F_SpriteAddAlpha, 6>, 6, 6, true, ResourceRowWhen::OldFormat},
    {"sprite_replace_alpha", Reads<F_SpriteReplaceAlpha, 7>, 7, 7, true, ResourceRowWhen::OldFormat},
    {"sprite_delete", Reads<F_SpriteDelete, 1>, 1, 1, true},
    {"sprite_duplicate", Reads<F_SpriteDuplicate, 1>, 1, 1, true},
    {"sprite_assign", Reads<F_SpriteAssign, 2>, 2, 2, true},
    {"sprite_merge", Reads<F_SpriteMerge, 2>, 2, 2, true},
    {"sprite_save", Reads<F_SpriteSave, 3>, 3, 3, true},
    {"sprite_prefetch", Reads<F_SpriteResidence<Residence::Prefetch>, 1>, 1, 1, true},
    {"sprite_prefetch_multi", Reads<F_SpriteResidenceMulti<Residence::Prefetch>, 1>, 1, 1, true},
    {"sprite_flush", Reads<F_SpriteResidence<Residence::Flush>, 1>, 1, 1, true},
    {"sprite_flush_multi", Reads<F_SpriteResidenceMulti<Residence::Flush>, 1>, 1, 1, true},
};

} // namespace

// The one function here outside the unnamed namespace, and so the only way for other code to reach
// these built-ins. The table has static storage, so its rows stay valid after the call.
void ResourceSprites_Register()
{
    Resource_RegisterRows(kSpriteRows);
}

