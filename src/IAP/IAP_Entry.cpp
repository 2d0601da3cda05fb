/*
 * Defines parameterless service calls with empty bodies, so calling them changes nothing.
 */
#include "IAP/IAP_Entry.h"

void IAP_ProcessEvents() {}

void PlatformServices_Step() {}

void PlatformServices_ProcessNotifications() {}

void ScriptCallbacks_Process() {}
