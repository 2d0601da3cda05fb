#include "Function/Function_Unzip.h"

#include "Base/Console.h"
#include "Host_Folders.h"
#include "IO/IO_SaveArea.h"

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes an entry's bytes below the destination; a path that a symbolic link
// would lead out of the destination is not written.
bool WriteWholeFile(const std::string& path, const std::string& destination, const std::vector<uint8_t>& bytes)
{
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
        const zip_int64_t got = zip_fread(entry, bytes.data() + have, asked);
        if (got < static_cast<zip_int64_t>(asked)) std::printf("read underflow detected\n");
        if (got <= 0) break;
        have += static_cast<size_t>(got);
    }
    bytes.resize(have);
}

void ExtractEntry(zip_t* archive, zip_uint64_t index, const char* name, const char* destination)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || stat.size == 0) return;
    if (!File_IsNameInside(name) || stat.size > UNZIP_MAX_ENTRY_BYTES) {
        g_runnerConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
        return;
    }
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (entry == nullptr) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.size));
    ReadEntry(entry, bytes);
    zip_fclose(entry);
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
    zip_t* archive = zip_open(archivePath, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        g_runnerConsole->Output("Unable to open %s for decompression\n", archivePath);
        return 0;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (nameSlots != nullptr && i < slotCount && slotSize > 0)
            std::snprintf(nameSlots + static_cast<size_t>(i) * static_cast<size_t>(slotSize), static_cast<size_t>(slotSize), "%s/%s", destinationFolder,
                          name != nullptr ? name : "");
        ExtractEntry(archive, static_cast<zip_uint64_t>(i), name, destinationFolder);
    }
    zip_close(archive);
    return static_cast<int32_t>(count);
}
