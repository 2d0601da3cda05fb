// The legacy action routines: their registration (names, argument counts and
// order), and each group called as compiled event code calls it, on a small
// game of linked routines.
#include "Variable/BuiltinFixture.h"

#include "Base/Random.h"
#include "Function/Function_Action.h"
#include "Host_Browser.h"
#include "Motion/Motion_Instance.h"
#include "Particle/Particle_Effect.h"
#include "Particle/Particle_Main.h"
#include "Run/Run_RoomRequest.h"
#include "Run/Run_Event.h"

#include <cmath>
#include <functional>
#include <iterator>

namespace ActionsTests {

// Checks the legacy action routines in two ways: the registered table is compared id by id with a
// list of names and argument counts, and the actions are then called by name on a small started
// game. The fixtures place one instance in the first room and pass it as the caller, so a test
// reads the effect from that instance, from the run globals, from the recorded event calls or from
// the last error. The relative flag is global state that outlasts a call: once switched on, it
// changes how later actions in the same test treat their arguments. The particle actions likewise
// share one global set of slots.
struct Registration {
    const char* name;
    int count;
};

// The position in this table is the expected id, so the order matters as much as the content:
// action_path_old must be id 0 and action_draw_font_old id 2 with 6 arguments. A routine added in
// the middle shifts the id of those after it.
const Registration kActions[] = {
{"action_path_old", 3}, {"action_draw_font", 1}, {"action_draw_font_old", 6}, {"action_fill_color", 1},
{"action_fill_colour", 1}, {"action_line_color", 1}, {"action_line_colour", 1}, {"action_highscore", 0},
{"action_set_relative", 1}, {"action_move", 2}, {"action_set_motion", 2}, {"action_set_hspeed", 1},
{"action_set_vspeed", 1}, {"action_set_gravity", 2}, {"action_set_friction", 1}, {"action_move_point", 3},
{"action_move_to", 2}, {"action_move_start", 0}, {"action_move_random", 2}, {"action_snap", 2},
{"action_wrap", 1}, {"action_reverse_xdir", 0}, {"action_reverse_ydir", 0}, {"action_move_contact", 3},
{"action_bounce", 2}, {"action_path", 4}, {"action_path_end", 0}, {"action_path_position", 1},
{"action_path_speed", 1}, {"action_linear_step", 4}, {"action_potential_step", 4}, {"action_create_object", 3},
{"action_create_object_motion", 5}, {"action_create_object_random", 6}, {"action_change_object", 2},
{"action_kill_object", 0}, {"action_kill_position", 2}, {"action_set_sprite", 2}, {"action_sprite_set", 3},
{"action_sprite_transform", 4}, {"action_sprite_color", 2}, {"action_sprite_colour", 2}, {"action_sound", 2},
{"action_end_sound", 1}, {"action_if_sound", 1}, {"action_previous_room", 0}, {"action_next_room", 0},
{"action_current_room", 0}, {"action_another_room", 1}, {"action_if_previous_room", 0},
{"action_if_next_room", 0}, {"action_set_alarm", 2}, {"action_sleep", 2}, {"action_set_timeline", 2},
{"action_set_timeline_position", 1}, {"action_set_timeline_speed", 1}, {"action_timeline_set", 4},
{"action_timeline_start", 0}, {"action_timeline_pause", 0}, {"action_timeline_stop", 0}, {"action_message", 1},
{"action_show_info", 0}, {"action_show_video", 3}, {"action_webpage", 1}, {"action_end_game", 0},
{"action_restart_game", 0}, {"action_save_game", 1}, {"action_load_game", 1}, {"action_replace_sprite", 3},
{"action_replace_sound", 2}, {"action_replace_background", 2}, {"action_snapshot", 1}, {"action_if_empty", 3},
{"action_if_collision", 3}, {"action_if_object", 3}, {"action_if_number", 3}, {"action_if_question", 1},
{"action_if_dice", 1}, {"action_if_mouse", 1}, {"action_if_aligned", 2}, {"action_if_variable", 3},
{"action_if", 1}, {"action_if_score", 2}, {"action_if_life", 2}, {"action_if_health", 2},
{"action_execute_script", 6}, {"action_inherited", 0}, {"action_set_score", 1}, {"action_draw_score", 3},
{"action_highscore_show", 11}, {"action_highscore_clear", 0}, {"action_set_life", 1}, {"action_draw_life", 3},
{"action_draw_life_images", 3}, {"action_set_health", 1}, {"action_draw_health", 6}, {"action_set_caption", 6},
{"action_partsyst_create", 1}, {"action_partsyst_destroy", 0}, {"action_partsyst_clear", 0},
{"action_parttype_create_old", 6}, {"action_parttype_create", 6}, {"action_parttype_color", 6},
{"action_parttype_colour", 6}, {"action_parttype_life", 3}, {"action_parttype_speed", 6},
{"action_parttype_gravity", 3}, {"action_parttype_secondary", 5}, {"action_partemit_create", 6},
{"action_partemit_destroy", 1}, {"action_partemit_burst", 3}, {"action_partemit_stream", 3},
{"action_cd_play", 2}, {"action_cd_stop", 0}, {"action_cd_pause", 0}, {"action_cd_resume", 0},
{"action_cd_present", 0}, {"action_cd_playing", 0}, {"action_set_cursor", 2}, {"action_fullscreen", 1},
{"action_effect", 6}, {"action_draw_sprite", 4}, {"action_draw_background", 4}, {"action_draw_text", 3},
{"action_draw_text_transformed", 6}, {"action_draw_variable", 3}, {"action_draw_rectangle", 5},
{"action_draw_gradient_hor", 6}, {"action_draw_gradient_vert", 6}, {"action_draw_ellipse", 5},
{"action_draw_ellipse_gradient", 6}, {"action_draw_line", 4}, {"action_draw_arrow", 5}, {"action_color", 1},
{"action_colour", 1}, {"action_font", 2},
};
// The loop below indexes the table with the literal 136, so a row added or dropped here has to
// stop the build rather than leave a routine unchecked or read past the end.
static_assert(std::size(kActions) == 136);

// Needs no game. The builtin table is emptied first so that the actions get ids from 0, and
// emptied again at the end so that the next test starts without them. The count is an ASSERT: with
// a wrong count the comparison by id would only give a long run of misleading failures.
TEST(ActionRegistration, All136InTheirOrderWithTheirArgumentCounts)
{
    Builtin_FreeAll();
    Action_RegisterBuiltins();
    ASSERT_EQ(Builtin_Count(), 136);
    for (int id = 0; id < 136; ++id) {
        const char* name = nullptr;
        int count = -1;
        ASSERT_TRUE(Builtin_GetInfo(id, &name, nullptr, &count, nullptr));
        EXPECT_STREQ(name, kActions[id].name) << "at " << id;
        EXPECT_EQ(count, kActions[id].count) << name;
    }
    // Registration also resets the particle slots; -1 stands for "nothing made yet", the value
    // action_partsyst_destroy puts back for the system.
    EXPECT_EQ(g_actionParticles.system, -1);
    EXPECT_EQ(g_actionParticles.types[15], -1);
    EXPECT_EQ(g_actionParticles.emitters[0], -1);
    Builtin_FreeAll();
}

// The id of the instance placed in the room. SetUp moves the last used id to FIRST_ID + 99, so the
// first instance a test creates is found at FIRST_ID + 100.
constexpr int32_t FIRST_ID = 100001;
// Event type 7 with its subtypes 6 and 9. The same numbers declare the events of obj_a and look up
// the recorded calls, so both sides must agree.
constexpr int32_t EVENT_OTHER_NUMBER = 7, NO_MORE_LIVES = 6, NO_MORE_HEALTH = 9;

// obj_a (0) with the no-more-lives and no-more-health events, obj_b (1) with
// none. The room holds one a at (100, 100).
class Actions : public BuiltinFixture {
protected:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        Action_RegisterBuiltins();
        StartGame({Object("obj_a", {{EVENT_OTHER_NUMBER, NO_MORE_LIVES, 0}, {EVENT_OTHER_NUMBER, NO_MORE_HEALTH, 1}}),
                   Object("obj_b", {})},
                  {RoomWith({{100, 100, 0, FIRST_ID}})});
        Room_SetLastInstanceId(FIRST_ID + 99);
        // Starting the game may already have run events; dropping those records lets a test count
        // just the calls its own actions cause.
        LoopGame::calls.clear();
        // The instance exists only once the room has started, so the lookup has to follow
        // StartGame.
        self = InstanceMap::Find(FIRST_ID);
        ASSERT_NE(self, nullptr);
    }

    void TearDown() override
    {
        // The flag is a global that a test may leave on; without this reset the next test's
        // actions would add to values instead of setting them.
        g_ArgumentRelative = false;
        Particle_ClearAll(); // the particle actions' system and types
        BuiltinFixture::TearDown();
    }

    // Calls an action by its registered name with the placed instance as the caller and gives the
    // result as a number. The question actions answer 1 or 0 this way; for the others the result
    // is ignored.
    double Act(const char* name, std::vector<RValue> args = {}) { return CallReal(name, std::move(args), self); }
    // Switches the flag through the action itself rather than by writing the global, so
    // action_set_relative is exercised too. The setting holds until the next call or TearDown.
    void Relative(bool on) { Act("action_set_relative", {Num(on ? 1 : 0)}); }

    CInstance* self = nullptr;
};

// The nine characters are a 3 × 3 grid of directions read from the bottom row up, as on a number
// pad: index 1 is down (270), index 4 the centre, index 5 right (0) and index 7 up (90).
TEST_F(Actions, NineWayMove)
{
    // A speed other than 0 beforehand, so that the stop by the centre cell can be seen.
    InstanceMotion_SetSpeed(self, 3);
    Act("action_move", {Str("000010000"), Num(5)});
    EXPECT_EQ(self->speed, 0.0f) << "the centre cell stops";
    EXPECT_EQ(self->direction, 0.0f);

    Act("action_move", {Str("000000000"), Num(5)});
    EXPECT_EQ(self->speed, 0.0f) << "no cell chosen: nothing changes, not even the speed";

    Act("action_move", {Str("000001000"), Num(4)});
    EXPECT_EQ(self->speed, 4.0f);
    EXPECT_EQ(self->direction, 0.0f);
    Act("action_move", {Str("010000000"), Num(4)});
    EXPECT_EQ(self->direction, 270.0f);

    Relative(true);
    // Only the speed is relative: 4 + 1 = 5, while the direction is replaced, 270 becoming 90.
    // Adding the two motions as vectors would have given a speed of 3.
    Act("action_move", {Str("000000010"), Num(1)});
    EXPECT_EQ(self->speed, 5.0f) << "relative adds to the speed";
    EXPECT_EQ(self->direction, 90.0f);

    // A string that is not nine characters long is reported as an error.
    Act("action_move", {Str("01"), Num(1)});
    EXPECT_NE(LastError().find("Wrong argument to action_move()."), std::string::npos);
}

TEST_F(Actions, MotionWithAndWithoutTheRelativeFlag)
{
    Act("action_set_hspeed", {Num(2)});
    Act("action_set_vspeed", {Num(-1)});
    EXPECT_EQ(self->hspeed, 2.0f);
    Act("action_reverse_xdir");
    EXPECT_EQ(self->hspeed, -2.0f);
    Act("action_move_to", {Num(10), Num(20)});
    EXPECT_EQ(self->x, 10.0f);
    EXPECT_EQ(self->y, 20.0f);

    Relative(true);
    // Added to the position set just before: 10 + 5 = 15 and 20 - 5 = 15.
    Act("action_move_to", {Num(5), Num(-5)});
    EXPECT_EQ(self->x, 15.0f);
    EXPECT_EQ(self->y, 15.0f);
    Act("action_set_friction", {Num(0.5)});
    // The second call adds to the first, 0.5 + 0.25 = 0.75. These fractions are exact in binary,
    // so the plain comparison holds.
    Act("action_set_friction", {Num(0.25)});
    EXPECT_EQ(self->friction, 0.75f);
    // Direction and strength are both added to what the instance has: the direction starts at 270,
    // hence 280, and the strength at 0, hence 1.
    Act("action_set_gravity", {Num(10), Num(1)});
    EXPECT_EQ(self->gravity_direction, 280.0f);
    EXPECT_EQ(self->gravity, 1.0f);
    Act("action_path_position", {Num(3)});
    EXPECT_EQ(self->path_position, 1.0f) << "clamped to 0..1";

    Relative(false);
    // Goes back to where the room placed the instance, whatever moves came before.
    Act("action_move_start");
    EXPECT_EQ(self->x, 100.0f);
    EXPECT_EQ(self->y, 100.0f);
}

TEST_F(Actions, InstancesAndSprites)
{
    Relative(true);
    // The arguments are object, x, y, speed and direction. With the flag on, x becomes 100 + 5 =
    // 105.
    Act("action_create_object_motion", {Num(1), Num(5), Num(0), Num(3), Num(90)});
    CInstance* made = InstanceMap::Find(FIRST_ID + 100);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->x, 105.0f) << "relative to the caller";
    EXPECT_EQ(made->speed, 3.0f);
    EXPECT_EQ(made->direction, 90.0f);

    // The game has only objects 0 and 1, so 7 names none and an error is reported.
    Act("action_create_object", {Num(7), Num(0), Num(0)});
    EXPECT_NE(LastError().find("Creating instance for non-existing object: 7"), std::string::npos);
    // The first four arguments are the objects to choose from, the last two the position. FIRST_ID
    // + 101 is the id that would follow the instance made above.
    Act("action_create_object_random", {Num(7), Num(8), Num(9), Num(-1), Num(0), Num(0)});
    EXPECT_EQ(InstanceMap::Find(FIRST_ID + 101), nullptr) << "none of the four exists";

    // The last argument chooses the mirroring; 3 flips both axes, so scales 2 and 3 are stored as
    // -2 and -3 and the angle stays as given.
    Act("action_sprite_transform", {Num(2), Num(3), Num(45), Num(3)});
    EXPECT_EQ(self->image_xscale, -2.0f);
    EXPECT_EQ(self->image_yscale, -3.0f);
    EXPECT_EQ(self->image_angle, 45.0f);
    Act("action_sprite_colour", {Num(0x00FF00), Num(0.5)});
    EXPECT_EQ(self->image_blend, 0x00FF00u);
    EXPECT_EQ(self->image_alpha, 0.5f);

    Act("action_kill_object");
    // The action only marks the instance for deletion, which is why self can still be read here.
    EXPECT_EQ(self->m_markedForDeletion, 1);
}

TEST_F(Actions, AlarmsAndTimelines)
{
    self->SetAlarm(2, 3);
    Relative(true);
    // The steps come first and the alarm's index second: alarm 2 stands at 3, so 3 + 5 = 8. For
    // the idle alarm 4 a plain addition would give -1 + 5 = 4, not the 5 expected below.
    Act("action_set_alarm", {Num(5), Num(2)});
    EXPECT_EQ(self->GetAlarm(2), 8);
    Act("action_set_alarm", {Num(5), Num(4)});
    EXPECT_EQ(self->GetAlarm(4), 5) << "an alarm at -1 is set";

    Relative(false);
    Act("action_timeline_set", {Num(0), Num(12), Num(0), Num(1)});
    EXPECT_EQ(self->timeline_index, 0);
    EXPECT_EQ(self->timeline_position, 12.0f);
    EXPECT_EQ(self->timeline_running, 1) << "start argument 0 starts";
    EXPECT_EQ(self->timeline_loop, 1);
    Act("action_timeline_pause");
    EXPECT_EQ(self->timeline_running, 0);
    Relative(true);
    // Pausing kept the position, so the relative 3 is added to 12. Stopping, unlike pausing, also
    // takes the position back to 0.
    Act("action_set_timeline_position", {Num(3)});
    EXPECT_EQ(self->timeline_position, 15.0f);
    Act("action_timeline_stop");
    EXPECT_EQ(self->timeline_position, 0.0f);
    EXPECT_EQ(self->timeline_running, 0);
}

TEST_F(Actions, ScoreLivesAndHealthWithTheirEvents)
{
    Act("action_set_score", {Num(10)});
    Relative(true);
    Act("action_set_score", {Num(5)});
    EXPECT_EQ(g_RunGlobals.score, 15);
    Relative(false);

    // Lives are first raised to 1 so that the next call is a real drop to 0. The third call goes
    // from 0 to 0 and must not run the event again. The events are counted right after the calls,
    // with no game step between.
    Act("action_set_life", {Num(1)});
    Act("action_set_life", {Num(0)});
    Act("action_set_life", {Num(0)});
    EXPECT_EQ(LoopGame::Of(EVENT_OTHER_NUMBER, NO_MORE_LIVES).size(), 1u) << "only when lives drop to 0";

    Relative(true);
    Act("action_set_health", {Num(-100)});
    EXPECT_EQ(g_RunGlobals.health, 0.0);
    EXPECT_EQ(LoopGame::Of(EVENT_OTHER_NUMBER, NO_MORE_HEALTH).size(), 1u);
}

// One question about a run global. The global stands on the left and the value on the right: with
// a score of 10, value 11 and operation 1 ask whether 10 < 11. Operation 0 is equality and 2 is
// greater than; the row with operation 7 shows that an unlisted number still holds for equal
// values.
struct Question {
    const char* name;
    double value;
    int operation;
    bool holds;
};

TEST_F(Actions, QuestionsCompareWithTheirOperations)
{
    g_RunGlobals.score = 10;
    g_RunGlobals.lives = 3;
    g_RunGlobals.health = 50;
    const Question cases[] = {
        {"action_if_score", 10, 0, true},  {"action_if_score", 11, 1, true},  {"action_if_score", 10, 2, false},
        {"action_if_life", 2, 2, true},    {"action_if_life", 3, 1, false},   {"action_if_life", 3, 7, true},
        {"action_if_health", 60, 1, true}, {"action_if_health", 50, 0, true},
    };
    for (const Question& q : cases)
        EXPECT_EQ(Act(q.name, {Num(q.value), Num(q.operation)}), q.holds ? 1.0 : 0.0) << q.name << " " << q.value;

    // Comparing 4 with 4 separates the strict operations from the others: 1 and 2 fail, while 0, 3
    // and 4 hold because they accept equality.
    const bool equalHolds[5] = {true, false, false, true, true};
    for (int operation = 0; operation < 5; ++operation)
        EXPECT_EQ(Act("action_if_variable", {Num(4), Num(4), Num(operation)}), equalHolds[operation] ? 1.0 : 0.0)
            << operation;
    // Two strings compare by their text, "abc" coming before "abd". A string against a number
    // answers 0 and reports an error.
    EXPECT_EQ(Act("action_if_variable", {Str("abc"), Str("abd"), Num(1)}), 1.0);
    EXPECT_EQ(Act("action_if_variable", {Str("a"), Num(1), Num(0)}), 0.0);
    EXPECT_NE(LastError().find("Cannot compare arguments."), std::string::npos);

    // With one side or fewer the answer is yes without depending on the generator.
    EXPECT_EQ(Act("action_if_dice", {Num(1)}), 1.0);
    EXPECT_EQ(Act("action_if_dice", {Num(0.5)}), 1.0);
    // Otherwise one word w of the generator decides: w mod round(sides x 1000)
    // at most 1000. A real draw of the same word (w x range / 2^32) disagrees
    // with it on many of these words.
    for (const double sides : {6.0, 2.5, 1e12}) {
        for (int32_t seed = 0; seed < 64; ++seed) {
            // Seeding twice with the same value lets the test look at the word first and then have
            // the action draw that very word.
            Random_Seed(seed);
            const uint32_t word = Random_Next();
            // 64 bits are needed because 1e12 sides give a range of 1e15. That exceeds every
            // 32-bit word, so the remainder is the word itself. With 6 sides the range is 6000,
            // and remainders 0 to 1000 answer yes.
            const auto range = static_cast<uint64_t>(std::llround(sides * 1000.0));
            Random_Seed(seed);
            EXPECT_EQ(Act("action_if_dice", {Num(sides)}), word % range <= 1000 ? 1.0 : 0.0) << sides << " " << seed;
        }
    }
    EXPECT_EQ(Act("action_if", {Num(7)}), 7.0) << "answers its argument";
    // Counts the instances of an object: there is no obj_b, so "equal to 0" holds. There is one
    // obj_a, so "greater than 1" does not.
    EXPECT_EQ(Act("action_if_number", {Num(0), Num(1), Num(0)}), 1.0);
    EXPECT_EQ(Act("action_if_number", {Num(1), Num(0), Num(2)}), 0.0);

    // 32 and 48 are both multiples of 16, but 48 leaves 16 when divided by 32. The last question
    // passes because only x is then checked.
    self->SetPosition(32, 48);
    EXPECT_EQ(Act("action_if_aligned", {Num(16), Num(16)}), 1.0);
    EXPECT_EQ(Act("action_if_aligned", {Num(32), Num(32)}), 0.0);
    EXPECT_EQ(Act("action_if_aligned", {Num(32), Num(0)}), 1.0) << "a snap of 0 is not checked";
}

TEST_F(Actions, ParticleActionsMakeTheSystemAndSlotsOnFirstUse)
{
    Act("action_parttype_life", {Num(3), Num(10), Num(20)});
    EXPECT_TRUE(ParticleSystem_Exists(g_actionParticles.system));
    EXPECT_TRUE(ParticleType_Exists(g_actionParticles.types[3]));

    // Unlike the system and the types, an emitter is not made on first use: a burst from an empty
    // slot reports an error and adds no particles, so the later count is exactly 5.
    Act("action_partemit_burst", {Num(0), Num(3), Num(5)});
    EXPECT_NE(LastError().find("The particle emitter must first be created."), std::string::npos);
    Act("action_partemit_create", {Num(0), Num(0), Num(0), Num(10), Num(0), Num(10)});
    Act("action_partemit_burst", {Num(0), Num(3), Num(5)});
    EXPECT_EQ(ParticleSystem_ParticleCount(g_actionParticles.system), 5);
    Act("action_partsyst_clear");
    EXPECT_EQ(ParticleSystem_ParticleCount(g_actionParticles.system), 0);
    Act("action_partsyst_destroy");
    EXPECT_EQ(g_actionParticles.system, -1);
}

// Each particle action on slot 2 (or emitter slot 1) leaves the type or the
// emitter as its arguments say; the system and the slots are made on first use.
TEST_F(Actions, ParticleActionsSetTheirSlotsTypeAndEmitter)
{
    struct Case {
        const char* action;
        std::vector<double> args;
        std::function<void(const ParticleType&)> check;
    };
    // The cases run in this order on the same type in slot 2, so settings carry over from one to
    // the next. Each check therefore reads only fields its own action sets.
    const Case cases[] = {
        {"action_parttype_create_old", {2, PT_SHAPE_DISK, 0.5, 1.5, 0xFF, 0xFF00},
         [](const ParticleType& t) {
             EXPECT_EQ(t.shape, PT_SHAPE_DISK);
             EXPECT_EQ(t.size.min, 0.5f);
             EXPECT_EQ(t.size.max, 1.5f);
             EXPECT_EQ(t.colourMode, PT_COLOUR_TWO);
             EXPECT_EQ(t.colour[0], 0xFFu);
             EXPECT_EQ(t.colour[1], 0xFF00u);
         }},
        {"action_parttype_create", {2, PT_SHAPE_STAR, -1, 1, 2, 0.25},
         [](const ParticleType& t) {
             EXPECT_EQ(t.shape, PT_SHAPE_STAR);
             EXPECT_EQ(t.size.increment, 0.25f);
             EXPECT_EQ(t.sprite, -1);
         }},
        {"action_parttype_color", {2, 0, 0xFF, 0xFF0000, 1, 0},
         [](const ParticleType& t) {
             EXPECT_EQ(t.colourMode, PT_COLOUR_MIX) << "kind 0 mixes";
             // The start alpha lands at index 0 and the end alpha at index 2, the last of the
             // three stages.
             EXPECT_EQ(t.alpha[0], 1.0f);
             EXPECT_EQ(t.alpha[2], 0.0f);
         }},
        {"action_parttype_colour", {2, 1, 0xFF, 0xFF0000, 0.5, 0.5},
         [](const ParticleType& t) {
             EXPECT_EQ(t.colourMode, PT_COLOUR_TWO) << "other kinds change from one to the other";
             EXPECT_EQ(t.colour[1], 0xFF0000u);
         }},
        {"action_parttype_speed", {2, 1, 3, 80, 100, 0.1},
         [](const ParticleType& t) {
             EXPECT_EQ(t.speed.min, 1.0f);
             EXPECT_EQ(t.speed.max, 3.0f);
             EXPECT_FLOAT_EQ(t.speed.increment, -0.1f) << "the friction slows";
             EXPECT_EQ(t.direction.min, 80.0f);
             EXPECT_EQ(t.direction.max, 100.0f);
         }},
        {"action_parttype_gravity", {2, 0.2, 270},
         [](const ParticleType& t) {
             EXPECT_FLOAT_EQ(t.gravityAmount, 0.2f);
             EXPECT_EQ(t.gravityDirection, 270.0f);
         }},
        {"action_parttype_secondary", {2, 2, -3, 15, 4},
         [](const ParticleType& t) {
             EXPECT_EQ(t.stepNumber, -3);
             // The type stores the index found in the slot, not the slot number. Here the slot
             // names itself, so the particle type spawns its own kind.
             EXPECT_EQ(t.stepType, g_actionParticles.types[2]) << "the step slot as it stands";
             EXPECT_EQ(t.deathNumber, 4);
             // Naming an empty slot does not fill it: the number 4 is stored, but the type stays
             // -1.
             EXPECT_EQ(t.deathType, -1) << "slot 15 holds no type";
         }},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        Act(c.action, args);
        // Must stop the test on failure, since the next line dereferences the type.
        ASSERT_TRUE(ParticleType_Exists(g_actionParticles.types[2])) << c.action;
        c.check(*ParticleType_Get(g_actionParticles.types[2]));
    }
    EXPECT_TRUE(ParticleSystem_Exists(g_actionParticles.system));

    const int32_t system = g_actionParticles.system;
    Act("action_partemit_create", {Num(1), Num(PS_SHAPE_ELLIPSE), Num(0), Num(20), Num(0), Num(10)});
    const int32_t emitter = g_actionParticles.emitters[1];
    ASSERT_TRUE(ParticleEmitter_Exists(system, emitter));
    // Only sets the number on the emitter; the particles appear when the system is next updated.
    Act("action_partemit_stream", {Num(1), Num(2), Num(4)});
    EXPECT_EQ(ParticleSystem_Get(system)->emitters[size_t(emitter)].number, 4);
    EXPECT_EQ(ParticleSystem_Get(system)->emitters[size_t(emitter)].shape, PS_SHAPE_ELLIPSE);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 4) << "a stream of 4 a step";
    Act("action_partemit_destroy", {Num(1)});
    EXPECT_FALSE(ParticleEmitter_Exists(system, emitter));
    // A slot value other than -1 is thus no proof that the emitter still exists;
    // ParticleEmitter_Exists has to be asked.
    EXPECT_EQ(g_actionParticles.emitters[1], emitter) << "the slot keeps its old index";

    Act("action_partsyst_create", {Num(-50)});
    EXPECT_EQ(g_actionParticles.system, system) << "the system is kept and cleared";
    EXPECT_EQ(ParticleSystem_ParticleCount(system), 0);
    EXPECT_EQ(g_actionParticles.types[2], -1) << "and the slots forgotten";
    EXPECT_EQ(g_actionParticles.emitters[1], -1);
}

TEST_F(Actions, EffectsGoAboveOrBelowAtTheirOwnPlace)
{
    Act("action_effect", {Num(EF_EXPLOSION), Num(10), Num(20), Num(EF_SIZE_SMALL), Num(0xFF), Num(0)});
    ASSERT_TRUE(ParticleSystem_Exists(g_effects.systemAbove));
    const ParticleSystem* above = ParticleSystem_Get(g_effects.systemAbove);
    // Without particles the loop below would pass having checked nothing.
    ASSERT_GT(above->count, 0);
    EXPECT_EQ(ParticleSystem_ParticleCount(g_effects.systemBelow), 0);
    for (int i = 0; i < above->count; ++i) {
        EXPECT_NEAR(above->particles[size_t(i)].x, 10, 1) << "not at the instance (100, 100)";
        EXPECT_NEAR(above->particles[size_t(i)].y, 20, 1);
    }
    Act("action_effect", {Num(EF_RING), Num(10), Num(20), Num(EF_SIZE_SMALL), Num(0xFF), Num(1)});
    EXPECT_GT(ParticleSystem_ParticleCount(g_effects.systemBelow), 0) << "below when asked";
    // The effect systems are globals apart from the action slots, so the test clears them itself.
    Effect_Clear();
}

TEST_F(Actions, SleepWaitsTheMillisecondsWithoutDrawing)
{
    const int64_t before = LoopClock::now;
    Act("action_sleep", {Num(12.5), Num(0)});
    // The clock counts microseconds: 12.5 ms is 12500, which also shows that the fraction is not
    // cut off. The upper bound allows 500 more.
    EXPECT_GE(LoopClock::now - before, 12500);
    EXPECT_LT(LoopClock::now - before, 13000);
}

// Three rooms in order; play starts in the first.
class ActionRooms : public BuiltinFixture {
protected:
    void SetUp() override
    {
        BuiltinFixture::SetUp();
        Action_RegisterBuiltins();
        StartGame({Object("obj_a", {})}, {RoomWith({{100, 100, 0, FIRST_ID}}), RoomWith({}, "room_b"), RoomWith({}, "room_c")},
                  {0, 1, 2});
    }
};

TEST_F(ActionRooms, RoomAndGameActionsAskForTheirRoom)
{
    CInstance* self = InstanceMap::Find(FIRST_ID);
    struct Case {
        const char* action;
        std::vector<double> args;
        int32_t request;
    };
    const Case cases[] = {
        {"action_next_room", {}, 1},         {"action_another_room", {2}, 2},      {"action_current_room", {}, 0},
        {"action_end_game", {}, ROOM_REQUEST_END_GAME}, {"action_restart_game", {}, ROOM_REQUEST_RESTART_GAME},
    };
    for (const Case& c : cases) {
        // The actions only leave a request and the room does not change, so each case starts from
        // room 0. Clearing the code keeps the previous case's request from passing for this one's.
        RoomRequestCode = ROOM_REQUEST_NONE;
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        CallReal(c.action, args, self);
        EXPECT_EQ(RoomRequestCode, c.request) << c.action;
    }
    EXPECT_EQ(CallReal("action_if_previous_room", {}, self), 0.0) << "the first room";
    EXPECT_EQ(CallReal("action_if_next_room", {}, self), 1.0);
    RoomRequestCode = ROOM_REQUEST_NONE;
    CallReal("action_previous_room", {}, self);
    EXPECT_NE(LastError().find("Moving to previous room before the first room."), std::string::npos)
        << "the room error of room_goto_previous";
}

// At namespace scope so that the launcher below can fill it without capturing anything.
std::vector<std::string> g_launched;

TEST_F(Actions, WebpageOpensOnlyWebAddressesThroughAnArgumentVector)
{
    g_launched.clear();
    // Stands in for the real browser. It reports success, so the error expected below can only
    // come from the action refusing the address before launching.
    Host_SetBrowserLauncher([](const std::vector<std::string>& argv) {
        g_launched.insert(g_launched.end(), argv.begin(), argv.end());
        return true;
    });
    Act("action_webpage", {Str("file:///etc/passwd; rm -rf ~")});
    EXPECT_TRUE(g_launched.empty());
    EXPECT_NE(LastError().find("Failed to open the webpage."), std::string::npos);
    // Takes the test's launcher out again, as the setting would otherwise outlive this test.
    Host_SetBrowserLauncher(nullptr);
}

} // namespace ActionsTests
