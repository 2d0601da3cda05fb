/*
 * Gathers the state of the audio sources afresh on each call and draws it as text and boxes. Both
 * overlays work in two steps: one function takes a snapshot into plain structures, and the drawing
 * function uses only that. For the sync group the snapshot is taken under the group's mutex, with
 * the text already formatted, so drawing needs no lock. The row overlay instead walks the sources
 * of the voice pool and asks OpenAL about each.
 */
#include "Sound/Audio_DebugOverlay.h"

#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_Sound.h"

#include <AL/al.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr float kFirstRowY = 100;
constexpr float kLeft = 10;
constexpr float kBarWidth = 100;
// The box width plus a gap of 5, so neighbouring buffers stay distinguishable.
constexpr float kBarStep = 105;
constexpr float kBarNumberX = 40;
constexpr uint32_t kOutline = 0x0FF00000;
constexpr uint32_t kText = 0xFFFFFFFF;
constexpr uint32_t kBar = 0xFFFFFFFF;
constexpr uint32_t kMarker = 0xFF0000FF;

// The value starts at 0 because a failed query leaves it untouched, so an invalid source reads as
// 0 instead of as garbage.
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

// Declared apart from its definition to carry the attribute, which has the compiler check the
// arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[512];
    va_list list;
    va_start(list, format);
    // Text beyond 511 characters is cut off, so a very long file name shortens the line but cannot
    // overrun the array.
    std::vsnprintf(text, sizeof text, format, list);
    va_end(list);
    return text;
}

// A channel line's colour: by the group source's state, playing in the base
// colour, which says whether the channel's sound can be heard.
uint32_t ChannelColour(ALint sourceState, const AudioSound* sound)
{
    switch (sourceState) {
    case AL_INITIAL: return 0xFF00FFFF;
    case AL_PAUSED: return 0xFFFF0000;
    case AL_STOPPED: return 0xFFFF00FF;
    // A playing source ends up here. Only the sound's own gain is weighed, not that of a voice or
    // group, and a missing sound counts as unheard.
    default: return sound != nullptr && sound->gain > 0.01f ? 0xFF00FF00 : 0xFF0000FF;
    }
}

} // namespace

AudioSyncDebugView AudioDebugOverlay_SyncView()
{
    AudioSyncDebugView view;
    const int32_t index = g_OggAudio.DebugSyncGroup();
    // The default view has shown false, which makes the drawing function return at once.
    if (index == -1) return view;
    view.shown = true;
    const int32_t used = g_OggAudio.SyncGroupsInUse();
    OggSyncGroup* group = g_OggAudio.SyncGroup(index);
    // A group can be chosen but no longer exist; then only the count is shown, and queued stays -1
    // to tell the drawing function to stop after the heading.
    if (group == nullptr) {
        view.heading = Format("Audio Sync Count %d", used);
        return view;
    }
    // Held until every channel line is formatted, as the channels, their sounds and their open
    // files are all read below. A return added in between would have to unlock first.
    group->mutex.Lock();
    view.heading = Format("Audio Sync Count %d Debug %d, %d channels, %d fails", used, index, group->added, group->restarts);
    // A group without a source is treated as being in its initial state, so no OpenAL query is
    // made on source 0.
    const ALint state = group->source != 0 ? SourceInt(group->source, AL_SOURCE_STATE) : AL_INITIAL;
    view.queued = group->source != 0 ? SourceInt(group->source, AL_BUFFERS_QUEUED) : 0;
    const int32_t groupChannels = group->format == AL_FORMAT_STEREO16 ? 2 : 1;
    const ALint offset = group->source != 0 ? SourceInt(group->source, AL_SAMPLE_OFFSET) : 0;
    // The offset counts sample frames; 200 is 2 bytes a sample times the box width of 100. Half a
    // buffer played therefore puts the mark at 10 + 50 = 60.
    view.mark = kLeft + float(offset) * 200.0f * float(groupChannels) / float(OGG_BUFFER_BYTES);
    // Read once so that all channel lines are worked out from the same moment.
    const int64_t mixed = group->framesMixedShown.load();
    for (int32_t i = 0; i < group->added && size_t(i) < group->channels.size(); ++i) {
        SOggChannel& ch = *group->channels[size_t(i)];
        const AudioSound* sound = ch.sound;
        // The file is asked for its total only when the channel has it open; otherwise 0 is shown.
        const long long bytes = state != AL_INITIAL && ch.open ? static_cast<long long>(ov_pcm_total(&ch.file, -1)) : 0;
        // A length of 0 is replaced by 1 so the remainder below never divides by zero. With 250000
        // frames mixed and a length of 100000, the position shown is 50000.
        const int64_t total = ch.totalSamples > 0 ? ch.totalSamples : 1;
        view.channels.push_back({Format("Channel %d : %s : %lld bytes %d channels %d hz synclen %" PRId64 " (%" PRId64 ")", i,
                                        sound != nullptr ? sound->fileName.c_str() : "NULL", bytes,
                                        sound != nullptr ? sound->channels : 1, sound != nullptr ? sound->sampleRate : 44100,
                                        ch.totalSamples, mixed % total),
                                 ChannelColour(state, sound)});
    }
    group->mutex.Unlock();
    return view;
}

void AudioDebugOverlay_DrawSyncGroup()
{
    const AudioSyncDebugView view = AudioDebugOverlay_SyncView();
    if (!view.shown) return;
    constexpr uint32_t kSyncOutline = 0xFF000000;
    const float line = float(DebugOverlay_LineHeight());
    float y = kFirstRowY;
    DebugOverlay_DrawTextOutlined(kLeft, y, kSyncOutline, kText, "%s", view.heading.c_str());
    if (view.queued < 0) return;
    y += 2 * line;
    // The boxes go first, since the mark and the count are drawn over them.
    for (int32_t i = 0; i < view.queued; ++i) DebugOverlay_FillRect(kLeft + kBarStep * float(i), y, kBarWidth, line, kBar);
    if (view.queued > 0) DebugOverlay_FillRect(view.mark, y, 1, line, kMarker);
    DebugOverlay_DrawTextOutlined(kLeft, y, kSyncOutline, kText, "%d buffers queued", view.queued);
    y += 2 * line;
    for (const AudioSyncDebugView::Line& channel : view.channels) {
        DebugOverlay_DrawTextOutlined(kLeft, y, kSyncOutline, channel.colour, "%s", channel.text.c_str());
        y += line;
    }
}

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
        // Fixed point, so a gain of 0.5 shows as 32768.
        row.gain = int32_t(gain * 65536);
        row.sampleOffset = SourceInt(source, AL_SAMPLE_OFFSET);
        const ALint size = BufferInt(row.buffer, AL_SIZE);
        const ALint bytesPerSample = BufferInt(row.buffer, AL_BITS) / 8;
        const ALint channels = BufferInt(row.buffer, AL_CHANNELS);
        // Turns frames into bytes before dividing: offset 11025 in a 16-bit stereo buffer of 88200
        // bytes is 44100 / 88200 = 0.5. A size of 0 leaves the share at 0.
        if (size > 0) row.played = float(row.sampleOffset) * float(bytesPerSample * channels) / float(size);
        rows.push_back(row);
    }
    return rows;
}

void AudioDebugOverlay_Draw()
{
    // Column widths come from the widest letter rather than from the values, so the columns of all
    // rows line up.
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
            // Only the first box gets a mark: a share of 0.25 puts it 25 units in from the left
            // edge.
            if (j == 0) DebugOverlay_FillRect(x + kBarWidth * row.played, y, 1, line, kMarker);
            x += kBarStep;
        }
        y += line;
    }
}
