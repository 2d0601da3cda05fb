/*
 * Gives game scripts their buffer functions by turning script arguments into calls on IBuffer
 * objects held by the buffer manager. A routine usually finds its buffer through BufferArg, which
 * reports a bad index, then passes the remaining arguments to the buffer's own method. Where a
 * routine has a failure value, it is often stored first and replaced only on success. Compiled
 * code can try the direct entries of buffer_write and buffer_read, which decline anything unusual
 * so that the full routine handles it. The table at the end ties names to routines and wraps those
 * that take arguments in a count check, so the bodies index args without testing argc.
 */
#include "Function/Function_Buffer.h"

#include "Base/Error.h"
#include "Buffer/Buffer_Async.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Function/Function_Arguments.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_VertexBuffer.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Gives the routines the one signature the table needs, with unused parameters allowed. It is
// undefined again after the table.
#define BUFFER_ROUTINE(name)                                                                                      \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

constexpr const char* ILLEGAL_INDEX = "Illegal Buffer Index";

// A real of magnitude below 2^31 (an index, a type), truncated here as the
// getter truncates it; false for anything else, which the getter takes.
inline bool TruncatedReal(const RValue& v, int32_t& n)
{
    // The comparison is written as a negated "less than" so that NaN fails it too; converting NaN
    // or a value outside the range to int32_t would be undefined. 3.9 gives 3 and -1.5 gives -1.
    // On false, n is left unwritten.
    if (ValueKind(v) != VALUE_REAL || !(std::fabs(v.val) < 2147483648.0)) return false;
    n = static_cast<int32_t>(v.val);
    return true;
}

// Argument i as a 32-bit integer.
inline int32_t IntArg(RValue* args, int i)
{
    int32_t n;
    // Plain reals skip the getter call, which matters for the index and type read on each
    // buffer_write and buffer_read.
    return TruncatedReal(args[i], n) ? n : GetArgInt32(args, i);
}

// The buffer named by argument i; a bad index is reported with the message.
IBuffer* BufferArg(RValue* args, int i, const char* message = ILLEGAL_INDEX)
{
    IBuffer* buffer = Buffer_ByIndex(IntArg(args, i));
    // Callers only need to stop on null, since the error has been reported by then.
    if (buffer == nullptr) Error_ReportRuntime(message, false);
    return buffer;
}

void ResultReal(RValue& result, double value) { ValueSetReal(result, value); }

BUFFER_ROUTINE(buffer_create)
{
    // Stands as the answer for both refusals below, which return without touching the result.
    ValueSetReal(result, -1.0);
    const int32_t size = GetArgInt32(args, 0), kind = GetArgInt32(args, 1), alignment = GetArgInt32(args, 2);
    if (size <= 0) return Error_ReportRuntime("buffer_create: Illegal size", false);
    // Both ends are allowed, so 1 and 1024 pass while 0 and 1025 are refused.
    if (alignment < 1 || alignment > 1024) return Error_ReportRuntime("buffer_create: Illegal alignment size", false);
    ResultReal(result, Buffer_Create(size, kind, alignment));
}

BUFFER_ROUTINE(buffer_delete)
{
    const int32_t index = GetArgInt32(args, 0);
    IBuffer* buffer = Buffer_ByIndex(index);
    // Deleting a buffer that does not exist is silently accepted, so a second delete does no more
    // than the first.
    if (buffer == nullptr) return;
    // Checked before the delete, so a buffer counted as in use keeps its memory for whoever is
    // using it.
    if (buffer->m_InUse > 0) return Error_ReportRuntime("Cannot delete buffer, it's in use", false);
    Buffer_Delete(index);
}

BUFFER_ROUTINE(buffer_write)
{
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer == nullptr) return ValueSetReal(result, -1.0);
    const int32_t type = IntArg(args, 1);
    // The inline number path is tried first and means BUFFER_OK when it succeeds; other types and
    // values go to Write, whose status becomes the result.
    ResultReal(result, buffer->TryWriteNumber(type, args[2]) ? BUFFER_OK : buffer->Write(type, &args[2]));
}

BUFFER_ROUTINE(buffer_read)
{
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer == nullptr) return ValueSetReal(result, 0.0);
    const int32_t type = IntArg(args, 1);
    // On success the value is already in the result, so nothing may overwrite it afterwards.
    if (buffer->TryReadNumber(type, result)) return;
    if (buffer->Read(type, &result) == BUFFER_OK) return;
    // After a failed Read the result itself can carry -3, which marks a read beyond the data and
    // is the one failure reported here. It has to be tested before the result is set to 0.
    if (result.kind == VALUE_REAL && result.val == -3.0)
        Error_ReportRuntime("Attempting to read from outside the buffer, returning 0", false);
    ValueSetReal(result, 0.0);
}

// The direct entries of compiled code's buffer_write and buffer_read: the
// buffer and the type given as reals, a number written from a real or read
// by the inline path, into a result that holds nothing to release (so they
// call nothing); they leave every other case to the routines above.
IBuffer* DirectBufferAndType(const RValue& result, int argc, RValue** args, int reads, int32_t& type)
{
    int32_t index;
    // The count is tested here because these entries do not pass through Checked. A result that
    // owns something is declined, since the entries overwrite it without a release.
    if (argc < reads || ValueNeedsRelease(result.kind) || !TruncatedReal(*args[0], index) ||
        !TruncatedReal(*args[1], type))
        return nullptr;
    // A bad index gives null with no report; the full routine then runs and reports it once.
    return Buffer_ByIndex(index);
}

bool buffer_write_direct(RValue& result, int argc, RValue** args)
{
    int32_t type;
    IBuffer* buffer = DirectBufferAndType(result, argc, args, 3, type);
    // False means the whole call is made again through buffer_write, so it must be returned only
    // when nothing has been written.
    if (buffer == nullptr || !buffer->TryWriteNumber(type, *args[2])) return false;
    // The plain store is enough because DirectBufferAndType has ruled out a result that needs
    // releasing.
    ValueMakeReal(result, BUFFER_OK);
    return true;
}

bool buffer_read_direct(RValue& result, int argc, RValue** args)
{
    int32_t type;
    IBuffer* buffer = DirectBufferAndType(result, argc, args, 2, type);
    // TryReadNumber fills the result itself; when it declines, buffer_read starts the read again.
    return buffer != nullptr && buffer->TryReadNumber(type, result);
}

BUFFER_ROUTINE(buffer_poke)
{
    // The value is passed by address with its kind intact, leaving its conversion to Poke. The
    // script's result is not set.
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Poke(GetArgInt32(args, 1), GetArgInt32(args, 2), &args[3]);
}

BUFFER_ROUTINE(buffer_peek)
{
    // Peek writes straight into the result, so with a bad index the result stays as it came in.
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Peek(GetArgInt32(args, 1), GetArgInt32(args, 2), &result);
}

BUFFER_ROUTINE(buffer_seek)
{
    ValueSetReal(result, -1.0);
    // A bad index leaves the -1 in place; otherwise the answer is whatever Seek returns.
    if (IBuffer* buffer = BufferArg(args, 0)) ResultReal(result, buffer->Seek(GetArgInt32(args, 1), GetArgInt32(args, 2)));
}

BUFFER_ROUTINE(buffer_save)
{
    ValueSetReal(result, 0.0);
    // The fixed 0 and -1 take the places of the offset and size that buffer_save_ext lets the
    // script choose. The script gets 0 whether or not the buffer was found.
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Save(GetArgString(args, 1), 0, -1);
}

BUFFER_ROUTINE(buffer_save_ext)
{
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Save(GetArgString(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3));
}

BUFFER_ROUTINE(buffer_load)
{
    ValueSetReal(result, -1.0);
    // This routine owns the new buffer until Buffer_Add takes it, so the failure path has to
    // delete it.
    auto* buffer = new Buffer_Standard();
    if (!buffer->Load(GetArgString(args, 0), 0, -1, 0)) {
        delete buffer;
        return Error_ReportRuntime("Cannot load buffer file", false);
    }
    ResultReal(result, Buffer_Add(buffer));
}

BUFFER_ROUTINE(buffer_load_ext)
{
    // Loads into a buffer that already exists, so there is nothing to create, add or delete;
    // argument 2 takes the last place, where buffer_load passes 0.
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Load(GetArgString(args, 1), 0, -1, GetArgInt32(args, 2));
}

BUFFER_ROUTINE(buffer_load_partial)
{
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Load(GetArgString(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3), GetArgInt32(args, 4));
}

BUFFER_ROUTINE(buffer_save_async)
{
    // The index is handed on without a lookup, so this routine makes no report of its own about a
    // bad buffer.
    ResultReal(result, BufferAsync_Save(GetArgInt32(args, 0), GetArgString(args, 1), GetArgInt32(args, 2),
                                        GetArgInt32(args, 3)));
}

BUFFER_ROUTINE(buffer_load_async)
{
    ResultReal(result, BufferAsync_Load(GetArgInt32(args, 0), GetArgString(args, 1), GetArgInt32(args, 2),
                                        GetArgInt32(args, 3)));
}

BUFFER_ROUTINE(buffer_async_group_begin)
{
    BufferAsync_GroupBegin(GetArgString(args, 0));
}

BUFFER_ROUTINE(buffer_async_group_end)
{
    ResultReal(result, BufferAsync_GroupEnd());
}

BUFFER_ROUTINE(buffer_async_group_option)
{
    // The option's value goes by address, so it keeps its own kind, whether number or string.
    ResultReal(result, BufferAsync_GroupOption(GetArgString(args, 0), &args[1]));
}

BUFFER_ROUTINE(buffer_copy)
{
    ValueSetReal(result, 0.0);
    // The source is looked up first and ends the routine if bad, so two bad indices give one
    // report, worded for the source.
    IBuffer* source = BufferArg(args, 0, "Illegal Source Buffer Index");
    if (source == nullptr) return;
    IBuffer* destination = BufferArg(args, 3, "Illegal Destination Buffer Index");
    if (destination == nullptr) return;
    // Compared as objects, after both lookups, so a copy within one buffer is refused whatever the
    // offsets.
    if (source == destination) return Error_ReportRuntime("Source and Destination buffers can't be the same", false);
    source->Copy(GetArgInt32(args, 1), GetArgInt32(args, 2), destination, GetArgInt32(args, 4));
}

BUFFER_ROUTINE(buffer_exists)
{
    // A bad index is an ordinary answer here, so the lookup avoids BufferArg and its error.
    ValueSetBool(result, Buffer_ByIndex(GetArgInt32(args, 0)) != nullptr);
}

BUFFER_ROUTINE(buffer_fill)
{
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Fill(GetArgInt32(args, 1), GetArgInt32(args, 4), GetArgInt32(args, 2), &args[3], -1, true);
}

BUFFER_ROUTINE(buffer_get_size)
{
    ValueSetReal(result, -1.0);
    if (IBuffer* buffer = BufferArg(args, 0)) ResultReal(result, buffer->m_Size);
}

BUFFER_ROUTINE(buffer_tell)
{
    ValueSetReal(result, -1.0);
    if (IBuffer* buffer = BufferArg(args, 0)) ResultReal(result, buffer->m_Position);
}

BUFFER_ROUTINE(buffer_resize)
{
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer == nullptr) return;
    // Read only once the buffer is known to exist. Size 0 is accepted for kinds other than wrap; a
    // negative size is refused for all.
    const int32_t size = GetArgInt32(args, 1);
    // A wrap buffer needs at least one byte to wrap round.
    if (size < 0 || (size == 0 && buffer->m_Kind == BUFFER_WRAP))
        return Error_ReportRuntime("buffer_resize: Illegal size", false);
    buffer->Resize(size);
}

BUFFER_ROUTINE(buffer_md5)
{
    // The digest is written into the result by the buffer; with a bad index the result is left
    // alone.
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->MD5(&result, GetArgInt32(args, 1), GetArgInt32(args, 2));
}

BUFFER_ROUTINE(buffer_sha1)
{
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->SHA1(&result, GetArgInt32(args, 1), GetArgInt32(args, 2));
}

BUFFER_ROUTINE(buffer_base64_encode)
{
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Base64Encode(&result, GetArgInt32(args, 1), GetArgInt32(args, 2));
}

BUFFER_ROUTINE(buffer_base64_decode)
{
    ValueSetReal(result, -1.0);
    // Ownership runs as in buffer_load: deleted here when the text does not decode, otherwise
    // given to Buffer_Add.
    auto* buffer = new Buffer_Standard();
    if (!buffer->Base64Decode(GetArgString(args, 0), 0, -1)) {
        delete buffer;
        return Error_ReportRuntime("Cannot load buffer file", false);
    }
    ResultReal(result, Buffer_Add(buffer));
}

BUFFER_ROUTINE(buffer_base64_decode_ext)
{
    // Decodes into an existing buffer at the offset in argument 2, so no new index is returned.
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Base64Decode(GetArgString(args, 1), GetArgInt32(args, 2), -1);
}

BUFFER_ROUTINE(buffer_sizeof)
{
    ResultReal(result, Buffer_SizeOfType(GetArgInt32(args, 0)));
}

BUFFER_ROUTINE(buffer_get_address)
{
    if (IBuffer* buffer = BufferArg(args, 0, "buffer_get_address: Illegal Buffer Index"))
    {
        // Released first because ValueMakePointer overwrites the value without freeing what it
        // held.
        ValueRelease(result);
        // This is the data address at the moment of the call; nothing here updates it if the
        // buffer is later resized or deleted.
        ValueMakePointer(result, buffer->m_pData);
    }
}

// The buffer and surface of buffer_get_surface / buffer_set_surface, each
// missing one reported with the routine's name.
IBuffer* SurfaceRoutineArgs(RValue* args, const char* routine)
{
    // The temporary string lasts until the end of the full expression, so its c_str() stays valid
    // throughout BufferArg.
    IBuffer* buffer = BufferArg(args, 0, (std::string("Error in ") + routine + "(): Illegal Buffer Index").c_str());
    // The surface is tested only when the buffer was found, so one call makes at most one report.
    if (buffer != nullptr && !Surface_Exists(GetArgInt32(args, 1))) {
        Error_ReportRuntime((std::string("Error in ") + routine + "(): surface does not exist").c_str(), false);
        return nullptr;
    }
    return buffer;
}

BUFFER_ROUTINE(buffer_get_surface)
{
    if (IBuffer* buffer = SurfaceRoutineArgs(args, "buffer_get_surface"))
        buffer->GetSurface(GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3), GetArgInt32(args, 4));
}

BUFFER_ROUTINE(buffer_set_surface)
{
    if (IBuffer* buffer = SurfaceRoutineArgs(args, "buffer_set_surface"))
        buffer->SetSurface(GetArgInt32(args, 1), GetArgInt32(args, 3), GetArgInt32(args, 4));
}

// The written vertices a vertex routine copies: their bytes, whole vertices
// (never more than the bytes hold) and the size of one.
struct VertexSource {
    // Borrowed from the vertex buffer, not owned; use it before that buffer can change or be
    // freed.
    const uint8_t* bytes = nullptr;
    int32_t vertices = 0;
    int32_t vertexSize = 0;
};

// The vertices of the vertex buffer named by argument 0 when it is usable:
// it exists, is not frozen and has a format and vertices. Otherwise false,
// reported with the routine's prefix.
bool UsableVertexBuffer(RValue* args, const std::string& prefix, const char* missing, bool creating, VertexSource& source)
{
    const VertexBuffer* vertexBuffer = VertexBuffer_Get(GetArgInt32(args, 0));
    const char* problem = nullptr;
    // The order matters: the null test guards the two that follow, and the first problem found is
    // the one reported. The creating flag affects only the wording.
    if (vertexBuffer == nullptr)
        problem = missing;
    else if (vertexBuffer->frozen)
        problem = creating ? "Can't create buffer from frozen vertex buffer." : "Can't copy from frozen vertex buffer.";
    else if (vertexBuffer->DrawableVertices() == 0)
        problem = creating ? "Can't create buffer from empty vertex buffer." : "Can't copy from empty vertex buffer.";
    if (problem != nullptr) {
        Error_ReportRuntime((prefix + problem).c_str(), false);
        return false;
    }
    // Filled only after the checks, since it reads the format's stride through pointers that an
    // unusable vertex buffer may not have.
    source = {vertexBuffer->data, int32_t(vertexBuffer->DrawableVertices()), int32_t(vertexBuffer->format->stride)};
    return true;
}

// The byte count of `count` vertices from `first` (cut at the last vertex),
// or -1 after reporting a bad count or start.
int64_t VertexBytes(const VertexSource& source, int32_t first, int32_t count, const std::string& prefix)
{
    if (count <= 0) {
        Error_ReportRuntime((prefix + "Specified number of verts invalid.").c_str(), false);
        return -1;
    }
    if (first < 0 || first >= source.vertices) {
        Error_ReportRuntime((prefix + "Specified start vertex out of range.").c_str(), false);
        return -1;
    }
    // Comparing count with the vertices left avoids the sum first + count, which could overflow.
    // With 10 vertices of 24 bytes, first 8 and count 5 leave min(5, 2) = 2 vertices, 48 bytes.
    // The product is taken in 64 bits.
    return int64_t(std::min(count, source.vertices - first)) * source.vertexSize;
}

// The vertices [first, first + count) of the vertex buffer in a new buffer.
void CreateFromVertices(RValue& result, RValue* args, const std::string& prefix, int32_t first, int32_t count)
{
    // Stays as the answer on every early return below; the index replaces it only after the copy.
    ValueSetReal(result, -1.0);
    const int32_t alignment = GetArgInt32(args, 2);
    VertexSource source;
    if (!UsableVertexBuffer(args, prefix, "Specified vertex buffer doesn't exist.", true, source)) return;
    if (alignment < 1 || alignment > 1024) return Error_ReportRuntime((prefix + "Illegal alignment size").c_str(), false);
    const int64_t bytes = VertexBytes(source, first, count, prefix);
    if (bytes < 0) return;
    // Must come before the byte count is narrowed to int32_t for Buffer_Create.
    if (bytes > BUFFER_MAX_SIZE) return Error_ReportRuntime((prefix + "Specified number of verts invalid.").c_str(), false);
    const int32_t index = Buffer_Create(int32_t(bytes), GetArgInt32(args, 1), alignment);
    IBuffer* buffer = Buffer_ByIndex(index);
    // Creation is judged by looking the index up again, so a failed Buffer_Create is caught before
    // the copy.
    if (buffer == nullptr)
        return Error_ReportRuntime("buffer_create_from_vertex_buffer: Error occurred created buffer", false);
    // The new buffer has exactly this many bytes, so the copy starts at 0 and needs neither
    // growing nor wrapping. The start vertex is skipped in 64-bit arithmetic: first 8 with 24-byte
    // vertices begins at byte 192.
    Buffer_CopyFromMemory(buffer, source.bytes + int64_t(first) * source.vertexSize, int32_t(bytes), 0, int32_t(bytes),
                          0, false, false, false);
    ResultReal(result, index);
}

BUFFER_ROUTINE(buffer_create_from_vertex_buffer)
{
    // INT32_MAX asks for everything, as VertexBytes cuts the count at the last vertex.
    CreateFromVertices(result, args, "buffer_create_from_vertex_buffer: ", 0, INT32_MAX);
}

BUFFER_ROUTINE(buffer_create_from_vertex_buffer_ext)
{
    CreateFromVertices(result, args, "buffer_create_from_vertex_buffer_ext: ", GetArgInt32(args, 3), GetArgInt32(args, 4));
}

BUFFER_ROUTINE(buffer_copy_from_vertex_buffer)
{
    const std::string prefix = "buffer_copy_from_vertex_buffer: ";
    const int32_t first = GetArgInt32(args, 1);
    VertexSource source;
    if (!UsableVertexBuffer(args, prefix, "Illegal Vertex Buffer Index", false, source)) return;
    // The source is fully checked before the destination is looked up, so its errors are reported
    // first.
    const int64_t bytes = VertexBytes(source, first, GetArgInt32(args, 2), prefix);
    if (bytes < 0) return;
    IBuffer* destination = BufferArg(args, 3, "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index");
    // A byte count beyond the limit ends the copy without a report, before it is narrowed below.
    if (destination == nullptr || bytes > BUFFER_MAX_SIZE) return;
    // The two flags follow the destination: the first is set for a grow buffer or one of size 0,
    // the second for a wrap buffer. A fixed buffer that already has a size gets neither.
    Buffer_CopyFromMemory(destination, source.bytes + int64_t(first) * source.vertexSize, int32_t(bytes), 0,
                          int32_t(bytes), GetArgInt32(args, 4),
                          destination->m_Kind == BUFFER_GROW || destination->m_Size == 0,
                          destination->m_Kind == BUFFER_WRAP, false);
}

// The count must cover the highest argument the routine indexes: buffer_fill reads args[4], so it
// needs 5.
template <TRoutine routine, int reads>
constexpr TRoutine Checked = Builtin_ReadsAtLeast<routine, reads>;

// The count appears twice in a row, in Checked and after it, and both must change together when a
// routine gains an argument. buffer_async_group_end reads none and needs no wrapper. The optional
// last field is the direct entry, given only for buffer_write and buffer_read.
const BuiltinTableEntry kBufferBuiltins[] = {
    {"buffer_create", Checked<buffer_create, 3>, 3, true},
    {"buffer_delete", Checked<buffer_delete, 1>, 1, true},
    {"buffer_write", Checked<buffer_write, 3>, 3, true, buffer_write_direct},
    {"buffer_read", Checked<buffer_read, 2>, 2, true, buffer_read_direct},
    {"buffer_poke", Checked<buffer_poke, 4>, 4, true},
    {"buffer_peek", Checked<buffer_peek, 3>, 3, true},
    {"buffer_seek", Checked<buffer_seek, 3>, 3, true},
    {"buffer_save", Checked<buffer_save, 2>, 2, true},
    {"buffer_save_ext", Checked<buffer_save_ext, 4>, 4, true},
    {"buffer_load", Checked<buffer_load, 1>, 1, true},
    {"buffer_load_ext", Checked<buffer_load_ext, 3>, 3, true},
    {"buffer_load_partial", Checked<buffer_load_partial, 5>, 5, true},
    {"buffer_save_async", Checked<buffer_save_async, 4>, 4, true},
    {"buffer_load_async", Checked<buffer_load_async, 4>, 4, true},
    {"buffer_async_group_begin", Checked<buffer_async_group_begin, 1>, 1, true},
    {"buffer_async_group_end", buffer_async_group_end, 0, true},
    {"buffer_async_group_option", Checked<buffer_async_group_option, 2>, 2, true},
    {"buffer_copy", Checked<buffer_copy, 5>, 5, true},
    {"buffer_exists", Checked<buffer_exists, 1>, 1, true},
    {"buffer_fill", Checked<buffer_fill, 5>, 5, true},
    {"buffer_get_size", Checked<buffer_get_size, 1>, 1, true},
    {"buffer_tell", Checked<buffer_tell, 1>, 1, true},
    {"buffer_resize", Checked<buffer_resize, 2>, 2, true},
    {"buffer_md5", Checked<buffer_md5, 3>, 3, true},
    {"buffer_sha1", Checked<buffer_sha1, 3>, 3, true},
    {"buffer_base64_encode", Checked<buffer_base64_encode, 3>, 3, true},
    {"buffer_base64_decode", Checked<buffer_base64_decode, 1>, 1, true},
    {"buffer_base64_decode_ext", Checked<buffer_base64_decode_ext, 3>, 3, true},
    {"buffer_sizeof", Checked<buffer_sizeof, 1>, 1, true},
    {"buffer_get_address", Checked<buffer_get_address, 1>, 1, true},
    {"buffer_get_surface", Checked<buffer_get_surface, 5>, 5, true},
    {"buffer_set_surface", Checked<buffer_set_surface, 5>, 5, true},
    {"buffer_create_from_vertex_buffer", Checked<buffer_create_from_vertex_buffer, 3>, 3, true},
    {"buffer_create_from_vertex_buffer_ext", Checked<buffer_create_from_vertex_buffer_ext, 5>, 5, true},
    {"buffer_copy_from_vertex_buffer", Checked<buffer_copy_from_vertex_buffer, 5>, 5, true},
};

#undef BUFFER_ROUTINE

} // namespace

void Buffer_RegisterBuiltins()
{
    // The table has static storage, so its names and routine pointers stay valid for the whole
    // run.
    Builtin_RegisterTable(kBufferBuiltins);
}
