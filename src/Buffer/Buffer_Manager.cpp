#include "Buffer/Buffer_Manager.h"

#include "Buffer/Buffer_Class.h"

#include <memory>
#include <vector>

namespace {

constexpr size_t kFirstCapacity = 32;

std::vector<std::unique_ptr<IBuffer>> s_buffers;

} // namespace

int32_t Buffer_Create(int32_t size, int32_t kind, int32_t alignment)
{
    size_t index = 0;
    while (index < s_buffers.size() && s_buffers[index]) ++index;
    if (index == s_buffers.size()) s_buffers.resize(s_buffers.empty() ? kFirstCapacity : s_buffers.size() * 2);
    s_buffers[index] = std::make_unique<IBuffer>(size, kind, alignment);
    return int32_t(index);
}

IBuffer* Buffer_ByIndex(int32_t index)
{
    return index >= 0 && size_t(index) < s_buffers.size() ? s_buffers[size_t(index)].get() : nullptr;
}

void Buffer_Delete(int32_t index)
{
    if (Buffer_ByIndex(index) != nullptr) s_buffers[size_t(index)].reset();
}

void Buffer_FreeAll()
{
    s_buffers.clear();
}
