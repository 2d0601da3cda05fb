// The legacy actions end to end, as a game made of action blocks uses them:
// bytecode events of an actor (create, alarm, step, draw, draw GUI) and of a
// marker it creates, run frame by frame by loomwright-runner. The scripts'
// output shows the motion, the relative rule, score, lives and health, the
// questions, instance creation and destruction, the alarm and the end of the
// game; the GUI pass saves the screen as "actions_run.png".
#include "Runner/BytecodeGame.h"

#include <string>
#include <vector>

namespace ActionsRunTests {

using BytecodeGame::Arg;
using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Game;
using BytecodeGame::Printed;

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
    return " push.v " + variable + "\n call.i show_debug_message 1\n popz.v\n";
}

std::string Say(const char* text)
{
    return Printed(CallWith("string", {Arg(text)}));
}

enum Code : int32_t { ACTOR_CREATE = 0, ACTOR_ALARM, ACTOR_STEP, ACTOR_DRAW, ACTOR_GUI, MARKER_CREATE, MARKER_DESTROY };

Game ActionGame()
{
    Game game;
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
    game.objects = {actor, marker};
    game.instances = {{0, 0, 0, 100001}};
    return game;
}

TEST(ActionsRun, ActionBlocksInObjectEventsPlayAGameThatEndsItself)
{
    ScratchFolder folder;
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
    const size_t error = printed.find("ERROR!!!"), resumed = printed.find("\nstep\n");
    ASSERT_NE(error, std::string::npos) << printed;
    ASSERT_NE(resumed, std::string::npos) << printed;
    const std::string report = printed.substr(error, resumed + 1 - error);
    EXPECT_NE(report.find("of Create Event\nfor object obj_actor:"), std::string::npos) << report;
    EXPECT_NE(report.find("Wrong argument to action_move()."), std::string::npos) << report;
    printed.erase(error, resumed + 1 - error);
    EXPECT_EQ(printed, "105\n55\n5\n25\n3\n80\n"
                       "1\n1\n1\n0\n1\n1\n"
                       "marker\n125\n85\ngone\n"
                       "1\n"
                       "step\n105\ndraw\n"
                       "alarm\n110\n")
        << run.log;
    EXPECT_TRUE(BytecodeGame::KeepSavedPicture(folder, "actions_run.png"));
}

} // namespace ActionsRunTests
