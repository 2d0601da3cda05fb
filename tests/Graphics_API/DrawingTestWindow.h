// The graphics test window inside an open frame, cleared to opaque black,
// with the draw state at its start values.
#pragma once

#include "Graphics_API/GraphicsTestWindow.h"

#include "Base/Error.h"
#include "Platform/Console.h"
#include "Code/RValue.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Primitives.h"

#include <algorithm>
#include <string>
#include <vector>

class DrawingTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        Error_Init();
        g_error.dialogEnabled = false;
        g_headless = true;
        ASSERT_TRUE(Open(640, 480));
        Draw_InitState();
        Start_Frame();
        Device_Clear(0xFF000000u, 1.0f, 0, 7);
    }

    void TearDown() override
    {
        GraphicsTest::TearDown();
        Error_Shutdown();
        g_headless = false;
    }

    // The vertices of the open batch, which holds exactly count of them;
    // the batch is drawn afterwards, so the next shape opens a new one.
    template <class Vertex>
    std::vector<Vertex> LastBatch(int32_t count)
    {
        std::vector<Vertex> vertices(size_t(count), Vertex{});
        EXPECT_EQ(Batch_OpenVertexCount(), count);
        if (const auto* first = static_cast<const Vertex*>(Batch_OpenVertexData()))
            std::copy(first, first + std::min(count, Batch_OpenVertexCount()), vertices.begin());
        GraphicsFlush();
        return vertices;
    }

    // The current target's pixel as ARGB, after the batch is drawn.
    uint32_t At(int x, int y)
    {
        GraphicsFlush();
        return Pixel(x, y);
    }

    static std::string LastError() { return g_error.last; }
};
