// The legacy actions end to end, as a game made of action blocks uses them:
// bytecode events of an actor (create, alarm, step, draw, draw GUI) and of a
// marker it creates, run frame by frame by loomwright-runner. The scripts'
// output shows the motion, the relative rule, score, lives and health, the
// questions, instance creation and destruction, the alarm and the end of the
// game; the GUI pass saves the screen as "actions_run.png". Tables of cases
// then run the other actions, grouped by kind, in the create event of an
// actor beside a solid block, each printing what it changed or the report
// it left.
#include "Runner/BytecodeGame.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ActionsRunTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;

// Runs an action for its effect and drops what it returns, where Ask prints the returned value.
std::string Act(const std::string& action, const std::vector<Arg>& args = {})
{
    return Dropped(CallWith(action, args));
}

std::string Ask(const std::string& question, const std::vector<Arg>& args)
{
    return Printed(CallWith(question, args));
}

// Prints a variable (a built-in one named by `.builtin`).
std::string Show(const std::string& variable)
{
    // The last instruction drops the value that show_debug_message itself returns, so that nothing
    // is left on the stack.
    return " push.v " + variable + "\n call.i show_debug_message 1\n popz.v\n";
}

std::string Say(const char* text)
{
    return Printed(CallWith("string", {Arg(text)}));
}

// Events name their code by position, so these must stay in the order of the .code blocks in
// ActionGame.
enum Code : int32_t { ACTOR_CREATE = 0, ACTOR_ALARM, ACTOR_STEP, ACTOR_DRAW, ACTOR_GUI, MARKER_CREATE, MARKER_DESTROY };

Game ActionGame()
{
    Game game;
    // The relative flag stays on until an action turns it off, so each relative stretch is closed
    // by setting it to 0. In the score, life and health questions the second argument picks the
    // comparison: 0 equal, 1 smaller, 2 larger. So 25 = 25, 25 < 30 and 3 > 2 answer 1, while 80 <
    // 50 answers 0. The marker is made with the flag on, at 105 + 20 and 55 + 30.
    game.code =
        ".builtin x y hspeed score lives health\n"
        ".code actor_create\n" +
        Act("action_move_to", {100, 50}) + Act("action_set_hspeed", {3}) + Act("action_set_relative", {1}) +
        Act("action_set_hspeed", {2}) + Act("action_move_to", {5, 5}) + Act("action_set_score", {10}) +
        Act("action_set_score", {15}) + Act("action_set_relative", {0}) + Act("action_set_life", {3}) +
        Act("action_set_health", {80}) + Show("self.x") + Show("self.y") + Show("self.hspeed") +
        Show("self.score") + Show("self.lives") + Show("self.health") +
        Ask("action_if_score", {25, 0}) + Ask("action_if_score", {30, 1}) + Ask("action_if_life", {2, 2}) +
        Ask("action_if_health", {50, 1}) + Ask("action_if_variable", {3, 5, 3}) + Ask("action_if_number", {1, 0, 0}) +
        Act("action_set_relative", {1}) + Act("action_create_object", {1, 20, 30}) +
        Act("action_set_relative", {0}) + Ask("action_if_number", {1, 0, 0}) + Act("action_move", {"01", 1}) +
        Act("action_set_alarm", {2, 0}) + " exit.i\n"
        ".code actor_alarm\n" +
        Say("alarm") + Show("self.x") + Act("action_end_game") + " exit.i\n"
        ".code actor_step\n" +
        Say("step") + Show("self.x") + " exit.i\n"
        ".code actor_draw\n" +
        Act("action_color", {0xFFFFFF}) + Act("action_draw_score", {10, 10, "Score: "}) +
        Act("action_draw_life", {10, 40, "Lives: "}) + Act("action_draw_health", {10, 80, 210, 96, 0, 0}) +
        Say("draw") + " exit.i\n"
        ".code actor_gui\n" +
        Act("screen_save", {"actions_run.png"}) + " exit.i\n"
        ".code marker_create\n" +
        Say("marker") + Show("self.x") + Show("self.y") + Act("action_kill_object") + " exit.i\n"
        ".code marker_destroy\n" +
        Say("gone") + " exit.i\n";
    DataFile::ObjectSpec actor, marker;
    actor.name = "obj_actor";
    actor.events = {{0, 0, ACTOR_CREATE}, {2, 0, ACTOR_ALARM}, {3, 0, ACTOR_STEP}, {8, 0, ACTOR_DRAW},
                    {8, 64, ACTOR_GUI}};
    marker.name = "obj_marker";
    marker.events = {{0, 0, MARKER_CREATE}, {1, 0, MARKER_DESTROY}};
    // The marker has to be object 1, because the action code creates and counts it by that index.
    game.objects = {actor, marker};
    game.instances = {{0, 0, 0, 100001}};
    return game;
}

TEST(ActionsRun, ActionBlocksInObjectEventsPlayAGameThatEndsItself)
{
    ScratchFolder folder;
    // Has to outlive the run, so that the picture is saved in the scratch folder, where the last
    // check looks for it.
    BytecodeGame::SaveHome home(folder.Path());
    const auto run = BytecodeGame::PlayFrames(folder, ActionGame());
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    // Create: at (105, 55) with hspeed 5 after the relative moves, score 25
    // from two relative sets, lives and health as set; the questions; the
    // marker made 20, 30 from the actor, destroyed at once, so that no marker
    // is counted. Then the alarm set to 2: one step and one drawing, then the
    // alarm ends the game before the second step.
    // The nine-way move given a text of two characters reports the action,
    // its event and its object, and the game goes on.
    std::string printed = run.Printed();
    // The second position is the line break before "step". Adding 1 puts that break into the piece
    // that is cut out, so the text left over goes on with "step" and no blank line between.
    const size_t error = printed.find("ERROR!!!"), resumed = printed.find("\nstep\n");
    ASSERT_NE(error, std::string::npos) << printed;
    ASSERT_NE(resumed, std::string::npos) << printed;
    const std::string report = printed.substr(error, resumed + 1 - error);
    EXPECT_NE(report.find("of Create Event\nfor object obj_actor:"), std::string::npos) << report;
    EXPECT_NE(report.find("Wrong argument to action_move()."), std::string::npos) << report;
    printed.erase(error, resumed + 1 - error);
    // The step event shows 105 because the motion comes after it; hspeed 5 then makes 110, which
    // the alarm event shows in the second frame. The alarm goes from 2 to 1 in the first frame and
    // fires at 0 in the second, ahead of the step event.
    EXPECT_EQ(printed, "105\n55\n5\n25\n3\n80\n"
                       "1\n1\n1\n0\n1\n1\n"
                       "marker\n125\n85\ngone\n"
                       "1\n"
                       "step\n105\ndraw\n"
                       "alarm\n110\n")
        << run.log;
    // The GUI event prints nothing, so the saved picture is the sign that it ran.
    EXPECT_TRUE(BytecodeGame::KeepSavedPicture(folder, "actions_run.png"));
}


// One case of the action table: its code in the actor's create event, what
// it prints, and the report it leaves ("" for none).
struct ActionCase {
    // Also the key of the case's section in the output, so it must be unique within a table: two
    // cases of one name would have their output joined.
    const char* what;
    std::string code;
    // Compared in full, but only when the report is empty.
    const char* printed;
    // Looked for anywhere in the section, since a report has more text around the message.
    const char* report = "";
};

// Opens the line that starts a case's section, so no case may print a line of its own that begins
// like this.
const std::string kMarker = "== ";

// Sprite 0: 16 × 16, origin at its top-left corner. obj_block (0, solid) at
// (200, 100) and obj_actor (1) at (100, 100) wear it; obj_parent (2) and
// obj_child (3, its child) say who they are when made, the child then runs
// the parent's create event through action_inherited. scr_pair answers
// argument0 × 10 + argument4.
Game TableGame(const std::vector<ActionCase>& cases)
{
    Game game;
    game.code = ".builtin x y speed direction hspeed vspeed image_xscale image_speed image_blend image_alpha "
                "timeline_position timeline_running timeline_speed path_index path_speed object_index show_score "
                "caption_score show_lives caption_lives show_health caption_health cursor_sprite argument0 "
                "argument4\n"
                ".code actor_create\n";
    // All cases run one after the other in a single create event, on the same actor. What a case
    // leaves behind, such as position, speed, scale or the relative flag, is what the next one
    // starts from. Some cases count on that, so moving or removing one can change the results of
    // those below it.
    for (const ActionCase& c : cases) game.code += Say((kMarker + c.what).c_str()) + c.code;
    game.code += Act("action_end_game") + " exit.i\n"
                 ".code parent_create\n" +
                 Say("parent") + " exit.i\n"
                 ".code child_create\n" +
                 Say("child") + Act("action_inherited") + " exit.i\n"
                 ".code scr_pair args=5\n"
                 " push.b.v self.argument0\n push.i.e 10\n mul.i.v\n push.b.v self.argument4\n add.v.v\n ret.v\n";
    // The only script, so the cases call it by index 0. Given the arguments 1 to 5, argument0 is 1
    // and argument4 is 5, which makes 1 × 10 + 5 = 15.
    game.scripts = {"scr_pair"};
    DataFile::SpriteSpec square;
    square.name = "spr_square";
    square.frames = {0};
    game.sprites = {square};
    game.entries = {DataFile::UntrimmedEntry(0, 0, 0, 16, 16)};
    const std::vector<uint32_t> grey(16 * 16, 0xFF808080u);
    game.pages = {DataFile::TexturePageSpec{0, DataFile::EncodePNG(grey.data(), 16, 16)}};
    DataFile::ObjectSpec block, actor, parent, child;
    block.name = "obj_block";
    block.sprite = 0;
    block.solid = true;
    actor.name = "obj_actor";
    actor.sprite = 0;
    // The last number is the position of the .code block: actor_create 0, parent_create 1,
    // child_create 2. A block put in between would shift them.
    actor.events = {{0, 0, 0}};
    parent.name = "obj_parent";
    parent.events = {{0, 0, 1}};
    child.name = "obj_child";
    child.parent = 2;
    child.events = {{0, 0, 2}};
    // The cases name objects by their position in this list, and so does the child's parent, so
    // new objects belong at the end.
    game.objects = {block, actor, parent, child};
    game.instances = {{200, 100, 0, 100001}, {100, 100, 1, 100002}};
    return game;
}

// The output of each case, by its name.
std::map<std::string, std::string> Sections(const std::string& output)
{
    std::map<std::string, std::string> sections;
    // Null until the first marker, so lines printed before it are dropped. Adding entries to a map
    // does not move the older ones, so the pointer stays valid while sections are added.
    std::string* current = nullptr;
    std::stringstream in(output);
    for (std::string line; std::getline(in, line);) {
        // A backward search from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        if (line.rfind(kMarker, 0) == 0) current = &sections[line.substr(kMarker.size())];
        else if (current != nullptr) *current += line + "\n";
    }
    return sections;
}

void PlayTable(const std::vector<ActionCase>& cases)
{
    ScratchFolder folder;
    BytecodeGame::SaveHome home(folder.Path());
    const auto run = BytecodeGame::Play(folder, TableGame(cases));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    const auto sections = Sections(run.Printed());
    for (const ActionCase& c : cases) {
        const auto found = sections.find(c.what);
        // A missing section means that the case's marker was not printed. This check leaves
        // PlayTable, so the cases after it are not looked at, while the checks below let the loop
        // go on.
        ASSERT_NE(found, sections.end()) << c.what << "\n" << run.output;
        if (*c.report == '\0') EXPECT_EQ(found->second, c.printed) << c.what;
        else EXPECT_NE(found->second.find(c.report), std::string::npos) << c.what << "\n" << found->second;
    }
}

// A move to a place followed by the action, then the variables shown.
std::string At(int x, int y, const std::string& then)
{
    // Needs the relative flag to be off, or the place would be added to the old one. The zero
    // motion stops the actor and turns it to direction 0, which is where the case then starts
    // from.
    return Act("action_move_to", {x, y}) + Act("action_set_motion", {0, 0}) + then;
}

// The first three cases build on each other. Direction 90 at speed 4 is vspeed -4, as y grows
// downwards; adding speed 3 in direction 0 gives hspeed 3 and vspeed -4, so speed 5; reversing
// then makes vspeed 4. The added path gets index 0, as the game has no other, and ending it sets
// path_index to -1.
TEST(ActionsRun, MotionActionsMoveTheCallingInstance)
{
    // The block begins at x 200, so the actor, 16 wide, touches it at 184. Snapping takes 45 down
    // to 32 and 70 down to 64. The relative linear step aims at 100 + 0, 300 + 40 and covers 4 of
    // it, to y 304. The potential step has its target at direction 270 while the actor faces 0, so
    // it turns 30 degrees to 330; already facing 270, it goes 3 straight down.
    PlayTable({
        {"set_motion sets direction then speed", Act("action_set_motion", {90, 4}) + Show("self.direction") + Show("self.speed"),
         "90\n4\n"},
        {"set_motion relative adds the motion",
         Act("action_set_relative", {1}) + Act("action_set_motion", {0, 3}) + Act("action_set_relative", {0}) +
             Show("self.hspeed") + Show("self.vspeed") + Show("self.speed"),
         "3\n-4\n5\n"},
        {"reverse_ydir", Act("action_reverse_ydir") + Show("self.vspeed"), "4\n"},
        {"move_point heads for the point", At(100, 100, Act("action_move_point", {100, 300, 2})) + Show("self.direction") + Show("self.speed"),
         "270\n2\n"},
        {"snap", At(45, 70, Act("action_snap", {32, 32})) + Show("self.x") + Show("self.y"), "32\n64\n"},
        {"wrap horizontally", At(-10, 50, Act("action_set_hspeed", {-1}) + Act("action_wrap", {0})) + Show("self.x") + Show("self.y"),
         "630\n50\n"},
        {"move_contact with no maximum stops at the solid block",
         At(150, 100, Act("action_move_contact", {0, 0, 0})) + Show("self.x"), "184\n"},
        {"bounce off the solid block", At(184, 100, Act("action_set_hspeed", {4}) + Act("action_bounce", {0, 0})) + Show("self.hspeed"),
         "-4\n"},
        {"linear_step", At(100, 300, Act("action_linear_step", {140, 300, 4, 0})) + Show("self.x"), "104\n"},
        {"linear_step relative",
         At(100, 300, Act("action_set_relative", {1}) + Act("action_linear_step", {0, 40, 4, 0}) + Act("action_set_relative", {0})) +
             Show("self.y"),
         "304\n"},
        {"potential_step turns at most 30 degrees from the direction",
         At(100, 300, Act("action_potential_step", {100, 360, 3, 0})) + Show("self.direction"), "330\n"},
        {"potential_step heads down already", At(100, 300, Act("action_set_motion", {270, 0}) + Act("action_potential_step", {100, 360, 3, 0})) + Show("self.x") + Show("self.y"),
         "100\n303\n"},
        {"move_random lands on the snap grid", At(100, 100, Act("action_move_random", {32, 32})) + Ask("action_if_aligned", {32, 32}),
         "1\n"},
        {"path follows an added path from its start",
         At(0, 0, Dropped(CallWith("path_add", {})) + Act("path_add_point", {0, 50, 60, 100}) + Act("path_add_point", {0, 150, 60, 100}) +
                      Act("action_path", {0, 2, 0, 1})) +
             Show("self.path_index") + Show("self.x") + Show("self.y") + Act("action_path_speed", {5}) + Show("self.path_speed") +
             Act("action_path_end") + Show("self.path_index"),
         "0\n50\n60\n5\n-1\n"},
    });
}

// Objects 7, 8 and 9 do not exist, so the random choice can only be object 0, and the copy at 300,
// 300 makes two blocks. That copy covers 305, 305, so kill_position in the next case brings the
// count back to 1.
TEST(ActionsRun, InstanceSpriteAndTimelineActions)
{
    // The second set_sprite passes scale 0 and so leaves the 2 from the case before. After
    // change_object the actor is an obj_block, so a case added below it would run on a block; the
    // create event itself still runs on to show the new index and end the game.
    PlayTable({
        {"create_object_random takes the one object that exists",
         Act("action_create_object_random", {7, 0, 8, 9, 300, 300}) + Ask("instance_number", {0}), "2\n"},
        {"kill_position destroys what lies there", Act("action_kill_position", {305, 305}) + Ask("instance_number", {0}), "1\n"},
        {"a child's create event inherits its parent's", Act("action_create_object", {3, 0, 0}), "child\nparent\n"},
        {"set_sprite with a scale", Act("action_set_sprite", {0, 2}) + Show("self.image_xscale"), "2\n"},
        {"set_sprite without a scale keeps it", Act("action_set_sprite", {0, 0}) + Show("self.image_xscale"), "2\n"},
        {"sprite_set", Act("action_sprite_set", {0, -1, 0.5}) + Show("self.image_speed"), "0.50\n"},
        {"sprite_color", Act("action_sprite_color", {255, 0.25}) + Show("self.image_blend") + Show("self.image_alpha"), "255\n0.25\n"},
        {"set_timeline runs it from the position",
         Act("action_set_timeline", {0, 5}) + Show("self.timeline_position") + Show("self.timeline_running"), "5\n1\n"},
        {"set_timeline_speed", Act("action_set_timeline_speed", {2}) + Show("self.timeline_speed"), "2\n"},
        {"timeline_start after a pause",
         Act("action_timeline_pause") + Show("self.timeline_running") + Act("action_timeline_start") + Show("self.timeline_running"),
         "0\n1\n"},
        {"change_object", Act("action_change_object", {0, 0}) + Show("self.object_index"), "0\n"},
    });
}

// An empty expected text means that the action neither prints nor reports anything, as a report
// would land in the same section.
TEST(ActionsRun, QuestionsAndCode)
{
    // At x 190 the actor reaches 206 and overlaps the block, which begins at 200; at x 100 it ends
    // at 116 and does not. With the relative flag on, 100 + 90 gives the same 190. For if_mouse, 0
    // asks whether no button is held. The arguments of set_caption go in pairs of flag and text,
    // for score, lives and health.
    PlayTable({
        {"if_empty and if_collision against the solid block",
         At(190, 100, Ask("action_if_empty", {190, 100, 0}) + Ask("action_if_collision", {190, 100, 0}) +
                          Ask("action_if_empty", {300, 300, 0}) + Ask("action_if_collision", {300, 300, 1})),
         "0\n1\n1\n0\n"},
        {"if_object", At(100, 100, Ask("action_if_object", {0, 190, 100}) + Ask("action_if_object", {0, 100, 100})), "1\n0\n"},
        {"if_object relative",
         At(100, 100, Act("action_set_relative", {1}) + Ask("action_if_object", {0, 90, 0}) + Act("action_set_relative", {0})),
         "1\n"},
        {"show_info, then if_mouse with no button held", Act("action_show_info") + Ask("action_if_mouse", {0}) + Ask("action_if_mouse", {1}), "1\n0\n"},
        {"if_sound of no sound", Ask("action_if_sound", {3}), "0\n"},
        {"if_previous_room and if_next_room in the only room", Ask("action_if_previous_room", {}) + Ask("action_if_next_room", {}),
         "0\n0\n"},
        {"execute_script answers the script's result", Ask("action_execute_script", {0, 1, 2, 3, 4, 5}), "15\n"},
        {"set_caption",
         Act("action_set_caption", {1, "Points: ", 0, "Ships: ", 1, "Hull: "}) + Show("self.show_score") +
             Show("self.caption_score") + Show("self.show_lives") + Show("self.caption_lives") + Show("self.caption_health"),
         "1\nPoints: \n0\nShips: \nHull: \n"},
        {"set_cursor", Act("action_set_cursor", {0, 1}) + Show("self.cursor_sprite"), "0\n"},
        {"cd actions without a drive", Act("action_cd_play", {1, 2}) + Ask("action_cd_present", {}) + Ask("action_cd_playing", {}) +
                                           Act("action_cd_pause") + Act("action_cd_resume") + Act("action_cd_stop"),
         "0\n0\n"},
        {"obsolete names do nothing",
         Act("action_path_old", {0, 1, 2}) + Act("action_draw_font", {0}) + Act("action_draw_font_old", {0, 1, 2, 3, 4, 5}) +
             Act("action_fill_color", {0}) + Act("action_fill_colour", {0}) + Act("action_line_color", {0}) +
             Act("action_line_colour", {0}) + Act("action_highscore"),
         ""},
    });
}

TEST(ActionsRun, GameWindowAndTableActions)
{
    // Clearing is checked by reading the first place before and after, 500 and then 0. The full
    // screen calls set a known state first, so the toggle must lead from 0 to 1.
    PlayTable({
        {"save_game writes the save", Act("action_save_game", {"slot1.sav"}) + Ask("file_exists", {"slot1.sav"}), "1\n"},
        {"highscore_clear empties the table",
         Act("highscore_add", {"Ann", 500}) + Ask("highscore_value", {1}) + Act("action_highscore_clear") +
             Ask("highscore_value", {1}),
         "500\n0\n"},
        {"highscore_show ignores its eleven arguments", Act("action_highscore_show", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), ""},
        {"fullscreen: 2 full screen, 1 windowed, anything else toggles",
         Act("action_fullscreen", {2}) + Ask("window_get_fullscreen", {}) + Act("action_fullscreen", {1}) +
             Ask("window_get_fullscreen", {}) + Act("action_fullscreen", {0}) + Ask("window_get_fullscreen", {}),
         "1\n0\n1\n"},
        // Without a display the question takes its default answer, yes.
        {"message and if_question shown without a display", Act("action_message", {"Hello#there"}) + Ask("action_if_question", {"Go on?"}),
         "1\n"},
        {"show_video of no file", Act("action_show_video", {"missing.mp4", 0, 0}), ""},
    });
}

// A report does not end the game: it lands in the section of its case, and the next case still has
// to print its marker. The printed text is left empty here and is not compared.
TEST(ActionsRun, ResourceAndSoundActionsReportWhatIsMissing)
{
    // The game has one sprite and no sounds or backgrounds, so sound 3, sprite 5 and background 0
    // do not exist. The replace_sprite case names sprite 0, which does, so the missing file is
    // what gets reported, whereas replacing the sound or the background already fails at the
    // resource.
    PlayTable({
        {"sound of no sound", Act("action_sound", {3, 0}), "", "Trying to play non-existing sound."},
        {"end_sound of no sound", Act("action_end_sound", {3}), "", "Trying to stop non-existing sound."},
        {"replace_sprite from no file", Act("action_replace_sprite", {0, "missing.png", 1}), "", "File does not exist."},
        {"replace_sound of no sound", Act("action_replace_sound", {3, "missing.ogg"}), "",
         "Trying to replace non-existing resource."},
        {"replace_background of no background", Act("action_replace_background", {0, "missing.png"}), "",
         "Trying to replace non-existing resource."},
        {"snapshot to no name", Act("action_snapshot", {""}), "", "Trying to save screen to empty image file name."},
        {"draw_sprite of no sprite", Act("action_draw_sprite", {5, 0, 0, 0}), "", "Trying to draw a non-existing sprite."},
        {"draw_background of no background", Act("action_draw_background", {0, 0, 0, 0}), "",
         "Trying to draw a non-existing background."},
    });
}

} // namespace ActionsRunTests
