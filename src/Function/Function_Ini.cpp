// The ini_* built-ins over the one open INI file.
#include "Base/Error.h"
#include "Function/Function_Arguments.h"
#include "Function/Function_File.h"
#include "IO/IO_IniFile.h"
#include "Support/Support_Number.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Gives each routine the signature the table expects; the attributes silence warnings about
// parameters a routine does not use.
#define INI_ROUTINE(name)                                                                                         \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// The one piece of state the routines share: a null pointer means that no INI file is open.
struct IniState {
    std::unique_ptr<IniFile> open;
};
IniState g_ini;

// The open INI file, else the report.
IniFile* OpenIni(const char* message = "Trying to read from undefined INI file")
{
    // The report does not replace the null result, so each caller still has to test the pointer
    // before using it.
    if (g_ini.open == nullptr) Error_ReportRuntime(message, false);
    return g_ini.open.get();
}

// Closes the open INI file (written back when modified); its whole text.
std::string CloseIni()
{
    if (g_ini.open == nullptr) return {};
    // The text has to be taken before the reset, which destroys the file object.
    std::string text = g_ini.open->Write();
    g_ini.open.reset();
    return text;
}

// A null argument becomes empty text, since a std::string cannot be built from null.
std::string Text(RValue* args, int i)
{
    const char* text = GetArgString(args, i);
    return text != nullptr ? text : "";
}

INI_ROUTINE(ini_open)
{
    // Tested before closing, so a name that is not a string leaves the current file open.
    if (ValueKind(args[0]) != VALUE_STRING) return;
    // Closing first writes pending changes, so opening the same file again reads them back.
    CloseIni();
    g_ini.open = std::make_unique<IniFile>();
    g_ini.open->Open(GetArgString(args, 0), false);
}

INI_ROUTINE(ini_open_from_string)
{
    // Here the old file is closed whatever the argument is; one that is not a string opens an
    // empty INI.
    CloseIni();
    g_ini.open = std::make_unique<IniFile>();
    g_ini.open->OpenFromString(ValueKind(args[0]) == VALUE_STRING ? GetArgString(args, 0) : "");
}

INI_ROUTINE(ini_close)
{
    // With nothing open the result is empty text and nothing is reported.
    ValueSetString(result, CloseIni().c_str());
}

INI_ROUTINE(ini_read_string)
{
    IniFile* ini = OpenIni();
    if (ini == nullptr) return;
    if (const IniKey* key = ini->FindKey(Text(args, 0), Text(args, 1))) {
        ValueSetString(result, key->value.c_str());
        return;
    }
    // The key is missing, so the default is returned as text; a number given as the default is
    // converted too.
    ValueTextBuffer text;
    ValueTextBuffer_Init(text, 32);
    ValueToText(args[2], text);
    ValueSetString(result, text.text);
    ValueTextBuffer_Free(text);
}

INI_ROUTINE(ini_read_real)
{
    IniFile* ini = OpenIni();
    const IniKey* key = ini != nullptr ? ini->FindKey(Text(args, 0), Text(args, 1)) : nullptr;
    // Covers both a missing key and no open file: after the report the default is still returned,
    // where ini_read_string leaves its result unset.
    if (key == nullptr) {
        ValueSetReal(result, GetArgReal(args, 2));
        return;
    }
    // Leading blanks are skipped by hand before the number is read. The consumed length is not
    // looked at, so text after the number, as in "12.5 px", raises no error.
    const char* value = key->value.c_str();
    while (*value == ' ' || *value == '\t') ++value;
    size_t consumed = 0;
    ValueSetReal(result, Number_ReadDecimal(value, std::strlen(value), &consumed));
}

INI_ROUTINE(ini_write_string)
{
    // A value that is not a string is stored as empty text; numbers go through ini_write_real.
    if (IniFile* ini = OpenIni())
        ini->WriteString(GetArgString(args, 0), GetArgString(args, 1),
                         ValueKind(args[2]) == VALUE_STRING ? GetArgString(args, 2) : "");
}

INI_ROUTINE(ini_write_real)
{
    IniFile* ini = OpenIni();
    if (ini == nullptr) return;
    // "%f" writes the largest double with 309 digits before the point, so with sign, point, six
    // decimals and closing zero it needs 318 chars. Six decimals are all that is kept: 2.5 becomes
    // "2.500000" and 0.0000001 becomes "0.000000".
    char text[400];
    std::snprintf(text, sizeof text, "%f", GetArgReal(args, 2));
    ini->WriteString(GetArgString(args, 0), GetArgString(args, 1), text);
}

INI_ROUTINE(ini_key_exists)
{
    if (IniFile* ini = OpenIni()) ValueSetReal(result, ini->FindKey(Text(args, 0), Text(args, 1)) != nullptr ? 1 : 0);
}

INI_ROUTINE(ini_section_exists)
{
    if (IniFile* ini = OpenIni()) ValueSetReal(result, ini->FindSection(Text(args, 0)) != nullptr ? 1 : 0);
}

INI_ROUTINE(ini_key_delete)
{
    // Passes its own message because it changes the file; the read message is the default.
    if (IniFile* ini = OpenIni("Trying to change undefined INI file")) ini->DeleteKey(Text(args, 0), Text(args, 1));
}

INI_ROUTINE(ini_section_delete)
{
    if (IniFile* ini = OpenIni("Trying to change undefined INI file")) ini->DeleteSection(Text(args, 0));
}

template <TRoutine routine, int reads>
constexpr TRoutine Checked = Builtin_ReadsAtLeast<routine, reads>;

// The number given to `Checked` is the count of arguments the routine reads. ini_close reads none
// and is entered directly.
const BuiltinTableEntry kIniBuiltins[] = {
    {"ini_open_from_string", Checked<ini_open_from_string, 1>, 1, false},
    {"ini_open", Checked<ini_open, 1>, 1, false},
    {"ini_close", ini_close, 0, false},
    {"ini_read_string", Checked<ini_read_string, 3>, 3, false},
    {"ini_read_real", Checked<ini_read_real, 3>, 3, false},
    {"ini_write_string", Checked<ini_write_string, 3>, 3, false},
    {"ini_write_real", Checked<ini_write_real, 3>, 3, false},
    {"ini_key_exists", Checked<ini_key_exists, 2>, 2, false},
    {"ini_section_exists", Checked<ini_section_exists, 1>, 1, false},
    {"ini_key_delete", Checked<ini_key_delete, 2>, 2, false},
    {"ini_section_delete", Checked<ini_section_delete, 1>, 1, false},
};

#undef INI_ROUTINE

} // namespace

void Ini_RegisterBuiltins()
{
    Builtin_RegisterTable(kIniBuiltins);
}

void Ini_Shutdown()
{
    // Writes back changes of a file the script never closed; the returned text is dropped.
    CloseIni();
}
