// PNG images decoded ahead on worker threads. The data file's texture pages
// take longer to decode than anything else at start-up and need nothing but
// their bytes, so they are decoded while the window and the graphics device
// are made. Texture creation takes an image's pixels when they were decoded
// ahead (waiting for one still being decoded) and decodes it itself
// otherwise, also when the early decode failed, so that failures are
// reported as before.
#pragma once

#include "Platform/Platform_DecodeAhead.h"

#include <cstdint>
#include <vector>

using EncodedImage = EncodedBytes;

// Starts decoding the images (after finishing any earlier set); the bytes
// must stay until they are taken or ImagePrefetch_Finish.
void ImagePrefetch_Start(const std::vector<EncodedImage>& images);
// The pixels decoded ahead for exactly these bytes, which the caller now
// owns (MemoryManager::Free), with their size; null when the image was not
// started or its decode failed.
uint32_t* ImagePrefetch_Take(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height);
// Waits for the workers and frees every image not taken.
void ImagePrefetch_Finish();
