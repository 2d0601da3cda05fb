// The "EXTN" chunk: extension packages, their files (a native library or
// script-implemented functions) and the files' functions.
#pragma once

#include "DataFile/DataFileWriter.h"

#include <string>
#include <vector>

namespace DataFile {

struct ExtensionFunctionSpec {
    bool present = true; // false writes a reference of 0
    std::string name, externalName;
    int32_t id = 0;
    int32_t convention = 12; // the C convention
    int32_t resultKind = 2;  // 1 string, 2 real
    std::vector<int32_t> argumentKinds;
};

struct ExtensionFileSpec {
    bool present = true;
    std::string fileName, finalName, initName; // "" writes no text
    int32_t kind = 1; // 1 native library, 4 the game's scripts
    std::vector<ExtensionFunctionSpec> functions;
};

struct ExtensionPackageSpec {
    bool present = true;
    std::string name, secondText, thirdText;
    std::vector<ExtensionFileSpec> files;
};

void Extn(Writer& writer, const std::vector<ExtensionPackageSpec>& packages);

} // namespace DataFile
