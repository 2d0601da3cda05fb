// The platform-service built-ins: the machine's and the desktop's services a
// game asks for (virtual keys, URLs, system and display queries, the GUI
// size, the device mouse, pause and focus, base64 and digests, the player
// launch), the fixed answers of the services this platform lacks, and the
// constants and read-only variables that go with them.
#pragma once

#include "Code/Code_Function.h"

#include <cstdint>

// The platform services' registration ("Kiwa.." group): the routines with
// their older names beside the current ones, then the stubs of services this
// platform lacks and of other platforms.
void InitKiwaFunctions();
// The local-notification stubs, registered just before the "Kiwa.." group.
void InitPushFunctions();
// The app-tile and charm stubs, registered right after InitKiwaFunctions.
void InitWin8Functions();
// Installs the platform constants and the platform variables into their
// tables' hooks (module registration).
void PlatformServices_RegisterModule();

// The platform's constants (os_*, device_*, browser_*, ...), in their order.
void PlatformServices_AddConstants();
// os_type, os_device, os_version, os_browser, browser_width, browser_height.
void PlatformServices_RegisterVariables();

// The groups of routines defined beside the registry.
// Achievements, leaderboards, cloud saves and the older social network's
// names (Function_Achievements.cpp).
void Achievements_RegisterBuiltins();

// Virtual keys, device mouse, display and GUI, application surface, pause
// and focus (Function_PlatformDevice.cpp).
BUILTIN_ROUTINE(F_VirtualKeyAdd);
BUILTIN_ROUTINE(F_VirtualKeyDelete);
BUILTIN_ROUTINE(F_VirtualKeyShow);
BUILTIN_ROUTINE(F_VirtualKeyHide);
BUILTIN_ROUTINE(F_DeviceMouseCheckButton);
BUILTIN_ROUTINE(F_DeviceMouseCheckButtonPressed);
BUILTIN_ROUTINE(F_DeviceMouseCheckButtonReleased);
BUILTIN_ROUTINE(F_DeviceMouseX);
BUILTIN_ROUTINE(F_DeviceMouseY);
BUILTIN_ROUTINE(F_DeviceMouseRawX);
BUILTIN_ROUTINE(F_DeviceMouseRawY);
BUILTIN_ROUTINE(F_DeviceMouseXToGui);
BUILTIN_ROUTINE(F_DeviceMouseYToGui);
BUILTIN_ROUTINE(F_DeviceGetTilt);
BUILTIN_ROUTINE(F_DeviceIsKeypadOpen);
BUILTIN_ROUTINE(F_DisplayGetDpiX);
BUILTIN_ROUTINE(F_DisplayGetDpiY);
BUILTIN_ROUTINE(F_DisplaySetGuiSize);
BUILTIN_ROUTINE(F_DisplayGetGuiWidth);
BUILTIN_ROUTINE(F_DisplayGetGuiHeight);
BUILTIN_ROUTINE(F_DisplaySetGuiMaximise);
BUILTIN_ROUTINE(F_ApplicationSurfaceDrawEnable);
BUILTIN_ROUTINE(F_ApplicationSurfaceEnable);
BUILTIN_ROUTINE(F_ApplicationSurfaceIsEnabled);
BUILTIN_ROUTINE(F_ApplicationGetPosition);
BUILTIN_ROUTINE(F_ReleaseMode);
BUILTIN_ROUTINE(F_OsIsPaused);
BUILTIN_ROUTINE(F_WindowHasFocus);

// System queries and the player launch (Function_PlatformSystem.cpp).
BUILTIN_ROUTINE(F_GetTimer);
BUILTIN_ROUTINE(F_GetPlatform);
BUILTIN_ROUTINE(F_GetDevice);
BUILTIN_ROUTINE(F_GetCPUDetails);
BUILTIN_ROUTINE(F_OsGetConfig);
BUILTIN_ROUTINE(F_OsGetInfo);
BUILTIN_ROUTINE(F_OsGetLanguage);
BUILTIN_ROUTINE(F_OsGetRegion);
BUILTIN_ROUTINE(F_CodeIsCompiled);
BUILTIN_ROUTINE(F_OsIsNetworkConnected);
BUILTIN_ROUTINE(F_PlayerRun);
BUILTIN_ROUTINE(F_PlayerRestarted);
BUILTIN_ROUTINE(F_PlayerLaunchArgs);

// Base64 and digests (Function_Digest.cpp).
BUILTIN_ROUTINE(F_Base64Encode);
BUILTIN_ROUTINE(F_Base64Decode);
BUILTIN_ROUTINE(F_Md5StringUnicode);
BUILTIN_ROUTINE(F_Md5StringUtf8);
BUILTIN_ROUTINE(F_Md5File);
BUILTIN_ROUTINE(F_Sha1StringUnicode);
BUILTIN_ROUTINE(F_Sha1StringUtf8);
BUILTIN_ROUTINE(F_Sha1File);
