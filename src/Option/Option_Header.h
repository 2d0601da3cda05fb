// The game's header (chunk "GEN8", read by the start-up) and the switches
// derived from it. Every module may read these; only the start-up writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t {
    HEADER_INFO_FULLSCREEN = 0x1,
    HEADER_INFO_STEAM = 0x1000,
    HEADER_INFO_ROAMING_SAVES = 0x2000,
    HEADER_INFO_SCRIPT_OBJECTS = 0x8000,
};

struct GameHeader {
    const uint8_t* payload = nullptr; // the chunk payload, kept in the data block
    uint32_t length = 0;
    uint8_t debugFlags = 0;
    uint8_t bytecodeVersion = 0;
    const char* fileName = nullptr;
    std::string configName, gameName, displayName;
    int32_t lastInstanceId = 0, lastTileId = 0;
    uint8_t guid[16] = {};
    int32_t major = 0, minor = 0, release = 0, build = 0;
    int32_t windowWidth = 0, windowHeight = 0;
    uint32_t infoFlags = 0;
    uint64_t activeTargets = 0;
    uint64_t functionClasses = ~0ull;
    int32_t steamAppId = 0, debuggerPort = 0;
    std::vector<int32_t> roomOrder;
    bool hasFramesPerSecond = false;
    float framesPerSecond = 0.0f;
};
extern GameHeader g_GameHeader;

// 800 once a header was pre-scanned; 700 when the dispatcher meets "GEN7"/"GENL".
extern int32_t g_FormatLevel;
extern bool g_NewBehaviour;       // major version above 1
extern bool g_NewCodeFormat;      // bytecode version above 14
extern bool g_ScriptObjectsOn;    // info flag 0x8000
extern bool g_SteamOn;
