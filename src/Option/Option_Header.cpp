/*
 * Gives the header and its switches their values before start-up.
 */
#include "Option/Option_Header.h"

GameHeader g_GameHeader;
int32_t g_FormatLevel = 800;
bool g_NewBehaviour = false;
bool g_NewCodeFormat = false;
bool g_ScriptObjectsOn = false;
bool g_SteamOn = false;
