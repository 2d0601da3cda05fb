// The interaction built-ins on the runner's own input: keys and buttons go
// through the window procedure and the step's input update, and the
// built-ins read the game side that the update made.
#include "Base/Error.h"
#include "Fixtures/CaptureConsole.h"
#include "Function/GraphicsCall.h"
#include "Function/Function_Interaction.h"
#include "IO/InputTestSupport.h"
#include "Option/Option_Header.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace InteractionTests {

// Drives the built-ins by name on top of the input fixture: Key, Button and Wheel feed the window
// side, and Step carries it over to the tables that the built-ins read. The built-in table, the
// key map, the error state and the console are globals, which TearDown puts back.
class InteractionTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // Empties the table before the group registers, so that the ids start at 0 and match the
        // group's own order.
        Builtin_FreeAll();
        InitInteractionFunctions();
        Error_Init();
        // Error_Init comes first and the dialog is switched off after it, so that a reported error
        // is only recorded and does not wait for someone to close a window.
        g_error.dialogEnabled = false;
        m_saved = g_runnerConsole;
        g_runnerConsole = &m_log;
    }
    void TearDown() override
    {
        // The console pointer has to go back before the fixture is destroyed, since m_log is a
        // member and would leave the global dangling.
        g_runnerConsole = m_saved;
        Error_Init();
        g_error.dialogEnabled = true;
        // A key map left behind would rename keys in later tests.
        Input_ResetKeyMap();
        Builtin_FreeAll();
        InputTest::TearDown();
    }

    // Calls a built-in by name with numbers; the result as the routine left it.
    static Value CallValue(const char* name, const std::vector<double>& numbers = {})
    {
        int id = -1;
        EXPECT_TRUE(Builtin_Find(name, &id)) << name;
        std::vector<Value> args;
        for (double d : numbers) args.push_back(Real(d));
        // Handed over as constructed, so a routine that writes no result leaves it undefined. The
        // tests of the compatibility routines depend on this.
        Value result;
        // The arguments are passed as a pointer to the first one's inner value, which works as an
        // array only while a Value is exactly as large as its v. Without arguments the pointer is
        // null, because args[0] would not exist.
        Builtin_Call(id, result.v, nullptr, nullptr, int(args.size()), args.empty() ? nullptr : &args[0].v);
        return result;
    }
    static double Call(const char* name, const std::vector<double>& numbers = {})
    {
        const Value r = CallValue(name, numbers);
        // NAN is equal to nothing, itself included, so a result that is not a number fails any
        // EXPECT_EQ on it.
        return ValueKind(r.v) == VALUE_REAL ? r.v.val : NAN;
    }

    // The text of the last reported error.
    static std::string LastError() { return g_error.last; }

    CaptureConsole m_log;
    // The console that was in use before the test; not owned here.
    tagIConsole* m_saved = nullptr;
};

// The key codes of the letters are their capital character codes, unlike the scancodes that Key
// takes.
constexpr int VK_A = 65, VK_B = 66;

TEST_F(InteractionTest, TheGroupRegistersItsRoutinesInOrder)
{
    // Name and argument count, in the group's order.
    const std::pair<const char*, int> expected[] = {
        {"splash_set_caption", 1}, {"splash_set_fullscreen", 1}, {"splash_set_border", 1}, {"splash_set_size", 2},
        {"splash_set_adapt", 1}, {"splash_set_top", 1}, {"splash_set_color", 1}, {"splash_set_main", 1},
        {"splash_set_scale", 1}, {"splash_set_cursor", 1}, {"splash_set_interrupt", 1}, {"splash_set_stop_key", 1},
        {"splash_set_stop_mouse", 1}, {"splash_show_video", 2}, {"splash_show_image", 2}, {"splash_show_text", 2},
        {"show_image", 3}, {"show_video", 3}, {"show_text", 4}, {"show_message", 1}, {"show_question", 1},
        {"show_message_async", 1}, {"show_question_async", 1}, {"show_error", 2}, {"show_info", 0},
        {"load_info", 1}, {"highscore_show", 1}, {"highscore_set_background", 1}, {"highscore_set_border", 1},
        {"highscore_set_font", 3}, {"highscore_set_strings", 3}, {"highscore_set_colors", 3},
        {"highscore_show_ext", 7}, {"highscore_clear", 0}, {"highscore_add", 2}, {"highscore_add_current", 0},
        {"highscore_value", 1}, {"highscore_name", 1}, {"draw_highscore", 4}, {"show_message_ext", 4},
        {"message_background", 1}, {"message_button", 1}, {"message_alpha", 1}, {"message_text_font", 4},
        {"message_button_font", 4}, {"message_input_font", 4}, {"message_mouse_color", 1},
        {"message_input_color", 1}, {"message_position", 2}, {"message_size", 2}, {"message_caption", 2},
        {"show_menu", 2}, {"show_menu_pos", 4}, {"get_integer", 2}, {"get_integer_async", 2}, {"get_string", 2},
        {"get_string_async", 2}, {"get_login_async", 2}, {"get_color", 1}, {"get_open_filename", 2},
        {"get_save_filename", 2}, {"get_open_filename_ext", 4}, {"get_save_filename_ext", 4}, {"get_directory", 1},
        {"get_directory_alt", 2}, {"keyboard_get_numlock", 0}, {"keyboard_set_numlock", 1},
        {"keyboard_key_press", 1}, {"keyboard_key_release", 1}, {"keyboard_set_map", 2}, {"keyboard_get_map", 1},
        {"keyboard_unset_map", 0}, {"keyboard_check", 1}, {"keyboard_check_pressed", 1},
        {"keyboard_check_released", 1}, {"keyboard_check_direct", 1}, {"mouse_check_button", 1},
        {"mouse_check_button_pressed", 1}, {"mouse_check_button_released", 1}, {"mouse_wheel_up", 0},
        {"mouse_wheel_down", 0}, {"joystick_exists", 1}, {"joystick_direction", 1}, {"joystick_name", 1},
        {"joystick_axes", 1}, {"joystick_buttons", 1}, {"joystick_has_pov", 1}, {"joystick_check_button", 2},
        {"joystick_xpos", 1}, {"joystick_ypos", 1}, {"joystick_zpos", 1}, {"joystick_rpos", 1},
        {"joystick_upos", 1}, {"joystick_vpos", 1}, {"joystick_pov", 1}, {"keyboard_clear", 1}, {"mouse_clear", 1},
        {"io_clear", 0}, {"io_handle", 0}, {"device_mouse_dbclick_enable", 1}, {"keyboard_wait", 0},
        {"mouse_wait", 0}, {"browser_input_capture", 1}, {"gpio_set", 2}, {"gpio_clear", 1}, {"gpio_get", 1},
        {"gpio_set_mode", 2}, {"F_GPIO_Set_Function", 2},
    };
    // Stops the test here if the list itself is off, since the loop below indexes it up to 107.
    ASSERT_EQ(std::size(expected), 108u);
    // The dialogs' title: the game's display name when the header names one.
    Builtin_FreeAll();
    // The name is read while the group registers, so it must be in the header before the call. It
    // is cleared again so that the second registration below sees none.
    g_GameHeader.displayName = "Deep Drill Squad";
    InitInteractionFunctions();
    EXPECT_STREQ(Window_GetCaption(), "Deep Drill Squad");
    g_GameHeader.displayName.clear();
    ASSERT_EQ(Builtin_Count(), 108);
    for (int i = 0; i < 108; ++i) {
        const char* name = nullptr;
        // No routine in the list has this count, so a value that Builtin_GetInfo failed to fill in
        // cannot pass as correct.
        int count = -2;
        bool flag = false;
        ASSERT_TRUE(Builtin_GetInfo(i, &name, nullptr, &count, &flag));
        EXPECT_STREQ(name, expected[i].first) << i;
        EXPECT_EQ(count, expected[i].second) << name;
        // Index 18 is show_text, the last of them, and index 19 is show_message.
        EXPECT_EQ(flag, i < 19) << name; // the splash and media routines carry flag 1
    }
    // Registers once more from an empty table, so that the title is set again and not merely left
    // over from before.
    Builtin_FreeAll();
    InitInteractionFunctions();
    EXPECT_STREQ(Window_GetCaption(), WINDOW_DEFAULT_CAPTION) << "no display name in the header";
}

TEST_F(InteractionTest, KeyChecksReadTheStepsTables)
{
    // Nothing held: key 0 ("no key") is 1 in every table, key 1 ("any key") 0.
    Step();
    for (const char* check : {"keyboard_check", "keyboard_check_pressed", "keyboard_check_released"}) {
        EXPECT_EQ(Call(check, {0}), 1) << check;
        EXPECT_EQ(Call(check, {1}), 0) << check;
    }

    // The key reaches the tables only with the next Step. After the three steps A has been held
    // since the first, and B has been pressed in the last.
    Key(SDL_SCANCODE_A, true);
    Step();
    Step(); // held, no longer pressed
    Key(SDL_SCANCODE_B, true);
    Step();
    // Key 0 is the opposite of key 1 in each table: with A and B held it is 0 for held and
    // pressed, but 1 for released because no key was let go in this step. Codes outside the table,
    // such as 256 and -1, answer 0 instead of being looked up.
    struct Case {
        const char* check;
        double key;
        double expected;
    } const heldAndPressed[] = {
        {"keyboard_check", VK_A, 1},         {"keyboard_check", VK_B, 1},
        {"keyboard_check", 0, 0},            {"keyboard_check", 1, 1},
        {"keyboard_check_pressed", VK_A, 0}, {"keyboard_check_pressed", VK_B, 1},
        {"keyboard_check_pressed", 0, 0},    {"keyboard_check_pressed", 1, 1},
        {"keyboard_check_released", 1, 0},   {"keyboard_check_released", 0, 1},
        {"keyboard_check", 256, 0},          {"keyboard_check", -1, 0},
        {"keyboard_check", 65.4, 1}, // read as the integer 65
    };
    for (const Case& c : heldAndPressed)
        EXPECT_EQ(Call(c.check, {c.key}), c.expected) << c.check << "(" << c.key << ")";
    EXPECT_TRUE(Keyboard_CheckDown(VK_A));
    // The function behind the built-in gives the same answer for key 0 while keys are held.
    EXPECT_FALSE(Keyboard_CheckDown(0));

    // Only A is let go, so it moves from held to released while B stays held.
    Key(SDL_SCANCODE_A, false);
    Step();
    EXPECT_EQ(Call("keyboard_check_released", {VK_A}), 1);
    EXPECT_EQ(Call("keyboard_check_released", {1}), 1);
    EXPECT_EQ(Call("keyboard_check", {VK_A}), 0);
    EXPECT_EQ(Call("keyboard_check", {VK_B}), 1);
}

TEST_F(InteractionTest, TheKeyMapRenamesKeysAsTheyArrive)
{
    // Without a map a key stands for itself. Codes outside the table come back unchanged too,
    // whether above it like 300 or negative like -4.
    EXPECT_EQ(Call("keyboard_get_map", {300}), 300);
    EXPECT_EQ(Call("keyboard_get_map", {-4}), -4);
    EXPECT_EQ(Call("keyboard_get_map", {VK_A}), VK_A);
    Call("keyboard_set_map", {VK_A, VK_B});
    Call("keyboard_set_map", {300, VK_B}); // ignored
    EXPECT_EQ(Call("keyboard_get_map", {VK_A}), VK_B);
    EXPECT_EQ(Call("keyboard_get_map", {300}), 300);

    // The map applies when the key arrives: A is stored as B, and nothing is recorded under A
    // itself.
    Key(SDL_SCANCODE_A, true);
    Step();
    EXPECT_EQ(Call("keyboard_check", {VK_A}), 0);
    EXPECT_EQ(Call("keyboard_check_pressed", {VK_B}), 1);

    Call("keyboard_unset_map");
    EXPECT_EQ(Call("keyboard_get_map", {VK_A}), VK_A);
}

TEST_F(InteractionTest, ClearingForgetsKeysButtonsAndWheel)
{
    // More is held than gets cleared at each stage, so the checks also show that clearing one key
    // or button leaves the others alone.
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_B, true);
    Button(SDL_BUTTON_LEFT, true);
    Button(SDL_BUTTON_RIGHT, true);
    Button(SDL_BUTTON_MIDDLE, true);
    Wheel(1);
    Step();
    EXPECT_EQ(Call("mouse_wheel_up"), 1);
    EXPECT_EQ(Call("mouse_wheel_down"), 0);

    // Clears the key from the held and the pressed table alike; otherwise it would still count as
    // pressed for the rest of this step.
    Call("keyboard_clear", {VK_A});
    EXPECT_EQ(Call("keyboard_check", {VK_A}), 0);
    EXPECT_EQ(Call("keyboard_check_pressed", {VK_A}), 0);
    EXPECT_EQ(Call("keyboard_check", {VK_B}), 1);
    Call("keyboard_clear", {999}); // ignored

    // Clears a single button, and button 1 must stay down until the call with -1.
    Call("mouse_clear", {2});
    EXPECT_EQ(Input_MouseButtonDown(2, 0), 0);
    EXPECT_EQ(Input_MouseButtonDown(1, 0), 1);
    Call("mouse_clear", {-1}); // the three buttons
    for (int b = 1; b <= 3; ++b) EXPECT_EQ(Input_MouseButtonDown(b, 0), 0) << b;

    // B was still held and the wheel still turned up to this point, so the two checks below fail
    // if either is left out.
    Call("io_clear");
    EXPECT_EQ(Call("keyboard_check", {1}), 0);
    EXPECT_EQ(Call("mouse_wheel_up"), 0);
    Step(); // the cleared window side does not bring the keys back
    EXPECT_EQ(Call("keyboard_check", {VK_B}), 0);
}

TEST_F(InteractionTest, CompatibilityRoutinesWriteTheirNoticeAndAnswer)
{
    // What a routine must write to the console, what it must answer, and whether it discards typed
    // text. The notices are compared letter by letter, so their spelling and line breaks count.
    struct Case {
        const char* name;
        const char* notice;
        int resultKind; // VALUE_UNDEFINED: left as the caller prepared it
        double number;
        bool clearsInput;
    } const cases[] = {
        {"show_info", "show_info(str) not supported\n", VALUE_UNDEFINED, 0, true},
        {"load_info", "load_info(str) not supported\n", VALUE_REAL, 0, false},
        {"show_message_ext", "show_message_ext(str,but1,but2,but3) not impleneted\n", VALUE_REAL, 1, true},
        {"message_size", "message_size(w,h)not impleneted\n", VALUE_UNDEFINED, 0, false},
        {"message_input_color", "message_input_color(col) not impleneted\n", VALUE_UNDEFINED, 0, false},
        {"show_menu_pos", "show_menu_pos(X,Y,str,default) not implemented.\n", VALUE_REAL, 0, true},
        {"get_color", "get_color(def) is not implemented\n", VALUE_REAL, 0, true},
        {"get_directory", "get_directory(dname) not implemented.\n", VALUE_STRING, 0, true},
        {"get_directory_alt", "get_directory_alt(capt,root) not implemented.\n", VALUE_STRING, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled again for every case, since a routine that clears the input leaves nothing for
        // the next one to clear.
        Input_SetKeyboardString("typed");
        const Value r = CallValue(c.name); // called without the arguments they would not read
        // Take returns the captured text and empties it, so each case is compared with its own
        // notice alone.
        EXPECT_EQ(m_log.Take(), c.notice);
        // Stops on a wrong kind, because the number and the text read below have a meaning only
        // for their own kinds.
        ASSERT_EQ(ValueKind(r.v), c.resultKind);
        if (c.resultKind == VALUE_REAL) {
            EXPECT_EQ(r.v.val, c.number);
        }
        if (c.resultKind == VALUE_STRING) {
            EXPECT_STREQ(ValueStringText(r.v), "");
        }
        EXPECT_EQ(std::string(Input_GetKeyboardString()).empty(), c.clearsInput);
    }
    // These write neither a result nor a notice; the check after the loop covers the console for
    // all three together.
    for (const char* quiet : {"gpio_set", "browser_input_capture", "F_GPIO_Set_Function"}) {
        EXPECT_EQ(ValueKind(CallValue(quiet).v), VALUE_UNDEFINED) << quiet;
    }
    EXPECT_EQ(m_log.Take(), "");
}

TEST_F(InteractionTest, SettingsAreStoredAndTooFewArgumentsRefused)
{
    Call("splash_set_size", {320, 200});
    Call("splash_set_fullscreen", {1});
    // Goes through CallNamed because Call takes only numbers and the first argument is a text. The
    // third argument, 255, has to come back as the text colour.
    CallNamed("show_text", {Str("intro.txt"), Real(1), Real(255), Real(0)});
    EXPECT_EQ(g_splashSettings.width, 320);
    EXPECT_EQ(g_splashSettings.height, 200);
    EXPECT_TRUE(g_splashSettings.fullscreen);
    EXPECT_TRUE(g_splashSettings.showFullscreen);
    EXPECT_FALSE(g_splashSettings.showInWindow);
    EXPECT_EQ(g_splashSettings.textColour, 255);

    // With one argument missing, the routine is refused before it changes anything: the error
    // names it without being fatal, and A still maps to itself below.
    Call("keyboard_set_map", {VK_A}); // reads two
    EXPECT_NE(LastError().find("keyboard_set_map() - wrong number of arguments"), std::string::npos);
    EXPECT_FALSE(g_error.fatalOccurred);
    EXPECT_EQ(Call("keyboard_get_map", {VK_A}), VK_A);
}

TEST_F(InteractionTest, ShowErrorReportsFatalOnlyWhenAsked)
{
    for (bool abort : {false, true}) {
        // Each round begins with a fresh error state, so the message or the fatal mark of one
        // round cannot stand in for the other's. The dialog is switched off again afterwards, as
        // in SetUp.
        Error_Init();
        g_error.dialogEnabled = false;
        // The message is reported either way; the second argument alone decides whether the error
        // counts as fatal.
        CallNamed("show_error", {Str("the drill overheated"), Real(abort ? 1 : 0)});
        EXPECT_NE(LastError().find("the drill overheated"), std::string::npos);
        EXPECT_EQ(g_error.fatalOccurred, abort);
    }
}

} // namespace InteractionTests
