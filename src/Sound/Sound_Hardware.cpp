/*
 * Plays samples through OpenAL and passes music on to the media-control player. A table of slots
 * links the indices callers hold to loaded samples, and a single state record keeps the master
 * volume and the one current music. Init takes over a device opened ahead or opens it itself;
 * loading and playing come after it, and Quit frees the samples before the context goes. The
 * Sound_* functions choose between music and sample by file ending, by music name or by slot kind.
 * Volume changes are stored as steps that Tick applies frame by frame.
 */
#include "Sound/Sound_Hardware.h"

#include "Platform/Console.h"
#include "Host_MediaControl.h"
#include "Option/Option_RunnerOptions.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Sound_MP3.h"
#include "Sound/Sound_WaveImage.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>
#include <vector>

namespace {

struct HardwareState {
    bool initialised = false;
    float masterVolume = 1.0f;
    std::string musicName;
    float musicVolume = 1.0f;
    float musicFadeStep = 0.0f;
    int32_t musicFadeSteps = 0;
};
HardwareState s_hw;
std::vector<SoundSlot> s_slots;
// The device being opened on a thread of its own (SoundHardware::BeginOpen):
// the opening's error, ALUT_ERROR_NO_ERROR once it is open.
std::future<ALenum> s_opening;

constexpr size_t kMusicNameLength = 255;

bool Off()
{
    return !Audio_SoundOn();
}

// Every call of this layer is followed by this check.
void CheckErrors()
{
    // Both getters clear the error they return, so an error is reported once and not again after
    // the next call.
    const ALenum al = alGetError();
    if (al != AL_NO_ERROR) g_runnerConsole->Output("AL Error : %08x(%d)\n", al, al);
    const ALenum alut = alutGetError();
    if (alut != ALUT_ERROR_NO_ERROR) g_runnerConsole->Output("ALUT Error : %s\n", alutGetErrorString(alut));
}

bool EndsWith(const std::string& text, const char* ending)
{
    const size_t n = std::strlen(ending);
    return text.size() >= n && text.compare(text.size() - n, n, ending) == 0;
}

void KeepMusicName(std::string name)
{
    if (name.size() > kMusicNameLength) name.resize(kMusicNameLength);
    s_hw.musicName = std::move(name);
}

} // namespace

HardwareSound::~HardwareSound()
{
    // A buffer cannot be deleted while a source still holds it, so the sources are stopped,
    // detached and deleted first. The context must still be open here.
    alSourceStopv(4, sources);
    for (ALuint s : sources) alSourcei(s, AL_BUFFER, 0);
    alDeleteSources(4, sources);
    if (buffer != 0) alDeleteBuffers(1, &buffer);
}

// Opens the device and its context: ALUT_ERROR_NO_ERROR, or why it failed.
static ALenum OpenDevice()
{
    return alutInit(nullptr, nullptr) ? ALUT_ERROR_NO_ERROR : alutGetError();
}

void SoundHardware::BeginOpen()
{
    if (Off() || s_hw.initialised || s_opening.valid()) return;
    s_opening = std::async(std::launch::async, OpenDevice);
}

// How BeginOpen's opening ended (its thread has ended); nothing when it was
// not begun.
static std::optional<ALenum> FinishOpening()
{
    if (!s_opening.valid()) return std::nullopt;
    // get() waits for the thread and leaves the future invalid, so the result is handed out once
    // and later calls give nothing.
    return s_opening.get();
}

void SoundHardware::Init()
{
    // Collected before the check of Off, so that a device opened ahead is closed again when sound
    // was turned off in the meantime.
    const std::optional<ALenum> begun = FinishOpening();
    if (Off()) {
        if (begun == ALUT_ERROR_NO_ERROR) alutExit();
        return;
    }
    const ALenum error = begun ? *begun : OpenDevice();
    if (error != ALUT_ERROR_NO_ERROR) {
        // No sound card or server: the game runs as with "-noaudio", and
        // nothing more is said of it.
        g_runnerConsole->Output("No sound device could be opened (%s): the game runs without sound\n",
                                alutGetErrorString(error));
        g_RunnerOptions.audio = false;
        return;
    }
    // OpenAL Soft needs no process-wide set-up of its own before the first device.
    s_hw.initialised = true;
    s_hw.musicName.clear();
    CheckErrors();
}

void SoundHardware::Quit()
{
    // A device opened ahead for a run that ended before its sounds were prepared.
    if (FinishOpening() == ALUT_ERROR_NO_ERROR && !s_hw.initialised) alutExit();
    if (!s_hw.initialised) return;
    Audio_Shutdown();
    // The samples' destructors make OpenAL calls, so the table is emptied before alutExit destroys
    // the context.
    s_slots.clear();
    // The music goes while the device is still open; files that ended and
    // were left open are closed with it.
    MP3_Stop();
    Host_MciCloseAll();
    alutExit();
    // Back to the defaults, initialised false among them, so a later Init starts afresh.
    s_hw = HardwareState{};
}

bool SoundHardware::Initialised()
{
    return s_hw.initialised;
}

std::unique_ptr<HardwareSound> SoundHardware::Load(const uint8_t* image, uint32_t size)
{
    if (!SoundImage_Fits(image, size)) {
        g_runnerConsole->Output("Sound not loaded: its header claims more than its %u bytes\n", size);
        return nullptr;
    }
    // Throws away an error left by earlier calls, so that the check after the load sees this
    // load's errors alone.
    alGetError();
    const ALuint buffer = alutCreateBufferFromFileImage(image, ALsizei(size));
    const ALenum alut = alutGetError();
    if (alut != ALUT_ERROR_NO_ERROR) {
        g_runnerConsole->Output("ALUT error on load %08x(%d) : %s\n", alut, alut, alutGetErrorString(alut));
        return nullptr;
    }
    const ALenum al = alGetError();
    if (al != AL_NO_ERROR) {
        g_runnerConsole->Output("AL error on load %08x(%d)\n", al, al);
        return nullptr;
    }
    auto sound = std::make_unique<HardwareSound>();
    sound->buffer = buffer;
    alGenSources(4, sound->sources);
    for (ALuint s : sound->sources) alSourcei(s, AL_BUFFER, ALint(buffer));
    CheckErrors();
    return sound;
}

void SoundHardware::Play(HardwareSound* sound, bool loop)
{
    if (Off() || sound == nullptr) return;
    // The sources are taken in turn: 0, 1, 2, 3 and 0 again. Up to four plays can overlap; a fifth
    // while the first still sounds restarts that source.
    const ALuint source = sound->sources[sound->next];
    sound->next = (sound->next + 1) % 4;
    alSourcef(source, AL_GAIN, sound->volume * s_hw.masterVolume);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
    CheckErrors();
}

void SoundHardware::Stop(HardwareSound* sound)
{
    if (Off() || sound == nullptr) return;
    alSourceStopv(4, sound->sources);
    CheckErrors();
}

bool SoundHardware::Playing(const HardwareSound* sound)
{
    if (Off() || sound == nullptr) return false;
    for (ALuint s : sound->sources) {
        ALint state = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return true;
    }
    return false;
}

void SoundHardware::SetVolume(HardwareSound* sound, float target, int32_t milliseconds)
{
    if (Off() || sound == nullptr) return;
    // Only the steps are set here; Tick moves the volume. From 1.0 to 0.25 over 3 frames the step
    // is -0.25, and the ticks give 0.75, 0.5 and 0.25.
    sound->fadeSteps = Audio_FramesFor(milliseconds);
    sound->fadeStep = (target - sound->volume) / float(sound->fadeSteps);
}

void SoundHardware::SetMusicVolume(float target, int32_t milliseconds)
{
    if (Off()) return;
    // A fade begun during another replaces it and starts from the volume reached so far.
    s_hw.musicFadeSteps = Audio_FramesFor(milliseconds);
    s_hw.musicFadeStep = (target - s_hw.musicVolume) / float(s_hw.musicFadeSteps);
}

void SoundHardware::SetMasterVolume(float volume)
{
    if (!Off()) s_hw.masterVolume = volume;
}

float SoundHardware::MasterVolume()
{
    return s_hw.masterVolume;
}

void SoundHardware::Tick()
{
    if (Off()) return;
    Audio_CheckALError("SoundHardware::Tick");
    for (SoundSlot& slot : s_slots) {
        HardwareSound* h = slot.sample.get();
        if (!slot.inUse || h == nullptr || h->fadeSteps <= 0) continue;
        h->volume = std::clamp(h->volume + h->fadeStep, 0.0f, 1.0f);
        --h->fadeSteps;
        for (ALuint s : h->sources) {
            ALint state = 0;
            alGetSourcei(s, AL_SOURCE_STATE, &state);
            // Idle sources need no update, since Play sets the gain from the volume when it starts
            // one.
            if (state == AL_PLAYING) alSourcef(s, AL_GAIN, h->volume * s_hw.masterVolume);
        }
    }
    if (s_hw.musicFadeSteps > 0) {
        --s_hw.musicFadeSteps;
        s_hw.musicVolume += s_hw.musicFadeStep;
        // The music gets its own volume alone; the master volume is not multiplied in.
        MP3_SetVolume(s_hw.musicVolume);
    }
}

void SoundHardware::PlayMP3(const char* name, bool loop)
{
    if (Off()) return;
    if (!s_hw.musicName.empty()) StopMusic();
    KeepMusicName(name);
    MP3_Play(s_hw.musicName.c_str(), loop);
}

void SoundHardware::PlayMIDI(const char* name, bool loop)
{
    if (Off()) return;
    std::string mp3 = name;
    const size_t dot = mp3.rfind('.');
    // "song.mid" becomes "song" and then "song.mp3", so the music played and the name kept are
    // those of the MP3.
    if (dot != std::string::npos) mp3.resize(dot);
    PlayMP3((mp3 + ".mp3").c_str(), loop);
}

void SoundHardware::StopMusic()
{
    s_hw.musicName.clear();
    MP3_Stop();
}

float SoundHardware::MusicVolume()
{
    return s_hw.musicVolume;
}

const std::string& SoundHardware::MusicName()
{
    return s_hw.musicName;
}

int32_t Sound_NewSlot(int32_t kind)
{
    size_t index = 0;
    while (index < s_slots.size() && s_slots[index].inUse) ++index;
    // Growing the table can move its slots, so a SoundSlot pointer from Sound_Slot must not be
    // held across a new slot. Indices stay good.
    if (index == s_slots.size()) s_slots.emplace_back();
    SoundSlot& slot = s_slots[index];
    slot.inUse = true;
    // Kind 3 is stored as 1, so later checks for music need to test one value.
    slot.kind = kind == 3 ? 1 : kind;
    slot.sample.reset();
    return int32_t(index);
}

int32_t Sound_SlotFromBytes(const uint8_t* bytes, uint32_t size, int32_t kind)
{
    const int32_t index = Sound_NewSlot(kind);
    // The index is returned even when no sample was loaded: for music, with sound off or after a
    // failed load. Playing the missing sample then does nothing.
    if (s_slots[size_t(index)].kind != 1 && !Off()) s_slots[size_t(index)].sample = SoundHardware::Load(bytes, size);
    return index;
}

int32_t Sound_SlotFromImage(const uint8_t* entry, int32_t kind)
{
    uint32_t size;
    std::memcpy(&size, entry, 4);
    return Sound_SlotFromBytes(entry + 4, size, kind);
}

SoundSlot* Sound_Slot(int32_t index)
{
    return index >= 0 && size_t(index) < s_slots.size() ? &s_slots[size_t(index)] : nullptr;
}

int32_t Sound_SlotCount()
{
    return int32_t(s_slots.size());
}

void Sound_ClearSlots()
{
    s_slots.clear();
}

// Null for a bad index as well as for a slot without a sample; the functions that take the result
// accept null.
static HardwareSound* SlotSample(int32_t slot)
{
    SoundSlot* s = Sound_Slot(slot);
    return s != nullptr ? s->sample.get() : nullptr;
}

void Sound_Play(const char* fileName, int32_t slot, bool loop)
{
    if (Off()) return;
    const std::string name = fileName != nullptr ? fileName : "";
    if (EndsWith(name, ".mp3")) SoundHardware::PlayMP3(name.c_str(), loop);
    else if (EndsWith(name, ".mid") || EndsWith(name, ".midi")) SoundHardware::PlayMIDI(name.c_str(), loop);
    else SoundHardware::Play(SlotSample(slot), loop);
}

void Sound_Stop(const char* fileName, int32_t slot)
{
    if (Off()) return;
    // The current music is known by name, not by slot. No match means that the slot's sample is
    // meant.
    if (fileName != nullptr && !s_hw.musicName.empty() && s_hw.musicName == fileName) SoundHardware::StopMusic();
    else SoundHardware::Stop(SlotSample(slot));
}

bool Sound_IsPlaying(const char* fileName, int32_t slot)
{
    if (Off()) return false;
    if (fileName != nullptr && !s_hw.musicName.empty() && s_hw.musicName == fileName) return MP3_IsPlaying();
    return SoundHardware::Playing(SlotSample(slot));
}

void Sound_SetVolume(int32_t slot, float volume, int32_t milliseconds)
{
    const SoundSlot* s = Sound_Slot(slot);
    if (s == nullptr) return;
    // A music slot has no sample, so its volume goes to the shared music volume, whichever music
    // is playing.
    if (s->kind == 1) SoundHardware::SetMusicVolume(volume, milliseconds);
    else SoundHardware::SetVolume(s->sample.get(), volume, milliseconds);
}

void Sound_SetMasterVolume(float volume)
{
    SoundHardware::SetMasterVolume(volume);
}
