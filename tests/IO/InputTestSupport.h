// The main window on the offscreen video driver with SDL events pushed as the
// keyboard and the mouse would send them, and steps of the input update.
#pragma once

#include "Graphics_API/GraphicsTestWindow.h"
#include "Host_VirtualKeys.h"
#include "IO/IO_GameInput.h"
#include "IO/IO_Keyboard.h"
#include "IO/IO_Main.h"
#include "IO/IO_Mouse.h"

#include <SDL.h>

#include <string>

class InputTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(Window_Create(320, 240));
        Input_Init();
        // The program's first snapshot carries the game side over to the
        // window side; the tests start after it.
        Input_Update();
    }
    void TearDown() override
    {
        Input_End();
        // The game side as at program start: a test may have written any
        // device's state (a record played back, a frame decoded).
        g_gameInput = GameInputState{};
        GraphicsTest::TearDown();
    }

public:
    static uint32_t WindowId() { return SDL_GetWindowID(Host_SDLWindow(g_windowState.handle)); }

    static void Key(SDL_Scancode scancode, bool down, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = WindowId();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        SDL_PushEvent(&e);
    }
    static void Text(const std::string& utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = WindowId();
        SDL_strlcpy(e.text.text, utf8.c_str(), sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    static void Button(Uint8 button, bool down, int x = 0, int y = 0)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = WindowId();
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    static void Move(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = WindowId();
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    static void Wheel(int steps)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = WindowId();
        e.wheel.y = steps;
        SDL_PushEvent(&e);
    }
    // The events queued so far reach the window procedure, then one step's
    // input update runs.
    static void Step()
    {
        Host_PumpMessages();
        Input_Update();
    }
};
