// Extracting a zip archive into a folder.
#pragma once

#include <cstdint>

// Writes every file entry of the archive under the destination folder
// (creating the folders it needs) and answers the archive's entry count, 0
// when it cannot be opened. When name slots are given, slot i (of slotSize
// bytes, for i below slotCount) receives "<destination>/<entry name>".
// Entries whose names would leave the destination (absolute paths, "..",
// backslashes, drive letters) and entries larger than UNZIP_MAX_ENTRY_BYTES
// are not written.
int32_t Command_Unzip(const char* archivePath, const char* destinationFolder, char* nameSlots, int32_t slotCount,
                      int32_t slotSize);

constexpr uint64_t UNZIP_MAX_ENTRY_BYTES = 256ull << 20;
