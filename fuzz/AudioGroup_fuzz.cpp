// libFuzzer target for audio-group files, audiogroupN.dat (see
// AudioGroup_FuzzRead.h).
#include "AudioGroup_FuzzRead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzAudioGroup::Load(data, size);
    return 0;
}
