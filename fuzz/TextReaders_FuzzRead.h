// One fuzz input through each lenient text reader: the INI parser (then its
// writer), the JSON decoder (then the encoder of what it made), the CSV
// reader and the data structures' text readers (then their writers). Shared by the libFuzzer targets and the test that runs them over
// mutated seeds in every suite run.
#pragma once

#include "IO/IO_IniFile.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Csv.h"
#include "Support/Support_DsGrid.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsMap.h"
#include "Support/Support_DsPool.h"
#include "Support/Support_DsPriority.h"
#include "Support/Support_DsQueue.h"
#include "Support/Support_DsStack.h"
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

// The structures ds_*_read fills, in the order of DsText's first byte.
enum DsTextKind : uint8_t { DS_TEXT_MAP_KIND, DS_TEXT_LIST_KIND, DS_TEXT_GRID_KIND, DS_TEXT_QUEUE_KIND,
                            DS_TEXT_STACK_KIND, DS_TEXT_PRIORITY_KIND, DS_TEXT_KINDS };
constexpr uint8_t DS_TEXT_LEGACY_BIT = 8;

// The text read into a new structure as its ds_*_read routine reads it, then
// written back as ds_*_write writes it. The first byte picks the structure
// (its low three bits modulo DS_TEXT_KINDS) and, with DS_TEXT_LEGACY_BIT,
// the legacy form; the rest is the text (a script string: up to its first
// zero).
template <class Structure>
inline void ReadAndWrite(Structure& structure, const std::string& text, bool legacy)
{
    structure.ReadText(text.c_str(), legacy);
    MemoryManager::Free(structure.WriteText());
}

inline void DsText(const uint8_t* data, size_t size)
{
    if (size == 0) return;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool legacy = (data[0] & DS_TEXT_LEGACY_BIT) != 0;
    switch ((data[0] & 7) % DS_TEXT_KINDS) {
    case DS_TEXT_MAP_KIND: { CDS_Map s; ReadAndWrite(s, text, legacy); break; }
    case DS_TEXT_LIST_KIND: { CDS_List s; ReadAndWrite(s, text, legacy); break; }
    case DS_TEXT_GRID_KIND: { CDS_Grid s(1, 1); ReadAndWrite(s, text, legacy); break; }
    case DS_TEXT_QUEUE_KIND: { CDS_Queue s; ReadAndWrite(s, text, legacy); break; }
    case DS_TEXT_STACK_KIND: { CDS_Stack s; ReadAndWrite(s, text, legacy); break; }
    default: { CDS_Priority s; ReadAndWrite(s, text, legacy); break; }
    }
    Ds_Shutdown();
}

} // namespace FuzzText
