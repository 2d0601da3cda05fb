// libFuzzer target for MP3 music files (see Sound_FuzzRead.h).
#include "Sound_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSound::Mp3(data, size);
    return 0;
}
