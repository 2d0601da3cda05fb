// The script-facing audio built-ins, registered in the "Sound.." group.
#pragma once

void Sound_RegisterBuiltins();
