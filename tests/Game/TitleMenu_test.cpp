// The title menu driven by recorded input: the highlight under the mouse and
// the keys, the options and what they change (the window really resizes),
// the lists and the pages they open, each difficulty restarting the room
// into play mode with the settings kept, and EXIT ending the game. A
// screenshot of the menu over the shaft is saved as "title_menu.png".
#include "GameRun.h"

#include "Code/Code_Function.h"
#include "IO/IO_Window.h"
#include "Sound/Audio_Main.h"
#include "Function/Function_Instance.h"
#include "Function/Function_Room.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace TitleMenuTests {

using namespace Game;
using GameRun::InputStep;

// What the menu looked like after its step.
struct MenuSeen {
    int list = 0; // 1 main, 2 difficulty, 3 options, 4 credits
    double highlight = 0, control = 0;
    std::vector<std::string> options; // the texts of the options list
    std::vector<double> dashes;       // the side dashes' distances
    double volume = 0, cheat = 0, particles = 0, back = 0, scale = 0;
    int32_t windowWidth = 0, windowHeight = 0;
    int titleMusic = 0, gameMusic = 0; // playing (1) or not (0)
};
std::map<int, MenuSeen> s_menu; // by recorded step

// A game set up by obj_main's create event.
struct GameSeen {
    int step = 0;
    bool title = false;
    double difficulty = 0, cheat = 0, particles = 0, back = 0, chaY = 0;
    int menus = 0;
};
std::vector<GameSeen> s_games;

double Slot(CInstance* self, int32_t s) { return ValueToReal(*self->SlotAt(s)); }

// Whether a sound or a sound instance plays, through the game's own
// audio_is_playing.
int Playing(CInstance* self, double sound)
{
    Temp id(sound), playing;
    return ValueToReal(Call(self, self, playing, fn::audio_is_playing, id)) > 0.5 ? 1 : 0;
}

// The instance of the title music that game start played. A stop asked for
// by a script mutes it at once and its instance id stops naming a playing
// sound then, while the sound id still counts it until the stop is done.
int32_t s_titleInstance = -1;
int32_t TitleMusicInstance()
{
    for (const auto& v : g_Audio.voices)
        if (s_titleInstance < 0 && v->active && v->soundId == sound::snd_1_edit) s_titleInstance = v->instanceId;
    return s_titleInstance;
}

MenuSeen SeeMenu(CInstance* self)
{
    MenuSeen m;
    const double at = Slot(self, slot::menu_at);
    for (int i = 0; i < 4; ++i) {
        if (at == Slot(self, slot::menu_id_1 + i)) m.list = i + 1;
    }
    m.highlight = Slot(self, slot::menu_highlight);
    m.control = Slot(self, slot::control_type);
    if (CDS_List* options = g_DsListPool.Get(int32_t(Slot(self, slot::menu_id_3)))) {
        for (int i = 0; i < options->Size(); ++i) m.options.push_back(ValueStringText(*options->GetItem(i)));
    }
    if (CDS_List* dashes = g_DsListPool.Get(int32_t(Slot(self, slot::gfx_sides_x)))) {
        for (int i = 0; i < dashes->Size(); ++i) m.dashes.push_back(ValueToReal(*dashes->GetItem(i)));
    }
    m.volume = Setting(slot::volume);
    m.cheat = Setting(slot::cheat);
    m.particles = Setting(slot::p_l);
    m.back = Setting(slot::back);
    m.scale = Setting(slot::scale);
    m.windowWidth = Window_GetWidth();
    m.windowHeight = Window_GetHeight();
    m.titleMusic = Playing(self, TitleMusicInstance());
    m.gameMusic = Playing(self, sound::snd_1);
    return m;
}

// The mouse over item i at the window scale; x moves every step so that the
// mouse counts as moved.
InputStep Point(int step, double item, double scale = 1, bool click = false)
{
    InputStep s;
    s.mouseX = int((100 + step) * scale);
    s.mouseY = int((240 + 32 * item) * scale);
    s.click = click;
    return s;
}

class TitleMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_menu.clear();
        s_games.clear();
        s_titleInstance = -1;
        GameRun::after[9] = [](CInstance* self) { s_menu[GameRun::StepNumber()] = SeeMenu(self); };
        GameRun::after[13] = [](CInstance* self) {
            GameSeen g;
            g.step = GameRun::StepNumber();
            g.title = Slot(self, slot::intro) == 1;
            g.difficulty = Setting(slot::difficulty);
            g.cheat = Setting(slot::cheat);
            g.particles = Setting(slot::p_l);
            g.back = Setting(slot::back);
            g.chaY = Slot(self, slot::cha_y);
            g.menus = Command_InstanceCount(object::obj_menu);
            s_games.push_back(g);
            // Back to the title menu after each game, as the play loop's
            // return does.
            if (!g.title) Command_RestartGame();
        };
    }
    // Adds a step; `click` activates what the mouse points at.
    void Add(double item, double scale = 1, bool click = false)
    {
        steps.push_back(Point(int(steps.size()), item, scale, click));
    }
    void Click(double item, double scale = 1) { Add(item, scale, true); }
    const MenuSeen& After(int step) { return s_menu[step]; }
    int Last() const { return int(steps.size()); }

    std::vector<InputStep> steps;
    std::string log;
};

TEST_F(TitleMenu, TheMouseDrivesEveryListAndOption)
{
    // The first step maps the mouse before any view has been drawn: it only
    // settles. Then over each item of the main list, and exactly on the edge
    // between the first two bands, where nothing is highlighted and a click
    // does nothing.
    steps.push_back({});
    for (int item = 0; item < 5; ++item) Add(item);
    const int overItems = Last();
    for (int i = 0; i < 40; ++i) Add(4); // over EXIT while the dashes settle
    const int settled = Last();
    steps.push_back(Point(Last(), 0.5, 1, true));
    const int onEdge = Last();
    Click(1); // OPTIONS
    const int options = Last();
    for (int i = 0; i < 5; ++i) Click(2); // PARTICLE LIMIT five times
    const int particles = Last() - 4;
    double scale = 1;
    for (double next : {1.5, 2.0, 2.5, 1.0}) {
        Click(4, scale); // DISPLAY SCALE
        scale = next;
    }
    const int scales = Last() - 3;
    Click(0); // SOUND off
    const int soundOff = Last();
    Click(0); // SOUND on
    Click(1); // CHEAT
    Click(3); // 3D EFFECT
    Click(5); // BACK
    const int back = Last();
    Click(2); // CREDITS
    const int credits = Last();
    Click(0); // the first person's page
    Click(4); // BACK
    Click(3); // the event's page
    Click(0); // START
    const int start = Last();
    Click(2); // DIFFICULTY: HARD
    const int hard = Last();
    Add(0); // the step without a menu, after which the game restarts
    Add(0);
    Click(4); // EXIT
    const int exit = Last();
    steps.push_back({});

    bool windowKnown = false;
    GameRun::after[4] = [&](CInstance*) { windowKnown = BuiltinId(fn::window_set_size) >= 0; };
    std::vector<uint32_t> screen;
    GameRun::after[12] = [&](CInstance*) {
        // The menu over the shaft, once its dashes have settled.
        if (GameRun::StepNumber() == settled && screen.empty()) screen = GameRun::SaveScreenshot("title_menu.png");
    };
    ASSERT_EQ(GameRun::Play(steps, &log), 0) << log;

    for (int item = 0; item < 5; ++item) {
        EXPECT_EQ(After(item + 2).list, 1);
        EXPECT_EQ(After(item + 2).highlight, item) << "mouse over item " << item;
        EXPECT_EQ(After(item + 2).control, 0);
    }
    // The dashes of an item not pointed at ease out towards 340 pixels, an
    // eighth of the way each step, and snap once within 2.
    ASSERT_EQ(After(4).dashes.size(), 8u);
    EXPECT_DOUBLE_EQ(After(1).dashes[4], 340.0 / 8);
    EXPECT_DOUBLE_EQ(After(3).dashes[4], 340 * (1 - 343.0 / 512));
    EXPECT_EQ(After(overItems + 20).dashes[7], 0) << "entries past the longest list stay";
    EXPECT_EQ(After(settled).highlight, 4);
    EXPECT_EQ(After(settled).dashes[0], 340) << "only the highlighted item keeps its dashes";
    EXPECT_EQ(After(onEdge).highlight, -1);
    EXPECT_EQ(After(onEdge).list, 1) << "a click between bands does nothing";
    EXPECT_EQ(After(options).list, 3);

    const char* limits[] = {"PARTICLE LIMIT: 1536", "PARTICLE LIMIT: UNLIMITED", "PARTICLE LIMIT: 0",
                            "PARTICLE LIMIT: 512", "PARTICLE LIMIT: 1024"};
    const double values[] = {1536, 999999, 0, 512, 1024};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(After(particles + i).particles, values[i]);
        ASSERT_EQ(After(particles + i).options.size(), 6u);
        EXPECT_EQ(After(particles + i).options[2], limits[i]);
    }

    struct Scale {
        double value;
        int32_t width, height;
        const char* text;
    };
    const Scale sizes[] = {{1.5, 960, 720, "DISPLAY SCALE: 1.5x"},
                           {2, 1280, 960, "DISPLAY SCALE: 2.0x"},
                           {2.5, 1600, 1200, "DISPLAY SCALE: 2.0x"},
                           {1, 640, 480, "DISPLAY SCALE: 1.0x"}};
    // Without the window built-ins the window keeps its size, and the clicks
    // placed for the larger windows miss: only the first click counts then.
    EXPECT_EQ(After(scales).scale, 1.5);
    EXPECT_EQ(After(scales).options[4], "DISPLAY SCALE: 1.5x");
    for (int i = 0; i < (windowKnown ? 4 : 0); ++i) {
        // The window takes its new size by the next step.
        EXPECT_EQ(After(scales + i).scale, sizes[i].value);
        EXPECT_EQ(After(scales + i).options[4], sizes[i].text);
        EXPECT_EQ(After(scales + i + 1).windowWidth, sizes[i].width) << sizes[i].value;
        EXPECT_EQ(After(scales + i + 1).windowHeight, sizes[i].height) << sizes[i].value;
    }

    // Sound off stops the title music; sound on starts the game's music.
    EXPECT_EQ(After(1).titleMusic, 1);
    EXPECT_EQ(After(1).gameMusic, 0);
    EXPECT_EQ(After(soundOff).titleMusic, 0);
    EXPECT_EQ(After(soundOff).gameMusic, 0);
    EXPECT_EQ(After(soundOff + 1).titleMusic, 0);
    EXPECT_EQ(After(soundOff + 1).gameMusic, 1);
    EXPECT_EQ(After(soundOff).volume, 0);
    EXPECT_EQ(After(soundOff).options[0], "SOUND: DISABLED");
    EXPECT_EQ(After(soundOff + 1).volume, 1);
    EXPECT_EQ(After(soundOff + 1).options[0], "SOUND: ENABLED");
    EXPECT_EQ(After(soundOff + 2).options[1], "CHEAT: ENABLED");
    EXPECT_EQ(After(soundOff + 3).options[3], "3D EFFECT: DISABLED");
    EXPECT_EQ(After(back).list, 1);
    EXPECT_EQ(After(credits).list, 4);
    EXPECT_EQ(After(credits + 2).list, 1);
    EXPECT_NE(log.find("https://example.org/deep-drill-squad/credits/tarvin"), std::string::npos) << log;
    EXPECT_NE(log.find("https://example.org/deep-drill-squad/vote"), std::string::npos) << log;
    EXPECT_EQ(After(start).list, 2);

    // The first game was the title's; HARD started the second in play mode
    // with the options kept; the restart brought the menu back with the
    // defaults, and EXIT ended the game.
    ASSERT_EQ(s_games.size(), 3u);
    EXPECT_TRUE(s_games[0].title);
    EXPECT_EQ(s_games[0].menus, 1);
    EXPECT_EQ(s_games[0].chaY, -9999);
    EXPECT_FALSE(s_games[1].title);
    EXPECT_EQ(s_games[1].step, hard);
    EXPECT_EQ(s_games[1].menus, 0);
    EXPECT_EQ(s_games[1].chaY, 320);
    EXPECT_EQ(s_games[1].difficulty, 2);
    EXPECT_EQ(s_games[1].cheat, 1);
    EXPECT_EQ(s_games[1].back, 0);
    EXPECT_EQ(s_games[1].particles, 1024);
    EXPECT_TRUE(s_games[2].title);
    EXPECT_EQ(s_games[2].cheat, 0);
    EXPECT_EQ(s_games[2].difficulty, 0);
    EXPECT_EQ(After(exit).list, 1);
    EXPECT_EQ(s_menu.rbegin()->first, exit) << "nothing ran after EXIT";

    // The items are written in the 24-point font on the dark band: white, the
    // highlighted EXIT red between its white dashes, each centred on its line
    // (item i at y = 240 + 32 i).
    ASSERT_EQ(screen.size(), 640u * 480u);
    auto count = [&](int item, auto is) {
        int n = 0;
        for (int y = 240 + 32 * item - 12; y < 240 + 32 * item + 12; ++y)
            for (int x = 200; x < 440; ++x) n += is(screen[size_t(y) * 640 + x]);
        return n;
    };
    auto white = [](uint32_t p) { return (p & 0xE0E0E0) == 0xE0E0E0; };
    auto red = [](uint32_t p) { return ((p >> 16) & 0xFF) > 0xD0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40; };
    for (int item = 0; item < 4; ++item) {
        EXPECT_GT(count(item, white), 150) << "item " << item;
        EXPECT_EQ(count(item, red), 0) << "item " << item;
    }
    EXPECT_GT(count(4, red), 150) << "EXIT, highlighted";
}

TEST_F(TitleMenu, TheKeysMoveTheHighlightAndWrapAround)
{
    constexpr int UP = 38, DOWN = 40, ENTER = 13;
    // A key press leaves the mouse where the last step put it.
    int mouseX = 0, mouseY = 0;
    const auto step = [&](std::vector<int> keys, bool click = false) {
        InputStep s;
        s.keys = std::move(keys);
        s.mouseX = mouseX, s.mouseY = mouseY, s.click = click;
        steps.push_back(s);
    };
    const auto key = [&](int code) { step({code}); };
    const auto move = [&](int x, int y, bool click = false) {
        mouseX = x, mouseY = y;
        step({}, click);
    };
    // Settles under mouse control, nothing highlighted: the mouse is mapped,
    // and the title's camera moves to the ship's x in the first step, which
    // the menu sees as the mouse moving in the second.
    steps.push_back({});
    steps.push_back({});
    for (int i = 0; i < 6; ++i) key(DOWN); // 0, 1, 2, 3, 4, back to 0
    key(UP);                               // from the first to the last
    const int wrapped = Last();
    // The mouse moves only down, onto the first item's band. (A sideways
    // move would count as moving the mouse: the title's camera scrolls, so
    // the mouse's room y changes every step.)
    move(0, 250);
    const int stillKeys = Last();
    for (int i = 0; i < 3; ++i) key(UP); // to OPTIONS
    move(0, 250, true);                 // a click there activates OPTIONS
    const int options = Last();
    key(DOWN);
    key(ENTER); // PARTICLE LIMIT
    const int particles = Last();
    move(300, 272); // a diagonal move: the mouse takes over
    const int mouse = Last();

    ASSERT_EQ(GameRun::Play(steps, &log), 0) << log;

    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(After(3 + i).control, 1);
        EXPECT_EQ(After(3 + i).highlight, i % 5) << "Down " << i + 1;
    }
    EXPECT_EQ(After(wrapped).highlight, 4);
    EXPECT_EQ(After(stillKeys).control, 1) << "a move straight down";
    EXPECT_EQ(After(stillKeys).highlight, 4) << "the band under the mouse does not take the highlight";
    EXPECT_EQ(After(options).list, 3) << "the click activates the keyboard's item";
    EXPECT_EQ(After(options).highlight, 1) << "a new list keeps the highlight";
    EXPECT_EQ(After(particles).highlight, 2);
    EXPECT_EQ(After(particles).particles, 1536);
    EXPECT_EQ(After(mouse).control, 0);
    EXPECT_EQ(After(mouse).highlight, 1) << "the item under the mouse";
}

} // namespace TitleMenuTests
