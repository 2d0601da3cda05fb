// Drawing vertices from user memory with the fixed-function transform: the
// position times world, view and projection, the vertex colour, and the
// alpha test.
#include "Host_DeviceInternal.h"

#include <cstdio>

namespace {

// Clip space from Direct3D to OpenGL: shift by half a pixel so that pixel
// centres lie on integer coordinates, turn y over (targets are stored top row
// first) and stretch depth from 0..w to -w..w.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aTexCoord;
uniform mat4 uWorldViewProjection;
uniform vec2 uPixelOffset;
out vec4 vColour;
out vec2 vTexCoord;
void main()
{
    vec4 p = uWorldViewProjection * vec4(aPosition, 1.0);
    p.xy += uPixelOffset * p.w;
    gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
    vColour = aColour;
    vTexCoord = aTexCoord;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vTexCoord;
uniform int uAlphaFunction;
uniform float uAlphaReference;
out vec4 fragColour;
bool AlphaPasses(float a)
{
    float r = uAlphaReference;
    if (uAlphaFunction == 1) return false;
    if (uAlphaFunction == 2) return a < r;
    if (uAlphaFunction == 3) return a == r;
    if (uAlphaFunction == 4) return a <= r;
    if (uAlphaFunction == 5) return a > r;
    if (uAlphaFunction == 6) return a != r;
    if (uAlphaFunction == 7) return a >= r;
    return true;
}
void main()
{
    vec4 c = vColour;
    if (!AlphaPasses(floor(c.a * 255.0 + 0.5))) discard;
    fragColour = c;
}
)";

GLuint Compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "device shader: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

uint32_t VertexCount(uint32_t type, uint32_t primitives)
{
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

GLenum PrimitiveMode(uint32_t type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

void Multiply(float out[16], const float a[16], const float b[16])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r * 4 + c] = a[r * 4 + 0] * b[0 * 4 + c] + a[r * 4 + 1] * b[1 * 4 + c] + a[r * 4 + 2] * b[2 * 4 + c] +
                             a[r * 4 + 3] * b[3 * 4 + c];
}

} // namespace

bool HostDraw_Create(HostDrawResources* draw)
{
    GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vertex || !fragment) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return false;
    }
    draw->program = glCreateProgram();
    glAttachShader(draw->program, vertex);
    glAttachShader(draw->program, fragment);
    glLinkProgram(draw->program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(draw->program, GL_LINK_STATUS, &ok);
    if (!ok)
        return false;
    draw->worldViewProjection = glGetUniformLocation(draw->program, "uWorldViewProjection");
    draw->pixelOffset = glGetUniformLocation(draw->program, "uPixelOffset");
    draw->alphaFunction = glGetUniformLocation(draw->program, "uAlphaFunction");
    draw->alphaReference = glGetUniformLocation(draw->program, "uAlphaReference");
    glGenVertexArrays(1, &draw->vertexArray);
    glGenBuffers(1, &draw->vertexBuffer);
    return true;
}

void HostDraw_Destroy(HostDrawResources* draw)
{
    if (draw->program)
        glDeleteProgram(draw->program);
    if (draw->vertexArray)
        glDeleteVertexArrays(1, &draw->vertexArray);
    if (draw->vertexBuffer)
        glDeleteBuffers(1, &draw->vertexBuffer);
    *draw = HostDrawResources{};
}

int32_t HostDevice::SetFVF(uint32_t fvf)
{
    impl->fvf = fvf;
    return D3D_OK;
}

int32_t HostDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride)
{
    uint32_t fvf = impl->fvf;
    uint32_t count = VertexCount(type, primitiveCount);
    if (!vertices || count == 0 || !(fvf & D3DFVF_XYZ) || (fvf & D3DFVF_XYZRHW))
        return D3DERR_INVALIDCALL;
    HostDrawResources& draw = impl->draw;
    glUseProgram(draw.program);
    glBindVertexArray(draw.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, draw.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * stride, vertices, GL_STREAM_DRAW);

    // The attributes in the layout's order: position, normal, colour, texture coordinates.
    uintptr_t offset = 0;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), reinterpret_cast<void*>(offset));
    offset += 12;
    if (fvf & D3DFVF_NORMAL) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), reinterpret_cast<void*>(offset));
        offset += 12;
    } else {
        glDisableVertexAttribArray(1);
    }
    if (fvf & D3DFVF_DIFFUSE) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), reinterpret_cast<void*>(offset));
        offset += 4;
    } else {
        glDisableVertexAttribArray(2);
        glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (fvf & D3DFVF_TEX1) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), reinterpret_cast<void*>(offset));
    } else {
        glDisableVertexAttribArray(3);
    }

    float worldView[16], worldViewProjection[16];
    Multiply(worldView, impl->transforms[2], impl->transforms[0]);
    Multiply(worldViewProjection, worldView, impl->transforms[1]);
    // Row-major with row vectors is column-major with column vectors: no transpose.
    glUniformMatrix4fv(draw.worldViewProjection, 1, GL_FALSE, worldViewProjection);
    glUniform2f(draw.pixelOffset, 1.0f / float(impl->viewport.width), -1.0f / float(impl->viewport.height));
    const uint32_t* rs = impl->renderStates;
    glUniform1i(draw.alphaFunction, rs[D3DRS_ALPHATESTENABLE] ? GLint(rs[D3DRS_ALPHAFUNC]) : 0);
    glUniform1f(draw.alphaReference, float(rs[D3DRS_ALPHAREF] & 0xFF));
    glDrawArrays(PrimitiveMode(type), 0, GLsizei(count));
    return D3D_OK;
}
