/*
 * Turns an event's type and number into the text an error report shows. EventName picks the
 * wording by type and, for key, mouse, other and async events, asks one of the narrower routines
 * for the detail. Fixed names are returned as literals, while numbered ones are formatted into
 * static buffers, so a caller that needs to keep a text must copy it. Numbers outside the known
 * ranges give a placeholder, not null.
 */
#include "Run/Run_EventNames.h"

#include "Base/Error_Context.h"
#include "Object/Object_Main.h"
#include "Room/Room_Main.h"

#include <cstdio>

namespace {

const char* const kUnknown = "<unknown>";

} // namespace

const char* EventKeyName(int32_t code)
{
    static char text[64];
    switch (code) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: break;
    }
    // These ranges match the ASCII digits and capitals, so the code prints as its own character:
    // 65 gives "A-key".
    if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) std::snprintf(text, sizeof text, "%c-key", code);
    else if (code >= 96 && code <= 105) std::snprintf(text, sizeof text, "Keypad-%d", code - 96);
    else if (code >= 112 && code <= 123) std::snprintf(text, sizeof text, "F%d", code - 111);
    else return kUnknown;
    return text;
}

const char* EventMouseName(int32_t sub)
{
    static const char* const kButtons[] = {
        "Left Button",   "Right Button",   "Middle Button",   "No Button",        "Left Pressed",     "Right Pressed",
        "Middle Pressed", "Left Released", "Right Released", "Middle Released", "Mouse Enter",      "Mouse Leave",
    };
    // Indexed by sub - 50, so the order of the entries is the numbering: 53 gives "Glob Left
    // Pressed".
    static const char* const kGlobal[] = {
        "Glob Left Button",    "Glob Right Button",    "Glob Middle Button",
        "Glob Left Pressed",   "Glob Right Pressed",   "Glob Middle Pressed",
        "Glob Left Released",  "Glob Right Released",  "Glob Middle Released",
    };
    static const char* const kDirections[] = {"Left", "Right", "Up", "Down"};
    static char text[64];
    if (sub >= 0 && sub <= 11) return kButtons[sub];
    if (sub >= 50 && sub <= 58) return kGlobal[sub - 50];
    if (sub == 60) return "Mouse Wheel Up";
    if (sub == 61) return "Mouse Wheel Down";
    // Joystick 1 from 16, joystick 2 from 31: four directions, then buttons 1 to 8 after a gap of one.
    for (int joystick = 1; joystick <= 2; ++joystick) {
        // For joystick 1, 16 to 19 are directions, 20 is the gap and falls through to unknown, and
        // 21 to 28 are buttons: 21 - 16 - 4 = 1. For joystick 2 the same layout gives directions
        // 31 to 34 and buttons 36 to 43.
        const int base = joystick == 1 ? 16 : 31;
        if (sub >= base && sub < base + 4) {
            std::snprintf(text, sizeof text, "Joystick %d %s", joystick, kDirections[sub - base]);
            return text;
        }
        if (sub >= base + 5 && sub <= base + 12) {
            std::snprintf(text, sizeof text, "Joystick %d Button %d", joystick, sub - base - 4);
            return text;
        }
    }
    return kUnknown;
}

const char* EventOtherName(int32_t sub)
{
    // The position in the table is the event number, so entries cannot be reordered or inserted
    // without changing what 0 to 9 mean.
    static const char* const kNames[] = {
        "Outside Room", "Intersect Boundary", "Game Start",    "Game End",    "Room Start",
        "Room End",     "No More Lives",      "Animation End", "End Of Path", "No More Health",
    };
    static char text[64];
    if (sub >= 0 && sub <= 9) return kNames[sub];
    if (sub == 30) return "Close Button";
    if (sub == 58) return "Animation Update";
    // The numbered groups count from 0: 10 gives "User Defined 0", 47 gives "Outside View 7" and
    // 50 gives "Boundary View 0".
    if (sub >= 10 && sub <= 25) std::snprintf(text, sizeof text, "User Defined %d", sub - 10);
    else if (sub >= 40 && sub <= 47) std::snprintf(text, sizeof text, "Outside View %d", sub - 40);
    else if (sub >= 50 && sub <= 57) std::snprintf(text, sizeof text, "Boundary View %d", sub - 50);
    else return kUnknown;
    return text;
}

const char* EventAsyncName(int32_t sub)
{
    // Numbers 64 and 65 have no name here and take the default.
    switch (sub) {
    case 60: return "Image Loaded";
    case 61: return "Sound Loaded";
    case 62: return "HTTP";
    case 63: return "Dialog";
    case 66: return "IAP";
    case 67: return "Cloud";
    case 68: return "Networking";
    case 69: return "Steam";
    case 70: return "Social";
    case 71: return "Push";
    case 72: return "Save-Load";
    case 73: return "Audio Recording";
    case 74: return "Audio Playback";
    case 75: return "System Event";
    default: return kUnknown;
    }
}

const char* EventName(int32_t type, int32_t sub)
{
    // Separate from the buffers of the key, mouse and other routines, whose results are formatted
    // into this one; sharing a buffer would make snprintf read and write the same memory.
    static char text[512];
    switch (type) {
    case 0: return "Create Event";
    case 1: return "Destroy Event";
    case 2: std::snprintf(text, sizeof text, "Alarm Event for alarm %d", sub); break;
    case 3: std::snprintf(text, sizeof text, " Step Event%d", sub); break;
    // For a collision the number is the index of the other object, so the report can name it.
    case 4: std::snprintf(text, sizeof text, "Collision Event with %s", Object_GetName(sub)); break;
    case 5: std::snprintf(text, sizeof text, "Keyboard Event for %s Key", EventKeyName(sub)); break;
    case 6: std::snprintf(text, sizeof text, "Mouse Event for %s", EventMouseName(sub)); break;
    case 7:
        // Type 7 covers two families split at 60: 58 goes to EventOtherName as "Animation Update",
        // 62 goes to EventAsyncName as "HTTP".
        if (sub >= 60) std::snprintf(text, sizeof text, "Async Event: %s", EventAsyncName(sub));
        else std::snprintf(text, sizeof text, "Other Event: %s", EventOtherName(sub));
        break;
    case 8: return "Draw Event";
    case 9: std::snprintf(text, sizeof text, "Key Press Event for %s Key", EventKeyName(sub)); break;
    case 10: std::snprintf(text, sizeof text, "Key Release Event for %s Key", EventKeyName(sub)); break;
    case EVENT_TYPE_ROOM_CREATION: std::snprintf(text, sizeof text, "Creation Code of room %s", Room_GetName(sub)); break;
    case EVENT_TYPE_INSTANCE_CREATION: std::snprintf(text, sizeof text, "Creation Code of instance %d", sub); break;
    default: return "<Unknown Event>";
    }
    return text;
}
