// One fuzz input through each sound reader, on the sound device of OpenAL's
// null driver: an Ogg Vorbis image as the audio engine takes it (its length
// read, decoded whole into a buffer, and streamed half by half, looping, as
// a playing voice's worker decodes it); a WAV (or AU or raw) image as the
// legacy sound system loads a sample; an MP3 file as the media-control
// player opens it (from the file, which is how it reads one). Shared by the
// libFuzzer targets and the tests that run them over mutated seeds.
#pragma once

#include "FuzzSupport.h"
#include "Host_MediaControl.h"
#include "Platform/Platform_Mutex.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Sound_Hardware.h"

#include <cstdint>
#include <memory>

namespace FuzzSound {

inline void Ogg(const uint8_t* data, size_t size)
{
    if (size > INT32_MAX) return;
    FuzzSupport::OpenSound();
    FuzzSupport::Quiet quiet;
    AudioSound sound;
    sound.fileName = "fuzz.ogg";
    sound.ogg = true;
    sound.oggImage = data;
    sound.oggImageSize = int32_t(size);
    g_OggAudio.ReadInfo(&sound);
    sound.alBuffer = int32_t(DecompressOgg(&sound));
    // A voice's stream: two halves of PCM, refilled until the stream has
    // played through twice (or gives nothing).
    SOggChannel channel;
    OggMessages messages;
    Mutex mutex("FuzzOgg");
    if (channel.OpenStream(&sound, &messages, &mutex)) {
        for (int half = 0, wraps = 0; half < 64 && wraps < 2; ++half) {
            channel.half = half & 1;
            if (channel.Decode(true, messages, mutex) < OGG_BUFFER_BYTES) ++wraps;
        }
        channel.CloseStream();
    }
}

inline void Wav(const uint8_t* data, size_t size)
{
    if (size > INT32_MAX) return;
    FuzzSupport::OpenSound();
    FuzzSupport::Quiet quiet;
    SoundHardware::Load(data, uint32_t(size));
}

inline void Mp3(const uint8_t* data, size_t size)
{
    FuzzSupport::OpenSound();
    FuzzSupport::Quiet quiet;
    const std::string path = FuzzSupport::WriteFile("fuzz.mp3", data, size);
    if (Host_MciSendString(("open \"" + path + "\" type mpegvideo alias fuzz").c_str(), nullptr, 0) == MCI_OK)
        Host_MciSendString("close fuzz", nullptr, 0);
}

} // namespace FuzzSound
