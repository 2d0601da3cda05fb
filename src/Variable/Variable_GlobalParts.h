// The getters and setters of the room's global variables (room size, speed,
// caption, colour, background and view slots), defined beside the room code
// and registered in the global table's order.
#pragma once

#include "Code/Code_Variable.h"

namespace GlobalVariables {

struct Entry {
    const char* name;
    TGetVarRoutine getter;
    TSetVarRoutine setter;
};

// The room's size, caption, speed, persistence and background colour
// (room_width .. background_showcolour), then its background slots
// (background_visible .. background_alpha), then its views (view_enabled ..
// view_camera), each in registration order.
extern const Entry kRoomEntries[];
extern const int kRoomEntryCount;
extern const Entry kBackgroundEntries[];
extern const int kBackgroundEntryCount;
extern const Entry kViewEntries[];
extern const int kViewEntryCount;

} // namespace GlobalVariables
