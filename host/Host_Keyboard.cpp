#include "Host_Keyboard.h"

#include "Host_VirtualKeys.h"
#include "Host_WindowInternal.h"

#include <SDL.h>

bool Host_QueueKey(int vk, bool down)
{
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    bool numLock;
    if (!SDL_WasInit(SDL_INIT_EVENTS) || !Host_SDLFromKey(vk, &scancode, &keycode, &numLock))
        return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = 0; // the runner's main window
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = keycode;
    // The keypad's digit and cursor keys are told apart by Num Lock.
    Uint16 mod = static_cast<Uint16>(SDL_GetModState());
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_PERIOD)
        mod = numLock ? static_cast<Uint16>(mod | KMOD_NUM) : static_cast<Uint16>(mod & ~KMOD_NUM);
    e.key.keysym.mod = mod;
    // A press types its character after the key-down, as a real key does.
    return SDL_PushEvent(&e) == 1 && (!down || HostKeys_QueueTyped(vk));
}

void Host_SetNumLock(bool on)
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    const SDL_Keymod mod = SDL_GetModState();
    SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
    Host_QueueKey(VK_NUMLOCK, true);
    Host_QueueKey(VK_NUMLOCK, false);
}
