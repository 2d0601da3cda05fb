/*
 * Guards SDL's clipboard calls so that they run only once the video subsystem is initialised.
 */
#include "Host_Clipboard.h"

#include <SDL.h>

bool Host_ClipboardHasText()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_HasClipboardText() == SDL_TRUE;
}

std::string Host_ClipboardGetText()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return {};
    char* text = SDL_GetClipboardText();
    std::string copy = text != nullptr ? text : "";
    // SDL allocated this text, so SDL must free it after the copy.
    SDL_free(text);
    return copy;
}

void Host_ClipboardSetText(const char* utf8)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_SetClipboardText(utf8 != nullptr ? utf8 : "");
}
