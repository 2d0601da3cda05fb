/*
 * Extracts a zip archive into a folder through libzip, which is bound at run time into one shared
 * table of function pointers. Command_Unzip loads that table, opens the archive read-only and
 * walks the entries by index. Each entry is checked for size and name, read whole into memory and
 * then written below the destination. The table must be bound before anything calls through it. An
 * entry that is skipped or fails does not stop the rest.
 */
#include "Function/Function_Unzip.h"

#include "Platform/Console.h"
#include "Host_Folders.h"
#include "Host_SharedLibrary.h"
#include "Support/Support_SaveArea.h"

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// libzip (and the compression and crypto libraries it needs) is opened on
// the first unzip rather than at program start.
struct ZipLibrary {
    decltype(&zip_close) close;
    decltype(&zip_fclose) fclose;
    decltype(&zip_fopen_index) fopen_index;
    decltype(&zip_fread) fread;
    decltype(&zip_get_name) get_name;
    decltype(&zip_get_num_entries) get_num_entries;
    decltype(&zip_open) open;
    decltype(&zip_stat_index) stat_index;
    decltype(&zip_stat_init) stat_init;
};
ZipLibrary libzip;

// Binds the table; false when the library or a function is missing.
bool LoadZip()
{
    // Static, so the library object outlives the call and the bound pointers stay usable for later
    // archives.
    static HostSharedLibrary library("libzip.so.4");
    return library.Open([](HostSymbolBinder& bind) {
        bind(libzip.close, "zip_close");
        bind(libzip.fclose, "zip_fclose");
        bind(libzip.fopen_index, "zip_fopen_index");
        bind(libzip.fread, "zip_fread");
        bind(libzip.get_name, "zip_get_name");
        bind(libzip.get_num_entries, "zip_get_num_entries");
        bind(libzip.open, "zip_open");
        bind(libzip.stat_index, "zip_stat_index");
        bind(libzip.stat_init, "zip_stat_init");
    });
}

// Writes an entry's bytes below the destination; a path that a symbolic link
// would lead out of the destination is not written.
bool WriteWholeFile(const std::string& path, const std::string& destination, const std::vector<uint8_t>& bytes)
{
    // The name was already checked as text, but only a look at the real folders can show a
    // symbolic link that leads elsewhere.
    if (!Host_StaysInside(path, destination)) return false;
    File_CreateParentDirectories(path);
    return File_WriteWhole(path, bytes.data(), static_cast<int64_t>(bytes.size()));
}

// Reads the entry until all its bytes are in or a read gives nothing.
void ReadEntry(zip_file_t* entry, std::vector<uint8_t>& bytes)
{
    size_t have = 0;
    while (have < bytes.size()) {
        const size_t asked = bytes.size() - have;
        const zip_int64_t got = libzip.fread(entry, bytes.data() + have, asked);
        if (got < static_cast<zip_int64_t>(asked)) std::printf("read underflow detected\n");
        if (got <= 0) break;
        have += static_cast<size_t>(got);
    }
    // Cuts the buffer to what arrived: if 1000 bytes were expected and reads stop after 600, a
    // file of 600 bytes is written.
    bytes.resize(have);
}

void ExtractEntry(zip_t* archive, zip_uint64_t index, const char* name, const char* destination)
{
    zip_stat_t stat;
    libzip.stat_init(&stat);
    // libzip marks in `valid` which fields it filled, so the size is used only when marked. Size 0
    // ends here without a message, which covers folder entries and empty files.
    if (libzip.stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size == 0) return;
    // The size limit is tested before the buffer of that size is allocated below.
    if (!File_IsNameInside(name) || stat.size > UNZIP_MAX_ENTRY_BYTES) {
        g_runnerConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
        return;
    }
    zip_file_t* entry = libzip.fopen_index(archive, index, 0);
    if (entry == nullptr) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.size));
    ReadEntry(entry, bytes);
    libzip.fclose(entry);
    char path[1024];
    std::snprintf(path, sizeof path, "%s/%s", destination, name);
    if (!WriteWholeFile(path, destination, bytes)) g_runnerConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
}

} // namespace

int32_t Command_Unzip(const char* archivePath, const char* destinationFolder, char* nameSlots, int32_t slotCount,
                      int32_t slotSize)
{
    if (archivePath == nullptr || destinationFolder == nullptr) return 0;
    int error = 0;
    // A library that cannot be loaded gives a null archive, so it ends in the same message and
    // result as an archive that cannot be opened.
    zip_t* archive = LoadZip() ? libzip.open(archivePath, ZIP_RDONLY, &error) : nullptr;
    if (archive == nullptr) {
        g_runnerConsole->Output("Unable to open %s for decompression\n", archivePath);
        return 0;
    }
    const zip_int64_t count = libzip.get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = libzip.get_name(archive, static_cast<zip_uint64_t>(i), 0);
        // The slot is filled before extraction, so entries that end up unwritten have their names
        // listed too. snprintf cuts a long name to the slot and still terminates it.
        if (nameSlots != nullptr && i < slotCount && slotSize > 0)
            std::snprintf(nameSlots + static_cast<size_t>(i) * static_cast<size_t>(slotSize), static_cast<size_t>(slotSize), "%s/%s", destinationFolder,
                          name != nullptr ? name : "");
        ExtractEntry(archive, static_cast<zip_uint64_t>(i), name, destinationFolder);
    }
    libzip.close(archive);
    return static_cast<int32_t>(count);
}
