// libFuzzer target for the game data-file reader with every chunk reader the
// runner registers (see DataFile_FuzzRead.h).
#include "DataFile_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzRead::ReadOne(data, size);
    return 0;
}
