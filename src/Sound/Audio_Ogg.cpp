/*
 * Streams Ogg Vorbis sounds through OpenAL from worker threads, decodes whole images into single
 * buffers, and mixes groups of sounds in step into one source. Callers post command bits, a sound
 * and a seek time into a channel under its thread's mutex; the worker copies them at the start of
 * a pass and does the decoding and queueing without holding the lock. Results travel back through
 * the active flag and the collected message text, which Update polls to release voices, print, and
 * free destroyed streams. Init has to come before playing, and a worker has to be joined before
 * its channels are freed.
 */
#include "Sound/Audio_Ogg.h"

#include "Platform/Console.h"
#include "Platform/Platform_Timing.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Sound.h"

#include <AL/al.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

COggAudio g_OggAudio;

namespace {

constexpr size_t kMessageCapacity = 2047;
constexpr int kCycleMilliseconds = 16;

// In-memory images: the channel is the decoder's data source.
size_t OggMemory_Read(void* ptr, size_t size, size_t count, void* source)
{
    // ch->sound must be set before the decoder is opened, because opening already reads through
    // this callback. Near the end of the image the count shrinks to what is left: with 100 bytes
    // remaining, a request for 4096 copies 100, and the next one returns 0, which the decoder
    // takes as end of file. The result is in bytes, which equals the item count for items of size
    // 1.
    SOggChannel* ch = static_cast<SOggChannel*>(source);
    const size_t imageSize = size_t(ch->sound->oggImageSize);
    const size_t available = imageSize - std::min(ch->readPosition, imageSize);
    const size_t bytes = std::min(size * count, available);
    std::memcpy(ptr, ch->sound->oggImage + ch->readPosition, bytes);
    ch->readPosition += bytes;
    return bytes;
}

// A position outside the image is clamped into it and refused.
int OggMemory_Seek(void* source, ogg_int64_t offset, int origin)
{
    SOggChannel* ch = static_cast<SOggChannel*>(source);
    const int64_t imageSize = ch->sound->oggImageSize;
    int64_t position;
    switch (origin) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = int64_t(ch->readPosition) + offset; break;
    case SEEK_END: position = imageSize + offset; break;
    default: return -1;
    }
    // A position equal to the image size counts as inside, so seeking to the end and asking for
    // the position yields the length. The position moves even when the seek is refused.
    const bool inside = position >= 0 && position <= imageSize;
    ch->readPosition = size_t(std::clamp<int64_t>(position, 0, imageSize));
    return inside ? 0 : -1;
}

int OggMemory_Close(void*)
{
    // The image belongs to the sound, not to the channel, so closing has nothing to release.
    return 0;
}

long OggMemory_Tell(void* source)
{
    return long(static_cast<SOggChannel*>(source)->readPosition);
}

ALenum FormatOf(int32_t channels)
{
    // Every count other than 1 is treated as stereo, which matches the 4-byte frames
    // DecodeOggImage assumes for that case.
    return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

// The flag is shared with Update, which releases a voice once it reads false, so it is written
// under the mutex of the owning thread or group. The functions here call this without holding that
// mutex.
void SetActive(SOggChannel& ch, Mutex& mutex, bool active)
{
    mutex.Lock();
    ch.active = active;
    mutex.Unlock();
}

// Call this after alSourceStop: OpenAL gives back only processed buffers, and stopping marks the
// whole queue as processed.
void UnqueueAll(ALuint source)
{
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    while (queued-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
    }
}

// Pads a pass to about 16 ms, counted from its start. A pass that took 5300 microseconds counts as
// 5 ms and sleeps 11; one that took 16 ms or more does not sleep.
void SleepRestOfCycle(int64_t started)
{
    const int64_t elapsed = (Timing_Microseconds() - started) / 1000;
    if (kCycleMilliseconds - elapsed > 0) Thread_Sleep(int(kCycleMilliseconds - elapsed));
}

// ---- Streaming channels ----

// Decodes one half and hands it to `buffer`; bytes decoded.
int32_t FillBuffer(SOggChannel& ch, ALuint buffer, bool loop, OggMessages& messages, Mutex& mutex)
{
    // Decode writes into the half chosen by ch.half. alBufferData copies the samples, so that half
    // can be overwritten as soon as its turn comes again. On 0 bytes the AL buffer keeps its old
    // contents, so callers must not queue it.
    const int32_t bytes = ch.Decode(loop, messages, mutex);
    if (bytes > 0)
        alBufferData(buffer, FormatOf(ch.streamChannels), ch.pcm.get() + ch.half * OGG_BUFFER_BYTES, bytes,
                     ch.streamRate);
    ch.half ^= 1;
    return bytes;
}

// Puts a channel back to idle: the source is stopped first so that its buffers can be unqueued,
// then the decoder is closed. The active flag is left alone, because a restart runs through here
// after PlaySound has already set it for the new sound.
void OggChannel_Stop(SOggChannel& ch)
{
    if (ch.state == OGG_IDLE) return;
    alSourceStop(ch.source);
    UnqueueAll(ch.source);
    ch.CloseStream();
    ch.state = OGG_IDLE;
    ch.buffersConsumed = 0;
}

// Primes both buffers and plays; false (the sound ended) when nothing decodes.
bool PrimeAndPlay(SOggChannel& ch, bool loop, OggThread& t)
{
    // Both buffers must be off the source here, since they are refilled and queued again as a
    // pair.
    if (FillBuffer(ch, ch.buffers[0], loop, t.messages, t.mutex) == 0) {
        OggChannel_Stop(ch);
        SetActive(ch, t.mutex, false);
        return false;
    }
    // A short sound that does not loop may fit in the first buffer. Then just that one is queued,
    // and OggChannel_Service finds the end when it tries to refill it.
    const int queued = FillBuffer(ch, ch.buffers[1], loop, t.messages, t.mutex) > 0 ? 2 : 1;
    alSourceQueueBuffers(ch.source, queued, ch.buffers);
    alSourcePlay(ch.source);
    return true;
}

void OggChannel_Start(SOggChannel& ch, bool loop, int64_t seekMilliseconds, OggThread& t)
{
    if (!ch.OpenStream(ch.sound, &t.messages, &t.mutex)) {
        // A stream that cannot open ends its voice instead of leaving it playing forever.
        SetActive(ch, t.mutex, false);
        return;
    }
    // The state carries the loop choice from here on: later passes and seeks derive their loop
    // argument from OGG_LOOPING.
    ch.state = loop ? OGG_LOOPING : OGG_PLAYING;
    ch.buffersConsumed = 0;
    // Clears any older error, so that the checks below report on their own calls.
    alGetError();
    alSourcei(ch.source, AL_BUFFER, 0);
    if (ALenum e = alGetError(); e != AL_NO_ERROR) t.messages.Append(t.mutex, "AL Error %x detaching buffer", e);
    // Looping is done by Decode rewinding the stream. A source looping by itself would replay its
    // queue and stop handing buffers back for refilling.
    alSourcei(ch.source, AL_LOOPING, AL_FALSE);
    if (ALenum e = alGetError(); e != AL_NO_ERROR) t.messages.Append(t.mutex, "AL Error %x set looping to false", e);
    // The seek has to come before priming, or the first two buffers would hold the start of the
    // sound.
    if (seekMilliseconds > 0) ov_time_seek(&ch.file, seekMilliseconds);
    PrimeAndPlay(ch, loop, t);
}

// Jumps within a running stream by throwing away what is queued and priming again from the new
// place. An idle channel has no open decoder, so the request is dropped.
void OggChannel_Seek(SOggChannel& ch, int64_t milliseconds, OggThread& t)
{
    if (ch.state == OGG_IDLE) return;
    ALint sourceState = 0;
    alGetSourcei(ch.source, AL_SOURCE_STATE, &sourceState);
    // PrimeAndPlay starts the source, so a pause has to be remembered here and applied again at
    // the end.
    const bool paused = sourceState == AL_PAUSED;
    alSourceStop(ch.source);
    UnqueueAll(ch.source);
    ch.buffersConsumed = 0;
    ov_time_seek(&ch.file, milliseconds);
    if (!PrimeAndPlay(ch, ch.state == OGG_LOOPING, t)) return;
    alSourcei(ch.source, AL_SAMPLE_OFFSET, 0);
    if (paused) alSourcePause(ch.source);
}

// One pass of upkeep: played buffers are taken off, refilled and queued again, and then the source
// state decides whether the sound is over or has merely starved.
void OggChannel_Service(SOggChannel& ch, bool loop, OggThread& t)
{
    ALint processed = 0;
    alGetSourcei(ch.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(ch.source, 1, &b);
        ++ch.buffersConsumed;
        // Running out of data marks the channel as ended but does not close it, since the other
        // buffer may still be playing. The close waits until the source reports AL_STOPPED.
        if (FillBuffer(ch, b, loop, t.messages, t.mutex) == 0) ch.state = OGG_ENDED;
        else alSourceQueueBuffers(ch.source, 1, &b);
    }
    ALint sourceState = 0;
    alGetSourcei(ch.source, AL_SOURCE_STATE, &sourceState);
    // Playing and paused sources both leave here, so a paused sound keeps its queue and its
    // stream.
    if (sourceState != AL_STOPPED) return;
    if (ch.state == OGG_ENDED) {
        OggChannel_Stop(ch);
        SetActive(ch, t.mutex, false);
    } else {
        // A source stops by itself when its queue empties before this pass could refill it. The
        // buffers queued above let it go on.
        alSourcePlay(ch.source); // it ran dry
    }
}

void OggThread_StopAll(OggThread& t)
{
    for (auto& ch : t.channels) {
        OggChannel_Stop(*ch);
        SetActive(*ch, t.mutex, false);
    }
}

// Body of a streaming worker. Each pass takes all commands in one locked sweep and then acts on
// the copies, so callers wait for the lock no longer than the sweep and not for decoding.
int OggThread_Run(Thread* thread)
{
    OggThread& t = *static_cast<OggThread*>(thread->m_userData);
    std::vector<int64_t> seekMilliseconds(t.channels.size());
    for (;;) {
        const int64_t started = Timing_Microseconds();
        t.mutex.Lock();
        const bool quit = t.quit;
        for (size_t i = 0; i < t.channels.size(); ++i) {
            SOggChannel& ch = *t.channels[i];
            t.snapshot[i] = ch.command;
            // The sound is replaced just on a start, so a channel still playing keeps its old
            // sound until the worker handles the new one.
            if (ch.command & OGG_CMD_START) ch.sound = ch.pendingSound;
            // Seconds become whole milliseconds: 1.5 gives 1500. The value is copied in each pass
            // but used only when the seek bit is set.
            seekMilliseconds[i] = int64_t(ch.pendingSeek * 1000.0f);
            // Cleared under the same lock as the copy, so a command posted while this pass is
            // working survives until the next one.
            ch.command = 0;
        }
        t.mutex.Unlock();
        if (quit) {
            OggThread_StopAll(t);
            return 0;
        }
        for (size_t i = 0; i < t.channels.size(); ++i) {
            SOggChannel& ch = *t.channels[i];
            const uint8_t command = t.snapshot[i];
            // Idle channels without a command cost nothing more; a busy channel goes on to be
            // serviced even with no command.
            if (command == 0 && ch.state == OGG_IDLE) continue;
            if ((command & OGG_CMD_START) || command == OGG_CMD_STOP) {
                OggChannel_Stop(ch);
                // A stop that arrives before its start was taken up also ends the voice.
                if (command == OGG_CMD_STOP) SetActive(ch, t.mutex, false);
            }
            // A seek posted together with a start becomes the starting position, instead of
            // priming the buffers twice.
            if (command & OGG_CMD_START)
                OggChannel_Start(ch, (command & OGG_CMD_LOOP) != 0,
                                 (command & OGG_CMD_SEEK) ? seekMilliseconds[i] : 0, t);
            else if (command & OGG_CMD_SEEK)
                OggChannel_Seek(ch, seekMilliseconds[i], t);
            // The state is read again because the steps above may have started the channel or
            // ended it.
            if (ch.state != OGG_IDLE) OggChannel_Service(ch, ch.state == OGG_LOOPING, t);
        }
        SleepRestOfCycle(started);
    }
}

// Builds the channels and starts the worker. The channel list and the snapshot must be complete
// before the thread starts, since the worker walks them without locking. On failure the list is
// emptied and created reset, so a later ThreadFor call can try again.
bool OggThread_Create(OggThread& t, int32_t channelsPerThread)
{
    t.channels.clear();
    for (int32_t i = 0; i < channelsPerThread; ++i) {
        auto ch = std::make_unique<SOggChannel>();
        // Spreads sources over the threads in turn: with 4 threads, channel 2 of thread 1 gets
        // source 1 + 4 * 2 = 9. ThreadFor reverses this with a remainder and a division by Init's
        // thread count, so the two agree when that count equals OGG_THREAD_COUNT.
        ch->sourceIndex = t.index + OGG_THREAD_COUNT * i;
        ch->source = g_Audio.sources[size_t(ch->sourceIndex)];
        ch->GenerateBuffers();
        t.channels.push_back(std::move(ch));
    }
    t.snapshot.assign(t.channels.size(), 0);
    t.quit = false;
    t.created = true;
    if (!t.thread.Start(OggThread_Run, &t)) {
        g_runnerConsole->Output("Error %d creating ogg thread\n", t.thread.m_lastError);
        t.created = false;
        t.channels.clear();
        return false;
    }
    return true;
}

// Asks a worker to quit and waits until it has.
template <typename Worker>
void Join(Worker& w)
{
    // The worker reads quit at the top of a pass, so the wait can last for the rest of the current
    // pass, its sleep included.
    w.mutex.Lock();
    w.quit = true;
    w.mutex.Unlock();
    w.thread.Wait();
}

// The join comes first: after it nothing else writes messages or touches the channels, so the last
// text can be printed and the channels freed.
void StopThread(OggThread& t)
{
    Join(t);
    t.messages.Flush(t.mutex, t.index, true);
    t.channels.clear();
    t.snapshot.clear();
    t.created = false;
}

} // namespace

// ---- Messages ----

void OggMessages::Append(Mutex& mutex, const char* format, ...)
{
    // Longer lines are cut to 255 characters.
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    mutex.Lock();
    // Appends as much as still fits under the cap: with 2000 characters waiting, 47 more are taken
    // and the rest of the line is dropped. Flush makes room again.
    text.append(line, std::min(std::strlen(line), kMessageCapacity - std::min(text.size(), kMessageCapacity)));
    pending = true;
    mutex.Unlock();
}

// Prints and empties the collected text. Workers gather messages through Append, and the console
// output happens here, in the thread that calls Update, StopThread or DestroySyncGroup.
void OggMessages::Flush(Mutex& mutex, int32_t index, bool prefix)
{
    mutex.Lock();
    if (pending) {
        if (prefix) g_runnerConsole->Output("(%d): %s", index, text.c_str());
        else g_runnerConsole->Output("%s", text.c_str());
        text.clear();
        pending = false;
    }
    mutex.Unlock();
}

// ---- Channels ----

SOggChannel::SOggChannel() : pcm(new uint8_t[2 * OGG_BUFFER_BYTES]) {}

// Channels used merely for probing or whole decoding never generate AL buffers, and the flag keeps
// their destruction free of OpenAL calls. A channel that has buffers must be off its source by
// now, as OpenAL refuses to delete buffers in use.
SOggChannel::~SOggChannel()
{
    CloseStream();
    if (buffersGenerated) alDeleteBuffers(2, buffers);
}

void SOggChannel::GenerateBuffers()
{
    Audio_CheckALError("SOggChannel before alGenBuffers");
    alGenBuffers(2, buffers);
    Audio_CheckALError("SOggChannel alGenBuffers");
    buffersGenerated = true;
}

// Opens the sound's file or memory image and reads its format, closing any stream still open.
// Passing null for messages keeps failures silent, and mutex is dereferenced only when messages is
// given. The memory path hands the channel's own address to the decoder, so the channel must not
// move while open.
bool SOggChannel::OpenStream(AudioSound* streamSound, OggMessages* messages, Mutex* mutex)
{
    CloseStream();
    sound = streamSound;
    if (sound == nullptr) return false;
    int result;
    if (sound->streamedFromFile) {
        FILE* f = std::fopen(sound->resolvedPath.c_str(), "rb");
        if (f == nullptr) {
            if (messages) messages->Append(*mutex, "Could not open Ogg file %s\n", sound->resolvedPath.c_str());
            return false;
        }
        result = ov_open(f, &file, nullptr, 0);
        if (result < 0) {
            // After a failed ov_open the file still belongs to the caller. After a successful one
            // the decoder owns it, and ov_clear in CloseStream closes it.
            std::fclose(f);
            if (messages) messages->Append(*mutex, "ov_open error %d\n", result);
            return false;
        }
    } else {
        if (sound->oggImage == nullptr) return false;
        // The channel may have read another image before, so the read position goes back to the
        // start before the decoder reads its headers.
        readPosition = 0;
        const ov_callbacks callbacks{OggMemory_Read, OggMemory_Seek, OggMemory_Close, OggMemory_Tell};
        result = ov_open_callbacks(this, &file, nullptr, 0, callbacks);
        if (result < 0) {
            if (messages) messages->Append(*mutex, "ov_open_callbacks error %d\n", result);
            return false;
        }
    }
    open = true;
    const vorbis_info* info = ov_info(&file, -1);
    streamChannels = info != nullptr ? info->channels : 1;
    streamRate = info != nullptr ? int32_t(info->rate) : 0;
    return true;
}

// Can be called repeatedly: the flag ensures that ov_clear runs once for each successful open.
void SOggChannel::CloseStream()
{
    if (open) ov_clear(&file);
    open = false;
}

// Fills the current half of pcm as far as the stream allows and returns the bytes written. ov_read
// may deliver less than asked, hence the loop. When looping, the end of the stream leads to a
// rewind and the same half is filled further, so there is no gap at the seam, and a sound shorter
// than a half is repeated within it.
int32_t SOggChannel::Decode(bool loop, OggMessages& messages, Mutex& mutex)
{
    uint8_t* out = pcm.get() + half * OGG_BUFFER_BYTES;
    int32_t bytes = 0;
    bool justWrapped = false;
    while (bytes < OGG_BUFFER_BYTES) {
        int bitstream = 0;
        const long got = ov_read(&file, reinterpret_cast<char*>(out + bytes), OGG_BUFFER_BYTES - bytes, &bitstream);
        if (got > 0) {
            bytes += int32_t(got);
            justWrapped = false;
            continue;
        }
        if (got < 0) {
            messages.Append(mutex, "ov_read error: %ld\n", got);
            // An error gives up the whole half, including bytes already decoded. Callers see 0,
            // the same as the end of the data, and end the sound.
            return 0;
        }
        // A stream that gives nothing right after wrapping would spin here forever.
        if (!loop || justWrapped) break;
        if (const int e = ov_raw_seek(&file, 0); e != 0) {
            messages.Append(mutex, "ov_raw_seek error %d\n", e);
            break;
        }
        justWrapped = true;
    }
    return bytes;
}

// ---- COggAudio ----

void COggAudio::Init(int32_t threadCount, int32_t sourceCount)
{
    // A process ending through exit() while streams play runs this before
    // the sound table and this object are freed (it is registered after
    // they were made), so no worker reads a freed record; the console may
    // already be gone, so nothing is said.
    [[maybe_unused]] static const bool joinAtExit = std::atexit([] { g_OggAudio.JoinWorkers(); }) == 0;
    // threadCount must not be 0, because the next line divides by it.
    m_threadCount = threadCount;
    // Rounds down so that every thread has the same number of channels: 30 sources on 4 threads
    // give 4 * 7 = 28, and the last two sources stay unused for streaming.
    m_channelTotal = threadCount * (sourceCount / threadCount);
    m_threads.clear();
    for (int32_t i = 0; i < threadCount; ++i) {
        auto t = std::make_unique<OggThread>();
        t->index = i;
        m_threads.push_back(std::move(t));
    }
}

// Maps a source index to its thread and channel: with 4 threads, source 9 is thread 1, channel 2.
// Threads are created on first use when start is true; with start false an uncreated thread yields
// null. *thread is written on success only.
SOggChannel* COggAudio::ThreadFor(int32_t sourceIndex, OggThread** thread, bool start)
{
    if (m_threadCount <= 0 || sourceIndex < 0) return nullptr;
    OggThread* t = m_threads[size_t(sourceIndex % m_threadCount)].get();
    const int32_t channel = sourceIndex / m_threadCount;
    if (channel >= ChannelsPerThread()) return nullptr;
    if (!t->created && (!start || !OggThread_Create(*t, ChannelsPerThread()))) return nullptr;
    *thread = t;
    return t->channels[size_t(channel)].get();
}

// Posts a sound for a worker to start. Returns the member slot for a sync group, the channel
// number within its thread otherwise, and -1 when nothing was posted. The sound must stay alive
// while the channel refers to it.
int32_t COggAudio::PlaySound(int32_t sourceIndex, AudioSound* sound, bool loop, float offset, int32_t syncGroup)
{
    if (sound->streamedFromFile && sound->resolvedPath.empty()) {
        g_runnerConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                                sound->fileName.c_str());
        return -1;
    }
    if (syncGroup >= 0) {
        OggSyncGroup* g = SyncGroup(syncGroup);
        if (g == nullptr) return -1;
        g->mutex.Lock();
        // Slots are handed out in order of adding. The group's thread picks up pendingSound in its
        // next pass, but playback waits for StartSyncGroup. Source index, loop and offset have no
        // effect on this path.
        const int32_t slot = g->added;
        if (size_t(slot) >= g->channels.size()) {
            g->mutex.Unlock();
            g_runnerConsole->Output("Too many sounds added to sync group, not adding this one.\n");
            return -1;
        }
        SOggChannel& ch = *g->channels[size_t(slot)];
        ch.command = OGG_CMD_START;
        ch.pendingSound = sound;
        ch.active = true;
        ch.buffersConsumed = 0;
        ++g->added;
        g->mutex.Unlock();
        return slot;
    }
    OggThread* t = nullptr;
    SOggChannel* ch = ThreadFor(sourceIndex, &t, true);
    if (ch == nullptr) return -1;
    t->mutex.Lock();
    // A plain assignment, so a stop or seek posted earlier and not yet taken up is replaced by
    // this start.
    ch->command = loop ? OGG_CMD_START | OGG_CMD_LOOP : OGG_CMD_START;
    if (offset > 0.0f) ch->command |= OGG_CMD_SEEK;
    ch->pendingSeek = offset > 0.0f ? offset : 0.0f;
    ch->pendingSound = sound;
    // Set here rather than by the worker, so that Update does not take the voice for finished
    // before the worker has reached the command.
    ch->active = true;
    ch->buffersConsumed = 0;
    t->mutex.Unlock();
    return sourceIndex / m_threadCount;
}

void COggAudio::StopSound(int32_t sourceIndex)
{
    OggThread* t = nullptr;
    SOggChannel* ch = ThreadFor(sourceIndex, &t, true);
    if (ch == nullptr) return;
    t->mutex.Lock();
    // Replaces the pending bits, so a start the worker has not seen yet is cancelled. The worker
    // then clears the active flag.
    ch->command = OGG_CMD_STOP;
    t->mutex.Unlock();
}

void COggAudio::SetPosition(int32_t sourceIndex, float seconds)
{
    OggThread* t = nullptr;
    SOggChannel* ch = ThreadFor(sourceIndex, &t, true);
    if (ch == nullptr) return;
    t->mutex.Lock();
    // Added to the pending bits rather than replacing them, so a start still waiting begins at the
    // new position.
    ch->command |= OGG_CMD_SEEK;
    ch->pendingSeek = seconds;
    t->mutex.Unlock();
}

void COggAudio::PauseSound(int32_t sourceIndex)
{
    if (sourceIndex < 0 || size_t(sourceIndex) >= g_Audio.sources.size()) return;
    const ALuint source = g_Audio.sources[size_t(sourceIndex)];
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // A source that is already playing is paused directly through OpenAL. The worker leaves a
    // paused source as it is.
    if (state == AL_PLAYING) {
        alSourcePause(source);
        return;
    }
    if (state == AL_PAUSED) return;
    OggThread* t = nullptr;
    SOggChannel* ch = ThreadFor(sourceIndex, &t, true);
    if (ch == nullptr) return;
    t->mutex.Lock();
    if (ch->command & OGG_CMD_START) ch->command |= OGG_CMD_PAUSED;
    t->mutex.Unlock();
}

void COggAudio::ResumeSound(int32_t sourceIndex)
{
    if (sourceIndex < 0 || size_t(sourceIndex) >= g_Audio.sources.size()) return;
    const ALuint source = g_Audio.sources[size_t(sourceIndex)];
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) {
        alSourcePlay(source);
        return;
    }
    if (state == AL_PLAYING) return;
    OggThread* t = nullptr;
    SOggChannel* ch = ThreadFor(sourceIndex, &t, true);
    if (ch == nullptr) return;
    t->mutex.Lock();
    if (ch->command & OGG_CMD_START) ch->command &= uint8_t(~OGG_CMD_PAUSED);
    t->mutex.Unlock();
}

// Looks a channel up without starting a thread. For a sync group, sourceIndex is the member slot
// returned by PlaySound.
SOggChannel* COggAudio::FindChannel(int32_t sourceIndex, int32_t syncGroup)
{
    if (syncGroup >= 0) {
        OggSyncGroup* g = SyncGroup(syncGroup);
        return g != nullptr && sourceIndex >= 0 && size_t(sourceIndex) < g->channels.size()
                   ? g->channels[size_t(sourceIndex)].get()
                   : nullptr;
    }
    OggThread* t = nullptr;
    return ThreadFor(sourceIndex, &t, false);
}

// Fills in rate, channels, sample count and length by opening the stream briefly; the probe's
// destructor closes it. If the file is not found the sound is left untouched, and if the stream
// does not open only the length is set to 0.
void COggAudio::ReadInfo(AudioSound* sound)
{
    std::string lookedUp;
    if (sound->streamedFromFile && !Audio_ResolveStreamPath(sound, &lookedUp)) {
        g_runnerConsole->Output("can't find file for %s at %s\n", sound->fileName.c_str(), lookedUp.c_str());
        return;
    }
    SOggChannel probe;
    // Nothing is decoded here, so the two halves of sample memory are released at once.
    probe.pcm.reset();
    if (!probe.OpenStream(sound, nullptr, nullptr)) {
        sound->length = 0.0f;
        return;
    }
    const ogg_int64_t total = ov_pcm_total(&probe.file, -1);
    sound->sampleRate = probe.streamRate;
    sound->channels = probe.streamChannels;
    sound->sampleCount = total < 0 ? 0 : total;
    // Samples per channel divided by the rate: 441000 at 44100 gives 10 seconds. A negative total
    // is an error code from the decoder and counts as 0.
    sound->length = total < 0 || probe.streamRate <= 0 ? 0.0f : float(double(total) / probe.streamRate);
}

// Regular upkeep on the caller's side: prints worker messages, releases voices whose stream has
// ended, frees destroyed streams, and removes failed sync groups.
void COggAudio::Update(std::vector<std::unique_ptr<AudioVoice>>& voices)
{
    for (auto& t : m_threads) {
        if (!t->created) continue;
        t->messages.Flush(t->mutex, t->index, true);
        for (auto& ch : t->channels) {
            // Source indices rise along a thread's channels, so once one is past the voices, all
            // later ones are too.
            if (size_t(ch->sourceIndex) >= voices.size()) break;
            AudioVoice* v = voices[size_t(ch->sourceIndex)].get();
            if (!v->active || !v->streamed) continue;
            t->mutex.Lock();
            const bool active = ch->active;
            t->mutex.Unlock();
            // The flag was copied under the lock, and the voice is released after unlocking, so
            // the worker is not held up meanwhile.
            if (!active) Audio_ReleaseVoice(v);
        }
    }
    for (size_t i = g_AudioStreams.size(); i-- > 0;) {
        AudioSound* s = g_AudioStreams[i].get();
        if (s == nullptr || !s->destroyed) continue;
        bool inUse = false;
        for (auto& t : m_threads) {
            if (!t->created) continue;
            t->mutex.Lock();
            // Both pointers count: sound is what the worker plays now, pendingSound what it has
            // yet to take up. Freeing the record while an active channel holds either would leave
            // the worker reading freed memory.
            for (auto& ch : t->channels) inUse = inUse || (ch->active && (ch->sound == s || ch->pendingSound == s));
            t->mutex.Unlock();
        }
        // Empties the slot without erasing it, so the indices of the other streams stay valid.
        if (!inUse) g_AudioStreams[i].reset();
    }
    for (size_t i = 0; i < m_syncGroups.size(); ++i) {
        OggSyncGroup* g = m_syncGroups[i].get();
        if (g == nullptr) continue;
        g->messages.Flush(g->mutex, g->index, true);
        g->mutex.Lock();
        const bool failed = g->failed;
        g->mutex.Unlock();
        // A failed group's thread leaves its loop by itself, but the join and the freeing have to
        // come from another thread, which is done here.
        if (failed) DestroySyncGroup(int32_t(i));
    }
}

// Waits for every started worker but frees and prints nothing, because at exit the console may
// already be gone.
void COggAudio::JoinWorkers()
{
    for (auto& t : m_threads)
        if (t->created) Join(*t);
    for (auto& g : m_syncGroups)
        if (g != nullptr && g->created) Join(*g);
}

void COggAudio::Shutdown()
{
    for (auto& t : m_threads)
        if (t->created) StopThread(*t);
    m_threads.clear();
    m_threadCount = 0;
    m_channelTotal = 0;
    for (size_t i = 0; i < m_syncGroups.size(); ++i) DestroySyncGroup(int32_t(i));
    m_syncGroups.clear();
    m_debugGroup = -1;
}

// ---- Whole decoding ----

namespace {

// A whole Ogg image decoded to 16-bit PCM, apart from OpenAL and the console:
// what the decode has to say is kept in `messages`, in order. No PCM
// (`usable` false) when the image cannot be opened or claims no sane size.
struct DecodedOgg {
    // Interleaved samples, trimmed to what was really decoded.
    std::vector<uint8_t> pcm;
    int32_t channels = 1, rate = 0;
    bool usable = false;
    // Text here does not rule out usable PCM: a decode that stops early reports the error and
    // still keeps what it got.
    std::vector<std::string> messages;
};

// The attribute lets the compiler check the arguments against the format string.
void Note(DecodedOgg& decoded, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Note(DecodedOgg& decoded, const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    decoded.messages.emplace_back(text);
}

// Decodes an image in one go, using a channel merely as the decoder's data source. The image is
// borrowed and must stay valid during the call. The temporary sound is declared before the decoder
// so that it outlives it.
DecodedOgg DecodeOggImage(const uint8_t* image, int32_t size, const std::string& fileName)
{
    DecodedOgg decoded;
    AudioSound source; // only the image, for the memory callbacks
    source.oggImage = image;
    source.oggImageSize = size;
    SOggChannel decoder;
    decoder.pcm.reset();
    decoder.sound = &source;
    decoder.readPosition = 0;
    const ov_callbacks callbacks{OggMemory_Read, OggMemory_Seek, OggMemory_Close, OggMemory_Tell};
    const int result = ov_open_callbacks(&decoder, &decoder.file, nullptr, 0, callbacks);
    if (result < 0) {
        Note(decoded, "Error %d opening ogg stream for %s\n", result, fileName.c_str());
        return decoded;
    }
    // Set by hand because OpenStream was bypassed; without it the destructor would not release the
    // decoder.
    decoder.open = true;
    const vorbis_info* info = ov_info(&decoder.file, -1);
    decoded.channels = info != nullptr ? info->channels : 1;
    decoded.rate = info != nullptr ? int32_t(info->rate) : 0;
    // Two bytes per sample, so 4 for a stereo frame: 1000000 frames need 4000000 bytes.
    const int64_t frameBytes = decoded.channels == 1 ? 2 : 4;
    const ogg_int64_t total = ov_pcm_total(&decoder.file, -1);
    // A damaged header can claim any length; refuse sizes no sound has.
    const int64_t expected = total > 0 ? total * frameBytes : 0;
    // The upper limit matters further on, where sizes are narrowed to 32 bits for the messages and
    // for OpenAL.
    if (expected <= 0 || expected > INT32_MAX || decoded.rate <= 0) {
        Note(decoded, "ERROR: failed to allocate buffer of %d bytes for sound %s\n",
             int32_t(std::clamp<int64_t>(expected, INT32_MIN, INT32_MAX)), fileName.c_str());
        return decoded;
    }
    decoded.pcm.resize(size_t(expected));
    int64_t done = 0;
    while (done < expected) {
        int bitstream = 0;
        // A request never exceeds the room left, so done cannot run past expected.
        const long got = ov_read(&decoder.file, reinterpret_cast<char*>(decoded.pcm.data() + done),
                                 int(std::min<int64_t>(expected - done, 65536)), &bitstream);
        if (got == 0) break;
        if (got < 0) {
            Note(decoded, "ov_read error: %ld\n", got);
            break;
        }
        done += got;
    }
    if (done != expected)
        Note(decoded, "Ogg unexpected decompressed size: %d (expected: %d)\n", int32_t(done), int32_t(expected));
    decoded.pcm.resize(size_t(done));
    decoded.usable = true;
    return decoded;
}

// Holds early results between Audio_DecodeAhead, which starts them, and DecompressOgg, which takes
// them by image address and size.
DecodeAhead<DecodedOgg> s_decodeAhead;

} // namespace

void Audio_DecodeAhead(const std::vector<EncodedBytes>& images)
{
    s_decodeAhead.Start(images, [](const EncodedBytes& image) {
        // No sound name is known at this point. Results that carry messages are discarded by
        // DecompressOgg, so the empty name does not reach the console.
        return DecodeOggImage(image.bytes, int32_t(image.count), {});
    });
}

void Audio_FinishDecodeAhead()
{
    s_decodeAhead.Finish();
}

// Turns a sound's whole image into one AL buffer, from the early decode if it succeeded and
// otherwise by decoding now. Returns 0 if there is no image or no usable PCM; otherwise the caller
// has to delete the buffer.
uint32_t DecompressOgg(AudioSound* sound)
{
    g_runnerConsole->Output("Decoding ogg %s ...\n", sound->fileName.c_str());
    if (sound->oggImage == nullptr) return 0;
    std::optional<DecodedOgg> ahead = s_decodeAhead.Take(sound->oggImage, uint32_t(sound->oggImageSize));
    // Messages name the sound, which the early decode did not know: a
    // failed one is decoded again here.
    if (ahead && !ahead->messages.empty()) ahead.reset();
    const DecodedOgg decoded = ahead ? std::move(*ahead) : DecodeOggImage(sound->oggImage, sound->oggImageSize, sound->fileName);
    for (const std::string& message : decoded.messages) g_runnerConsole->Output("%s", message.c_str());
    if (!decoded.usable) return 0;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, FormatOf(decoded.channels), decoded.pcm.data(), ALsizei(decoded.pcm.size()), decoded.rate);
    Audio_CheckALError("DecompressOgg: alBufferData");
    return buffer;
}

// ---- Sync groups ----

namespace {

// A group member is skipped while both its last gain and its sound's gain are below this, which
// saves the decoding.
constexpr float kAudibleGain = 0.01f;

// The group counterpart of OggChannel_Stop. Members have no source of their own, since the group's
// single source plays the mix, so there is nothing to stop or unqueue.
void CloseChannel(SOggChannel& ch, Mutex& mutex)
{
    ch.CloseStream();
    ch.state = OGG_IDLE;
    ch.buffersConsumed = 0;
    SetActive(ch, mutex, false);
}

// Decodes one piece of a member and mixes it into the group's current mix
// buffer, the gain ramping from the member's last gain to its sound's gain.
int32_t OggChannel_MixFill(SOggChannel& ch, bool loop, OggSyncGroup& g)
{
    const int32_t bytes = ch.Decode(loop, g.messages, g.mutex);
    // Read once, so that the end of this ramp and the start of the next are the same value even if
    // the gain changes in between.
    const float gain = ch.sound->gain;
    if (bytes > 0)
        OggSyncGroup_Mix(g.mix->samples[g.mixIndex],
                         reinterpret_cast<const int16_t*>(ch.pcm.get() + ch.half * OGG_BUFFER_BYTES), bytes,
                         ch.lastGain, gain);
    ch.lastGain = gain;
    ch.half ^= 1;
    return bytes;
}

// Every member re-aligned to the group clock and mixed into the current buffer.
void OggSyncGroup_FillChannels(OggSyncGroup& g, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        SOggChannel& ch = *g.channels[size_t(i)];
        if (!ch.open || ch.sound == nullptr) continue;
        // The group clock folded into the member's own length: at 250000 frames, a member of
        // 100000 belongs at 50000.
        const int64_t reference = ch.totalSamples > 0 ? g.framesMixed % ch.totalSamples : 0;
        // A silent member is not decoded and falls behind the clock. The seek below puts it back
        // in place once it becomes audible.
        if (ch.lastGain < kAudibleGain && ch.sound->gain < kAudibleGain) continue;
        ++ch.buffersConsumed;
        // Seeking is done only on a mismatch; a member that was decoded without a break is
        // normally already where it should be.
        if (ov_pcm_tell(&ch.file) != reference) ov_pcm_seek(&ch.file, reference);
        if (OggChannel_MixFill(ch, g.loop, g) == 0) ch.state = OGG_ENDED;
        if (ch.state == OGG_ENDED) CloseChannel(ch, g.mutex);
    }
}

// Opens the first `count` members and mixes their first piece into buffer 0.
bool OggSyncGroup_OpenChannels(OggSyncGroup& g, int32_t count)
{
    // On failure, the members opened so far stay open here. The thread closes them through
    // OggSyncGroup_CloseAll when it leaves.
    for (int32_t i = 0; i < count; ++i) {
        SOggChannel& ch = *g.channels[size_t(i)];
        if (ch.sound == nullptr) continue;
        // Starting with equal gains makes the first piece play at full level instead of fading in.
        ch.lastGain = ch.sound->gain;
        if (!ch.OpenStream(ch.sound, nullptr, nullptr)) {
            g.messages.Append(g.mutex, "failed to open stream file!");
            return false;
        }
        ch.state = OGG_LOOPING;
        ch.buffersConsumed = 0;
        const ogg_int64_t total = ov_pcm_total(&ch.file, -1);
        // With an unknown length the clock is not folded, because the remainder by INT64_MAX is
        // the clock itself.
        ch.totalSamples = total > 0 ? total : INT64_MAX;
        if (ch.sound->gain >= kAudibleGain && OggChannel_MixFill(ch, true, g) == 0) CloseChannel(ch, g.mutex);
    }
    return true;
}

void OggSyncGroup_CloseAll(OggSyncGroup& g)
{
    for (auto& ch : g.channels)
        if (ch->open) CloseChannel(*ch, g.mutex);
}

// Sends the full buffer size even if members gave less; the remainder is silence, because mix
// buffers are zeroed before mixing.
void BufferFromMix(OggSyncGroup& g, ALuint buffer)
{
    alBufferData(buffer, g.format, g.mix->samples[g.mixIndex], OGG_BUFFER_BYTES, g.rate);
}

// A start request: members reopened from the beginning, both buffers primed.
// False when a member cannot be opened (the group has failed).
bool OggSyncGroup_Begin(OggSyncGroup& g)
{
    std::memset(g.mix.get(), 0, sizeof(OggMixBuffers));
    g.framesMixed = 0;
    g.mixed = 0;
    // One past the highest slot holding a sound: sounds in slots 0 and 2 give 3. Empty slots in
    // between are skipped when opening and mixing.
    for (size_t i = 0; i < g.channels.size(); ++i)
        if (g.channels[i]->sound != nullptr) g.mixed = int32_t(i) + 1;
    g.mixIndex = 0;
    if (!OggSyncGroup_OpenChannels(g, g.mixed)) return false;
    // The first member sets the format and rate for the whole group. Samples are added one to one
    // without conversion, so the other members need the same channel count and rate.
    // StartSyncGroup requires an added sound, which means slot 0 exists.
    const SOggChannel& first = *g.channels[0];
    g.format = FormatOf(first.streamChannels);
    g.rate = first.streamRate > 0 ? first.streamRate : 44100;
    // Two bytes per sample and channel: a buffer of 16384 bytes would hold 4096 stereo frames.
    g.framesPerBuffer = OGG_BUFFER_BYTES / (2 * std::max(first.streamChannels, 1));
    BufferFromMix(g, g.buffers[0]);
    g.mixIndex = 1;
    // The clock has to advance before the second buffer is mixed, because the members align
    // themselves to it.
    g.framesMixed += g.framesPerBuffer;
    OggSyncGroup_FillChannels(g, g.mixed);
    BufferFromMix(g, g.buffers[1]);
    g.framesMixed += g.framesPerBuffer;
    g.framesMixedShown = g.framesMixed;
    alSourceQueueBuffers(g.source, 2, g.buffers);
    alSourcePlay(g.source);
    // The source was created silent and becomes audible here.
    alSourcef(g.source, AL_GAIN, 1.0f);
    g.mixIndex = 0;
    return true;
}

// Mixes a new piece for each buffer played. The mix buffer is zeroed first because mixing adds to
// it, and framesMixed advances only afterwards, since the members use it as the start of the piece
// being mixed.
void OggSyncGroup_Refill(OggSyncGroup& g)
{
    ALint processed = 0;
    alGetSourcei(g.source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(g.source, 1, &b);
        const int64_t next = g.framesMixed + g.framesPerBuffer;
        g.framesMixedShown = next;
        std::memset(g.mix->samples[g.mixIndex], 0, OGG_BUFFER_BYTES);
        OggSyncGroup_FillChannels(g, g.mixed);
        BufferFromMix(g, b);
        g.mixIndex ^= 1;
        g.framesMixed = next;
        alSourceQueueBuffers(g.source, 1, &b);
    }
}

// Body of a group's thread, one per sync group. Requests are copied and cleared in one locked
// step, then handled in the order start, stop, refill, pause, resume.
int OggSyncThread_Run(Thread* thread)
{
    OggSyncGroup& g = *static_cast<OggSyncGroup*>(thread->m_userData);
    for (;;) {
        const int64_t started = Timing_Microseconds();
        g.mutex.Lock();
        // Failure and quitting share one way out, which empties the source and closes all members,
        // so the group can be destroyed after the join.
        const bool leave = g.failed || g.quit;
        const bool start = g.startRequest, stop = g.stopRequest, pause = g.pauseRequest, resume = g.resumeRequest;
        g.startRequest = g.stopRequest = g.pauseRequest = g.resumeRequest = false;
        for (auto& ch : g.channels) {
            if (ch->pendingSound != nullptr) ch->sound = ch->pendingSound;
            ch->command = 0;
        }
        g.mutex.Unlock();
        if (leave) {
            alSourceStop(g.source);
            UnqueueAll(g.source);
            OggSyncGroup_CloseAll(g);
            return 0;
        }
        ALint state = 0;
        alGetSourcei(g.source, AL_SOURCE_STATE, &state);
        if (start) {
            if (state == AL_PLAYING) {
                g.messages.Append(g.mutex, "OggSyncThread already playing, ignoring new play request\n");
                continue;
            }
            if (!OggSyncGroup_Begin(g)) {
                g.mutex.Lock();
                g.failed = true;
                g.mutex.Unlock();
                // The next pass sees the failed flag and leaves; Update then destroys the group.
                continue;
            }
        }
        bool restart = false;
        if (stop) {
            alSourceStop(g.source);
            UnqueueAll(g.source);
            // With no members mixed, the stopped source is not mistaken below for one that ran
            // dry.
            g.mixed = 0;
        } else {
            ALint now = 0;
            alGetSourcei(g.source, AL_SOURCE_STATE, &now);
            // A source that stopped without a request has run out of buffers. It is refilled first
            // and then played again.
            restart = g.mixed > 0 && now == AL_STOPPED;
        }
        if (restart || state == AL_PLAYING) OggSyncGroup_Refill(g);
        if (restart) {
            alSourcePlay(g.source);
            ++g.restarts;
        }
        // Read again so that a pause posted together with a start finds the source playing and
        // takes effect.
        alGetSourcei(g.source, AL_SOURCE_STATE, &state);
        if (pause && state == AL_PLAYING) alSourcePause(g.source);
        if (resume && state == AL_PAUSED) alSourcePlay(g.source);
        SleepRestOfCycle(started);
    }
}

} // namespace

// The thread must have been joined. The source is stopped and detached before the buffers go,
// since OpenAL does not delete buffers that are attached to a source.
OggSyncGroup::~OggSyncGroup()
{
    channels.clear();
    if (source != 0) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alDeleteSources(1, &source);
    }
    if (buffers[0] != 0) alDeleteBuffers(2, buffers);
}

// Adds samples onto the mix with a linear gain ramp. From 0 to 1 over 4 samples, the gains are 0,
// 0.25, 0.5 and 0.75; the end value is where the next piece starts. Sums are clamped rather than
// wrapping: 30000 plus 10000 gives 32767. With no samples the loop, and with it the division, is
// skipped.
void OggSyncGroup_Mix(int16_t* mix, const int16_t* samples, int32_t bytes, float from, float to)
{
    const int32_t count = bytes / 2;
    for (int32_t i = 0; i < count; ++i) {
        const float gain = from + (float(i) / float(count)) * (to - from);
        const double value = std::trunc(double(gain) * samples[i] + mix[i]);
        mix[i] = int16_t(std::clamp(value, -32767.0, 32767.0));
    }
}

// Returns null for an index out of range and for an empty slot, so callers need one check for
// both.
OggSyncGroup* COggAudio::SyncGroup(int32_t index)
{
    return index >= 0 && size_t(index) < m_syncGroups.size() ? m_syncGroups[size_t(index)].get() : nullptr;
}

int32_t COggAudio::SyncGroupsInUse() const
{
    return int32_t(std::count_if(m_syncGroups.begin(), m_syncGroups.end(), [](const auto& g) { return g != nullptr; }));
}

// Sets up a group with its own source, buffers and thread, and returns its slot as the handle. The
// first free slot is reused; with none free the list grows by 8, and existing handles stay valid.
int32_t COggAudio::CreateSyncGroup(bool loop)
{
    size_t slot = 0;
    while (slot < m_syncGroups.size() && m_syncGroups[slot]) ++slot;
    if (slot == m_syncGroups.size()) m_syncGroups.resize(m_syncGroups.size() + 8);
    auto g = std::make_unique<OggSyncGroup>();
    g->index = int32_t(slot);
    g->loop = loop;
    for (int32_t i = 0; i < ChannelsPerThread(); ++i) {
        auto ch = std::make_unique<SOggChannel>();
        ch->GenerateBuffers();
        g->channels.push_back(std::move(ch));
    }
    g->mix = std::make_unique<OggMixBuffers>();
    alGenSources(1, &g->source);
    alSourcef(g->source, AL_GAIN, 0.0f);
    alGenBuffers(2, g->buffers);
    // The object itself stays in place when its owner moves into the list or the list grows, so
    // the pointer given to the thread remains good.
    OggSyncGroup* group = g.get();
    m_syncGroups[slot] = std::move(g);
    group->created = true;
    if (!group->thread.Start(OggSyncThread_Run, group)) {
        g_runnerConsole->Output("Error %d creating ogg thread\n", group->thread.m_lastError);
        group->created = false;
    }
    return int32_t(slot);
}

// Joins the thread before printing its last messages and freeing the group. A group whose thread
// did not start has created false and skips the join.
void COggAudio::DestroySyncGroup(int32_t index)
{
    OggSyncGroup* g = SyncGroup(index);
    if (g == nullptr) return;
    if (g->created) {
        Join(*g);
        g->created = false;
    }
    g->messages.Flush(g->mutex, g->index, false);
    m_syncGroups[size_t(index)].reset();
    if (m_debugGroup == index) m_debugGroup = -1;
}

// Raises one request flag for the group's thread. Repeated requests within one pass merge into
// one, because the thread clears the flag when it copies it.
static void SetRequest(OggSyncGroup* g, bool OggSyncGroup::*request)
{
    if (g == nullptr) return;
    g->mutex.Lock();
    g->*request = true;
    g->mutex.Unlock();
}

void COggAudio::StartSyncGroup(int32_t index)
{
    OggSyncGroup* g = SyncGroup(index);
    if (g == nullptr) return;
    g->mutex.Lock();
    // A group without sounds is not started and does not report itself as playing.
    if (g->added > 0) {
        g->startRequest = true;
        g->playing = true;
    }
    g->mutex.Unlock();
}

void COggAudio::StopSyncGroup(int32_t index)
{
    OggSyncGroup* g = SyncGroup(index);
    if (g == nullptr) return;
    g->mutex.Lock();
    g->stopRequest = true;
    g->playing = false;
    g->mutex.Unlock();
}

void COggAudio::PauseSyncGroup(int32_t index)
{
    SetRequest(SyncGroup(index), &OggSyncGroup::pauseRequest);
}

void COggAudio::ResumeSyncGroup(int32_t index)
{
    SetRequest(SyncGroup(index), &OggSyncGroup::resumeRequest);
}

// Reports what was last asked for, not the state of the source: true from the start request until
// a stop request, also while paused.
bool COggAudio::SyncGroupIsPlaying(int32_t index)
{
    OggSyncGroup* g = SyncGroup(index);
    if (g == nullptr) return false;
    g->mutex.Lock();
    const bool playing = g->playing;
    g->mutex.Unlock();
    return playing;
}

// Position in seconds: the source's offset within its queue plus the frames mixed so far, over the
// first member's rate. An offset of 4410 with 39690 mixed at 44100 gives 1.0. The value is not
// folded back when members loop, and an unknown group gives -1.
double COggAudio::SyncGroupPosition(int32_t index)
{
    OggSyncGroup* g = SyncGroup(index);
    if (g == nullptr) return -1.0;
    int32_t rate = 44100;
    if (!g->channels.empty() && g->channels[0]->pendingSound != nullptr) {
        AudioSound* s = g->channels[0]->pendingSound;
        // A rate not known yet is read from the stream here; if that fails, 44100 is used.
        if (s->sampleRate <= 0) ReadInfo(s);
        if (s->sampleRate > 0) rate = s->sampleRate;
    }
    ALint offset = 0;
    alGetSourcei(g->source, AL_SAMPLE_OFFSET, &offset);
    return double(offset + g->framesMixedShown.load()) / rate;
}
