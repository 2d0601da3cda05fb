// The skeleton animation built-ins: the calling instance's skeleton
// (animations, mixes, skins, attachments, bones through maps), and skeleton
// sprites by index (drawing, and their animations, skins and slots into
// lists). Without a skeleton the instance built-ins give their default.
#include "Function/Function_GraphicsRoutines.h"

#include "Base/Error.h"
#include "Function/Function_Data_Structures.h"
#include "Object/Object_Instance.h"
#include "Skeleton/Skeleton_Animation.h"
#include "Skeleton/Skeleton_Resource.h"
#include "Sprite/Sprite_Main.h"

#include <string>

namespace {

// A null instance and an instance without a skeleton both come back as null, so callers need a
// single test. A non-null answer also proves that self may be dereferenced.
SkeletonAnimation* SelfSkeleton(CInstance* self)
{
    return self != nullptr ? static_cast<SkeletonAnimation*>(self->GetSkeleton()) : nullptr;
}

// The skeleton data of a sprite index, or null for a sprite that is missing,
// of another kind, or whose skeleton did not load.
SkeletonResource* SpriteSkeleton(int32_t index)
{
    CSprite* sprite = Sprite_ByIndex(index);
    // The order of the tests matters: each one makes the next dereference valid, and the type is
    // checked before the skeleton pointer is used.
    if (sprite == nullptr || sprite->m_type != SPRITE_SKELETON || sprite->m_skeleton == nullptr ||
        !sprite->m_skeleton->IsValid())
        return nullptr;
    return sprite->m_skeleton;
}

// The skeleton sprite and list of a listing built-in, after reporting a
// missing one.
bool ListTarget(RValue* args, SkeletonResource*& skeleton, CDS_List*& list)
{
    // Both outputs are references filled in turn. When this returns false the list may never have
    // been assigned, so callers must leave without touching either.
    skeleton = SpriteSkeleton(GetArgInt32(args, 0));
    if (skeleton == nullptr) {
        // The message starts with the name of the running built-in, so one helper serves all the
        // listing calls. If none is recorded it reads "skeleton: Sprite is not a Skeleton".
        const std::string text = std::string(g_currentBuiltin != nullptr ? g_currentBuiltin->name : "skeleton") +
                                 ": Sprite is not a Skeleton";
        Error_ReportRuntime(text.c_str(), false);
        return false;
    }
    // A list that cannot be found gives false without a message from this function.
    list = Ds_Arg(g_DsListPool, args, 1);
    return list != nullptr;
}

void ListAdd(CDS_List& list, const std::string& text)
{
    RValue value;
    ValueMakeString(value, text.c_str());
    list.Add(value);
    // The temporary value is released only after Add has read it; freeing it earlier would hand
    // the list a dead string.
    ValueFree(value);
}

void ResultText(RValue& result, const std::string& text)
{
    ValueSetString(result, text.c_str());
}

// The bone built-ins: 1 or 0 on the self skeleton, -1 without one.
template <bool (SkeletonAnimation::*Access)(const char*, int32_t)>
void BoneRoutine(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The -1 is written first and replaced only when a skeleton exists, so 0 means the access
    // failed and -1 that there was nothing to access. The member function is a template argument,
    // which lets four built-ins share this body.
    ValueSetReal(result, -1);
    if (SkeletonAnimation* s = SelfSkeleton(self))
        ValueSetReal(result, (s->*Access)(GetArgString(args, 0), GetArgInt32(args, 1)) ? 1 : 0);
}

} // namespace

LW_GRAPHICS_ROUTINE(F_SkeletonAnimationSet)
{
    // The failure value is 0 here but -1 in the Ext variant, so a script cannot test both in the
    // same way.
    ValueSetReal(result, 0);
    SkeletonAnimation* s = SelfSkeleton(self);
    if (s == nullptr) return;
    s->SetAnimation(GetArgString(args, 0), 0);
    // The new animation on track 0 starts from its first frame; without this the instance would
    // carry over the frame position of the old one. self is known to be valid because a skeleton
    // was found.
    self->image_index = 0;
    ValueSetReal(result, 1);
}

LW_GRAPHICS_ROUTINE(F_SkeletonAnimationSetExt)
{
    ValueSetReal(result, -1);
    SkeletonAnimation* s = SelfSkeleton(self);
    if (s == nullptr) return;
    // The track is the caller's choice, and image_index is left alone, so the instance's frame
    // position carries on.
    s->SetAnimation(GetArgString(args, 0), GetArgInt32(args, 1));
    ValueSetReal(result, 1);
}

// skeleton_animation_get and skeleton_animation_get_ext: the track is read
// only when exactly one argument is given.
LW_GRAPHICS_ROUTINE(F_SkeletonAnimationGet)
{
    ResultText(result, "");
    // With no argument, or with more than one, track 0 is used. The empty string set above remains
    // when there is no skeleton.
    if (SkeletonAnimation* s = SelfSkeleton(self)) ResultText(result, s->AnimationName(argc == 1 ? GetArgInt32(args, 0) : 0));
}

LW_GRAPHICS_ROUTINE(F_SkeletonAnimationGetDuration)
{
    ValueSetReal(result, 0);
    if (SkeletonAnimation* s = SelfSkeleton(self)) ValueSetReal(result, s->AnimationDuration(GetArgString(args, 0)));
}

LW_GRAPHICS_ROUTINE(F_SkeletonAnimationClear)
{
    ValueSetReal(result, 0);
    // The result is 0 whether or not a track was cleared, so it tells the script nothing about
    // success.
    if (SkeletonAnimation* s = SelfSkeleton(self)) s->ClearTrack(GetArgInt32(args, 0));
}

LW_GRAPHICS_ROUTINE(F_SkeletonAnimationMix)
{
    ValueSetReal(result, -1);
    SkeletonAnimation* s = SelfSkeleton(self);
    if (s == nullptr) return;
    // The two animation names are passed in the order given, followed by the mix time as a float.
    s->SetMix(GetArgString(args, 0), GetArgString(args, 1), GetArgFloat(args, 2));
    ValueSetReal(result, 1);
}

LW_GRAPHICS_ROUTINE(F_SkeletonSkinSet)
{
    ValueSetReal(result, -1);
    SkeletonAnimation* s = SelfSkeleton(self);
    if (s == nullptr) return;
    s->SetSkin(GetArgString(args, 0));
    ValueSetReal(result, 1);
}

LW_GRAPHICS_ROUTINE(F_SkeletonSkinGet)
{
    ResultText(result, "");
    if (SkeletonAnimation* s = SelfSkeleton(self)) ResultText(result, s->SkinName());
}

// The attachment is a name, or a number: a sprite index whose sprite's name
// is used (an index naming no sprite clears the slot).
LW_GRAPHICS_ROUTINE(F_SkeletonAttachmentSet)
{
    ValueSetReal(result, -1);
    SkeletonAnimation* s = SelfSkeleton(self);
    if (s == nullptr) return;
    const char* name = nullptr;
    // The kind is tested before any conversion, because a string has to be taken as an attachment
    // name and not turned into a sprite index. If the number names no sprite, name stays null.
    if (ValueKind(args[1]) != VALUE_STRING) {
        const int32_t sprite = GetArgInt32(args, 1);
        if (Sprite_IsValid(sprite)) name = Sprite_GetName(sprite);
    } else {
        name = GetArgString(args, 1);
    }
    s->SetAttachment(GetArgString(args, 0), name);
    ValueSetReal(result, 1);
}

LW_GRAPHICS_ROUTINE(F_SkeletonAttachmentGet)
{
    ResultText(result, "");
    if (SkeletonAnimation* s = SelfSkeleton(self)) ResultText(result, s->AttachmentName(GetArgString(args, 0)));
}

LW_GRAPHICS_ROUTINE(F_SkeletonAttachmentCreate)
{
    ValueSetReal(result, -1);
    SkeletonAnimation* s = SelfSkeleton(self);
    const int32_t sprite = GetArgInt32(args, 1), frame = GetArgInt32(args, 2);
    // A negative frame is refused together with a missing skeleton or sprite. All these cases, and
    // a failed creation below, leave the same -1, so the script cannot tell them apart.
    if (s == nullptr || !Sprite_IsValid(sprite) || frame < 0) return;
    if (s->CreateAttachment(GetArgString(args, 0), sprite, frame, GetArgFloat(args, 3), GetArgFloat(args, 4),
                            GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgFloat(args, 7)))
        ValueSetReal(result, 1);
}

LW_GRAPHICS_ROUTINE(F_SkeletonCollisionDrawSet)
{
    ValueSetReal(result, -1);
    SkeletonAnimation* s = SelfSkeleton(self);
    if (s == nullptr) return;
    s->drawCollision = GetArgBool(args, 0);
    ValueSetReal(result, 1);
}

LW_GRAPHICS_ROUTINE(F_SkeletonBoneDataGet) { BoneRoutine<&SkeletonAnimation::BoneDataGet>(result, self, other, argc, args); }
LW_GRAPHICS_ROUTINE(F_SkeletonBoneDataSet) { BoneRoutine<&SkeletonAnimation::BoneDataSet>(result, self, other, argc, args); }
LW_GRAPHICS_ROUTINE(F_SkeletonBoneStateGet) { BoneRoutine<&SkeletonAnimation::BoneStateGet>(result, self, other, argc, args); }
LW_GRAPHICS_ROUTINE(F_SkeletonBoneStateSet) { BoneRoutine<&SkeletonAnimation::BoneStateSet>(result, self, other, argc, args); }

LW_GRAPHICS_ROUTINE(F_DrawSkeleton)
{
    ValueSetReal(result, -1);
    // The result stays -1 even when the sprite is drawn. The calling instance is passed along as
    // the last argument, which the two variants below do not do.
    if (SkeletonResource* skeleton = SpriteSkeleton(GetArgInt32(args, 0)))
        skeleton->Draw(GetArgString(args, 1), GetArgString(args, 2), GetArgInt32(args, 3), GetArgFloat(args, 4),
                       GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgFloat(args, 7), GetArgFloat(args, 8),
                       Graphics_ArgColour(args, 9), GetArgFloat(args, 10), self);
}

LW_GRAPHICS_ROUTINE(F_DrawSkeletonTime)
{
    ValueSetReal(result, -1);
    // Index 3 is a time read as a float, where F_DrawSkeleton reads a whole frame number; the
    // other arguments keep their positions.
    if (SkeletonResource* skeleton = SpriteSkeleton(GetArgInt32(args, 0)))
        skeleton->DrawTime(GetArgString(args, 1), GetArgString(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                           GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgFloat(args, 7), GetArgFloat(args, 8),
                           Graphics_ArgColour(args, 9), GetArgFloat(args, 10));
}

LW_GRAPHICS_ROUTINE(F_DrawSkeletonCollision)
{
    ValueSetReal(result, -1);
    // There is one name argument instead of two, so from the frame on every index is one lower
    // than in F_DrawSkeleton, and no alpha follows the colour.
    if (SkeletonResource* skeleton = SpriteSkeleton(GetArgInt32(args, 0)))
        skeleton->DrawCollision(GetArgString(args, 1), GetArgInt32(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                                GetArgFloat(args, 5), GetArgFloat(args, 6), GetArgFloat(args, 7),
                                Graphics_ArgColour(args, 8));
}

LW_GRAPHICS_ROUTINE(F_SkeletonAnimationList)
{
    ValueSetReal(result, -1);
    SkeletonResource* skeleton;
    CDS_List* list;
    if (!ListTarget(args, skeleton, list)) return;
    // Names are appended in the order of the skeleton data. Nothing here empties the list first,
    // so earlier entries stay, and the result remains -1 even on success.
    for (const SkeletonAnimationData& animation : skeleton->Data()->animations) ListAdd(*list, animation.name);
}

LW_GRAPHICS_ROUTINE(F_SkeletonSkinList)
{
    ValueSetReal(result, -1);
    SkeletonResource* skeleton;
    CDS_List* list;
    if (!ListTarget(args, skeleton, list)) return;
    for (const auto& skin : skeleton->Data()->skins) ListAdd(*list, skin->name);
}

// One new map per slot: "name", "bone" and its setup "attachment" ("(none)").
LW_GRAPHICS_ROUTINE(F_SkeletonSlotData)
{
    ValueSetReal(result, -1);
    SkeletonResource* skeleton;
    CDS_List* list;
    if (!ListTarget(args, skeleton, list)) return;
    const SkeletonData& data = *skeleton->Data();
    for (const SlotData& slot : data.slots) {
        // The choice yields a temporary string in both cases, and binding it to the const
        // reference keeps it alive to the end of the iteration. The pointer taken from it below
        // depends on that.
        const std::string& attachment = slot.attachment.empty() ? std::string("(none)") : slot.attachment;
        // The slot stores its bone as an index, which is resolved to a name here, so it must lie
        // within data.bones.
        const int32_t map = CreateDsMap({{"name", 0, slot.name.c_str()},
                                         {"bone", 0, data.bones[size_t(slot.bone)].name.c_str()},
                                         {"attachment", 0, attachment.c_str()}});
        // This call wants the list's index and not the pointer, so argument 1 is read again;
        // ListTarget has already shown that it names a list.
        DsList_AddMap(GetArgInt32(args, 1), map);
    }
}
