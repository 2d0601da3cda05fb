/*
 * Answers questions about the system by reshaping what the host layer reports. A locale name is
 * split into language and territory; the language goes through an identifier and back to a code,
 * so that several spellings end in one table code. The kernel version is packed into one number.
 * The adapter map joins the names already held in g_adapters with driver details asked from the
 * device. Apart from that map, the functions return plain values and keep nothing between calls.
 */
#include "PlatformServices/PlatformServices_System.h"

#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Display.h"
#include "Host_Device.h"
#include "Host_System.h"
#include "Support/Support_DsPool.h"

#include <cctype>
#include <cstdio>

namespace {

struct LanguageRow {
    uint16_t identifier; // the primary language identifier
    const char* code;
};

// The language table in its order; the search takes the first match, so of
// two rows with one identifier the first answers.
const LanguageRow kLanguageCodeTable[] = {
    {0x36, "af"}, {0x1c, "sq"}, {0x84, "gsw"}, {0x5e, "am"}, {0x01, "ar"}, {0x2b, "hy"}, {0x4d, "as"}, {0x2c, "az"},
    {0x6d, "ba"}, {0x2d, "eu"}, {0x23, "be"}, {0x45, "bn"}, {0x7e, "br"}, {0x02, "bg"}, {0x92, "ku"}, {0x5c, "chr"},
    {0x03, "ca"}, {0x04, "zh"}, {0x83, "co"}, {0x1a, "hr"}, {0x05, "cs"}, {0x06, "da"}, {0x8c, "prs"}, {0x65, "dv"},
    {0x13, "nl"}, {0x09, "en"}, {0x25, "et"}, {0x38, "fo"}, {0x64, "fil"}, {0x0b, "fi"}, {0x0c, "fr"}, {0x62, "fy"},
    {0x56, "gl"}, {0x37, "ka"}, {0x07, "de"}, {0x08, "el"}, {0x6f, "kl"}, {0x47, "gu"}, {0x68, "ha"}, {0x75, "haw"},
    {0x0d, "he"}, {0x39, "hi"}, {0x0e, "hu"}, {0x0f, "is"}, {0x70, "ig"}, {0x21, "id"}, {0x5d, "iu"}, {0x3c, "ga"},
    {0x34, "xh"}, {0x35, "zu"}, {0x10, "it"}, {0x11, "ja"}, {0x4b, "kn"}, {0x3f, "kk"}, {0x53, "kh"}, {0x86, "qut"},
    {0x87, "rw"}, {0x57, "kok"}, {0x12, "ko"}, {0x40, "ky"}, {0x54, "lo"}, {0x26, "lv"}, {0x27, "lt"},
    {0x2e, "dsb"}, {0x6e, "lb"}, {0x2f, "mk"}, {0x3e, "ms"}, {0x4c, "ml"}, {0x3a, "mt"}, {0x81, "mi"},
    {0x7a, "arn"}, {0x4e, "mr"}, {0x7c, "moh"}, {0x50, "mn"}, {0x61, "ne"}, {0x14, "no"}, {0x82, "oc"},
    {0x48, "or"}, {0x63, "ps"}, {0x15, "pl"}, {0x16, "pt"}, {0x67, "ff"}, {0x46, "pa"}, {0x6b, "quz"}, {0x18, "ro"},
    {0x17, "rm"}, {0x19, "ru"}, {0x85, "sah"}, {0x3b, "smn"}, {0x4f, "sa"}, {0x6c, "nso"}, {0x32, "tn"},
    {0x5b, "si"}, {0x1b, "sk"}, {0x24, "sl"}, {0x0a, "es"}, {0x41, "sw"}, {0x1d, "sv"}, {0x5a, "syr"}, {0x28, "tg"},
    {0x5f, "tzm"}, {0x49, "ta"}, {0x44, "tt"}, {0x4a, "te"}, {0x1e, "th"}, {0x51, "bo"}, {0x73, "ti"}, {0x1f, "tr"},
    {0x42, "tk"}, {0x22, "uk"}, {0x2e, "hsb"}, {0x20, "ur"}, {0x80, "ug"}, {0x43, "uz"}, {0x03, "ca"}, {0x2a, "vi"},
    {0x52, "cy"}, {0x88, "wo"}, {0x78, "ii"}, {0x6a, "yo"},
};

// Languages whose locale code is not the table's spelling, with the
// identifier the table knows them by.
const LanguageRow kLocaleAliases[] = {
    {0x53, "km"}, {0x14, "nb"}, {0x14, "nn"}, {0x1a, "sr"}, {0x1a, "bs"},
    {0x92, "ckb"}, {0x86, "quc"}, {0x64, "tl"}, {0x3b, "se"},
};

// The aliases are searched first, then the table itself. The result -1 matches no row, because a
// row's identifier is an unsigned 16-bit number; OS_LanguageOf then falls through to "--".
int IdentifierOf(const std::string& language)
{
    for (const LanguageRow& row : kLocaleAliases)
        if (language == row.code) return row.identifier;
    for (const LanguageRow& row : kLanguageCodeTable)
        if (language == row.code) return row.identifier;
    return -1;
}

// Adds the key printed from the pattern with the adapter's number: the text
// when not null, else the real.
void AddEntry(int32_t map, const char* pattern, int adapter, double real, const char* text)
{
    // The pattern must hold exactly one %d: adapter 1 with "video_adapter_%d_name" gives
    // "video_adapter_1_name". A longer key would be cut to the buffer.
    char key[255];
    std::snprintf(key, sizeof key, pattern, adapter);
    if (CDS_Map* m = DsMap_Get(map)) m->AddPair(key, real, text);
}

} // namespace

// "sr_Latn_RS.UTF-8" is first cut to "sr_Latn_RS"; the leading letters give "sr", "Latn" is passed
// over for its four characters, and "RS" becomes the territory.
LocaleFields Locale_Split(const std::string& name)
{
    LocaleFields fields;
    // The last test is for a prefix, so "C.UTF-8" also names no language.
    if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return fields;
    // Without a dot or an at sign the search gives npos, and substr then takes the whole name.
    const std::string base = name.substr(0, name.find_first_of(".@"));
    size_t at = 0;
    while (at < base.size() && std::isalpha(static_cast<unsigned char>(base[at]))) ++at;
    // The cast to unsigned char is needed because the character functions are undefined for
    // negative values, which bytes above 127 can be.
    for (size_t i = 0; i < at; ++i) fields.language += char(std::tolower(static_cast<unsigned char>(base[i])));
    // The fields after the language: a four-letter script, then the territory.
    size_t start = at;
    // Only an underscore opens a field: "en-US" gives the language "en" and no territory.
    while (start < base.size() && base[start] == '_') {
        const size_t end = base.find('_', start + 1);
        const std::string field = base.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        // If several fields are not four characters long, the last one stays as the territory.
        if (field.size() != 4) fields.territory = field;
        if (end == std::string::npos) break;
        start = end;
    }
    return fields;
}

// For "nb_NO.UTF-8" the alias "nb" gives 0x14, and the first table row with 0x14 answers "no". An
// empty language is caught before the lookup, so it gives "en" and not "--".
std::string OS_LanguageOf(const std::string& localeName)
{
    const LocaleFields fields = Locale_Split(localeName);
    if (fields.language.empty()) return "en";
    const int identifier = IdentifierOf(fields.language);
    for (const LanguageRow& row : kLanguageCodeTable)
        if (row.identifier == identifier) return row.code;
    return "--";
}

std::string OS_GetLanguage()
{
    return OS_LanguageOf(Host_UserLocaleName());
}

std::string OS_GetRegion()
{
    return Locale_Split(Host_UserLocaleName()).territory;
}

double OS_GetVersion()
{
    unsigned major = 0, minor = 0;
    if (!Host_KernelVersion(&major, &minor)) return -1;
    // Version 6.5 gives 6 × 65536 + 5 = 393221. A caller gets the major part back by dividing by
    // 65536, after ruling out -1.
    return double(major) * 65536.0 + double(minor);
}

bool OS_IsNetworkConnected()
{
    return Host_IsNetworkConnected();
}

// Builds a new map on every call, and nothing here destroys it. Keys are numbered by the adapter's
// position in g_adapters, which is also the number used to ask the device.
int32_t OS_GetInfoMap()
{
    const int32_t map = CreateDsMap({});
    const HostDirect3D* direct3d = g_deviceState.direct3d;
    for (int i = 0; i < int(g_adapters.size()); ++i) {
        AddEntry(map, "video_adapter_%d_name", i, 0, g_adapters[size_t(i)].description);
        AddEntry(map, "video_adapter_%d_device_name", i, 0, g_adapters[size_t(i)].deviceName);
        HostAdapterIdentifier id{};
        // Without a device, or when the query fails, the adapter keeps its two name keys and the
        // other three are left out.
        if (direct3d == nullptr || direct3d->GetAdapterIdentifier(uint32_t(i), &id) != D3D_OK) continue;
        // Read as signed, so a high word of 0xFFFFFFFF is stored as -1.
        AddEntry(map, "video_adapter_%d_driver_version_high", i, double(int32_t(id.driverVersionHigh)), nullptr);
        AddEntry(map, "video_adapter_%d_driver_version_low", i, double(id.driverVersionLow), nullptr);
        const uint8_t* g = id.deviceIdentifier;
        char guid[64];
        // The first three groups are little-endian numbers in memory, so their bytes are printed
        // in reverse: 33 22 11 00 appears as 00112233. The last eight bytes keep their order. The
        // text has 38 characters and fits the buffer.
        std::snprintf(guid, sizeof guid, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3],
                      g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
        AddEntry(map, "video_adapter_%d_device_identifier", i, 0, guid);
    }
    return map;
}
