// The Steam built-ins (steam_*): Steam starts first, then the 82 names are
// registered; while Steam is not running each gives its neutral answer.
#pragma once

void InitSteamFunctions();
