// What the buffer built-ins read of script vertex buffers: whether one
// exists, whether it is frozen, its vertices' bytes, count and size. Until
// vertex buffers are built no index names one.
#pragma once

#include <cstdint>

// True when the index names a vertex buffer.
inline bool VertexBuffer_Exists(int32_t) { return false; }
inline bool VertexBuffer_IsFrozen(int32_t) { return false; }
// The vertices' bytes (null when it has none), their count and the size of
// one vertex (0 without a format).
inline const uint8_t* VertexBuffer_Bytes(int32_t) { return nullptr; }
inline int32_t VertexBuffer_VertexCount(int32_t) { return 0; }
inline int32_t VertexBuffer_VertexSize(int32_t) { return 0; }
