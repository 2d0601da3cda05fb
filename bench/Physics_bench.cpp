// Physics side by side with LOVE on equal work: a game of bytecode played by
// loomwright-runner. 1,500 dynamic boxes of 10 × 10 pixels (density 1,
// friction 0.2) stand in 30 rows of 50 in a container (a floor and two
// walls, static) in a 640 × 480 room of 0.1 metres a pixel, gravity 10 m/s²,
// 60 steps a second of 1/60 s with 8 velocity and 8 position iterations.
// Every frame the runner steps the world, writes every box's position and
// angle back into its instance and performs each solved contact as the
// boxes' collision events, whose code counts the contact pairs; a
// controller's step event reads every box's x, y and image_angle; the frame
// of 640 × 480 is presented. After the warm-up steps the game times the
// next ones with get_timer and prints the time, the contact pairs and the
// boxes' mean place. bench/love_physics/main.lua plays the same scene with
// love.physics: a Lua post-solve callback counts the contacts, Lua reads
// every body's position and angle, and each step presents a 640 × 480
// frame. bench/compare_love_physics.sh runs the two in turn.
//
// Options: --steps N (timed steps, 600), --warmup N (30), --write FILE
// (only write the game's data file), --benchmark_out=FILE (also write the
// timed milliseconds a step and the contact pairs as a benchmark report, one
// entry "PhysicsGame" whose real and processor times both hold the game's
// timed span, so that bench/compare_builds.sh pairs two builds). Without
// --write the game is written to a temporary file and played by the runner
// beside this program, with -manualvsync so that no frame waits; prints
// "loomwright: ... <rate> fps".
#include "LoveScene.h"
#include "RunnerGame.h"

#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Code.h"
#include "DataFile/DataFileWriter_Rooms.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 50, kRows = 30, kBoxes = kColumns * kRows;
constexpr int32_t kFirstBox = 100001;

// The container in pixels, shared with the LOVE scene: centres and half sizes.
struct Wall {
    int x, y, halfWidth, halfHeight;
};
const Wall kWalls[] = {{320, 475, 320, 5}, {5, 240, 5, 240}, {635, 240, 5, 240}};

// Box centres on a 12-pixel grid, every other row shifted by 3 pixels.
int BoxX(int i)
{
    return 23 + (i % kColumns) * 12 + ((i / kColumns) % 2) * 3;
}

int BoxY(int i)
{
    return 464 - (i / kColumns) * 12;
}

std::string Call(const std::string& routine, const std::vector<std::string>& args)
{
    std::string text;
    for (auto a = args.rbegin(); a != args.rend(); ++a) text += *a;
    return text + " call.i " + routine + " " + std::to_string(args.size()) + "\n";
}

std::string Int(int i)
{
    return " push.i " + std::to_string(i) + "\n conv.i.v\n";
}

std::string Real(double d)
{
    return " push.d " + std::to_string(d) + "\n conv.d.v\n";
}

std::string Global(const std::string& name)
{
    return " push.v global." + name + "\n";
}

std::string Dropped(const std::string& call)
{
    return call + " popz.v\n";
}

std::string Shown(const std::string& value)
{
    return Dropped(Call("show_debug_message", {value}));
}

// Adds the value to a global.
std::string AddTo(const std::string& name, const std::string& value)
{
    return Global(name) + value + " add.v.v\n pop.v.v global." + name + "\n";
}

std::string GameText(int warmup, int steps)
{
    std::string creation = ".builtin x y image_angle\n.code room_create\n" +
                           Dropped(Call("physics_world_update_iterations", {Int(8)})) + Int(0) +
                           " pop.v.v global.pairs\n" + Int(0) + " pop.v.v global.steps\n" + Int(0) +
                           " pop.v.v global.sum\n" + Call("physics_fixture_create", {}) + " pop.v.v global.f\n" +
                           Dropped(Call("physics_fixture_set_box_shape", {Global("f"), Int(5), Int(5)})) +
                           Dropped(Call("physics_fixture_set_density", {Global("f"), Int(1)})) +
                           Dropped(Call("physics_fixture_set_friction", {Global("f"), Real(0.2)})) +
                           Dropped(Call("physics_fixture_bind", {Global("f"), Int(0)}));
    for (int i = 0; i < 3; ++i)
        creation += Call("physics_fixture_create", {}) + " pop.v.v global.w\n" +
                    Dropped(Call("physics_fixture_set_box_shape",
                                 {Global("w"), Int(kWalls[i].halfWidth), Int(kWalls[i].halfHeight)})) +
                    Dropped(Call("physics_fixture_bind", {Global("w"), Int(kFirstBox + kBoxes + i)}));
    creation += " exit.i\n";
    // A box-box pair runs both boxes' events, a box-wall pair the box's only.
    const std::string events = ".code box_hit_box\n" + AddTo("pairs", Real(0.5)) + " exit.i\n" +
                                ".code box_hit_wall\n" + AddTo("pairs", Int(1)) + " exit.i\n";
    const std::string readBoxes = " push.i 0\n pushenv read_end\nread:\n" + Global("sum") +
                                  " push.v self.x\n add.v.v\n push.v self.y\n add.v.v\n push.v self.image_angle\n"
                                  " add.v.v\n pop.v.v global.sum\nread_end:\n popenv read\n";
    const std::string meanPlace = Int(0) + " pop.v.v global.mx\n" + Int(0) + " pop.v.v global.my\n" +
                                  " push.i 0\n pushenv mean_end\nmean:\n" + AddTo("mx", " push.v self.x\n") +
                                  AddTo("my", " push.v self.y\n") + "mean_end:\n popenv mean\n";
    const std::string step =
        ".code control_step\n" + AddTo("steps", Int(1)) + readBoxes + Global("steps") + " push.i " +
        std::to_string(warmup) + "\n set.i.v eq\n bf not_start\n" + Call("get_timer", {}) + " pop.v.v global.t0\n" +
        Int(0) + " pop.v.v global.pairs\nnot_start:\n" + Global("steps") + " push.i " +
        std::to_string(warmup + steps) + "\n set.i.v eq\n bf done\n" + Call("get_timer", {}) + Global("t0") +
        " sub.v.v\n pop.v.v global.elapsed\n" + meanPlace + Shown(Global("elapsed")) + Shown(Global("pairs")) +
        Shown(Global("mx") + Int(kBoxes) + " div.v.v\n") + Shown(Global("my") + Int(kBoxes) + " div.v.v\n") +
        Dropped(Call("game_end", {})) + "done:\n exit.i\n";
    return creation + events + step;
}

bool WriteGame(const std::string& path, int warmup, int steps)
{
    DataFile::Assembler assembler;
    if (!assembler.Assemble(GameText(warmup, steps))) {
        std::fprintf(stderr, "the game did not assemble: %s\n", assembler.Error().c_str());
        return false;
    }
    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.gameName = "physics_bench";
    header.roomOrder = {0};
    w.Gen8(header);
    DataFile::ObjectSpec box, wall, control;
    box.name = "obj_box";
    box.events = {{4, 0, assembler.CodeIndex("box_hit_box")}, {4, 1, assembler.CodeIndex("box_hit_wall")}};
    wall.name = "obj_wall";
    control.name = "obj_control";
    control.events = {{3, 0, assembler.CodeIndex("control_step")}};
    DataFile::Objt(w, {box, wall, control});
    DataFile::RoomSpec room;
    room.name = "room_bench";
    room.speed = 60;
    room.usesPhysics = true;
    room.gravityX = 0;
    room.gravityY = 10;
    room.pixelsToMetres = 0.1f;
    room.creationCode = assembler.CodeIndex("room_create");
    for (int i = 0; i < kBoxes; ++i) room.instances.push_back({BoxX(i), BoxY(i), 0, kFirstBox + i});
    for (int i = 0; i < 3; ++i) room.instances.push_back({kWalls[i].x, kWalls[i].y, 1, kFirstBox + kBoxes + i});
    room.instances.push_back({0, 0, 2, kFirstBox + kBoxes + 3});
    DataFile::Room(w, {room});
    w.Scpt({});
    w.Glob({});
    assembler.WriteChunks(w);
    return DataFile::WriteBytes(path, w.Build());
}

// The report bench/compare_builds.sh reads: the shape of a benchmark
// program's JSON output, one entry.
bool WriteReport(const std::string& path, double millisecondsPerStep, double pairs)
{
    std::ofstream out(path);
    out << "{\n  \"benchmarks\": [\n    {\n      \"name\": \"PhysicsGame\",\n"
        << "      \"real_time\": " << millisecondsPerStep << ",\n      \"cpu_time\": " << millisecondsPerStep
        << ",\n      \"time_unit\": \"ms\",\n      \"contact_pairs\": " << pairs << "\n    }\n  ]\n}\n";
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    const int steps = LoveScene::Option(argc, argv, "--steps", 600);
    const int warmup = LoveScene::Option(argc, argv, "--warmup", 30);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--write") return WriteGame(argv[i + 1], warmup, steps) ? 0 : 1;

    const auto write = [&](const std::string& game) { return WriteGame(game, warmup, steps); };
    const std::vector<std::string> lines = RunnerGame::PlayForLines("physics_bench", write, 4);
    if (lines.empty()) return 1;
    const size_t n = lines.size();
    const double seconds = std::stod(lines[n - 4]) / 1e6;
    const std::string reportOption = "--benchmark_out=";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option.rfind(reportOption, 0) == 0 &&
            !WriteReport(option.substr(reportOption.size()), seconds * 1e3 / steps, std::stod(lines[n - 3])))
            return 1;
    }
    std::printf("loomwright: %d steps of %d boxes in %.3f s (%.0f contact pairs, mean box at %.1f, %.1f), %.1f fps\n",
                steps, kBoxes, seconds, std::stod(lines[n - 3]), std::stod(lines[n - 2]), std::stod(lines[n - 1]),
                double(steps) / seconds);
    return 0;
}
