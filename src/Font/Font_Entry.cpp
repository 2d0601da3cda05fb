/*
 * Both functions have empty bodies, so calling them changes nothing.
 */
#include "Font/Font_Entry.h"

void TextDrawing_Reset() {}

void Font_InitTextures() {}
