// One fuzz input as each file the engine reads from the save area or the
// game folder: a zip archive through the unzip built-in (then its output
// removed), a file through buffer_load (then read back datum by datum, as a
// script reads it), a map file through ds_map_secure_load (the input is the
// body after this machine's header), an input recording played back step by
// step, and the high-score file. Shared by the libFuzzer targets and the
// tests that run them over mutated seeds.
#pragma once

#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Function.h"
#include "Function/Function_Buffer.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_File.h"
#include "FuzzSupport.h"
#include "IO/IO_Record.h"
#include "Platform/MemoryManager.h"
#include "Platform/Platform_Environment.h"
#include "Run/Run_Score.h"
#include "Support/Support_DsPool.h"
#include "Support/Support_SecureMap.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace FuzzFiles {

// Calls the built-in of that name (registering the groups once), headless;
// its result as a number (-1 for none).
inline double Call(const char* name, std::vector<RValue> args)
{
    static const bool registered = [] {
        Buffer_RegisterBuiltins();
        DS_RegisterBuiltins();
        DataFiles_RegisterBuiltins();
        return true;
    }();
    (void)registered;
    FuzzSupport::StartHeadless();
    int id = -1;
    RValue result{};
    double number = -1;
    if (Builtin_Find(name, &id)) {
        Builtin_Call(id, result, nullptr, nullptr, int(args.size()), args.data());
        if (ValueIsNumber(result)) number = ValueToReal(result);
    }
    ValueFree(result);
    for (RValue& arg : args) ValueFree(arg);
    return number;
}

inline RValue Text(const char* text)
{
    RValue value{};
    ValueMakeString(value, text);
    return value;
}

inline RValue Number(double number)
{
    RValue value{};
    ValueMakeReal(value, number);
    return value;
}

inline void Zip(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet quiet;
    FuzzSupport::WriteFile("fuzz.zip", data, size);
    Call("zip_unzip", {Text("fuzz.zip"), Text("unzipped")});
    std::error_code ignored;
    std::filesystem::remove_all(FuzzSupport::Folder() + "unzipped", ignored);
}

inline void BufferLoad(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet quiet;
    FuzzSupport::WriteFile("fuzz.bin", data, size);
    const double buffer = Call("buffer_load", {Text("fuzz.bin")});
    if (buffer < 0) return;
    // Each datum's type is taken from the bytes themselves, so every type
    // meets every place in the file.
    for (size_t n = 0; n < size + 1 && n < 4096; ++n) {
        const double type = 1 + (n < size ? data[n] % BUFFER_TEXT : 0);
        RValue value{};
        IBuffer* loaded = Buffer_ByIndex(int32_t(buffer));
        if (loaded == nullptr || loaded->Read(int32_t(type), &value) != BUFFER_OK) {
            ValueFree(value);
            break;
        }
        ValueFree(value);
    }
    Call("buffer_delete", {Number(buffer)});
}

inline void SecureMap(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet quiet;
    char* machine = Machine_GetId();
    std::string file = SecureMap_MakeHeader(machine);
    MemoryManager::Free(machine);
    file.append(reinterpret_cast<const char*>(data), size);
    FuzzSupport::WriteFile("fuzz.map", reinterpret_cast<const uint8_t*>(file.data()), file.size());
    Call("ds_map_secure_load", {Text("fuzz.map")});
    Ds_Shutdown();
}

inline void Playback(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet quiet;
    const std::string path = FuzzSupport::WriteFile("fuzz.rec", data, size);
    Input_OpenRecordFile(path.c_str(), true);
    for (size_t step = 0; step <= size / INPUT_RECORD_FRAME_SIZE; ++step) Input_ReadRecordedStep();
    Input_CloseRecordFile();
}

inline void HighScore(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet quiet;
    HighScore_Load(FuzzSupport::WriteFile("hiscore.dat", data, size));
    HighScore_Clear();
}

} // namespace FuzzFiles
