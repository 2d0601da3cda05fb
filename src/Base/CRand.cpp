/*
 * Steps one shared seed and returns its bits 16 to 30.
 */
#include "Base/CRand.h"

namespace {

uint32_t s_seed = 1;

} // namespace

void CRand_Seed(uint32_t seed)
{
    s_seed = seed;
}

int CRand_Next()
{
    s_seed = s_seed * 214013u + 2531011u;
    return static_cast<int>((s_seed >> 16) & 0x7FFFu);
}
