// Writers of the object, room and timeline chunks ("OBJT", "ROOM", "TMLN"),
// the inverse of their readers. Each appends its chunk to a Writer; the
// bytecode version must be the one the header says, since the object and room
// records change shape with it.
#pragma once

#include "DataFile/DataFileWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace DataFile {

// One event of an object: its code index is the first action's; with no
// action the record carries none.
struct EventSpec {
    int32_t type = 0;
    int32_t sub = 0;
    int32_t codeIndex = 0;
    bool hasAction = true;
};

struct ObjectSpec {
    bool present = true; // false leaves the index empty
    std::string name;
    int32_t sprite = -1;
    bool visible = true, solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -100;
    int32_t mask = -1;
    bool usesPhysics = false, sensor = false;
    int32_t shape = 1;
    float density = 0.5f, restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f, angularDamping = 0.1f, friction = 0.2f;
    bool awake = true, kinematic = false;
    std::vector<std::pair<float, float>> points;
    std::vector<EventSpec> events; // written per type in this order
};

void Objt(Writer& writer, const std::vector<ObjectSpec>& objects, uint8_t bytecodeVersion = 16);

struct RoomBackgroundSpec {
    bool visible = false, foreground = false;
    int32_t index = -1, x = 0, y = 0;
    bool tileHorizontal = true, tileVertical = true;
    int32_t hspeed = 0, vspeed = 0;
    bool stretch = false;
};

struct RoomViewSpec {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1, object = -1;
};

struct RoomInstanceSpec {
    int32_t x = 0, y = 0, object = 0, id = 0, codeIndex = -1;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
    float rotation = 0;
};

struct RoomTileSpec {
    int32_t x = 0, y = 0, background = 0, sourceX = 0, sourceY = 0, width = 16, height = 16, depth = 0, id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
};

// A sprite placed on an asset layer.
struct RoomLayerSpriteSpec {
    std::string name; // empty: none
    int32_t sprite = 0, x = 0, y = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
    float imageSpeed = 0, imageIndex = 0, angle = 0;
};

// A layer record (rooms of format 2 and above: the flags' upper 16 bits);
// the fields after `visible` are those of its type.
struct RoomLayerSpec {
    enum Type : uint32_t { BACKGROUND = 1, INSTANCES = 2, ASSETS = 3, TILEMAP = 4 };
    std::string name; // empty: none
    int32_t id = 0;
    uint32_t type = BACKGROUND;
    int32_t depth = 0;
    float xOffset = 0, yOffset = 0, hspeed = 0, vspeed = 0;
    bool visible = true;
    // Background.
    bool backgroundVisible = true, foreground = false;
    int32_t sprite = -1;
    bool htiled = false, vtiled = false, stretch = false;
    uint32_t colour = 0xFFFFFFFF; // blend colour, alpha × 255 in the top byte
    float imageIndex = 0, imageSpeed = 0;
    // Instances: ids of the room's instance records.
    std::vector<int32_t> instances;
    // Assets.
    std::vector<RoomTileSpec> tiles;
    std::vector<RoomLayerSpriteSpec> sprites;
    // Tilemap.
    int32_t tileset = -1, width = 0, height = 0;
    std::vector<uint32_t> cells; // width × height, row after row
};

struct RoomSpec {
    bool present = true;
    std::string name, caption;
    int32_t width = 640, height = 480, speed = 30;
    bool persistent = false;
    uint32_t colour = 0;
    bool drawBackgroundColour = true;
    int32_t creationCode = -1;
    // Bit 0 views enabled, bit 1 clear view background, bit 2 do not clear
    // the display buffer; the upper 16 bits the room format.
    uint32_t flags = 0;
    std::vector<RoomBackgroundSpec> backgrounds;
    std::vector<RoomViewSpec> views;
    std::vector<RoomInstanceSpec> instances;
    std::vector<RoomTileSpec> tiles;
    std::vector<RoomLayerSpec> layers; // written with bytecode version 6 and above
    bool usesPhysics = false;
    float gravityX = 0, gravityY = 10, pixelsToMetres = 0.1f;
};

void Room(Writer& writer, const std::vector<RoomSpec>& rooms, uint8_t bytecodeVersion = 16);

struct TimelineSpec {
    bool present = true;
    std::string name;
    std::vector<std::pair<int32_t, int32_t>> moments; // (time, code index), ascending
};

void Tmln(Writer& writer, const std::vector<TimelineSpec>& timelines);

} // namespace DataFile
