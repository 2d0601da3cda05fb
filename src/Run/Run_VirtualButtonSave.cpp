/*
 * Writes the virtual-button table to a buffer and reads it back. Both routines list the fields in
 * the same order and widths, so a change to one needs the same change in the other. Loading fills
 * a local array and hands it over in a single call after the last read has succeeded.
 */
#include "Run/Run_VirtualButtonSave.h"

#include "Buffer/Buffer_SaveForm.h"
#include "IO/IO_VirtualButtons.h"

#include <initializer_list>

void VirtualButtons_Save(IBuffer* buffer)
{
    SaveWriter out(buffer);
    out.I32(VIRTUAL_BUTTON_SAVE_FORMAT);
    const int32_t count = VirtualButtons_Count();
    out.I32(count);
    for (int32_t i = 0; i < count; ++i) {
        const VirtualButton& b = *VirtualButton_Get(i);
        // Flags of 0x8000 go out as -32768; the uint16_t cast on loading turns that back into
        // 0x8000.
        out.I16(static_cast<int16_t>(b.flags));
        out.I16(b.index);
        for (int32_t value : {b.left, b.top, b.right, b.bottom, b.width, b.height, b.u, b.v, b.key, b.mouseButton})
            out.I32(value);
    }
}

bool VirtualButtons_LoadSaved(IBuffer* buffer)
{
    SaveReader in(buffer);
    const int32_t format = in.I32();
    if (in.Failed() || format != VIRTUAL_BUTTON_SAVE_FORMAT)
        return false;
    const int32_t count = in.I32();
    // The upper bound keeps the loop below inside the fixed array.
    if (in.Failed() || count < 0 || count > VIRTUAL_BUTTON_COUNT || !VirtualButtons_Exist())
        return false;
    // Everything is read before anything changes, so a block that ends early
    // leaves the table as it was.
    VirtualButton loaded[VIRTUAL_BUTTON_COUNT] = {};
    for (int32_t i = 0; i < count; ++i) {
        VirtualButton& b = loaded[i];
        b.flags = static_cast<uint16_t>(in.I16());
        b.index = in.I16();
        for (int32_t* value : {&b.left, &b.top, &b.right, &b.bottom, &b.width, &b.height, &b.u, &b.v, &b.key,
                               &b.mouseButton})
            *value = in.I32();
    }
    if (in.Failed())
        return false;
    VirtualButtons_Replace(loaded, count);
    return true;
}
