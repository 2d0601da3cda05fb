// The background, sound and font built-ins of the resource group.
#include "Function/Function_ResourceRoutines.h"

#include "Background/Background_Main.h"
#include "Platform/Console.h"
#include "Base/Error.h"
#include "Font/Font_Main.h"
#include "Graphics_API/Graphics_Bitmap.h"
#include "Graphics_API/Graphics_PNG.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Main.h"

#include <memory>

namespace {

// Answers the calls by which a game queries, creates, replaces and deletes backgrounds, sounds and
// fonts. Routines check the index or fetch the record first, then hand the work to the asset's own
// module and turn its answer into a number or text. Background routines also serve two argument
// layouts, told apart by argc, and pass captured pixels through temporary bitmaps that they own.
// Sound routines first ask whether the audio engine is in use, apart from the kind and preload
// queries, which read the legacy record directly.
void SetReal(RValue& result, double value) { ValueSetReal(result, value); }
void SetFlag(RValue& result, bool value) { ValueSetReal(result, value ? 1.0 : 0.0); }

// ---------------------------------------------------------------------------
// Backgrounds.

Background* BackgroundArg(RValue* args, int i)
{
    const int32_t index = GetArgInt32(args, i);
    return Background_Exists(index) ? Background_Get(index) : nullptr;
}

BUILTIN_ROUTINE(F_BackgroundName) { Resource_SetText(result, Background_GetName(GetArgInt32(args, 0))); }
BUILTIN_ROUTINE(F_BackgroundExists) { SetFlag(result, Background_Exists(GetArgInt32(args, 0))); }

using BackgroundField = double (*)(const Background&);
// Makes one routine per field function, each called with an existing background only. A missing
// background answers -1 even for the yes or no fields, so a caller testing for true must not take
// every non-zero answer as yes.
template <BackgroundField field>
BUILTIN_ROUTINE(F_BackgroundQuery)
{
    const Background* background = BackgroundArg(args, 0);
    SetReal(result, background != nullptr ? field(*background) : -1.0);
}
double BackgroundWidth(const Background& b) { return b.GetWidth(); }
double BackgroundHeight(const Background& b) { return b.GetHeight(); }
double BackgroundTransparent(const Background& b) { return b.GetTransparent(); }
double BackgroundSmooth(const Background& b) { return b.GetSmooth(); }
double BackgroundPreload(const Background& b) { return b.GetPreload(); }

// Both backgrounds must exist; otherwise nothing changes and nothing is reported. Argument 0 is
// the one changed, argument 1 is read as the source.
BUILTIN_ROUTINE(F_BackgroundSetAlpha)
{
    Background* background = BackgroundArg(args, 0);
    const Background* source = BackgroundArg(args, 1);
    if (background != nullptr && source != nullptr) background->SetAlphaFromBackground(*source);
}

// The newer forms have `newCount` arguments; the older ones end with preload.
bool NewerForm(int argc, int newCount) { return argc <= newCount; }

BUILTIN_ROUTINE(F_BackgroundCreateColour)
{
    // The new slot is made first and its index answered; the picture is then built into that slot.
    const int32_t index = Background_AddNew();
    SetReal(result, index);
    // The order of the two tests matters: with 3 arguments the first is true, preload is on and
    // args[3] is not touched. With 4 arguments, 4 <= 3 is false and args[3] decides.
    const bool preload = NewerForm(argc, 3) || GetArgBool(args, 3);
    Background_Get(index)->CreateColour(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgUint32(args, 2), preload);
}

BUILTIN_ROUTINE(F_BackgroundCreateGradient)
{
    const int32_t index = Background_AddNew();
    SetReal(result, index);
    // The same rule with the counts of this call: 5 arguments mean preload on, and with 6 the last
    // one, args[5], decides.
    const bool preload = NewerForm(argc, 5) || GetArgBool(args, 5);
    Background_Get(index)->CreateGradient(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgUint32(args, 2),
                                          GetArgUint32(args, 3), GetArgInt32(args, 4), preload);
}

BUILTIN_ROUTINE(F_BackgroundCreateFromScreen)
{
    const int32_t index = Background_AddNew();
    // The index is answered before the screen is read, so it stands even if the grab gives no
    // image and the new background stays without a picture.
    SetReal(result, index);
    // Argument 6 exists in the 7-argument form only. Any other count ends the call with the new
    // background left as it was added.
    if (argc != 6 && argc != 7) return;
    // The grabbed bitmap is owned here and released when the routine ends, on each way out;
    // CreateFromBitmap is lent the pointer and must not free it.
    std::unique_ptr<TBitmap> image(
        Graphics_ScreenGrab(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3)));
    if (image == nullptr) return;
    const bool removeBackground = GetArgReal(args, 4) > 0.0, smooth = GetArgReal(args, 5) > 0.0;
    if (argc == 6)
        Background_Get(index)->CreateFromBitmap(image.get(), removeBackground, smooth, false, !removeBackground);
    else
        Background_Get(index)->CreateFromBitmap(image.get(), removeBackground, smooth, GetArgReal(args, 6) > 0.0,
                                                false);
}

// Copies part of a surface into a new background. As with the screen form, the index is answered
// first and stays the answer when no bitmap can be had.
BUILTIN_ROUTINE(F_BackgroundCreateFromSurface)
{
    const int32_t index = Background_AddNew();
    SetReal(result, index);
    // Argument 0 is the surface and arguments 1 to 4 choose the part of it. The bitmap is owned by
    // this routine and released on return.
    std::unique_ptr<TBitmap> image(Surface_GetBitmap(GetArgInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2),
                                                     GetArgInt32(args, 3), GetArgInt32(args, 4)));
    if (image == nullptr) return;
    const bool transparent = GetArgBool(args, 5), smooth = GetArgBool(args, 6);
    // Here 7 arguments mean preload on; an eighth, args[7], overrides that.
    const bool preload = NewerForm(argc, 7) || GetArgBool(args, 7);
    Background_Get(index)->CreateFromBitmap(image.get(), transparent, smooth, preload, !transparent);
}

// Loads from the file named in argument 0 and answers what Background_Add returns. With 3
// arguments preload is on, with 4 the last one decides.
BUILTIN_ROUTINE(F_BackgroundAdd)
{
    const bool preload = NewerForm(argc, 3) || GetArgBool(args, 3);
    SetReal(result, Background_Add(GetArgString(args, 0), GetArgBool(args, 1), GetArgBool(args, 2), preload));
}

BUILTIN_ROUTINE(F_BackgroundReplace)
{
    const int32_t index = GetArgInt32(args, 0);
    // The test comes before the load, so a missing index is reported and answers 0 without the
    // file being opened by this call.
    if (!Background_Exists(index)) {
        Error_ReportRuntime("Trying to replace non-existing background.", false);
        SetReal(result, 0.0);
        return;
    }
    // The index in argument 0 moves the optional preload to args[4], one place further than in
    // background_add.
    const bool preload = NewerForm(argc, 4) || GetArgBool(args, 4);
    SetFlag(result,
            Background_Replace(index, GetArgString(args, 1), GetArgBool(args, 2), GetArgBool(args, 3), preload));
}

BUILTIN_ROUTINE(F_BackgroundAddAlpha)
{
    SetReal(result, Background_AddAlpha(GetArgString(args, 0), GetArgBool(args, 1)));
}

// The same check and answers as background_replace, but this form has 3 arguments in a single
// layout and no preload choice.
BUILTIN_ROUTINE(F_BackgroundReplaceAlpha)
{
    const int32_t index = GetArgInt32(args, 0);
    if (!Background_Exists(index)) {
        Error_ReportRuntime("Trying to replace non-existing background.", false);
        SetReal(result, 0.0);
        return;
    }
    SetFlag(result, Background_ReplaceAlpha(index, GetArgString(args, 1), GetArgBool(args, 2)));
}

BUILTIN_ROUTINE(F_BackgroundDelete)
{
    Resource_Delete(result, GetArgInt32(args, 0), Background_Exists, Background_Delete,
                    "Trying to delete non-existing background.");
}

// Gives the index of the copy; a missing source is reported and answers -1, where the replace
// calls answer 0.
BUILTIN_ROUTINE(F_BackgroundDuplicate)
{
    const int32_t index = GetArgInt32(args, 0);
    if (!Background_Exists(index)) {
        Error_ReportRuntime("Trying to duplicate non-existing background.", false);
        SetReal(result, -1.0);
        return;
    }
    SetReal(result, Background_Duplicate(index));
}

// Existence is not tested here: a false return from Background_Assign leads to the report, and the
// result is left unwritten.
BUILTIN_ROUTINE(F_BackgroundAssign)
{
    if (!Background_Assign(GetArgInt32(args, 0), GetArgInt32(args, 1)))
        Error_ReportRuntime("Error assigning a background.", false);
}

BUILTIN_ROUTINE(F_BackgroundSave)
{
    const Background* background = BackgroundArg(args, 0);
    const char* file = GetArgString(args, 1);
    // A missing file name gets the same report as a missing background.
    if (background == nullptr || file == nullptr) {
        Error_ReportRuntime("Trying to save non-existing background bitmap.", false);
        return;
    }
    // A background can exist without holding an image. That is noted on the log only, not raised
    // as a runtime error, and no file is written.
    if (background->GetImage() == nullptr) {
        g_runnerConsole->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    // The image is turned into a temporary bitmap for the export, released when the routine ends;
    // the background itself is not changed.
    std::unique_ptr<TBitmap> image(background->GetImage()->ToTBitmap());
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    // The pixels may be read between Lock and Unlock only, so the file is written before the
    // unlock. `row` points at the pixels, while the returned pointer is the one Unlock needs back.
    uint8_t* lock = image->Lock(0, &row, &pitch);
    write_png_file(file, reinterpret_cast<const uint32_t*>(row), image->GetWidth(), image->GetHeight());
    image->Unlock(lock);
}

// background_prefetch, and background_flush with it: the texture is made
// resident.
bool PrefetchBackground(int32_t index, const char* routine, void*)
{
    // A missing index is noted and still answers true, so that one bad element does not stop the
    // walk over an array in the multi form.
    if (!Background_Exists(index)) {
        g_runnerConsole->Output("%s: Background id %d not found\n", routine, index);
        return true;
    }
    const int32_t handle = Background_Get(index)->GetTexture();
    // A handle of -1 means the background has no texture, so it is not looked up. Any other handle
    // is first turned into a slot number; the slot may still give no texture, which the next test
    // catches.
    TextureObject* texture = handle != -1 ? Texture_Get(Texture_SlotOfValue(handle)) : nullptr;
    if (texture != nullptr) TextureObject_Prefetch(texture);
    return true;
}

BUILTIN_ROUTINE(F_BackgroundPrefetch)
{
    SetReal(result, -1.0);
    PrefetchBackground(GetArgInt32(args, 0), "background_prefetch", nullptr);
    // The answer is 0 even when the index was not found, since that case is noted on the log and
    // not treated as a failure.
    SetReal(result, 0.0);
}

BUILTIN_ROUTINE(F_BackgroundPrefetchMulti)
{
    // PrefetchBackground returns true on each path, so the walk covers the whole array; -1 can
    // come only from an array that is refused.
    SetReal(result, Resource_ForEachIndex(args, "background_prefetch_multi", "sprite", PrefetchBackground, nullptr));
}

// ---------------------------------------------------------------------------
// Sounds: the audio engine answers the queries while it is in use; the
// legacy table's edits then do nothing.

BUILTIN_ROUTINE(F_SoundName)
{
    // Two sources of names: the audio engine while it is in use, otherwise the legacy table. The
    // engine's name is taken through c_str() of the returned string, which lives until the
    // statement ends, long enough for the text to be copied.
    const int32_t index = GetArgInt32(args, 0);
    if (Audio_EngineInUse())
        Resource_SetText(result, Audio_GetName(index).c_str());
    else
        Resource_SetText(result, Sound_GetName(index));
}

// An index is tested against whichever system is active, so the same number may exist in one and
// not in the other.
BUILTIN_ROUTINE(F_SoundExists)
{
    const int32_t index = GetArgInt32(args, 0);
    SetFlag(result, Audio_EngineInUse() ? AudioSoundExists(index) : Sound_IsValid(index));
}

// Answers -1 for an index without a record.
BUILTIN_ROUTINE(F_SoundGetKind)
{
    const SoundAsset* sound = Sound_ByIndex(GetArgInt32(args, 0));
    SetReal(result, sound != nullptr ? sound->kind : -1.0);
}

// A missing sound and one without preload both answer 0; sound_exists tells them apart. The null
// test must come first because the second operand reads the record.
BUILTIN_ROUTINE(F_SoundGetPreload)
{
    const SoundAsset* sound = Sound_ByIndex(GetArgInt32(args, 0));
    SetFlag(result, sound != nullptr && sound->preload);
}

BUILTIN_ROUTINE(F_SoundDiscard)
{
    // While the engine is in use the call ends before it touches the legacy record. A missing
    // sound is skipped silently.
    if (Audio_EngineInUse()) return;
    if (SoundAsset* sound = Sound_ByIndex(GetArgInt32(args, 0))) sound->Discard();
}

BUILTIN_ROUTINE(F_SoundRestore)
{
    if (Audio_EngineInUse()) return;
    if (SoundAsset* sound = Sound_ByIndex(GetArgInt32(args, 0))) sound->Restore();
}

BUILTIN_ROUTINE(F_SoundAdd)
{
    // Returns before the result is written, so with the engine in use the caller is given no new
    // index. Otherwise the answer is what Sound_Add returns.
    if (Audio_EngineInUse()) return;
    SetReal(result, Sound_Add(GetArgString(args, 0), GetArgInt32(args, 1), GetArgBool(args, 2)));
}

BUILTIN_ROUTINE(F_SoundReplace)
{
    if (Audio_EngineInUse()) return;
    const int32_t index = GetArgInt32(args, 0);
    // The sound must exist before Sound_Replace is called; a missing one answers 0 without a
    // report, unlike the background and font versions.
    const bool replaced = Sound_ByIndex(index) != nullptr &&
                          Sound_Replace(index, GetArgString(args, 1), GetArgInt32(args, 2), GetArgBool(args, 3));
    SetFlag(result, replaced);
}

BUILTIN_ROUTINE(F_SoundDelete)
{
    if (Audio_EngineInUse()) return;
    Resource_Delete(result, GetArgInt32(args, 0), Sound_IsValid, Sound_Delete,
                    "Trying to delete non-existing sound.");
}

// ---------------------------------------------------------------------------
// Fonts.

const CFontLW* FontArg(RValue* args, int i)
{
    const int32_t index = GetArgInt32(args, i);
    return Font_Exists(index) ? Font_Get(index) : nullptr;
}

BUILTIN_ROUTINE(F_FontName) { Resource_SetText(result, Font_GetName(GetArgInt32(args, 0))); }
BUILTIN_ROUTINE(F_FontExists) { SetFlag(result, Font_Exists(GetArgInt32(args, 0))); }

// Answers the name stored inside the font, as opposed to the asset name that font_get_name gives;
// an empty text stands for a missing font.
BUILTIN_ROUTINE(F_FontGetFontName)
{
    const CFontLW* font = FontArg(args, 0);
    Resource_SetText(result, font != nullptr ? font->GetName() : "");
}

// The query's value, or `missing` for a font that is not there.
using FontField = double (*)(const CFontLW&);
// Each row picks `missing`: 0 for size, bold and italic, and -1 for the first and last character,
// where 0 could be a real character code.
template <FontField field, int missing>
BUILTIN_ROUTINE(F_FontQuery)
{
    const CFontLW* font = FontArg(args, 0);
    SetReal(result, font != nullptr ? field(*font) : double(missing));
}
double FontSize(const CFontLW& f) { return f.GetSize(); }
double FontBold(const CFontLW& f) { return f.GetBold(); }
double FontItalic(const CFontLW& f) { return f.GetItalic(); }
double FontFirst(const CFontLW& f) { return f.GetFirst(); }
double FontLast(const CFontLW& f) { return f.GetLast(); }

// The arguments go on in the order given: file, size, bold, italic, first and last character.
// Nothing is checked here, so a bad file or range is left to Font_AddTrueType.
BUILTIN_ROUTINE(F_FontAdd)
{
    SetReal(result, Font_AddTrueType(GetArgString(args, 0), GetArgInt32(args, 1), GetArgBool(args, 2),
                                     GetArgBool(args, 3), GetArgInt32(args, 4), GetArgInt32(args, 5)));
}

// Takes the arguments of font_add moved up by one, since argument 0 is the font to replace. A
// missing font is reported and answers 0.
BUILTIN_ROUTINE(F_FontReplace)
{
    const int32_t index = GetArgInt32(args, 0);
    if (!Font_Exists(index)) {
        Error_ReportRuntime("Trying to replace non-existing font.", false);
        SetReal(result, 0.0);
        return;
    }
    SetFlag(result, Font_ReplaceTrueType(index, GetArgString(args, 1), GetArgInt32(args, 2), GetArgBool(args, 3),
                                         GetArgBool(args, 4), GetArgInt32(args, 5), GetArgInt32(args, 6)));
}

// font_add_sprite (first character) and font_add_sprite_ext (character string).
template <bool withString>
BUILTIN_ROUTINE(F_FontAddSprite)
{
    const int32_t sprite = GetArgInt32(args, 0);
    // Checked before the other arguments are read; a missing sprite is reported and answers -1,
    // which no valid font index can be.
    if (!Sprite_IsValid(sprite)) {
        Error_ReportRuntime("Trying to create font from non-existing sprite.", false);
        SetReal(result, -1.0);
        return;
    }
    const bool proportional = GetArgBool(args, 2);
    const int32_t separation = GetArgInt32(args, 3);
    // Argument 1 is read in the chosen branch only: as a text listing the characters in the
    // extended form, or as the number of the first character in the plain one.
    SetReal(result, withString ? Font_AddSpriteExt(sprite, GetArgString(args, 1), proportional, separation)
                               : Font_AddSprite(sprite, GetArgInt32(args, 1), proportional, separation));
}

template <bool withString>
BUILTIN_ROUTINE(F_FontReplaceSprite)
{
    const int32_t index = GetArgInt32(args, 0), sprite = GetArgInt32(args, 1);
    if (!Font_Exists(index)) Error_ReportRuntime("Trying to replace non-existing font.", false);
    if (!Sprite_IsValid(sprite)) {
        Error_ReportRuntime("Trying to replace font from non-existing sprite.", false);
        SetReal(result, 0.0);
        return;
    }
    const bool proportional = GetArgBool(args, 3);
    const int32_t separation = GetArgInt32(args, 4);
    // As when adding, the form decides whether argument 2 is read as a text or as a number; the
    // answer is 1 or 0 from the replace function.
    SetFlag(result, withString
                        ? Font_ReplaceSpriteExt(index, sprite, GetArgString(args, 2), proportional, separation)
                        : Font_ReplaceSprite(index, sprite, GetArgInt32(args, 2), proportional, separation));
}

BUILTIN_ROUTINE(F_FontDelete)
{
    Resource_Delete(result, GetArgInt32(args, 0), Font_Exists, Font_Delete,
                    "Trying to delete non-existing font.");
}

// Where the two counts differ, as in background_add with 3 and 4, Reads gets the lower one. It
// therefore vouches for the first 3 arguments only, and the routine must look at argc before it
// reads the fourth.
const ResourceRow kBackgroundRows[] = {
    {"background_name", Reads<F_BackgroundName, 1>, 1, 1, false},
    {"background_exists", Reads<F_BackgroundExists, 1>, 1, 1, false},
    {"background_get_name", Reads<F_BackgroundName, 1>, 1, 1, false},
    {"background_get_width", Reads<F_BackgroundQuery<BackgroundWidth>, 1>, 1, 1, false},
    {"background_get_height", Reads<F_BackgroundQuery<BackgroundHeight>, 1>, 1, 1, false},
    {"background_get_transparent", Reads<F_BackgroundQuery<BackgroundTransparent>, 1>, 1, 1, false},
    {"background_get_smooth", Reads<F_BackgroundQuery<BackgroundSmooth>, 1>, 1, 1, false},
    {"background_get_preload", Reads<F_BackgroundQuery<BackgroundPreload>, 1>, 1, 1, false},
    {"background_set_alpha_from_background", Reads<F_BackgroundSetAlpha, 2>, 2, 2, true},
    {"background_create_color", Reads<F_BackgroundCreateColour, 3>, 3, 4, true},
    {"background_create_colour", Reads<F_BackgroundCreateColour, 3>, 3, 4, true},
    {"background_replace", Reads<F_BackgroundReplace, 4>, 4, 5, true},
    {"background_create_from_screen", Reads<F_BackgroundCreateFromScreen, 6>, 6, 7, true},
    {"background_create_from_surface", Reads<F_BackgroundCreateFromSurface, 7>, 7, 8, true},
    {"background_create_gradient", Reads<F_BackgroundCreateGradient, 5>, 5, 6, true},
    {"background_add", Reads<F_BackgroundAdd, 3>, 3, 4, true},
    {"background_add_background", Reads<Resource_Unsupported, 1>, 1, 1, true, ResourceRowWhen::NewFormat},
    {"background_replace_background", Reads<Resource_Unsupported, 2>, 2, 2, true, ResourceRowWhen::NewFormat},
    {"background_add_alpha", Reads<F_BackgroundAddAlpha, 2>, 2, 2, true, ResourceRowWhen::OldFormat},
    {"background_replace_alpha", Reads<F_BackgroundReplaceAlpha, 3>, 3, 3, true, ResourceRowWhen::OldFormat},
    {"background_delete", Reads<F_BackgroundDelete, 1>, 1, 1, true},
    {"background_duplicate", Reads<F_BackgroundDuplicate, 1>, 1, 1, true},
    {"background_assign", Reads<F_BackgroundAssign, 2>, 2, 2, true},
    {"background_save", Reads<F_BackgroundSave, 2>, 2, 2, true},
    {"background_prefetch", Reads<F_BackgroundPrefetch, 1>, 1, 1, true},
    {"background_prefetch_multi", Reads<F_BackgroundPrefetchMulti, 1>, 1, 1, true},
    {"background_flush", Reads<F_BackgroundPrefetch, 1>, 1, 1, true},
    {"background_flush_multi", Reads<F_BackgroundPrefetchMulti, 1>, 1, 1, true},
};

// The two name rows share one routine, as do the two delete rows, so a change to either routine
// shows under both of its names.
const ResourceRow kSoundRows[] = {
    {"sound_name", Reads<F_SoundName, 1>, 1, 1, false},
    {"sound_exists", Reads<F_SoundExists, 1>, 1, 1, false},
    {"sound_get_name", Reads<F_SoundName, 1>, 1, 1, false},
    {"sound_get_kind", Reads<F_SoundGetKind, 1>, 1, 1, false},
    {"sound_get_preload", Reads<F_SoundGetPreload, 1>, 1, 1, false},
    {"sound_discard", Reads<F_SoundDiscard, 1>, 1, 1, false},
    {"sound_restore", Reads<F_SoundRestore, 1>, 1, 1, false},
    {"sound_add", Reads<F_SoundAdd, 3>, 3, 3, true},
    {"sound_replace", Reads<F_SoundReplace, 4>, 4, 4, true},
    {"sound_delete", Reads<F_SoundDelete, 1>, 1, 1, true},
    {"audio_delete", Reads<F_SoundDelete, 1>, 1, 1, true},
};

// font_add_sprite and its _ext form have equal counts and differ only in the template argument,
// which settles how the character argument is read; the two replace rows follow the same pattern
// with one argument more.
const ResourceRow kFontRows[] = {
    {"font_name", Reads<F_FontName, 1>, 1, 1, false},
    {"font_exists", Reads<F_FontExists, 1>, 1, 1, false},
    {"font_get_name", Reads<F_FontName, 1>, 1, 1, false},
    {"font_get_fontname", Reads<F_FontGetFontName, 1>, 1, 1, false},
    {"font_get_size", Reads<F_FontQuery<FontSize, 0>, 1>, 1, 1, false},
    {"font_get_bold", Reads<F_FontQuery<FontBold, 0>, 1>, 1, 1, false},
    {"font_get_italic", Reads<F_FontQuery<FontItalic, 0>, 1>, 1, 1, false},
    {"font_get_first", Reads<F_FontQuery<FontFirst, -1>, 1>, 1, 1, false},
    {"font_get_last", Reads<F_FontQuery<FontLast, -1>, 1>, 1, 1, false},
    {"font_add", Reads<F_FontAdd, 6>, 6, 6, true},
    {"font_replace", Reads<F_FontReplace, 7>, 7, 7, true},
    {"font_add_sprite", Reads<F_FontAddSprite<false>, 4>, 4, 4, true},
    {"font_add_sprite_ext", Reads<F_FontAddSprite<true>, 4>, 4, 4, true},
    {"font_replace_sprite", Reads<F_FontReplaceSprite<false>, 5>, 5, 5, true},
    {"font_replace_sprite_ext", Reads<F_FontReplaceSprite<true>, 5>, 5, 5, true},
    {"font_delete", Reads<F_FontDelete, 1>, 1, 1, true},
};

} // namespace

// Adds backgrounds first, then sounds, then fonts. Names are registered in this order, so moving a
// table shifts the names that come after it.
void ResourceMedia_Register()
{
    Resource_RegisterRows(kBackgroundRows);
    Resource_RegisterRows(kSoundRows);
    Resource_RegisterRows(kFontRows);
}
