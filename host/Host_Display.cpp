/*
 * Reads display settings through SDL and answers mode requests without switching any mode. BitsOf
 * and RateOf turn SDL's values into the units of settings and requests, and Matches compares
 * through them, so a display without a reported rate counts as 60 Hz on both sides.
 */
#include "Host_Display.h"

#include "Host_Window.h"

#include <SDL.h>

namespace {

// Counts storage bytes: 24-bit colour kept in 4 bytes gives 32, and a 2-byte format gives 16.
int32_t BitsOf(Uint32 format)
{
    return static_cast<int32_t>(SDL_BYTESPERPIXEL(format)) * 8;
}

// A display that does not report its rate runs at the usual 60 Hz.
int32_t RateOf(const SDL_DisplayMode& mode)
{
    return mode.refresh_rate > 0 ? mode.refresh_rate : 60;
}

bool Matches(const SDL_DisplayMode& mode, const HostDisplayRequest& request)
{
    return (request.width <= 0 || mode.w == request.width) && (request.height <= 0 || mode.h == request.height) &&
           (request.frequency <= 0 || RateOf(mode) == request.frequency) &&
           (request.bitsPerPixel <= 0 || BitsOf(mode.format) == request.bitsPerPixel);
}

} // namespace

bool Host_GetDisplaySettings(int display, HostDisplaySettings* settings)
{
    SDL_Rect bounds;
    SDL_DisplayMode mode;
    if (!Host_VideoInit() || display < 0 || display >= SDL_GetNumVideoDisplays() ||
        SDL_GetDisplayBounds(display, &bounds) != 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return false;
    *settings = HostDisplaySettings{bounds.x, bounds.y, bounds.w, bounds.h, BitsOf(mode.format), RateOf(mode), false};
    return true;
}

int Host_ChangeDisplaySettings(const HostDisplayRequest& request, bool testOnly)
{
    if (!Host_VideoInit())
        return DISP_CHANGE_FAILED;
    SDL_DisplayMode current;
    if (SDL_GetCurrentDisplayMode(0, &current) != 0)
        return DISP_CHANGE_FAILED;
    // Fields left out of the request keep their current value.
    HostDisplayRequest full{request.width > 0 ? request.width : current.w,
                            request.height > 0 ? request.height : current.h,
                            request.frequency > 0 ? request.frequency : RateOf(current),
                            request.bitsPerPixel > 0 ? request.bitsPerPixel : BitsOf(current.format)};
    // All four fields are normally set by now, so a match needs them all. With 1920 x 1080 in use,
    // asking only for width 1280 means 1280 x 1080, a bad mode unless the display lists it.
    bool offered = Matches(current, full);
    for (int i = 0, n = SDL_GetNumDisplayModes(0); i < n && !offered; ++i) {
        SDL_DisplayMode mode;
        offered = SDL_GetDisplayMode(0, i, &mode) == 0 && Matches(mode, full);
    }
    if (!offered)
        return DISP_CHANGE_BADMODE;
    if (testOnly || Matches(current, full))
        return DISP_CHANGE_SUCCESSFUL;
    return DISP_CHANGE_FAILED;
}

bool Host_GetDisplayDpi(float* x, float* y)
{
    // Asks only a video system that is already running and does not start one.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    float diagonal = 0;
    return SDL_GetDisplayDPI(0, &diagonal, x, y) == 0 && *x > 0 && *y > 0;
}
