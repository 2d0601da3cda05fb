// obj_main's step event as its ordered stages. Every stage tests its own
// condition; a stage that ends the step answers false and the stages after
// it wait for the next step. The stages live in files by concern: phases and
// keys, steering, the hull, the camera; those not built yet do nothing.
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

} // namespace Game
