// libFuzzer target for WAV sound samples (see Sound_FuzzRead.h).
#include "Sound_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSound::Wav(data, size);
    return 0;
}
