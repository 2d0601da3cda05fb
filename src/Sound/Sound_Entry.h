// Entry points of the audio module that the frame and the game's end call.
// The bodies are empty until the audio module fills them.
#pragma once

// The older sound system's tick, once per frame before the step.
void SoundTick();
// Stops every playing sound of the audio engine.
void Audio_StopAll(bool all);

// Prepares the sounds of a loaded game; false stops the start.
bool Sound_Prepare();
// Prepares the audio engine's groups and buffers of a loaded game.
void Audio_Prepare();
