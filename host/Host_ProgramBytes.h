// A private, writable view of bytes that the running program carries in its
// own file (read-only data such as an embedded data file). The view maps
// those bytes from the file copy-on-write: reading shares the file's pages,
// only the pages written to become the process's own, and a new view shows
// the file's bytes again, whatever was written into an earlier one.
#pragma once

#include <cstddef>
#include <cstdint>

class HostProgramBytes {
public:
    HostProgramBytes() = default;
    HostProgramBytes(const HostProgramBytes&) = delete;
    HostProgramBytes& operator=(const HostProgramBytes&) = delete;
    ~HostProgramBytes() { Close(); }

    // Views the `length` bytes at `address`; false (and no view) when they
    // do not lie in a loaded part of the program's file or it cannot be mapped.
    bool Open(const void* address, size_t length);
    void Close();

    uint8_t* Bytes() const { return m_bytes; }

private:
    uint8_t* m_bytes = nullptr;
    void* m_mapping = nullptr;
    size_t m_mappingLength = 0;
};
