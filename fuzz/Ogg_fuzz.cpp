// libFuzzer target for Ogg Vorbis sounds (see Sound_FuzzRead.h).
#include "Sound_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSound::Ogg(data, size);
    return 0;
}
