// The legacy actions that draw, and those of the action particle system.
#include "Base/Error.h"
#include "Background/Background_Main.h"
#include "Function/Function_Action.h"
#include "Function/Function_ActionSupport.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Object/Object_Instance.h"
#include "Option/Option_RunnerState.h"
#include "Particle/Particle_Effect.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Main.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

#include <string>

namespace {

float F(RValue* args, int i)
{
    return GetArgFloat(args, i);
}

int32_t I(RValue* args, int i)
{
    return GetArgInt32(args, i);
}

// Draws text at (x, y) through draw_text, so it splits and places the lines
// as every other text does.
void DrawTextAt(CInstance* self, CInstance* other, float x, float y, const std::string& text)
{
    // The action's arguments do not reach draw_text directly: position and text are packed in the
    // order it reads them, x, y, text.
    RValue args[3];
    ValueMakeReal(args[0], x);
    ValueMakeReal(args[1], y);
    ValueMakeString(args[2], text.c_str());
    RValue ignored;
    // Undefined first, so the free below is well defined even when draw_text is not registered and
    // nothing is written. The three arguments need no free here because Action_Call releases them.
    ValueMakeUndefined(ignored);
    Action_Call("draw_text", ignored, self, other, 3, args);
    ValueFree(ignored);
}

// The caption argument's text followed by the number, at (x, y) after the relative rule.
void DrawCaptioned(CInstance* self, CInstance* other, RValue* args, int32_t number)
{
    const char* caption = GetArgString(args, 2);
    // A null caption counts as empty, so the number is drawn alone. The caption "Score: " with 50
    // gives "Score: 50"; no separator is added.
    DrawTextAt(self, other, Action_RelativeX(self, F(args, 0)), Action_RelativeY(self, F(args, 1)),
               std::string(caption != nullptr ? caption : "") + std::to_string(number));
}

// The value's own text through a built-in that takes (value, ...) after x and y.
void DrawValueText(const char* builtin, CInstance* self, CInstance* other, RValue* args, int argc)
{
    // Six slots are the upper limit for argc, which counts the built-in's arguments. The action's
    // order (value, x, y, ...) becomes (x, y, value, ...), and from index 3 on the positions
    // agree, so the rest is copied straight across.
    RValue call[6];
    ValueMakeReal(call[0], Action_RelativeX(self, F(args, 1)));
    ValueMakeReal(call[1], Action_RelativeY(self, F(args, 2)));
    // Copied rather than passed on, because Action_Call releases the arguments it is given while
    // args still belongs to the caller.
    ValueCopy(call[2], args[0]);
    for (int i = 3; i < argc; ++i) ValueCopy(call[i], args[i]);
    RValue ignored;
    ValueMakeUndefined(ignored);
    Action_Call(builtin, ignored, self, other, argc, call);
    ValueFree(ignored);
}

// The colours of the health bar's back and bar arguments (red in the lowest byte).
constexpr uint32_t kBackColours[17] = {0x000000, 0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                       0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                       0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};
// The colours of kBackColours without its doubled first entry, so the two tables are one position
// apart and must not share an index.
constexpr uint32_t kSingleBarColours[16] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080, 0x008000,
                                            0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF, 0x00FF00,
                                            0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};

// The bar's colours at low, half and full health, red in the lowest byte.
struct BarColours {
    uint32_t minimum, middle, maximum;
};

// Values 0 and 1 choose a blend over three colours (red, yellow, green, or black, grey, white).
// Any other value gives three equal colours, so the bar keeps one colour at every health.
BarColours BarColoursOf(int32_t bar)
{
    if (bar == 0) return {0x0000FF, 0x00FFFF, 0x00FF00};
    if (bar == 1) return {0x000000, 0x808080, 0xFFFFFF};
    // Single colours start at 2: bar 12 takes entry 10, 0x0000FF, which is red. Values below 0 or
    // above 17 fall back to black instead of indexing outside the table.
    const uint32_t colour = bar >= 2 && bar <= 17 ? kSingleBarColours[bar - 2] : 0x000000;
    return {colour, colour, colour};
}

// The action particle system, made when there is none.
int32_t ActionSystem()
{
    // Asking whether the system exists, rather than comparing with -1, also replaces an index
    // whose system has gone in the meantime.
    if (!ParticleSystem_Exists(g_actionParticles.system)) g_actionParticles.system = ParticleSystem_Create();
    return g_actionParticles.system;
}

bool ValidSlot(int32_t slot)
{
    return slot >= 0 && slot < ACTION_PARTICLE_SLOTS;
}

// The type of a slot, made on first use; -1 for a slot outside 0 to 15.
int32_t SlotType(int32_t slot)
{
    // Called for its effect only: the system comes into being even when the slot is then refused.
    ActionSystem();
    if (!ValidSlot(slot)) return -1;
    // A reference, so a newly created type is stored back in the slot and found again by the next
    // action.
    int32_t& type = g_actionParticles.types[slot];
    if (!ParticleType_Exists(type)) type = ParticleType_Create();
    return type;
}

// The type a slot holds as it stands (-1 outside 0 to 15).
int32_t TypeInSlot(int32_t slot)
{
    // Unlike SlotType this creates nothing, so naming an unused slot yields the -1 it holds.
    return ValidSlot(slot) ? g_actionParticles.types[slot] : -1;
}

// The emitter of a slot for burst and stream; null with the error when the
// slot has none.
bool EmitterOfSlot(int32_t slot, int32_t* emitter)
{
    // Burst and stream read g_actionParticles.system directly after this call, so the system has
    // to be made here. The output is written only when the answer is true.
    ActionSystem();
    if (!ValidSlot(slot) || g_actionParticles.emitters[slot] == -1) {
        Error_ReportRuntime("The particle emitter must first be created.", false);
        return false;
    }
    *emitter = g_actionParticles.emitters[slot];
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Score, lives and health.

LW_ACTION(Action_DrawScore)
{
    DrawCaptioned(self, other, args, g_RunGlobals.score);
}

LW_ACTION(Action_DrawLife)
{
    DrawCaptioned(self, other, args, g_RunGlobals.lives);
}

LW_ACTION(Action_HighscoreShow)
{
    const RoomObject* room = g_currentRoom.room;
    // Half sizes use whole-number division, and without a room both are 0. A 640 by 480 room gives
    // 320 and 240, so the table fills the 200 by 200 square from (220, 140) to (420, 340).
    const int32_t halfWidth = room != nullptr ? room->m_width / 2 : 0;
    const int32_t halfHeight = room != nullptr ? room->m_height / 2 : 0;
    Action_CallReals("draw_highscore", self, other,
                     {halfWidth - 100.0, halfHeight - 100.0, halfWidth + 100.0, halfHeight + 100.0});
}

LW_ACTION(Action_DrawLifeImages)
{
    const int32_t sprite = I(args, 2);
    // A bad sprite is passed over without a report, where Action_DrawSprite raises an error.
    if (!Sprite_IsValid(sprite)) return;
    const float width = static_cast<float>(Sprite_ByIndex(sprite)->m_width);
    const float x = Action_RelativeX(self, F(args, 0)), y = Action_RelativeY(self, F(args, 1));
    // One image per life, each a sprite width to the right of the last: x 10, width 16 and 3 lives
    // draw at 10, 26 and 42. Zero or negative lives draw nothing.
    for (int32_t i = 0; i < g_RunGlobals.lives; ++i)
        Action_CallReals("draw_sprite_ext", self, other, {static_cast<double>(sprite), 0, x + i * width, y, 1, 1, 0, 0xFFFFFF, 1});
}

LW_ACTION(Action_DrawHealth)
{
    // Values 0 and 1 both look up black; the back >= 1 flag below tells them apart, 0 meaning no
    // back. A value above 16 still sets the flag, with black as its colour.
    const int32_t back = I(args, 4);
    const BarColours bar = BarColoursOf(I(args, 5));
    Draw_HealthBar(Action_RelativeX(self, F(args, 0)), Action_RelativeY(self, F(args, 1)),
                   Action_RelativeX(self, F(args, 2)), Action_RelativeY(self, F(args, 3)),
                   static_cast<float>(g_RunGlobals.health), back >= 0 && back <= 16 ? kBackColours[back] : 0x000000,
                   bar.minimum, bar.middle, bar.maximum, 0, back >= 1, true);
}

// ---------------------------------------------------------------------------
// The action particle system.

LW_ACTION(Action_PartSystemCreate)
{
    const int32_t system = ActionSystem();
    // An existing system is emptied and reused rather than replaced, so its index stays the same.
    ParticleSystem_Clear(system);
    ParticleSystem_Depth(system, F(args, 0));
    // With the slots back at -1, types and emitters are made afresh when the later actions ask for
    // them.
    std::fill(std::begin(g_actionParticles.types), std::end(g_actionParticles.types), -1);
    std::fill(std::begin(g_actionParticles.emitters), std::end(g_actionParticles.emitters), -1);
}

LW_ACTION(Action_PartSystemDestroy)
{
    if (g_actionParticles.system != -1) ParticleSystem_Destroy(g_actionParticles.system);
    // Back to -1, so the next action that goes through ActionSystem makes a new system.
    g_actionParticles.system = -1;
}

LW_ACTION(Action_PartSystemClear)
{
    // Removes particles only and makes no system when there is none, unlike the actions that call
    // ActionSystem.
    if (ParticleSystem_Exists(g_actionParticles.system)) ParticleSystem_ClearParticles(g_actionParticles.system);
}

LW_ACTION(Action_PartTypeCreateOld)
{
    // Naming the slot is enough to create its type, so the type actions can run in any order.
    const int32_t type = SlotType(I(args, 0));
    ParticleType_Shape(type, I(args, 1));
    ParticleType_Size(type, F(args, 2), F(args, 3), 0, 0);
    ParticleType_Colour2(type, GetArgUint32(args, 4), GetArgUint32(args, 5));
}

LW_ACTION(Action_PartTypeCreate)
{
    const int32_t type = SlotType(I(args, 0));
    ParticleType_Shape(type, I(args, 1));
    ParticleType_Sprite(type, I(args, 2), true, false, false);
    // Argument 5 is the size change per step, which the old form above fixes at 0.
    ParticleType_Size(type, F(args, 3), F(args, 4), F(args, 5), 0);
}

LW_ACTION(Action_PartTypeColour)
{
    const int32_t type = SlotType(I(args, 0));
    // Argument 1 selects how the two colours are used: 0 mixes them, any other value takes the
    // two-colour form.
    if (I(args, 1) == 0) ParticleType_ColourMix(type, GetArgUint32(args, 2), GetArgUint32(args, 3));
    else ParticleType_Colour2(type, GetArgUint32(args, 2), GetArgUint32(args, 3));
    ParticleType_Alpha2(type, F(args, 4), F(args, 5));
}

LW_ACTION(Action_PartTypeLife)
{
    ParticleType_Life(SlotType(I(args, 0)), I(args, 1), I(args, 2));
}

LW_ACTION(Action_PartTypeSpeed)
{
    const int32_t type = SlotType(I(args, 0));
    // Argument 5 is a friction, so it is negated to become the speed change per step: 0.1 takes
    // 0.1 off the speed each step. It comes last in the action, after the direction range.
    ParticleType_Speed(type, F(args, 1), F(args, 2), -F(args, 5), 0);
    ParticleType_Direction(type, F(args, 3), F(args, 4), 0, 0);
}

LW_ACTION(Action_PartTypeGravity)
{
    ParticleType_Gravity(SlotType(I(args, 0)), F(args, 1), F(args, 2));
}

LW_ACTION(Action_PartTypeSecondary)
{
    const int32_t type = SlotType(I(args, 0));
    // The action gives slot then number, while the particle calls take number then type, hence the
    // swapped indices. TypeInSlot keeps a mere mention of a slot from creating a type.
    ParticleType_Step(type, I(args, 2), TypeInSlot(I(args, 1)));
    ParticleType_Death(type, I(args, 4), TypeInSlot(I(args, 3)));
}

LW_ACTION(Action_PartEmitCreate)
{
    const int32_t system = ActionSystem(), slot = I(args, 0);
    if (!ValidSlot(slot)) return;
    int32_t& emitter = g_actionParticles.emitters[slot];
    // An emitter that still exists is kept and only its region is set again, so repeating the
    // action moves it instead of adding another.
    if (!ParticleEmitter_Exists(system, emitter)) emitter = ParticleEmitter_Create(system);
    ParticleEmitter_Region(system, emitter, F(args, 2), F(args, 3), F(args, 4), F(args, 5), I(args, 1), 0);
}

LW_ACTION(Action_PartEmitDestroy)
{
    const int32_t system = ActionSystem(), slot = I(args, 0);
    // An empty or out-of-range slot is ignored silently, whereas burst and stream report it.
    if (ValidSlot(slot) && g_actionParticles.emitters[slot] != -1)
        ParticleEmitter_Destroy(system, g_actionParticles.emitters[slot]);
}

LW_ACTION(Action_PartEmitBurst)
{
    int32_t emitter;
    // The emitter is unset until EmitterOfSlot answers true, so it must not be read outside this
    // branch.
    if (EmitterOfSlot(I(args, 0), &emitter))
        ParticleEmitter_Burst(g_actionParticles.system, emitter, TypeInSlot(I(args, 1)), I(args, 2));
}

LW_ACTION(Action_PartEmitStream)
{
    int32_t emitter;
    if (EmitterOfSlot(I(args, 0), &emitter))
        ParticleEmitter_Stream(g_actionParticles.system, emitter, TypeInSlot(I(args, 1)), I(args, 2));
}

LW_ACTION(Action_Effect)
{
    EffectCreate(GetArgBool(args, 5), I(args, 0), Action_RelativeX(self, F(args, 1)), Action_RelativeY(self, F(args, 2)),
                 I(args, 3), GetArgUint32(args, 4));
}

// ---------------------------------------------------------------------------
// Drawing.

LW_ACTION(Action_DrawSprite)
{
    const int32_t sprite = I(args, 0);
    if (!Sprite_IsValid(sprite)) {
        Error_ReportRuntime("Trying to draw a non-existing sprite.", false);
        return;
    }
    // A negative frame means the caller's current image: -1 with image_index 2 draws frame 2.
    // Without a caller the negative number is passed on as it is.
    const float frame = F(args, 3) < 0 && self != nullptr ? self->image_index : F(args, 3);
    Action_CallReals("draw_sprite_ext", self, other,
                     {static_cast<double>(sprite), frame, Action_RelativeX(self, F(args, 1)),
                      Action_RelativeY(self, F(args, 2)), 1, 1, 0, 0xFFFFFF, 1});
}

LW_ACTION(Action_DrawBackground)
{
    const int32_t background = I(args, 0);
    if (!Background_Exists(background)) {
        Error_ReportRuntime("Trying to draw a non-existing background.", false);
        return;
    }
    // Worked out once, since both forms take the same background and offset.
    const double x = Action_RelativeX(self, F(args, 1)), y = Action_RelativeY(self, F(args, 2));
    // The tiled form covers the room from the given offset.
    if (F(args, 3) > 0) {
        Action_CallReals("draw_background_tiled", self, other, {static_cast<double>(background), x, y});
    } else {
        Action_CallReals("draw_background", self, other, {static_cast<double>(background), x, y});
    }
}

LW_ACTION(Action_DrawText) { DrawValueText("draw_text", self, other, args, 3); }
// Six arguments in all: x, y and the value, then arguments 3 to 5 unchanged.
LW_ACTION(Action_DrawTextTransformed) { DrawValueText("draw_text_transformed", self, other, args, 6); }

LW_ACTION(Action_DrawVariable)
{
    RValue text;
    ValueMakeUndefined(text);
    RValue value;
    // Action_Call releases its argument, so it gets a copy and args[0] stays intact.
    ValueCopy(value, args[0]);
    // Going through the string built-in gives the value the same text a game gets from string().
    Action_Call("string", text, self, other, 1, &value);
    const char* shown = ValueStringText(text);
    DrawTextAt(self, other, Action_RelativeX(self, F(args, 1)), Action_RelativeY(self, F(args, 2)),
               shown != nullptr ? shown : "");
    // Freed last because shown can point into this value's storage.
    ValueFree(text);
}

namespace {

// The four corners of a shape after the relative rule.
struct Corners {
    double x1, y1, x2, y2;
};

Corners CornersOf(CInstance* self, RValue* args)
{
    // Both corners move, so a relative shape keeps its size: (0, 0, 32, 32) for a caller at (100,
    // 50) becomes (100, 50, 132, 82).
    return {Action_RelativeX(self, F(args, 0)), Action_RelativeY(self, F(args, 1)), Action_RelativeX(self, F(args, 2)),
            Action_RelativeY(self, F(args, 3))};
}

} // namespace

LW_ACTION(Action_DrawRectangle)
{
    const Corners c = CornersOf(self, args);
    // Only a value above 0 asks for an outline; 0 and negative values fill the shape.
    Action_CallReals("draw_rectangle", self, other, {c.x1, c.y1, c.x2, c.y2, F(args, 4) > 0 ? 1.0 : 0.0});
}

LW_ACTION(Action_DrawGradientHor)
{
    const Corners c = CornersOf(self, args);
    const double left = GetArgUint32(args, 4), right = GetArgUint32(args, 5);
    // The corner colours run clockwise from the top left, so left, right, right, left blends
    // sideways. The final 0 fills the shape.
    Action_CallReals("draw_rectangle_colour", self, other, {c.x1, c.y1, c.x2, c.y2, left, right, right, left, 0});
}

LW_ACTION(Action_DrawGradientVert)
{
    const Corners c = CornersOf(self, args);
    const double top = GetArgUint32(args, 4), bottom = GetArgUint32(args, 5);
    // In the same clockwise order, equal neighbours along the top and along the bottom make the
    // blend run downwards.
    Action_CallReals("draw_rectangle_colour", self, other, {c.x1, c.y1, c.x2, c.y2, top, top, bottom, bottom, 0});
}

LW_ACTION(Action_DrawEllipse)
{
    const Corners c = CornersOf(self, args);
    Action_CallReals("draw_ellipse", self, other, {c.x1, c.y1, c.x2, c.y2, F(args, 4) > 0 ? 1.0 : 0.0});
}

LW_ACTION(Action_DrawEllipseGradient)
{
    const Corners c = CornersOf(self, args);
    // The first colour is the centre's and the second the edge's; the shape is filled.
    Action_CallReals("draw_ellipse_colour", self, other,
                     {c.x1, c.y1, c.x2, c.y2, static_cast<double>(GetArgUint32(args, 4)),
                      static_cast<double>(GetArgUint32(args, 5)), 0});
}

LW_ACTION(Action_DrawLine)
{
    const Corners c = CornersOf(self, args);
    Action_CallReals("draw_line", self, other, {c.x1, c.y1, c.x2, c.y2});
}

LW_ACTION(Action_DrawArrow)
{
    const Corners c = CornersOf(self, args);
    Action_CallReals("draw_arrow", self, other, {c.x1, c.y1, c.x2, c.y2, F(args, 4)});
}

LW_ACTION(Action_Colour)
{
    Action_CallReals("draw_set_colour", self, other, {static_cast<double>(GetArgUint32(args, 0))});
}

LW_ACTION(Action_Font)
{
    Action_CallReals("draw_set_font", self, other, {F(args, 0)});
    // One action sets both font and horizontal alignment; the vertical alignment is left as it
    // was.
    Action_CallReals("draw_set_halign", self, other, {F(args, 1)});
}
