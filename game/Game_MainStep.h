// obj_main's step event as its ordered stages. Every stage tests its own
// condition; a stage that ends the step answers false and the stages after
// it wait for the next step. The stages live in files by concern: phases and
// keys, steering, the hull, the camera, the scenery, the missiles, the rocks
// and the particles.
#pragma once

#include "Game_Code.h"

namespace Game {

// The locals the step sets at its start, every step.
struct StepLocals {
    double turn_step = 8;        // degrees the gun turns per step
    double blast_cells = 4;      // radius in cells of a missile blast
    double boom_pick = 0;        // which of the three explosion sounds plays
    double rock_blast_cells = 8; // radius in cells of an explosive rock's blast
    double thrust_h = 3;         // thruster target speeds, 5 while Shift is held
    double thrust_v = 3;
};

using Stage = bool (*)(CInstance* self, CInstance* other, StepLocals& locals);

// Called with each stage's number just before the stage runs; tests install
// it to follow the order, the game leaves it empty.
struct StepTrace {
    void (*stage)(int32_t number) = nullptr;
};
extern StepTrace g_stepTrace;

// The phase flags as the stages test them.
inline bool IsSet(CInstance* self, int32_t flag) { return Equal(SelfReal(self, flag), 1); }
inline bool IsClear(CInstance* self, int32_t flag) { return Equal(SelfReal(self, flag), 0); }
inline bool PlayMode(CInstance* self) { return IsClear(self, slot::intro); }
inline bool InShaft(CInstance* self) { return IsClear(self, slot::above); }
inline bool Alive(CInstance* self) { return IsClear(self, slot::ded); }

// Alarm n of self.
inline void SetAlarm(CInstance* self, int32_t n, double steps) { SetBuiltin(self, var::alarm, steps, n); }

// Phases and keys.
bool TutorialSkip(CInstance* self, CInstance* other, StepLocals& locals);       // 1
bool EscapeKey(CInstance* self, CInstance* other, StepLocals& locals);          // 10
bool Retry(CInstance* self, CInstance* other, StepLocals& locals);              // 12
bool BackToTitle(CInstance* self, CInstance* other, StepLocals& locals);        // 20
bool SelfDestruction(CInstance* self, CInstance* other, StepLocals& locals);    // 21
bool HelicopterApproach(CInstance* self, CInstance* other, StepLocals& locals); // 22
bool Countdown(CInstance* self, CInstance* other, StepLocals& locals);          // 23
bool Dive(CInstance* self, CInstance* other, StepLocals& locals);               // 28
bool ArrivalAtBottom(CInstance* self, CInstance* other, StepLocals& locals);    // 30
// Leaving the shaft at the top with the escape set: the run is won and the
// room restarts into the win scene.
void LeaveShaftWon(CInstance* self, CInstance* other);

// Steering, motion and firing.
bool HoldDuringCodeEntry(CInstance* self, CInstance* other, StepLocals& locals); // 4
bool SideLimits(CInstance* self, CInstance* other, StepLocals& locals);          // 13
bool GunTurn(CInstance* self, CInstance* other, StepLocals& locals);             // 24
bool Thrust(CInstance* self, CInstance* other, StepLocals& locals);              // 26
bool FallFromHelicopter(CInstance* self, CInstance* other, StepLocals& locals);  // 27
bool Damping(CInstance* self, CInstance* other, StepLocals& locals);             // 29
bool Sinking(CInstance* self, CInstance* other, StepLocals& locals);             // 32
bool EdgesAndMotion(CInstance* self, CInstance* other, StepLocals& locals);      // 34
bool CodeEntryCeiling(CInstance* self, CInstance* other, StepLocals& locals);    // 35
bool FireTimer(CInstance* self, CInstance* other, StepLocals& locals);           // 38
bool Aim(CInstance* self, CInstance* other, StepLocals& locals);                 // 40
bool Fire(CInstance* self, CInstance* other, StepLocals& locals);                // 41

// Terrain contact, hull damage and destruction.
bool TerrainContact(CInstance* self, CInstance* other, StepLocals& locals); // 33
bool HullDrain(CInstance* self, CInstance* other, StepLocals& locals);      // 36
bool Destruction(CInstance* self, CInstance* other, StepLocals& locals);    // 37
bool CheatAndWreck(CInstance* self, CInstance* other, StepLocals& locals);  // 39

// Camera and screen shake.
bool Shake(CInstance* self, CInstance* other, StepLocals& locals);           // 7
bool Tilt(CInstance* self, CInstance* other, StepLocals& locals);            // 16
bool Camera(CInstance* self, CInstance* other, StepLocals& locals);          // 25
bool CodeEntryCamera(CInstance* self, CInstance* other, StepLocals& locals); // 31, with the panel slide

// Scene effects.
bool WinTremor(CInstance* self, CInstance* other, StepLocals& locals);           // 2
bool CloudDrift(CInstance* self, CInstance* other, StepLocals& locals);          // 3
bool BombFall(CInstance* self, CInstance* other, StepLocals& locals);            // 5
bool PanelFrame(CInstance* self, CInstance* other, StepLocals& locals);          // 6
bool HoleFrame(CInstance* self, CInstance* other, StepLocals& locals);           // 8
bool CodePanelFade(CInstance* self, CInstance* other, StepLocals& locals);       // 9
bool FlashAfterCountdown(CInstance* self, CInstance* other, StepLocals& locals); // 11
bool EndBannerFade(CInstance* self, CInstance* other, StepLocals& locals);       // 14
bool Splash(CInstance* self, CInstance* other, StepLocals& locals);              // 15
bool HelicopterFrame(CInstance* self, CInstance* other, StepLocals& locals);     // 17
bool EndBannerSway(CInstance* self, CInstance* other, StepLocals& locals);       // 18
bool SurfaceBubbles(CInstance* self, CInstance* other, StepLocals& locals);      // 19
// The panel eases toward its resting place (second half of stage 31).
void PanelSlide(CInstance* self, CInstance* other);

// Stage 42 and the stages after it, in this order; a missile that bursts
// ends the step.
bool MissileFlight(CInstance* self, CInstance* other, StepLocals& locals);
bool SandCollapse(CInstance* self, CInstance* other, StepLocals& locals);
bool FallingBigRocks(CInstance* self, CInstance* other, StepLocals& locals);
bool FallingExplosiveRocks(CInstance* self, CInstance* other, StepLocals& locals);
bool ParticleUpdate(CInstance* self, CInstance* other, StepLocals& locals);
bool TitleLavaLayers(CInstance* self, CInstance* other, StepLocals& locals);
bool WinDeparture(CInstance* self, CInstance* other, StepLocals& locals);

// An explosive rock blows up: it empties a disk of 8 cells, hurts and pushes
// a ship within 144 pixels, shakes the screen and leaves its lists. A rock a
// missile set off is always heard; one that landed only within 640 pixels
// of the ship.
enum class Detonation { ByMissile, ByLanding };
void Detonate(CInstance* self, CInstance* other, const StepLocals& locals, double rock, Detonation cause);

// A blast at (x, y) within `reach` pixels of the ship: damage `base` less
// the distance (plus the difficulty's extra), and a push toward the blast
// of at most 1 pixel a step, the closer the stronger.
void BlastHitsShip(CInstance* self, CInstance* other, double x, double y, double reach, double base);

} // namespace Game
