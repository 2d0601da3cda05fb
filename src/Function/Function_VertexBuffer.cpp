// The vertex-format and vertex-buffer built-ins, with the two sets of vertex
// writers (checked and unchecked) that the debug-checks switch selects.
#include "Function/Function_Shader.h"

#include "Base/Error.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Function.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_VertexBuffer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// `fatal` is the caller's choice: the format builder passes false, the vertex buffer routines
// true.
void Report(const std::string& text, bool fatal)
{
    Error_ReportRuntime(text.c_str(), fatal);
}

// ---------------------------------------------------------------------------
// Vertex formats. Every refusal is a non-fatal error and the result is -1.

bool BuilderRefuses(const char* routine, int argc, int expected)
{
    const VertexFormatBuilder& b = g_vertexFormatBuilder;
    const std::string name = std::string(routine) + "(): ";
    if (argc != expected)
        Report(name + "Illegal argument count", false);
    else if (!b.building)
        Report(name + "haven't started a new format.", false);
    else if (b.nextBit == 0)
        Report(name + "Too many elements", false);
    else
        return false;
    return true;
}

// Gives each element its own bit: the first gets 1, the second 2, the third 4. The bits let a
// buffer track which elements of the current vertex are written.
void AddElement(uint32_t type, uint32_t usage)
{
    VertexFormatBuilder& b = g_vertexFormatBuilder;
    b.building->AddElement(type, usage, b.nextBit);
    b.nextBit <<= 1;
}

// The template arguments choose both the element and the name used in error messages. Entry 0 of
// the name list is never picked, and any usage other than position, normal or colour takes entry
// 5. The result stays -1 even when the element is added, since the id is known only at
// vertex_format_end.
template <uint32_t type, uint32_t usage>
BUILTIN_ROUTINE(F_VertexFormatAdd)
{
    static const char* const kNames[] = {"", "vertex_format_add_position", "vertex_format_add_position_3d",
                                         "vertex_format_add_normal", "vertex_format_add_colour",
                                         "vertex_format_add_textcoord"};
    const int which = usage == VERTEX_USAGE_POSITION ? (type == VERTEX_TYPE_FLOAT2 ? 1 : 2)
                      : usage == VERTEX_USAGE_NORMAL ? 3
                      : usage == VERTEX_USAGE_COLOUR ? 4
                                                     : 5;
    ValueMakeReal(result, -1);
    if (!BuilderRefuses(kNames[which], argc, 0))
        AddElement(type, usage);
}

// Only one format can be under construction at a time. A second begin is refused and leaves the
// unfinished format as it was.
BUILTIN_ROUTINE(F_VertexFormatBegin)
{
    ValueMakeReal(result, -1);
    VertexFormatBuilder& b = g_vertexFormatBuilder;
    if (argc != 0)
        Report("vertex_format_begin(): Illegal argument count", false);
    else if (b.building)
        Report("vertex_format_begin(): Can't start a new format, still creating another one.", false);
    else {
        // The format is held by a shared pointer, so buffers can share it later. nextBit restarts
        // at 1 for its first element.
        b.building = std::make_shared<VertexFormat>();
        b.nextBit = 1;
    }
}

BUILTIN_ROUTINE(F_VertexFormatAddCustom)
{
    ValueMakeReal(result, -1);
    if (BuilderRefuses("vertex_format_add_custom", argc, 2))
        return;
    // Type and usage arrive as numbers from the script, so both are range-checked while still
    // signed, which also rejects negative values before the casts.
    const int32_t type = GetArgInt32(args, 0), usage = GetArgInt32(args, 1);
    if (type < 1 || type > 6)
        Report("vertex_format_add_custom(): illegal types", false);
    else if (usage < 1 || usage > int32_t(VERTEX_USAGE_LAST))
        Report("vertex_format_add_custom(): illegal usage", false);
    else
        AddElement(uint32_t(type), uint32_t(usage));
}

BUILTIN_ROUTINE(F_VertexFormatEnd)
{
    ValueMakeReal(result, -1);
    VertexFormatBuilder& b = g_vertexFormatBuilder;
    if (argc != 0) {
        Report("vertex_format_end(): Illegal argument count", false);
    } else if (!b.building) {
        Report("vertex_format_end(): Can't end format, you haven't started one yet.", false);
    } else {
        // The format is moved out and the builder reset, so a new vertex_format_begin is possible
        // straight away. The local reference keeps the format alive while it is registered and its
        // declaration built.
        VertexFormatRef format = std::move(b.building);
        b = VertexFormatBuilder{};
        VertexFormat_Register(format);
        VertexFormat_BuildDeclaration(format.get());
        // The only routine of the format group that returns something other than -1: the id that
        // vertex_begin expects.
        ValueMakeReal(result, format->id);
    }
}

BUILTIN_ROUTINE(F_VertexFormatDelete)
{
    ValueMakeReal(result, -1);
    // Unlike in the builder routines, a bad argument here is a fatal error. A number that names no
    // format is ignored without a message.
    if (argc != 1 || !ValueIsNumber(args[0])) {
        Report("vertex_format_delete: Illegal argument", true);
        return;
    }
    if (VertexFormat* format = VertexFormat_Get(GetArgInt32(args, 0))) {
        // Batched drawing may still depend on the format, so it is flushed before the format is
        // freed.
        GraphicsFlush();
        VertexFormat_Free(format);
    }
}

// ---------------------------------------------------------------------------
// Vertex buffers: every refusal is a fatal error.

// The buffer of argument 0 that is neither missing nor frozen, else null
// after "<routine>: Illegal vertex buffer specified.".
VertexBuffer* WritableBuffer(const char* routine, RValue* args)
{
    VertexBuffer* buffer = VertexBuffer_Get(GetArgInt32(args, 0));
    if (buffer && !buffer->frozen)
        return buffer;
    Report(std::string(routine) + ": Illegal vertex buffer specified.", true);
    return nullptr;
}

bool CountIs(const char* routine, int argc, int expected)
{
    if (argc == expected)
        return true;
    Report(std::string(routine) + ": Illegal argument count", true);
    return false;
}

BUILTIN_ROUTINE(F_VertexCreateBuffer)
{
    ValueMakeReal(result, -1);
    if (CountIs("vertex_create_buffer", argc, 0))
        ValueMakeReal(result, VertexBuffer_Create(32768));
}

BUILTIN_ROUTINE(F_VertexCreateBufferExt)
{
    ValueMakeReal(result, -1);
    // The size is raised to at least 256 while still signed: 100 and -5 both become 256. Cast
    // first, -5 would turn into 4294967291 and pass as a huge size.
    if (CountIs("vertex_create_buffer_ext", argc, 1))
        ValueMakeReal(result, VertexBuffer_Create(uint32_t(std::max(GetArgInt32(args, 0), 256))));
}

BUILTIN_ROUTINE(F_VertexDeleteBuffer)
{
    ValueMakeReal(result, -1);
    if (!CountIs("vertex_delete_buffer", argc, 1))
        return;
    const int32_t index = GetArgInt32(args, 0);
    // Looks the buffer up directly rather than through WritableBuffer, because a frozen buffer may
    // be deleted as well.
    if (!VertexBuffer_Get(index)) {
        Report("vertex_delete_buffer: Invalid vertex buffer specified", true);
        return;
    }
    // Batched drawing is sent before the memory it may read is released.
    GraphicsFlush();
    VertexBuffer_Free(index);
}

BUILTIN_ROUTINE(F_VertexBegin)
{
    ValueMakeReal(result, 0);
    if (!CountIs("vertex_begin", argc, 2))
        return;
    VertexBuffer* buffer = WritableBuffer("vertex_begin", args);
    if (!buffer)
        return;
    // Takes a shared reference, which then moves into the buffer, so the buffer holds the format
    // itself while it is being written.
    VertexFormatRef format = VertexFormat_GetShared(GetArgInt32(args, 1));
    if (!format) {
        Report("vertex_begin: Illegal vertex format specified.", true);
        return;
    }
    buffer->Begin(std::move(format));
}

BUILTIN_ROUTINE(F_VertexEnd)
{
    ValueMakeReal(result, 0);
    if (!CountIs("vertex_end", argc, 1))
        return;
    VertexBuffer* buffer = WritableBuffer("vertex_end", args);
    if (!buffer)
        return;
    // A non-zero mask means the current vertex has some of its elements but not all. With a format
    // of position and colour, ending after the position alone is refused.
    if (buffer->writtenMask != 0) {
        Report("vertex_end: Must finish writing vertex before end.", true);
        return;
    }
    // Moving the pointer empties writingFormat, which is how the writers and vertex_freeze know
    // that writing is over, and sets `format`, which submitting requires. If nothing was being
    // written, the earlier format is kept.
    if (buffer->writingFormat)
        buffer->format = std::move(buffer->writingFormat);
    buffer->writtenMask = 0;
}

// One element's value, as both writer sets store it.
struct Element {
    uint32_t usage; // 0: matched by type alone
    uint32_t type;
    // Large enough for the biggest value stored, four floats of 4 bytes each. Shorter values leave
    // the rest zero.
    uint8_t bytes[16];
};

// Reads the floats from argument 1 on, as argument 0 is the buffer, and packs them 4 bytes apart:
// Floats<3> fills bytes 0 to 11. memcpy copies the bits without any alignment demand on the byte
// array.
template <int argumentCount>
Element Floats(uint32_t usage, uint32_t type, RValue* args)
{
    Element e{usage, type, {}};
    for (int i = 0; i < argumentCount; ++i) {
        const float f = GetArgFloat(args, i + 1);
        std::memcpy(e.bytes + 4 * i, &f, 4);
    }
    return e;
}

// Stores a colour word in the machine's own byte order. vertex_colour and vertex_argb both end
// here; the first builds the word from a colour and an alpha, the second takes it as given.
Element Word(uint32_t type, uint32_t word)
{
    Element e{VERTEX_USAGE_COLOUR, type, {}};
    std::memcpy(e.bytes, &word, 4);
    return e;
}

// The writers, by name: the argument count each takes and how it reads its value.
struct Writer {
    const char* name;
    // Includes the buffer in argument 0, so a writer of two floats has 3.
    int argumentCount;
    // A plain function pointer, which the lambdas below can convert to only because they capture
    // nothing.
    Element (*read)(RValue* args);
};

// The position in this array is the number that the writer templates take as `w`. ReplaceWriters
// follows the array's size by itself, but the CheckedWriter rows in kVertexBufferBuiltins are
// listed by hand, so a new writer needs a row there too. The entries from vertex_float1 on pass
// usage 0.
const Writer kWriters[] = {
    {"vertex_position", 3, [](RValue* a) { return Floats<2>(VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT2, a); }},
    {"vertex_position_3d", 4, [](RValue* a) { return Floats<3>(VERTEX_USAGE_POSITION, VERTEX_TYPE_FLOAT3, a); }},
    {"vertex_colour", 3,
     [](RValue* a) { return Word(VERTEX_TYPE_COLOUR, Colour_WithAlpha(GetArgUint32(a, 1), GetArgFloat(a, 2))); }},
    {"vertex_argb", 2, [](RValue* a) { return Word(VERTEX_TYPE_COLOUR, GetArgUint32(a, 1)); }},
    {"vertex_texcoord", 3, [](RValue* a) { return Floats<2>(VERTEX_USAGE_TEXCOORD, VERTEX_TYPE_FLOAT2, a); }},
    {"vertex_normal", 4, [](RValue* a) { return Floats<3>(VERTEX_USAGE_NORMAL, VERTEX_TYPE_FLOAT3, a); }},
    {"vertex_float1", 2, [](RValue* a) { return Floats<1>(0, VERTEX_TYPE_FLOAT1, a); }},
    {"vertex_float2", 3, [](RValue* a) { return Floats<2>(0, VERTEX_TYPE_FLOAT2, a); }},
    {"vertex_float3", 4, [](RValue* a) { return Floats<3>(0, VERTEX_TYPE_FLOAT3, a); }},
    {"vertex_float4", 5, [](RValue* a) { return Floats<4>(0, VERTEX_TYPE_FLOAT4, a); }},
    {"vertex_ubyte4", 5,
     [](RValue* a) {
         // Each argument keeps only its low 8 bits, so 256 is stored as 0 and -1 as 255.
         Element e{0, VERTEX_TYPE_UBYTE4, {}};
         for (int i = 0; i < 4; ++i)
             e.bytes[i] = uint8_t(GetArgInt32(a, i + 1));
         return e;
     }},
};

// One body per writer, chosen by its index in kWriters. Count, buffer and a started format are
// tested in that order, and the value is read only when all three hold, so a refused call leaves
// the buffer untouched.
template <int w>
BUILTIN_ROUTINE(F_VertexWriteChecked)
{
    const Writer& writer = kWriters[w];
    ValueMakeReal(result, 0);
    if (argc != writer.argumentCount) {
        Report("VERTEX BUILDER: Illegal argument count", true);
        return;
    }
    VertexBuffer* buffer = VertexBuffer_Get(GetArgInt32(args, 0));
    if (!buffer || buffer->frozen) {
        Report("VERTEX BUILDER: Illegal vertex buffer specified.", true);
        return;
    }
    if (!buffer->writingFormat) {
        Report("VERTEX BUILDER: Must use vertex_begin() before writing to buffer", true);
        return;
    }
    const Element e = writer.read(args);
    // The buffer looks for a place in its format that suits the usage and type, and says why when
    // it has none. Both failures are fatal errors.
    switch (buffer->WriteChecked(e.usage, e.type, e.bytes)) {
    case VertexWrite::Written: break;
    case VertexWrite::AlreadyWritten:
        Report("VERTEX BUILDER: element already written, must write the whole vertex first\n\n", true);
        break;
    case VertexWrite::NotInFormat:
        Report("VERTEX BUILDER: Vertex format does not contain selected type.\n\n", true);
        break;
    }
}

// Appends the value with no check of the format. A call that names no
// buffer being written, or gives too few arguments, is ignored.
template <int w>
BUILTIN_ROUTINE(F_VertexWriteUnchecked)
{
    const Writer& writer = kWriters[w];
    ValueMakeReal(result, 0);
    // Only too few arguments are turned away; extra ones are ignored, whereas the checked writer
    // demands the exact count.
    if (argc < writer.argumentCount)
        return;
    VertexBuffer* buffer = VertexBuffer_Get(GetArgInt32(args, 0));
    if (!buffer || buffer->frozen || !buffer->writingFormat)
        return;
    const Element e = writer.read(args);
    // The number of bytes comes from the element's type, not from the format, so the script's
    // calls must follow the order of the format's elements.
    buffer->WriteUnchecked(e.bytes, VertexFormat_TypeSize(e.type));
}

// The buffer of a submit or freeze: present, with a format fixed by vertex_end.
VertexBuffer* EndedBuffer(const char* routine, int argc, int expected, RValue* args)
{
    if (!CountIs(routine, argc, expected))
        return nullptr;
    // A frozen buffer is accepted, since submitting one is allowed. The format is not looked at
    // here; the caller tests it.
    VertexBuffer* buffer = VertexBuffer_Get(GetArgInt32(args, 0));
    if (!buffer)
        Report(std::string(routine) + ": Illegal vertex buffer specified.", true);
    return buffer;
}

BUILTIN_ROUTINE(F_VertexSubmitChecked)
{
    ValueMakeReal(result, -1);
    VertexBuffer* buffer = EndedBuffer("vertex_submit", argc, 3, args);
    if (!buffer)
        return;
    if (!buffer->format) {
        Report("vertex_submit: Must finish with vertex_end() before submitting.", true);
        return;
    }
    const int32_t kind = GetArgInt32(args, 1);
    // The range test depends on the PRIM_ constants running in order from point list to triangle
    // fan. A frozen buffer stops one kind earlier, at the triangle strip, so a fan can only be
    // drawn from a buffer that is not frozen.
    if (kind < PRIM_POINTLIST || kind > (buffer->frozen ? PRIM_TRIANGLESTRIP : PRIM_TRIANGLEFAN)) {
        Report("vertex_submit: Primitive type error.", true);
        return;
    }
    VertexBuffer_Submit(buffer, kind, GetArgIntOrPointer(args, 2));
}

// Skips the messages, not all the tests: a missing buffer or a kind outside the range is quietly
// ignored, and the upper limit is the triangle fan for each buffer.
BUILTIN_ROUTINE(F_VertexSubmitUnchecked)
{
    ValueMakeReal(result, -1);
    if (argc < 3)
        return;
    VertexBuffer* buffer = VertexBuffer_Get(GetArgInt32(args, 0));
    const int32_t kind = GetArgInt32(args, 1);
    if (buffer && kind >= PRIM_POINTLIST && kind <= PRIM_TRIANGLEFAN)
        VertexBuffer_Submit(buffer, kind, GetArgIntOrPointer(args, 2));
}

BUILTIN_ROUTINE(F_VertexFreezeChecked)
{
    ValueMakeReal(result, -1);
    if (!CountIs("vertex_freeze", argc, 1))
        return;
    VertexBuffer* buffer = WritableBuffer("vertex_freeze", args);
    if (!buffer)
        return;
    // A set writingFormat means vertex_begin has no matching vertex_end yet; an empty `format`
    // means no writing was ever ended. Either way the contents are not ready to be fixed.
    if (buffer->writingFormat || !buffer->format) {
        Report("vertex_freeze: must end the vertex builder first", true);
        return;
    }
    VertexBuffer_Freeze(buffer);
}

BUILTIN_ROUTINE(F_VertexFreezeUnchecked)
{
    ValueMakeReal(result, -1);
    if (argc >= 1)
        VertexBuffer_Freeze(VertexBuffer_Get(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_VertexGetNumber)
{
    ValueMakeReal(result, 0);
    if (!CountIs("vertex_get_number", argc, 1))
        return;
    if (VertexBuffer* buffer = VertexBuffer_Get(GetArgInt32(args, 0)))
        ValueMakeReal(result, buffer->vertexCount);
    else
        Report("vertex_get_number: specified vertex buffer doesn't exists", true);
}

BUILTIN_ROUTINE(F_VertexGetBufferSize)
{
    ValueMakeReal(result, -1);
    if (argc < 1)
        return;
    // Answers the room the buffer has, not the part filled so far; vertex_get_number tells how
    // many vertices there are.
    if (VertexBuffer* buffer = VertexBuffer_Get(GetArgInt32(args, 0)))
        ValueMakeReal(result, buffer->capacity);
    else
        Error_Raise("Vertex Buffer index is out of range");
}

// The binary buffer and format of a creation from a binary buffer, or false
// after "<routine>: ..." naming what is missing.
bool SourceAndFormat(const char* routine, int argc, int expected, RValue* args, IBuffer** source,
                     VertexFormatRef* format)
{
    const std::string name = std::string(routine) + ": ";
    if (argc != expected) {
        Report(name + "Illegal argument count", true);
        return false;
    }
    *source = Buffer_ByIndex(GetArgInt32(args, 0));
    if (!*source) {
        Report(name + "specified buffer doesn't exists", true);
        return false;
    }
    *format = VertexFormat_GetShared(GetArgInt32(args, 1));
    // A format without elements has stride 0. It is refused here because
    // vertex_create_buffer_from_buffer divides by the stride.
    if (!*format || (*format)->stride == 0) {
        Report(name + "specified vertex format doesn't exist", true);
        return false;
    }
    return true;
}

BUILTIN_ROUTINE(F_VertexCreateBufferFromBuffer)
{
    ValueMakeReal(result, -1);
    IBuffer* source = nullptr;
    VertexFormatRef format;
    if (!SourceAndFormat("vertex_create_buffer_from_buffer", argc, 2, args, &source, &format))
        return;
    // The used size is held between 0 and the buffer's real size, so the copy cannot read beyond
    // the data.
    const uint32_t used = uint32_t(std::clamp(source->GetUsedSize(), 0, source->m_Size));
    // Only whole vertices count: 100 used bytes with a stride of 24 give 4 vertices, and the last
    // 4 bytes belong to none. The stride has to be read before `format` is moved away below.
    const uint32_t vertices = used / format->stride;
    const int32_t index = VertexBuffer_CreateFromBytes(source->m_pData, used, 256, std::move(format), vertices);
    if (index < 0)
        Report("vertex_create_buffer_from_buffer: could not create vertex buffer", true);
    // On failure the script receives the negative index as the result, after the error.
    ValueMakeReal(result, index);
}

// The bytes are read from the offset on; a wrap buffer wraps around its end,
// any other buffer must hold them all.
BUILTIN_ROUTINE(F_VertexCreateBufferFromBufferExt)
{
    ValueMakeReal(result, -1);
    IBuffer* source = nullptr;
    VertexFormatRef format;
    if (!SourceAndFormat("vertex_create_buffer_from_buffer_ext", argc, 4, args, &source, &format))
        return;
    // Held in 64 bits so that the product and the sum below cannot overflow: 200000000 vertices of
    // 24 bytes are 4800000000 bytes, which the limit then refuses.
    const int64_t offset = GetArgInt32(args, 2), vertices = GetArgInt32(args, 3);
    const int64_t bytes = vertices * format->stride, size = source->m_Size;
    // An empty wrap buffer is treated like any other kind, which keeps the % size below from
    // dividing by zero: with size 0 only a request for 0 bytes gets through, and then the loop
    // does not run.
    const bool wraps = source->m_Kind == BUFFER_WRAP && size > 0;
    if (vertices < 0 || bytes > 0x7FFFFFFF || offset < 0 || (!wraps && offset + bytes > size)) {
        Report("vertex_create_buffer_from_buffer_ext: could not create vertex buffer", true);
        return;
    }
    // The bytes are gathered into one continuous block, because a wrapped range lies in two
    // pieces. With size 100, offset 90 and 20 bytes, it takes 90 to 99 and then 0 to 9. For other
    // kinds offset + i stays below the size, so the remainder changes nothing.
    std::vector<uint8_t> copy(static_cast<size_t>(bytes));
    for (int64_t i = 0; i < bytes; ++i)
        copy[size_t(i)] = source->m_pData[size_t((offset + i) % size)];
    const int32_t index = VertexBuffer_CreateFromBytes(copy.data(), uint32_t(bytes), uint32_t(bytes), std::move(format),
                                                       uint32_t(vertices));
    if (index < 0)
        Report("vertex_create_buffer_from_buffer_ext: could not create vertex buffer", true);
    ValueMakeReal(result, index);
}

// Builds a writer's table row from kWriters, so the registered name and count cannot differ from
// those the routine itself checks.
template <int w>
constexpr BuiltinTableEntry CheckedWriter()
{
    return {kWriters[w].name, F_VertexWriteChecked<w>, kWriters[w].argumentCount, false};
}

// Both spellings, textcoord and texcoord, lead to the same instance, so errors from either name
// the first spelling.
const BuiltinTableEntry kVertexFormatBuiltins[] = {
    {"vertex_format_begin", F_VertexFormatBegin, 0, false},
    {"vertex_format_add_position", F_VertexFormatAdd<VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION>, 0, false},
    {"vertex_format_add_position_3d", F_VertexFormatAdd<VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION>, 0, false},
    {"vertex_format_add_colour", F_VertexFormatAdd<VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR>, 0, false},
    {"vertex_format_add_normal", F_VertexFormatAdd<VERTEX_TYPE_FLOAT3, VERTEX_USAGE_NORMAL>, 0, false},
    {"vertex_format_add_textcoord", F_VertexFormatAdd<VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD>, 0, false},
    {"vertex_format_add_texcoord", F_VertexFormatAdd<VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD>, 0, false},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2, false},
    {"vertex_format_end", F_VertexFormatEnd, 0, false},
    {"vertex_format_delete", F_VertexFormatDelete, 1, false},
};

// The rows hold the checked versions, which therefore stay in force until
// VertexBuilder_SelectWriters chooses otherwise.
const BuiltinTableEntry kVertexBufferBuiltins[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, 0, false},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1, false},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, 1, false},
    {"vertex_begin", F_VertexBegin, 2, false},
    {"vertex_end", F_VertexEnd, 1, false},
    CheckedWriter<0>(), CheckedWriter<1>(), CheckedWriter<2>(), CheckedWriter<3>(), CheckedWriter<4>(),
    CheckedWriter<5>(), CheckedWriter<6>(), CheckedWriter<7>(), CheckedWriter<8>(), CheckedWriter<9>(),
    CheckedWriter<10>(),
    {"vertex_submit", F_VertexSubmitChecked, 3, false},
    {"vertex_freeze", F_VertexFreezeChecked, 1, false},
    {"vertex_get_number", F_VertexGetNumber, 1, false},
    {"vertex_get_buffer_size", F_VertexGetBufferSize, 1, false},
    {"vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2, false},
    {"vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4, false},
};

// The fold over the comma operator makes one Builtin_Replace call for each index in `w`. The
// indices must be compile-time constants because each selects its own template instance.
template <int... w>
void ReplaceWriters(bool checked, std::integer_sequence<int, w...>)
{
    (Builtin_Replace(kWriters[w].name, checked ? F_VertexWriteChecked<w> : F_VertexWriteUnchecked<w>), ...);
}

} // namespace

void VertexFormat_RegisterBuiltins()
{
    Builtin_RegisterTable(kVertexFormatBuiltins);
}

void VertexBuffer_RegisterBuiltins()
{
    Builtin_RegisterTable(kVertexBufferBuiltins);
}

// Swaps the routines by name, in either direction, so the switch can be turned more than once.
// Only the writers, vertex_submit and vertex_freeze have two versions; vertex_begin, vertex_end
// and the rest keep their checks in both modes.
void VertexBuilder_SelectWriters(bool checked)
{
    // The sequence runs from 0 to the size of kWriters less one, so each writer is switched.
    ReplaceWriters(checked, std::make_integer_sequence<int, int(std::size(kWriters))>{});
    Builtin_Replace("vertex_submit", checked ? F_VertexSubmitChecked : F_VertexSubmitUnchecked);
    Builtin_Replace("vertex_freeze", checked ? F_VertexFreezeChecked : F_VertexFreezeUnchecked);
}
