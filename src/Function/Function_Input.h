// The keyboard, mouse and joystick built-ins and the file-name pickers of the
// "Interaction.." group (Function_Interaction registers them).
#pragma once

#include "Code/Code_Function.h"

// Waits, pumping the window's messages every 50 ms, until a key (or a mouse
// button) goes down or the run ends.
void Input_WaitForKey();
// Returns only after a press or the end of the run, except in playback, where it returns at once.
// The caller cannot tell from the call which of these happened.
void Input_WaitForMouseButton();

// Reads no arguments and gives 1 or 0.
void F_KeyboardGetNumlock(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardSetNumlock(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Argument 0 is the key code, as in the release and direct-check routines below.
void F_KeyboardKeyPress(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardKeyRelease(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_KeyboardCheckDirect(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Argument 0 is the button kind handed to the input module's check.
void F_MouseCheckButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MouseCheckButtonPressed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MouseCheckButtonReleased(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// In the joystick routines argument 0 picks the device: 2 is the second, and any other number, 0
// included, is the first.
void F_JoystickExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JoystickDirection(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JoystickName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JoystickAxes(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JoystickButtons(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JoystickHasPov(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Argument 1 is the button, from 1 to 32; numbers outside that range give 0.
void F_JoystickCheckButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The six axis routines give about -1 to 1, and 0 when the joystick does not answer.
void F_JoystickXpos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JoystickYpos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JoystickZpos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JoystickRpos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JoystickUpos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JoystickVpos(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Gives degrees from 0 to 360, or -1 when the hat is centred or the joystick does not answer.
void F_JoystickPov(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Blocks the calling script and leaves `result` untouched, as F_MouseWait does.
void F_KeyboardWait(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MouseWait(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes filter and name. A chosen path becomes readable through the whitelist.
void F_GetOpenFilename(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes the same arguments, but the chosen path goes on the write whitelist.
void F_GetSaveFilename(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes filter, name, folder and title, all four required; the save form below matches it.
void F_GetOpenFilenameExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GetSaveFilenameExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
