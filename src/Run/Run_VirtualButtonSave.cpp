#include "Run/Run_VirtualButtonSave.h"

#include "Buffer/Buffer_Class.h"
#include "IO/IO_VirtualButtons.h"

#include <cmath>
#include <initializer_list>

namespace {

void WriteInt(IBuffer* buffer, int32_t type, int32_t value)
{
    RValue v;
    ValueMakeReal(v, value);
    buffer->Write(type, &v);
}

bool ReadInt(IBuffer* buffer, int32_t type, int32_t* out)
{
    RValue v;
    ValueMakeReal(v, 0);
    const bool read = buffer->Read(type, &v) == BUFFER_OK;
    const double real = ValueToReal(v);
    ValueFree(v);
    if (!read || !std::isfinite(real))
        return false;
    *out = static_cast<int32_t>(real);
    return true;
}

} // namespace

void VirtualButtons_Save(IBuffer* buffer)
{
    WriteInt(buffer, BUFFER_S32, VIRTUAL_BUTTON_SAVE_FORMAT);
    const int32_t count = VirtualButtons_Count();
    WriteInt(buffer, BUFFER_S32, count);
    for (int32_t i = 0; i < count; ++i) {
        const VirtualButton& b = *VirtualButton_Get(i);
        WriteInt(buffer, BUFFER_S16, static_cast<int16_t>(b.flags));
        WriteInt(buffer, BUFFER_S16, b.index);
        for (int32_t value : {b.left, b.top, b.right, b.bottom, b.width, b.height, b.u, b.v, b.key, b.mouseButton})
            WriteInt(buffer, BUFFER_S32, value);
    }
}

bool VirtualButtons_LoadSaved(IBuffer* buffer)
{
    int32_t format = 0, count = 0;
    if (!ReadInt(buffer, BUFFER_S32, &format) || format != VIRTUAL_BUTTON_SAVE_FORMAT)
        return false;
    if (!ReadInt(buffer, BUFFER_S32, &count) || count < 0 || count > VIRTUAL_BUTTON_COUNT ||
        !VirtualButtons_Exist())
        return false;
    // Everything is read before anything changes, so a block that ends early
    // leaves the table as it was.
    VirtualButton loaded[VIRTUAL_BUTTON_COUNT] = {};
    for (int32_t i = 0; i < count; ++i) {
        VirtualButton& b = loaded[i];
        int32_t flags = 0, index = 0;
        bool ok = ReadInt(buffer, BUFFER_S16, &flags) && ReadInt(buffer, BUFFER_S16, &index);
        for (int32_t* value : {&b.left, &b.top, &b.right, &b.bottom, &b.width, &b.height, &b.u, &b.v, &b.key,
                               &b.mouseButton})
            ok = ok && ReadInt(buffer, BUFFER_S32, value);
        if (!ok)
            return false;
        b.flags = static_cast<uint16_t>(flags);
        b.index = static_cast<int16_t>(index);
    }
    VirtualButtons_Replace(loaded, count);
    return true;
}
