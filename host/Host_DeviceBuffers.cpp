// Vertex and index buffers: OpenGL buffer objects locked by mapping them,
// with Direct3D's discard and no-overwrite locks.
#include "Host_DeviceInternal.h"

namespace {

// Makes the buffer object of `length` bytes on `target`; false when OpenGL
// cannot hold it.
bool CreateBufferObject(HostDevice::Impl* device, HostBufferObject* object, GLenum target, uint32_t length,
                        uint32_t usage)
{
    // The fields are filled before OpenGL is asked for storage, so on failure they still name a
    // device. The callers then delete the object directly instead of passing it to
    // ReleaseBufferObject.
    object->device = device;
    object->length = length;
    object->usage = usage;
    glGenBuffers(1, &object->buffer);
    glBindBuffer(target, object->buffer);
    // Errors left by earlier calls are drained first, so that the check after glBufferData reports
    // this allocation alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The null data pointer reserves storage without filling it: the contents are undefined until
    // a lock writes them.
    glBufferData(target, GLsizeiptr(length), nullptr, (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    if (glGetError() == GL_NO_ERROR)
        return true;
    glDeleteBuffers(1, &object->buffer);
    return false;
}

// Does nothing when the device pointer is null; otherwise a buffer that is still locked is
// unmapped before it is deleted.
void ReleaseBufferObject(HostBufferObject* object, GLenum target)
{
    if (!object->device)
        return;
    if (object->locked) {
        glBindBuffer(target, object->buffer);
        glUnmapBuffer(target);
    }
    glDeleteBuffers(1, &object->buffer);
}

void* LockBufferObject(HostBufferObject* object, GLenum target, uint32_t offset, uint32_t size, uint32_t flags)
{
    // One lock at a time: a second Lock before Unlock gets null, as does an offset at or past the
    // end.
    if (!object->device || object->locked || offset >= object->length)
        return nullptr;
    // Size 0 means the rest of the buffer: with length 100 and offset 40 it becomes 60.
    if (size == 0)
        size = object->length - offset;
    // Comparing with the remainder avoids the 32-bit wrap that offset + size could have; the
    // offset check above keeps the subtraction from going below zero.
    if (size > object->length - offset)
        return nullptr;
    // The mapping is for writing only, so the caller must not read through the pointer. Discard
    // wins when both flags are given. A no-overwrite lock does not wait for pending draws, so the
    // caller must keep off bytes they still use, and the old contents of the locked range are
    // lost.
    GLbitfield access = GL_MAP_WRITE_BIT;
    if (flags & D3DLOCK_DISCARD)
        access |= GL_MAP_INVALIDATE_BUFFER_BIT;
    else if (flags & D3DLOCK_NOOVERWRITE)
        access |= GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT;
    glBindBuffer(target, object->buffer);
    void* pointer = glMapBufferRange(target, GLintptr(offset), GLsizeiptr(size), access);
    // A failed mapping leaves the buffer unlocked, so Lock can be tried again. The draw calls
    // refuse a buffer while this is set.
    object->locked = pointer != nullptr;
    return pointer;
}

int32_t UnlockBufferObject(HostBufferObject* object, GLenum target)
{
    if (!object->device || !object->locked)
        return D3DERR_INVALIDCALL;
    glBindBuffer(target, object->buffer);
    // Cleared whatever glUnmapBuffer returns: a false result means the contents were lost, but the
    // buffer is no longer mapped.
    object->locked = false;
    return glUnmapBuffer(target) ? D3D_OK : D3DERR_INVALIDCALL;
}

} // namespace

// ---------------------------------------------------------------------------
// Vertex buffers.

int32_t HostDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                       HostVertexBuffer** buffer)
{
    (void)fvf;
    (void)pool;
    // Refused here, the caller's pointer is left as it was; a later failure leaves it null.
    if (!buffer || length == 0 || length > 0x40000000u)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    auto* b = new HostVertexBuffer;
    b->impl = new HostVertexBuffer::Impl;
    if (!CreateBufferObject(impl, b->impl, GL_ARRAY_BUFFER, length, usage)) {
        delete b->impl;
        delete b;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    impl->liveBuffers.insert(b);
    *buffer = b;
    return D3D_OK;
}

// There is no reference count: the first call destroys the buffer. It is unhooked from the device
// first, so a later DrawPrimitive finds no stream and fails instead of using freed memory.
uint32_t HostVertexBuffer::Release()
{
    if (impl->device) {
        if (impl->device->stream == this)
            impl->device->stream = nullptr;
        impl->device->liveBuffers.erase(this);
    }
    ReleaseBufferObject(impl, GL_ARRAY_BUFFER);
    delete impl;
    delete this;
    return 0;
}

uint32_t HostVertexBuffer::GetLength() const
{
    return impl->length;
}

uint32_t HostVertexBuffer::GetUsage() const
{
    return impl->usage;
}

void* HostVertexBuffer::Lock(uint32_t offset, uint32_t size, uint32_t flags)
{
    return LockBufferObject(impl, GL_ARRAY_BUFFER, offset, size, flags);
}

int32_t HostVertexBuffer::Unlock()
{
    return UnlockBufferObject(impl, GL_ARRAY_BUFFER);
}

int32_t HostDevice::SetStreamSource(uint32_t stream, HostVertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    // Null unbinds the stream. An offset equal to the length passes here, but DrawPrimitive's
    // range check then refuses any vertices.
    if (stream != 0 || (buffer && (buffer->impl->device != impl || offset > buffer->impl->length)))
        return D3DERR_INVALIDCALL;
    impl->stream = buffer;
    impl->streamOffset = offset;
    impl->streamStride = stride;
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Index buffers. Their buffer objects are bound to the element-array point of
// the drawing's vertex array only while they are drawn from, so locks go
// through the copy-write point.

int32_t HostDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                      HostIndexBuffer** buffer)
{
    (void)pool;
    // Only these two formats get in, which the indexed draws rely on: they treat whatever is not
    // D3DFMT_INDEX32 as 16-bit.
    if (!buffer || length == 0 || length > 0x40000000u || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    auto* b = new HostIndexBuffer;
    b->impl = new HostIndexBuffer::Impl;
    b->impl->format = format;
    if (!CreateBufferObject(impl, b->impl, GL_COPY_WRITE_BUFFER, length, usage)) {
        delete b->impl;
        delete b;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    impl->liveIndexBuffers.insert(b);
    *buffer = b;
    return D3D_OK;
}

uint32_t HostIndexBuffer::Release()
{
    // The device must drop its pointer before the delete, since SetIndices stored it without
    // taking ownership.
    if (impl->device) {
        if (impl->device->indices == this)
            impl->device->indices = nullptr;
        impl->device->liveIndexBuffers.erase(this);
    }
    ReleaseBufferObject(impl, GL_COPY_WRITE_BUFFER);
    delete impl;
    delete this;
    return 0;
}

uint32_t HostIndexBuffer::GetLength() const
{
    return impl->length;
}

uint32_t HostIndexBuffer::GetFormat() const
{
    return impl->format;
}

void* HostIndexBuffer::Lock(uint32_t offset, uint32_t size, uint32_t flags)
{
    return LockBufferObject(impl, GL_COPY_WRITE_BUFFER, offset, size, flags);
}

int32_t HostIndexBuffer::Unlock()
{
    return UnlockBufferObject(impl, GL_COPY_WRITE_BUFFER);
}

int32_t HostDevice::SetIndices(HostIndexBuffer* buffer)
{
    // Null is accepted and unbinds the indices, after which DrawIndexedPrimitive returns
    // D3DERR_INVALIDCALL.
    if (buffer && buffer->impl->device != impl)
        return D3DERR_INVALIDCALL;
    impl->indices = buffer;
    return D3D_OK;
}
