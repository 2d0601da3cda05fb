// The frame every game pays, side by side with LOVE: a game of bytecode
// played by loomwright-runner whose 640 × 480 room (black background colour,
// the application surface on) has one controller and nothing to draw, so
// each frame only clears and presents. The controller's step event counts
// the frames; after the warm-up frames it times the next ones with get_timer
// and prints the time and the frames counted. bench/love_frame/main.lua
// clears and presents the same window in LOVE; bench/compare_love_frame.sh
// runs the two in turn.
//
// Options: --frames N (timed frames, 600), --warmup N (30), --write FILE
// (only write the game's data file). Without --write the game is written to
// a temporary file and played by the runner beside this program, with
// -manualvsync so that no frame waits; prints
// "loomwright: N frames in S s, <rate> fps".
#include "LoveScene.h"
#include "RunnerGame.h"

#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Code.h"
#include "DataFile/DataFileWriter_Rooms.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The controller's step event: counts the frames, reads the clock at the end
// of the warm-up and at the end of the timed frames, then prints the time in
// microseconds and the timed frames it counted, and ends the game.
std::string GameText(int warmup, int frames)
{
    const std::string warm = std::to_string(warmup), last = std::to_string(warmup + frames);
    return ".code control_step\n"
           " push.v global.frames\n push.i 1\n conv.i.v\n add.v.v\n pop.v.v global.frames\n"
           " push.v global.frames\n push.i " + warm + "\n set.i.v eq\n bf not_start\n"
           " call.i get_timer 0\n pop.v.v global.t0\n"
           "not_start:\n"
           " push.v global.frames\n push.i " + last + "\n set.i.v eq\n bf done\n"
           " call.i get_timer 0\n push.v global.t0\n sub.v.v\n call.i show_debug_message 1\n popz.v\n"
           " push.v global.frames\n push.i " + warm + "\n conv.i.v\n sub.v.v\n call.i show_debug_message 1\n popz.v\n"
           " call.i game_end 0\n popz.v\n"
           "done:\n exit.i\n"
           ".code room_create\n push.i 0\n conv.i.v\n pop.v.v global.frames\n push.i 0\n conv.i.v\n pop.v.v global.t0\n exit.i\n";
}

bool WriteGame(const std::string& path, int warmup, int frames)
{
    DataFile::Assembler assembler;
    if (!assembler.Assemble(GameText(warmup, frames))) {
        std::fprintf(stderr, "the game did not assemble: %s\n", assembler.Error().c_str());
        return false;
    }
    DataFile::HeaderSpec header;
    header.gameName = "empty_frame_bench";
    DataFile::ObjectSpec control;
    control.name = "obj_control";
    control.events = {{3, 0, assembler.CodeIndex("control_step")}};
    DataFile::RoomSpec room;
    room.name = "room_empty";
    room.speed = 60;
    room.colour = 0;
    room.creationCode = assembler.CodeIndex("room_create");
    room.instances.push_back({0, 0, 0, 100001});
    return RunnerGame::WriteOneRoomGame(path, assembler, header, {control}, room);
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = LoveScene::Option(argc, argv, "--frames", 600);
    const int warmup = LoveScene::Option(argc, argv, "--warmup", 30);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--write") return WriteGame(argv[i + 1], warmup, frames) ? 0 : 1;

    const auto write = [&](const std::string& game) { return WriteGame(game, warmup, frames); };
    const std::vector<std::string> lines = RunnerGame::PlayForLines("empty_frame_bench", write, 2);
    if (lines.empty()) return 1;
    const size_t n = lines.size();
    const double seconds = std::stod(lines[n - 2]) / 1e6;
    const int counted = std::stoi(lines[n - 1]);
    std::printf("loomwright: %d frames in %.3f s, %.1f fps\n", counted, seconds, double(counted) / seconds);
    return 0;
}
