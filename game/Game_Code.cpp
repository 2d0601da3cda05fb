/*
 * Lets the compiled routines work in plain doubles while the runtime works in RValues. Most
 * helpers wrap their numbers in Temp values, hand them to a built-in, a script or a variable
 * accessor, and turn the answer back into a double; the Temps are released on return. Results that
 * are not wanted pass through one file-wide scratch value. Lists and grids are found through the
 * handles held in instance slots, and the direct accessors for items and cells skip the built-in
 * call.
 */
#include "Game_Code.h"

#include "Function/Function_Data_Structures.h"
#include "Function/Function_Instance.h"
#include "Game_Routines.h"
#include "Object/Object_Class.h"
#include "Object/Object_Main.h"
#include "Support/Support_DsPool.h"

#include <utility>

namespace Game {

namespace {

// An event run by UserEvent may come back into this file and use the same value, so nothing may be
// kept in it across a call.
ScratchValue scratch;

// Not const, because Call passes its arguments as plain RValue pointers.
RValue otherEvent = Real(7), priority = Real(5);

} // namespace

double Setting(int32_t s)
{
    Temp value;
    Variable_GetFromTarget(object::obj_constant, s, ARRAY_INDEX_NONE, &value);
    return value.Real();
}

void SetSetting(int32_t s, double d)
{
    Temp value(d);
    Variable_SetOnTarget(object::obj_constant, s, ARRAY_INDEX_NONE, &value);
}

double BuiltinReal(CInstance* self, int32_t v, int32_t index)
{
    Temp value;
    Variable_GetByIndex(self, VariableId(v), index, &value);
    return value.Real();
}

void SetBuiltin(CInstance* self, int32_t v, double d, int32_t index)
{
    Temp value(d);
    Variable_SetByIndex(self, VariableId(v), index, &value);
}

// The coordinates are narrowed to float, so a large or finely fractional position is rounded:
// 16777217 becomes 16777216.
double InstanceCreate(double x, double y, int32_t objectIndex)
{
    const CInstance* made = Command_CreateInstance(objectIndex, static_cast<float>(x), static_cast<float>(y));
    return made != nullptr ? made->id : -1;
}

bool Pressed(CInstance* self, CInstance* other, int32_t routine, RValue& argument)
{
    Temp pressed;
    // The comparison goes through the math epsilon, so an answer of exactly 0.5 counts as false
    // and 1 as true.
    return Greater(ValueToReal(Call(self, other, pressed, routine, argument)), 0.5);
}

void UserEvent(CInstance* self, CInstance* other, double number)
{
    Temp event(number);
    Discard(scratch, self, other, fn::event_perform, otherEvent, event);
}

void UserEventAndDestroy(CInstance* self, int32_t object, double number)
{
    ObjectRecord* record = Object_Get(object);
    if (record == nullptr) return;
    for (auto* node = record->m_instancesRecursive.First(); node != nullptr;) {
        // Read before the event and the destruction, so that the walk does not need the current
        // node after its instance is gone.
        auto* next = node->next;
        CInstance* instance = node->value;
        // An instance that is no longer live, say because the event of an earlier one destroyed
        // it, gets neither the event nor a second destruction.
        if (Command_InstanceIsLive(instance)) {
            UserEvent(instance, self, number);
            Command_DestroyInstance(instance);
        }
        node = next;
    }
}

double PlaySound(CInstance* self, CInstance* other, double sound, bool loop)
{
    Temp id(sound), looping(loop ? 1 : 0), instance;
    return ValueToReal(Call(self, other, instance, fn::audio_play_sound, id, priority, looping));
}

bool IsPlaying(CInstance* self, CInstance* other, double sound)
{
    Temp id(sound);
    // Not a key check, but the answer is judged by the same 0.5 threshold.
    return Pressed(self, other, fn::audio_is_playing, id);
}

void StopAllSounds(CInstance* self, CInstance* other)
{
    Discard(scratch, self, other, fn::audio_stop_all);
}

double Ease(CInstance* self, CInstance* other, double value, double target, double divisor, double snap)
{
    Temp v(value), t(target), d(divisor), s(snap), eased;
    // The script takes its arguments by position, so this order must match the count of 4 passed
    // below.
    RValue* args[] = {&v, &t, &d, &s};
    lwl_Script_scr_inc(self, other, &eased, 4, args);
    return eased.Real();
}

void BuildTiles(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2, double mode)
{
    Temp a(x1), b(y1), c(x2), d(y2), m(mode), built;
    RValue* args[] = {&a, &b, &c, &d, &m};
    lwl_Script_scr_build(self, other, &built, 5, args);
}

void Append(CInstance* self, CInstance* other, int32_t listSlot, double value)
{
    Temp v(value);
    Discard(scratch, self, other, fn::ds_list_add, Self(self, listSlot), v);
}

double ListSize(CInstance* self, CInstance* other, int32_t listSlot)
{
    Temp size;
    return ValueToReal(Call(self, other, size, fn::ds_list_size, Self(self, listSlot)));
}

double ListReal(CInstance* self, CInstance* other, int32_t listSlot, double index)
{
    Temp position(index), value;
    return ValueToReal(Call(self, other, value, fn::ds_list_find_value, Self(self, listSlot), position));
}

void ListItems::Set(double index, double value) const
{
    if (list == nullptr) return;
    RValue v;
    ValueMakeReal(v, value);
    list->Set(static_cast<int32_t>(index), v);
}

// The handle is looked up once here and not per item. The result holds a bare pointer, so it must
// not be used after the list is destroyed; a null list reads as empty and ignores writes.
ListItems ItemsOf(CInstance* self, int32_t listSlot) { return {g_DsListPool.Get(ValueToInt32(Self(self, listSlot)))}; }

void ListSet(CInstance* self, CInstance* other, int32_t listSlot, double index, double value)
{
    Temp position(index), v(value);
    Discard(scratch, self, other, fn::ds_list_set, Self(self, listSlot), position, v);
}

// Later items move down by one, so after index 3 is deleted the former item 4 sits at 3; a loop
// going forward must look at the same index again.
void ListDelete(CInstance* self, CInstance* other, std::initializer_list<int32_t> listSlots, double index)
{
    Temp position(index);
    for (int32_t list : listSlots) Discard(scratch, self, other, fn::ds_list_delete, Self(self, list), position);
}

double PointDistance(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2)
{
    Temp a(x1), b(y1), c(x2), d(y2), distance;
    return ValueToReal(Call(self, other, distance, fn::point_distance, a, b, c, d));
}

// The pointer from DsGrid_Get is dereferenced unchecked, so the slot must hold an existing grid
// and the cell must lie inside it; CellOr tests the coordinates first.
double Cell(CInstance* self, int32_t gridSlot, double x, double y)
{
    return ValueToReal(*DsGrid_Get(ValueToInt32(Self(self, gridSlot)), static_cast<int32_t>(x),
                                   static_cast<int32_t>(y)));
}

bool CellInside(double x, double y)
{
    // Compared as doubles, before any cast to int32_t, so huge values and NaN fail the test and
    // never reach the cast. Truncation lets -0.5 count as column 0 and 44.9 as column 44, while -1
    // and 45 are outside.
    const double column = std::trunc(x), row = std::trunc(y);
    return column >= 0 && column < GRID_WIDTH && row >= 0 && row < GRID_HEIGHT;
}

double CellOr(CInstance* self, int32_t gridSlot, double x, double y, double outside)
{
    return CellInside(x, y) ? Cell(self, gridSlot, x, y) : outside;
}

void SetCell(CInstance* self, int32_t gridSlot, double x, double y, double value)
{
    if (!CellInside(x, y)) return;
    Temp v(value);
    DsGrid_Set(ValueToInt32(Self(self, gridSlot)), static_cast<int32_t>(x), static_cast<int32_t>(y), v);
}

void AppendParticle(CInstance* self, CInstance* other, const Particle& p)
{
    const std::pair<int32_t, double> fields[] = {
        {slot::part_x, p.x},           {slot::part_y, p.y},         {slot::part_xvar, p.xvar},
        {slot::part_yvar, p.yvar},     {slot::part_type, p.type},   {slot::part_alpha, p.alpha},
        {slot::part_alphavar, p.alphavar}, {slot::part_bounce, p.bounce}, {slot::part_flip, p.flip},
        {slot::part_xscale, p.xscale}, {slot::part_yscale, p.yscale}, {slot::part_rot, p.rot},
        {slot::part_rotvar, p.rotvar},
    };
    // Each list gets exactly one value, so one index names the same particle in all thirteen; a
    // field left out would shift the lists against each other.
    for (const auto& [list, value] : fields) Append(self, other, list, value);
}

void EmitParticle(CInstance* self, CInstance* other, const Particle& p)
{
    AppendParticle(self, other, p);
    // Must follow the complete append: trimming between two of the appends would work on lists of
    // unequal length.
    UserEvent(self, other, 10);
}

} // namespace Game
