// The virtual-button table in a game save, the save's last section: s32 851,
// s32 count, then per button s16 flags, s16 index and twelve s32 values.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int32_t VIRTUAL_BUTTON_SAVE_FORMAT = 851;

void VirtualButtons_Save(IBuffer* buffer);
// Refuses (false, nothing changed) a block whose format number is not 851,
// whose count is outside 0 to 128 or that ends early, and any block while
// the table does not exist.
bool VirtualButtons_LoadSaved(IBuffer* buffer);
