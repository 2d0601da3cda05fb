// Whether the kernel was asked to back the mapping holding an address with
// huge pages (its flags in /proc/self/smaps name "hg"), and whether it can.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace HugePages {

inline bool KernelHasThem()
{
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(enabled, line) && line.find("[never]") == std::string::npos;
}

inline bool Advised(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2) {
            inside = at >= from && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            std::istringstream flags(line.substr(8));
            for (std::string flag; flags >> flag;)
                if (flag == "hg") return true;
            return false;
        }
    }
    return false;
}

} // namespace HugePages
