// The current room's global variables: its size, caption, speed, persistence
// and colour, its eight background slots and its eight views. Indexed
// variables address slot 0 for a subscript outside 0 .. 7.
#include "Base/Error.h"
#include "Option/Option_Header.h"
#include "Option/Option_RunnerState.h"
#include "Room/Room_Main.h"
#include "Run/Run_Frame.h"
#include "Variable/Variable_Convert.h"
#include "Variable/Variable_GlobalParts.h"

#include <cmath>
#include <iterator>

namespace GlobalVariables {

namespace {

// The constant true lets a getter join its null check and its write with &&. When the check fails
// the write is skipped, out keeps what it held, and the getter returns false.
bool SetReal(RValue* out, double value)
{
    ValueSetReal(*out, value);
    return true;
}

// ---------------------------------------------------------------------------
// The room record.

bool GetRoomWidth(KWObjectBase*, int32_t, RValue* out)
{
    return g_currentRoom.room != nullptr && SetReal(out, g_currentRoom.room->m_width);
}

// Without a current room the write fails and the value is dropped; nothing is kept for a room that
// becomes current later. The other room setters here follow the same rule.
bool SetRoomWidth(KWObjectBase*, int32_t, RValue* value)
{
    if (g_currentRoom.room == nullptr) return false;
    g_currentRoom.room->m_width = Variable_Rounded(*value);
    return true;
}

bool GetRoomHeight(KWObjectBase*, int32_t, RValue* out)
{
    return g_currentRoom.room != nullptr && SetReal(out, g_currentRoom.room->m_height);
}

bool SetRoomHeight(KWObjectBase*, int32_t, RValue* value)
{
    if (g_currentRoom.room == nullptr) return false;
    g_currentRoom.room->m_height = Variable_Rounded(*value);
    return true;
}

bool GetRoomCaption(KWObjectBase*, int32_t, RValue* out)
{
    if (g_currentRoom.room == nullptr) return false;
    // A room without a caption reads as an empty string, so a successful read gives a string in
    // either case and no null text reaches ValueSetString.
    ValueSetString(*out, g_currentRoom.room->m_caption != nullptr ? g_currentRoom.room->m_caption : "");
    return true;
}

// A string's text is copied in; any other value leaves the room without a caption.
bool SetRoomCaption(KWObjectBase*, int32_t, RValue* value)
{
    if (g_currentRoom.room == nullptr) return false;
    g_currentRoom.room->SetCaption(ValueKind(*value) == VALUE_STRING ? ValueStringText(*value) : nullptr);
    return true;
}

bool GetRoomSpeed(KWObjectBase*, int32_t, RValue* out)
{
    // With g_NewBehaviour the speed belongs to the game clock and not to the room, so this read
    // succeeds even when no room is current. The setter makes the same choice, and the two must
    // stay in step.
    if (g_NewBehaviour) return SetReal(out, g_GameClock.GetFPS());
    return g_currentRoom.room != nullptr && SetReal(out, g_currentRoom.room->m_speed);
}

// A speed is refused when it would be stored as 0 or less: the rounded value
// for the game clock, the value truncated toward zero for the room.
bool SetRoomSpeed(KWObjectBase*, int32_t, RValue* value)
{
    const double speed = ValueToReal(*value);
    // The two rules differ between 0 and 1. A speed of 0.6 rounds to 1 and passes for the clock,
    // but truncates to 0 and is refused for the room. Both tests are written as a negated
    // comparison so that a value that is not a number, which fails every comparison, is refused
    // too.
    const bool refused = g_NewBehaviour ? !(std::nearbyint(speed) > 0.0) : !(std::trunc(speed) >= 1.0);
    if (refused) {
        Error_ReportRuntime("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    if (g_NewBehaviour) {
        // Rounding serves only the test above. The clock is handed the speed as it came, so 59.94
        // arrives as 59.94 and not as 60.
        g_GameClock.SetFPS(speed);
        return true;
    }
    // The room is checked after the value, so a speed of 0 or less raises the error even when no
    // room is current.
    if (g_currentRoom.room == nullptr) return false;
    g_currentRoom.room->m_speed = RealToInt32(speed);
    return true;
}

bool GetRoomPersistent(KWObjectBase*, int32_t, RValue* out)
{
    return g_currentRoom.room != nullptr && SetReal(out, g_currentRoom.room->m_persistent);
}

bool SetRoomPersistent(KWObjectBase*, int32_t, RValue* value)
{
    if (g_currentRoom.room == nullptr) return false;
    // The flag is stored as exactly 1 or 0. The getter returns the stored number unchanged, so a
    // script reads back 1 or 0 whatever number it assigned.
    g_currentRoom.room->m_persistent = Variable_Flag(*value) ? 1 : 0;
    return true;
}

bool GetRoomColour(KWObjectBase*, int32_t, RValue* out)
{
    return g_currentRoom.room != nullptr && SetReal(out, static_cast<double>(g_currentRoom.room->m_colour));
}

bool SetRoomColour(KWObjectBase*, int32_t, RValue* value)
{
    if (g_currentRoom.room == nullptr) return false;
    // The colour reaches the rounding step as a double, so a whole number of up to 32 bits arrives
    // there with no digits lost.
    g_currentRoom.room->m_colour = Variable_RoundToColour(ValueToReal(*value));
    return true;
}

bool GetShowColour(KWObjectBase*, int32_t, RValue* out)
{
    return g_currentRoom.room != nullptr && SetReal(out, g_currentRoom.room->m_drawBackgroundColour);
}

bool SetShowColour(KWObjectBase*, int32_t, RValue* value)
{
    if (g_currentRoom.room == nullptr) return false;
    g_currentRoom.room->m_drawBackgroundColour = Variable_Flag(*value) ? 1 : 0;
    return true;
}

bool GetViewsEnabled(KWObjectBase*, int32_t, RValue* out)
{
    return g_currentRoom.room != nullptr && SetReal(out, g_currentRoom.room->m_viewsEnabled);
}

bool SetViewsEnabled(KWObjectBase*, int32_t, RValue* value)
{
    if (g_currentRoom.room == nullptr) return false;
    g_currentRoom.room->m_viewsEnabled = Variable_Flag(*value) ? 1 : 0;
    return true;
}

bool GetViewCurrent(KWObjectBase*, int32_t, RValue* out)
{
    // The current view comes from the run's globals and not from the room record, so this read
    // cannot fail. Its row in kViewEntries has no setter, which leaves scripts unable to assign
    // it.
    return SetReal(out, g_RunGlobals.currentView);
}

// ---------------------------------------------------------------------------
// Slot fields: one template per conversion, over the slot records' members.

template <class Slot>
Slot* SlotOf(int32_t index);

// This is the one place where a background subscript turns into a record. Null means that no room
// is current or that the slot itself holds no record; callers treat both as a failed access and
// must test the result before using it.
template <>
RoomBackground* SlotOf<RoomBackground>(int32_t index)
{
    return g_currentRoom.room != nullptr ? g_currentRoom.room->m_backgrounds[Variable_Slot(index, ROOM_BACKGROUND_SLOTS)] : nullptr;
}

// Same contract as the background version, but bounded by the number of view slots. The slot
// templates below pick between the two by their Slot argument alone.
template <>
RoomView* SlotOf<RoomView>(int32_t index)
{
    return g_currentRoom.room != nullptr ? g_currentRoom.room->m_views[Variable_Slot(index, ROOM_VIEW_SLOTS)] : nullptr;
}

// The member pointer is a template argument, so each variable gets its own plain function with the
// signature that Entry expects. A double holds every uint8_t, int32_t, uint32_t and float exactly,
// so the cast loses nothing.
template <class Slot, class T, T Slot::*Field>
bool GetSlot(KWObjectBase*, int32_t index, RValue* out)
{
    Slot* slot = SlotOf<Slot>(index);
    return slot != nullptr && SetReal(out, static_cast<double>(slot->*Field));
}

// The type of the member pointer ties each setter template to one kind of field: a float or
// int32_t member does not compile here. Changing a field's type in a slot record therefore means
// changing its table row as well.
template <class Slot, uint8_t Slot::*Field>
bool SetSlotFlag(KWObjectBase*, int32_t index, RValue* value)
{
    Slot* slot = SlotOf<Slot>(index);
    if (slot == nullptr) return false;
    slot->*Field = Variable_Flag(*value) ? 1 : 0;
    return true;
}

// Used for the fields that keep fractions, such as scroll positions and scales. The slot is looked
// up on each write, so no pointer into a room outlives the call.
template <class Slot, float Slot::*Field>
bool SetSlotFloat(KWObjectBase*, int32_t index, RValue* value)
{
    Slot* slot = SlotOf<Slot>(index);
    if (slot == nullptr) return false;
    slot->*Field = Variable_Float(*value);
    return true;
}

// Used for whole-number fields such as ports, borders and resource indices. No check is made that
// an assigned index names an existing resource.
template <class Slot, int32_t Slot::*Field>
bool SetSlotRounded(KWObjectBase*, int32_t index, RValue* value)
{
    Slot* slot = SlotOf<Slot>(index);
    if (slot == nullptr) return false;
    slot->*Field = Variable_Rounded(*value);
    return true;
}

template <class Slot, uint32_t Slot::*Field>
bool SetSlotColour(KWObjectBase*, int32_t index, RValue* value)
{
    Slot* slot = SlotOf<Slot>(index);
    if (slot == nullptr) return false;
    slot->*Field = Variable_RoundToColour(ValueToReal(*value));
    return true;
}

// The size of the background resource a slot names; 0 when there is none.
template <bool Width>
bool GetBackgroundSize(KWObjectBase*, int32_t index, RValue* out)
{
    RoomBackground* slot = SlotOf<RoomBackground>(index);
    if (slot == nullptr) return false;
    int32_t w = 0, h = 0;
    // Both sizes are cleared again on failure because the lookup may have written one of them
    // before giving up. The size is asked for on each read, so it follows a new background_index
    // at once.
    if (!g_roomHooks.backgroundSize || !g_roomHooks.backgroundSize(slot->index, &w, &h)) w = h = 0;
    // Width is fixed at compile time, so the two instantiations share the lookup and differ only
    // in which result they return.
    return SetReal(out, Width ? w : h);
}

// These macros write the field name once for getter and setter, so a row cannot read one field and
// write another. They are undefined after the tables.
#define LW_BG_FLAG(name, f) {name, GetSlot<RoomBackground, uint8_t, &RoomBackground::f>, SetSlotFlag<RoomBackground, &RoomBackground::f>}
#define LW_BG_FLOAT(name, f) {name, GetSlot<RoomBackground, float, &RoomBackground::f>, SetSlotFloat<RoomBackground, &RoomBackground::f>}
#define LW_VIEW_FLOAT(name, f) {name, GetSlot<RoomView, float, &RoomView::f>, SetSlotFloat<RoomView, &RoomView::f>}
// Whole-number view fields pair an int32_t read with the rounding setter, while the float macro
// above keeps fractions.
#define LW_VIEW_INT(name, f) {name, GetSlot<RoomView, int32_t, &RoomView::f>, SetSlotRounded<RoomView, &RoomView::f>}

} // namespace

// Both spellings of a colour variable share the same pair of functions, so a value written through
// one is read back through the other.
const Entry kRoomEntries[] = {
    {"room_width", GetRoomWidth, SetRoomWidth},
    {"room_height", GetRoomHeight, SetRoomHeight},
    {"room_caption", GetRoomCaption, SetRoomCaption},
    {"room_speed", GetRoomSpeed, SetRoomSpeed},
    {"room_persistent", GetRoomPersistent, SetRoomPersistent},
    {"background_color", GetRoomColour, SetRoomColour},
    {"background_colour", GetRoomColour, SetRoomColour},
    {"background_showcolor", GetShowColour, SetShowColour},
    {"background_showcolour", GetShowColour, SetShowColour},
};
// The count is taken from the array, so a row added or removed above needs no second edit.
const int kRoomEntryCount = static_cast<int>(std::size(kRoomEntries));

// Width and height have a null setter because they are worked out from the background resource; a
// slot has no field of its own behind them.
const Entry kBackgroundEntries[] = {
    LW_BG_FLAG("background_visible", visible),
    LW_BG_FLAG("background_foreground", foreground),
    {"background_index", GetSlot<RoomBackground, int32_t, &RoomBackground::index>,
     SetSlotRounded<RoomBackground, &RoomBackground::index>},
    LW_BG_FLOAT("background_x", x),
    LW_BG_FLOAT("background_y", y),
    {"background_width", GetBackgroundSize<true>, nullptr},
    {"background_height", GetBackgroundSize<false>, nullptr},
    LW_BG_FLAG("background_htiled", tileHorizontal),
    LW_BG_FLAG("background_vtiled", tileVertical),
    LW_BG_FLOAT("background_xscale", xscale),
    LW_BG_FLOAT("background_yscale", yscale),
    LW_BG_FLOAT("background_hspeed", hspeed),
    LW_BG_FLOAT("background_vspeed", vspeed),
    {"background_blend", GetSlot<RoomBackground, uint32_t, &RoomBackground::blend>,
     SetSlotColour<RoomBackground, &RoomBackground::blend>},
    LW_BG_FLOAT("background_alpha", alpha),
};
const int kBackgroundEntryCount = static_cast<int>(std::size(kBackgroundEntries));

// The first two rows ignore the subscript, since they describe the room and the run. The rows
// after them address one view slot each.
const Entry kViewEntries[] = {
    {"view_enabled", GetViewsEnabled, SetViewsEnabled},
    {"view_current", GetViewCurrent, nullptr},
    {"view_visible", GetSlot<RoomView, uint8_t, &RoomView::visible>, SetSlotFlag<RoomView, &RoomView::visible>},
    LW_VIEW_FLOAT("view_xview", xview),
    LW_VIEW_FLOAT("view_yview", yview),
    LW_VIEW_FLOAT("view_wview", wview),
    LW_VIEW_FLOAT("view_hview", hview),
    LW_VIEW_INT("view_xport", xport),
    LW_VIEW_INT("view_yport", yport),
    LW_VIEW_INT("view_wport", wport),
    LW_VIEW_INT("view_hport", hport),
    LW_VIEW_FLOAT("view_angle", angle),
    LW_VIEW_INT("view_hborder", hborder),
    LW_VIEW_INT("view_vborder", vborder),
    LW_VIEW_INT("view_hspeed", hspeed),
    LW_VIEW_INT("view_vspeed", vspeed),
    LW_VIEW_INT("view_object", object),
    LW_VIEW_INT("view_surface_id", surfaceId),
    LW_VIEW_INT("view_camera", cameraId),
};
const int kViewEntryCount = static_cast<int>(std::size(kViewEntries));

#undef LW_BG_FLAG
#undef LW_BG_FLOAT
#undef LW_VIEW_FLOAT
#undef LW_VIEW_INT

} // namespace GlobalVariables
