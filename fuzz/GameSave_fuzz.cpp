// libFuzzer target for save games loaded into a running game (see GameSave_FuzzRead.h).
#include "GameSave_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSave::Load(data, size);
    return 0;
}
