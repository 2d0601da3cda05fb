// What every compiled routine of the game is made of: its stack-trace frame
// (TraceFrame, from the runtime), value temporaries released on every way
// out, the instance slots of self, the settings of obj_constant, the
// built-in variables, built-in calls by table index, the few built-ins
// called directly, and real comparisons against the math epsilon.
//
// A routine starts with `TraceFrame frame("lwl_...")` and stores each
// statement's line with `frame.Line(n)`. Each routine's source file keeps
// one ScratchValue for the results it drops.
#pragma once

#include "Code/Code_Compiled.h"
#include "Code/Code_Variable.h"
#include "Game_Names.h"
#include "Game_Resources.h"
#include "Object/Object_Instance.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsValue.h"

#include <cmath>
#include <initializer_list>

namespace Game {

// A value temporary: undefined from the start, released when the routine
// leaves by any way.
struct Temp : RValue {
    Temp() { ValueMakeUndefined(*this); }
    explicit Temp(double d) { ValueMakeReal(*this, d); }
    ~Temp() { ValueRelease(*this); }
    Temp(const Temp&) = delete;
    Temp& operator=(const Temp&) = delete;
    double Real() { return ValueToReal(*this); }
};

// A file's result slot for built-in calls whose result is not kept:
// undefined before the program's main entry, released at exit.
struct ScratchValue {
    RValue value;
    ScratchValue() { ValueMakeUndefined(value); }
    ~ScratchValue() { ValueRelease(value); }
};

// A real constant passed as an argument value.
inline RValue Real(double d)
{
    RValue v;
    ValueMakeReal(v, d);
    return v;
}

// ---------------------------------------------------------------------------
// Comparisons of reals, through their difference against the math epsilon.

inline bool Equal(double a, double b) { return std::fabs(a - b) <= MathEpsilon; }
inline bool Greater(double a, double b) { return a - b > MathEpsilon; }
inline bool Less(double a, double b) { return a - b < -MathEpsilon; }
inline bool GreaterEqual(double a, double b) { return !Less(a, b); }
inline bool LessEqual(double a, double b) { return !Greater(a, b); }

// ---------------------------------------------------------------------------
// The world: 45 x 600 cells of 16 pixels in every grid.

constexpr double CELL = 16;
constexpr int32_t GRID_WIDTH = 45, GRID_HEIGHT = 600;

// ---------------------------------------------------------------------------
// Variables.

// Slot s of self's instance variables.
inline RValue& Self(CInstance* self, int32_t s) { return *self->SlotAt(s); }
inline double SelfReal(CInstance* self, int32_t s) { return ValueToReal(Self(self, s)); }
inline void SetSelf(CInstance* self, int32_t s, double d) { ValueSetReal(Self(self, s), d); }

// A setting kept by obj_constant (slot s of its first active instance); 0
// when no obj_constant exists.
double Setting(int32_t s);
// Writes slot s of every obj_constant.
void SetSetting(int32_t s, double d);

// A built-in variable (see var), with an element index for the arrays.
double BuiltinReal(CInstance* self, int32_t v, int32_t index = ARRAY_INDEX_NONE);
void SetBuiltin(CInstance* self, int32_t v, double d, int32_t index = ARRAY_INDEX_NONE);

// ---------------------------------------------------------------------------
// Built-in routines by table index (see fn): the result goes to `result`.
template <class... Args>
RValue& Call(CInstance* self, CInstance* other, RValue& result, int32_t routine, Args&... args)
{
    RValue* argv[] = {static_cast<RValue*>(&args)..., nullptr};
    CallBuiltin(self, other, &result, static_cast<int>(sizeof...(args)), BuiltinId(routine), argv);
    return result;
}

// The same for a call whose result is dropped: it lands in the file's
// scratch value, which is released at once.
template <class... Args>
void Discard(ScratchValue& scratch, CInstance* self, CInstance* other, int32_t routine, Args&... args)
{
    Call(self, other, scratch.value, routine, args...);
    ValueFree(scratch.value);
}

// ---------------------------------------------------------------------------
// Built-ins called directly.

// instance_create: the new instance's id (-1 when none was made).
double InstanceCreate(double x, double y, int32_t objectIndex);

// ---------------------------------------------------------------------------
// What many routines do alike, each through the built-ins named.

// A check built-in (keyboard_check_pressed, mouse_check_button ...) of one
// argument, counted true above 0.5.
bool Pressed(CInstance* self, CInstance* other, int32_t routine, RValue& argument);
// event_perform(ev_other, number): user event 0 is 10, user event 1 is 11.
void UserEvent(CInstance* self, CInstance* other, double number);
// with (object) { event_perform(ev_other, number); instance_destroy(); }:
// every live instance of the object runs the event, `self` as its other,
// and is destroyed, so that none of its events runs after it.
void UserEventAndDestroy(CInstance* self, int32_t object, double number);
// audio_play_sound(sound, 5, loop); the new sound instance.
double PlaySound(CInstance* self, CInstance* other, double sound, bool loop);
// audio_is_playing(sound or instance).
bool IsPlaying(CInstance* self, CInstance* other, double sound);
void StopAllSounds(CInstance* self, CInstance* other);
// scr_inc(value, target, divisor, snap).
double Ease(CInstance* self, CInstance* other, double value, double target, double divisor, double snap);
// scr_build(x1, y1, x2, y2, mode): the tiles of the cells from (x1, y1) to
// (x2, y2) chosen again.
void BuildTiles(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2, double mode);
// ds_list_add of one real.
void Append(CInstance* self, CInstance* other, int32_t listSlot, double value);
// ds_list_size, and ds_list_find_value read as a real, of the list in a slot.
double ListSize(CInstance* self, CInstance* other, int32_t listSlot);
double ListReal(CInstance* self, CInstance* other, int32_t listSlot, double index);
// The items of the list in a slot, for the loops that go through thousands
// of them every step (the particles): read as ds_list_find_value answers a
// position and written as ds_list_set writes one, without the call's
// argument copies.
struct ListItems {
    CDS_List* list;
    double Size() const { return list != nullptr ? list->Size() : 0; }
    double Real(double index) const
    {
        RValue* item = list != nullptr ? list->GetItem(static_cast<int32_t>(index)) : nullptr;
        if (item == nullptr) return 0;
        return ValueKind(*item) == VALUE_REAL ? item->val : ValueToReal(*item);
    }
    void Set(double index, double value) const;
};
ListItems ItemsOf(CInstance* self, int32_t listSlot);
// ds_list_set of one real.
void ListSet(CInstance* self, CInstance* other, int32_t listSlot, double index, double value);
// ds_list_delete of one index from each list, in the order given: one item
// of a group of parallel lists.
void ListDelete(CInstance* self, CInstance* other, std::initializer_list<int32_t> listSlots, double index);
// point_distance.
double PointDistance(CInstance* self, CInstance* other, double x1, double y1, double x2, double y2);
// The cell (x, y) of the grid in a slot, coordinates truncated toward zero.
double Cell(CInstance* self, int32_t gridSlot, double x, double y);
// Whether the cell (x, y), truncated toward zero, lies inside the grids.
bool CellInside(double x, double y);
// The cell, or `outside` for a cell outside the grid, which is not read.
double CellOr(CInstance* self, int32_t gridSlot, double x, double y, double outside);
// Writes a real into a cell inside the grid; a cell outside it is left alone.
void SetCell(CInstance* self, int32_t gridSlot, double x, double y, double value);

// One particle, its fields in the order of the thirteen particle lists.
struct Particle {
    double x, y, xvar, yvar, type, alpha, alphavar, bounce, flip, xscale, yscale, rot, rotvar;
};
// Appends the particle to the lists.
void AppendParticle(CInstance* self, CInstance* other, const Particle& particle);
// Appends the particle, then runs user event 0, which holds the lists to the
// particle limit.
void EmitParticle(CInstance* self, CInstance* other, const Particle& particle);

} // namespace Game
