// The graphics and camera built-ins registered into an empty routine table
// and called by name through CallBuiltin, as compiled code calls them, on the
// offscreen test window.
#pragma once

#include "Function/GraphicsCall.h"
#include "Function/Function_Camera.h"
#include "Function/Function_Graphics.h"
#include "Graphics_API/DrawingTestWindow.h"

#include <string>

class GraphicsBuiltinsTest : public DrawingTest {
protected:
    // True when the last reported error holds the text.
    static bool Reported(const std::string& text) { return LastError().find(text) != std::string::npos; }

    void SetUp() override
    {
        DrawingTest::SetUp();
        Builtin_FreeAll();
        Camera_RegisterBuiltins();
        Graphics_RegisterBuiltins();
        Graphics_SetViewport(0, 0, 640, 480);
        Graphics_SetViewArea(0, 0, 640, 480, 0);
        Graphics_MarkViewDirty();
    }

    void TearDown() override
    {
        GraphicsFlush();
        Builtin_FreeAll();
        DrawingTest::TearDown();
    }
};
