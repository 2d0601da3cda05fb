/*
 * Gives scripts access to the built-in variables of an instance through tables that pair a name
 * with a getter and a setter. Most rows are instantiations of small templates over a CInstance
 * member, while variables with side effects go through instance methods or hooks that keep motion,
 * depth order, bounding box or layer in step. Each routine that needs an instance first resolves
 * the object it is given and returns false when that is not one. Optional services and hooks are
 * tested before they are called, with a fallback when they are not installed. Registration walks
 * the tables in a fixed order, with the physics variables between them, and that order decides the
 * variable ids.
 */
#include "Variable/Variable_Instance.h"

#include "Code/Code_Variable.h"
#include "Object/Object_Instance.h"
#include "Object/Object_StepQueues.h"
#include "Room/Room_Main.h"
#include "Run/Run_Step.h"
#include "Variable/Variable_Convert.h"
#include "Variable/Variable_InstancePhysics.h"
#include "Motion/Motion_Instance.h"
#include "Code/Code_BuiltinServices.h"

#include <algorithm>

namespace {

// Reads and writes of one field; a null instance fails.
template <class T, T CInstance::*Field>
bool GetField(KWObjectBase* self, int32_t, RValue* out)
{
    // The accessors in this file that need an instance start with this test. On failure they
    // return before touching out or the instance, so the caller's value stays as it was.
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    ValueSetReal(*out, static_cast<double>(i->*Field));
    return true;
}

// A plain store with no side effect, for fields that nothing else has to follow at the moment of
// the write, such as xstart or friction. A field whose change must update other state belongs in
// SetThrough or in a setter of its own.
template <float CInstance::*Field>
bool SetFloat(KWObjectBase* self, int32_t, RValue* value)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    i->*Field = Variable_Float(*value);
    return true;
}

// Kept apart from SetFlag because the value goes through Variable_NonZeroFlag and not
// Variable_Flag. The fields solid, visible and persistent use this one; timeline_running and
// timeline_loop use the other.
template <uint8_t CInstance::*Field>
bool SetNonZeroFlag(KWObjectBase* self, int32_t, RValue* value)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    i->*Field = Variable_NonZeroFlag(*value) ? 1 : 0;
    return true;
}

template <uint8_t CInstance::*Field>
bool SetFlag(KWObjectBase* self, int32_t, RValue* value)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    i->*Field = Variable_Flag(*value) ? 1 : 0;
    return true;
}

// Serves path_endaction and timeline_index. The number is stored without checking that it names an
// existing timeline or a known action.
template <int32_t CInstance::*Field>
bool SetRoundedSingle(KWObjectBase* self, int32_t, RValue* value)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    i->*Field = Variable_RoundedSingle(*value);
    return true;
}

// A setter that passes the value as a float to an instance operation.
template <void (*Apply)(CInstance*, float)>
bool SetThrough(KWObjectBase* self, int32_t, RValue* value)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    Apply(i, Variable_Float(*value));
    return true;
}

// These wrappers give instance operations the one signature that SetThrough accepts as a template
// argument. SetPosition takes both coordinates, so writing x passes the present y along unchanged,
// and writing y passes the present x.
void ApplyX(CInstance* i, float v) { i->SetPosition(v, i->y); }
void ApplyY(CInstance* i, float v) { i->SetPosition(i->x, v); }
void ApplyImageXScale(CInstance* i, float v) { i->SetImageXScale(v); }
void ApplyImageYScale(CInstance* i, float v) { i->SetImageYScale(v); }
void ApplyImageAngle(CInstance* i, float v) { i->SetImageAngle(v); }
void ApplyPathPosition(CInstance* i, float v) { i->path_position = std::clamp(v, 0.0f, 1.0f); }
void ApplyPathPositionPrevious(CInstance* i, float v) { i->path_positionprevious = std::clamp(v, 0.0f, 1.0f); }
void ApplyPathSpeed(CInstance* i, float v) { i->path_speed = v; }

// Global values registered among the instance variables.
template <double (*Read)()>
bool GetGlobalValue(KWObjectBase*, int32_t, RValue* out)
{
    // The object is ignored, so these variables can be read even where no instance is addressed.
    ValueSetReal(*out, Read());
    return true;
}

// When the service is not installed, this and iap_data read as -1, while display_aa reads as 0.
double ReadAsyncLoad() { return g_builtinServices.asyncLoad ? g_builtinServices.asyncLoad() : -1.0; }
double ReadIapData() { return g_builtinServices.iapData ? g_builtinServices.iapData() : -1.0; }
double ReadDisplayAA() { return g_builtinServices.displayAA ? g_builtinServices.displayAA() : 0.0; }
double ReadDeltaTime() { return static_cast<double>(g_StepDelta); }
double ReadOne() { return 1.0; }

bool GetAlarm(KWObjectBase* self, int32_t index, RValue* out)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    // The subscript passes through Variable_Slot on both read and write, so a given subscript
    // reaches the same alarm in either direction.
    ValueSetReal(*out, i->GetAlarm(Variable_Slot(index, INSTANCE_ALARM_COUNT)));
    return true;
}

bool SetAlarm(KWObjectBase* self, int32_t index, RValue* value)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    i->SetAlarm(Variable_Slot(index, INSTANCE_ALARM_COUNT), Variable_RoundedSingle(*value));
    return true;
}

// Assigning the depth it already has re-sorts nothing and leaves the layer alone.
bool SetDepth(KWObjectBase* self, int32_t, RValue* value)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    // The comparison is made in single precision, the type in which depth is stored. Assigning 0.1
    // twice therefore counts as no change the second time, although 0.1 as a double differs from
    // the stored float.
    const float depth = Variable_Float(*value);
    if (depth == i->depth) return true;
    // The new depth is stored before the layer hook runs, so the hook finds it in the instance it
    // is given.
    i->depth = depth;
    if (g_currentRoom.room != nullptr && g_builtinServices.layerInstanceDepthChanged)
        g_builtinServices.layerInstanceDepthChanged(g_currentRoom.room, i);
    // The instance is only queued here and the draw order is not touched during the write. Adding
    // it as a unique entry keeps repeated depth changes from queueing it several times.
    PointerList_AddUnique(g_DepthChangeQueue, i);
    return true;
}

template <int32_t CInstance::*Edge>
bool GetBoundingBox(KWObjectBase* self, int32_t, RValue* out)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    // The box is worked out on demand: changes only mark it dirty, and the first read of an edge
    // brings it up to date. This must come before the read below, or an edge from before the last
    // change would be returned. With no hook installed the stored edge is returned as it is.
    if (i->m_bboxDirty && g_instanceHooks.computeBoundingBox) g_instanceHooks.computeBoundingBox(i);
    ValueSetReal(*out, i->*Edge);
    return true;
}

bool SetSpriteIndex(KWObjectBase* self, int32_t, RValue* value)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    // The index goes through the instance's own method and not straight into the field, so that
    // the instance can react to the change. Note that it is converted by ValueToInt32, while
    // mask_index uses Variable_RoundedSingle.
    i->SetSpriteIndex(ValueToInt32(*value));
    return true;
}

bool SetMaskIndex(KWObjectBase* self, int32_t, RValue* value)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    i->SetMaskIndex(Variable_RoundedSingle(*value));
    return true;
}

bool GetImageSingle(KWObjectBase* self, int32_t, RValue* out)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    // Mirrors SetImageSingle: any image_speed other than 0, even a negative one, reads as -1. An
    // instance stopped on frame 3 reads as 3.
    ValueSetReal(*out, i->image_speed != 0.0f ? -1.0 : static_cast<double>(i->image_index));
    return true;
}

// A negative value restarts the animation at speed 1 on the current frame;
// otherwise the animation stops on that frame.
bool SetImageSingle(KWObjectBase* self, int32_t, RValue* value)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    const float v = Variable_Float(*value);
    // The negative branch leaves image_index alone, and the size of the negative number does not
    // matter: -1 and -7 have the same effect.
    if (v < 0.0f) {
        i->image_speed = 1.0f;
    } else {
        i->image_index = v;
        i->image_speed = 0.0f;
    }
    return true;
}

bool GetImageNumber(KWObjectBase* self, int32_t, RValue* out)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    ValueSetReal(*out, i->GetImageNumber());
    return true;
}

bool GetImageBlend(KWObjectBase* self, int32_t, RValue* out)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    ValueSetReal(*out, static_cast<double>(i->image_blend));
    return true;
}

bool SetImageBlend(KWObjectBase* self, int32_t, RValue* value)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    // The value is narrowed to single precision before rounding. Whole numbers up to 16777216
    // survive exactly, which covers every 24-bit colour; beyond that low bits can be lost, as
    // 16777217 becomes 16777216.
    i->image_blend = Variable_RoundToColour(static_cast<float>(ValueToReal(*value)));
    return true;
}

// The sprite's size or origin scaled by the image scale; 0 without a sprite.
enum class SpriteMeasure { Width, Height, XOffset, YOffset };

// The measure is a template argument, so each of the four variables has its own function. Scale
// keeps its sign: a sprite 32 wide at an image_xscale of -2 has a width of -64.
template <SpriteMeasure measure>
bool GetSpriteMeasure(KWObjectBase* self, int32_t, RValue* out)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    int32_t w = 0, h = 0, xo = 0, yo = 0;
    double value = 0.0;
    // A missing service and an unknown sprite both leave value at 0, and the read still succeeds.
    if (g_builtinServices.spriteSize && g_builtinServices.spriteSize(i->sprite_index, &w, &h, &xo, &yo)) {
        switch (measure) {
        case SpriteMeasure::Width: value = w * static_cast<double>(i->image_xscale); break;
        case SpriteMeasure::Height: value = h * static_cast<double>(i->image_yscale); break;
        case SpriteMeasure::XOffset: value = xo * static_cast<double>(i->image_xscale); break;
        case SpriteMeasure::YOffset: value = yo * static_cast<double>(i->image_yscale); break;
        }
    }
    ValueSetReal(*out, value);
    return true;
}

// The id of the instance's layer unless that layer is one the runner made
// for a depth; -1 when it is on no layer.
bool GetLayer(KWObjectBase* self, int32_t, RValue* out)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    int32_t id = -1;
    if (i->m_onLayer && g_builtinServices.layerFindById) {
        void* layer = g_builtinServices.layerFindById(g_currentRoom.room, i->layer);
        // Without the layerIsManaged service a layer counts as an ordinary one and its id is
        // reported. Without layerId the id kept in the instance is used, which is the one the
        // layer was just found by.
        if (layer != nullptr && !(g_builtinServices.layerIsManaged && g_builtinServices.layerIsManaged(layer)))
            id = g_builtinServices.layerId ? g_builtinServices.layerId(layer) : i->layer;
    }
    ValueSetReal(*out, id);
    return true;
}

// Off the current layer, then onto the layer of that id when there is one;
// an id that names no layer stays in the instance, which is then on no layer.
bool SetLayer(KWObjectBase* self, int32_t, RValue* value)
{
    CInstance* i = Variable_AsInstance(self);
    if (i == nullptr) return false;
    // Removal comes first, while i->layer still holds the old id; the lines below overwrite it.
    if (g_roomHooks.layerRemoveInstance) g_roomHooks.layerRemoveInstance(g_currentRoom.room, i);
    // Cleared here even when no removal hook is installed. This function does not set it back to
    // 1, and while it stays 0 GetLayer answers -1, whatever id the instance holds.
    i->m_onLayer = 0;
    i->layer = RealToInt32(ValueToReal(*value));
    void* layer = g_builtinServices.layerFindById ? g_builtinServices.layerFindById(g_currentRoom.room, i->layer) : nullptr;
    if (layer != nullptr && g_roomHooks.layerCreateInstanceElement)
        g_roomHooks.layerCreateInstanceElement(g_currentRoom.room, layer, i);
    return true;
}

// One row of a registration table. A null setter is handed to the registry as it is and marks a
// variable for which no write routine exists.
struct VariableEntry {
    const char* name;
    TGetVarRoutine getter;
    TSetVarRoutine setter;
};

#define LW_FLOAT(field) GetField<float, &CInstance::field>
#define LW_INT(field) GetField<int32_t, &CInstance::field>
#define LW_BYTE(field) GetField<uint8_t, &CInstance::field>

// A row's place is part of the interface, because ids follow the order of registration. Inserting,
// removing or moving a row shifts the id of each variable after it, including the physics and
// trailing ones.
const VariableEntry kInstanceVariables[] = {
    {"x", LW_FLOAT(x), SetThrough<ApplyX>},
    {"y", LW_FLOAT(y), SetThrough<ApplyY>},
    {"xprevious", LW_FLOAT(xprevious), SetFloat<&CInstance::xprevious>},
    {"yprevious", LW_FLOAT(yprevious), SetFloat<&CInstance::yprevious>},
    {"xstart", LW_FLOAT(xstart), SetFloat<&CInstance::xstart>},
    {"ystart", LW_FLOAT(ystart), SetFloat<&CInstance::ystart>},
    {"hspeed", LW_FLOAT(hspeed), SetThrough<InstanceMotion_SetHSpeed>},
    {"vspeed", LW_FLOAT(vspeed), SetThrough<InstanceMotion_SetVSpeed>},
    {"direction", LW_FLOAT(direction), SetThrough<InstanceMotion_SetDirection>},
    {"speed", LW_FLOAT(speed), SetThrough<InstanceMotion_SetSpeed>},
    {"friction", LW_FLOAT(friction), SetFloat<&CInstance::friction>},
    {"gravity", LW_FLOAT(gravity), SetFloat<&CInstance::gravity>},
    {"gravity_direction", LW_FLOAT(gravity_direction), SetFloat<&CInstance::gravity_direction>},
    {"object_index", LW_INT(object_index), nullptr},
    {"id", LW_INT(id), nullptr},
    {"alarm", GetAlarm, SetAlarm},
    {"solid", LW_BYTE(solid), SetNonZeroFlag<&CInstance::solid>},
    {"visible", LW_BYTE(visible), SetNonZeroFlag<&CInstance::visible>},
    {"persistent", LW_BYTE(persistent), SetNonZeroFlag<&CInstance::persistent>},
    {"depth", LW_FLOAT(depth), SetDepth},
    {"bbox_left", GetBoundingBox<&CInstance::bbox_left>, nullptr},
    {"bbox_right", GetBoundingBox<&CInstance::bbox_right>, nullptr},
    {"bbox_top", GetBoundingBox<&CInstance::bbox_top>, nullptr},
    {"bbox_bottom", GetBoundingBox<&CInstance::bbox_bottom>, nullptr},
    {"sprite_index", LW_INT(sprite_index), SetSpriteIndex},
    {"image_index", LW_FLOAT(image_index), SetFloat<&CInstance::image_index>},
    {"image_single", GetImageSingle, SetImageSingle},
    {"image_number", GetImageNumber, nullptr},
    {"sprite_width", GetSpriteMeasure<SpriteMeasure::Width>, nullptr},
    {"sprite_height", GetSpriteMeasure<SpriteMeasure::Height>, nullptr},
    {"sprite_xoffset", GetSpriteMeasure<SpriteMeasure::XOffset>, nullptr},
    {"sprite_yoffset", GetSpriteMeasure<SpriteMeasure::YOffset>, nullptr},
    {"image_xscale", LW_FLOAT(image_xscale), SetThrough<ApplyImageXScale>},
    {"image_yscale", LW_FLOAT(image_yscale), SetThrough<ApplyImageYScale>},
    {"image_angle", LW_FLOAT(image_angle), SetThrough<ApplyImageAngle>},
    {"image_alpha", LW_FLOAT(image_alpha), SetFloat<&CInstance::image_alpha>},
    {"image_blend", GetImageBlend, SetImageBlend},
    {"image_speed", LW_FLOAT(image_speed), SetFloat<&CInstance::image_speed>},
    {"mask_index", LW_INT(mask_index), SetMaskIndex},
    {"path_index", LW_INT(path_index), nullptr},
    {"path_position", LW_FLOAT(path_position), SetThrough<ApplyPathPosition>},
    {"path_positionprevious", LW_FLOAT(path_positionprevious), SetThrough<ApplyPathPositionPrevious>},
    {"path_speed", LW_FLOAT(path_speed), SetThrough<ApplyPathSpeed>},
    {"path_scale", LW_FLOAT(path_scale), SetFloat<&CInstance::path_scale>},
    {"path_orientation", LW_FLOAT(path_orientation), SetFloat<&CInstance::path_orientation>},
    {"path_endaction", LW_INT(path_endaction), SetRoundedSingle<&CInstance::path_endaction>},
    {"timeline_index", LW_INT(timeline_index), SetRoundedSingle<&CInstance::timeline_index>},
    {"timeline_position", LW_FLOAT(timeline_position), SetFloat<&CInstance::timeline_position>},
    {"timeline_speed", LW_FLOAT(timeline_speed), SetFloat<&CInstance::timeline_speed>},
    {"timeline_running", LW_BYTE(timeline_running), SetFlag<&CInstance::timeline_running>},
    {"timeline_loop", LW_BYTE(timeline_loop), SetFlag<&CInstance::timeline_loop>},
    {"async_load", GetGlobalValue<ReadAsyncLoad>, nullptr},
    {"iap_data", GetGlobalValue<ReadIapData>, nullptr},
};

#undef LW_FLOAT
#undef LW_INT
#undef LW_BYTE


// Kept apart from the first table only because the physics variables are registered between the
// two.
const VariableEntry kTrailingVariables[] = {
    {"display_aa", GetGlobalValue<ReadDisplayAA>, nullptr},
    {"delta_time", GetGlobalValue<ReadDeltaTime>, nullptr},
    {"webgl_enabled", GetGlobalValue<ReadOne>, nullptr},
    {"layer", GetLayer, SetLayer},
};

} // namespace

CInstance* Variable_AsInstance(KWObjectBase* self)
{
    // The kind is tested before the cast because static_cast makes no check at run time; another
    // kind of object would otherwise be read as if it had an instance's fields.
    return self != nullptr && KWObjectBase_IsInstance(self) ? static_cast<CInstance*>(self) : nullptr;
}

bool Variable_SpriteIsValid(int32_t sprite)
{
    // The dedicated service decides when it is installed. The fallback takes a negative frame
    // count to mean no such sprite, so a sprite with 0 frames still passes. With neither installed
    // no sprite is valid.
    if (g_builtinServices.spriteIsValid) return g_builtinServices.spriteIsValid(sprite);
    return g_instanceHooks.spriteFrameCount && g_instanceHooks.spriteFrameCount(sprite) >= 0;
}

// The three loops add 53, 28 and 4 variables, 85 in all, and must run in this order. Counting from
// the first one registered, x is 0, phy_rotation is 53 and display_aa is 81.
void BuiltinVariables_RegisterInstance()
{
    for (const VariableEntry& v : kInstanceVariables) BuiltinVariable_Register(v.name, v.getter, v.setter);
    for (int i = 0; i < static_cast<int>(PhysicsVariable::Count); ++i) {
        const auto which = static_cast<PhysicsVariable>(i);
        BuiltinVariable_Register(PhysicsVariable_Name(which), PhysicsVariable_Getter(which), PhysicsVariable_Setter(which));
    }
    for (const VariableEntry& v : kTrailingVariables) BuiltinVariable_Register(v.name, v.getter, v.setter);
}
