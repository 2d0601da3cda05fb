/*
 * Scans a decimal number by hand to fix its extent, then lets strtod convert just that part, so
 * "0x1F" reads as 0 with one byte consumed.
 */
#include "Support/Support_Number.h"

#include <cstdlib>
#include <string>

double Number_ReadDecimal(const char* text, size_t length, size_t* consumed)
{
    size_t p = 0;
    auto digits = [&] {
        const size_t start = p;
        while (p < length && text[p] >= '0' && text[p] <= '9') ++p;
        return p > start;
    };
    if (p < length && (text[p] == '+' || text[p] == '-')) ++p;
    bool any = digits();
    if (p < length && text[p] == '.') {
        ++p;
        // digits() must come first so that it runs even after a whole part; "5." and ".5" both
        // pass.
        any = digits() || any;
    }
    if (!any) {
        *consumed = 0;
        return 0;
    }
    if (p < length && (text[p] == 'e' || text[p] == 'E')) {
        const size_t mark = p++;
        if (p < length && (text[p] == '+' || text[p] == '-')) ++p;
        // An exponent without digits is given back: "2e+" reads as 2 with one byte consumed.
        if (!digits()) p = mark;
    }
    *consumed = p;
    return std::strtod(std::string(text, p).c_str(), nullptr);
}
