// A check of a sound image before the sample loader reads it: the loader
// trusts the sizes in a WAV or AU header and reads past the image when they
// claim more than it holds.
#pragma once

#include <cstdint>

// False when the image is a WAV (RIFF) or AU (".snd") file whose header,
// format or sample data do not fit in `size` bytes. Other images are left
// to the loader, which reads no more than `size` bytes of them.
bool SoundImage_Fits(const uint8_t* image, uint32_t size);
