// The physics layer's assertion hook. Box2D aborts the program on a failed
// internal assertion, so every call that could trip one is checked first
// here: the check goes to the hook with the text of the asserted expression,
// and a failed check skips the library call instead of reaching it.
#pragma once

using PhysicsAssertHook = void (*)(bool condition, const wchar_t* expression);

// Passes the check to the hook (nothing by default) and answers `condition`.
bool Physics_Check(bool condition, const wchar_t* expression);
// Replaces the hook; null restores the default, which does nothing.
void Physics_SetAssertHook(PhysicsAssertHook hook);
// Debug mode: a failed check is reported as a non-fatal runtime error with
// the expression's text, and the game goes on.
void Physics_InstallAssertHandler();
