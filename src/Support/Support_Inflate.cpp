/*
 * Unpacks zlib data from one memory stream into another, in chunks of 16384 bytes, with zlib's own
 * allocations routed through the memory manager. ZDecompressStream wraps this for a block that
 * starts with its length, and hands the caller a new stream set to its start.
 */
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Stream.h"

#include <zlib.h>

namespace {

constexpr int64_t kChunk = 16384;

voidpf InflateAlloc(voidpf, uInt items, uInt size)
{
    uint64_t bytes = uint64_t(items) * size;
    // The product is formed in 64 bits so that an oversized request is refused, not wrapped; zlib
    // takes Z_NULL as out of memory.
    if (bytes == 0 || bytes > 0xFFFFFFFFull) return Z_NULL;
    return MemoryManager::Alloc(size_t(bytes), "Files/Support/Support_Stream", __LINE__, true);
}

void InflateFree(voidpf, voidpf block) { MemoryManager::Free(block); }

} // namespace

int MemoryStream_Inflate(MemoryStream* source, MemoryStream* destination)
{
    if (source == nullptr || destination == nullptr) return Z_STREAM_ERROR;
    z_stream zs{};
    zs.zalloc = InflateAlloc;
    zs.zfree = InflateFree;
    int result = inflateInit(&zs);
    if (result != Z_OK) return result;
    unsigned char input[kChunk];
    unsigned char output[kChunk];
    do {
        zs.avail_in = static_cast<uInt>(source->Read(input, kChunk));
        // Input that runs out before the end marker leaves `result` short of Z_STREAM_END, which
        // becomes Z_DATA_ERROR below.
        if (zs.avail_in == 0) break;
        zs.next_in = input;
        do {
            zs.avail_out = kChunk;
            zs.next_out = output;
            result = inflate(&zs, Z_NO_FLUSH);
            // No preset dictionary is ever supplied, so data that asks for one cannot be decoded.
            if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
            // Z_BUF_ERROR is let through: it only means no progress, as when the previous call
            // exactly filled the output.
            if (result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR) {
                inflateEnd(&zs);
                return result;
            }
            int64_t produced = kChunk - zs.avail_out;
            if (produced > 0 && destination->Write(output, produced) != produced) {
                inflateEnd(&zs);
                return -1;
            }
        } while (zs.avail_out == 0);
    } while (result != Z_STREAM_END);
    inflateEnd(&zs);
    return result == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

MemoryStream* ZDecompressStream(MemoryStream* stream)
{
    if (stream == nullptr) return nullptr;
    int32_t length = stream->ReadInt32();
    auto* view = new MemoryStream(0);
    // A zero length is an empty block, not a copy of the enclosing stream.
    if (length > 0) view->CopyFrom(stream, length, true);
    view->SetPosition(0);
    auto* output = new MemoryStream(0);
    g_runnerConsole->Output("ZDecompressStream %d\n", length);
    // An empty block has no end marker, so a length of 0 or less ends here with null.
    if (MemoryStream_Inflate(view, output) != Z_OK) {
        MemoryStream_Delete(view);
        MemoryStream_Delete(output);
        return nullptr;
    }
    g_runnerConsole->Output("Done ZDecompressStream\n");
    MemoryStream_Delete(view);
    output->SetPosition(0);
    return output;
}
