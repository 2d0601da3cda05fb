// Drawing with the fixed-function pipeline emulated in GLSL: the position
// times world, view and projection, per-vertex lighting by up to eight lights,
// the vertex colour combined with stage 0's texture (modulate or select), flat
// or smooth shading, the alpha test and fog. Each combination of these is its
// own small program, made the first time it is needed (loaded from the
// program cache when an earlier run linked it). Where the transforms give
// every vertex the same w (any 2-D view), the varyings are interpolated
// without perspective correction: the same values, with no division by w per
// pixel.
#include "Host_DeviceInternal.h"
#include "Host_ProgramCache.h"

#include <cmath>
#include <cstring>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// Clip space from Direct3D to OpenGL: shift by half a pixel so that pixel
// centres lie on integer coordinates, turn y over (targets are stored top row
// first) and stretch depth from 0..w to -w..w.
const char* kVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aTexCoord;
uniform mat4 uWorldViewProjection;
uniform vec2 uPixelOffset;
COLOUR_QUALIFIER out vec4 vColour;
VARYING_QUALIFIER out vec2 vTexCoord;
#ifdef LIGHTING
// Lighting in world space. The vertex colour stands for the material's
// ambient and diffuse colours (as with colour-vertex material sources); a
// vertex without a normal takes the ambient light alone.
uniform mat4 uWorld;
uniform mat3 uNormalMatrix;
uniform vec3 uAmbient;
uniform vec4 uLightColour[8];
uniform vec4 uLightPosition[8];  // point lights: x, y, z, range
uniform vec4 uLightDirection[8]; // x, y, z (the way the light travels), kind: 0 off, 1 point, 3 directional
uniform vec4 uLightAttenuation[8];
vec3 LightAt(vec3 position, vec3 normal)
{
    vec3 light = uAmbient;
    for (int i = 0; i < 8; ++i) {
        float kind = uLightDirection[i].w;
        if (kind == 3.0) {
            light += uLightColour[i].rgb * max(dot(normal, -uLightDirection[i].xyz), 0.0);
        } else if (kind == 1.0) {
            vec3 toLight = uLightPosition[i].xyz - position;
            float d = length(toLight);
            if (d > uLightPosition[i].w || d == 0.0)
                continue;
            vec3 a = uLightAttenuation[i].xyz;
            float attenuation = 1.0 / max(a.x + a.y * d + a.z * d * d, 1e-6);
            light += uLightColour[i].rgb * attenuation * max(dot(normal, toLight / d), 0.0);
        }
    }
    return clamp(light, 0.0, 1.0);
}
#endif
#ifdef FOG
uniform mat4 uWorldView;
uniform int uFogSource;
VARYING_QUALIFIER out float vEyeFog;
#endif
void main()
{
    vec4 p = uWorldViewProjection * vec4(aPosition, 1.0);
#ifdef FOG
    vec3 eye = (uWorldView * vec4(aPosition, 1.0)).xyz;
    vEyeFog = uFogSource == 3 ? length(eye) : eye.z;
#endif
    p.xy += uPixelOffset * p.w;
    gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
    // ARGB words are the bytes blue, green, red, alpha.
    vColour = aColour.zyxw;
#ifdef LIGHTING
    vec3 normal = uNormalMatrix * aNormal;
    float length2 = dot(normal, normal);
    normal = length2 > 0.0 ? normal * inversesqrt(length2) : vec3(0.0);
    vColour.rgb *= LightAt((uWorld * vec4(aPosition, 1.0)).xyz, normal);
#endif
    vTexCoord = aTexCoord;
}
)";

// COLOUR_OP and ALPHA_OP: 0 the vertex colour, 1 the texture, 2 their product.
// With ALPHATEST the device's alpha-test function (kHostAlphaTestGlsl) comes
// first.
const char* kFragmentShader = R"(
COLOUR_QUALIFIER in vec4 vColour;
VARYING_QUALIFIER in vec2 vTexCoord;
out vec4 fragColour;
#ifdef TEXTURE
uniform sampler2D uTexture;
#endif
#ifdef FOG
uniform vec4 uFogColour;
uniform vec4 uFogParameters; // start, end, density, mode
uniform int uFogSource;
VARYING_QUALIFIER in float vEyeFog;
#endif
void main()
{
    vec4 c = vColour;
#ifdef TEXTURE
    vec4 t = texture(uTexture, vTexCoord);
#if COLOUR_OP == 1
    c.rgb = t.rgb;
#elif COLOUR_OP == 2
    c.rgb *= t.rgb;
#endif
#if ALPHA_OP == 1
    c.a = t.a;
#elif ALPHA_OP == 2
    c.a *= t.a;
#endif
#endif
#ifdef ALPHATEST
    if (!lw_AlphaPasses(floor(c.a * 255.0 + 0.5))) discard;
#endif
#ifdef FOG
    // Table fog reads the device depth (or w for a perspective projection),
    // vertex fog the eye-space depth or distance.
    float d = uFogSource == 0 ? gl_FragCoord.z : uFogSource == 1 ? 1.0 / gl_FragCoord.w : vEyeFog;
    float f;
    if (uFogParameters.w == 3.0)
        f = (uFogParameters.y - d) / (uFogParameters.y - uFogParameters.x);
    else if (uFogParameters.w == 1.0)
        f = exp(-uFogParameters.z * d);
    else
        f = exp(-(uFogParameters.z * d) * (uFogParameters.z * d));
    c.rgb = mix(uFogColour.rgb, c.rgb, clamp(f, 0.0, 1.0));
#endif
    fragColour = c;
}
)";

// Variant key: colour op (0..2) + 3 × alpha op (0..2) when textured, and the
// texture, alpha-test, fog, lighting, flat-shading and constant-w bits.
constexpr uint32_t kKeyTexture = 9, kKeyAlphaTest = 18, kKeyFog = 36, kKeyLighting = 72, kKeyFlat = 144,
                   kKeyConstantW = 288;
constexpr uint32_t kVariantCount = 576;
// Textured, stage 0 modulating colour and alpha, one w: what 2-D drawing uses.
constexpr uint32_t kKeyTexturedModulate = kKeyTexture + 2 + 3 * 2 + kKeyConstantW;
static_assert(kVariantCount <= HOST_PROGRAM_VARIANTS);

// A program linked from two stage sources; 0 when either stage does not
// compile or they do not link.
GLuint CompileAndLink(const std::string& vertexSource, const std::string& fragmentSource)
{
    GLuint vertex = HostGL_CompileShader(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = HostGL_CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vertex || !fragment) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

bool BuildProgram(uint32_t key, HostProgram* out)
{
    std::string defines = "#version 330 core\n";
    if (key % kKeyAlphaTest >= kKeyTexture) {
        defines += "#define TEXTURE 1\n";
        defines += "#define COLOUR_OP " + std::to_string(key % 3) + "\n";
        defines += "#define ALPHA_OP " + std::to_string((key / 3) % 3) + "\n";
    }
    if (key % kKeyFog >= kKeyAlphaTest)
        defines += "#define ALPHATEST 1\n";
    if (key % kKeyLighting >= kKeyFog)
        defines += "#define FOG 1\n";
    if (key % kKeyFlat >= kKeyLighting)
        defines += "#define LIGHTING 1\n";
    const char* varying = key >= kKeyConstantW ? "noperspective" : "";
    defines += std::string("#define VARYING_QUALIFIER ") + varying + "\n";
    defines += std::string("#define COLOUR_QUALIFIER ") + (key % kKeyConstantW >= kKeyFlat ? "flat" : varying) + "\n";
    const bool alphaTest = key % kKeyFog >= kKeyAlphaTest;
    const std::string vertexSource = defines + kVertexShader;
    const std::string fragmentSource = defines + (alphaTest ? kHostAlphaTestGlsl : "") + kFragmentShader;
    GLuint program = HostProgramCache_Load(vertexSource, fragmentSource);
    if (!program) {
        program = CompileAndLink(vertexSource, fragmentSource);
        if (!program)
            return false;
        HostProgramCache_Store(vertexSource, fragmentSource, program);
    }
    out->program = program;
    out->worldViewProjection = glGetUniformLocation(program, "uWorldViewProjection");
    out->worldView = glGetUniformLocation(program, "uWorldView");
    out->pixelOffset = glGetUniformLocation(program, "uPixelOffset");
    out->alphaFunction = glGetUniformLocation(program, "lw_AlphaFunction");
    out->alphaReference = glGetUniformLocation(program, "lw_AlphaReference");
    out->fogColour = glGetUniformLocation(program, "uFogColour");
    out->fogParameters = glGetUniformLocation(program, "uFogParameters");
    out->fogSource = glGetUniformLocation(program, "uFogSource");
    out->world = glGetUniformLocation(program, "uWorld");
    out->normalMatrix = glGetUniformLocation(program, "uNormalMatrix");
    out->ambient = glGetUniformLocation(program, "uAmbient");
    out->lightColour = glGetUniformLocation(program, "uLightColour");
    out->lightPosition = glGetUniformLocation(program, "uLightPosition");
    out->lightDirection = glGetUniformLocation(program, "uLightDirection");
    out->lightAttenuation = glGetUniformLocation(program, "uLightAttenuation");
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    return true;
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

// The inverse transpose of the world matrix's upper 3 × 3, which carries
// normals (the identity when the matrix cannot be inverted). Sent without
// transposing, GL reads it as the matrix that takes column-vector normals.
void NormalMatrix(float out[9], const float world[16])
{
    auto at = [&](int r, int c) { return world[r * 4 + c]; };
    float cofactor[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cofactor[r * 3 + c] = at(r1, c1) * at(r2, c2) - at(r1, c2) * at(r2, c1);
        }
    const float determinant = at(0, 0) * cofactor[0] + at(0, 1) * cofactor[1] + at(0, 2) * cofactor[2];
    for (int i = 0; i < 9; ++i)
        out[i] = determinant != 0.0f ? cofactor[i] / determinant : (i % 4 == 0 ? 1.0f : 0.0f);
}

// The world matrix, the ambient light and the eight lights (a disabled one
// has kind 0) for the lighting programs.
void SetLightUniforms(const HostDevice::Impl* device, const HostProgram& program)
{
    float normal[9];
    NormalMatrix(normal, device->transforms[2]);
    glUniformMatrix4fv(program.world, 1, GL_FALSE, device->transforms[2]);
    glUniformMatrix3fv(program.normalMatrix, 1, GL_FALSE, normal);
    const uint32_t ambient = device->renderStates[D3DRS_AMBIENT];
    glUniform3f(program.ambient, float((ambient >> 16) & 0xFF) / 255.0f, float((ambient >> 8) & 0xFF) / 255.0f,
                float(ambient & 0xFF) / 255.0f);
    float colour[HOST_MAX_LIGHTS][4], position[HOST_MAX_LIGHTS][4], direction[HOST_MAX_LIGHTS][4],
        attenuation[HOST_MAX_LIGHTS][4];
    for (uint32_t i = 0; i < HOST_MAX_LIGHTS; ++i) {
        const HostLight& light = device->lights[i];
        const bool on = device->lightEnabled[i] && (light.type == D3DLIGHT_POINT || light.type == D3DLIGHT_DIRECTIONAL);
        float d[3] = {light.direction[0], light.direction[1], light.direction[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (float& v : d)
            v = length > 0.0f ? v / length : 0.0f;
        const float values[4][4] = {
            {light.diffuse.r, light.diffuse.g, light.diffuse.b, light.diffuse.a},
            {light.position[0], light.position[1], light.position[2], light.range},
            {d[0], d[1], d[2], on ? float(light.type) : 0.0f},
            {light.attenuation0, light.attenuation1, light.attenuation2, 0.0f},
        };
        std::memcpy(colour[i], values[0], sizeof colour[i]);
        std::memcpy(position[i], values[1], sizeof position[i]);
        std::memcpy(direction[i], values[2], sizeof direction[i]);
        std::memcpy(attenuation[i], values[3], sizeof attenuation[i]);
    }
    glUniform4fv(program.lightColour, HOST_MAX_LIGHTS, &colour[0][0]);
    glUniform4fv(program.lightPosition, HOST_MAX_LIGHTS, &position[0][0]);
    glUniform4fv(program.lightDirection, HOST_MAX_LIGHTS, &direction[0][0]);
    glUniform4fv(program.lightAttenuation, HOST_MAX_LIGHTS, &attenuation[0][0]);
}

// How stage 0 produces a channel: 0 the vertex colour, 1 the texture, 2 both
// multiplied.
uint32_t StageChannel(uint32_t op, uint32_t arg1, uint32_t arg2)
{
    auto source = [](uint32_t arg) { return arg == D3DTA_TEXTURE ? 1u : 0u; };
    switch (op) {
    case D3DTOP_SELECTARG1: return source(arg1);
    case D3DTOP_SELECTARG2: return source(arg2);
    case D3DTOP_MODULATE: return source(arg1) + source(arg2) == 1 ? 2u : source(arg1);
    default: return 0;
    }
}

// The vertex elements of the current layout: the declaration's, else those
// of the FVF (position, normal, colour, one texture coordinate pair).
struct Layout {
    HostVertexElement elements[HOST_MAX_DECLARATION_ELEMENTS];
    uint32_t count = 0;
};

bool CurrentLayout(const HostDevice::Impl* device, Layout* layout)
{
    if (device->declaration) {
        const auto& list = device->declaration->impl->elements;
        layout->count = uint32_t(list.size());
        std::copy(list.begin(), list.end(), layout->elements);
        return true;
    }
    const uint32_t fvf = device->fvf;
    if (!(fvf & D3DFVF_XYZ) || (fvf & D3DFVF_XYZRHW))
        return false;
    uint16_t offset = 0;
    auto add = [&](uint8_t type, uint8_t usage, uint16_t size) {
        layout->elements[layout->count++] = {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, 0};
        offset = uint16_t(offset + size);
    };
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 12);
    if (fvf & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 12);
    if (fvf & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 4);
    if (fvf & D3DFVF_TEX1)
        add(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 8);
    return true;
}

const HostVertexElement* FindElement(const Layout& layout, uint32_t usage, uint32_t usageIndex)
{
    for (uint32_t i = 0; i < layout.count; ++i)
        if (layout.elements[i].usage == usage && layout.elements[i].usageIndex == usageIndex)
            return &layout.elements[i];
    return nullptr;
}

// Points an attribute location at an element. Colours reach the shaders'
// programs as red, green, blue, alpha; the fixed-function programs swizzle
// the ARGB bytes themselves.
void PointAttribute(GLuint location, const HostVertexElement& element, uint32_t stride, uintptr_t base,
                    bool swizzleColours)
{
    const void* at = reinterpret_cast<const void*>(base + element.offset);
    glEnableVertexAttribArray(location);
    switch (element.type) {
    case D3DDECLTYPE_D3DCOLOR:
        glVertexAttribPointer(location, swizzleColours ? GL_BGRA : 4, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), at);
        break;
    case D3DDECLTYPE_UBYTE4: glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_FALSE, GLsizei(stride), at); break;
    default:
        glVertexAttribPointer(location, GLint(element.type - D3DDECLTYPE_FLOAT1 + 1), GL_FLOAT, GL_FALSE,
                              GLsizei(stride), at);
        break;
    }
}

constexpr GLuint kAttributeLocations = 16;

// Sets up the current layout at a byte offset of the bound buffer, for the
// shader pair's inputs or the fixed-function program's four attributes.
bool SetLayout(const HostDevice::Impl* device, bool shaderPair, uint32_t stride, uintptr_t offset)
{
    Layout layout;
    if (!CurrentLayout(device, &layout))
        return false;
    bool used[kAttributeLocations] = {};
    if (shaderPair) {
        for (const HostShaderInput& input : device->vertexShader->impl->inputs) {
            const HostVertexElement* element = FindElement(layout, input.usage, input.usageIndex);
            if (!element || input.location < 0 || GLuint(input.location) >= kAttributeLocations)
                continue;
            PointAttribute(GLuint(input.location), *element, stride, offset, true);
            used[input.location] = true;
        }
    } else {
        const uint32_t usages[4] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_COLOR,
                                    D3DDECLUSAGE_TEXCOORD};
        if (!FindElement(layout, D3DDECLUSAGE_POSITION, 0))
            return false;
        for (GLuint location = 0; location < 4; ++location)
            if (const HostVertexElement* element = FindElement(layout, usages[location], 0)) {
                PointAttribute(location, *element, stride, offset, false);
                used[location] = true;
            }
        if (!used[2])
            glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
        if (!used[3])
            glVertexAttrib2f(3, 0.0f, 0.0f);
    }
    for (GLuint location = 0; location < kAttributeLocations; ++location)
        if (!used[location])
            glDisableVertexAttribArray(location);
    return true;
}

// Sets up the shader pair in use: its program, the constants, every stage's
// texture on its unit. False when no pair is set or it does not link.
bool PrepareShaderDraw(HostDevice::Impl* device)
{
    const HostShaderProgram* program = HostShaders_Program(device);
    if (!program)
        return false;
    HostDrawResources& draw = device->draw;
    if (draw.current != program->program) {
        glUseProgram(program->program);
        draw.current = program->program;
    }
    glUniform2f(program->pixelOffset, 1.0f / float(device->viewport.width), -1.0f / float(device->viewport.height));
    HostShaders_SetAlphaTest(device, *program);
    HostShaders_UploadConstants(device);
    for (uint32_t stage = 0; stage < HOST_TEXTURE_STAGES; ++stage) {
        glActiveTexture(GL_TEXTURE0 + stage);
        HostTexture* texture = device->textures[stage];
        glBindTexture(GL_TEXTURE_2D, texture ? texture->impl->texture : 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(draw.vertexArray);
    return true;
}

// Chooses and sets up the fixed-function program for the current states,
// binds stage 0's texture; false when no program can be made.
bool PrepareFixedDraw(HostDevice::Impl* device)
{
    HostDrawResources& draw = device->draw;
    const uint32_t* rs = device->renderStates;
    const uint32_t* ts = device->stageStates;
    HostTexture* texture = device->textures[0];

    uint32_t key = 0;
    if (texture && ts[D3DTSS_COLOROP] != D3DTOP_DISABLE) {
        uint32_t colour = StageChannel(ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2]);
        uint32_t alpha = StageChannel(ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]);
        if (colour || alpha)
            key = kKeyTexture + colour + 3 * alpha;
    }
    bool alphaTest = rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS;
    if (alphaTest)
        key += kKeyAlphaTest;
    uint32_t fogMode = 0;
    int fogSource = 0;
    if (rs[D3DRS_FOGENABLE]) {
        const float* projection = device->transforms[1];
        bool affine = projection[3] == 0.0f && projection[7] == 0.0f && projection[11] == 0.0f &&
                      projection[15] == 1.0f;
        if (rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE) {
            fogMode = rs[D3DRS_FOGTABLEMODE];
            fogSource = affine ? 0 : 1;
        } else if (rs[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE) {
            fogMode = rs[D3DRS_FOGVERTEXMODE];
            fogSource = rs[D3DRS_RANGEFOGENABLE] ? 3 : 2;
        }
        if (fogMode > D3DFOG_LINEAR)
            fogMode = 0;
    }
    if (fogMode)
        key += kKeyFog;
    const bool lighting = rs[D3DRS_LIGHTING] != 0;
    if (lighting)
        key += kKeyLighting;
    if (rs[D3DRS_SHADEMODE] == 1)
        key += kKeyFlat;
    float worldView[16], worldViewProjection[16];
    Multiply(worldView, device->transforms[2], device->transforms[0]);
    Multiply(worldViewProjection, worldView, device->transforms[1]);
    // w = x m[3] + y m[7] + z m[11] + m[15] (row vectors).
    if (worldViewProjection[3] == 0.0f && worldViewProjection[7] == 0.0f && worldViewProjection[11] == 0.0f)
        key += kKeyConstantW;

    HostProgram& program = draw.programs[key];
    if (!program.program && !BuildProgram(key, &program))
        return false;
    if (draw.current != program.program) {
        glUseProgram(program.program);
        draw.current = program.program;
    }
    // Row-major with row vectors is column-major with column vectors: no transpose.
    glUniformMatrix4fv(program.worldViewProjection, 1, GL_FALSE, worldViewProjection);
    glUniform2f(program.pixelOffset, 1.0f / float(device->viewport.width), -1.0f / float(device->viewport.height));
    if (alphaTest) {
        glUniform1i(program.alphaFunction, GLint(rs[D3DRS_ALPHAFUNC]));
        glUniform1f(program.alphaReference, float(rs[D3DRS_ALPHAREF] & 0xFF));
    }
    if (fogMode) {
        uint32_t c = rs[D3DRS_FOGCOLOR];
        float start, end, density;
        std::memcpy(&start, &rs[D3DRS_FOGSTART], 4);
        std::memcpy(&end, &rs[D3DRS_FOGEND], 4);
        std::memcpy(&density, &rs[D3DRS_FOGDENSITY], 4);
        glUniformMatrix4fv(program.worldView, 1, GL_FALSE, worldView);
        glUniform1i(program.fogSource, fogSource);
        glUniform4f(program.fogColour, float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                    float(c & 0xFF) / 255.0f, 1.0f);
        glUniform4f(program.fogParameters, start, end, density, float(fogMode));
    }
    if (lighting)
        SetLightUniforms(device, program);
    // The programs sample unit 0 only, so only stage 0's texture is bound.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture ? texture->impl->texture : 0);
    glBindVertexArray(draw.vertexArray);
    return true;
}

// Prepares a draw with the shader pair when both shaders are set, else with
// the fixed-function pipeline; `shaderPair` tells which.
bool PrepareDraw(HostDevice::Impl* device, bool* shaderPair)
{
    HostDevice_SettleDrawnClears(device);
    HostDevice_PrepareDepthStencil(device);
    *shaderPair = device->vertexShader && device->pixelShader;
    return *shaderPair ? PrepareShaderDraw(device) : PrepareFixedDraw(device);
}

// A large draw into a texture target is flushed at once, so that its
// rasterization overlaps the drawing that follows: the texture is read later
// in the frame (the application surface's copy), and the read waits for every
// draw not yet rasterized. Draws into the window's framebuffer are not flushed
// one by one: the frame goes to the rasterizer as one scene at the present,
// which overlaps the next frame's drawing, where a scene per large draw would
// make the rasterizer's threads meet and wait at the end of each.
void FlushLargeTextureDraw(const HostDevice::Impl* device, uint32_t count)
{
    if (count >= 4096 && !device->upperLeftClip)
        glFlush();
}

// Submits count vertices of the bound layout. They go as indexed primitives
// over an identity index list, which the software rasterizer processes much
// faster than plain arrays.
void Submit(HostDevice::Impl* device, GLenum mode, uint32_t count)
{
    HostDrawResources& draw = device->draw;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, draw.identityIndices);
    if (count > draw.identityCount) {
        draw.identityCount = std::max(count, 65536u);
        std::vector<uint32_t> list(draw.identityCount);
        for (uint32_t i = 0; i < draw.identityCount; ++i)
            list[i] = i;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(draw.identityCount) * 4, list.data(), GL_STATIC_DRAW);
    }
    glDrawElements(mode, GLsizei(count), GL_UNSIGNED_INT, nullptr);
    FlushLargeTextureDraw(device, count);
}

// Submits count indices of `type` from the buffer object `indices`, from the
// byte offset `first` on, each plus baseVertex.
void SubmitIndexed(const HostDevice::Impl* device, GLenum mode, uint32_t count, GLuint indices, GLenum type,
                   uintptr_t first, GLint baseVertex)
{
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glDrawElementsBaseVertex(mode, GLsizei(count), type, reinterpret_cast<const void*>(first), baseVertex);
    FlushLargeTextureDraw(device, count);
}

// Prepares a draw of count vertices of the current layout from user memory,
// copied into the stream buffer; false when the draw cannot be made.
bool PrepareUserMemoryDraw(HostDevice::Impl* device, const void* vertices, uint32_t count, uint32_t stride)
{
    bool shaderPair = false;
    if (!PrepareDraw(device, &shaderPair))
        return false;
    glBindBuffer(GL_ARRAY_BUFFER, device->draw.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * stride, vertices, GL_STREAM_DRAW);
    return SetLayout(device, shaderPair, stride, 0);
}

uint32_t IndexSize(uint32_t format)
{
    return format == D3DFMT_INDEX32 ? 4 : 2;
}

GLenum IndexType(uint32_t format)
{
    return format == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
}

} // namespace

GLuint HostGL_CompileShader(GLenum kind, const std::string& source)
{
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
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

bool HostDraw_Create(HostDrawResources* draw)
{
    HostProgramCache_Open();
    // The 2-D drawing program is made now, so that a device without working
    // shaders fails at creation and the first frame finds it ready.
    if (!BuildProgram(kKeyTexturedModulate, &draw->programs[kKeyTexturedModulate]))
        return false;
    glGenVertexArrays(1, &draw->vertexArray);
    glGenBuffers(1, &draw->vertexBuffer);
    glGenBuffers(1, &draw->identityIndices);
    glGenBuffers(1, &draw->indexStream);
    glGenSamplers(HOST_TEXTURE_STAGES, draw->samplers);
    // Flat shading takes a primitive's first vertex, as Direct3D does.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    for (uint32_t stage = 0; stage < HOST_TEXTURE_STAGES; ++stage)
        glBindSampler(stage, draw->samplers[stage]);
    return true;
}

void HostDraw_Destroy(HostDrawResources* draw)
{
    for (HostProgram& program : draw->programs)
        if (program.program)
            glDeleteProgram(program.program);
    if (draw->vertexArray)
        glDeleteVertexArrays(1, &draw->vertexArray);
    if (draw->vertexBuffer)
        glDeleteBuffers(1, &draw->vertexBuffer);
    if (draw->identityIndices)
        glDeleteBuffers(1, &draw->identityIndices);
    if (draw->indexStream)
        glDeleteBuffers(1, &draw->indexStream);
    if (draw->samplers[0])
        glDeleteSamplers(HOST_TEXTURE_STAGES, draw->samplers);
    if (draw->targetFramebuffer)
        glDeleteFramebuffers(1, &draw->targetFramebuffer);
    *draw = HostDrawResources{};
}

int32_t HostDevice::SetFVF(uint32_t fvf)
{
    impl->fvf = fvf;
    impl->declaration = nullptr;
    return D3D_OK;
}

int32_t HostDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride)
{
    uint32_t count = VertexCount(type, primitiveCount);
    if (!vertices || count == 0 || stride == 0)
        return D3DERR_INVALIDCALL;
    if (!PrepareUserMemoryDraw(impl, vertices, count, stride))
        return D3DERR_INVALIDCALL;
    Submit(impl, PrimitiveMode(type), count);
    return D3D_OK;
}

int32_t HostDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount)
{
    uint32_t count = VertexCount(type, primitiveCount);
    HostVertexBuffer* stream = impl->stream;
    uint32_t stride = impl->streamStride;
    if (count == 0 || !stream || stride == 0 || stream->impl->locked)
        return D3DERR_INVALIDCALL;
    uint64_t end = uint64_t(impl->streamOffset) + (uint64_t(startVertex) + count) * stride;
    if (end > stream->impl->length)
        return D3DERR_INVALIDCALL;
    bool shaderPair = false;
    if (!PrepareDraw(impl, &shaderPair))
        return D3DERR_INVALIDCALL;
    glBindBuffer(GL_ARRAY_BUFFER, stream->impl->buffer);
    if (!SetLayout(impl, shaderPair, stride, impl->streamOffset + uintptr_t(startVertex) * stride))
        return D3DERR_INVALIDCALL;
    Submit(impl, PrimitiveMode(type), count);
    return D3D_OK;
}

int32_t HostDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertexIndex, uint32_t minVertexIndex,
                                         uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount)
{
    const uint32_t count = VertexCount(type, primitiveCount);
    HostVertexBuffer* stream = impl->stream;
    HostIndexBuffer* indices = impl->indices;
    const uint32_t stride = impl->streamStride;
    if (count == 0 || !stream || !indices || stride == 0 || stream->impl->locked || indices->impl->locked ||
        baseVertexIndex < 0 || numVertices == 0)
        return D3DERR_INVALIDCALL;
    const uint32_t indexSize = IndexSize(indices->impl->format);
    const uint64_t lastIndex = (uint64_t(startIndex) + count) * indexSize;
    const uint64_t lastVertex =
        impl->streamOffset + (uint64_t(baseVertexIndex) + minVertexIndex + numVertices) * stride;
    if (lastIndex > indices->impl->length || lastVertex > stream->impl->length)
        return D3DERR_INVALIDCALL;
    bool shaderPair = false;
    if (!PrepareDraw(impl, &shaderPair))
        return D3DERR_INVALIDCALL;
    glBindBuffer(GL_ARRAY_BUFFER, stream->impl->buffer);
    if (!SetLayout(impl, shaderPair, stride, impl->streamOffset))
        return D3DERR_INVALIDCALL;
    SubmitIndexed(impl, PrimitiveMode(type), count, indices->impl->buffer, IndexType(indices->impl->format),
                  uintptr_t(startIndex) * indexSize, baseVertexIndex);
    return D3D_OK;
}

int32_t HostDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minVertexIndex, uint32_t numVertices,
                                           uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                           const void* vertices, uint32_t stride)
{
    const uint32_t count = VertexCount(type, primitiveCount);
    if (!indices || !vertices || count == 0 || stride == 0 || numVertices == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    if (!PrepareUserMemoryDraw(impl, vertices, minVertexIndex + numVertices, stride))
        return D3DERR_INVALIDCALL;
    HostDrawResources& draw = impl->draw;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, draw.indexStream);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count) * IndexSize(indexFormat), indices, GL_STREAM_DRAW);
    SubmitIndexed(impl, PrimitiveMode(type), count, draw.indexStream, IndexType(indexFormat), 0, 0);
    return D3D_OK;
}
