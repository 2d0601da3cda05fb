// The graphics device over OpenGL 3.3 core, shaped like the Direct3D 9 device
// the runner was written against: an interface object that lists adapters and
// creates the device, and a device with presentation parameters, a back
// buffer, scenes, clears, viewport, transforms, render states and drawing of
// user-memory vertices. It keeps the Direct3D numbers (formats, render states,
// primitive types, results) that scripts and the engine pass through.
//
// Conventions kept from Direct3D 9: matrices are row-major and used with row
// vectors (p × M); clip-space depth runs 0..1; screen y grows downwards;
// pixel centres lie on integer coordinates; colours are ARGB words. Render
// targets are OpenGL framebuffers stored top row first, so reads come out in
// Direct3D order. The back buffer is the window's own framebuffer whenever it
// can be (single-sampled, of the window's size): drawing into it flips y
// through the clip control, and presenting only swaps. Otherwise it is a
// framebuffer like the others that the present copies, flipped, into the
// window. OpenGL never loses a device; TestCooperativeLevel still answers,
// and Reset rebuilds the back buffer and returns the device to its defaults.
#pragma once

#include "Host_ShaderCompiler.h"

#include <cstdint>

struct HostWindow;

// Results.
enum : int32_t {
    D3D_OK = 0,
    D3DERR_NOTAVAILABLE = static_cast<int32_t>(0x8876086Au),
    D3DERR_INVALIDCALL = static_cast<int32_t>(0x8876086Cu),
    D3DERR_DEVICELOST = static_cast<int32_t>(0x88760868u),
    D3DERR_DEVICENOTRESET = static_cast<int32_t>(0x88760869u),
    D3DERR_OUTOFVIDEOMEMORY = static_cast<int32_t>(0x8876017Cu),
};

// Formats.
enum : uint32_t {
    D3DFMT_UNKNOWN = 0, D3DFMT_R8G8B8 = 20, D3DFMT_A8R8G8B8 = 21, D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23, D3DFMT_A4R4G4B4 = 26, D3DFMT_D32 = 71, D3DFMT_D24S8 = 75, D3DFMT_D16 = 80,
    D3DFMT_R16F = 111, D3DFMT_R32F = 114, D3DFMT_INDEX16 = 101, D3DFMT_INDEX32 = 102,
};

enum : uint32_t { D3DDEVTYPE_HAL = 1 };
enum : uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3, D3DSWAPEFFECT_FLIPEX = 5 };
enum : uint32_t {
    D3DPRESENT_INTERVAL_DEFAULT = 0, D3DPRESENT_INTERVAL_ONE = 1, D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u,
};
enum : uint32_t {
    D3DCREATE_FPU_PRESERVE = 0x02, D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40,
};
enum : uint32_t { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4 };
enum : uint32_t { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_WORLD = 256 };
enum : uint32_t {
    D3DPT_POINTLIST = 1, D3DPT_LINELIST = 2, D3DPT_LINESTRIP = 3, D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5, D3DPT_TRIANGLEFAN = 6,
};
// Vertex layout bits.
enum : uint32_t { D3DFVF_XYZ = 0x2, D3DFVF_XYZRHW = 0x4, D3DFVF_NORMAL = 0x10, D3DFVF_DIFFUSE = 0x40, D3DFVF_TEX1 = 0x100 };

// Render states the device carries out.
enum : uint32_t {
    D3DRS_ZENABLE = 7, D3DRS_FILLMODE = 8, D3DRS_SHADEMODE = 9, D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15, D3DRS_SRCBLEND = 19, D3DRS_DESTBLEND = 20, D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23, D3DRS_ALPHAREF = 24, D3DRS_ALPHAFUNC = 25, D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28, D3DRS_FOGCOLOR = 34, D3DRS_FOGTABLEMODE = 35, D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37, D3DRS_FOGDENSITY = 38, D3DRS_RANGEFOGENABLE = 48, D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53, D3DRS_STENCILZFAIL = 54, D3DRS_STENCILPASS = 55, D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57, D3DRS_STENCILMASK = 58, D3DRS_STENCILWRITEMASK = 59, D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139, D3DRS_FOGVERTEXMODE = 140, D3DRS_NORMALIZENORMALS = 143,
    D3DRS_COLORWRITEENABLE = 168, D3DRS_SEPARATEALPHABLENDENABLE = 206, D3DRS_SRCBLENDALPHA = 207,
    D3DRS_DESTBLENDALPHA = 208,
    HOST_RENDERSTATE_COUNT = 256,
};
enum : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum : uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum : uint32_t {
    D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4, D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8,
};
enum : uint32_t {
    D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6, D3DBLEND_DESTALPHA = 7, D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9, D3DBLEND_INVDESTCOLOR = 10, D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BOTHSRCALPHA = 12, D3DBLEND_BOTHINVSRCALPHA = 13, D3DBLEND_BLENDFACTOR = 14,
    D3DBLEND_INVBLENDFACTOR = 15,
};
enum : uint32_t {
    D3DSTENCILOP_KEEP = 1, D3DSTENCILOP_ZERO = 2, D3DSTENCILOP_REPLACE = 3, D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5, D3DSTENCILOP_INVERT = 6, D3DSTENCILOP_INCR = 7, D3DSTENCILOP_DECR = 8,
};

// Texture formats beyond the back buffer's (four-character codes for DXT).
enum : uint32_t {
    D3DFMT_DXT1 = 0x31545844u, D3DFMT_DXT2 = 0x32545844u, D3DFMT_DXT3 = 0x33545844u, D3DFMT_DXT4 = 0x34545844u,
    D3DFMT_DXT5 = 0x35545844u,
};
// Resource usage and pools.
enum : uint32_t { D3DUSAGE_RENDERTARGET = 0x1, D3DUSAGE_DEPTHSTENCIL = 0x2, D3DUSAGE_WRITEONLY = 0x8,
                  D3DUSAGE_DYNAMIC = 0x200 };
enum : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum : uint32_t { D3DLOCK_NOOVERWRITE = 0x1000, D3DLOCK_DISCARD = 0x2000 };
// Sampler states and their values.
enum : uint32_t { D3DSAMP_ADDRESSU = 1, D3DSAMP_ADDRESSV = 2, D3DSAMP_MAGFILTER = 5, D3DSAMP_MINFILTER = 6,
                  D3DSAMP_MIPFILTER = 7, HOST_SAMPLERSTATE_COUNT = 14 };
enum : uint32_t { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };
enum : uint32_t { D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3 };
// Texture stage states (stage 0's combination of texture and vertex colour).
enum : uint32_t { D3DTSS_COLOROP = 1, D3DTSS_COLORARG1 = 2, D3DTSS_COLORARG2 = 3, D3DTSS_ALPHAOP = 4,
                  D3DTSS_ALPHAARG1 = 5, D3DTSS_ALPHAARG2 = 6, HOST_STAGESTATE_COUNT = 7 };
enum : uint32_t { D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4 };
enum : uint32_t { D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2 };
enum : uint32_t { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
constexpr uint32_t HOST_TEXTURE_STAGES = 9;

// Vertex declarations: one element per vertex component, ended by D3DDECL_END.
enum : uint8_t {
    D3DDECLTYPE_FLOAT1 = 0, D3DDECLTYPE_FLOAT2 = 1, D3DDECLTYPE_FLOAT3 = 2, D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_D3DCOLOR = 4, D3DDECLTYPE_UBYTE4 = 5, D3DDECLTYPE_UNUSED = 17,
};
enum : uint8_t { D3DDECLMETHOD_DEFAULT = 0 };
struct HostVertexElement {
    uint16_t stream;
    uint16_t offset;
    uint8_t type;
    uint8_t method;
    uint8_t usage; // D3DDECLUSAGE_*
    uint8_t usageIndex;
};
constexpr HostVertexElement D3DDECL_END = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
constexpr uint32_t HOST_MAX_DECLARATION_ELEMENTS = 64;

// Fixed-function lights and material.
enum : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };
struct HostColourValue {
    float r, g, b, a;
};
struct HostLight {
    uint32_t type;
    HostColourValue diffuse, specular, ambient;
    float position[3];
    float direction[3];
    float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};
struct HostMaterial {
    HostColourValue diffuse, ambient, specular, emissive;
    float power;
};
constexpr uint32_t HOST_MAX_LIGHTS = 8;

// Bytes of each shader stage's constant space (256 registers).
constexpr uint32_t HOST_SHADER_CONSTANT_BYTES = 4096;

// Capability bits read by the runner.
enum : uint32_t { D3DPRASTERCAPS_FOGVERTEX = 0x80, D3DPRASTERCAPS_FOGTABLE = 0x100 };

struct HostPresentParameters {
    uint32_t backBufferWidth;
    uint32_t backBufferHeight;
    uint32_t backBufferFormat;
    uint32_t backBufferCount;
    uint32_t multiSampleType; // 0 none, else the sample count
    uint32_t multiSampleQuality;
    uint32_t swapEffect;
    HostWindow* deviceWindow; // null: the focus window
    bool windowed;
    bool enableAutoDepthStencil;
    uint32_t autoDepthStencilFormat;
    uint32_t flags;
    uint32_t fullScreenRefreshRate;
    uint32_t presentationInterval;
};

struct HostCaps {
    uint32_t deviceType;
    uint32_t adapterOrdinal;
    uint32_t rasterCaps;
    uint32_t maxTextureWidth;
    uint32_t maxTextureHeight;
    uint32_t vertexShaderVersion; // 0xFFFE0300 style: low 16 bits major.minor
    uint32_t pixelShaderVersion;
    uint32_t numSimultaneousRTs;
    uint32_t masterAdapterOrdinal;
    uint32_t adapterOrdinalInGroup;
    uint32_t numberOfAdaptersInGroup;
};

struct HostAdapterIdentifier {
    char description[512];
    char deviceName[512];
    // The driver's version: product and version in the high word, sub-version
    // and build in the low one, 16 bits each.
    uint32_t driverVersionHigh;
    uint32_t driverVersionLow;
    uint8_t deviceIdentifier[16]; // stable for one vendor and renderer
};

struct HostDisplayMode {
    uint32_t width;
    uint32_t height;
    uint32_t refreshRate;
    uint32_t format;
};

struct HostViewport {
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

struct HostRasterStatus {
    bool inVBlank;
    uint32_t scanLine;
};

struct HostClearRect {
    int32_t x1, y1, x2, y2;
};

// A render target (the back buffer, a texture's target surface) or a readable
// view of a texture's first level.
struct HostSurface;

class HostDevice;

// A device texture. Its pixels are stored top row first, so texture
// coordinate v = 0 is the top row, as in Direct3D.
class HostTexture {
public:
    void AddRef();
    // Returns the remaining references; the texture goes at 0 (and is
    // unbound from every stage and target that still names it).
    uint32_t Release();
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    uint32_t GetLevelCount() const;
    uint32_t GetFormat() const;
    bool IsRenderTarget() const;
    // Copies a rectangle into a level. The bytes are in the format's memory
    // layout (A8R8G8B8: blue, green, red, alpha), pitch bytes between rows;
    // compressed formats take whole 4 × 4 blocks and pitch is ignored.
    int32_t Update(uint32_t level, int x, int y, int width, int height, const void* bytes, int pitch);
    // The render-target surface of a render target, else a readable view of
    // level 0 (made on first use). Owned by the texture.
    HostSurface* GetSurface();
    // The depth-stencil surface a render target was made with, or null.
    HostSurface* GetDepthStencil();

    struct Impl;
    Impl* impl;
};

// A device vertex buffer.
class HostVertexBuffer {
public:
    uint32_t Release();
    uint32_t GetLength() const;
    uint32_t GetUsage() const;
    // Maps [offset, offset + size) for writing (size 0: to the end). Discard
    // orphans the old contents; no-overwrite promises not to touch data in
    // use. Null when the range does not fit or the buffer is already locked.
    void* Lock(uint32_t offset, uint32_t size, uint32_t flags);
    int32_t Unlock();

    struct Impl;
    Impl* impl;
};

// A device index buffer of 16-bit (D3DFMT_INDEX16) or 32-bit indices.
class HostIndexBuffer {
public:
    uint32_t Release();
    uint32_t GetLength() const;
    uint32_t GetFormat() const;
    // As a vertex buffer's lock.
    void* Lock(uint32_t offset, uint32_t size, uint32_t flags);
    int32_t Unlock();

    struct Impl;
    Impl* impl;
};

// A vertex layout made from declaration elements.
class HostVertexDeclaration {
public:
    uint32_t Release();
    struct Impl;
    Impl* impl;
};

// Device shaders, made from compiled code (Host_CompileShader).
class HostVertexShader {
public:
    uint32_t Release();
    struct Impl;
    Impl* impl;
};
class HostPixelShader {
public:
    uint32_t Release();
    struct Impl;
    Impl* impl;
};

// The interface object: adapters (one per display) and device creation. It
// owns the OpenGL context, made on the window it is created for.
class HostDirect3D {
public:
    // Null when no OpenGL 3.3 core context can be made on the window.
    static HostDirect3D* Create(HostWindow* window, bool extended);
    void Release();
    bool IsExtended() const;

    uint32_t GetAdapterCount() const;
    int32_t GetDeviceCaps(uint32_t adapter, uint32_t deviceType, HostCaps* caps) const;
    int32_t GetAdapterIdentifier(uint32_t adapter, HostAdapterIdentifier* identifier) const;
    int32_t GetAdapterDisplayMode(uint32_t adapter, HostDisplayMode* mode) const;
    uint32_t GetAdapterModeCount(uint32_t adapter) const;
    int32_t EnumAdapterModes(uint32_t adapter, uint32_t mode, HostDisplayMode* out) const;
    // The adapter's monitor (the index for Host_GetMonitorInfo).
    int GetAdapterMonitor(uint32_t adapter) const;
    int32_t CheckDeviceMultiSampleType(uint32_t adapter, uint32_t deviceType, uint32_t format, bool windowed,
                                       uint32_t samples) const;
    int32_t CreateDevice(uint32_t adapter, uint32_t deviceType, HostWindow* focusWindow, uint32_t behaviour,
                         HostPresentParameters* parameters, HostDevice** device);

    struct Impl;
    Impl* impl;
};

class HostDevice {
public:
    void AddRef();
    // Returns the remaining references; the device goes at 0.
    uint32_t Release();

    int32_t TestCooperativeLevel();
    int32_t Reset(HostPresentParameters* parameters);
    int32_t BeginScene();
    int32_t EndScene();
    int32_t Present();
    int32_t GetRasterStatus(HostRasterStatus* status);
    int32_t GetDeviceCaps(HostCaps* caps);

    // Clears the listed rectangles (all of the viewport when count is 0) of
    // the render target, depth and stencil; colour is an ARGB word.
    int32_t Clear(uint32_t count, const HostClearRect* rects, uint32_t flags, uint32_t colour, float z,
                  uint32_t stencil);
    int32_t SetViewport(const HostViewport& viewport);
    int32_t GetViewport(HostViewport* viewport);
    int32_t SetTransform(uint32_t state, const float matrix[16]);
    int32_t GetTransform(uint32_t state, float matrix[16]);
    int32_t SetRenderState(uint32_t state, uint32_t value);
    int32_t GetRenderState(uint32_t state, uint32_t* value);

    // A layout of the fixed vertex bits; replaces the declaration.
    int32_t SetFVF(uint32_t fvf);
    // D3DERR_INVALIDCALL for an element of an unknown type or a list longer
    // than HOST_MAX_DECLARATION_ELEMENTS without its end.
    int32_t CreateVertexDeclaration(const HostVertexElement* elements, HostVertexDeclaration** declaration);
    // The layout of the draws that follow (null: back to the FVF).
    int32_t SetVertexDeclaration(HostVertexDeclaration* declaration);

    // Shaders: D3DERR_INVALIDCALL when the code is of the other stage or the
    // GLSL does not compile. Draws use a shader pair when both are set, else
    // the fixed-function pipeline.
    int32_t CreateVertexShader(const HostShaderCode& code, HostVertexShader** shader);
    int32_t CreatePixelShader(const HostShaderCode& code, HostPixelShader** shader);
    int32_t SetVertexShader(HostVertexShader* shader);
    int32_t SetPixelShader(HostPixelShader* shader);
    HostVertexShader* GetVertexShader();
    HostPixelShader* GetPixelShader();
    // Writes bytes into a stage's constant space; D3DERR_INVALIDCALL past its end.
    int32_t SetShaderConstants(HostShaderStage stage, uint32_t byteOffset, const void* bytes, uint32_t length);
    int32_t GetShaderConstants(HostShaderStage stage, uint32_t byteOffset, void* bytes, uint32_t length);

    // Fixed-function lights 0 to 7 and the material.
    int32_t SetLight(uint32_t index, const HostLight& light);
    int32_t GetLight(uint32_t index, HostLight* light);
    int32_t LightEnable(uint32_t index, bool enable);
    int32_t GetLightEnable(uint32_t index, bool* enable);
    int32_t SetMaterial(const HostMaterial& material);
    int32_t GetMaterial(HostMaterial* material);
    // Draws vertices of the current layout from user memory.
    int32_t DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
    // Draws vertices of the current layout from stream 0.
    int32_t DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount);
    int32_t CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                               HostVertexBuffer** buffer);
    // Stream 0 only: the buffer, its byte offset and the vertex stride.
    int32_t SetStreamSource(uint32_t stream, HostVertexBuffer* buffer, uint32_t offset, uint32_t stride);
    // Index buffers and indexed drawing: each index, plus baseVertexIndex,
    // names a vertex of stream 0; the draw reads primitiveCount primitives'
    // indices from startIndex on. minVertexIndex and numVertices bound the
    // vertices the indices reach (after the base is added).
    int32_t CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                              HostIndexBuffer** buffer);
    int32_t SetIndices(HostIndexBuffer* buffer);
    int32_t DrawIndexedPrimitive(uint32_t type, int32_t baseVertexIndex, uint32_t minVertexIndex,
                                 uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount);
    // Indexed drawing from user memory: indices of indexFormat, vertices of
    // the current layout (numVertices from minVertexIndex on are read).
    int32_t DrawIndexedPrimitiveUP(uint32_t type, uint32_t minVertexIndex, uint32_t numVertices,
                                   uint32_t primitiveCount, const void* indices, uint32_t indexFormat,
                                   const void* vertices, uint32_t stride);

    // Levels 0 means a full chain. Render targets get a depth-stencil surface
    // of the device's depth format.
    int32_t CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                          uint32_t pool, HostTexture** texture);
    // Stages 0 to 8; null unbinds.
    int32_t SetTexture(uint32_t stage, HostTexture* texture);
    HostTexture* GetTexture(uint32_t stage);
    int32_t SetSamplerState(uint32_t stage, uint32_t type, uint32_t value);
    int32_t GetSamplerState(uint32_t stage, uint32_t type, uint32_t* value);
    // Stage 0's colour and alpha operations and arguments.
    int32_t SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    int32_t GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value);

    HostSurface* GetBackBuffer();
    // Whether the back buffer is the window's own framebuffer (presenting
    // then copies nothing).
    bool BackBufferIsWindow() const;
    HostSurface* GetRenderTarget(uint32_t index);
    // Index 0 must name a surface and binds it alone with its own depth
    // buffer; indices 1 to 3 add colour targets beside it (null removes one).
    int32_t SetRenderTarget(uint32_t index, HostSurface* surface);
    // The depth-stencil surface in use: target 0's own. Setting one only
    // records it, since every target carries its own depth buffer.
    HostSurface* GetDepthStencilSurface();
    int32_t SetDepthStencilSurface(HostSurface* surface);
    // Copies a render-target texture of target 0's size onto target 0 texel
    // for texel, past the pixel pipeline, where drawing the texture over the
    // whole target in the current states would write its texels unchanged:
    // no shader pair, stage 0 modulating the texture by the vertex colour,
    // blending, alpha test, fog, lighting, depth and stencil tests off, every
    // channel written, the viewport the whole target. D3DERR_INVALIDCALL
    // otherwise (and for other formats or multisampled targets): the caller
    // then draws.
    int32_t CopyTextureToTarget(HostTexture* source);
    // Reads a rectangle of a render target as 32-bit ARGB pixels, rows top first.
    int32_t ReadSurfacePixels(HostSurface* surface, int x, int y, int width, int height, uint32_t* out);

    struct Impl;
    Impl* impl;
};

// Faults the device can be told to show, so that the runner's fallbacks and
// lost-device path can be exercised where OpenGL never fails that way.
struct HostDeviceFaults {
    bool noDesktopCompositor; // the scheduling service is missing
    bool refuseFlipEx;        // creation and reset refuse the flip-ex swap effect
    bool refuseD24S8;         // creation refuses a D24S8 depth buffer
    bool refuseAll;           // creation and reset fail
    int lostFrames;           // TestCooperativeLevel reports the device lost this many times,
    bool needsReset;          // ...then that it needs a reset, until a reset succeeds
    int maxSamples;           // above 0: the largest multisample count offered
    bool noWindowBackBuffer;  // the window's framebuffer cannot serve as the back buffer
};
extern HostDeviceFaults g_hostDeviceFaults;

// The desktop compositor's scheduling service (always there unless a fault says so).
bool Host_DesktopCompositorAvailable();
