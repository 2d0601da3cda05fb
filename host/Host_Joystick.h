// The system joystick interface the runner's joystick built-ins were written
// against, over SDL joysticks: joystick 0 and 1 are the first two SDL
// joysticks (game controllers included), opened on first use and again after
// they were unplugged. Positions run from 0 to 65,535 with the centre at
// 32,767; the point-of-view hat is in hundredths of a degree clockwise from
// up, 65,535 when centred. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// What a position query returns (the flags below say which).
enum : uint32_t {
    JOY_RETURNX = 0x1, JOY_RETURNY = 0x2, JOY_RETURNZ = 0x4, JOY_RETURNR = 0x8,
    JOY_RETURNU = 0x10, JOY_RETURNV = 0x20, JOY_RETURNPOV = 0x40, JOY_RETURNBUTTONS = 0x80,
};
constexpr uint32_t JOY_POVCENTERED = 0xFFFF;

// Capability bits.
enum : uint32_t {
    JOYCAPS_HASZ = 0x1, JOYCAPS_HASR = 0x2, JOYCAPS_HASU = 0x4, JOYCAPS_HASV = 0x8,
    JOYCAPS_HASPOV = 0x10, JOYCAPS_POV4DIR = 0x20,
};

struct HostJoyInfo {
    uint32_t flags;
    uint32_t x, y, z, r, u, v; // 0 to 65,535
    uint32_t buttons;          // bit n - 1 for button n (1 to 32)
    uint32_t pov;              // hundredths of a degree, or JOY_POVCENTERED
};

struct HostJoyCaps {
    std::string name;
    uint32_t numAxes;    // at most 6
    uint32_t numButtons; // at most 32
    uint32_t caps;       // JOYCAPS_* bits
};

// Fills the fields that `flags` asks for (others are 0); false when the
// joystick is not there.
bool Host_JoyGetPosEx(int32_t joystick, uint32_t flags, HostJoyInfo* out);
// x, y, z and the first four buttons, as the plain position query gives them.
bool Host_JoyGetPos(int32_t joystick, HostJoyInfo* out);
bool Host_JoyGetDevCaps(int32_t joystick, HostJoyCaps* out);
// An SDL hat position in hundredths of a degree, JOY_POVCENTERED when centred.
uint32_t Host_HatAngle(uint8_t hat);
// Closes every opened joystick (end of the run).
void Host_JoyCloseAll();
