#include "Sound/Audio_DebugOverlay.h"

#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Sound/Audio_Main.h"

#include <AL/al.h>

namespace {

constexpr float kFirstRowY = 100;
constexpr float kLeft = 10;
constexpr float kBarWidth = 100;
constexpr float kBarStep = 105;
constexpr float kBarNumberX = 40;
constexpr uint32_t kOutline = 0x0FF00000;
constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kBar = 0xFFFFFFFF;
constexpr uint32_t kMarker = 0xFF0000FF;

ALint SourceInt(ALuint source, ALenum what)
{
    ALint value = 0;
    alGetSourcei(source, what, &value);
    return value;
}

ALint BufferInt(ALuint buffer, ALenum what)
{
    ALint value = 0;
    alGetBufferi(buffer, what, &value);
    return value;
}

} // namespace

std::vector<AudioDebugRow> AudioDebugOverlay_Rows()
{
    std::vector<AudioDebugRow> rows;
    for (ALuint source : g_Audio.sources) {
        if (SourceInt(source, AL_SOURCE_STATE) != AL_PLAYING) continue;
        AudioDebugRow row;
        row.source = source;
        row.queued = SourceInt(source, AL_BUFFERS_QUEUED);
        row.processed = SourceInt(source, AL_BUFFERS_PROCESSED);
        row.buffer = ALuint(SourceInt(source, AL_BUFFER));
        ALfloat gain = 0;
        alGetSourcef(source, AL_GAIN, &gain);
        row.gain = int32_t(gain * 65536);
        row.sampleOffset = SourceInt(source, AL_SAMPLE_OFFSET);
        const ALint size = BufferInt(row.buffer, AL_SIZE);
        const ALint bytesPerSample = BufferInt(row.buffer, AL_BITS) / 8;
        const ALint channels = BufferInt(row.buffer, AL_CHANNELS);
        if (size > 0) row.played = float(row.sampleOffset) * float(bytesPerSample * channels) / float(size);
        rows.push_back(row);
    }
    return rows;
}

void AudioDebugOverlay_Draw()
{
    const float w3 = float(DebugOverlay_TextWidth("MMM", 3));
    const float w5 = float(DebugOverlay_TextWidth("MMMMM", 5));
    const float w8 = float(DebugOverlay_TextWidth("MMMMMMMM", 8));
    const float line = float(DebugOverlay_LineHeight());
    float y = kFirstRowY;
    for (const AudioDebugRow& row : AudioDebugOverlay_Rows()) {
        float x = kLeft;
        DebugOverlay_DrawTextOutlined(x, y, kOutline, kText, "%d", int(row.source));
        x = w8 + kLeft;
        DebugOverlay_DrawTextOutlined(x, y, kOutline, kText, "%d", int(row.buffer));
        x += w8;
        DebugOverlay_DrawTextOutlined(x, y, kOutline, kText, "%d", row.processed);
        x += w3;
        DebugOverlay_DrawTextOutlined(x, y, kOutline, kText, "%d", row.queued);
        x += w3;
        DebugOverlay_DrawTextOutlined(x, y, kOutline, kText, "%d", row.gain);
        x += w5;
        DebugOverlay_DrawTextOutlined(x, y, kOutline, kText, "%08x", row.sampleOffset);
        x += w8;
        for (int32_t j = 0; j < row.queued; ++j) {
            DebugOverlay_FillRect(x, y, kBarWidth, line, kBar);
            DebugOverlay_DrawTextOutlined(x + kBarNumberX, y, kOutline, kMarker, "%d", j);
            if (j == 0) DebugOverlay_FillRect(x + kBarWidth * row.played, y, 1, line, kMarker);
            x += kBarStep;
        }
        y += line;
    }
}
