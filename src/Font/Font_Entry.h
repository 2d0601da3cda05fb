// Entry point of the text drawing that the game's end calls. The body is
// empty until the font module fills it.
#pragma once

// The text-drawing state back to its defaults.
void TextDrawing_Reset();

// The fonts' textures once the graphics device is up.
void Font_InitTextures();
