/*
 * Checks how key and text events become the key state and the typed string that a game reads. A
 * test queues events through the fixture, lets Step deliver them and reads the result with the
 * Input_ getters. The state exists twice: pumping messages changes the window side, g_windowInput,
 * and Input_Update carries it over to the game side. A test that looks at the moment in between
 * calls the two separately, and the setter and clear tests check that a change holds on both
 * sides.
 */
#include "IO/InputTestSupport.h"

#include <string>

namespace KeyboardTests {

class KeyboardTest : public InputTest {
protected:
    // Types the text through SDL text events (each holds at most 31 bytes).
    static void Type(const std::string& text)
    {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = std::min(text.size(), start + 31);
            // A cut must not split a character, so the end moves back while it points at a UTF-8
            // continuation byte (10xxxxxx). With 30 letters followed by \xD0\x90, the end starts
            // at 31, which is the \x90, and moves to 30; the whole character then goes into the
            // next event.
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                --end;
            Text(text.substr(start, end - start));
            start = end;
        }
    }
    // The alphabet repeated, starting at position from: Letters(3, 25) gives "zab". Neighbours
    // differ, so a string shifted by one place does not compare equal.
    static std::string Letters(size_t count, size_t from = 0)
    {
        std::string text;
        for (size_t i = from; i < from + count; ++i)
            text += static_cast<char>('a' + i % 26);
        return text;
    }
};

TEST_F(KeyboardTest, AutoRepeatPressesTheKeyOnce)
{
    Key(SDL_SCANCODE_A, true);
    Step();
    EXPECT_EQ(Input_KeyPressed('A'), 1);
    EXPECT_EQ(Input_KeyDown('A'), 1);
    EXPECT_EQ(Input_GetCurrentKey(), 'A');
    // Repeats arrive as further key-down events with the repeat flag set; they keep the key down
    // without counting as new presses.
    for (int i = 0; i < 3; ++i)
        Key(SDL_SCANCODE_A, true, true);
    Step();
    EXPECT_EQ(Input_KeyPressed('A'), 0);
    EXPECT_EQ(Input_KeyDown('A'), 1);
    EXPECT_EQ(Input_GetCurrentKey(), 'A');
    Key(SDL_SCANCODE_A, false);
    Step();
    EXPECT_EQ(Input_KeyDown('A'), 0);
    EXPECT_EQ(Input_KeyReleased('A'), 1);
    EXPECT_EQ(Input_GetCurrentKey(), 0);
    EXPECT_EQ(Input_GetLastKey(), 'A');
    Step();
    EXPECT_EQ(Input_KeyReleased('A'), 0);
}

TEST_F(KeyboardTest, CurrentKeyFallsBackToTheKeyStillHeld)
{
    struct Move {
        SDL_Scancode key;
        bool down;
        int32_t current, last;
    };
    // Each row is one event and one step. Releasing B while A is held makes A current again but
    // leaves B as the last key, which changes on presses and not on releases.
    const Move moves[] = {
        {SDL_SCANCODE_A, true, 'A', 'A'},
        {SDL_SCANCODE_B, true, 'B', 'B'},
        {SDL_SCANCODE_B, false, 'A', 'B'},
        {SDL_SCANCODE_A, false, 0, 'B'},
        // Released in the order pressed: nothing is held afterwards.
        {SDL_SCANCODE_A, true, 'A', 'A'},
        {SDL_SCANCODE_B, true, 'B', 'B'},
        {SDL_SCANCODE_A, false, 'B', 'B'},
        {SDL_SCANCODE_B, false, 0, 'B'},
    };
    int n = 0;
    for (const Move& m : moves) {
        Key(m.key, m.down);
        Step();
        EXPECT_EQ(Input_GetCurrentKey(), m.current) << "move " << n;
        EXPECT_EQ(Input_GetLastKey(), m.last) << "move " << n;
        ++n;
    }
}

TEST_F(KeyboardTest, PressAndReleaseInsideOneStepGiveBoth)
{
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_SPACE, false);
    Step();
    EXPECT_EQ(Input_KeyPressed(VK_SPACE), 1);
    EXPECT_EQ(Input_KeyReleased(VK_SPACE), 1);
    EXPECT_EQ(Input_KeyDown(VK_SPACE), 0);
    // A key pressed during a step shows in exactly the next step.
    Key(SDL_SCANCODE_SPACE, true);
    Host_PumpMessages();
    EXPECT_EQ(Input_KeyPressed(VK_SPACE), 1); // still last step's
    Input_Update();
    EXPECT_EQ(Input_KeyPressed(VK_SPACE), 1);
    // The release of the first tap is gone, so the press seen above belongs to the new step.
    EXPECT_EQ(Input_KeyReleased(VK_SPACE), 0);
}

TEST_F(KeyboardTest, KeyMapRenamesKeysBeforeTheyAreRecorded)
{
    Input_SetKeyMap('A', 'B');
    // Unlike the next call, this one takes effect: C is renamed to a key beyond 255 and its press
    // is dropped.
    Input_SetKeyMap('C', 300);
    Input_SetKeyMap(400, 'A'); // ignored
    EXPECT_EQ(Input_GetKeyMap('A'), 'B');
    // A key outside the table maps to itself.
    EXPECT_EQ(Input_GetKeyMap(300), 300);
    EXPECT_EQ(Input_GetKeyMap(-1), -1);
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_C, true);
    Step();
    EXPECT_EQ(Input_KeyDown('B'), 1);
    EXPECT_EQ(Input_KeyDown('A'), 0);
    EXPECT_EQ(Input_KeyDown('C'), 0);
    EXPECT_EQ(Input_GetLastKey(), 'B'); // the key mapped above 255 was ignored
    Input_ResetKeyMap();
    EXPECT_EQ(Input_GetKeyMap('A'), 'A');
}

TEST_F(KeyboardTest, OutOfRangeKeysReadAsZeroAndAreIgnored)
{
    for (int32_t key : {-1, 256, 100000}) {
        EXPECT_EQ(Input_KeyDown(key), 0);
        EXPECT_EQ(Input_KeyPressed(key), 0);
        EXPECT_EQ(Input_KeyReleased(key), 0);
        Input_ClearKey(key);
        Input_SetCurrentKey(key);
    }
    EXPECT_EQ(Input_GetCurrentKey(), 0);
    Input_SetCurrentKey(65);
    EXPECT_EQ(Input_GetCurrentKey(), 65);
}

TEST_F(KeyboardTest, TypedTextBuildsTheStringWithBackspaceAndUnicode)
{
    Key(SDL_SCANCODE_BACKSPACE, true); // on an empty string: nothing
    Key(SDL_SCANCODE_BACKSPACE, false);
    Step();
    EXPECT_STREQ(Input_GetKeyboardString(), "");
    // The last character becomes 8 even though there was nothing to delete.
    EXPECT_EQ(Input_GetLastChar(), 8);

    Type("ab\xD0\x90"); // U+0410
    Step();
    EXPECT_STREQ(Input_GetKeyboardString(), "ab\xD0\x90");
    EXPECT_EQ(Input_GetLastChar(), 0x0410);

    Type("\xF0\x9F\x98\x80"); // one character of two units
    Step();
    EXPECT_STREQ(Input_GetKeyboardString(), "ab\xD0\x90\xF0\x9F\x98\x80");
    Key(SDL_SCANCODE_BACKSPACE, true);
    Key(SDL_SCANCODE_BACKSPACE, false);
    Key(SDL_SCANCODE_TAB, true); // other control characters add nothing
    Key(SDL_SCANCODE_TAB, false);
    Step();
    EXPECT_STREQ(Input_GetKeyboardString(), "ab\xD0\x90");
    // The length counts UTF-16 units: a, b and U+0410 make 3. The character after them took two
    // more, and a single backspace removed both.
    EXPECT_EQ(g_keyboardStringLength, 3);
}

TEST_F(KeyboardTest, FullStringKeepsTheLast1024Characters)
{
    const std::string first = Letters(1022);
    Type(first);
    Step();
    EXPECT_EQ(std::string(Input_GetKeyboardString()), first);
    Type("X");
    Step();
    EXPECT_EQ(std::string(Input_GetKeyboardString()), first + "X"); // 1023: nothing lost
    // 1023 + 2 = 1025 characters, one too many, so the oldest, the leading 'a', drops out.
    Type("YZ");
    Step();
    const std::string all = first + "XYZ";
    EXPECT_EQ(std::string(Input_GetKeyboardString()), all.substr(all.size() - 1024));
    EXPECT_EQ(g_keyboardStringLength, 1024);
    // All the text typed so far is now 1025 + 100 = 1125 characters, of which those from index 101
    // on remain.
    Type(Letters(100, 3));
    Step();
    const std::string more = all + Letters(100, 3);
    EXPECT_EQ(std::string(Input_GetKeyboardString()), more.substr(more.size() - 1024));
    // The array has one unit beyond the 1024 characters, and it must stay 0 to end a full string.
    EXPECT_EQ(g_windowInput.keyboardString[1024], 0);
}

TEST_F(KeyboardTest, SettingTheStringKeepsItsFirst1024Characters)
{
    const std::string latin = Letters(1500);
    Input_SetKeyboardString(latin.c_str());
    // Setting cuts off the end of a long text, whereas typing pushes out its start.
    EXPECT_EQ(std::string(Input_GetKeyboardString()), latin.substr(0, 1024));
    EXPECT_EQ(g_keyboardStringLength, 1024);
    // Both sides took it: typing goes on from there.
    Type("!");
    Step();
    EXPECT_EQ(std::string(Input_GetKeyboardString()), latin.substr(1, 1023) + "!");

    std::string cyrillic;
    for (int i = 0; i < 1500; ++i)
        cyrillic += "\xD0\x96";
    Input_SetKeyboardString(cyrillic.c_str());
    // Each of these letters is two bytes but one unit, so the 1024 kept take 2048 bytes.
    EXPECT_EQ(std::string(Input_GetKeyboardString()), cyrillic.substr(0, 2048));

    Input_SetKeyboardString("ok\xE4"); // a text cut inside its last character
    // The incomplete character still counts as one unit.
    EXPECT_EQ(g_keyboardStringLength, 3);
    Input_SetKeyboardString(nullptr);
    EXPECT_STREQ(Input_GetKeyboardString(), "");
    EXPECT_EQ(g_keyboardStringLength, 0);
}

TEST_F(KeyboardTest, LastCharacterSetFromAByteExtendsItsSign)
{
    // The byte is widened as a signed value: 0x7F is 127 and stays as it is, 0x80 is -128 and
    // becomes 0xFF80.
    const struct {
        uint8_t byte;
        uint16_t expected;
    } cases[] = {{'a', 'a'}, {0x7F, 0x7F}, {0x80, 0xFF80}, {0xC3, 0xFFC3}, {0xFF, 0xFFFF}};
    for (const auto& c : cases) {
        Input_SetLastChar(c.byte);
        EXPECT_EQ(Input_GetLastChar(), c.expected) << int(c.byte);
        EXPECT_EQ(g_windowInput.lastChar, c.expected) << int(c.byte);
    }
}

TEST_F(KeyboardTest, ClearingReachesBothSides)
{
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_D, true);
    Type("hello");
    Step();
    Input_ClearKey('A');
    EXPECT_EQ(Input_KeyDown('A'), 0);
    Step(); // the window side forgot it too
    EXPECT_EQ(Input_KeyDown('A'), 0);
    EXPECT_EQ(Input_KeyDown('D'), 1);

    Input_SetLastKey(42);
    EXPECT_EQ(Input_GetLastKey(), 42);
    EXPECT_EQ(g_windowInput.lastKey, 42);
    EXPECT_EQ(g_windowInput.currentKey, 0);

    Input_Clear();
    EXPECT_EQ(Input_KeyDown('D'), 0);
    EXPECT_EQ(Input_GetLastKey(), 0);
    EXPECT_STREQ(Input_GetKeyboardString(), "");
    // Had only the game side been cleared, this step would bring D and the text back from the
    // window side.
    Step();
    EXPECT_EQ(Input_KeyDown('D'), 0);
    EXPECT_STREQ(Input_GetKeyboardString(), "");
    Key(SDL_SCANCODE_D, false);
    Key(SDL_SCANCODE_A, false);
    Host_PumpMessages();
}

} // namespace KeyboardTests
