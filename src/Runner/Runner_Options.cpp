#include "Runner/Runner_Options.h"

#include "Base/Console.h"
#include "Runner/Runner_Seams.h"

#include <cstdlib>

size_t Runner_NextToken(const std::string& commandLine, size_t position, std::string& token)
{
    auto separator = [](unsigned char c) { return c >= 1 && c <= 32; };
    token.clear();
    const size_t end = commandLine.size();
    while (position < end && separator(static_cast<unsigned char>(commandLine[position]))) ++position;
    bool quoted = false;
    while (position < end) {
        const char c = commandLine[position];
        if (c == 0 || (!quoted && separator(static_cast<unsigned char>(c)))) break;
        ++position;
        if (c == '"') quoted = !quoted;
        else if (token.size() < RUNNER_MAX_TOKEN_LENGTH) token.push_back(c);
    }
    return position;
}

std::vector<std::string> Runner_SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> tokens;
    size_t position = 0;
    auto separator = [](unsigned char c) { return c >= 1 && c <= 32; };
    for (;;) {
        while (position < commandLine.size() && separator(static_cast<unsigned char>(commandLine[position])))
            ++position;
        if (position >= commandLine.size() || commandLine[position] == 0) break;
        std::string token;
        position = Runner_NextToken(commandLine, position, token);
        if (tokens.size() < RUNNER_MAX_TOKENS) tokens.push_back(token);
    }
    return tokens;
}

namespace {

// Applies the value-less options; false when the token is none of them.
bool ApplySwitch(RunnerOptions& o, const std::string& t)
{
    struct Switch {
        const char* name;
        void (*apply)(RunnerOptions&);
    };
    static const Switch kSwitches[] = {
        {"-trace", [](RunnerOptions& o) { o.trace = true; }},
        {"-ext", [](RunnerOptions& o) { o.extensionsWithheld = true; }},
        {"-oldexec", [](RunnerOptions& o) { o.newExecutor = false; }},
        {"-noaudio", [](RunnerOptions& o) { o.audio = false; }},
        {"-inawindow", [](RunnerOptions& o) { o.inAWindow = true; }},
        {"-steam", [](RunnerOptions& o) { o.steam = true; }},
        {"-software", [](RunnerOptions& o) { o.softwareVertexProcessing = true; }},
        {"-intel", [](RunnerOptions& o) { o.intelWorkarounds = true; }},
        {"-audiodebug", [](RunnerOptions& o) { o.consoleDebugBits |= 0x10; }},
        {"-networkdebug", [](RunnerOptions& o) { o.networkDebug = true; }},
        {"-vanillaGFX", [](RunnerOptions& o) { o.vanillaGraphics = true; }},
        {"-headless", [](RunnerOptions& o) { o.headless = true; }},
        {"-multivb", [](RunnerOptions& o) { o.vertexBufferMethod = 1, o.vertexBufferMethodGiven = true; }},
        {"-novb", [](RunnerOptions& o) { o.vertexBufferMethod = 2, o.vertexBufferMethodGiven = true; }},
        {"-compresstextures", [](RunnerOptions& o) { o.compressTextures = true; }},
        {"-manualvsync", [](RunnerOptions& o) { o.manualVsync = true, o.manualVsyncGiven = true; }},
        {"-nodirectinput", [](RunnerOptions& o) { o.noDirectInput = true; }},
    };
    for (const Switch& s : kSwitches) {
        if (t == s.name) {
            s.apply(o);
            return true;
        }
    }
    return false;
}

void KeepPlayerLaunchArgs(RunnerOptions& o, std::string token)
{
    if (!token.empty() && token.back() == '/') token.pop_back();
    const std::string longPrefix = "lwplayer://";
    o.playerLaunchArgs = token.substr(token.rfind(longPrefix, 0) == 0 ? longPrefix.size() : 9);
    o.hasPlayerLaunchArgs = true;
}

} // namespace

void Runner_ParseCommandLine(const std::vector<std::string>& tokens, std::string& gameDataPath)
{
    RunnerOptions& o = g_RunnerOptions;
    o.debugMode = false;
    o.extensionsWithheld = false;
    o.recordInput = o.playbackInput = false;
    o.newExecutor = true;
    o.audio = true;
    o.inAWindow = false;
    o.consoleDebugBits = 0;
    if (tokens.empty()) return;

    o.tokens.clear();
    for (const std::string& t : tokens) {
        if (o.tokens.size() >= RUNNER_MAX_TOKENS) {
            g_runnerConsole->Output("Command line: only the first %zu arguments are read\n", RUNNER_MAX_TOKENS);
            break;
        }
        if (t.size() > RUNNER_MAX_TOKEN_LENGTH) {
            g_runnerConsole->Output("Command line: an argument longer than %zu bytes is ignored\n",
                                    RUNNER_MAX_TOKEN_LENGTH);
            o.tokens.emplace_back();
            continue;
        }
        o.tokens.push_back(t);
    }

    // An option that needs a value at the end of the line takes an empty one.
    size_t i = 0;
    auto next = [&]() -> std::string { return i + 1 < o.tokens.size() ? o.tokens[++i] : (++i, std::string()); };
    for (; i < o.tokens.size(); ++i) {
        const std::string t = o.tokens[i];
        if (ApplySwitch(o, t)) continue;
        if (t == "-debug") {
            if (gameDataPath.empty()) {
                o.debugMode = true;
                o.consoleDebugBits = 2;
            }
        } else if (t == "-noerrors") {
            o.showErrors = false;
            Runner_SetShowErrors(false);
        } else if (t == "-game") {
            gameDataPath = next();
        } else if (t == "-exit") {
            o.exitPath = next();
        } else if (t == "-dir") {
            o.dirPath = next();
        } else if (t == "-record" || t == "-playback") {
            (t == "-record" ? o.recordInput : o.playbackInput) = true;
            o.inputFile = next();
        } else if (t == "-output") {
            o.outputFile = next();
        } else if (t == "-debugoutput") {
            o.debugOutputFile = next();
        } else if (t == "-profiledump") {
            o.profileDumpFile = next();
            o.profileDumpCount = static_cast<int32_t>(std::strtol(next().c_str(), nullptr, 10));
        } else if (t == "-sleepmargin") {
            o.sleepMargin = static_cast<int32_t>(std::strtol(next().c_str(), nullptr, 10));
            o.sleepMarginGiven = true;
        } else if (t.rfind("lwplayer:", 0) == 0) {
            KeepPlayerLaunchArgs(o, t);
        }
    }
}

const char* Runner_HelpText()
{
    return "Usage: loomwright-runner [options]\n"
           "Plays data.win beside the program, or the game data file named with -game.\n"
           "\n"
           "  -game FILE           the game data file to play\n"
           "  -exit FILE           the game to return to when this one ends\n"
           "  -dir FOLDER          a folder kept for the game (not used by the runner)\n"
           "  -headless            no output, dialogs or windows; ends after the first room's creation code\n"
           "  -debug               debug mode (only when no data file is known yet)\n"
           "  -trace               print the name of every code unit run\n"
           "  -noerrors            no error dialogs while the data file is read\n"
           "  -output FILE         also append the scripts' output to FILE\n"
           "  -debugoutput FILE    also append the runner's log to FILE\n"
           "  -record FILE         record the input into FILE\n"
           "  -playback FILE       play the input back from FILE\n"
           "  -profiledump FILE N  profile the run into FILE every N frames\n"
           "  -sleepmargin MS      the frame wait's sleep margin in milliseconds\n"
           "  -manualvsync         wait for frames without the display's vertical sync\n"
           "  -multivb, -novb      several vertex buffers, or none\n"
           "  -compresstextures    compress textures when they are made\n"
           "  -software, -intel, -vanillaGFX  graphics work-arounds\n"
           "  -inawindow           never full screen\n"
           "  -noaudio             no sound\n"
           "  -audiodebug          audio messages on the log\n"
           "  -networkdebug        network messages on the log\n"
           "  -steam               Steam on\n"
           "  -ext                 withhold calls into native extension libraries\n"
           "  -oldexec             run no code units (the newer executor off)\n"
           "  -nodirectinput       no game pads\n"
           "  -memlog FILE         log every allocation to FILE\n"
           "  lwplayer:ARGS        launch arguments for the game\n"
           "  --help               this text\n";
}
