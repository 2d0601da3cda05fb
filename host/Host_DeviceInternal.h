// Shared between the graphics device's files.
#pragma once

#include "Host_Device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

struct HostSurface {
    int width = 0;
    int height = 0;
    int samples = 0;
    GLuint framebuffer = 0;
    GLuint colour = 0;         // renderbuffer, unless colourTexture is set
    GLuint colourTexture = 0;  // a texture's level 0 (not owned)
    GLuint depthStencil = 0;
    bool hasStencil = false;
    // A clear of the whole depth-stencil buffer is owed rather than made: the
    // first draw that tests depth or stencil makes it, so frames that never
    // test them never clear them. The renderbuffer stays attached: the
    // software rasterizer takes other paths for a framebuffer without one,
    // which do not rasterize every edge alike.
    bool depthClearOwed = false;
    float owedDepth = 1.0f;
    uint32_t owedStencil = 0;
    // Single-sampled copy of a multisampled target, for presenting and reading.
    GLuint resolveFramebuffer = 0;
    GLuint resolveColour = 0;
    // The window's own framebuffer (OpenGL framebuffer 0, rows stored bottom
    // first), used as the back buffer so that presenting copies nothing.
    bool window = false;
    bool windowDepth = false; // the window's framebuffer has depth and stencil
    // A clear of the whole colour of a single-sampled target (the window or a
    // texture) is owed rather than made: the first draw into it or from it,
    // partial clear, read, upload or present makes it. A copy that writes
    // every pixel (the application surface's) drops the target's clear, and
    // a copy from a target whose clear is owed owes that clear to the copy's
    // target instead of moving pixels: a frame that draws nothing into the
    // application surface clears the window once, as a frame drawn straight
    // into it would, and waits for no clear before a copy.
    bool colourClearOwed = false;
    uint32_t owedColour = 0;
};

struct HostDirect3D::Impl {
    HostWindow* window = nullptr;
    SDL_GLContext context = nullptr;
    bool extended = false;
    std::string renderer;
    std::string vendor, version; // GL_VENDOR, GL_VERSION
    int maxSamples = 0;
    int maxTextureSize = 0;
    int maxDrawBuffers = 1;
    HostDevice* device = nullptr;
};

// One fixed-function program: the variant chosen by the draw state.
struct HostProgram {
    GLuint program = 0;
    GLint worldViewProjection = -1;
    GLint worldView = -1;
    GLint pixelOffset = -1;
    GLint alphaFunction = -1;
    GLint alphaReference = -1;
    GLint fogColour = -1;
    GLint fogParameters = -1; // start, end, density, mode
    GLint fogSource = -1;     // 0 device depth, 1 clip w, 2 eye z, 3 eye distance
    GLint world = -1;
    GLint normalMatrix = -1;
    GLint ambient = -1;
    GLint lightColour = -1;
    GLint lightPosition = -1;
    GLint lightDirection = -1;
    GLint lightAttenuation = -1;
};

// Program variants: stage 0's colour and alpha sources, alpha test, fog,
// lighting, flat shading, one w for every vertex.
constexpr uint32_t HOST_PROGRAM_VARIANTS = 576;

struct HostDrawResources {
    HostProgram programs[HOST_PROGRAM_VARIANTS];
    GLuint current = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0; // user-memory draws
    GLuint identityIndices = 0; // 0, 1, 2, ... for every draw
    uint32_t identityCount = 0;
    GLuint indexStream = 0; // indices of user-memory indexed draws
    GLuint samplers[HOST_TEXTURE_STAGES] = {};
    GLuint targetFramebuffer = 0; // targets 1 to 3 beside target 0
};

struct HostVertexDeclaration::Impl {
    HostDevice::Impl* device = nullptr;
    std::vector<HostVertexElement> elements; // without the end marker
};

struct HostVertexShader::Impl {
    HostDevice::Impl* device = nullptr;
    GLuint shader = 0;
    std::vector<HostShaderInput> inputs;
    uint32_t constantBytes = 0;
    std::string blockName;
};

struct HostPixelShader::Impl {
    HostDevice::Impl* device = nullptr;
    GLuint shader = 0;
    std::vector<HostShaderConstant> samplers;
    uint32_t constantBytes = 0;
    std::string blockName;
};

// A linked shader pair.
struct HostShaderProgram {
    GLuint program = 0;
    GLint pixelOffset = -1;
    GLint alphaFunction = -1, alphaReference = -1;
};

// A buffer object behind a vertex or index buffer.
struct HostBufferObject {
    HostDevice::Impl* device = nullptr;
    GLuint buffer = 0;
    uint32_t length = 0;
    uint32_t usage = 0;
    bool locked = false;
};
struct HostVertexBuffer::Impl : HostBufferObject {};
struct HostIndexBuffer::Impl : HostBufferObject {
    uint32_t format = D3DFMT_INDEX16;
};

struct HostTexture::Impl {
    HostDevice::Impl* device = nullptr;
    uint32_t references = 1;
    GLuint texture = 0;
    uint32_t width = 0, height = 0, levels = 1, format = 0, usage = 0;
    HostSurface surface;      // render target, or a readable view of level 0
    bool surfaceMade = false;
};

// Frames the CPU may queue ahead of the rasterizer: a present waits until the
// frame presented this many presents before has been drawn, as Direct3D
// drivers bound their render-ahead. Without the bound the software rasterizer
// starts a new scene (and new binning memory) for every frame queued, and the
// drawing thread fills cold memory instead of reusing warm scenes.
constexpr uint32_t HOST_FRAME_LATENCY = 2;

struct HostDevice::Impl {
    HostDirect3D* direct3d = nullptr;
    HostWindow* window = nullptr;
    uint32_t references = 1;
    HostPresentParameters parameters{};
    HostSurface backBuffer;
    HostSurface* targets[4] = {};
    bool inScene = false;
    HostViewport viewport{};
    float transforms[3][16] = {}; // view, projection, world
    uint32_t renderStates[HOST_RENDERSTATE_COUNT] = {};
    uint32_t samplerStates[HOST_TEXTURE_STAGES][HOST_SAMPLERSTATE_COUNT] = {};
    uint32_t stageStates[HOST_STAGESTATE_COUNT] = {};
    HostTexture* textures[HOST_TEXTURE_STAGES] = {};
    HostSurface* depthStencil = nullptr;
    uint32_t fvf = 0;
    HostVertexDeclaration* declaration = nullptr;
    HostVertexShader* vertexShader = nullptr;
    HostPixelShader* pixelShader = nullptr;
    uint8_t constants[2][HOST_SHADER_CONSTANT_BYTES] = {}; // vertex, pixel
    bool constantsDirty[2] = {true, true};
    GLuint constantBuffers[2] = {};
    std::map<std::pair<HostVertexShader*, HostPixelShader*>, HostShaderProgram> programs;
    HostLight lights[HOST_MAX_LIGHTS] = {};
    bool lightEnabled[HOST_MAX_LIGHTS] = {};
    HostMaterial material{};
    HostVertexBuffer* stream = nullptr;
    HostIndexBuffer* indices = nullptr;
    uint32_t streamOffset = 0;
    uint32_t streamStride = 0;
    HostDrawResources draw;
    bool upperLeftClip = false; // clip control flips y for the window's framebuffer
    // Fences of the frames presented last, in a ring; a null slot is free.
    GLsync frameFences[HOST_FRAME_LATENCY] = {};
    uint32_t nextFrameFence = 0;
    int64_t presents = 0;
    // Resources still alive, released with the device (their handles then
    // only free their own memory).
    std::unordered_set<HostTexture*> liveTextures;
    std::unordered_set<HostVertexBuffer*> liveBuffers;
    std::unordered_set<HostIndexBuffer*> liveIndexBuffers;
    std::unordered_set<HostVertexShader*> liveVertexShaders;
    std::unordered_set<HostPixelShader*> livePixelShaders;
    std::unordered_set<HostVertexDeclaration*> liveDeclarations;
};

// Back buffers and render targets.
bool HostSurface_Create(HostSurface* surface, int width, int height, int samples, uint32_t depthFormat);
void HostSurface_Destroy(HostSurface* surface);
// The framebuffer to read a surface's pixels from (resolving samples first).
GLuint HostSurface_ReadFramebuffer(HostSurface* surface);
// Whether a surface has a depth (and maybe stencil) buffer.
bool HostSurface_HasDepth(const HostSurface* surface);

// A framebuffer over a texture's level 0, with a depth-stencil renderbuffer
// of depthFormat (D3DFMT_UNKNOWN for none).
bool HostSurface_CreateForTexture(HostSurface* surface, GLuint texture, int width, int height, uint32_t depthFormat);

// Device state.
void HostDevice_ApplyRenderState(HostDevice::Impl* device, uint32_t state);
void HostDevice_ApplySamplerState(HostDevice::Impl* device, uint32_t stage, uint32_t type);
void HostDevice_ResetState(HostDevice::Impl* device);
// Binds target 0's framebuffer, or the combined one when targets 1 to 3 are set.
void HostDevice_BindTargets(HostDevice::Impl* device);
// Before a draw: where the states test depth or stencil, target 0's depth
// and stencil take any clear owed to them.
void HostDevice_PrepareDepthStencil(HostDevice::Impl* device);
// Makes the colour clear owed to `surface` (when one is), before anything
// draws into it, samples it, reads it, writes part of it or shows it.
void HostDevice_SettleColourClear(HostDevice::Impl* device, HostSurface* surface);
// Before a draw: the bound targets and the textures the stages sample take
// the colour clears owed to them.
void HostDevice_SettleDrawnClears(HostDevice::Impl* device);
// Forgets a texture that is going away: stages and targets that name it.
void HostDevice_ForgetTexture(HostDevice::Impl* device, HostTexture* texture);
// Deletes the GL objects of every texture and vertex buffer still alive.
void HostDevice_ReleaseResources(HostDevice::Impl* device);

// Shader objects: the programs of the pair in use (linked on first use; null
// when the pair does not link), and the release of every shader object.
const HostShaderProgram* HostShaders_Program(HostDevice::Impl* device);
// Sends the constant spaces that changed since the last draw.
void HostShaders_UploadConstants(HostDevice::Impl* device);
// Hands the alpha-test states to the pair's program.
void HostShaders_SetAlphaTest(HostDevice::Impl* device, const HostShaderProgram& program);
void HostShaders_ReleaseAll(HostDevice::Impl* device);

// A GLSL stage compiled on the current context; 0 (the log on standard
// error) when it does not compile.
GLuint HostGL_CompileShader(GLenum kind, const std::string& source);

// Drawing resources (made with the device, released with it).
bool HostDraw_Create(HostDrawResources* draw);
void HostDraw_Destroy(HostDrawResources* draw);

// The device's creation on an interface (Host_Direct3D.cpp calls it).
int32_t HostDevice_Create(HostDirect3D* direct3d, HostWindow* window, HostPresentParameters* parameters,
                          HostDevice** out);
// Checks presentation parameters against the faults and the context.
int32_t HostDevice_CheckParameters(const HostDirect3D::Impl* direct3d, const HostPresentParameters& parameters);
