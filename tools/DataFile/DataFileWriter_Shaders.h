// The "SHDR" chunk: each shader's name, type, eight source texts (the fifth
// and sixth the vertex and fragment texts the runner compiles), attribute
// names and, in the extended form, the precompiled blobs.
#pragma once

#include "DataFile/DataFileWriter.h"

#include <string>
#include <vector>

namespace DataFile {

struct ShaderSpec {
    bool present = true; // false leaves the index empty
    std::string name;
    int32_t type = 1;
    std::string texts[8]; // an empty text is written as "no text"
    std::vector<std::string> attributes;
    // The extended form (bit 31 of the type) with its version and blobs.
    bool extended = false;
    uint32_t version = 2;
    std::vector<std::vector<uint8_t>> blobs; // up to 6
};

// Sets the vertex and fragment texts of a spec.
inline ShaderSpec HlslShader(const std::string& name, const std::string& vertex, const std::string& fragment)
{
    ShaderSpec s;
    s.name = name;
    s.texts[4] = vertex;
    s.texts[5] = fragment;
    return s;
}

void Shdr(Writer& writer, const std::vector<ShaderSpec>& shaders);

} // namespace DataFile
