#include "Game_MainStep.h"
#include "Game_Routines.h"

namespace Game {

StepTrace g_stepTrace;

namespace {

// Missile flight and everything after it, in order.
constexpr Stage LATER_STAGES[] = {
    MissileFlight, SandCollapse, FallingBigRocks, FallingExplosiveRocks, ParticleUpdate, TitleLavaLayers, WinDeparture,
};

bool MissilesAndLater(CInstance* self, CInstance* other, StepLocals& locals)
{
    for (Stage stage : LATER_STAGES)
        if (!stage(self, other, locals)) return false;
    return true;
}

struct NumberedStage {
    int32_t number;
    Stage run;
};

// The step's stages in the order they run.
constexpr NumberedStage STAGES[] = {
    {1, TutorialSkip},         {2, WinTremor},        {3, CloudDrift},          {4, HoldDuringCodeEntry},
    {5, BombFall},             {6, PanelFrame},       {7, Shake},               {8, HoleFrame},
    {9, CodePanelFade},        {10, EscapeKey},       {11, FlashAfterCountdown}, {12, Retry},
    {13, SideLimits},          {14, EndBannerFade},   {15, Splash},             {16, Tilt},
    {17, HelicopterFrame},     {18, EndBannerSway},   {19, SurfaceBubbles},     {20, BackToTitle},
    {21, SelfDestruction},     {22, HelicopterApproach}, {23, Countdown},       {24, GunTurn},
    {25, Camera},              {26, Thrust},          {27, FallFromHelicopter}, {28, Dive},
    {29, Damping},             {30, ArrivalAtBottom}, {31, CodeEntryCamera},    {32, Sinking},
    {33, TerrainContact},      {34, EdgesAndMotion},  {35, CodeEntryCeiling},   {36, HullDrain},
    {37, Destruction},         {38, FireTimer},       {39, CheatAndWreck},      {40, Aim},
    {41, Fire},                {42, MissilesAndLater},
};

} // namespace

// obj_main's step: the run's phases, the scenery, the ship, the hull, the
// camera, the missiles, the rocks and the particles, one stage after the
// other until a stage ends the step.
void lwl_Object_obj_main_Step_0(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_main_Step_0");
    StepLocals locals;
    for (const NumberedStage& stage : STAGES) {
        frame.Line(stage.number);
        if (g_stepTrace.stage != nullptr) g_stepTrace.stage(stage.number);
        if (!stage.run(self, other, locals)) return;
    }
}

} // namespace Game
