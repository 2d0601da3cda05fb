/*
 * Shows a modal SDL box again and again until it gets an answer. Each pass rebuilds the buttons
 * and text from the current state; Copy and Clear do their work and go round again, while Abort,
 * Ignore or closing the box ends the loop.
 */
#include "Host_ErrorDialog.h"

#include "Host_Folders.h"
#include "Host_Process.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace {

enum ErrorDialogButton { BUTTON_IGNORE = 0, BUTTON_ABORT = 1, BUTTON_COPY = 1063, BUTTON_CLEAR = 1064 };

} // namespace

int Host_ShowErrorDialog(const char* text, bool allowIgnore)
{
    if (!Host_DisplayAvailable()) return -1;
    HostDialogChildren tiedToUs;
    std::string kept = text != nullptr ? text : "";
    bool cleared = false;
    for (;;) {
        Uint32 abortFlags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Without an Ignore button, Escape has to mean Abort, matching the answer for a closed
        // box.
        if (!allowIgnore) abortFlags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        std::vector<SDL_MessageBoxButtonData> buttons;
        buttons.push_back({abortFlags, BUTTON_ABORT, "Abort"});
        if (allowIgnore) buttons.push_back({SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, BUTTON_IGNORE, "Ignore"});
        buttons.push_back({0, BUTTON_COPY, "Copy"});
        buttons.push_back({0, BUTTON_CLEAR, "Clear"});
        // The box only points into buttons and kept, so both must outlive the SDL call.
        const SDL_MessageBoxData box = {SDL_MESSAGEBOX_ERROR,      nullptr,
                                        "Code Error",              cleared ? " " : kept.c_str(),
                                        int(buttons.size()),       buttons.data(),
                                        nullptr};
        int pressed = -1;
        if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
        switch (pressed) {
        case BUTTON_COPY:
            // After Clear the clipboard is left alone, so text copied earlier stays there.
            if (!cleared) SDL_SetClipboardText(kept.c_str());
            break;
        case BUTTON_CLEAR:
            cleared = true;
            break;
        case BUTTON_IGNORE:
            return 0;
        case BUTTON_ABORT:
            return 1;
        default: // closed without a button: the escape answer
            return allowIgnore ? 0 : 1;
        }
    }
}
