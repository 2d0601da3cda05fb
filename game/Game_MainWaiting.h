// The stages of obj_main's step and the sections of its draw event that are
// not built yet: the scene effects, the missiles and everything after them in
// the step, and the code panel, countdown and banners of the draw. Each keeps
// its place in the order and does nothing; this header goes when they land.
#pragma once

#include "Game_MainStep.h"

namespace Game {

// Scene effects of the step.
inline bool WinTremor(CInstance*, CInstance*, StepLocals&) { return true; }           // 2
inline bool CloudDrift(CInstance*, CInstance*, StepLocals&) { return true; }          // 3
inline bool BombFall(CInstance*, CInstance*, StepLocals&) { return true; }            // 5
inline bool PanelFrame(CInstance*, CInstance*, StepLocals&) { return true; }          // 6
inline bool HoleFrame(CInstance*, CInstance*, StepLocals&) { return true; }           // 8
inline bool CodePanelFade(CInstance*, CInstance*, StepLocals&) { return true; }       // 9
inline bool FlashAfterCountdown(CInstance*, CInstance*, StepLocals&) { return true; } // 11
inline bool EndBannerFade(CInstance*, CInstance*, StepLocals&) { return true; }       // 14
inline bool Splash(CInstance*, CInstance*, StepLocals&) { return true; }              // 15
inline bool HelicopterFrame(CInstance*, CInstance*, StepLocals&) { return true; }     // 17
inline bool EndBannerSway(CInstance*, CInstance*, StepLocals&) { return true; }       // 18
inline bool SurfaceBubbles(CInstance*, CInstance*, StepLocals&) { return true; }      // 19
inline void PanelSlide(CInstance*, CInstance*) {}                                     // second half of 31

// Missile flight and every later stage of the step.
inline bool MissilesAndLater(CInstance*, CInstance*, StepLocals&) { return true; } // 42

// Draw sections 11 to 16: the code panel sprite, code entry and the typed
// digits, the countdown, the end banner, the code instructions, the tutorial
// banner.
inline void DrawCodePanel(CInstance*, CInstance*) {}
inline void DrawCodeEntry(CInstance*, CInstance*) {}
inline void DrawCountdown(CInstance*, CInstance*) {}
inline void DrawEndBanner(CInstance*, CInstance*) {}
inline void DrawCodeInstructions(CInstance*, CInstance*) {}
inline void DrawTutorialBanner(CInstance*, CInstance*) {}

} // namespace Game
