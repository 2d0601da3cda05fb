// What the error reporter reads from the rest of the runner: the compiled
// game's stack trace, the event being performed, and hooks that the event,
// object, timeline, interpreter, window and debugger modules install. Every
// hook may be null; the reporter then uses the neutral answer noted beside it.
#pragma once

#include <cstdint>

// A frame of the compiled game's stack trace; routines link one at the head
// on entry and unlink it on return.
struct StackTraceFrame {
    StackTraceFrame* previous;
    const char* name;
    int32_t line; // negative when unknown
};
// Address of the head variable (the link record's traceHead); null when no
// game is linked.
extern StackTraceFrame** g_traceHeadAddress;

// Creation code running outside any event, as error reports name it: type
// EVENT_TYPE_ROOM_CREATION or EVENT_TYPE_INSTANCE_CREATION (0 for none).
struct CreationPlace {
    int32_t type;
    int32_t number;
    int32_t object;
};

// The event being performed (set and restored around every event). Room and
// instance creation code runs in no event: scripts read the event values as
// they are, and only `creation` names that code; an event performed from it
// clears `creation` until it returns.
struct CurrentEvent {
    int32_t type;   // EVENT_TYPE_TIMELINE for a timeline moment, EVENT_TYPE_SHADER for a shader build
    int32_t number; // sub-event, or the moment's time step
    int32_t object; // object index, or timeline index
    int32_t action;
    CreationPlace creation = {};
};
constexpr int32_t EVENT_TYPE_TIMELINE = 100000;
constexpr int32_t EVENT_TYPE_SHADER = -1;
// A room's creation code: the number is the room's index, the object -1.
constexpr int32_t EVENT_TYPE_ROOM_CREATION = 100001;
// An instance's creation code: the number is the instance's id, the object
// the instance's object.
constexpr int32_t EVENT_TYPE_INSTANCE_CREATION = 100002;
extern CurrentEvent g_currentEvent;
// Left by the graphics device when a shader fails to compile.
extern const char* g_shaderErrorName;
extern bool g_shaderErrorFragment;

// Position of the running interpreter, when it runs.
struct InterpreterPosition {
    const char* unitName;
    bool hasLines; // the code unit carries line information
    int32_t line;
    const char* lineText;
};

struct ErrorHooks {
    const char* (*eventName)(int32_t type, int32_t number); // null: "<Unknown Event>"
    const char* (*objectName)(int32_t index);                // null: "<undefined>"
    const char* (*timelineName)(int32_t index);              // null: "<undefined>"
    bool (*interpreterPosition)(InterpreterPosition* out);  // null: not running
    bool (*gameChangePending)();                             // null: none pending
    void (*postQuit)();                                      // post quit to the main window
    void (*prepareForDialog)();                              // leave full screen etc.
    void (*clearInput)();                                    // keys, mouse, typed text
    bool (*debuggerShowError)(const char* text);             // true: a debugger took it (and resumed)
    void (*requestAbort)();                                  // a fatal error: abort the game after the step
    void (*requestEndGame)();                                // an error while a game change is pending
};
extern ErrorHooks g_errorHooks;
