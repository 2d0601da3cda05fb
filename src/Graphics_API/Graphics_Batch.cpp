#include "Graphics_API/Graphics_Batch.h"

void GraphicsFlush() {}

void Batch_EndFrame() {}

void VertexBufferNode_FreeAll() {}
