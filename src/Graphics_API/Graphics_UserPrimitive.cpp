#include "Graphics_API/Graphics_UserPrimitive.h"

#include "Base/Error.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Colour.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_Transform.h"

#include <cstring>

namespace {

struct UserPrimitive {
    int32_t kind = 0;
    PrimitiveTexture texture;
    int32_t count = 0;
    VertexPosColourUV vertices[USER_PRIMITIVE_MAX_VERTICES];
};
UserPrimitive g_primitive;

void Append(float x, float y, float u, float v, uint32_t argb)
{
    UserPrimitive& p = g_primitive;
    if (p.count >= USER_PRIMITIVE_MAX_VERTICES)
        return;
    p.texture.Map(&u, &v);
    p.vertices[p.count++] = VertexPosColourUV{x, y, g_transformState.depth, argb, u, v};
}

uint32_t VertexColour(uint32_t colour, float alpha)
{
    return Colour_ToARGB(colour, uint32_t(Colour_FloatToByte(alpha)));
}

} // namespace

void Draw_PrimitiveBegin(int32_t kind, int64_t texture)
{
    UserPrimitive& p = g_primitive;
    p.count = 0;
    p.kind = kind;
    if (!PrimitiveTexture_Resolve(texture, &p.texture))
        Error_ReportRuntime("Illegal texture supplied.", true);
}

void Draw_Vertex(float x, float y)
{
    Append(x, y, 0.0f, 0.0f, g_drawState.colour);
}

void Draw_VertexColour(float x, float y, uint32_t colour, float alpha)
{
    Append(x, y, 0.0f, 0.0f, VertexColour(colour, alpha));
}

void Draw_VertexTexture(float x, float y, float u, float v)
{
    Append(x, y, u, v, g_drawState.colour);
}

void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    Append(x, y, u, v, VertexColour(colour, alpha));
}

void Draw_PrimitiveEnd()
{
    UserPrimitive& p = g_primitive;
    if (PrimitiveCount(p.kind, p.count) < 1)
        return;
    auto* out = Batch_ReserveVertices<VertexPosColourUV>(p.kind, Texture_Get(p.texture.slot), p.count);
    std::memcpy(out, p.vertices, sizeof(VertexPosColourUV) * size_t(p.count));
}

int32_t Draw_PrimitiveVertexCount()
{
    return g_primitive.count;
}
