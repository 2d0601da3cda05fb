// The primitive batcher: the open vertex batch that every 2-D draw fills,
// drawn by GraphicsFlush. The device calls these at fixed points of the frame;
// the batch itself is not in place yet, so they have nothing to draw.
#pragma once

// Draws the open batch and sends the pending render states.
void GraphicsFlush();
// Once per frame, before the device scene ends.
void Batch_EndFrame();
// Releases the batcher's vertex buffers (graphics shutdown).
void VertexBufferNode_FreeAll();
