// Linked OpenGL programs kept between runs, in the user's cache folder, as
// the driver's own binaries: a program linked once before is loaded instead
// of compiled. Compiling the first program of a process also starts the
// driver's GLSL compiler, the largest single cost before the first frame.
// Records are matched by their exact stage sources and the whole file by
// the driver that wrote it; anything else is compiled as usual.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>

// What the cache did since it was opened.
struct HostProgramCacheCounts {
    uint32_t loaded = 0; // programs made from a stored binary
    uint32_t stored = 0; // programs whose binary was kept
};

// Reads the cache file ("loomwright/gl-programs" in the user's cache folder)
// for the current context's driver. A missing, damaged or foreign file
// leaves the cache empty; the next store replaces it.
void HostProgramCache_Open();
// A program linked from the binary stored for these stage sources, with the
// current context; 0 when none is stored or the driver refuses it.
GLuint HostProgramCache_Load(const std::string& vertexSource, const std::string& fragmentSource);
// Keeps the binary of a program linked from these sources, in memory and in
// the file (written whole through a temporary file).
void HostProgramCache_Store(const std::string& vertexSource, const std::string& fragmentSource, GLuint program);
const HostProgramCacheCounts& HostProgramCache_Counts();
// The file the cache reads and writes.
const std::string& HostProgramCache_Path();
