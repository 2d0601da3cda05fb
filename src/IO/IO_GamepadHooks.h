// Game-pad entry points of the input update and the game restart. Their
// bodies are empty until the game-pad layer lands; its owner moves them
// beside the rest of the game-pad code and removes this file.
#pragma once

// Polls the pads once per step (after the keyboard and mouse snapshot).
void Gamepad_Update();
// Posts "gamepad discovered" for every connected pad (game restart).
void Gamepad_AnnounceConnected();
