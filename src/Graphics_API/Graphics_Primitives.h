// The shape layer: the draw colour and alpha, the circle precision and the
// untextured shapes (points, lines, wide lines, triangles, rectangles,
// circles, ellipses, rounded rectangles, arrows, buttons, health bars) and
// clears, written straight into the open vertex batch with the white
// texture. Colour arguments are colour values (red in the low byte) and take
// the draw alpha. Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t CIRCLE_PRECISION_MAX = 64;

struct DrawState {
    uint32_t colour = 0xFF000000u; // ARGB, its top byte the draw alpha
    uint32_t alpha = 255;
    int32_t circlePrecision = 24;
    float circleCos[CIRCLE_PRECISION_MAX + 1] = {};
    float circleSin[CIRCLE_PRECISION_MAX + 1] = {};
};
extern DrawState g_drawState;

// Back to the start-up state: opaque black, precision 24.
void Draw_InitState();

void Draw_SetColour(uint32_t colour);
// Alpha limited to 0..1, stored as the truncated byte alpha × 255.
void Draw_SetAlpha(float alpha);
// Colour value with the draw alpha still in the top byte.
uint32_t Draw_GetColour();
float Draw_GetAlpha();
// 4..64, rounded down to a multiple of 4; the tables are rebuilt.
void Draw_SetCirclePrecision(int32_t precision);
void Draw_InitCirclePrecision();

// Clears colour, depth and stencil of the current target; the colour's top
// byte is its alpha.
void Draw_Clear(uint32_t colour);
void Draw_ClearAlpha(uint32_t colour, float alpha);

void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, uint32_t colour);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                          uint32_t colour2);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                         uint32_t colour2, uint32_t colour3, bool outline);
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                          uint32_t colour3, uint32_t colour4, bool outline);
void Draw_Circle(float x, float y, float radius, bool outline);
void Draw_CircleColour(float x, float y, float radius, uint32_t centreColour, uint32_t edgeColour, bool outline);
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour,
                        bool outline);
// Centre and edge colours are ARGB here.
void Draw_EllipseShape(float x1, float y1, float x2, float y2, uint32_t centreArgb, uint32_t edgeArgb,
                       bool outline);
void Draw_RoundRect(float x1, float y1, float x2, float y2, float radiusX, float radiusY, bool outline);
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float radiusX, float radiusY,
                          uint32_t centreColour, uint32_t edgeColour, bool outline);
void Draw_RoundRectShape(float x1, float y1, float x2, float y2, float radiusX, float radiusY,
                         uint32_t centreArgb, uint32_t edgeArgb, bool outline);
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Button(float x1, float y1, float x2, float y2, bool up);
// Direction 1 grows from the right, 2 from the top, 3 from the bottom, else from the left.
void Draw_HealthBar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
                    uint32_t minimumColour, uint32_t middleColour, uint32_t maximumColour, int32_t direction,
                    bool showBack, bool showBorder);
