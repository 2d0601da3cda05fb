/*
 * Turns the command line into the fields of g_RunnerOptions and the game data path. A raw text is
 * first cut into tokens, the parse then walks the token list, letting an option that needs a value
 * take the token after it, and small readers check the numbers and file names. What they refuse
 * does not stop the parse: the option falls back to a harmless value and a note is kept in
 * s_commandLineNotes. The notes are printed by a separate call, which has to come after the parse
 * and once the runner's console exists. The help text is written out by hand, so a new option has
 * to be added there as well as in the parse.
 */
#include "Runner/Runner_Options.h"

#include "Platform/Console.h"
#include "Base/Error.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Scans byte by byte and joins quoted and unquoted stretches into one token: a" b"c gives the
// single token "a bc". A quote that is not closed runs to the end of the text or to a zero byte.
// Bytes past the length limit are still consumed, so the returned position lies behind the whole
// token and its tail is not read as a token of its own.
size_t Runner_NextToken(const std::string& commandLine, size_t position, std::string& token)
{
    // Zero is left out because it ends the text instead of separating tokens. The unsigned
    // parameter gives bytes from 128 up, as in UTF-8 names, their positive value, so they count as
    // part of a token.
    auto separator = [](unsigned char c) { return c >= 1 && c <= 32; };
    token.clear();
    const size_t end = commandLine.size();
    while (position < end && separator(static_cast<unsigned char>(commandLine[position]))) ++position;
    bool quoted = false;
    while (position < end) {
        const char c = commandLine[position];
        // Stops on the separator or zero byte without stepping over it; the caller sees from the
        // returned position which of the two it was.
        if (c == 0 || (!quoted && separator(static_cast<unsigned char>(c)))) break;
        ++position;
        // The quote is dropped in both directions, and no escape exists for a literal one.
        if (c == '"') quoted = !quoted;
        else if (token.size() < RUNNER_MAX_TOKEN_LENGTH) token.push_back(c);
    }
    return position;
}

// Each round hands Runner_NextToken a position on a byte that is neither a separator nor zero, so
// at least one byte is consumed and the loop ends. A pair of quotes with nothing between them
// gives an empty token, which is kept: it may be the value of an option.
std::vector<std::string> Runner_SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> tokens;
    size_t position = 0;
    auto separator = [](unsigned char c) { return c >= 1 && c <= 32; };
    for (;;) {
        // Skipping the separators here, although Runner_NextToken does so too, keeps blanks at the
        // end of the text from yielding an extra empty token.
        while (position < commandLine.size() && separator(static_cast<unsigned char>(commandLine[position])))
            ++position;
        if (position >= commandLine.size() || commandLine[position] == 0) break;
        std::string token;
        position = Runner_NextToken(commandLine, position, token);
        // Past the limit the scan goes on, but the further tokens are dropped.
        if (tokens.size() < RUNNER_MAX_TOKENS) tokens.push_back(token);
    }
    return tokens;
}

namespace {

// What the parse found worth saying, printed once the console knows where
// it writes (a headless run prints nothing on standard output). A refusal
// also goes to standard error in a headless run: its log file may be what
// was refused.
struct CommandLineNote {
    std::string text;
    bool refusal;
};
// Filled by Note and Refuse, emptied at the start of a parse and again once the notes are printed,
// so a second parse does not repeat the first one's notes.
std::vector<CommandLineNote> s_commandLineNotes;

// Formats twice: the first pass, with no buffer, measures the text and the second writes it. A
// formatting error gives a negative length, which is taken as 0 and leaves an empty note.
void AddNote(bool refusal, const char* format, va_list args)
{
    va_list again;
    // The measuring pass uses up args, so the writing pass needs a copy made before it.
    va_copy(again, args);
    std::string text(static_cast<size_t>(std::max(0, std::vsnprintf(nullptr, 0, format, args))), '\0');
    // The size is one more than the text for the closing zero, which lands on the string's own
    // terminator.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    s_commandLineNotes.push_back({std::move(text), refusal});
}

// The attribute lets the compiler check the arguments against the format at each call; it sits on
// a separate declaration.
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddNote(false, format, args);
    va_end(args);
}

void Refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Refuse(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddNote(true, format, args);
    va_end(args);
}

// Applies the value-less options; false when the token is none of them.
bool ApplySwitch(RunnerOptions& o, const std::string& t)
{
    // The lambdas in the table capture nothing, which is what lets them convert to this plain
    // function pointer.
    struct Switch {
        const char* name;
        void (*apply)(RunnerOptions&);
    };
    // The two ...Given fields record that the command line has decided, so Options_ReadIni leaves
    // the value alone. With both -multivb and -novb the later one wins, as each overwrites the
    // method.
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
        // The match is exact and takes case into account: "-vanillagfx" is not the switch
        // "-vanillaGFX".
        if (t == s.name) {
            s.apply(o);
            return true;
        }
    }
    return false;
}

// An option's value read as a whole decimal number (nothing else in it, an
// optional sign, within the range of a long); false when it is not one.
bool ReadWhole(const std::string& value, long& number)
{
    char* end = nullptr;
    // strtol sets errno when the number is out of range but does not reset it otherwise, so an
    // older error would make a good number look bad.
    errno = 0;
    number = std::strtol(value.c_str(), &end, 10);
    // For "12x" the scan stops at the x, so *end is not the closing zero and the value fails. An
    // empty text has the closing zero at once and would pass as 0, hence the separate test for it.
    return !value.empty() && *end == '\0' && errno == 0;
}

// A port number from an option's value; -1 (no port) and a console line
// when the value is not a whole number from `lowest` to 65535.
int32_t ReadPort(const char* option, const std::string& value, long lowest, const char* withoutIt)
{
    long port = 0;
    // The range is checked while the number is still a long, so the cast cannot cut it. The lower
    // end differs by option: 0 is accepted for -debugger but refused for -debuggerping.
    if (ReadWhole(value, port) && port >= lowest && port <= 65535) return static_cast<int32_t>(port);
    Refuse("Command line: %s \"%s\" is not a port number (%ld to 65535); %s\n", option, value.c_str(), lowest, withoutIt);
    return -1;
}

// A file name that is empty is refused with a console line; true when it is not.
bool NameGiven(const char* option, const std::string& name, const char* withoutIt)
{
    if (!name.empty()) return true;
    Refuse("Command line: %s \"\" is refused: the name is empty; %s\n", option, withoutIt);
    return false;
}

// The value of an option naming a file the console appends to: kept when
// the file can be opened for that, else empty with a console line.
std::string WritableFile(const char* option, const std::string& path, const char* withoutIt)
{
    // The path is empty in this case, so returning it already means "no file".
    if (!NameGiven(option, path, withoutIt)) return path;
    // Mode "a+" keeps what the file holds and creates it when absent, so the test may leave a new
    // empty file behind.
    if (FILE* file = std::fopen(path.c_str(), "a+")) {
        std::fclose(file);
        return path;
    }
    // Saved at once, because the string work that follows may change errno.
    const int error = errno;
    const std::string why = error == EISDIR ? "it is a folder, not a file"
                            : error == ENOENT ? "its folder does not exist"
                                              : std::string("it cannot be written (") + std::strerror(error) + ")";
    Refuse("Command line: %s \"%s\" is refused: %s; %s\n", option, path.c_str(), why.c_str(), withoutIt);
    return {};
}

// "-profiledump FILE SECONDS": a report every SECONDS seconds; without a
// file name or a whole number of seconds no report would ever be written, so
// none is made.
void ReadProfileDump(RunnerOptions& o, const std::string& file, const std::string& seconds)
{
    long interval = 0;
    // The name is checked first, so a missing name gives one note and the seconds are not judged
    // as well.
    if (!NameGiven("-profiledump", file, "no profile is written")) {
        o.profileDumpFile.clear();
        return;
    }
    // The upper bound is that of the int32_t field the interval goes into. "30" gives a report
    // every 30 seconds; "0" and "1.5" are refused.
    if (ReadWhole(seconds, interval) && interval >= 1 && interval <= INT32_MAX) {
        o.profileDumpFile = file;
        o.profileDumpCount = static_cast<int32_t>(interval);
        return;
    }
    // Clearing the name also switches off a valid -profiledump given earlier on the same line.
    o.profileDumpFile.clear();
    Refuse("Command line: -profiledump \"%s\" is not a number of seconds (1 to %d); no profile is written\n",
           seconds.c_str(), INT32_MAX);
}

// "-sleepmargin MS": a margin below 0 counts as 0, as in options.ini; a value
// that is no number leaves the margin to options.ini or its default.
void ReadSleepMargin(RunnerOptions& o, const std::string& value)
{
    long margin = 0;
    // Just the upper end is tested here, since values below 0 are handled further down: "-5"
    // passes this test and becomes 0. A number too large for a long fails in ReadWhole, whatever
    // its sign.
    if (!ReadWhole(value, margin) || margin > INT32_MAX) {
        Refuse("Command line: -sleepmargin \"%s\" is not a number of milliseconds (0 to %d); the margin is left "
               "to options.ini (10 without it)\n",
               value.c_str(), INT32_MAX);
        // Returning before sleepMarginGiven is set is what leaves the choice to options.ini.
        return;
    }
    if (margin < 0) {
        Refuse("Command line: -sleepmargin \"%s\" is below 0; the margin is 0\n", value.c_str());
        margin = 0;
    }
    o.sleepMargin = static_cast<int32_t>(margin);
    // Makes Options_ReadIni skip its SleepMargin key, so the command line wins.
    o.sleepMarginGiven = true;
}

void KeepPlayerLaunchArgs(RunnerOptions& o, std::string token)
{
    if (!token.empty() && token.back() == '/') token.pop_back();
    const std::string longPrefix = "lwplayer://";
    o.playerLaunchArgs = token.substr(token.rfind(longPrefix, 0) == 0 ? longPrefix.size() : 9);
    o.hasPlayerLaunchArgs = true;
}

} // namespace

// Runs in two passes: the tokens are first copied into g_RunnerOptions, with the limits on count
// and length applied, then the copy is read. The list passed in must not be that copy itself,
// because it is cleared before the copying starts. Options act in the order given, so for a
// repeated one the last usually decides.
void Runner_ParseCommandLine(const std::vector<std::string>& tokens, std::string& gameDataPath)
{
    RunnerOptions& o = g_RunnerOptions;
    o.debugMode = false;
    o.extensionsWithheld = false;
    o.recordInput = o.playbackInput = false;
    // The executor and the audio start out on, because their switches can only turn them off.
    o.newExecutor = true;
    o.audio = true;
    o.inAWindow = false;
    o.consoleDebugBits = 0;
    o.gamePathTooLong = false;
    s_commandLineNotes.clear();
    // Leaves after the resets, so an empty list still restores the switches above and drops old
    // notes, while the tokens of an earlier parse stay.
    if (tokens.empty()) return;

    o.tokens.clear();
    for (const std::string& t : tokens) {
        if (o.tokens.size() >= RUNNER_MAX_TOKENS) {
            Refuse("Command line: only the first %zu arguments are read\n", RUNNER_MAX_TOKENS);
            break;
        }
        if (t.size() > RUNNER_MAX_TOKEN_LENGTH) {
            // Read as an empty argument.
            const bool gamePath = !o.tokens.empty() && o.tokens.back() == "-game";
            o.gamePathTooLong = o.gamePathTooLong || gamePath;
            Refuse("Command line: an argument of %zu bytes is longer than the %zu a runner argument may have%s\n",
                   t.size(), RUNNER_MAX_TOKEN_LENGTH, gamePath ? " (the game data path named with -game)" : "");
            o.tokens.emplace_back();
            continue;
        }
        o.tokens.push_back(t);
    }

    // An option that needs a value at the end of the line takes an empty one.
    size_t i = 0;
    // Moves i onto the value, so the loop does not read it as an option. The value is taken
    // whatever it looks like: "-game -debug" names a data file called "-debug". At the end of the
    // list i still moves on, which ends the loop.
    auto next = [&]() -> std::string { return i + 1 < o.tokens.size() ? o.tokens[++i] : (++i, std::string()); };
    for (; i < o.tokens.size(); ++i) {
        const std::string t = o.tokens[i];
        if (ApplySwitch(o, t)) continue;
        if (t == "-debug") {
            // Depends on the order: in "-debug -game x" the path is still empty and debug mode
            // comes on, in "-game x -debug" it does not. A path known before the parse has the
            // same effect.
            if (gameDataPath.empty()) {
                o.debugMode = true;
                o.consoleDebugBits = 2;
            }
        } else if (t == "-noerrors") {
            o.showErrors = false;
            g_error.dialogEnabled = false;
        } else if (t == "-game") {
            gameDataPath = next();
        } else if (t == "-exit") {
            o.exitPath = next();
        } else if (t == "-dir") {
            o.dirPath = next();
        } else if (t == "-record" || t == "-playback") {
            (t == "-record" ? o.recordInput : o.playbackInput) = true;
            // Recording and playback share this one name, so with both options the later name is
            // kept.
            o.inputFile = next();
        } else if (t == "-output") {
            o.outputFile = WritableFile("-output", next(), "the scripts' output goes to no file");
        } else if (t == "-debugoutput") {
            o.debugOutputFile = WritableFile("-debugoutput", next(), "the runner's log goes to no file");
        } else if (t == "-profiledump") {
            // Read in a statement of its own, because C++ does not fix the order in which two
            // next() calls within one argument list would run.
            const std::string file = next();
            ReadProfileDump(o, file, next());
        } else if (t == "-debugger") {
            o.debuggerPort = ReadPort("-debugger", next(), 0, "no debugger can connect");
        } else if (t == "-debuggeraddress") {
            o.debuggerAddress = next();
        } else if (t == "-debuggerremote") {
            o.debuggerRemote = true;
        } else if (t == "-debuggerwait") {
            o.debuggerWait = true;
        } else if (t == "-debuggerping") {
            o.debuggerPingPort = ReadPort("-debuggerping", next(), 1, "no port is pinged");
        } else if (t == "-sleepmargin") {
            ReadSleepMargin(o, next());
        } else if (t == "-memlog") {
            // Steps over the file name, which would otherwise be noted as an unknown argument or
            // taken for an option.
            next(); // read by the memory manager from the raw command line
        } else if (t.rfind("lwplayer:", 0) == 0) {
            KeepPlayerLaunchArgs(o, t);
        } else if (!t.empty()) {
            // The token stays in the kept list. Empty tokens are passed over without a note; those
            // that replace an overlong argument have theirs already.
            Note("Command line: \"%s\" is not a runner option; it is left to the game\n", t.c_str());
        }
    }
}

// Needs g_runnerConsole to be set. As the notes are dropped at the end, a second call prints
// nothing until the next parse.
void Runner_ReportCommandLine()
{
    for (const CommandLineNote& note : s_commandLineNotes) {
        // The note goes through "%s" because it quotes the user's arguments: a percent sign in one
        // would otherwise be read as a format.
        g_runnerConsole->Output("%s", note.text.c_str());
        if (note.refusal && g_headless) std::fprintf(stderr, "Loomwright: %s", note.text.c_str());
    }
    s_commandLineNotes.clear();
}

std::string Runner_HelpText(const char* programName, bool embeddedGame)
{
    // A built-in game leaves no data file to look for, so the sentence about data.win and the file
    // chooser would mislead there.
    const char* whatItPlays = embeddedGame ? "Plays the game built into the program; it reads no game data file.\n"
                                           : "Plays data.win beside the program, or the game data file named with -game;\n"
                                             "with neither, asks for one with a file chooser.\n";
    return std::string("Usage: ") + programName + " [options]\n" + whatItPlays +
           "\n"
           "  -game FILE           the game data file to play\n"
           "  -exit FILE           the game to return to when this one ends\n"
           "  -dir FOLDER          a folder kept for the game (not used by the runner)\n"
           "  -headless            the unit-test mode: nothing on standard output (the log\n"
           "                       still goes to -debugoutput), no error dialogs and no file\n"
           "                       chooser, a crash ends with exit code 1; the run ends with\n"
           "                       exit code 0 right after the first room's creation code\n"
           "                       (a first room without creation code plays on)\n"
           "  -debug               debug mode (only when no data file is known yet)\n"
           "  -trace               print the name of every code unit run\n"
           "  -noerrors            no error dialogs for the errors met while the data file's\n"
           "                       variable and function names are resolved; the errors of\n"
           "                       the running game still show their dialog\n"
           "  -output FILE         also append the scripts' output to FILE\n"
           "  -debugoutput FILE    also append the runner's log to FILE\n"
           "  -record FILE         record the input into FILE\n"
           "  -playback FILE       play the input back from FILE\n"
           "  -profiledump FILE N  profile the run into FILE every N seconds\n"
           "  -debugger PORT       let a remote debugger connect on PORT (0: any free port,\n"
           "                       named on the log)\n"
           "  -debuggeraddress IP  the address the debugger port listens on (127.0.0.1); an\n"
           "                       address other hosts can reach needs -debuggerremote\n"
           "  -debuggerremote      allow that: anyone reaching the port can run code in the game\n"
           "  -debuggerwait        hold the first room until a debugger connects and runs it\n"
           "  -debuggerping PORT   ping UDP PORT on 127.0.0.1 until a debugger connects\n"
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
           "  -h, --help           this text\n"
           "  --version            the program's name and version\n"
           "Any other argument is left to the game (parameter_string).\n";
}
