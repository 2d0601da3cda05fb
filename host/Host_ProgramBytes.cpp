#include "Host_ProgramBytes.h"

#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct FileSpan {
    uintptr_t address;
    size_t length;
    std::string file; // the object's file; empty when none holds the bytes
    off_t offset = 0; // of the first byte in that file
};

// Finds the loaded segment whose file bytes hold the whole span.
int FindSegment(dl_phdr_info* info, size_t, void* data)
{
    auto* span = static_cast<FileSpan*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (span->address < start || span->address - start > segment.p_filesz ||
            span->length > segment.p_filesz - (span->address - start))
            continue;
        // The program itself has no name here; its file is reached through /proc.
        span->file = info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' ? info->dlpi_name : "/proc/self/exe";
        span->offset = off_t(segment.p_offset + (span->address - start));
        return 1;
    }
    return 0;
}

} // namespace

bool HostProgramBytes::Open(const void* address, size_t length)
{
    Close();
    if (address == nullptr || length == 0) return false;
    FileSpan span{reinterpret_cast<uintptr_t>(address), length, {}};
    dl_iterate_phdr(FindSegment, &span);
    if (span.file.empty()) return false;
    const int file = open(span.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    const off_t page = off_t(sysconf(_SC_PAGESIZE));
    const off_t start = span.offset / page * page;
    const size_t lead = size_t(span.offset - start);
    void* mapping = mmap(nullptr, lead + length, PROT_READ | PROT_WRITE, MAP_PRIVATE, file, start);
    close(file);
    if (mapping == MAP_FAILED) return false;
    auto* bytes = static_cast<uint8_t*>(mapping) + lead;
    // The file on disk must still be the one the program was loaded from:
    // its ends are compared with the loaded bytes (without reading the rest).
    const size_t probe = length < 64 ? length : 64;
    const auto* loaded = static_cast<const uint8_t*>(address);
    if (std::memcmp(bytes, loaded, probe) != 0 || std::memcmp(bytes + length - probe, loaded + length - probe, probe) != 0) {
        munmap(mapping, lead + length);
        return false;
    }
    m_bytes = bytes;
    m_mapping = mapping;
    m_mappingLength = lead + length;
    return true;
}

void HostProgramBytes::Close()
{
    if (m_mapping != nullptr) munmap(m_mapping, m_mappingLength);
    m_bytes = nullptr;
    m_mapping = nullptr;
    m_mappingLength = 0;
}
