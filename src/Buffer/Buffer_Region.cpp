// The region operations of the buffer class: copies, fills, files, base64,
// digests and surface pixels. A region is an offset and a size; without
// wrapping it is clamped to the buffer, in a wrap buffer it may run round the
// end. Every offset and size is taken as a 64-bit number before it is added,
// so no script value can overflow into a wrong address.
#include "Buffer/Buffer_Class.h"

#include "Base/Base64.h"
#include "Base/MD5.h"
#include "Base/SHA1.h"
#include "Buffer/Buffer_Internal.h"
#include "Graphics_API/Graphics_Readback.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Support/Support_SaveArea.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Span {
    int64_t offset = 0;
    int64_t size = 0;
};

// The % operator keeps the sign of the offset, hence the correction: in 10 bytes, 13 becomes 3 and
// -3 becomes 7. The size must be above 0.
int64_t WrapInto(int64_t offset, int64_t size)
{
    const int64_t reduced = offset % size;
    return reduced < 0 ? reduced + size : reduced;
}

// The region rule.
Span RegionOf(const IBuffer& buffer, int32_t offset, int32_t size, bool wrap)
{
    const int64_t total = buffer.m_Size;
    // An empty buffer has no last byte to clamp to, so it gives an empty region.
    if (total <= 0) return {};
    const int64_t length = size < 0 ? total : size;
    // The length is not cut here: 25 bytes of a 10-byte wrap buffer go round it two and a half
    // times.
    if (wrap) return {WrapInto(offset, total), length};
    // An offset past the end lands on the last byte: in 10 bytes, offset 20 with size 4 gives one
    // byte at 9. A negative offset becomes 0 without shortening the size.
    const int64_t start = std::clamp<int64_t>(offset, 0, total - 1);
    return {start, std::min(length, total - start)};
}

// Visits the region's bytes as contiguous pieces (round the end of a wrap buffer).
template <class Visit>
void ForEachPiece(const IBuffer& buffer, Span region, Visit visit)
{
    // Each piece runs to the end of the buffer or of the region, so any further piece starts at 0.
    // Offset 8 and size 5 in 10 bytes give two bytes at 8, then three at 0. The starting offset
    // must lie inside the buffer, or a piece would have no length and the loop would not end.
    for (int64_t at = region.offset, left = region.size; left > 0; at = 0) {
        const int64_t n = std::min(left, buffer.m_Size - at);
        visit(buffer.m_pData + at, n);
        left -= n;
    }
}

// A copy between two blocks once its source side and size are settled.
struct CopyPlan {
    int64_t sourceOffset = 0;
    int64_t size = 0;
    int64_t destinationOffset = 0;
    bool sourceWraps = false;
    bool destinationWraps = false;
};

// Settles the source offset and the byte count; it must run before PlanDestination, which may cut
// that count further. It fails only for an empty source.
bool PlanSource(int64_t length, int32_t offset, int32_t size, bool wraps, CopyPlan* plan)
{
    if (length <= 0) return false;
    plan->size = size < 0 ? length : size;
    if (wraps) {
        plan->sourceOffset = WrapInto(offset, length);
        // Set only when the copy really passes the end of the source: offset 8 plus size 5 in 10
        // bytes does, offset 2 plus size 5 does not.
        plan->sourceWraps = plan->sourceOffset + plan->size > length;
    } else {
        plan->sourceOffset = std::clamp<int64_t>(offset, 0, length - 1);
        plan->size = std::min(plan->size, length - plan->sourceOffset);
    }
    return true;
}

// A destination that may not grow.
bool PlanDestination(int64_t size, int32_t offset, bool wraps, CopyPlan* plan)
{
    if (size <= 0) return false;
    plan->destinationWraps = wraps;
    // The count is left alone for a wrapping destination, so a copy longer than the block
    // overwrites its own earlier bytes.
    if (wraps) {
        plan->destinationOffset = WrapInto(offset, size);
        return true;
    }
    plan->destinationOffset = std::max<int64_t>(offset, 0);
    // Unlike a source offset, a destination offset past the end is refused, not clamped. Inside
    // the block the count is trimmed: 5 bytes at offset 7 of 10 become 3.
    if (plan->destinationOffset >= size) return false;
    plan->size = std::min(plan->size, size - plan->destinationOffset);
    return true;
}

// Copies the planned bytes in pieces, each side continuing at its start past
// its end when it wraps; `owner` (when given) has its used size raised after
// every piece. Returns the destination offset after the last byte.
int64_t CopyPieces(uint8_t* destination, int64_t destinationSize, const uint8_t* source, int64_t sourceLength,
                   CopyPlan plan, IBuffer* owner)
{
    int64_t to = plan.destinationOffset, from = plan.sourceOffset;
    for (int64_t left = plan.size; left > 0;) {
        int64_t n = std::min(left, destinationSize - to);
        if (plan.sourceWraps) n = std::min(n, sourceLength - from);
        // Source and destination may be the same block, so overlapping pieces need memmove.
        std::memmove(destination + to, source + from, static_cast<size_t>(n));
        left -= n;
        to += n;
        from += n;
        // This must come before the offset returns to 0, so that a piece reaching the end of a
        // wrap buffer counts the whole buffer as used.
        if (owner) owner->UpdateUsedSize(to);
        // Five bytes to offset 8 of a 10-byte wrapping block go as two at 8 and three at 0, and 3
        // is returned. A copy that ends exactly at the end returns 0 when wrapping, else the
        // block's size.
        if (to >= destinationSize && plan.destinationWraps) to = 0;
        if (from >= sourceLength) from = 0;
    }
    return to;
}

void SetHexText(RValue* result, const uint8_t* bytes, size_t count)
{
    std::string text(count * 2, '0');
    // Each call writes two digits and a zero byte, which the next pair overwrites; the last zero
    // falls on the string's own terminator.
    for (size_t i = 0; i < count; ++i) std::snprintf(&text[i * 2], 3, "%02x", bytes[i]);
    ValueSetString(*result, text.c_str());
}

} // namespace

int32_t Buffer_CopyFromMemory(IBuffer* buffer, const uint8_t* source, int32_t sourceLength, int32_t sourceOffset,
                              int32_t size, int32_t destinationOffset, bool grow, bool destinationWraps,
                              bool sourceWraps)
{
    CopyPlan plan;
    if (buffer == nullptr || source == nullptr || !PlanSource(sourceLength, sourceOffset, size, sourceWraps, &plan))
        return -1;
    // Declared out here because `source` may point into it until the copy at the end is done.
    std::vector<uint8_t> ownBytes;
    if (grow) {
        // A growing destination is never wrapped: the plan's flag stays false whatever
        // `destinationWraps` says.
        plan.destinationOffset = std::max<int64_t>(destinationOffset, 0);
        const int64_t end = plan.destinationOffset + plan.size;
        // Refused before the resize, so the buffer is left unchanged.
        if (end > BUFFER_MAX_SIZE) return -1;
        if (end > buffer->m_Size) {
            // Bytes of the buffer itself would not survive its resize.
            if (source >= buffer->m_pData && source < buffer->m_pData + buffer->m_Size) {
                // The whole source is kept, not just the region, because the planned source offset
                // still counts from its start.
                ownBytes.assign(source, source + sourceLength);
                source = ownBytes.data();
            }
            buffer->Resize(static_cast<int32_t>(end));
        }
    } else if (!PlanDestination(buffer->m_Size, destinationOffset, destinationWraps, &plan)) {
        return -1;
    }
    // The data pointer and size are read only now, since the resize may have changed both.
    return static_cast<int32_t>(CopyPieces(buffer->m_pData, buffer->m_Size, source, sourceLength, plan, buffer));
}

int32_t Buffer_CopyMemory(uint8_t* destination, int32_t destinationSize, const uint8_t* source, int32_t sourceSize,
                          int32_t sourceOffset, int32_t size, int32_t destinationOffset, bool destinationWraps,
                          bool sourceWraps)
{
    CopyPlan plan;
    if (destination == nullptr || source == nullptr || !PlanSource(sourceSize, sourceOffset, size, sourceWraps, &plan) ||
        !PlanDestination(destinationSize, destinationOffset, destinationWraps, &plan))
        return -1;
    return static_cast<int32_t>(CopyPieces(destination, destinationSize, source, sourceSize, plan, nullptr));
}

void IBuffer::Copy(int32_t offset, int32_t size, IBuffer* destination, int32_t destinationOffset)
{
    if (destination == nullptr) return;
    // A destination of size 0 grows whatever its kind, so an empty fixed buffer takes its size
    // from the copy. The destination may also be this buffer.
    Buffer_CopyFromMemory(destination, m_pData, m_Size, offset, size, destinationOffset,
                          destination->m_Kind == BUFFER_GROW || destination->m_Size == 0,
                          destination->m_Kind == BUFFER_WRAP, m_Kind == BUFFER_WRAP);
}

void IBuffer::Fill(int32_t offset, int32_t size, int32_t type, RValue* value, int32_t stride, bool zeroGaps)
{
    BufferDatum datum;
    // A datum without bytes, such as an empty text, must stop here: the aligned loop below moves
    // on by its width and would never end.
    if (m_Size <= 0 || !Buffer_MakeDatum(type, value, &datum) || datum.width == 0) return;
    int64_t start = offset;
    int64_t length = size < 0 ? m_Size : size;
    if (m_Kind == BUFFER_WRAP) {
        start = WrapInto(start, m_Size);
    } else {
        // A start outside the buffer makes the fill do nothing, where the other region operations
        // would clamp it.
        if (start < 0 || start >= m_Size) return;
        length = std::min(length, m_Size - start);
    }
    const int64_t end = start + length;
    // Bytes at stream offsets from the buffer's start (round the end of a wrap buffer).
    auto store = [&](int64_t at, const uint8_t* bytes, int64_t n) {
        // Splits a write that crosses the end: four bytes at 8 in a 10-byte wrap buffer go as two
        // at 8 and two at 0. Null bytes stand for a gap, which is zeroed or left as it was.
        for (int64_t done = 0; done < n;) {
            const int64_t place = at + done < m_Size ? at + done : (at + done) % m_Size;
            const int64_t piece = std::min(n - done, m_Size - place);
            if (bytes) std::memcpy(m_pData + place, bytes + done, static_cast<size_t>(piece));
            else if (zeroGaps) std::memset(m_pData + place, 0, static_cast<size_t>(piece));
            done += piece;
        }
    };
    if (stride > 0) {
        // A datum wider than the stride is cut to its first bytes, so elements never overlap.
        const int64_t width = std::min<int64_t>(datum.width, stride);
        int64_t at = start;
        // Only whole strides get a datum. One-byte data with stride 4 over 10 bytes are stored at
        // 0 and 4, and bytes 8 and 9 count as a gap even though a datum would fit.
        for (; at + stride <= end; at += stride) {
            store(at, datum.bytes, width);
            store(at + width, nullptr, stride - width);
        }
        store(at, nullptr, end - at);
    } else {
        for (int64_t at = start; at < end;) {
            // Alignment counts from the start of the buffer, not of the region. With alignment 4,
            // one-byte data over offsets 2 to 11 are stored at 4 and 8, and the rest is gap.
            if (at % m_Alignment == 0 && at + datum.width <= end) {
                store(at, datum.bytes, datum.width);
                at += datum.width;
                continue;
            }
            // A gap up to the next aligned offset; too little room for one more datum ends the fill.
            const int64_t next = at % m_Alignment == 0 ? end : std::min(end, (at / m_Alignment + 1) * m_Alignment);
            store(at, nullptr, next - at);
            at = next;
        }
    }
    // Gaps count as used even when they are not zeroed; an end past a wrap buffer is held to the
    // buffer's size.
    UpdateUsedSize(end);
}

bool IBuffer::Save(const char* name, int32_t offset, int32_t size)
{
    // Taken without wrapping, so even a wrap buffer is saved only up to its end.
    const Span region = RegionOf(*this, offset, size, false);
    return SaveArea_WriteFile(name, m_pData + region.offset, region.size);
}

bool IBuffer::Load(const char* name, int32_t sourceOffset, int32_t size, int32_t destinationOffset)
{
    if (name == nullptr || File_IsWebAddress(name)) return false;
    int64_t length = 0;
    uint8_t* bytes = nullptr;
    if (SaveArea_FileExists(name)) bytes = SaveArea_ReadFile(name, &length);
    else if (Bundle_FileExists(name)) bytes = Bundle_ReadFile(name, &length);
    if (bytes == nullptr) return false;
    // The copy's result is not passed on: true means that the file was read, even if no byte found
    // a place in the buffer.
    Buffer_CopyFromMemory(this, bytes, static_cast<int32_t>(length), sourceOffset, size, destinationOffset,
                          m_Kind == BUFFER_GROW || m_Size == 0, m_Kind == BUFFER_WRAP, false);
    MemoryManager::Free(bytes);
    return true;
}

void IBuffer::Base64Encode(RValue* result, int32_t offset, int32_t size)
{
    if (result == nullptr) return;
    const Span region = RegionOf(*this, offset, size, false);
    // Four characters for every three bytes begun, plus the zero byte: 5 bytes need 9 characters
    // of room.
    std::vector<char> text(static_cast<size_t>((region.size + 2) / 3 * 4 + 1));
    Base64_Encode(m_pData + region.offset, static_cast<size_t>(region.size), text.data());
    ValueSetString(*result, text.data());
}

bool IBuffer::Base64Decode(const char* text, int32_t destinationOffset, int32_t size)
{
    if (text == nullptr) return false;
    // The decoded bytes followed by zero bytes: room for every character and four more.
    const int64_t room = static_cast<int64_t>(std::strlen(text)) * 3 / 4 + 4;
    if (room > BUFFER_MAX_SIZE) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(room), 0);
    Base64_Decode(text, bytes.data(), bytes.size(), false);
    // The size counts over the padded block, not the decoded length. An 8-character text has room
    // for 10 bytes, so a size below 0 copies all 10, trailing zeros included, and a grow buffer is
    // enlarged for them.
    Buffer_CopyFromMemory(this, bytes.data(), static_cast<int32_t>(room), 0, size, destinationOffset,
                          m_Kind == BUFFER_GROW || m_Size == 0, m_Kind == BUFFER_WRAP, false);
    return true;
}

void IBuffer::MD5(RValue* result, int32_t offset, int32_t size)
{
    // An empty buffer leaves the result untouched, whereas SHA1 gives the digest of no bytes.
    if (result == nullptr || m_Size == 0) return;
    MD5Context context;
    MD5_Init(&context);
    // Feeding the pieces in order gives the same digest as one unbroken block holding the wrapped
    // region.
    ForEachPiece(*this, RegionOf(*this, offset, size, m_Kind == BUFFER_WRAP),
                 [&](const uint8_t* bytes, int64_t n) { MD5_Update(&context, bytes, static_cast<size_t>(n)); });
    MD5_Final(&context);
    SetHexText(result, context.digest, sizeof context.digest);
}

void IBuffer::SHA1(RValue* result, int32_t offset, int32_t size)
{
    if (result == nullptr) return;
    SHA1Context context;
    SHA1_Init(&context);
    ForEachPiece(*this, RegionOf(*this, offset, size, m_Kind == BUFFER_WRAP),
                 [&](const uint8_t* bytes, int64_t n) { SHA1_Update(&context, bytes, static_cast<size_t>(n)); });
    SHA1_Final(&context);
    uint8_t digest[20];
    // The hash is held as five 32-bit words, and the digest text needs each one's high byte first:
    // 0x01234567 gives 01 23 45 67.
    for (int word = 0; word < 5; ++word)
        for (int b = 0; b < 4; ++b) digest[word * 4 + b] = static_cast<uint8_t>(context.hash[word] >> (24 - 8 * b));
    SetHexText(result, digest, sizeof digest);
}

void IBuffer::GetSurface(int32_t surface, int32_t, int32_t offset, int32_t rowGap)
{
    if (!Surface_Exists(surface) || offset < 0 || rowGap < 0) return;
    const int64_t width = Surface_GetWidth(surface), height = Surface_GetHeight(surface);
    const int64_t rowBytes = 4 * width;
    // No gap follows the last row, so one is taken off. A surface 2 wide and 3 high with a gap of
    // 4 needs 3 * 12 - 4 = 32 bytes from the offset.
    if (width <= 0 || height <= 0 || offset + height * (rowBytes + rowGap) - rowGap > m_Size) return;
    uint32_t* pixels = TextureObject_ReadPixels(Texture_Get(Surface_GetTexture(surface)), 0, 0,
                                                static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (pixels == nullptr) return;
    // The pixels read back are packed, so the source steps by whole rows of pixels while the
    // destination steps by row bytes plus gap.
    for (int64_t row = 0; row < height; ++row)
        std::memcpy(m_pData + offset + row * (rowBytes + rowGap), pixels + row * width, static_cast<size_t>(rowBytes));
    MemoryManager::Free(pixels);
}

void IBuffer::SetSurface(int32_t surface, int32_t offset, int32_t)
{
    if (!Surface_Exists(surface) || offset < 0) return;
    const int64_t width = Surface_GetWidth(surface), height = Surface_GetHeight(surface);
    const int64_t count = width * height;
    if (width <= 0 || height <= 0 || offset + 4 * count > m_Size) return;
    std::vector<uint32_t> pixels(static_cast<size_t>(count));
    // The offset need not be a multiple of four, so the bytes are copied into properly aligned
    // 32-bit pixels instead of being used in place.
    std::memcpy(pixels.data(), m_pData + offset, static_cast<size_t>(4 * count));
    TextureObject_WritePixels(pixels.data(), Texture_Get(Surface_GetTexture(surface)), 0, 0,
                              static_cast<int32_t>(width), static_cast<int32_t>(height));
}
