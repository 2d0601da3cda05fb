// Plays a game written by a benchmark with the loomwright-runner that sits
// beside the benchmark program, in a window with manual vsync and no audio,
// and gives the lines the game printed (and the runner's peak memory).
#pragma once

#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Code.h"
#include "DataFile/DataFileWriter_Rooms.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace RunnerGame {

// The data file of an assembled game: the objects and one room, whose code
// indices the caller took from the assembler.
inline bool WriteOneRoomGame(const std::string& path, const DataFile::Assembler& assembler, DataFile::HeaderSpec header,
                             const std::vector<DataFile::ObjectSpec>& objects, const DataFile::RoomSpec& room)
{
    DataFile::Writer w;
    header.roomOrder = {0};
    w.Gen8(header);
    DataFile::Objt(w, objects);
    DataFile::Room(w, {room});
    w.Scpt({});
    w.Glob({});
    assembler.WriteChunks(w);
    return DataFile::WriteBytes(path, w.Build());
}

struct Played {
    bool ok = false; // written, and the runner ended with exit code 0
    std::vector<std::string> lines;
    long peakKb = 0; // the runner process's peak resident memory
};

// `write` makes the data file at the path it is given; `tag` names the
// temporary folder. A failure is said on standard error.
inline Played Play(const std::string& tag, const std::function<bool(const std::string&)>& write)
{
    Played played;
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string runner = (here.parent_path() / "loomwright-runner").string();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lw_" + tag + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string game = (folder / "game.win").string(), output = (folder / "output.txt").string();
    if (!write(game)) {
        std::filesystem::remove_all(folder);
        std::fprintf(stderr, "the game could not be written\n");
        return played;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execl(runner.c_str(), runner.c_str(), "-manualvsync", "-noaudio", "-inawindow", "-game", game.c_str(),
              "-output", output.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child) {
        played.peakKb = usage.ru_maxrss;
        played.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) played.lines.push_back(line);
    std::filesystem::remove_all(folder);
    if (!played.ok) std::fprintf(stderr, "the runner ended with status %d\n", status);
    return played;
}

// The lines only; empty, with a message on standard error, when the runner
// failed or the game printed fewer than `fewestLines` lines.
inline std::vector<std::string> PlayForLines(const std::string& tag,
                                             const std::function<bool(const std::string&)>& write, size_t fewestLines)
{
    Played played = Play(tag, write);
    if (played.ok && played.lines.size() >= fewestLines) return played.lines;
    std::fprintf(stderr, "the game printed %zu lines\n", played.lines.size());
    return {};
}

} // namespace RunnerGame
