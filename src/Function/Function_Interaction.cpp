/*
 * Answers script calls that ask about or clear keyboard and mouse input, stores splash and media
 * settings, and lets unsupported calls run with a log notice or no effect.
 * InitInteractionFunctions registers one table of names, routines and argument counts, and script
 * calls reach the routines through it, many behind a wrapper that refuses too few arguments. The
 * input routines keep no state here and pass on to the Input functions, while the splash and media
 * routines share the g_splashSettings record. The game header has to be filled in before the
 * initialiser runs, because the caption is taken from it.
 */
#include "Function/Function_Interaction.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Function/Function_Arguments.h"
#include "Function/Function_Input.h"
#include "IO/IO_Window.h"
#include "IO/IO_Keyboard.h"
#include "IO/IO_Main.h"
#include "IO/IO_Mouse.h"
#include "IO/IO_WindowInput.h"
#include "Option/Option_Header.h"

// One record shared by the splash, media and double-click routines. InitInteractionFunctions puts
// it back to its defaults, so settings made before that call are lost.
SplashSettings g_splashSettings;

namespace {

// The three keyboard checks read one table each: 0 asks whether no key is
// set, 1 whether any is, 2 to 255 read the key's entry, anything else is 0.
int32_t CheckKeyTable(int32_t key, int32_t (*entry)(int32_t))
{
    // Keys 0 and 1 are questions about the whole table, so entries 0 and 1 can't be asked for one
    // by one, though the scan below still counts them.
    if (key == 0 || key == 1) {
        bool any = false;
        // The scan stops at the first set entry, as one is enough to settle both questions.
        for (int32_t k = 0; k < KEYBOARD_KEYS && !any; ++k)
            any = entry(k) != 0;
        // With nothing set, any is false: key 0 gives false == false, so 1, and key 1 gives true
        // == false, so 0. With one key set the two answers swap.
        return (key == 1) == any ? 1 : 0;
    }
    // The range test keeps a negative key or one past the table from reaching the entry function.
    // The entry is handed back as it is, not reduced to 0 or 1, so a caller that wants a bool has
    // to compare it with 0.
    return key >= 2 && key < KEYBOARD_KEYS ? entry(key) : 0;
}

// Goes through the same helper as Keyboard_CheckDown, so a script call and compiled code agree on
// the special keys 0 and 1. A change to either meaning belongs in CheckKeyTable.
BUILTIN_ROUTINE(F_KeyboardCheck)
{
    ValueSetReal(result, CheckKeyTable(GetArgInt32(args, 0), Input_KeyDown));
}

// Differs from F_KeyboardCheck only in the table it reads; key 0 here asks whether no key at all
// has its pressed entry set.
BUILTIN_ROUTINE(F_KeyboardCheckPressed)
{
    ValueSetReal(result, CheckKeyTable(GetArgInt32(args, 0), Input_KeyPressed));
}

BUILTIN_ROUTINE(F_KeyboardCheckReleased)
{
    ValueSetReal(result, CheckKeyTable(GetArgInt32(args, 0), Input_KeyReleased));
}

// Both numbers go on unchecked by this routine, and the result is left untouched.
BUILTIN_ROUTINE(F_KeyboardSetMap)
{
    Input_SetKeyMap(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

BUILTIN_ROUTINE(F_KeyboardGetMap)
{
    ValueSetReal(result, Input_GetKeyMap(GetArgInt32(args, 0)));
}

// Takes no argument and resets the whole map at once, not the mapping of one key.
BUILTIN_ROUTINE(F_KeyboardUnsetMap)
{
    Input_ResetKeyMap();
}

BUILTIN_ROUTINE(F_MouseWheelUp)
{
    ValueSetReal(result, Input_MouseWheelUp(0));
}

BUILTIN_ROUTINE(F_MouseWheelDown)
{
    ValueSetReal(result, Input_MouseWheelDown(0));
}

// The clearing routines first take in the window messages waiting now, so
// that a key already on its way is cleared too.
BUILTIN_ROUTINE(F_KeyboardClear)
{
    // The argument is read before the messages are pumped, and the clearing comes last. With the
    // clearing first, a key message still waiting would set the key again straight afterwards.
    const int32_t key = GetArgInt32(args, 0);
    Runner_PumpMessages();
    Input_ClearKey(key);
}

BUILTIN_ROUTINE(F_MouseClear)
{
    const int32_t button = GetArgInt32(args, 0);
    Runner_PumpMessages();
    // Button -1 stands for buttons 1, 2 and 3, which are cleared one after another. Any other
    // number is passed on as a single button.
    if (button == -1) {
        for (int32_t b = 1; b <= 3; ++b)
            Input_ClearMouseButton(b, 0);
    } else {
        Input_ClearMouseButton(button, 0);
    }
}

BUILTIN_ROUTINE(F_IoClear)
{
    // Same order as the two routines above, but for the whole input state instead of one key or
    // button.
    Runner_PumpMessages();
    Input_Clear();
}

BUILTIN_ROUTINE(F_IoHandle)
{
    // Takes in the waiting messages without clearing anything, so a script that loops within one
    // step can see fresh input.
    Runner_PumpMessages();
}

BUILTIN_ROUTINE(F_DeviceMouseDbclickEnable)
{
    g_splashSettings.mouseDoubleClick = GetArgBool(args, 0);
}

BUILTIN_ROUTINE(F_ShowError)
{
    // A null text is replaced by an empty one, so the reporter gets a real string in either case.
    // The second argument is handed on as the reporter's flag.
    const char* text = GetArgString(args, 0);
    Error_ReportRuntime(text != nullptr ? text : "", GetArgBool(args, 1));
}

// The splash and media routines store their settings; nothing is shown.
BUILTIN_ROUTINE(F_SplashSetCaption)
{
    const char* text = GetArgString(args, 0);
    // Assigning a null pointer to a std::string is undefined behaviour, so null has to become an
    // empty text first.
    g_splashSettings.caption = text != nullptr ? text : "";
}

// The member pointer is a template argument, so each flag gets its own plain function that fits in
// the table. F_SplashSetFlag<&SplashSettings::top>, for example, writes only top. A new bool
// setting needs a field and a table row, but no new routine.
template <bool SplashSettings::*setting>
BUILTIN_ROUTINE(F_SplashSetFlag)
{
    g_splashSettings.*setting = GetArgBool(args, 0);
}

// The sizes are stored as given, with no range test, so zero and negative numbers are kept too.
BUILTIN_ROUTINE(F_SplashSetSize)
{
    g_splashSettings.width = GetArgInt32(args, 0);
    g_splashSettings.height = GetArgInt32(args, 1);
}

BUILTIN_ROUTINE(F_SplashSetColour)
{
    g_splashSettings.colour = GetArgInt32(args, 0);
}

BUILTIN_ROUTINE(F_SplashSetScale)
{
    g_splashSettings.scale = GetArgReal(args, 0);
}

// splash_show_video, splash_show_image and splash_show_text read their file
// name and number, show nothing, and clear the input as a shown splash would.
BUILTIN_ROUTINE(F_SplashShow)
{
    GetArgString(args, 0);
    GetArgInt32(args, 1);
    Input_Clear();
}

// show_image, show_video and show_text: the full-screen flag is kept, and its
// inverse as the in-window setting.
BUILTIN_ROUTINE(F_ShowMedia)
{
    GetArgString(args, 0);
    g_splashSettings.showFullscreen = GetArgBool(args, 1);
    // Derived from the line above, so the two flags are always opposite after this call: full
    // screen true leaves showInWindow false.
    g_splashSettings.showInWindow = !g_splashSettings.showFullscreen;
    Input_Clear();
}

// Stores the colour from argument 2, then lets F_ShowMedia read arguments 0 and 1 from the same
// list and clear the input. The table asks for four arguments, so index 2 exists by the time this
// runs.
BUILTIN_ROUTINE(F_ShowText)
{
    g_splashSettings.textColour = GetArgInt32(args, 2);
    F_ShowMedia(result, self, other, argc, args);
}

// Leaves the result as the caller set it up and reads no argument, which lets it serve names with
// different argument counts.
BUILTIN_ROUTINE(F_DoNothing) {}

// The routines kept for compatibility: each writes its notice on the runner
// log, may answer a fixed value, and may clear the input. They read none of
// their arguments.
enum class NoticeResult { None, Zero, One, EmptyText };
// One row of behaviour for F_Notice: what to log, what to answer and whether to clear the input.
// The text carries its own line break, since the output call adds none.
struct Notice {
    const char* text;
    NoticeResult result;
    bool clearsInput;
};
// The rows are found by position, so their order has to match NoticeIndex exactly. Index 2, for
// instance, is SHOW_MESSAGE_EXT and the third row, which answers 1 and clears the input.
constexpr Notice kNotices[] = {
    {"show_info(str) not supported\n", NoticeResult::None, true},
    {"load_info(str) not supported\n", NoticeResult::Zero, false},
    {"show_message_ext(str,but1,but2,but3) not impleneted\n", NoticeResult::One, true},
    {"message_background(back) not impleneted\n", NoticeResult::None, false},
    {"message_button(spr) not impleneted\n", NoticeResult::None, false},
    {"message_text_font(name,size,color,style) not impleneted\n", NoticeResult::None, false},
    {"message_button_font(name,size,color,style) not impleneted\n", NoticeResult::None, false},
    {"message_input_font(name,size,color,style) not impleneted\n", NoticeResult::None, false},
    {"message_alpha(alpha) not impleneted\n", NoticeResult::None, false},
    {"message_mouse_color(col) not impleneted\n", NoticeResult::None, false},
    {"message_input_color(col) not impleneted\n", NoticeResult::None, false},
    {"message_position(x,y) not impleneted\n", NoticeResult::None, false},
    {"message_size(w,h)not impleneted\n", NoticeResult::None, false},
    {"message_caption(show,str) not impleneted\n", NoticeResult::None, false},
    {"show_menu(str,default) not implemented.\n", NoticeResult::Zero, true},
    {"show_menu_pos(X,Y,str,default) not implemented.\n", NoticeResult::Zero, true},
    {"get_color(def) is not implemented\n", NoticeResult::Zero, true},
    {"get_directory(dname) not implemented.\n", NoticeResult::EmptyText, true},
    {"get_directory_alt(capt,root) not implemented.\n", NoticeResult::EmptyText, true},
};
// NOTICE_COUNT has to stay last: as the values count up from 0, it equals the number of names
// before it, here 19.
enum NoticeIndex {
    SHOW_INFO, LOAD_INFO, SHOW_MESSAGE_EXT, MESSAGE_BACKGROUND, MESSAGE_BUTTON, MESSAGE_TEXT_FONT,
    MESSAGE_BUTTON_FONT, MESSAGE_INPUT_FONT, MESSAGE_ALPHA, MESSAGE_MOUSE_COLOR, MESSAGE_INPUT_COLOR,
    MESSAGE_POSITION, MESSAGE_SIZE, MESSAGE_CAPTION, SHOW_MENU, SHOW_MENU_POS, GET_COLOR, GET_DIRECTORY,
    GET_DIRECTORY_ALT, NOTICE_COUNT
};
// Stops the build when a row or a name is added on one side only. It compares counts, not order,
// so two swapped rows would still compile and give each routine the other's notice.
static_assert(NOTICE_COUNT == sizeof kNotices / sizeof kNotices[0]);

// The index is fixed at compile time, so every notice becomes a separate function with the
// ordinary routine signature. These rows are registered without the Reads wrapper, which is fine
// because no argument is touched.
template <NoticeIndex index>
BUILTIN_ROUTINE(F_Notice)
{
    const Notice& notice = kNotices[index];
    // The notice is passed as data for %s, so a percent sign in a text would be printed and not
    // taken as a format.
    g_runnerConsole->Output("%s", notice.text);
    switch (notice.result) {
    // None leaves the result as it was on entry, which is not the same as answering 0.
    case NoticeResult::None:
        break;
    case NoticeResult::Zero:
        ValueSetReal(result, 0);
        break;
    case NoticeResult::One:
        ValueSetReal(result, 1);
        break;
    case NoticeResult::EmptyText:
        ValueSetString(result, "");
        break;
    }
    if (notice.clearsInput) Input_Clear();
}

// A routine that reads `n` arguments, refused when called with fewer.
template <TRoutine routine, int n>
constexpr TRoutine Reads = Builtin_ReadsAtLeast<routine, n>;

// In the group's fixed order, which gives each routine its index in the
// built-in table.
const BuiltinTableEntry kInteractionBuiltins[] = {
    {"splash_set_caption", Reads<F_SplashSetCaption, 1>, 1, true},
    {"splash_set_fullscreen", Reads<F_SplashSetFlag<&SplashSettings::fullscreen>, 1>, 1, true},
    {"splash_set_border", Reads<F_SplashSetFlag<&SplashSettings::border>, 1>, 1, true},
    {"splash_set_size", Reads<F_SplashSetSize, 2>, 2, true},
    {"splash_set_adapt", Reads<F_SplashSetFlag<&SplashSettings::adapt>, 1>, 1, true},
    {"splash_set_top", Reads<F_SplashSetFlag<&SplashSettings::top>, 1>, 1, true},
    {"splash_set_color", Reads<F_SplashSetColour, 1>, 1, true},
    {"splash_set_main", Reads<F_SplashSetFlag<&SplashSettings::main>, 1>, 1, true},
    {"splash_set_scale", Reads<F_SplashSetScale, 1>, 1, true},
    {"splash_set_cursor", Reads<F_SplashSetFlag<&SplashSettings::cursor>, 1>, 1, true},
    {"splash_set_interrupt", Reads<F_SplashSetFlag<&SplashSettings::interrupt>, 1>, 1, true},
    {"splash_set_stop_key", Reads<F_SplashSetFlag<&SplashSettings::stopKey>, 1>, 1, true},
    {"splash_set_stop_mouse", Reads<F_SplashSetFlag<&SplashSettings::stopMouse>, 1>, 1, true},
    {"splash_show_video", Reads<F_SplashShow, 2>, 2, true},
    {"splash_show_image", Reads<F_SplashShow, 2>, 2, true},
    {"splash_show_text", Reads<F_SplashShow, 2>, 2, true},
    {"show_image", Reads<F_ShowMedia, 3>, 3, true},
    {"show_video", Reads<F_ShowMedia, 3>, 3, true},
    {"show_text", Reads<F_ShowText, 4>, 4, true},
    {"show_message", Reads<F_ShowMessage, 1>, 1, false},
    {"show_question", Reads<F_ShowQuestion, 1>, 1, false},
    {"show_message_async", Reads<F_ShowMessageAsync, 1>, 1, false},
    {"show_question_async", Reads<F_ShowQuestionAsync, 1>, 1, false},
    {"show_error", Reads<F_ShowError, 2>, 2, false},
    {"show_info", F_Notice<SHOW_INFO>, 0, false},
    {"load_info", F_Notice<LOAD_INFO>, 1, false},
    {"highscore_show", Reads<F_HighscoreShow, 1>, 1, false},
    {"highscore_set_background", Reads<F_HighscoreSetBackground, 1>, 1, false},
    {"highscore_set_border", Reads<F_HighscoreSetBorder, 1>, 1, false},
    {"highscore_set_font", Reads<F_HighscoreSetFont, 2>, 3, false},
    {"highscore_set_strings", Reads<F_HighscoreSetStrings, 3>, 3, false},
    {"highscore_set_colors", Reads<F_HighscoreSetColors, 3>, 3, false},
    {"highscore_show_ext", Reads<F_HighscoreShowExt, 7>, 7, false},
    {"highscore_clear", F_HighscoreClear, 0, false},
    {"highscore_add", Reads<F_HighscoreAdd, 2>, 2, false},
    {"highscore_add_current", F_HighscoreAddCurrent, 0, false},
    {"highscore_value", Reads<F_HighscoreValue, 1>, 1, false},
    {"highscore_name", Reads<F_HighscoreName, 1>, 1, false},
    {"draw_highscore", Reads<F_DrawHighscore, 4>, 4, false},
    {"show_message_ext", F_Notice<SHOW_MESSAGE_EXT>, 4, false},
    {"message_background", F_Notice<MESSAGE_BACKGROUND>, 1, false},
    {"message_button", F_Notice<MESSAGE_BUTTON>, 1, false},
    {"message_alpha", F_Notice<MESSAGE_ALPHA>, 1, false},
    {"message_text_font", F_Notice<MESSAGE_TEXT_FONT>, 4, false},
    {"message_button_font", F_Notice<MESSAGE_BUTTON_FONT>, 4, false},
    {"message_input_font", F_Notice<MESSAGE_INPUT_FONT>, 4, false},
    {"message_mouse_color", F_Notice<MESSAGE_MOUSE_COLOR>, 1, false},
    {"message_input_color", F_Notice<MESSAGE_INPUT_COLOR>, 1, false},
    {"message_position", F_Notice<MESSAGE_POSITION>, 2, false},
    {"message_size", F_Notice<MESSAGE_SIZE>, 2, false},
    {"message_caption", F_Notice<MESSAGE_CAPTION>, 2, false},
    {"show_menu", F_Notice<SHOW_MENU>, 2, false},
    {"show_menu_pos", F_Notice<SHOW_MENU_POS>, 4, false},
    {"get_integer", Reads<F_GetInteger, 2>, 2, false},
    {"get_integer_async", Reads<F_GetStringAsync, 2>, 2, false},
    {"get_string", Reads<F_GetString, 2>, 2, false},
    {"get_string_async", Reads<F_GetStringAsync, 2>, 2, false},
    {"get_login_async", Reads<F_GetLoginAsync, 2>, 2, false},
    {"get_color", F_Notice<GET_COLOR>, 1, false},
    {"get_open_filename", F_GetOpenFilename, 2, false},
    {"get_save_filename", F_GetSaveFilename, 2, false},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4, false},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4, false},
    {"get_directory", F_Notice<GET_DIRECTORY>, 1, false},
    {"get_directory_alt", F_Notice<GET_DIRECTORY_ALT>, 2, false},
    {"keyboard_get_numlock", F_KeyboardGetNumlock, 0, false},
    {"keyboard_set_numlock", F_KeyboardSetNumlock, 1, false},
    {"keyboard_key_press", F_KeyboardKeyPress, 1, false},
    {"keyboard_key_release", F_KeyboardKeyRelease, 1, false},
    {"keyboard_set_map", Reads<F_KeyboardSetMap, 2>, 2, false},
    {"keyboard_get_map", Reads<F_KeyboardGetMap, 1>, 1, false},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0, false},
    {"keyboard_check", Reads<F_KeyboardCheck, 1>, 1, false},
    {"keyboard_check_pressed", Reads<F_KeyboardCheckPressed, 1>, 1, false},
    {"keyboard_check_released", Reads<F_KeyboardCheckReleased, 1>, 1, false},
    {"keyboard_check_direct", F_KeyboardCheckDirect, 1, false},
    {"mouse_check_button", F_MouseCheckButton, 1, false},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1, false},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1, false},
    {"mouse_wheel_up", F_MouseWheelUp, 0, false},
    {"mouse_wheel_down", F_MouseWheelDown, 0, false},
    {"joystick_exists", F_JoystickExists, 1, false},
    {"joystick_direction", F_JoystickDirection, 1, false},
    {"joystick_name", F_JoystickName, 1, false},
    {"joystick_axes", F_JoystickAxes, 1, false},
    {"joystick_buttons", F_JoystickButtons, 1, false},
    {"joystick_has_pov", F_JoystickHasPov, 1, false},
    {"joystick_check_button", F_JoystickCheckButton, 2, false},
    {"joystick_xpos", F_JoystickXpos, 1, false},
    {"joystick_ypos", F_JoystickYpos, 1, false},
    {"joystick_zpos", F_JoystickZpos, 1, false},
    {"joystick_rpos", F_JoystickRpos, 1, false},
    {"joystick_upos", F_JoystickUpos, 1, false},
    {"joystick_vpos", F_JoystickVpos, 1, false},
    {"joystick_pov", F_JoystickPov, 1, false},
    {"keyboard_clear", Reads<F_KeyboardClear, 1>, 1, false},
    {"mouse_clear", Reads<F_MouseClear, 1>, 1, false},
    {"io_clear", F_IoClear, 0, false},
    {"io_handle", F_IoHandle, 0, false},
    {"device_mouse_dbclick_enable", Reads<F_DeviceMouseDbclickEnable, 1>, 1, false},
    {"keyboard_wait", F_KeyboardWait, 0, false},
    {"mouse_wait", F_MouseWait, 0, false},
    {"browser_input_capture", F_DoNothing, 1, false},
    {"gpio_set", F_DoNothing, 2, false},
    {"gpio_clear", F_DoNothing, 1, false},
    {"gpio_get", F_DoNothing, 1, false},
    {"gpio_set_mode", F_DoNothing, 2, false},
    {"F_GPIO_Set_Function", F_DoNothing, 2, false},
};

} // namespace

// Has to run after the game header is loaded, or the dialogs get the default caption in place of
// the game's name.
void InitInteractionFunctions()
{
    g_windowState.caption = g_GameHeader.displayName.empty() ? WINDOW_DEFAULT_CAPTION : g_GameHeader.displayName;
    // Assigning a fresh record restores every default, such as scale 1.0 and border true, so a new
    // field needs nothing more than its initialiser.
    g_splashSettings = SplashSettings{};
    // Each routine's index follows from its row, so a row inserted in the middle would shift the
    // index of the rows after it.
    Builtin_RegisterTable(kInteractionBuiltins);
}

// Takes a plain number, so compiled code skips the argument list and the count test of the script
// routine.
bool Keyboard_CheckDown(int32_t key)
{
    // The comparison turns a raw table entry into a bool. A key outside the table gives 0 and so
    // reads as not held.
    return CheckKeyTable(key, Input_KeyDown) != 0;
}
