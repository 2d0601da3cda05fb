/*
 * Implements the action_* built-ins as routines held in a table, which Action_RegisterBuiltins
 * registers in table order after resetting the shared state. Many routines convert their arguments
 * to reals and run another built-in by name through Action_Call, which frees the arguments it is
 * given; others write fields of the calling instance or call engine functions directly. The flag
 * g_ArgumentRelative, set by action_set_relative, decides whether later actions add their values
 * to the current ones or replace them. Question actions put 1 or 0 in the result, apart from
 * action_if, which hands back its argument. Routines made with LW_SELF_ACTION do nothing when
 * there is no calling instance.
 */
#include "Function/Function_Action.h"

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Base/Error.h"
#include "Base/Random.h"
#include "Code/Code_Variable.h"
#include "Code/Code_ValueCompare.h"
#include "Function/Function_ActionSupport.h"
#include "Function/Function_Instance.h"
#include "Graphics/Graphics_DrawRoom.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Frame.h"
#include "IO/IO_Main.h"
#include "IO/IO_Mouse.h"
#include "Motion/Motion_Instance.h"
#include "Object/Object_Class.h"
#include "Object/Object_Instance.h"
#include "Object/Object_Main.h"
#include "Option/Option_RunnerState.h"
#include "Platform/Platform_Timing.h"
#include "Room/Room_Main.h"
#include "Script/Script_Main.h"
#include "Sound/Audio_Main.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

#include "Host_Browser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>

// Action_RegisterBuiltins fills the system, type and emitter slots with -1. Static storage starts
// out as zeros, so registration has to run before anything relies on that marker.
ActionParticleState g_actionParticles;

namespace {

// Gives a float, so whole numbers above 16777216 may be rounded. The questions on score, lives,
// health and counts read their numbers with GetArgReal instead.
float F(RValue* args, int i)
{
    return GetArgFloat(args, i);
}

int32_t I(RValue* args, int i)
{
    return GetArgInt32(args, i);
}

// The caller must prepare `result` beforehand and free it afterwards; the argument values are
// already released when this returns, because Action_Call frees them.
bool CallReals(const char* name, RValue& result, CInstance* self, CInstance* other,
               std::initializer_list<double> reals)
{
    // Room for twelve values with no check in the loop, so a call may list at most twelve reals.
    RValue args[12];
    int argc = 0;
    for (double r : reals) ValueMakeReal(args[argc++], r);
    return Action_Call(name, result, self, other, argc, args);
}

void Answer(RValue& result, bool holds)
{
    ValueSetReal(result, holds ? 1.0 : 0.0);
}

// Runs the built-in with real arguments and answers with the truth of its result.
bool AskReals(const char* name, CInstance* self, CInstance* other, std::initializer_list<double> reals)
{
    // Starting from undefined makes the answer false when the built-in is not found, since an
    // undefined value fails the number test below.
    RValue answer;
    ValueMakeUndefined(answer);
    CallReals(name, answer, self, other, reals);
    // Truth here means above 0.5: a result of 1 holds, while 0, 0.5 and negative numbers do not. A
    // result that is not a number counts as false.
    const bool holds = ValueIsNumber(answer) && ValueToReal(answer) > 0.5;
    ValueFree(answer);
    return holds;
}

// Runs the built-in with the action's own argument values (copies of them).
void CallWithArguments(const char* name, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Action_Call frees the values it receives, and the action's own arguments still belong to its
    // caller, so copies go in. The array holds six, which is the upper limit for argc.
    RValue copies[6];
    for (int i = 0; i < argc; ++i) ValueCopy(copies[i], args[i]);
    RValue ignored;
    ValueMakeUndefined(ignored);
    Action_Call(name, ignored, self, other, argc, copies);
    ValueFree(ignored);
}

// A built-in variable of the runner set as the game's code sets it, so its
// side effects (the no-more-lives and no-more-health events) follow.
void SetGlobalVariable(const char* name, double value)
{
    // An unknown name or a variable without a setter is passed over silently. The setter gets no
    // instance and array index 0, since these variables belong to the whole game.
    const BuiltinVariable* variable = BuiltinVariable_Get(BuiltinVariable_Find(name));
    if (variable == nullptr || variable->setter == nullptr) return;
    RValue v;
    ValueMakeReal(v, value);
    variable->setter(nullptr, 0, &v);
}

// Comparison operation 1 smaller, 2 larger, 3 smaller or equal, 4 larger or
// equal, anything else equal; `difference` is first minus second.
bool Compare(double difference, int32_t operation)
{
    switch (operation) {
    case 1: return difference < 0;
    case 2: return difference > 0;
    case 3: return difference <= 0;
    case 4: return difference >= 0;
    default: return difference == 0;
    }
}

// The question actions on score, lives and health know only 0, 1 and 2.
bool CompareSimple(double difference, int32_t operation)
{
    // Operations 3 and 4 are turned into 0 and so test for equality. With a score of 50 against
    // 60, operation 3 answers false here, though Compare alone would answer true.
    return Compare(difference, operation == 1 || operation == 2 ? operation : 0);
}

// Directions of the nine keypad cells of action_move; cell 4 stops.
constexpr float kKeypadDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};

// Picks one of the cells marked '1' at random, each equally likely, by drawing until a marked one
// comes up. With cells "100000001" only cells 0 and 8 qualify, so the direction becomes 225 or 45.
void NineWayMove(CInstance* self, const char* cells, float speed)
{
    // The null test must come before strlen, and exactly nine characters are needed because the
    // draw below indexes cells 0 to 8.
    if (cells == nullptr || std::strlen(cells) != 9) {
        Error_ReportRuntime("Wrong argument to action_move().", false);
        return;
    }
    // Without a marked cell the drawing loop below would never end. Speed and direction stay as
    // they were.
    if (std::strchr(cells, '1') == nullptr) return;
    // In relative mode the argument is added to the present speed: 3 with an argument of 2 gives
    // 5.
    InstanceMotion_SetSpeed(self, static_cast<float>(Action_Relative(self->speed, speed)));
    int cell;
    // The test for a cell above 8 comes first, so a draw that reached 9 would be repeated instead
    // of reading past the ninth cell.
    do cell = static_cast<int>(Random_Real(9.0));
    while (cell > 8 || cells[cell] != '1');
    InstanceMotion_SetDirection(self, kKeypadDirections[cell]);
    // This has to come last: it overrides the speed set above, so the centre cell stops the
    // instance in relative mode too.
    if (cell == 4) InstanceMotion_SetSpeed(self, 0);
}

// Every step of the legacy sound system wants an index that names a sound.
bool LegacySoundExists(int32_t sound, const char* message)
{
    // A null message makes the check silent, which Action_IfSound uses: asking about a sound that
    // does not exist is simply answered with false.
    if (Sound_IsValid(sound)) return true;
    if (message != nullptr) Error_ReportRuntime(message, false);
    return false;
}

// Passing an error_code selects the overload that does not throw on file system errors; an
// unreadable or absent path then gives false. Directories give false as well.
bool IsRegularFile(const char* name)
{
    std::error_code error;
    return name != nullptr && std::filesystem::is_regular_file(name, error);
}

// The three replace actions: the resource must exist and the file be a file.
bool ReplaceAllowed(bool resourceExists, const char* file)
{
    // The resource is tested before the file, so a call that is wrong in both ways reports only
    // the first message. Callers fetch the resource after this has returned true.
    if (!resourceExists) {
        Error_ReportRuntime("Trying to replace non-existing resource.", false);
        return false;
    }
    if (!IsRegularFile(file)) {
        Error_ReportRuntime("File does not exist.", false);
        return false;
    }
    return true;
}

} // namespace

// Runs a built-in by name and takes over the arguments: every one of them is freed before
// returning. Pass values made or copied for this call, never the action's own `args`. The return
// value tells only whether the name was found, not whether the built-in succeeded.
bool Action_Call(const char* name, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int id = -1;
    const bool found = Builtin_Find(name, &id);
    if (found) Builtin_Call(id, result, self, other, argc, args);
    // Runs even when the name was not found, so callers have one ownership rule for both outcomes.
    for (int i = 0; i < argc; ++i) ValueFree(args[i]);
    return found;
}

// For built-ins called only for their effect. The result is collected and freed here, and it
// starts as undefined so that freeing it is valid even if nothing was called.
bool Action_CallReals(const char* name, CInstance* self, CInstance* other, std::initializer_list<double> reals)
{
    RValue ignored;
    ValueMakeUndefined(ignored);
    const bool found = CallReals(name, ignored, self, other, reals);
    ValueFree(ignored);
    return found;
}

// Without an instance the coordinate is taken as absolute even in relative mode, which lets
// actions such as action_create_object run with a null self.
float Action_RelativeX(CInstance* self, float x)
{
    return g_ArgumentRelative && self != nullptr ? self->x + x : x;
}

float Action_RelativeY(CInstance* self, float y)
{
    return g_ArgumentRelative && self != nullptr ? self->y + y : y;
}

// Unlike the two coordinate helpers this takes the current value from the caller, so it serves
// instance fields and game-wide numbers alike. A current value of 10 and an argument of -3 give 7
// in relative mode and -3 otherwise.
double Action_Relative(double current, double value)
{
    return g_ArgumentRelative ? current + value : value;
}

namespace {

// Actions on the calling instance do nothing without one.
#define LW_SELF_ACTION(name)                                                                                    \
    void name##Body(CInstance* self, CInstance* other, int argc, RValue* args);                                 \
    LW_ACTION(name)                                                                                              \
    {                                                                                                            \
        if (self != nullptr) name##Body(self, other, argc, args);                                                \
    }                                                                                                            \
    void name##Body([[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other,                        \
                    [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// Shared by the first eight table entries, whose names stay callable and keep their index but have
// no effect.
LW_ACTION(Action_Obsolete) {}

LW_ACTION(Action_SetRelative)
{
    // The flag is not cleared by the actions that read it. It stays in force, for any instance,
    // until the next action_set_relative or a new registration.
    g_ArgumentRelative = GetArgBool(args, 0);
}

// ---------------------------------------------------------------------------
// Motion.

LW_SELF_ACTION(Action_Move)
{
    NineWayMove(self, GetArgString(args, 0), F(args, 1));
}

LW_SELF_ACTION(Action_SetMotion)
{
    // Relative mode adds the two motions as vectors rather than adding the numbers: direction 0 at
    // speed 3 plus direction 90 at speed 4 gives speed 5. The absolute case sets direction and
    // speed separately.
    if (g_ArgumentRelative) {
        Action_CallReals("motion_add", self, other, {F(args, 0), F(args, 1)});
        return;
    }
    InstanceMotion_SetDirection(self, F(args, 0));
    InstanceMotion_SetSpeed(self, F(args, 1));
}

LW_SELF_ACTION(Action_SetHSpeed)
{
    InstanceMotion_SetHSpeed(self, static_cast<float>(Action_Relative(self->hspeed, F(args, 0))));
}

LW_SELF_ACTION(Action_SetVSpeed)
{
    InstanceMotion_SetVSpeed(self, static_cast<float>(Action_Relative(self->vspeed, F(args, 0))));
}

LW_SELF_ACTION(Action_SetGravity)
{
    // Direction and strength are each added as plain numbers in relative mode, not combined as
    // vectors the way action_set_motion does it.
    self->gravity_direction = static_cast<float>(Action_Relative(self->gravity_direction, F(args, 0)));
    self->gravity = static_cast<float>(Action_Relative(self->gravity, F(args, 1)));
}

LW_SELF_ACTION(Action_SetFriction)
{
    self->friction = static_cast<float>(Action_Relative(self->friction, F(args, 0)));
}

LW_SELF_ACTION(Action_MovePoint)
{
    // Only the target point follows the relative flag; the speed is passed on unchanged.
    Action_CallReals("move_towards_point", self, other,
                     {Action_RelativeX(self, F(args, 0)), Action_RelativeY(self, F(args, 1)), F(args, 2)});
}

LW_SELF_ACTION(Action_MoveTo)
{
    // Both coordinates are worked out before SetPosition runs, so a relative move is measured from
    // the old position on both axes.
    self->SetPosition(Action_RelativeX(self, F(args, 0)), Action_RelativeY(self, F(args, 1)));
}

LW_SELF_ACTION(Action_MoveStart)
{
    self->SetPosition(self->xstart, self->ystart);
}

LW_SELF_ACTION(Action_MoveRandom)
{
    Action_CallReals("move_random", self, other, {F(args, 0), F(args, 1)});
}

LW_SELF_ACTION(Action_Snap)
{
    Action_CallReals("move_snap", self, other, {F(args, 0), F(args, 1)});
}

LW_SELF_ACTION(Action_Wrap)
{
    const int32_t which = I(args, 0);
    // Choice 0 wraps horizontally, 1 vertically and 2 both ways; any other number gives two zeros
    // and wraps neither. The margin is always 0.
    Action_CallReals("move_wrap", self, other, {which == 0 || which == 2 ? 1.0 : 0.0, which == 1 || which == 2 ? 1.0 : 0.0, 0});
}

LW_SELF_ACTION(Action_ReverseXDir)
{
    InstanceMotion_SetHSpeed(self, -self->hspeed);
}

LW_SELF_ACTION(Action_ReverseYDir)
{
    InstanceMotion_SetVSpeed(self, -self->vspeed);
}

LW_SELF_ACTION(Action_MoveContact)
{
    // A maximum of zero or less stands for no given limit and is replaced by 1000.
    const float maximum = F(args, 1) <= 0 ? 1000.0f : F(args, 1);
    Action_CallReals(GetArgBool(args, 2) ? "move_contact_all" : "move_contact_solid", self, other,
                     {F(args, 0), maximum});
}

LW_SELF_ACTION(Action_Bounce)
{
    // The second argument must be exactly 1 to bounce against all instances; any other value means
    // solid ones only. The first is likewise turned into a plain 1 or 0.
    Action_CallReals(I(args, 1) == 1 ? "move_bounce_all" : "move_bounce_solid", self, other,
                     {I(args, 0) == 1 ? 1.0 : 0.0});
}

// The relative flag plays no part here; the fourth argument alone decides, with any nonzero value
// becoming 1.
LW_SELF_ACTION(Action_Path)
{
    // The path_start built-in's last argument is "absolute": move to the path's start first.
    Action_CallReals("path_start", self, other, {F(args, 0), F(args, 1), F(args, 2), F(args, 3) != 0 ? 1.0 : 0.0});
}

LW_SELF_ACTION(Action_PathEnd)
{
    Action_CallReals("path_end", self, other, {});
}

LW_SELF_ACTION(Action_PathPosition)
{
    // The position is a fraction of the path, held between 0 and 1 after the relative sum: 0.8
    // plus 0.5 ends at 1, not at 1.3 or wrapped round to 0.3.
    self->path_position = std::clamp(static_cast<float>(Action_Relative(self->path_position, F(args, 0))), 0.0f, 1.0f);
}

LW_SELF_ACTION(Action_PathSpeed)
{
    self->path_speed = static_cast<float>(Action_Relative(self->path_speed, F(args, 0)));
}

LW_SELF_ACTION(Action_LinearStep)
{
    // The target follows the relative flag while the step size does not. The last argument is
    // passed on as 1 or 0.
    Action_CallReals("mp_linear_step", self, other,
                     {Action_RelativeX(self, F(args, 0)), Action_RelativeY(self, F(args, 1)), F(args, 2),
                      GetArgBool(args, 3) ? 1.0 : 0.0});
}

LW_SELF_ACTION(Action_PotentialStep)
{
    Action_CallReals("mp_potential_step", self, other,
                     {Action_RelativeX(self, F(args, 0)), Action_RelativeY(self, F(args, 1)), F(args, 2),
                      F(args, 3) > 0 ? 1.0 : 0.0});
}

// ---------------------------------------------------------------------------
// Instances and sprite.

LW_ACTION(Action_CreateObject)
{
    // Works without a calling instance, in which case the coordinates are absolute.
    Command_CreateInstance(I(args, 0), Action_RelativeX(self, F(args, 1)), Action_RelativeY(self, F(args, 2)));
}

LW_ACTION(Action_CreateObjectMotion)
{
    // The last two arguments, the motion of the new instance, are passed on as given even in
    // relative mode.
    Command_CreateInstanceMoving(I(args, 0), Action_RelativeX(self, F(args, 1)), Action_RelativeY(self, F(args, 2)),
                                 F(args, 3), F(args, 4));
}

LW_ACTION(Action_CreateObjectRandom)
{
    const int32_t objects[4] = {I(args, 0), I(args, 1), I(args, 2), I(args, 3)};
    // At least one object must exist, or the loop below would never end; with none, nothing is
    // created.
    if (std::none_of(std::begin(objects), std::end(objects), Object_Exists)) return;
    int32_t object;
    // Slots that name no object are drawn again, so the chance is shared among the valid ones. An
    // object listed twice counts twice: with 5, 5, 7 and an object that does not exist, 5 comes up
    // two times out of three.
    do object = objects[Random_Int(4)];
    while (!Object_Exists(object));
    Command_CreateInstance(object, Action_RelativeX(self, F(args, 4)), Action_RelativeY(self, F(args, 5)));
}

LW_SELF_ACTION(Action_ChangeObject)
{
    Command_ChangeInstance(self, I(args, 0), GetArgBool(args, 1));
}

LW_SELF_ACTION(Action_KillObject)
{
    Command_DestroyInstance(self);
}

LW_ACTION(Action_KillPosition)
{
    Command_PositionDestroy(Action_RelativeX(self, F(args, 0)), Action_RelativeY(self, F(args, 1)));
}

LW_SELF_ACTION(Action_SetSprite)
{
    Command_SetSprite(self, I(args, 0));
    const float scale = F(args, 1);
    // A scale of zero or less leaves both image scales as they are; it does not mirror or hide the
    // sprite.
    if (scale > 0) {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}

LW_SELF_ACTION(Action_SpriteSet)
{
    self->SetSpriteIndex(I(args, 0));
    // A negative image number means keep the current image_index; the sprite and the image speed
    // are set in either case.
    if (F(args, 1) >= 0) self->image_index = F(args, 1);
    self->image_speed = F(args, 2);
}

LW_SELF_ACTION(Action_SpriteTransform)
{
    const int32_t mirror = I(args, 3);
    // Mirroring is done by negating the scale: 1 flips horizontally, 2 vertically, 3 both. With
    // scales 2 and 1 and mirror 3 the instance gets -2 and -1.
    self->SetImageXScale(mirror == 1 || mirror == 3 ? -F(args, 0) : F(args, 0));
    self->SetImageYScale(mirror == 2 || mirror == 3 ? -F(args, 1) : F(args, 1));
    self->SetImageAngle(F(args, 2));
}

LW_SELF_ACTION(Action_SpriteColour)
{
    // Only the low 24 bits, the three colour bytes, are kept; opacity comes from the second
    // argument alone.
    self->image_blend = GetArgUint32(args, 0) & 0xFFFFFFu;
    self->image_alpha = F(args, 1);
}

// ---------------------------------------------------------------------------
// Sound, rooms.

LW_ACTION(Action_Sound)
{
    const int32_t sound = I(args, 0);
    // g_Audio.inUse chooses between the two sound systems, here and in the stop and query actions.
    // The existence check with its message applies only to the legacy branch; the new one gets the
    // index unchecked, with priority 1 and the loop flag.
    if (g_Audio.inUse) {
        Action_CallReals("audio_play_sound", self, other, {static_cast<double>(sound), 1, GetArgBool(args, 1) ? 1.0 : 0.0});
    } else if (LegacySoundExists(sound, "Trying to play non-existing sound.")) {
        Action_CallReals(GetArgBool(args, 1) ? "sound_loop" : "sound_play", self, other, {static_cast<double>(sound)});
    }
}

LW_ACTION(Action_EndSound)
{
    const int32_t sound = I(args, 0);
    if (g_Audio.inUse) Action_CallReals("audio_stop_sound", self, other, {static_cast<double>(sound)});
    else if (LegacySoundExists(sound, "Trying to stop non-existing sound."))
        Action_CallReals("sound_stop", self, other, {static_cast<double>(sound)});
}

LW_ACTION(Action_IfSound)
{
    const int32_t sound = I(args, 0);
    // Both branches go through AskReals, so a built-in that cannot be found reads as not playing.
    if (g_Audio.inUse) Answer(result, AskReals("audio_is_playing", self, other, {static_cast<double>(sound)}));
    else Answer(result, LegacySoundExists(sound, nullptr) && AskReals("sound_isplaying", self, other, {static_cast<double>(sound)}));
}

LW_ACTION(Action_PreviousRoom) { Action_CallReals("room_goto_previous", self, other, {}); }
LW_ACTION(Action_NextRoom) { Action_CallReals("room_goto_next", self, other, {}); }
LW_ACTION(Action_CurrentRoom) { Action_CallReals("room_restart", self, other, {}); }
LW_ACTION(Action_AnotherRoom) { Action_CallReals("room_goto", self, other, {F(args, 0)}); }

LW_ACTION(Action_IfPreviousRoom)
{
    // Asks only whether the current room differs from the first one in the room order; nothing is
    // loaded or changed.
    Answer(result, g_currentRoom.index != Room_First());
}

LW_ACTION(Action_IfNextRoom)
{
    Answer(result, g_currentRoom.index != Room_Last());
}

// ---------------------------------------------------------------------------
// Alarms, waiting and time lines.

LW_SELF_ACTION(Action_SetAlarm)
{
    // The step count is the first argument and the alarm number the second.
    const int32_t alarm = I(args, 1), steps = I(args, 0);
    const int32_t current = self->GetAlarm(alarm);
    // Relative mode adds only to an alarm that is not negative. An idle alarm at -1 given 30 steps
    // is set to 30 rather than 29, while one at 10 given 5 goes to 15.
    self->SetAlarm(alarm, g_ArgumentRelative && current >= 0 ? current + steps : steps);
}

LW_ACTION(Action_Sleep)
{
    // Drawing the room and ending the frame before the pause puts the current state on screen
    // while the game stands still. Start_Frame then opens a new frame, so that the code after the
    // action again runs inside one.
    if (GetArgBool(args, 1)) {
        DrawRoom();
        End_Frame(true);
        Start_Frame();
    }
    // The argument is scaled by 1000 and rounded to a whole number, so 1.5 becomes 1500.
    Timing_Sleep(std::llround(GetArgReal(args, 0) * 1000.0));
}

LW_SELF_ACTION(Action_SetTimeline)
{
    // Starts the timeline at once, and the position is absolute even in relative mode. Speed and
    // looping keep their earlier values.
    self->timeline_index = I(args, 0);
    self->timeline_position = F(args, 1);
    self->timeline_running = 1;
}

LW_SELF_ACTION(Action_SetTimelinePosition)
{
    self->timeline_position = static_cast<float>(Action_Relative(self->timeline_position, F(args, 0)));
}

LW_SELF_ACTION(Action_SetTimelineSpeed)
{
    self->timeline_speed = static_cast<float>(Action_Relative(self->timeline_speed, F(args, 0)));
}

LW_SELF_ACTION(Action_TimelineSet)
{
    self->timeline_index = I(args, 0);
    self->timeline_position = F(args, 1);
    // The third argument works the other way round from the field: 0 starts the timeline and
    // anything else leaves it paused. Looping needs exactly 1.
    self->timeline_running = I(args, 2) == 0 ? 1 : 0;
    self->timeline_loop = I(args, 3) == 1 ? 1 : 0;
}

LW_SELF_ACTION(Action_TimelineStart) { self->timeline_running = 1; }
// Keeps the position, so action_timeline_start resumes from the same point; action_timeline_stop
// also goes back to 0.
LW_SELF_ACTION(Action_TimelinePause) { self->timeline_running = 0; }

LW_SELF_ACTION(Action_TimelineStop)
{
    self->timeline_position = 0;
    self->timeline_running = 0;
}

// ---------------------------------------------------------------------------
// Messages, game and resources.

LW_ACTION(Action_Message) { CallWithArguments("show_message", self, other, 1, args); }
LW_ACTION(Action_ShowInfo) { Input_Clear(); }
LW_ACTION(Action_ShowVideo) { CallWithArguments("show_video", self, other, 3, args); }

// Only http and https addresses go to the desktop's opener, as one argument
// of an argument vector: a script cannot make it run a command.
LW_ACTION(Action_Webpage)
{
    const char* address = GetArgString(args, 0);
    // A null address counts as a failed opening without calling the host. Results other than
    // Refused and Failed pass without a message.
    const BrowserOpen opened = address != nullptr ? Host_OpenInBrowser(address) : BrowserOpen::Failed;
    if (opened == BrowserOpen::Refused || opened == BrowserOpen::Failed)
        Error_ReportRuntime("Failed to open the webpage.", false);
}

LW_ACTION(Action_EndGame) { Action_CallReals("game_end", self, other, {}); }
LW_ACTION(Action_RestartGame) { Action_CallReals("game_restart", self, other, {}); }
LW_ACTION(Action_SaveGame) { CallWithArguments("game_save", self, other, 1, args); }
LW_ACTION(Action_LoadGame) { CallWithArguments("game_load", self, other, 1, args); }

LW_ACTION(Action_ReplaceSprite)
{
    const int32_t index = I(args, 0);
    const char* file = GetArgString(args, 1);
    // Must come before the lookup below, since the settings are read through the pointer it
    // returns.
    if (!ReplaceAllowed(Sprite_IsValid(index), file)) return;
    const CSprite* sprite = Sprite_ByIndex(index);
    // The image and its image count change, while the collision, transparency, smoothing and
    // preload settings and the origin are carried over from the current sprite.
    Sprite_Replace(index, file, I(args, 2), sprite->m_precise, sprite->m_transparent, sprite->m_smooth,
                   sprite->m_preload, sprite->m_xOrigin, sprite->m_yOrigin);
}

LW_ACTION(Action_ReplaceSound)
{
    const int32_t index = I(args, 0);
    const char* file = GetArgString(args, 1);
    if (!ReplaceAllowed(Sound_IsValid(index), file)) return;
    const SoundAsset* sound = Sound_ByIndex(index);
    // The kind and the preload setting are carried over, so only the sound data changes.
    Sound_Replace(index, file, sound->kind, sound->preload);
}

LW_ACTION(Action_ReplaceBackground)
{
    const int32_t index = I(args, 0);
    const char* file = GetArgString(args, 1);
    if (!ReplaceAllowed(Background_Exists(index), file)) return;
    const Background* background = Background_Get(index);
    Background_Replace(index, file, background->GetTransparent(), background->GetSmooth(), background->GetPreload());
}

LW_ACTION(Action_Snapshot)
{
    const char* file = GetArgString(args, 0);
    // Tests for null before reading the first character; an empty name is reported and nothing is
    // saved.
    if (file == nullptr || *file == '\0') {
        Error_ReportRuntime("Trying to save screen to empty image file name.", false);
        return;
    }
    CallWithArguments("screen_save", self, other, 1, args);
}

// ---------------------------------------------------------------------------
// Questions.

// The instance placed at (x, y) meets a solid instance (objects 0) or any.
bool MeetsAt(CInstance* self, CInstance* other, RValue* args)
{
    const double x = Action_RelativeX(self, F(args, 0)), y = Action_RelativeY(self, F(args, 1));
    // place_free considers only solid instances, place_empty all of them. Both answer true when
    // nothing is met, hence the negation.
    if (I(args, 2) == 0) return !AskReals("place_free", self, other, {x, y});
    return !AskReals("place_empty", self, other, {x, y});
}

LW_ACTION(Action_IfEmpty)
{
    // Not simply the opposite of action_if_collision: without a calling instance both questions
    // answer false.
    Answer(result, self != nullptr && !MeetsAt(self, other, args));
}

LW_ACTION(Action_IfCollision)
{
    Answer(result, self != nullptr && MeetsAt(self, other, args));
}

LW_ACTION(Action_IfObject)
{
    // The object is the action's first argument but the last one of place_meeting, so the order
    // changes here.
    Answer(result, AskReals("place_meeting", self, other,
                            {Action_RelativeX(self, F(args, 1)), Action_RelativeY(self, F(args, 2)), F(args, 0)}));
}

LW_ACTION(Action_IfNumber)
{
    // The difference is count minus the given number: 3 instances against 5 gives -2, so operation
    // 1, smaller, holds.
    Answer(result, CompareSimple(Command_InstanceCount(I(args, 0)) - GetArgReal(args, 1), I(args, 2)));
}

LW_ACTION(Action_IfQuestion)
{
    RValue copy;
    // Action_Call frees the copy, so only the answer is left to free here. The question text in
    // `args` stays with the caller.
    ValueCopy(copy, args[0]);
    RValue answer;
    ValueMakeUndefined(answer);
    Action_Call("show_question", answer, self, other, 1, &copy);
    Answer(result, ValueIsNumber(answer) && ValueToReal(answer) > 0.5);
    ValueFree(answer);
}

LW_ACTION(Action_IfDice)
{
    // A whole number below sides x 1000 of at most 1000: one chance in sides.
    // Beyond what a 64-bit range holds the draw is the generator's word as it
    // comes (its modulo leaves it whole).
    const double sides = GetArgReal(args, 0);
    // One side or fewer is certain and returns before any draw, so the random sequence does not
    // advance.
    if (sides <= 1) {
        Answer(result, true);
        return;
    }
    // Working in thousandths lets fractional sides count: 2.5 sides give a range of 2500, and a
    // draw of up to 1000 answers true.
    const double range = std::round(sides * 1000.0);
    // Converting a double too large for int64_t is undefined in C++, so ranges from 9.0e18 upwards
    // use the largest value instead.
    const int64_t whole = range < 9.0e18 ? static_cast<int64_t>(range) : INT64_MAX;
    Answer(result, Random_Int(whole) <= 1000);
}

LW_ACTION(Action_IfMouse)
{
    const int32_t button = I(args, 0);
    // For buttons 1 to 3 a release counts as well as a press held down. Any other number asks the
    // opposite: that none of the three is down.
    if (button >= 1 && button <= 3)
        Answer(result, Input_MouseButtonDown(button, 0) || Input_MouseButtonReleased(button, 0));
    else Answer(result, !Input_MouseButtonDown(1, 0) && !Input_MouseButtonDown(2, 0) && !Input_MouseButtonDown(3, 0));
}

LW_ACTION(Action_IfAligned)
{
    auto aligned = [](double value, double snap) {
        // A snap of zero or less leaves that axis unrestricted and also keeps the division below
        // away from zero.
        if (snap <= 0) return true;
        const double offset = std::fabs(value - snap * std::round(value / snap));
        return offset <= 0.001;
    };
    Answer(result, self != nullptr && aligned(self->x, GetArgReal(args, 0)) && aligned(self->y, GetArgReal(args, 1)));
}

LW_ACTION(Action_IfVariable)
{
    RValue& a = args[0];
    RValue& b = args[1];
    const bool aText = ValueKind(a) == VALUE_STRING, bText = ValueKind(b) == VALUE_STRING;
    // Text can be compared only with text. A mixed pair is reported and answered with false
    // whatever the operation.
    if (aText != bText) {
        Error_ReportRuntime("Cannot compare arguments.", false);
        Answer(result, false);
        return;
    }
    double difference;
    if (aText) {
        const char* x = ValueStringText(a);
        const char* y = ValueStringText(b);
        // Covers two null texts as well as one shared text, and keeps null away from strcmp. When
        // just one side is null the texts count as unequal, with the first as the larger.
        if (x == y) difference = 0;
        else if (x == nullptr || y == nullptr) difference = 1;
        else {
            const int order = std::strcmp(x, y);
            // Texts are ordered by their bytes and reduced to -1, 0 or 1, so the same Compare
            // serves both kinds: "abc" against "abd" gives -1, which is smaller.
            difference = order == 0 ? 0 : order < 0 ? -1 : 1;
        }
    } else {
        difference = ValueToReal(a) - ValueToReal(b);
    }
    Answer(result, Compare(difference, I(args, 2)));
}

LW_ACTION(Action_If)
{
    // Hands the argument over as it is, without reducing it to 1 or 0 like the other questions.
    ValueAssign(result, args[0]);
}

LW_ACTION(Action_IfScore)
{
    // Score minus the given value, read as a double; lives and health below follow the same
    // pattern.
    Answer(result, CompareSimple(g_RunGlobals.score - GetArgReal(args, 0), I(args, 1)));
}

LW_ACTION(Action_IfLife)
{
    Answer(result, CompareSimple(g_RunGlobals.lives - GetArgReal(args, 0), I(args, 1)));
}

LW_ACTION(Action_IfHealth)
{
    Answer(result, CompareSimple(g_RunGlobals.health - GetArgReal(args, 0), I(args, 1)));
}

// ---------------------------------------------------------------------------
// Code.

LW_ACTION(Action_ExecuteScript)
{
    RValue copies[5];
    // Argument 0 is the script, and 1 to 5 become the script's arguments 0 to 4. All five are
    // passed each time, so `args` must hold six values, as the table declares.
    for (int i = 0; i < 5; ++i) ValueCopy(copies[i], args[i + 1]);
    Script_Execute(I(args, 0), self, other, 5, &result, copies);
    Error_ReportPending();
    // This call does not go through Action_Call, so the copies are still owned here and must be
    // freed, after the script and any pending error report are done with them.
    for (RValue& copy : copies) ValueFree(copy);
}

LW_ACTION(Action_Inherited) { Action_CallReals("event_inherited", self, other, {}); }

// ---------------------------------------------------------------------------
// Score, lives, health and caption.

LW_ACTION(Action_SetScore) { SetGlobalVariable("score", Action_Relative(g_RunGlobals.score, GetArgReal(args, 0))); }
LW_ACTION(Action_SetLife) { SetGlobalVariable("lives", Action_Relative(g_RunGlobals.lives, GetArgReal(args, 0))); }
LW_ACTION(Action_SetHealth) { SetGlobalVariable("health", Action_Relative(g_RunGlobals.health, GetArgReal(args, 0))); }
LW_ACTION(Action_HighscoreClear) { Action_CallReals("highscore_clear", self, other, {}); }

LW_ACTION(Action_SetCaption)
{
    // The order matches the action's arguments one for one: a show flag followed by its caption,
    // for score, lives and health.
    static const char* const kNames[6] = {"show_score", "caption_score", "show_lives",
                                          "caption_lives", "show_health", "caption_health"};
    for (int i = 0; i < 6; ++i) {
        const BuiltinVariable* variable = BuiltinVariable_Get(BuiltinVariable_Find(kNames[i]));
        // The setter receives the argument itself rather than a converted real, because the
        // captions are text. A name without a setter is skipped and the others are still set.
        if (variable != nullptr && variable->setter != nullptr) variable->setter(nullptr, 0, &args[i]);
    }
}

// ---------------------------------------------------------------------------
// CD audio, window.

LW_ACTION(Action_CdPlay) { Action_CallReals("cd_play", self, other, {F(args, 0), F(args, 1)}); }
LW_ACTION(Action_CdStop) { Action_CallReals("cd_stop", self, other, {}); }
LW_ACTION(Action_CdPause) { Action_CallReals("cd_pause", self, other, {}); }
LW_ACTION(Action_CdResume) { Action_CallReals("cd_resume", self, other, {}); }
LW_ACTION(Action_CdPresent) { Answer(result, AskReals("cd_present", self, other, {})); }
LW_ACTION(Action_CdPlaying) { Answer(result, AskReals("cd_playing", self, other, {})); }

LW_ACTION(Action_SetCursor)
{
    g_RunGlobals.cursorSprite = I(args, 0);
    // A positive second argument selects window cursor 0, and anything else selects -1. The cursor
    // sprite above is set either way.
    Window_SetCursor(F(args, 1) > 0 ? 0 : -1);
}

LW_ACTION(Action_Fullscreen)
{
    const int32_t mode = I(args, 0);
    // Mode 1 forces a window and 2 forces full screen. Any other mode switches to the opposite of
    // the present state, the only case in which that state is asked for.
    const bool full = mode == 1 ? false : mode == 2 ? true : !AskReals("window_get_fullscreen", self, other, {});
    Action_CallReals("window_set_fullscreen", self, other, {full ? 1.0 : 0.0});
}

// One row of the registration table: the name that game code uses, the routine behind it and the
// argument count given to Builtin_Register. Routines read `args` by fixed position, so the count
// must cover the highest index they use.
struct ActionEntry {
    const char* name;
    TRoutine routine;
    int argCount;
};

// The fixed registration order (compiled code calls actions by their index).
const ActionEntry kActions[] = {
    {"action_path_old", Action_Obsolete, 3},
    {"action_draw_font", Action_Obsolete, 1},
    {"action_draw_font_old", Action_Obsolete, 6},
    {"action_fill_color", Action_Obsolete, 1},
    {"action_fill_colour", Action_Obsolete, 1},
    {"action_line_color", Action_Obsolete, 1},
    {"action_line_colour", Action_Obsolete, 1},
    {"action_highscore", Action_Obsolete, 0},
    {"action_set_relative", Action_SetRelative, 1},
    {"action_move", Action_Move, 2},
    {"action_set_motion", Action_SetMotion, 2},
    {"action_set_hspeed", Action_SetHSpeed, 1},
    {"action_set_vspeed", Action_SetVSpeed, 1},
    {"action_set_gravity", Action_SetGravity, 2},
    {"action_set_friction", Action_SetFriction, 1},
    {"action_move_point", Action_MovePoint, 3},
    {"action_move_to", Action_MoveTo, 2},
    {"action_move_start", Action_MoveStart, 0},
    {"action_move_random", Action_MoveRandom, 2},
    {"action_snap", Action_Snap, 2},
    {"action_wrap", Action_Wrap, 1},
    {"action_reverse_xdir", Action_ReverseXDir, 0},
    {"action_reverse_ydir", Action_ReverseYDir, 0},
    {"action_move_contact", Action_MoveContact, 3},
    {"action_bounce", Action_Bounce, 2},
    {"action_path", Action_Path, 4},
    {"action_path_end", Action_PathEnd, 0},
    {"action_path_position", Action_PathPosition, 1},
    {"action_path_speed", Action_PathSpeed, 1},
    {"action_linear_step", Action_LinearStep, 4},
    {"action_potential_step", Action_PotentialStep, 4},
    {"action_create_object", Action_CreateObject, 3},
    {"action_create_object_motion", Action_CreateObjectMotion, 5},
    {"action_create_object_random", Action_CreateObjectRandom, 6},
    {"action_change_object", Action_ChangeObject, 2},
    {"action_kill_object", Action_KillObject, 0},
    {"action_kill_position", Action_KillPosition, 2},
    {"action_set_sprite", Action_SetSprite, 2},
    {"action_sprite_set", Action_SpriteSet, 3},
    {"action_sprite_transform", Action_SpriteTransform, 4},
    {"action_sprite_color", Action_SpriteColour, 2},
    {"action_sprite_colour", Action_SpriteColour, 2},
    {"action_sound", Action_Sound, 2},
    {"action_end_sound", Action_EndSound, 1},
    {"action_if_sound", Action_IfSound, 1},
    {"action_previous_room", Action_PreviousRoom, 0},
    {"action_next_room", Action_NextRoom, 0},
    {"action_current_room", Action_CurrentRoom, 0},
    {"action_another_room", Action_AnotherRoom, 1},
    {"action_if_previous_room", Action_IfPreviousRoom, 0},
    {"action_if_next_room", Action_IfNextRoom, 0},
    {"action_set_alarm", Action_SetAlarm, 2},
    {"action_sleep", Action_Sleep, 2},
    {"action_set_timeline", Action_SetTimeline, 2},
    {"action_set_timeline_position", Action_SetTimelinePosition, 1},
    {"action_set_timeline_speed", Action_SetTimelineSpeed, 1},
    {"action_timeline_set", Action_TimelineSet, 4},
    {"action_timeline_start", Action_TimelineStart, 0},
    {"action_timeline_pause", Action_TimelinePause, 0},
    {"action_timeline_stop", Action_TimelineStop, 0},
    {"action_message", Action_Message, 1},
    {"action_show_info", Action_ShowInfo, 0},
    {"action_show_video", Action_ShowVideo, 3},
    {"action_webpage", Action_Webpage, 1},
    {"action_end_game", Action_EndGame, 0},
    {"action_restart_game", Action_RestartGame, 0},
    {"action_save_game", Action_SaveGame, 1},
    {"action_load_game", Action_LoadGame, 1},
    {"action_replace_sprite", Action_ReplaceSprite, 3},
    {"action_replace_sound", Action_ReplaceSound, 2},
    {"action_replace_background", Action_ReplaceBackground, 2},
    {"action_snapshot", Action_Snapshot, 1},
    {"action_if_empty", Action_IfEmpty, 3},
    {"action_if_collision", Action_IfCollision, 3},
    {"action_if_object", Action_IfObject, 3},
    {"action_if_number", Action_IfNumber, 3},
    {"action_if_question", Action_IfQuestion, 1},
    {"action_if_dice", Action_IfDice, 1},
    {"action_if_mouse", Action_IfMouse, 1},
    {"action_if_aligned", Action_IfAligned, 2},
    {"action_if_variable", Action_IfVariable, 3},
    {"action_if", Action_If, 1},
    {"action_if_score", Action_IfScore, 2},
    {"action_if_life", Action_IfLife, 2},
    {"action_if_health", Action_IfHealth, 2},
    {"action_execute_script", Action_ExecuteScript, 6},
    {"action_inherited", Action_Inherited, 0},
    {"action_set_score", Action_SetScore, 1},
    {"action_draw_score", Action_DrawScore, 3},
    {"action_highscore_show", Action_HighscoreShow, 11},
    {"action_highscore_clear", Action_HighscoreClear, 0},
    {"action_set_life", Action_SetLife, 1},
    {"action_draw_life", Action_DrawLife, 3},
    {"action_draw_life_images", Action_DrawLifeImages, 3},
    {"action_set_health", Action_SetHealth, 1},
    {"action_draw_health", Action_DrawHealth, 6},
    {"action_set_caption", Action_SetCaption, 6},
    {"action_partsyst_create", Action_PartSystemCreate, 1},
    {"action_partsyst_destroy", Action_PartSystemDestroy, 0},
    {"action_partsyst_clear", Action_PartSystemClear, 0},
    {"action_parttype_create_old", Action_PartTypeCreateOld, 6},
    {"action_parttype_create", Action_PartTypeCreate, 6},
    {"action_parttype_color", Action_PartTypeColour, 6},
    {"action_parttype_colour", Action_PartTypeColour, 6},
    {"action_parttype_life", Action_PartTypeLife, 3},
    {"action_parttype_speed", Action_PartTypeSpeed, 6},
    {"action_parttype_gravity", Action_PartTypeGravity, 3},
    {"action_parttype_secondary", Action_PartTypeSecondary, 5},
    {"action_partemit_create", Action_PartEmitCreate, 6},
    {"action_partemit_destroy", Action_PartEmitDestroy, 1},
    {"action_partemit_burst", Action_PartEmitBurst, 3},
    {"action_partemit_stream", Action_PartEmitStream, 3},
    {"action_cd_play", Action_CdPlay, 2},
    {"action_cd_stop", Action_CdStop, 0},
    {"action_cd_pause", Action_CdPause, 0},
    {"action_cd_resume", Action_CdResume, 0},
    {"action_cd_present", Action_CdPresent, 0},
    {"action_cd_playing", Action_CdPlaying, 0},
    {"action_set_cursor", Action_SetCursor, 2},
    {"action_fullscreen", Action_Fullscreen, 1},
    {"action_effect", Action_Effect, 6},
    {"action_draw_sprite", Action_DrawSprite, 4},
    {"action_draw_background", Action_DrawBackground, 4},
    {"action_draw_text", Action_DrawText, 3},
    {"action_draw_text_transformed", Action_DrawTextTransformed, 6},
    {"action_draw_variable", Action_DrawVariable, 3},
    {"action_draw_rectangle", Action_DrawRectangle, 5},
    {"action_draw_gradient_hor", Action_DrawGradientHor, 6},
    {"action_draw_gradient_vert", Action_DrawGradientVert, 6},
    {"action_draw_ellipse", Action_DrawEllipse, 5},
    {"action_draw_ellipse_gradient", Action_DrawEllipseGradient, 6},
    {"action_draw_line", Action_DrawLine, 4},
    {"action_draw_arrow", Action_DrawArrow, 5},
    {"action_color", Action_Colour, 1},
    {"action_colour", Action_Colour, 1},
    {"action_font", Action_Font, 2},
};
// Stops the build when a row is added or lost by accident. It cannot notice two rows changing
// places, which would shift indexes just the same.
static_assert(std::size(kActions) == 136);

} // namespace

void Action_RegisterBuiltins()
{
    // Puts the shared state back to its starting point: values are absolute, and every particle
    // slot holds -1.
    g_ArgumentRelative = false;
    g_actionParticles.system = -1;
    std::fill(std::begin(g_actionParticles.types), std::end(g_actionParticles.types), -1);
    std::fill(std::begin(g_actionParticles.emitters), std::end(g_actionParticles.emitters), -1);
    // Walks the table from top to bottom, so a row's place decides when it is registered. The two
    // spellings of colour are separate rows with their own index, though they share a routine.
    for (const ActionEntry& action : kActions) Builtin_Register(action.name, action.routine, action.argCount, false);
    Builtin_AcceptAnyHolder("action_execute_script"); // the script runs with the caller's self, whatever it is
}
