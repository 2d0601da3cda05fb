/*
 * Narrows text by dropping each unit's high byte, so 0x0141 becomes 0x41.
 */
#include "Base/Common.h"

#include "Platform/MemoryManager.h"

#include <cstddef>

char* Text_NarrowCopy(const uint16_t* text)
{
    if (text == nullptr) return nullptr;
    size_t length = 0;
    while (text[length] != 0) ++length;
    auto* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, "Files/Base/Common", 192, true));
    if (copy == nullptr) return nullptr;
    // The terminator is not written here; the block must arrive zeroed.
    for (size_t i = 0; i < length; ++i) copy[i] = static_cast<char>(text[i] & 0xFF);
    return copy;
}
