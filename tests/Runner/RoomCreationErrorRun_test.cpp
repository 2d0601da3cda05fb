// An error in a room's creation code names the room's creation code in its
// report, not the event that ran before it (here the create event of the
// room's one instance).
#include "Runner/BytecodeGame.h"

#include <string>

namespace RoomCreationErrorRunTests {

using BytecodeGame::CallWith;
using BytecodeGame::Dropped;
using BytecodeGame::Printed;
using BytecodeGame::Game;

Game WithInstanceAndRoomCode(const std::string& roomCode)
{
    Game game;
    game.code = ".code first_create\n" + Dropped(CallWith("show_debug_message", {"created"})) + " exit.i\n" +
                ".code room_create\n" + roomCode + " exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec first;
    first.name = "obj_first";
    first.events = {{0, 0, 0}};
    game.objects = {first};
    game.instances = {{0, 0, 0, 100001}};
    return game;
}

TEST(RoomCreationErrorRun, AFatalErrorInTheRoomsCreationCodeNamesIt)
{
    ScratchFolder folder;
    const auto run = BytecodeGame::Play(folder, WithInstanceAndRoomCode(" push.i 1\n push.i 0\n div.i.i\n popz.i\n"));
    EXPECT_EQ(run.exitCode, 255) << run.err << run.log; // -1
    const std::string printed = run.Printed();
    const std::string header = "FATAL ERROR in\naction number 1\nof Creation Code of room room_main\n"
                               "for object <undefined>:\n\n\nDoDiv :: Divide by zero\n";
    EXPECT_NE(printed.find("created\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find(header), std::string::npos) << printed;
    EXPECT_EQ(printed.find("obj_first:"), std::string::npos) << printed;
}

// Two instances of obj_first; the second (id 100002) has creation code that
// divides by zero. The create event of the second ran just before, and the
// header still names its creation code, the instance and its object.
TEST(RoomCreationErrorRun, AFatalErrorInAnInstancesCreationCodeNamesIt)
{
    ScratchFolder folder;
    Game game;
    game.code = ".code first_create\n" + Dropped(CallWith("show_debug_message", {"created"})) + " exit.i\n" +
                ".code second_code\n push.i 1\n push.i 0\n div.i.i\n popz.i\n exit.i\n";
    DataFile::ObjectSpec first, other;
    first.name = "obj_first";
    first.events = {{0, 0, 0}};
    other.name = "obj_other";
    game.objects = {other, first};
    DataFile::RoomInstanceSpec plain{0, 0, 1, 100001}, coded{0, 0, 1, 100002};
    coded.codeIndex = 1; // second_code
    game.instances = {plain, coded};
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 255) << run.err << run.log; // -1
    const std::string printed = run.Printed();
    const std::string header = "FATAL ERROR in\naction number 1\nof Creation Code of instance 100002\n"
                               "for object obj_first:\n\n\nDoDiv :: Divide by zero\n";
    EXPECT_EQ(printed.substr(0, 16), "created\ncreated\n") << printed;
    EXPECT_NE(printed.find(header), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Create Event"), std::string::npos) << printed;
}

// An event performed from the room's creation code names itself: here the
// create event of an instance the code makes.
TEST(RoomCreationErrorRun, AnErrorInAnEventTheCreationCodeStartsNamesThatEvent)
{
    ScratchFolder folder;
    Game game;
    game.code = ".code made_create\n push.i 1\n push.i 0\n div.i.i\n popz.i\n exit.i\n"
                ".code room_create\n" + Dropped(CallWith("instance_create", {0, 0, 0})) + " exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec made;
    made.name = "obj_made";
    made.events = {{0, 0, 0}};
    game.objects = {made};
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 255) << run.err << run.log; // -1
    const std::string printed = run.Printed();
    EXPECT_NE(printed.find("FATAL ERROR in\naction number 1\nof Create Event\nfor object obj_made:\n\n\nDoDiv :: Divide by zero\n"),
              std::string::npos)
        << printed;
}

// Creation code runs in no event: its scripts read event_type, event_number
// and event_object as the room's start left them. Building the room sets
// event_object to each instance's object in turn (the last is obj_b's, 1) and
// no event before changed the type and number (0 and 0); the create events
// that ran in between put back what they found.
TEST(RoomCreationErrorRun, CreationCodeReadsTheEventValuesAsTheRoomsStartLeftThem)
{
    ScratchFolder folder;
    const std::string shown = Printed(" push.v self.event_type\n") + Printed(" push.v self.event_number\n") +
                              Printed(" push.v self.event_object\n");
    Game game;
    game.code = ".builtin event_type event_number event_object\n"
                ".code a_create\n" + Dropped(CallWith("show_debug_message", {"created"})) + shown + " exit.i\n" +
                ".code a_code\n" + Dropped(CallWith("show_debug_message", {"instance code"})) + shown + " exit.i\n" +
                ".code room_create\n" + Dropped(CallWith("show_debug_message", {"room code"})) + shown + " exit.i\n";
    game.roomCreation = "room_create";
    DataFile::ObjectSpec a, b;
    a.name = "obj_a";
    a.events = {{0, 0, 0}};
    b.name = "obj_b";
    game.objects = {a, b};
    DataFile::RoomInstanceSpec coded{0, 0, 0, 100001}, last{0, 0, 1, 100002};
    coded.codeIndex = 1; // a_code
    game.instances = {coded, last};
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.log;
    EXPECT_EQ(run.Printed(), "created\n0\n0\n0\ninstance code\n0\n0\n1\nroom code\n0\n0\n1\n");
}

} // namespace RoomCreationErrorRunTests
