// Plays a game written by a benchmark with the loomwright-runner that sits
// beside the benchmark program, in a window with manual vsync and no audio,
// and gives the lines the game printed.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace RunnerGame {

// `write` makes the data file at the path it is given; `tag` names the
// temporary folder. Empty, with a message on standard error, when the game
// could not be written, the runner failed or it printed fewer than
// `fewestLines` lines.
inline std::vector<std::string> PlayForLines(const std::string& tag,
                                             const std::function<bool(const std::string&)>& write, size_t fewestLines)
{
    const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::filesystem::path runner = here.parent_path() / "loomwright-runner";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lw_" + tag + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string game = (folder / "game.win").string(), output = (folder / "output.txt").string();
    std::vector<std::string> lines;
    if (!write(game)) {
        std::filesystem::remove_all(folder);
        std::fprintf(stderr, "the game could not be written\n");
        return lines;
    }
    const std::string command = "'" + runner.string() + "' -manualvsync -noaudio -inawindow -game '" + game +
                                "' -output '" + output + "' > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove_all(folder);
    if (status != 0 || lines.size() < fewestLines) {
        std::fprintf(stderr, "the runner ended with status %d and printed %zu lines\n", status, lines.size());
        lines.clear();
    }
    return lines;
}

} // namespace RunnerGame
