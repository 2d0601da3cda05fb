// Image decoders over libpng, libjpeg and giflib, and our own for BMP and
// DDS. Each gives width × height ARGB words (bytes blue, green, red, alpha),
// rows top first, or null on
// failure; a damaged image is an error result, never a crash or an exit. The
// decoders never read outside the bytes they are given.
#pragma once

#include <cstdint>

// Largest side and pixel count a decoder accepts.
constexpr int32_t IMAGE_MAX_SIDE = 16384;
constexpr int64_t IMAGE_MAX_PIXELS = int64_t(1) << 26;

// PNG: decodes into the held image (valid until Png_Release); while an image
// is held, another decode returns it without decoding. Width and height are
// -1 on failure ("Not a PNG" or "ReadPNG :: a PNG error occured" on the
// runner console).
uint32_t* Png_Decode(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height);
void Png_Release();
// A fresh decode into a new array that the caller frees (MemoryManager::Free);
// the held image is not touched.
uint32_t* Png_DecodeToArray(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height);
// Png_DecodeToArray that prints nothing, for decoding on other threads.
uint32_t* Png_DecodeQuietly(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height);
// Reads only the header; false (and -1, -1) when it cannot.
bool Png_GetSize(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height);
// Result from the memory manager; the caller frees it (MemoryManager::Free).
uint32_t* JpegDecode(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height);
// The first image only; the caller frees the result (MemoryManager::Free).
uint32_t* GifDecode(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height);

// DDS: the first surface of a DXT1, DXT3 or DXT5 image or of an
// uncompressed 24- or 32-bit one; the caller frees the result.
uint32_t* DdsDecode(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height);
// The pixels as a DXT5 texture of them holds them: each 4 × 4 block encoded
// and decoded again ("-compresstextures").
void Dxt5_Requantise(uint32_t* pixels, int32_t width, int32_t height);

// Any of PNG, JPEG, GIF, BMP (24 or 32 bits, or 8 with a palette) or DDS by
// its signature; the caller frees the result (MemoryManager::Free).
uint32_t* Image_Decode(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height);
// True when width and height are usable image sides.
bool Image_SizeIsValid(int64_t width, int64_t height);
