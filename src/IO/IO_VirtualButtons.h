// On-screen virtual buttons: rectangles in GUI coordinates that press a key
// or a mouse button while a pointer touches them. The table of 128 records
// exists from the input initialisation to its shutdown. Main thread only.
#pragma once

#include <cstdint>

class IniFile;
struct Matrix4;
struct VertexPosColourUV;

constexpr int32_t VIRTUAL_BUTTON_COUNT = 128;

enum : uint16_t {
    VIRTUAL_BUTTON_IN_USE = 0x1,
    VIRTUAL_BUTTON_DRAWN = 0x2,
};

struct VirtualButton {
    uint16_t flags; // 0: free
    int16_t index;  // the record's own position
    int32_t left, top, right, bottom, width, height, u, v;
    int32_t key;         // the key it presses, 0 for none
    int32_t mouseButton; // 1 to 3: pressed when it has no key
};

// What the buttons need of the drawing and the platform services; each may
// be null (the GUI size is then the screen size, window and GUI coordinates
// are the same, and nothing is drawn without the overlay's triangles).
struct VirtualButtonServices {
    void (*guiSize)(int32_t* width, int32_t* height); // -1 for a side not set
    void (*windowToGui)(Matrix4* out);                // the GUI pass's window-to-GUI matrix
    // Untextured triangles (a list of `count` vertices) drawn in screen
    // coordinates inside the debug overlay's screen-space state.
    void (*drawScreenTriangles)(const VertexPosColourUV* vertices, int32_t count);
};
extern VirtualButtonServices g_virtualButtonServices;

// The table: 128 cleared records, record i with index i.
void VirtualButtons_Create();
void VirtualButtons_Free();
bool VirtualButtons_Exist();
int32_t VirtualButtons_Count();
VirtualButton* VirtualButton_Get(int32_t index); // null outside the count

// The first free record, or null.
VirtualButton* VirtualButton_FindFree();
void VirtualButton_Delete(int32_t index);
// Every record free again (whenever a room is left).
void VirtualButtons_ClearAll();

// Buttons from the options file's sections "IO_VIRTUAL_BUTTONS" and
// "IO_BUTTON_%d"; nothing before the table exists.
void VirtualButtons_Load(const IniFile& ini);
const char* VirtualButtons_TextureName(); // null when the options named none

// The step's hit test of the game-side pointer slots against the buttons in
// use: a touched button presses its key (or mouse button) on its first step,
// holds it down while touched and releases it on the step after.
void VirtualButtons_Update();
// Once per frame after the step: the drawn buttons as white rectangles,
// placed from GUI coordinates into the drawn area of the screen.
void VirtualButtons_Draw();

// The first `count` records (at most 128) := `records`, and the count :=
// `count` (a loaded game save); the table must exist.
void VirtualButtons_Replace(const VirtualButton* records, int32_t count);
