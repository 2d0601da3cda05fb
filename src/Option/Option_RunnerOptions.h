// The runner's options: the command-line switches, "options.ini" and the
// options chunk "OPTN" of the game data file. The start-up reads them in that
// order during a pass; every module may read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr size_t RUNNER_MAX_TOKENS = 100;

// Options-chunk flag bits (new layout numbering).
enum : uint32_t {
    OPTION_FULLSCREEN = 0x1,
    OPTION_USE_AUDIO_ENGINE = 0x4,
    OPTION_SHOW_CURSOR = 0x10,
    OPTION_CHANGE_DISPLAY_MODE = 0x80,
    OPTION_ALT_ENTER_FULLSCREEN = 0x200,
    OPTION_FREEZE_WHEN_INACTIVE = 0x8000,
    OPTION_EVERY_ERROR_FATAL = 0x200000,
    OPTION_UNSET_VARIABLE_ERROR = 0x400000,
    OPTION_VERSION5_VALUE = 0x800000,
    OPTION_COLLISION_RTREE = 0x4000000,
};

struct RunnerOptions {
    // Command line.
    std::vector<std::string> tokens; // at most RUNNER_MAX_TOKENS
    bool debugMode = false;
    int32_t consoleDebugBits = 0;
    bool trace = false;
    bool showErrors = true;          // off with "-noerrors" until the chunks are read
    bool extensionsWithheld = false; // "-ext"
    bool newExecutor = true;         // off with "-oldexec"
    bool audio = true;               // off with "-noaudio"
    bool inAWindow = false;
    std::string exitPath;            // "-exit": the game to return to
    std::string dirPath;             // "-dir": stored only
    bool recordInput = false, playbackInput = false;
    std::string inputFile;           // shared by "-record" and "-playback"
    bool steam = false;
    bool softwareVertexProcessing = false;
    bool intelWorkarounds = false;
    bool networkDebug = false;
    bool vanillaGraphics = false;
    std::string outputFile, debugOutputFile;
    bool headless = false;
    // The remote debugger's link: the port it listens on (-1: no link, 0: one
    // the system picks), the address (the loopback one unless given), and
    // whether the first room waits for a debugger.
    int32_t debuggerPort = -1;
    std::string debuggerAddress = "127.0.0.1";
    bool debuggerWait = false;
    bool debuggerRemote = false; // a -debuggeraddress that is not a loopback address is allowed
    int32_t debuggerPingPort = -1; // the UDP port on this machine pinged until a debugger connects
    std::string profileDumpFile;
    int32_t profileDumpCount = 0;
    std::string playerLaunchArgs;    // from a "lwplayer:" token
    bool hasPlayerLaunchArgs = false;
    int32_t sleepMargin = 10;
    bool sleepMarginGiven = false;
    int32_t vertexBufferMethod = 0;  // 0 one, 1 several, 2 none
    bool vertexBufferMethodGiven = false;
    bool compressTextures = false;
    bool manualVsync = false;
    bool manualVsyncGiven = false;
    bool noDirectInput = false;
    bool gamePathTooLong = false;    // "-game" named a path longer than a token may be

    // "options.ini".
    bool createTexturesOnDemand = false;
    // Web requests: the longest time a request may go without progress
    // (section "Windows", key "HttpTimeout", in milliseconds) and the largest
    // response body accepted ("HttpMaxResponseSize", in bytes).
    int32_t httpTimeoutMs = 30000;
    int64_t httpMaxResponseBytes = int64_t(256) << 20;
    bool orientLandscape = true, orientLandscapeFlipped = true;
    bool orientPortrait = true, orientPortraitFlipped = true;

    // The options chunk.
    uint32_t flags = 0;
    uint32_t scale = 100;
    uint32_t windowColour = 0xFFFFFF;
    int32_t colourDepth = 0, resolution = 0, frequency = 0;
    int32_t storedValue1 = 0, storedValue2 = 0;
    std::string storedText;
    uint8_t zeroOrOne = 255;
    std::vector<std::string> constantNames, constantValues;
    int32_t gameVersionMajor = 0, gameVersionMinor = 0;
};
extern RunnerOptions g_RunnerOptions;
