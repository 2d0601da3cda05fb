// json_encode, json_decode, load_csv and zip_unzip.
#include "Base/Error.h"
#include "Function/Function_Arguments.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_File.h"
#include "Function/Function_Unzip.h"
#include "Support/Support_SaveArea.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Csv.h"
#include "Support/Support_Json.h"

#include <json-c/json.h>

#include <cstdio>
#include <string>

namespace {

// Moves data between text or files and the structures scripts hold by index: maps to and from
// JSON, CSV files into grids, and archives into folders. File names given by scripts go through
// the save area first, and only the resolved path is opened. The bodies index args without looking
// at argc, because the table at the end wraps each routine in a check of the argument count. The
// macro gives them all the built-in signature, with unused parameters allowed.
#define DATA_ROUTINE(name)                                                                                        \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// The text as a JSON string (quotes and control characters escaped).
std::string Quoted(const std::string& text)
{
    // The length is passed along, so a zero byte inside the text doesn't cut it short.
    json_object* string = json_object_new_string_len(text.data(), static_cast<int>(text.size()));
    // json-c keeps the returned characters inside the object, so they must be copied before the
    // object is released on the next line.
    std::string quoted = json_object_to_json_string_ext(string, JSON_C_TO_STRING_PLAIN);
    json_object_put(string);
    return quoted;
}

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    // For "  {} \n" the first kept character is at 2 and the last at 3, so 3 - 2 + 1 = 2
    // characters remain. Text made only of blanks has already returned empty.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

DATA_ROUTINE(json_encode)
{
    std::string text;
    Json_EncodeMap(GetArgInt32(args, 0), &text);
    ValueSetString(result, text.c_str());
}

DATA_ROUTINE(json_decode)
{
    std::string text;
    if (ValueKind(args[0]) == VALUE_STRING) {
        const char* given = GetArgString(args, 0);
        text = Trimmed(given != nullptr ? given : "");
    } else {
        char number[64];
        // A number is turned into text with two decimals, so 5 becomes 5.00 and then, having no
        // braces, the string value of "default".
        std::snprintf(number, sizeof number, "%.2f", GetArgReal(args, 0));
        text = number;
    }
    // A text that is not an object becomes the value of the key "default":
    // an array as it is, anything else as a string.
    if (text.empty() || text.front() != '{' || text.back() != '}') {
        // [1,2] becomes { "default" : [1,2] }, while hello is quoted and becomes { "default" :
        // "hello" }. Empty text is tested first, because front and back need at least one
        // character.
        const bool array = !text.empty() && text.front() == '[' && text.back() == ']';
        text = "{ \"default\" : " + (array ? text : Quoted(text)) + " }";
    }
    int32_t map = Json_DecodeInto(text.c_str(), -1);
    // A negative index means decoding failed. The second try puts the text between quotes, so
    // {oops} is offered as a string under "default".
    if (map < 0) map = Json_DecodeInto(("{ \"default\" : \"" + text + "\" }").c_str(), -1);
    ValueSetReal(result, map);
}

DATA_ROUTINE(load_csv)
{
    // Set before anything can fail, so each early return below answers -1.
    ValueSetReal(result, -1.0);
    if (ValueKind(args[0]) != VALUE_STRING)
        return Error_ReportRuntime("load_csv - parameter should be a filename", false);
    const std::string path = SaveArea_FindExisting(GetArgString(args, 0));
    int64_t length = 0;
    uint8_t* bytes = path.empty() ? nullptr : File_ReadWhole(path, &length);
    if (bytes == nullptr) return;
    CsvTable table;
    const bool parsed = Csv_Parse(std::string(reinterpret_cast<char*>(bytes), size_t(length)), &table);
    // The parser was given its own copy of the bytes. Freeing here, ahead of the checks, covers
    // every later return.
    MemoryManager::Free(bytes);
    // Grid sizes are 32-bit signed, so larger counts must be refused before the casts below.
    if (!parsed || table.width > 0x7FFFFFFF || table.rows.size() > 0x7FFFFFFF) return;
    const int32_t grid = DsGrid_Create(int32_t(table.width), int32_t(table.rows.size()));
    if (grid < 0) return;
    for (size_t row = 0; row < table.rows.size(); ++row) {
        // An empty line leaves its row as the grid made it.
        if (table.rows[row].size() == 1 && table.rows[row][0].empty()) continue;
        // A short row leaves its remaining cells as the grid made them. Cells are stored as
        // strings, even when they look like numbers.
        for (size_t column = 0; column < table.rows[row].size() && column < table.width; ++column) {
            RValue cell;
            ValueMakeString(cell, table.rows[row][column].c_str());
            DsGrid_Set(grid, int32_t(column), int32_t(row), cell);
            // The grid holds its own copy, so the local string is released on each round.
            ValueFree(cell);
        }
    }
    ValueSetReal(result, grid);
}

DATA_ROUTINE(zip_unzip)
{
    const char* archiveName = GetArgString(args, 0);
    std::string archive = SaveArea_FindExisting(archiveName);
    // When no existing file is found, the plain resolved name is used, so the unzip command still
    // gets a path to try.
    if (archive.empty()) archive = SaveArea_ResolveName(archiveName);
    const std::string folder = SaveArea_ResolveName(GetArgString(args, 1));
    ValueSetReal(result, archive.empty() || folder.empty() ? 0 : Command_Unzip(archive.c_str(), folder.c_str(), nullptr, 0, 0));
}

// The number is how many arguments the routine reads, and must rise if a body starts to use a
// further one.
template <TRoutine routine, int reads>
constexpr TRoutine Checked = Builtin_ReadsAtLeast<routine, reads>;

const BuiltinTableEntry kDataBuiltins[] = {
    {"json_encode", Checked<json_encode, 1>, 1, false},
    {"json_decode", Checked<json_decode, 1>, 1, false},
    {"zip_unzip", Checked<zip_unzip, 2>, 2, false},
    {"load_csv", Checked<load_csv, 1>, 1, true},
};

#undef DATA_ROUTINE

} // namespace

void DataFiles_RegisterBuiltins()
{
    Builtin_RegisterTable(kDataBuiltins);
}
