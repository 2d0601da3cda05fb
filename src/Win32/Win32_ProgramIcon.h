// The program's icon: the images of its icon group, drawn at build time into
// a source that only that program links (loomwright-runner's mark from
// tools/BuiltInImages, the game's from its asset build). The program
// registers them as the window's icon resource before the runner starts.
#pragma once

#include "IO/IO_Window.h"
#include "Host_Window.h"

struct ProgramIcon {
    const HostIconImage* images;
    int count;
};
extern const ProgramIcon g_programIcon;

inline void Win32_RegisterProgramIcon()
{
    for (int i = 0; i < g_programIcon.count; ++i) {
        const HostIconImage& image = g_programIcon.images[i];
        Host_RegisterIconImage(WINDOW_ICON_RESOURCE, image.argb, image.side, image.side);
    }
}
