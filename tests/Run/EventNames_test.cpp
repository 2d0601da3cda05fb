/*
 * Checks the texts that event codes turn into, comparing whole strings, so a changed space or
 * bracket fails. EventName takes an event type and a sub number, while the key, mouse, other and
 * async lookups take one code each. The tables mix named codes with gaps and ends of ranges, which
 * must give a placeholder text. Only the collision test loads a game, because that text depends on
 * the loaded objects.
 */
#include "Run/LoopFixture.h"
#include "Run/Run_EventNames.h"

#include <string>

namespace EventNamesTests {

struct NameCase {
    int32_t type, sub;
    const char* text;
};

TEST(EventNames, EventTexts)
{
    // Type 7 covers two families: sub 59 is looked up among the other events, 63 and 64 among the
    // async ones.
    const NameCase cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 11, "Alarm Event for alarm 11"},
        {3, 1, " Step Event1"},
        {3, 0, " Step Event0"},
        {5, 65, "Keyboard Event for A-key Key"},
        {5, 1, "Keyboard Event for <any key> Key"},
        {9, 48, "Key Press Event for 0-key Key"},
        {10, 112, "Key Release Event for F1 Key"},
        {6, 23, "Mouse Event for Joystick 1 Button 3"},
        {6, 12, "Mouse Event for <unknown>"},
        {7, 63, "Async Event: Dialog"},
        {7, 64, "Async Event: <unknown>"},
        {7, 10, "Other Event: User Defined 0"},
        {7, 59, "Other Event: <unknown>"},
        {8, 0, "Draw Event"},
        {11, 0, "<Unknown Event>"},
        {-1, 0, "<Unknown Event>"},
    };
    for (const NameCase& c : cases) EXPECT_STREQ(EventName(c.type, c.sub), c.text) << c.type << "," << c.sub;
}

TEST(EventNames, KeyNames)
{
    // Runs are numbered in order, so 96 + 9 = 105 is Keypad-9, and 108 is a hole inside the keypad
    // run.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "<no key>"},     {1, "<any key>"},  {8, "<Backspace>"}, {13, "<Enter>"},    {27, "<Escape>"},
        {32, "<Space>"},     {33, "<Page Up>"}, {40, "<Down>"},     {46, "<Delete>"},   {57, "9-key"},
        {90, "Z-key"},       {96, "Keypad-0"},  {105, "Keypad-9"},  {106, "Keypad *"},  {107, "Keypad +"},
        {108, "<unknown>"},  {109, "Keypad -"}, {110, "Keypad ."},  {111, "Keypad /"},  {123, "F12"},
        {124, "<unknown>"},  {2, "<unknown>"},  {47, "<unknown>"},
    };
    for (const auto& [code, text] : cases) EXPECT_STREQ(EventKeyName(code), text) << code;
}

TEST(EventNames, MouseOtherAndAsyncNames)
{
    // Joystick 2 codes lie 15 above joystick 1: 16 becomes 31 and 28 becomes 43. The Glob codes
    // have no such fixed offset: 0 pairs with 50, but 9 with 58.
    const std::pair<int32_t, const char*> mouse[] = {
        {0, "Left Button"},         {3, "No Button"},           {9, "Middle Released"},   {11, "Mouse Leave"},
        {16, "Joystick 1 Left"},    {19, "Joystick 1 Down"},    {20, "<unknown>"},        {21, "Joystick 1 Button 1"},
        {28, "Joystick 1 Button 8"}, {31, "Joystick 2 Left"},   {35, "<unknown>"},        {43, "Joystick 2 Button 8"},
        {50, "Glob Left Button"},   {58, "Glob Middle Released"}, {60, "Mouse Wheel Up"}, {61, "Mouse Wheel Down"},
        {13, "<unknown>"},
    };
    for (const auto& [sub, text] : mouse) EXPECT_STREQ(EventMouseName(sub), text) << sub;
    // User events start at 10, so 25 is number 15 and 26 is already past the last.
    const std::pair<int32_t, const char*> other[] = {
        {0, "Outside Room"},    {1, "Intersect Boundary"}, {9, "No More Health"}, {25, "User Defined 15"},
        {26, "<unknown>"},      {30, "Close Button"},      {47, "Outside View 7"}, {50, "Boundary View 0"},
        {58, "Animation Update"}, {48, "<unknown>"},
    };
    for (const auto& [sub, text] : other) EXPECT_STREQ(EventOtherName(sub), text) << sub;
    const std::pair<int32_t, const char*> async[] = {
        {60, "Image Loaded"}, {62, "HTTP"}, {65, "<unknown>"}, {66, "IAP"}, {72, "Save-Load"},
        {75, "System Event"}, {76, "<unknown>"},
    };
    for (const auto& [sub, text] : async) EXPECT_STREQ(EventAsyncName(sub), text) << sub;
}

class CollisionName : public LoopFixture {};

TEST_F(CollisionName, NamesTheOtherObject)
{
    DataFile::Writer w = Game();
    DataFile::Objt(w, {Object("obj_ship", {}), Object("obj_rock", {})});
    w.Strg();
    ASSERT_TRUE(Load(w));
    // For type 4 the sub number is an object index: 1 is the second object written, and 7 is past
    // both.
    const std::string name = EventName(4, 1);
    EXPECT_NE(name.find("obj_rock"), std::string::npos) << name;
    EXPECT_NE(std::string(EventName(4, 7)).find("<undefined>"), std::string::npos);
}

} // namespace EventNamesTests
