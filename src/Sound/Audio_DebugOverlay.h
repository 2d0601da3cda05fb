// The audio debug overlay: one row per playing OpenAL source of the voice
// pool, with its buffers, gain and play position, drawn over the game by the
// frame's debug-overlay pass while audio_debug has switched it on.
#pragma once

#include "Graphics_API/Graphics_DebugOverlay.h"

#include <cstdint>
#include <string>
#include <vector>

// Bits of the runner's debug display word that the audio built-ins set.
constexpr uint32_t AUDIO_DEBUG_OVERLAY = DEBUG_DISPLAY_AUDIO;
constexpr uint32_t AUDIO_DEBUG_SYNC_GROUP_OVERLAY = DEBUG_DISPLAY_AUDIO_SYNC_GROUP;

// What one row shows of a playing source.
struct AudioDebugRow {
    uint32_t source = 0;
    uint32_t buffer = 0;      // the buffer playing now
    int32_t processed = 0;
    int32_t queued = 0;
    int32_t gain = 0;         // gain × 65536
    int32_t sampleOffset = 0;
    float played = 0;         // share of the first buffer played, 0 to 1
};

// The rows, in source order; only playing sources have one.
std::vector<AudioDebugRow> AudioDebugOverlay_Rows();
// Draws the rows with the debug font from y = 100 down.
void AudioDebugOverlay_Draw();

// What the sync-group overlay shows of the group audio_sync_group_debug chose.
struct AudioSyncDebugView {
    bool shown = false;     // a group is chosen
    std::string heading;    // the count line, with the group's figures when it lives
    int32_t queued = -1;    // buffers queued on the group's source; -1 when no group lives
    float mark = 0;         // x of the play-position mark over the first buffer's box
    struct Line {
        std::string text;
        uint32_t colour;
    };
    std::vector<Line> channels; // one per channel added to the group
};

AudioSyncDebugView AudioDebugOverlay_SyncView();
// Draws the view with the debug font from y = 100 down.
void AudioDebugOverlay_DrawSyncGroup();
