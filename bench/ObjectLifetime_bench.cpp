// What objects that outlive their code cost, in games of the object runtime
// played by the loomwright-runner beside this program (offscreen, no vsync,
// no audio); each side's peak resident memory comes from the runner's own
// process.
//
// for-in: 300 steps, each of which makes an object holding 1,000 objects
// {n: i} and drops it with the step; on the "loop" side each step also
// throws out of a for-in over it (caught around the loop). The loop an
// exception left ends with the run, so both sides should peak alike. The
// sides alternate for PAIRS pairs (3); each prints its mean step time and
// the steps it ran (and the throws it caught), which must agree.
//
// chain: step 1 keeps a chain of 1,000,000 objects {next: ...} in a global;
// step 2 walks it and prints its length, which must be 1,000,000. Reported:
// the time to make it, the time from the end of step 1 to the start of step
// 2 (the collector's pass over the whole chain, and one frame), the walk,
// and the peak memory.
//
// Options: --pairs N, --steps N (300), --links N (1000000).
#include "RunnerGame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Option(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == name) return std::atoi(argv[i + 1]);
    return fallback;
}

std::string Counted(const std::string& label, const std::string& counter, int count, const std::string& body)
{
    return " push.i 0\n conv.i.v\n pop.v.v local." + counter + "\n" + label + ":\n" + body + " push.v local." +
           counter + "\n push.i 1\n add.i.v\n pop.v.v local." + counter + "\n push.v local." + counter +
           "\n push.i " + std::to_string(count) + "\n set.i.v lt\n bt " + label + "\n";
}

const std::string kShow = " call.i show_debug_message 1\n popz.v\n";

// global.steps counts the steps; `step` runs in each; the game ends after
// `steps` steps.
std::string SteppingText(const std::string& step, int steps)
{
    return ".code room_create\n push.i 0\n conv.i.v\n pop.v.v global.steps\n exit.i\n"
           ".code stepper_step\n push.v global.steps\n push.i 1\n add.i.v\n pop.v.v global.steps\n" + step +
           " push.v global.steps\n push.i " + std::to_string(steps) +
           "\n set.i.v eq\n bf more\n call.i game_end 0\n popz.v\nmore:\n exit.i\n";
}

// Each step: o = {0: {n: 0}, ..., 999: {n: 999}}, and on the loop side
// try { for (k in o) throw "out" } catch (e) { ++caught }. The step's time
// adds to global.spent; the last step prints the mean step time in
// microseconds, the steps and the throws caught.
std::string ForInText(bool loop, int steps)
{
    std::string step =
        " call.i get_timer 0\n pop.v.v local.t0\n call.i @@NewObject@@ 0\n pop.v.v local.o\n" +
        Counted("fill", "i", 1000, " push.v local.i\n push.s \"n\"\n conv.s.v\n call.i @@NewObject@@ 2\n"
                                   " push.v local.i\n call.i string 1\n push.v local.o\n pop.v.v indexed.key\n");
    if (loop)
        step += " push.i -1\n conv.i.v\n push.i @caught\n conv.i.v\n call.i @@try_hook@@ 2\n popz.v\n"
                " push.v local.o\n call.i @@ForInIterator@@ 1\nloop:\n dup.v 0\n"
                " call.i @@ForInIteratorGetNext@@ 1\n popz.v\n push.s \"out\"\n conv.s.v\n call.i @@throw@@ 1\n"
                " popz.v\n b loop\ncaught:\n call.i @@try_unhook@@ 0\n popz.v\n push.v global.caught\n push.i 1\n"
                " add.i.v\n pop.v.v global.caught\n call.i @@finish_catch@@ 0\n popz.v\n";
    step += " call.i get_timer 0\n push.v local.t0\n sub.v.v\n push.v global.spent\n add.v.v\n pop.v.v global.spent\n"
            " push.v global.steps\n push.i " + std::to_string(steps) + "\n set.i.v eq\n bf counted\n"
            " push.v global.spent\n push.v global.steps\n div.v.v\n" + kShow + " push.v global.steps\n" + kShow +
            " push.v global.caught\n" + kShow + "counted:\n";
    return ".code reset\n push.i 0\n conv.i.v\n pop.v.v global.spent\n push.i 0\n conv.i.v\n pop.v.v global.caught\n"
           " exit.i\n" + SteppingText(step, steps);
}

// Step 1 makes the chain and notes the time at its end; step 2 prints the
// making, the gap to its start, the walk and the chain's length.
std::string ChainText(int links)
{
    const std::string step1 =
        " push.v global.steps\n push.i 1\n set.i.v eq\n bf second\n call.i get_timer 0\n pop.v.v global.t0\n"
        " push.i 0\n conv.i.v\n pop.v.v global.head\n" +
        Counted("link", "i", links, " push.v global.head\n push.s \"next\"\n conv.s.v\n call.i @@NewObject@@ 2\n"
                                    " pop.v.v global.head\n") +
        " call.i get_timer 0\n pop.v.v global.t1\nsecond:\n";
    const std::string step2 =
        " push.v global.steps\n push.i 2\n set.i.v eq\n bf walked\n call.i get_timer 0\n pop.v.v local.t2\n"
        " push.i 0\n conv.i.v\n pop.v.v local.n\n push.v global.head\n pop.v.v local.p\nwalk:\n"
        " push.v local.p\n call.i @@typeof@@ 1\n push.s \"object\"\n conv.s.v\n set.v.v js_seq\n bf end\n"
        " push.v local.n\n push.i 1\n add.i.v\n pop.v.v local.n\n push.v local.p\n push.v member.next\n"
        " pop.v.v local.p\n b walk\nend:\n push.v global.t1\n push.v global.t0\n sub.v.v\n" + kShow +
        " push.v local.t2\n push.v global.t1\n sub.v.v\n" + kShow + " call.i get_timer 0\n push.v local.t2\n"
        " sub.v.v\n" + kShow + " push.v local.n\n" + kShow + "walked:\n";
    return SteppingText(step1 + step2, 2);
}

// One object whose step event runs the stepping code (and whose create
// event runs "reset" when the text has one), in a room whose creation code
// is "room_create".
bool WriteGame(const std::string& path, const std::string& text)
{
    DataFile::Assembler assembler;
    if (!assembler.Assemble(text)) {
        std::fprintf(stderr, "the game did not assemble: %s\n", assembler.Error().c_str());
        return false;
    }
    DataFile::HeaderSpec header;
    header.gameName = "object_lifetime_bench";
    header.infoFlags = 0x8000; // the object runtime
    DataFile::ObjectSpec stepper;
    stepper.name = "obj_stepper";
    if (assembler.CodeIndex("reset") >= 0) stepper.events.push_back({0, 0, assembler.CodeIndex("reset")});
    stepper.events.push_back({3, 0, assembler.CodeIndex("stepper_step")});
    DataFile::RoomSpec room;
    room.name = "room_bench";
    room.speed = 60;
    room.creationCode = assembler.CodeIndex("room_create");
    room.instances.push_back({0, 0, 0, 100001});
    return RunnerGame::WriteOneRoomGame(path, assembler, header, {stepper}, room);
}

RunnerGame::Played Play(const std::string& text)
{
    return RunnerGame::Play("object_lifetime_bench", [&](const std::string& path) { return WriteGame(path, text); });
}

void Report(const char* what, std::vector<double> values, const char* unit)
{
    std::sort(values.begin(), values.end());
    std::printf("  %-34s min %8.2f  median %8.2f  max %8.2f %s\n", what, values.front(), values[values.size() / 2],
                values.back(), unit);
}

bool ForIn(int pairs, int steps)
{
    std::printf("for-in left by a throw, %d steps of an object holding 1,000 objects, %d pairs\n", steps, pairs);
    std::vector<double> loopMb, plainMb, extraMb, loopMs, plainMs, ratio;
    for (int pair = 0; pair < pairs; ++pair) {
        RunnerGame::Played sides[2];
        for (int k = 0; k < 2; ++k) {
            const bool loop = (k + pair) % 2 == 0; // the first side changes from pair to pair
            sides[loop ? 0 : 1] = Play(ForInText(loop, steps));
        }
        const RunnerGame::Played& loop = sides[0];
        const RunnerGame::Played& plain = sides[1];
        if (!loop.ok || !plain.ok || loop.lines.size() != 3 || plain.lines.size() != 3) return false;
        // The same steps on both sides, and every throw caught on the loop's.
        if (loop.lines[1] != std::to_string(steps) || plain.lines[1] != loop.lines[1] ||
            loop.lines[2] != std::to_string(steps) || plain.lines[2] != "0") {
            std::fprintf(stderr, "the sides did different work\n");
            return false;
        }
        loopMb.push_back(loop.peakKb / 1024.0);
        plainMb.push_back(plain.peakKb / 1024.0);
        extraMb.push_back((loop.peakKb - plain.peakKb) / 1024.0);
        loopMs.push_back(std::stod(loop.lines[0]) / 1000.0);
        plainMs.push_back(std::stod(plain.lines[0]) / 1000.0);
        ratio.push_back(loopMs.back() / plainMs.back());
    }
    Report("peak memory, with the loop", loopMb, "MB");
    Report("peak memory, without it", plainMb, "MB");
    Report("with the loop less without (paired)", extraMb, "MB");
    Report("mean step, with the loop", loopMs, "ms");
    Report("mean step, without it", plainMs, "ms");
    Report("step time with / without (paired)", ratio, "");
    return true;
}

bool Chain(int links)
{
    std::printf("a kept chain of %d objects\n", links);
    const RunnerGame::Played played = Play(ChainText(links));
    if (!played.ok || played.lines.size() != 4 || played.lines[3] != std::to_string(links)) {
        std::fprintf(stderr, "the chain did not come back whole\n");
        return false;
    }
    std::printf("  made in %.0f ms; from its step's end to the next step (a collection, a frame) %.0f ms;"
                " walked in %.0f ms; length %s; peak memory %.0f MB\n",
                std::stod(played.lines[0]) / 1000.0, std::stod(played.lines[1]) / 1000.0,
                std::stod(played.lines[2]) / 1000.0, played.lines[3].c_str(), played.peakKb / 1024.0);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    const int pairs = Option(argc, argv, "--pairs", 3);
    const int steps = Option(argc, argv, "--steps", 300);
    const int links = Option(argc, argv, "--links", 1000000);
    return ForIn(pairs, steps) && Chain(links) ? 0 : 1;
}
