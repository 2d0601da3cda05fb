// One fuzz input through each lenient text reader: the INI parser (then its
// writer), the JSON decoder (then the encoder of what it made) and the CSV
// reader. Shared by the libFuzzer targets and the test that runs them over
// mutated seeds in every suite run.
#pragma once

#include "IO/IO_IniFile.h"
#include "Support/Support_Csv.h"
#include "Support/Support_DsPool.h"
#include "Support/Support_Json.h"

#include <cstdint>
#include <string>

namespace FuzzText {

inline void Ini(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.OpenFromString(text.c_str());
    ini.Write();
}

inline void Json(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int32_t map = Json_DecodeInto(text.c_str(), -1);
    std::string encoded;
    if (map >= 0) Json_EncodeMap(map, &encoded);
    Ds_Shutdown();
}

inline void Csv(const uint8_t* data, size_t size)
{
    CsvTable table;
    Csv_Parse(std::string(reinterpret_cast<const char*>(data), size), &table);
}

} // namespace FuzzText
