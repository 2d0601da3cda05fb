// What the two halves of the legacy actions share: calling a registered
// built-in by name (so an action performs exactly what that built-in does,
// and one whose module is not built yet does nothing), the relative rule and
// the actions of the second half.
#pragma once

#include "Code/Code_Function.h"

#include <initializer_list>

// Calls the built-in `name` with the arguments, which are released afterwards;
// false when no built-in of that name is registered.
bool Action_Call(const char* name, RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The same with real arguments, its result thrown away.
bool Action_CallReals(const char* name, CInstance* self, CInstance* other, std::initializer_list<double> reals);

// The relative rule: an x or y argument added to the caller's position, a
// value added to the property's current value, while the flag is set.
float Action_RelativeX(CInstance* self, float x);
float Action_RelativeY(CInstance* self, float y);
double Action_Relative(double current, double value);

#define LW_ACTION(name)                                                                                         \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                                \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// Score, lives and health display, particles, effects and drawing.
LW_ACTION(Action_DrawScore);
LW_ACTION(Action_HighscoreShow);
LW_ACTION(Action_DrawLife);
LW_ACTION(Action_DrawLifeImages);
LW_ACTION(Action_DrawHealth);
LW_ACTION(Action_PartSystemCreate);
LW_ACTION(Action_PartSystemDestroy);
LW_ACTION(Action_PartSystemClear);
LW_ACTION(Action_PartTypeCreateOld);
LW_ACTION(Action_PartTypeCreate);
LW_ACTION(Action_PartTypeColour);
LW_ACTION(Action_PartTypeLife);
LW_ACTION(Action_PartTypeSpeed);
LW_ACTION(Action_PartTypeGravity);
LW_ACTION(Action_PartTypeSecondary);
LW_ACTION(Action_PartEmitCreate);
LW_ACTION(Action_PartEmitDestroy);
LW_ACTION(Action_PartEmitBurst);
LW_ACTION(Action_PartEmitStream);
LW_ACTION(Action_Effect);
LW_ACTION(Action_DrawSprite);
LW_ACTION(Action_DrawBackground);
LW_ACTION(Action_DrawText);
LW_ACTION(Action_DrawTextTransformed);
LW_ACTION(Action_DrawVariable);
LW_ACTION(Action_DrawRectangle);
LW_ACTION(Action_DrawGradientHor);
LW_ACTION(Action_DrawGradientVert);
LW_ACTION(Action_DrawEllipse);
LW_ACTION(Action_DrawEllipseGradient);
LW_ACTION(Action_DrawLine);
LW_ACTION(Action_DrawArrow);
LW_ACTION(Action_Colour);
LW_ACTION(Action_Font);
