// The display adapters recorded before the device is created, with their
// desktop settings and display modes, and the display-mode operations behind
// the display built-ins. Main thread only.
#pragma once

#include "Host_Device.h"

#include <cstdint>
#include <vector>

struct DisplayModeInfo {
    int16_t width;
    int16_t height;
    uint8_t bitsPerPixel;
    uint8_t refreshRate;  // low byte of the frequency
    uint16_t modeNumber;  // the index given to the mode enumeration
    int32_t adapterOrdinal;
};

enum : uint32_t { ADAPTER_PORTRAIT = 1, ADAPTER_SUBORDINATE = 2 };

struct AdapterInfo {
    uint32_t flags = 0;
    int32_t adaptersInGroup = 0;
    int32_t modeCount = 0;
    HostCaps caps{};
    char description[512] = {};
    char deviceName[512] = {};
    std::vector<DisplayModeInfo> modes;
    int32_t desktopX = 0, desktopY = 0, desktopWidth = 640, desktopHeight = 480;
    int32_t desktopBitsPerPixel = 8, desktopRefreshRate = 60;
    uint8_t interlaced = 0;
    int monitor = -1;
    int32_t ordinal = 0;
    int32_t groupMasterOrdinal = 0;
    AdapterInfo* groupMaster = nullptr;
    AdapterInfo* groupNext = nullptr;
};

// The adapter table, in enumeration order; empty until the device is created.
extern std::vector<AdapterInfo> g_adapters;

// Fills the adapter table from the device's interface.
void Device_EnumerateAdapters(const HostDirect3D* direct3d);

int32_t Display_GetWidth();
int32_t Display_GetHeight();
// Current settings of the primary display; -1 when unreadable.
int32_t Display_GetFrequency();
int32_t Display_GetColourDepth();
// Only arguments above 0 are part of the request.
bool Display_TestMode(int32_t width, int32_t height, int32_t frequency, int32_t depth);
bool Display_ChangeMode(int32_t width, int32_t height, int32_t frequency, int32_t depth);
bool Display_SetSize(int32_t width, int32_t height);
bool Display_SetColourDepth(int32_t depth);
bool Display_SetFrequency(int32_t frequency);
// The start-up sequence's display-mode switch from the options: -1 (and 255
// for the depth) leaves a property alone.
void Display_SetMode(int32_t bits, int32_t width, int32_t height, int32_t frequency);
// The cursor in screen coordinates; setting it is ignored without focus.
int32_t Display_GetMouseX();
int32_t Display_GetMouseY();
void Display_SetMouse(int32_t x, int32_t y);
