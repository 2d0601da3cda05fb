// Entry points of other modules that the start-up, the main loop and the
// shutdown call. A module whose code is not in place yet has a small
// "<Module>_RunnerHooks.cpp" beside its future code with empty bodies; the
// module's owner replaces that file when the module lands.
#pragma once

#include <cstdint>

// Window, input and graphics device.
bool Window_Create(int32_t width, int32_t height);
void Window_Destroy();
// Drains the window's event queue without waiting; true when a quit arrived.
bool Window_PumpEvents();
void Display_SetMode(int32_t bits, int32_t width, int32_t height, int32_t frequency);
bool GR_D3D_Init(int32_t width, int32_t height, uint32_t infoFlags);
void GR_D3D_Release();
void Start_Frame();
void IO_Init();
void IO_Shutdown();

// Drawing.
void Particle_CreateTextures();
void Background_InitTextures();
void Sprite_InitTextures();
void Font_InitTextures();

// Debugger and interpreter.
void Debug_InitRemoteInterface();
void VM_Init();

// Prepare steps of a loaded game; each answers true when it succeeded.
bool Extension_Prepare();
bool Constant_AddUserAll();
bool Script_Prepare();
bool TimeLine_Prepare();
bool Object_Prepare();
bool Sound_Prepare();
void Audio_Prepare();

// Play: the first call sets the run state and starts the game; one frame;
// the end of the game (room end and game end events, rooms freed).
void Run_Start();
int32_t Run_Frame();
void Game_End();
