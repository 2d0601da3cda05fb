/*
 * Builds a table of the hardware adapters Direct3D reports, and reads or switches the display mode
 * and the cursor through the Host_ calls. Device_EnumerateAdapters fills g_adapters in two passes:
 * the first records caps, desktop settings and modes, the second ties subordinate adapters to
 * their masters by pointer. The mode setters meet in ChangeMode, where 0 stands for a property
 * left out of the request. The Display_ getters ask the host afresh and do not use the table.
 */
#include "Graphics_API/Graphics_Display.h"

#include "Graphics_API/Graphics_WindowState.h"
#include "Host_Display.h"
#include "Host_Window.h"

#include <cstdio>

std::vector<AdapterInfo> g_adapters;

namespace {

// Unlisted formats give 0, which ReadModes drops just as it drops the 24 of D3DFMT_R8G8B8, so the
// table holds 16- and 32-bit modes.
uint8_t BitsOfFormat(uint32_t format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 32;
    case D3DFMT_R8G8B8: return 24;
    case D3DFMT_R5G6B5:
    case D3DFMT_A4R4G4B4: return 16;
    default: return 0;
    }
}

void ReadModes(const HostDirect3D* direct3d, AdapterInfo* adapter)
{
    HostDisplayMode mode;
    // The first result other than D3D_OK ends the list. The adapter's ordinal must be set before
    // ReadModes runs, as it picks the adapter to enumerate.
    for (uint32_t number = 0; direct3d->EnumAdapterModes(adapter->ordinal, number, &mode) == D3D_OK; ++number) {
        uint8_t bits = BitsOfFormat(mode.format);
        if (bits != 16 && bits != 32)
            continue;
        // The number kept is the enumeration index, not the position in modes: if index 0 is
        // skipped for its format, the first entry carries 1.
        adapter->modes.push_back(DisplayModeInfo{static_cast<int16_t>(mode.width), static_cast<int16_t>(mode.height),
                                                 bits, static_cast<uint8_t>(mode.refreshRate & 0xFF),
                                                 static_cast<uint16_t>(number), adapter->ordinal});
    }
    adapter->modeCount = static_cast<int32_t>(adapter->modes.size());
}

bool ChangeMode(int32_t width, int32_t height, int32_t frequency, int32_t depth, bool testOnly)
{
    HostDisplayRequest request{width > 0 ? width : 0, height > 0 ? height : 0, frequency > 0 ? frequency : 0,
                               depth > 0 ? depth : 0};
    return Host_ChangeDisplaySettings(request, testOnly) == DISP_CHANGE_SUCCESSFUL;
}

} // namespace

void Device_EnumerateAdapters(const HostDirect3D* direct3d)
{
    // Clearing destroys the old entries, so AdapterInfo pointers taken earlier do not survive a
    // new enumeration.
    g_adapters.clear();
    uint32_t count = direct3d->GetAdapterCount();
    for (uint32_t ordinal = 0; ordinal < count; ++ordinal) {
        AdapterInfo adapter;
        // An adapter without hardware caps is skipped, so a position in the table can differ from
        // the ordinal.
        if (direct3d->GetDeviceCaps(ordinal, D3DDEVTYPE_HAL, &adapter.caps) != D3D_OK ||
            adapter.caps.deviceType != D3DDEVTYPE_HAL)
            continue;
        HostAdapterIdentifier identifier;
        if (direct3d->GetAdapterIdentifier(ordinal, &identifier) == D3D_OK) {
            std::snprintf(adapter.description, sizeof adapter.description, "%s", identifier.description);
            std::snprintf(adapter.deviceName, sizeof adapter.deviceName, "%s", identifier.deviceName);
        }
        adapter.adaptersInGroup = static_cast<int32_t>(adapter.caps.numberOfAdaptersInGroup);
        adapter.ordinal = static_cast<int32_t>(ordinal);
        HostDisplaySettings settings;
        // When the settings cannot be read, AdapterInfo's defaults stay; 640 × 480 then counts as
        // landscape in the test below.
        if (Host_GetDisplaySettings(static_cast<int>(ordinal), &settings)) {
            adapter.desktopX = settings.x;
            adapter.desktopY = settings.y;
            adapter.desktopWidth = settings.width;
            adapter.desktopHeight = settings.height;
            adapter.desktopBitsPerPixel = settings.bitsPerPixel;
            adapter.desktopRefreshRate = settings.frequency;
            adapter.interlaced = settings.interlaced ? 1 : 0;
        }
        adapter.monitor = direct3d->GetAdapterMonitor(ordinal);
        ReadModes(direct3d, &adapter);
        if (adapter.desktopWidth < adapter.desktopHeight)
            adapter.flags |= ADAPTER_PORTRAIT;
        if (adapter.adaptersInGroup == 0) {
            adapter.flags |= ADAPTER_SUBORDINATE;
            adapter.groupMasterOrdinal = static_cast<int32_t>(adapter.caps.masterAdapterOrdinal);
        }
        g_adapters.push_back(adapter);
    }
    // Subordinate adapters join their master's group list.
    for (AdapterInfo& adapter : g_adapters) {
        if (!(adapter.flags & ADAPTER_SUBORDINATE))
            continue;
        // Pointers to entries are taken here because the table has stopped growing; a push_back
        // after this could move the entries and leave the links dangling. A subordinate goes in
        // right behind its master: with master 0 and subordinates 1 and 2 the chain ends as 0, 2,
        // 1. If the master is not in the table, groupMaster stays null.
        for (AdapterInfo& master : g_adapters) {
            if (master.ordinal == adapter.groupMasterOrdinal) {
                adapter.groupMaster = &master;
                adapter.groupNext = master.groupNext;
                master.groupNext = &adapter;
                break;
            }
        }
    }
}

int32_t Display_GetWidth()
{
    return Host_GetSystemMetrics(SM_CXSCREEN);
}

int32_t Display_GetHeight()
{
    return Host_GetSystemMetrics(SM_CYSCREEN);
}

int32_t Display_GetFrequency()
{
    HostDisplaySettings settings;
    // The settings are read only after the call reports success, as they may hold nothing useful
    // otherwise.
    return Host_GetDisplaySettings(0, &settings) ? settings.frequency : -1;
}

int32_t Display_GetColourDepth()
{
    HostDisplaySettings settings;
    return Host_GetDisplaySettings(0, &settings) ? settings.bitsPerPixel : -1;
}

bool Display_TestMode(int32_t width, int32_t height, int32_t frequency, int32_t depth)
{
    return ChangeMode(width, height, frequency, depth, true);
}

bool Display_ChangeMode(int32_t width, int32_t height, int32_t frequency, int32_t depth)
{
    return ChangeMode(width, height, frequency, depth, false);
}

bool Display_SetSize(int32_t width, int32_t height)
{
    return ChangeMode(width, height, 0, 0, false);
}

bool Display_SetColourDepth(int32_t depth)
{
    return ChangeMode(0, 0, 0, depth, false);
}

bool Display_SetFrequency(int32_t frequency)
{
    return ChangeMode(0, 0, frequency, 0, false);
}

void Display_SetMode(int32_t bits, int32_t width, int32_t height, int32_t frequency)
{
    // 255 becomes -1 and ChangeMode turns that into 0, so it is never requested as a real depth.
    // The result of the switch is dropped.
    Display_ChangeMode(width, height, frequency, bits == 255 ? -1 : bits);
}

int32_t Display_GetMouseX()
{
    HostPoint point{0, 0};
    Host_GetCursorPos(&point);
    return point.x;
}

int32_t Display_GetMouseY()
{
    HostPoint point{0, 0};
    Host_GetCursorPos(&point);
    return point.y;
}

void Display_SetMouse(int32_t x, int32_t y)
{
    if (g_windowFocus)
        Host_SetCursorPos(x, y);
}
