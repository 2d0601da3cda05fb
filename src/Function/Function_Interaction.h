// The "Interaction.." group of built-ins: the keyboard map and checks, the
// clearing of keyboard and mouse state, the file-name pickers, the dialogs,
// the high-score table, the splash and media settings, and the routines kept
// only for compatibility, which write a notice or do nothing.
#pragma once

#include "Code/Code_Function.h"

#include <cstdint>
#include <string>

// Sets the window caption that the dialogs take as their title to the game's
// display name (or the default caption), then registers the group's routines
// in their fixed order.
void InitInteractionFunctions();

// keyboard_check for compiled code: true while the key is held; key 0 means
// no key at all, 1 any key.
bool Keyboard_CheckDown(int32_t key);

// The dialog built-ins (Function_Dialog.cpp).
BUILTIN_ROUTINE(F_ShowMessage);
BUILTIN_ROUTINE(F_ShowQuestion);
BUILTIN_ROUTINE(F_ShowMessageAsync);
BUILTIN_ROUTINE(F_ShowQuestionAsync);
BUILTIN_ROUTINE(F_GetString);
BUILTIN_ROUTINE(F_GetInteger);
BUILTIN_ROUTINE(F_GetStringAsync);
BUILTIN_ROUTINE(F_GetLoginAsync);

// The high-score built-ins (Function_HighScore.cpp).
BUILTIN_ROUTINE(F_HighscoreShow);
BUILTIN_ROUTINE(F_HighscoreSetBackground);
BUILTIN_ROUTINE(F_HighscoreSetBorder);
BUILTIN_ROUTINE(F_HighscoreSetFont);
BUILTIN_ROUTINE(F_HighscoreSetStrings);
BUILTIN_ROUTINE(F_HighscoreSetColors);
BUILTIN_ROUTINE(F_HighscoreShowExt);
BUILTIN_ROUTINE(F_HighscoreClear);
BUILTIN_ROUTINE(F_HighscoreAdd);
BUILTIN_ROUTINE(F_HighscoreAddCurrent);
BUILTIN_ROUTINE(F_HighscoreValue);
BUILTIN_ROUTINE(F_HighscoreName);
BUILTIN_ROUTINE(F_DrawHighscore);

// What the splash and media routines store; nothing else in the runner reads it.
struct SplashSettings {
    std::string caption;
    bool fullscreen = false, border = true, adapt = false, top = false, main = false;
    bool cursor = true, interrupt = false, stopKey = false, stopMouse = false;
    int32_t width = 0, height = 0, colour = 0;
    double scale = 1.0;
    bool showFullscreen = false, showInWindow = true; // show_image, show_video, show_text
    int32_t textColour = 0;
    bool mouseDoubleClick = false; // device_mouse_dbclick_enable
};
extern SplashSettings g_splashSettings;
