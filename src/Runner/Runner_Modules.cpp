// The modules that fill the runner's registries: each landing module adds
// its registration call here (chunk readers, table resets, built-in groups).
#include "Extension/Extension_Main.h"
#include "Function/Function_3D.h"
#include "Function/Function_Action.h"
#include "Function/Function_Buffer.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_File.h"
#include "Function/Function_Gamepad.h"
#include "Function/Function_Graphics.h"
#include "Function/Function_Interaction.h"
#include "Function/Function_Math.h"
#include "Function/Function_Misc.h"
#include "Function/Function_Network.h"
#include "Function/Function_Particle.h"
#include "Function/Function_Physics.h"
#include "Function/Function_PlatformServices.h"
#include "Function/Function_Resource.h"
#include "Function/Function_Runner.h"
#include "Function/Function_Shader.h"
#include "Function/Function_Steam.h"
#include "Function/Function_Sound.h"
#include "Graphics/Graphics_Module.h"
#include "Graphics_API/Graphics_Shader.h"
#include "IAP/IAP_Main.h"
#include "IO/IO_Main.h"
#include "Javascript/JS_Hooks.h"
#include "Motion/Motion_Instance.h"
#include "Networking/Networking_Main.h"
#include "Path/Path_Main.h"
#include "Physics/Physics_Main.h"
#include "PlatformServices/PlatformServices_Main.h"
#include "Run/Run_Module.h"
#include "Run/Run_Score.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Startup.h"
#include "Runner/Runner_State.h"
#include "Script/Script_Main.h"
#include "Sound/Sound_Module.h"
#include "Steam/Steam_Main.h"
#include "Support/Support_ChunkRegistry.h"
#include "Variable/Variable_Global.h"

// Two kinds of line stand here: a direct call, by which a module or its hooks are set up at once,
// and Runner_RegisterBuiltinGroup, which is handed a group and a function for that group. The
// order of the lines is part of the work, as the remarks between them show, so a new module's line
// belongs after the modules it builds on and before those that build on it.
void Runner_RegisterModules()
{
    // Comes before the first registration: clearing at a later point would drop what the lines
    // above it had added.
    Runner_ClearRegistries();
    DataFile_RegisterOwnReaders();
    Script_RegisterReaders();
    Instances_RegisterModule();
    Motion_InstallHooks();
    Path_RegisterModule();
    // Before the built-in variables, whose last ones are the platform's.
    PlatformServices_RegisterModule();
    IAP_InstallHooks();
    Steam_InstallHooks();
    // These two pointers lead from the platform services back into the runner, for a change of
    // game and for the debug checks. They are assigned after PlatformServices_RegisterModule, so
    // they stand over whatever that call leaves in the two fields.
    g_platformServiceHooks.requestGameChange = Runner_RequestGameChange;
    g_platformServiceHooks.setDebugChecks = Runner_SetDebugChecks;
    Physics_RegisterModule();
    Extension_RegisterModule();
    BuiltinVariables_Init();
    // The function is passed by name, without parentheses: this line hands over a pointer and does
    // not itself run Runner_RegisterBuiltins. The same holds for the other group lines below.
    Runner_RegisterBuiltinGroup(BuiltinGroup::Game, Runner_RegisterBuiltins);
    IO_RegisterModule();
    Drawing_RegisterModule();
    Runner_RegisterBuiltinGroup(BuiltinGroup::HighScore, HighScore_LoadFile);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Math, InitMathFunctions);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Graphic, Graphics_RegisterBuiltins);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Action, Action_RegisterBuiltins);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Resource, Resource_RegisterBuiltins);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Interaction, InitInteractionFunctions);
    Runner_RegisterBuiltinGroup(BuiltinGroup::ThreeD, ThreeD_RegisterBuiltins);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Particle, Particle_RegisterBuiltins);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Misc, Misc_RegisterBuiltins);
    Sound_RegisterModule();
    Runner_RegisterBuiltinGroup(BuiltinGroup::DS, DS_RegisterBuiltins);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Physics, Physics_RegisterBuiltins);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Buffers, Buffer_RegisterBuiltins);
    Runner_RegisterBuiltinGroup(BuiltinGroup::File, FileFunctions_Register);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Sound, Sound_RegisterBuiltins);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Gamepad, Gamepad_RegisterBuiltins);
    Network_InstallHooks();
    Runner_RegisterBuiltinGroup(BuiltinGroup::Networking, Network_Init);
    Shader_RegisterModule();
    // The second function given for the Buffers group, after Buffer_RegisterBuiltins. A group can
    // be named on several lines, each bringing a further function.
    Runner_RegisterBuiltinGroup(BuiltinGroup::Buffers, VertexBuffer_RegisterBuiltins);
    // Shaders is named on four lines: shaders, vertex formats, Steam and the push functions, in
    // that order. Moving one of them changes what is already registered when Steam starts.
    Runner_RegisterBuiltinGroup(BuiltinGroup::Shaders, Shader_RegisterBuiltins);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Shaders, VertexFormat_RegisterBuiltins);
    // Steam starts while its names are registered, after the vertex formats;
    // the local notifications come just before the platform services' group,
    // the app-tile stubs right after the services.
    Runner_RegisterBuiltinGroup(BuiltinGroup::Shaders, InitSteamFunctions);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Shaders, InitPushFunctions);
    // Kiwa takes three functions, this one first; the two that follow keep their place behind it.
    Runner_RegisterBuiltinGroup(BuiltinGroup::Kiwa, InitKiwaFunctions);
    Runner_RegisterBuiltinGroup(BuiltinGroup::Kiwa, InitWin8Functions);
    // The object runtime's hooks, whatever the data file's script-object flag.
    Runner_RegisterBuiltinGroup(BuiltinGroup::Kiwa, Javascript_RegisterModule);
}
