// What the runner's built-in variables and commands read and write of the
// modules around them: input, sprites, room layers, drawing values,
// asynchronous results, platform values. Each owning module installs its
// entries; a null entry answers neutrally (nothing held, nothing found,
// nothing done), so the variables and commands work before every module is
// in place.
#pragma once

#include <cstdint>
#include <ctime>

class CInstance;
class RoomObject;

struct BuiltinServices {
    // Input (device 0 to 9); the mouse position comes from the window's view mapping.
    int32_t (*getMouseButton)(int32_t device);
    int32_t (*getMouseLastButton)(int32_t device);
    void (*setMouseButton)(int32_t button, int32_t device);
    void (*setMouseLastButton)(int32_t button, int32_t device);
    int32_t (*getKeyboardKey)();
    int32_t (*getKeyboardLastKey)();
    void (*setKeyboardKey)(int32_t key);
    void (*setKeyboardLastKey)(int32_t key);
    uint16_t (*getKeyboardLastChar)();
    void (*setKeyboardLastChar)(uint8_t character);
    const char* (*getKeyboardString)();       // UTF-8, owned by the input module
    void (*setKeyboardString)(const char* text); // null clears; at most 1024 characters kept

    // Sprites: whether an index names a loaded sprite, and its size and origin
    // (false when it names none).
    bool (*spriteIsValid)(int32_t sprite);
    bool (*spriteSize)(int32_t sprite, int32_t* width, int32_t* height, int32_t* xorigin, int32_t* yorigin);

    // Room layers (the layer records stay opaque here).
    void* (*layerFindById)(RoomObject* room, int32_t id);
    void* (*layerFindByName)(RoomObject* room, const char* name); // case-insensitive
    int32_t (*layerId)(void* layer);
    bool (*layerIsManaged)(void* layer); // made by the runner for a depth
    void (*layerInstanceDepthChanged)(RoomObject* room, CInstance* instance);

    // Drawing and frame values.
    int32_t (*applicationSurface)(); // -1 when none
    int32_t (*displayAA)();
    float (*fpsReal)();
    const char* (*windowCaption)(); // the current window caption

    // Asynchronous results and in-app purchases: map indices, -1 when none.
    int32_t (*asyncLoad)();
    int32_t (*iapData)();

    // The date and time broken down (local time or UTC as the date
    // time-zone setting says); null: local time.
    void (*currentDate)(std::tm* out);

    // The platform variables os_type, os_device, os_version, os_browser,
    // browser_width and browser_height, registered last; null: each reads 0.
    void (*registerPlatformVariables)();

    // The screen as 32-bit pixels (a new block freed with MemoryManager::Free),
    // and the PNG writer; both null: screen saves write nothing.
    uint32_t* (*readScreenPixels)(int32_t* width, int32_t* height);
    bool (*writePng)(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height);
};
extern BuiltinServices g_builtinServices;
