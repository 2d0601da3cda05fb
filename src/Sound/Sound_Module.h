// Registration of the sound modules with the runner: the "SOND", "AUDO" and
// "AGRP" readers (the audio engine's when the options choose it, else the
// legacy system's) and the reset of the sound tables before the chunks.
#pragma once

void Sound_RegisterModule();
