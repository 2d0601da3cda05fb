// Shared between the graphics device's files.
#pragma once

#include "Host_Device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <string>

struct HostSurface {
    int width = 0;
    int height = 0;
    int samples = 0;
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depthStencil = 0;
    bool hasStencil = false;
    // Single-sampled copy of a multisampled target, for presenting and reading.
    GLuint resolveFramebuffer = 0;
    GLuint resolveColour = 0;
};

struct HostDirect3D::Impl {
    HostWindow* window = nullptr;
    SDL_GLContext context = nullptr;
    bool extended = false;
    std::string renderer;
    int maxSamples = 0;
    int maxTextureSize = 0;
    int maxDrawBuffers = 1;
    HostDevice* device = nullptr;
};

struct HostDrawResources {
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLuint vertexBuffer = 0;
    GLint worldViewProjection = -1;
    GLint pixelOffset = -1;
    GLint alphaFunction = -1;
    GLint alphaReference = -1;
};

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
    uint32_t fvf = 0;
    HostDrawResources draw;
};

// Back buffers and render targets.
bool HostSurface_Create(HostSurface* surface, int width, int height, int samples, uint32_t depthFormat);
void HostSurface_Destroy(HostSurface* surface);
// The framebuffer to read a surface's pixels from (resolving samples first).
GLuint HostSurface_ReadFramebuffer(HostSurface* surface);

// Device state.
void HostDevice_ApplyRenderState(HostDevice::Impl* device, uint32_t state);
void HostDevice_ResetState(HostDevice::Impl* device);

// Drawing resources (made with the device, released with it).
bool HostDraw_Create(HostDrawResources* draw);
void HostDraw_Destroy(HostDrawResources* draw);

// The device's creation on an interface (Host_Direct3D.cpp calls it).
int32_t HostDevice_Create(HostDirect3D* direct3d, HostWindow* window, HostPresentParameters* parameters,
                          HostDevice** out);
// Checks presentation parameters against the faults and the context.
int32_t HostDevice_CheckParameters(const HostDirect3D::Impl* direct3d, const HostPresentParameters& parameters);
