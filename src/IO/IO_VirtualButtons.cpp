/*
 * Turns touches on rectangles in GUI coordinates into key and mouse-button flags on the game side.
 * A table made by VirtualButtons_Create must exist before records can be loaded, and a record
 * whose flags are 0 is free. Each update maps the held pointers into GUI space, collects which
 * buttons they hit and compares that with the previous update to tell press, hold and release
 * apart. Drawing goes the other way, from GUI coordinates to the letterboxed screen. The
 * transform, the GUI size and the triangle drawing come from g_virtualButtonServices.
 */
#include "IO/IO_VirtualButtons.h"

#include "Code/Code_Constant.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Matrix.h"
#include "IO/IO_GameInput.h"
#include "IO/IO_ViewMouseMap.h"
#include "Platform/MemoryManager.h"
#include "IO/IO_IniFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

VirtualButtonServices g_virtualButtonServices;

namespace {

struct VirtualButtonTable {
    VirtualButton* records = nullptr;
    int32_t count = 0;
    // Whether each button was touched at the previous update; one flag per
    // button, so every one of the 128 buttons keeps its own state.
    bool previousHit[VIRTUAL_BUTTON_COUNT] = {};
    std::string textureName;
    bool hasTextureName = false;
};
VirtualButtonTable g_buttons;

// The low 8 bits of a named constant's value, 0 when no constant has the name.
int32_t ConstantByte(const std::string& name)
{
    const RValue* found = Constant_Find(name.c_str());
    if (found == nullptr)
        return 0;
    RValue value = *found;
    const double real = ValueToReal(value);
    // Checked before the cast, since converting a real that does not fit an integer is undefined.
    if (!std::isfinite(real) || std::fabs(real) > 2147483647.0)
        return 0;
    // A constant of 300 gives 44.
    return static_cast<int32_t>(real) & 0xFF;
}

int32_t KeyFromText(const IniKey* entry)
{
    if (entry == nullptr || entry->value.empty())
        return 0;
    const std::string& text = entry->value;
    // rfind with position 0 tests the prefix alone, without searching the rest of the text.
    if (text.rfind("VK_", 0) == 0)
        return ConstantByte(text);
    const unsigned char first = static_cast<unsigned char>(text[0]);
    // MB_ names are left to MouseButtonFromText, and leading white space means no key. Other text
    // gives its first character's code, so "Z" gives 90.
    if (text.rfind("MB_", 0) == 0 || first == ' ' || (first >= '\t' && first <= '\r'))
        return 0;
    return first;
}

int32_t MouseButtonFromText(const IniKey* entry)
{
    return entry != nullptr && entry->value.rfind("MB_", 0) == 0 ? ConstantByte(entry->value) : 0;
}

// A GUI coordinate: the truncated value, or a value outside every button
// when the transform gives no finite number in range.
int32_t TruncatedCoordinate(float value)
{
    // The limit is the largest float below 2^31, so each value that passes fits the cast.
    if (!std::isfinite(value) || std::fabs(value) >= 2147483520.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A button's press, hold and release of its key or mouse button.
void Apply(const VirtualButton& button, bool now, bool moved)
{
    uint8_t *pressed, *down, *released;
    // The key takes precedence: a button with both a key and a mouse button drives the key only,
    // and a key out of range does not fall back to the mouse button.
    if (button.key != 0) {
        if (button.key < 0 || button.key >= KEYBOARD_KEYS)
            return;
        KeyboardState& k = g_gameInput.keyboard;
        pressed = &k.pressed[button.key];
        down = &k.down[button.key];
        released = &k.released[button.key];
    } else if (button.mouseButton >= 1 && button.mouseButton <= 3) {
        MouseState& m = g_gameInput.mouse[0];
        pressed = &m.pressed[button.mouseButton - 1];
        down = &m.down[button.mouseButton - 1];
        released = &m.released[button.mouseButton - 1];
    } else {
        return;
    }
    // A touch lasting from step 5 to step 7 sets pressed in step 5, down in steps 6 and 7, and
    // released in step 8. Flags are set here but not cleared, so those from a real key or mouse
    // stay in place.
    if (now && moved)
        *pressed = 1;
    if (now && !moved)
        *down = 1;
    if (moved && !now)
        *released = 1;
}

} // namespace

void VirtualButtons_Create()
{
    // A second call would otherwise leak the first table.
    VirtualButtons_Free();
    g_buttons.records = static_cast<VirtualButton*>(
        MemoryManager::Alloc(sizeof(VirtualButton) * VIRTUAL_BUTTON_COUNT, "Files/IO/IO_Main", __LINE__, true));
    g_buttons.count = VIRTUAL_BUTTON_COUNT;
    for (int32_t i = 0; i < VIRTUAL_BUTTON_COUNT; ++i)
        g_buttons.records[i].index = static_cast<int16_t>(i);
}

void VirtualButtons_Free()
{
    if (g_buttons.records != nullptr)
        MemoryManager::Free(g_buttons.records);
    // The null pointer is what the other functions test to see that no table exists.
    g_buttons.records = nullptr;
    g_buttons.count = 0;
    // A touch remembered from the old table would otherwise give a new button a release it had no
    // press for.
    std::memset(g_buttons.previousHit, 0, sizeof g_buttons.previousHit);
}

bool VirtualButtons_Exist()
{
    return g_buttons.records != nullptr;
}

int32_t VirtualButtons_Count()
{
    return g_buttons.count;
}

VirtualButton* VirtualButton_Get(int32_t index)
{
    return g_buttons.records != nullptr && index >= 0 && index < g_buttons.count ? &g_buttons.records[index] : nullptr;
}

VirtualButton* VirtualButton_FindFree()
{
    // The lowest free record is taken, so deleted places fill up first.
    for (int32_t i = 0; g_buttons.records != nullptr && i < g_buttons.count; ++i)
        if (g_buttons.records[i].flags == 0)
            return &g_buttons.records[i];
    return nullptr;
}

void VirtualButton_Delete(int32_t index)
{
    if (VirtualButton* button = VirtualButton_Get(index))
        button->flags = 0;
}

void VirtualButtons_ClearAll()
{
    for (int32_t i = 0; g_buttons.records != nullptr && i < g_buttons.count; ++i)
        g_buttons.records[i].flags = 0;
}

void VirtualButtons_Load(const IniFile& ini)
{
    const int32_t count = ini.ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    const IniKey* texture = ini.FindKey("IO_VIRTUAL_BUTTONS", "TEXTURE");
    // Kept apart from the name, so that an empty TEXTURE value differs from a missing one.
    g_buttons.hasTextureName = texture != nullptr;
    g_buttons.textureName = texture != nullptr ? texture->value : std::string();
    for (int32_t i = 0; i < count; ++i) {
        // The section number follows i and not the record: with records 0 and 1 taken, IO_BUTTON_0
        // goes into record 2.
        VirtualButton* button = VirtualButton_FindFree();
        if (button == nullptr)
            break; // no record is free for this one or any later one
        char section[32];
        std::snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        const int32_t x = ini.ReadInt(section, "X", 0), y = ini.ReadInt(section, "Y", 0);
        button->width = ini.ReadInt(section, "W", 0);
        button->height = ini.ReadInt(section, "H", 0);
        button->u = ini.ReadInt(section, "U", 0);
        button->v = ini.ReadInt(section, "V", 0);
        button->left = x;
        button->top = y;
        // Added as unsigned so that extreme values wrap instead of overflowing a signed integer. X
        // 10 with W 50 gives 60, the first column outside the button.
        button->right = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(button->width));
        button->bottom = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(button->height));
        button->key = KeyFromText(ini.FindKey(section, "KEY"));
        button->mouseButton = MouseButtonFromText(ini.FindKey(section, "BUTTON"));
        // Claims the record; without it the next pass would find the same one free and overwrite
        // it.
        button->flags = VIRTUAL_BUTTON_IN_USE;
    }
}

const char* VirtualButtons_TextureName()
{
    // The pointer refers to the table's own string, so it must not be kept across another load.
    return g_buttons.hasTextureName ? g_buttons.textureName.c_str() : nullptr;
}

void VirtualButtons_Update()
{
    if (g_buttons.records == nullptr)
        return;
    // Without the service window coordinates serve as GUI coordinates unchanged.
    Matrix4 m = MATRIX4_IDENTITY;
    if (g_virtualButtonServices.windowToGui)
        g_virtualButtonServices.windowToGui(&m);
    bool hit[VIRTUAL_BUTTON_COUNT] = {};
    for (PointerSlot& slot : g_gameInput.pointers) {
        if (!(slot.flags & POINTER_DOWN))
            continue;
        const float x = static_cast<float>(slot.x), y = static_cast<float>(slot.y);
        // Row-vector product with the translation in row 3, as in the view mapping.
        const int32_t gx = TruncatedCoordinate(x * m.m[0][0] + y * m.m[1][0] + m.m[3][0]);
        const int32_t gy = TruncatedCoordinate(x * m.m[0][1] + y * m.m[1][1] + m.m[3][1]);
        for (int32_t i = 0; i < g_buttons.count; ++i) {
            const VirtualButton& b = g_buttons.records[i];
            // Right and bottom are excluded: of two buttons spanning 0 to 50 and 50 to 100, x 50
            // touches the second only. Overlapping buttons are all hit.
            if ((b.flags & VIRTUAL_BUTTON_IN_USE) && b.left <= gx && gx < b.right && b.top <= gy && gy < b.bottom)
                hit[i] = true;
        }
        // The main loop copies the slot again before the next frame while it is held.
        slot.flags = 0;
    }
    // Runs after all pointers are gathered, so a button stays held while at least one finger is on
    // it.
    for (int32_t i = 0; i < g_buttons.count; ++i) {
        const VirtualButton& b = g_buttons.records[i];
        if (b.flags & VIRTUAL_BUTTON_IN_USE)
            Apply(b, hit[i], hit[i] != g_buttons.previousHit[i]);
    }
    // Saved last, because the loop above still compares with the old values.
    std::memcpy(g_buttons.previousHit, hit, sizeof hit);
}

void VirtualButtons_Draw()
{
    const VirtualButtonServices& s = g_virtualButtonServices;
    if (g_buttons.records == nullptr || !s.drawScreenTriangles)
        return;
    const Size32 screen = g_deviceState.screen;
    int32_t guiWidth = -1, guiHeight = -1;
    if (s.guiSize)
        s.guiSize(&guiWidth, &guiHeight);
    // A size still at -1, from a missing service or left so by it, means the screen's own size.
    if (guiWidth == -1)
        guiWidth = screen.width;
    if (guiHeight == -1)
        guiHeight = screen.height;
    // Both sizes are divisors below.
    if (guiWidth <= 0 || guiHeight <= 0)
        return;
    int32_t xOffset = 0, yOffset = 0, right = 0, bottom = 0;
    Window_GetLetterboxRect(&xOffset, &yOffset, &right, &bottom);
    const float spanX = static_cast<float>(screen.width - 2 * xOffset);
    const float spanY = static_cast<float>(screen.height - 2 * yOffset);
    // Room for two triangles per button, which holds as long as the table's count stays within
    // VIRTUAL_BUTTON_COUNT.
    VertexPosColourUV vertices[6 * VIRTUAL_BUTTON_COUNT];
    int32_t count = 0;
    for (int32_t i = 0; i < g_buttons.count; ++i) {
        const VirtualButton& b = g_buttons.records[i];
        if (!(b.flags & VIRTUAL_BUTTON_DRAWN))
            continue;
        // A left edge of 100 in a GUI 400 wide, with a span of 1440 and an offset of 240, lands at
        // 600.
        const float x1 = static_cast<float>(b.left) / guiWidth * spanX + xOffset;
        const float x2 = static_cast<float>(b.right) / guiWidth * spanX + xOffset;
        const float y1 = static_cast<float>(b.top) / guiHeight * spanY + yOffset;
        const float y2 = static_cast<float>(b.bottom) / guiHeight * spanY + yOffset;
        // Two triangles that share the diagonal from the top left to the bottom right corner.
        const float corners[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
        for (const auto& corner : corners)
            vertices[count++] = VertexPosColourUV{corner[0], corner[1], 0.5f, 0xFFFFFFFFu, 0.0f, 0.0f};
    }
    if (count > 0)
        s.drawScreenTriangles(vertices, count);
}

void VirtualButtons_Replace(const VirtualButton* records, int32_t count)
{
    // The table must already exist, and count must lie between 0 and VIRTUAL_BUTTON_COUNT, the
    // size of the allocation and of the hit arrays. The records are copied, so the caller keeps
    // its own; previousHit is left as it was.
    std::memcpy(g_buttons.records, records, sizeof(VirtualButton) * size_t(count));
    g_buttons.count = count;
}
