/*
 * Keeps the sound records in four tables and turns an integer id into a record by the range it
 * falls in. At load, Audio_Load creates the asset records, Audio_WAVs points them at their bytes
 * in an audio chunk, and Audio_PrepareSound turns those bytes into an OpenAL buffer or hands the
 * image to the Ogg streamer; each step reads what the one before it stored. Run-time streams skip
 * all that and get a finished record from a file path. The queries at the end resolve playing
 * instances through the voices in g_Audio.
 */
#include "Sound/Audio_Sound.h"

#include "Platform/Console.h"
#include "Support/Support_SaveArea.h"
#include "Support/Support_DataFile.h"
#include "Option/Option_RunnerState.h"
#include "Option/Option_RunnerOptions.h"
#include "Sound/Audio_Buffer.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Sound_Chunk.h"
#include "Sound/Sound_WaveImage.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <cstring>
#include <sys/stat.h>

// Indexed by asset id. Empty chunk entries stay as null slots, so the ids line up with
// g_AudioAssetNames and every user has to test for null.
AudioSoundTable g_AudioAssets;
std::vector<std::string> g_AudioAssetNames;
AudioSoundTable g_AudioBufferSounds;
AudioSoundTable g_AudioPlayQueues;
AudioSoundTable g_AudioStreams;

namespace {

bool FileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Storage flags from a kind code: 1 to 100 stream from a file, 102 streams
// from memory, 103 decodes at load, everything else is a WAV image.
void ApplyKind(AudioSound& s, int32_t kind)
{
    // Kind 50 sets streamedFromFile and ogg, 102 sets ogg alone, 103 sets decodeAtLoad alone, and
    // 101 or 0 leaves all three false.
    s.streamedFromFile = kind >= 1 && kind <= AUDIO_KIND_STREAM_FILE;
    s.ogg = s.streamedFromFile || kind == AUDIO_KIND_STREAM_MEMORY;
    s.decodeAtLoad = kind == AUDIO_KIND_DECODE_AT_LOAD;
}

// A sound id or, for an instance id, the sound its voice plays (-1 without one).
int32_t SoundIdOf(int32_t id)
{
    if (id < AUDIO_INSTANCE_BASE) return id;
    // Only active voices count, so the id of an instance that has ended gives -1.
    for (const auto& v : g_Audio.voices)
        if (v->active && v->instanceId == id) return v->soundId;
    return -1;
}

AudioSound* TableEntry(AudioSoundTable& table, int64_t slot)
{
    return slot >= 0 && slot < int64_t(table.size()) ? table[size_t(slot)].get() : nullptr;
}

} // namespace

AudioSound::~AudioSound()
{
    // Clearing a table therefore deletes OpenAL buffers too, which needs the OpenAL context to be
    // still there.
    ReleaseBuffer();
}

void AudioSound::ReleaseBuffer()
{
    if (alBuffer > 0 && alIsBuffer(ALuint(alBuffer))) {
        const ALuint name = ALuint(alBuffer);
        alDeleteBuffers(1, &name);
    }
    // A value of -1 is kept, because Audio_GetSoundLength treats it differently from 0.
    if (alBuffer > 0) alBuffer = 0;
}

size_t Audio_FreeSlot(AudioSoundTable& table, size_t growth)
{
    size_t slot = 0;
    while (slot < table.size() && table[slot]) ++slot;
    // A full table of 3 slots with growth 16 becomes 19 slots and gives slot 3. Growth must be at
    // least 1, or the result would lie past the end. Resizing moves only the owning pointers, so
    // AudioSound addresses held elsewhere stay valid.
    if (slot == table.size()) table.resize(table.size() + growth);
    return slot;
}

bool Audio_SoundOn()
{
    return g_RunnerOptions.audio;
}

bool Audio_EngineChosen()
{
    return (g_RunnerOptions.flags & OPTION_USE_AUDIO_ENGINE) != 0;
}

bool Audio_EngineInUse()
{
    return g_Audio.inUse;
}

bool Audio_Load(uint8_t* payload, uint32_t length, uint8_t*)
{
    g_runnerConsole->Output("Audio_Load()\n");
    std::vector<std::optional<SoundChunkEntry>> slots;
    if (!SoundChunk_Read(payload, length, slots)) return false;
    // Reached only after a successful read, so a bad chunk leaves the old tables alone. Clearing
    // before the resize keeps old records from surviving in slots that are now empty.
    g_AudioAssets.clear();
    g_AudioAssets.resize(slots.size());
    g_AudioAssetNames.assign(slots.size(), std::string());
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) continue;
        const SoundChunkEntry& e = *slots[i];
        auto s = std::make_unique<AudioSound>();
        s->fileName = e.fileName != nullptr ? e.fileName : "";
        s->gain = e.volume;
        s->groupId = e.word7;
        s->audioIndex = e.audioIndex;
        s->alBuffer = 0;
        ApplyKind(*s, e.kind);
        g_AudioAssets[i] = std::move(s);
        g_AudioAssetNames[i] = e.name != nullptr ? e.name : "";
    }
    return true;
}

bool Audio_WAVs(const uint8_t* payload, uint32_t length, const uint8_t* block, uint64_t blockSize, int32_t groupId)
{
    g_runnerConsole->Output("Audio_WAVs()\n");
    if (length < 4) return true;
    const uint32_t count = DataFile_LoadU32(payload);
    // The offsets that really fit behind the count word: a length of 20 has room for 4, whatever
    // the count claims.
    const uint64_t listed = (uint64_t(length) - 4) / 4;
    for (auto& s : g_AudioAssets) {
        if (!s) continue;
        // Without a group table every record belongs to group 0, whatever the chunk said.
        if (AudioGroup_Count() == 0) s->groupId = 0;
        if (s->groupId != groupId) continue;
        s->data = nullptr;
        // An index outside the table, or an entry that does not fit the block,
        // leaves the sound without data (it is then never heard).
        if (s->streamedFromFile || s->audioIndex < 0 || uint32_t(s->audioIndex) >= count ||
            uint64_t(s->audioIndex) >= listed)
            continue;
        const uint32_t at = DataFile_LoadU32(payload + 4 + 4 * size_t(s->audioIndex));
        // Offset 0 means no entry. The sums are made in 64 bits so that a large offset cannot wrap
        // round and pass the test.
        if (at == 0 || uint64_t(at) + 4 > blockSize) continue;
        const uint32_t bytes = DataFile_LoadU32(block + at);
        if (uint64_t(at) + 4 + bytes > blockSize) {
            g_runnerConsole->Output("Audio entry %d of sound %s does not fit the data\n", s->audioIndex,
                                    s->fileName.c_str());
            continue;
        }
        // Points into the block without copying, so the block must outlive the record's use of it;
        // in-memory streams read from it while they play.
        s->data = block + at;
    }
    return true;
}

bool AudioGroup_Load(uint8_t* payload, uint32_t length, uint8_t*)
{
    g_runnerConsole->Output("AudioGroup_Load()\n");
    uint32_t count = 0;
    if (!DataFile_OffsetList(payload, length, count, "audio group")) return false;
    if (count == 0) return true;
    // The table must exist before names are set. An entry with offset 0 keeps its index but gets
    // no name here.
    AudioGroup_CreateTable(int32_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = DataFile_LoadU32(payload + 4 + 4 * i);
        if (at == 0) continue;
        if (!DataFile_CheckArray(at, 1, 4, "audio group entry")) return false;
        const char* name = DataFile_Text(DataFile_LoadU32(g_DataFile.base + at), "audio group name");
        if (DataFile_IsDamaged()) return false;
        AudioGroup_SetName(int32_t(i), name);
    }
    return true;
}

void Audio_PrepareSound(AudioSound* sound, int32_t groupId)
{
    if (!Audio_SoundOn() || sound == nullptr || sound->data == nullptr) return;
    if (AudioGroup_Count() != 0 && sound->groupId != groupId) return;
    if (AudioGroup_Count() == 0) sound->groupId = 0;
    if (sound->streamedFromFile) {
        sound->resolvedPath.clear();
        return;
    }
    const uint32_t bytes = DataFile_LoadU32(sound->data);
    const uint8_t* image = sound->data + 4;
    if (sound->decodeAtLoad || sound->ogg) {
        // Set before DecompressOgg, which gets only the record. For a sound streamed from memory,
        // keeping this pointer and size is the whole preparation.
        sound->oggImage = image;
        sound->oggImageSize = int32_t(bytes);
        if (sound->decodeAtLoad) sound->alBuffer = int32_t(DecompressOgg(sound));
        return;
    }
    if (!SoundImage_Fits(image, bytes)) {
        sound->alBuffer = 0;
        return;
    }
    // Drops any older error, so that the check below speaks only for this buffer.
    alGetError();
    const ALuint buffer = alutCreateBufferFromFileImage(image, ALsizei(bytes));
    // Both error states are read into variables first; a single && could skip the second read and
    // leave its error pending for a later caller.
    const bool alutOk = alutGetError() == ALUT_ERROR_NO_ERROR;
    const bool alOk = alGetError() == AL_NO_ERROR;
    sound->alBuffer = alutOk && alOk ? int32_t(buffer) : 0;
}

void Audio_PrepareSounds()
{
    if (Audio_SoundOn() && Audio_EngineInUse()) {
        AudioGroup_SetUpMembers();
        // Every record is offered, but Audio_PrepareSound returns early for other groups; those
        // wait for Audio_PrepareGroupSounds.
        for (auto& s : g_AudioAssets)
            if (s) Audio_PrepareSound(s.get(), 0);
    }
    // Sounds decoded ahead and not taken are not wanted any more.
    Audio_FinishDecodeAhead();
}

void Audio_DecodeAheadAtLoad(const uint8_t* sounds, uint32_t soundsLength, const uint8_t* audio, uint32_t audioLength)
{
    using namespace SoundEntryField;
    if (!Audio_SoundOn() || soundsLength < 4 || audioLength < 4) return;
    const uint32_t count = DataFile_LoadU32(sounds), entries = DataFile_LoadU32(audio);
    // Dividing the length, not multiplying the count, keeps a huge count from overflowing. After
    // this, all offset reads below stay inside the two payloads.
    if (count > (soundsLength - 4) / 4 || entries > (audioLength - 4) / 4) return;
    std::vector<EncodedBytes> images;
    for (uint32_t i = 0; i < count; ++i) {
        // Only what the loader will take without complaint: the rest is left to it.
        const uint32_t at = DataFile_LoadU32(sounds + 4 + 4 * i);
        if (at == 0 || !DataFile_InRange(at, kEntryBytes)) continue;
        const uint8_t* entry = g_DataFile.base + at;
        const uint32_t index = DataFile_LoadU32(entry + kAudioIndex);
        // The kWord7 field is what Audio_Load stores as the group id, so only group 0 passes.
        if (int32_t(DataFile_LoadU32(entry + kKind)) != AUDIO_KIND_DECODE_AT_LOAD ||
            DataFile_LoadU32(entry + kWord7) != 0 || index >= entries)
            continue;
        const uint32_t image = DataFile_LoadU32(audio + 4 + 4 * size_t(index));
        if (image == 0 || !DataFile_InRange(image, 4)) continue;
        const uint32_t bytes = DataFile_LoadU32(g_DataFile.base + image);
        if (DataFile_InRange(uint64_t(image) + 4, bytes)) images.push_back({g_DataFile.base + image + 4, bytes});
    }
    Audio_DecodeAhead(images);
}

void Audio_PrepareGroupSounds(int32_t groupId)
{
    for (auto& s : g_AudioAssets) {
        if (!s || s->groupId != groupId) continue;
        Audio_PrepareSound(s.get(), groupId);
        // Advances once per record of the group, even when preparation returned early or failed,
        // so one bad sound does not hold the progress back.
        AudioGroup_AdvanceProgress(groupId);
    }
}

AudioSound* Audio_GetSound(int32_t id)
{
    // Instance ids are refused here; callers that accept them go through SoundIdOf first. Below,
    // 300002 gives slot 2 of the streams and 200001 slot 1 of the queues.
    if (id < 0 || id >= AUDIO_INSTANCE_BASE) return nullptr;
    if (id < AUDIO_BUFFER_SOUND_BASE) return TableEntry(g_AudioAssets, id);
    if (id >= AUDIO_STREAM_BASE) {
        AudioSound* s = TableEntry(g_AudioStreams, int64_t(id) - AUDIO_STREAM_BASE);
        return s != nullptr && !s->destroyed ? s : nullptr;
    }
    if (id >= AUDIO_QUEUE_BASE) return TableEntry(g_AudioPlayQueues, int64_t(id) - AUDIO_QUEUE_BASE);
    return TableEntry(g_AudioBufferSounds, int64_t(id) - AUDIO_BUFFER_SOUND_BASE);
}

int32_t Audio_FindSound(const char* name)
{
    int32_t found = -1;
    // The loop does not stop at a match, so of two assets with the same name the higher index
    // wins.
    for (size_t i = 0; i < g_AudioAssetNames.size(); ++i)
        if (name != nullptr && g_AudioAssetNames[i] == name) found = int32_t(i);
    return found;
}

const char* Audio_GetSoundName(int32_t index)
{
    return index >= 0 && size_t(index) < g_AudioAssetNames.size() ? g_AudioAssetNames[size_t(index)].c_str()
                                                                    : "<undefined>";
}

int32_t Audio_SoundCount()
{
    return int32_t(g_AudioAssets.size());
}

bool Audio_ResolveStreamPath(AudioSound* sound, std::string* lookedUp)
{
    // Only success is remembered: a missing file is looked for again on each call. When the path
    // is already known, lookedUp is left untouched.
    if (!sound->resolvedPath.empty()) return true;
    const std::string path = Runner_GameFolder() + sound->fileName;
    if (lookedUp != nullptr) *lookedUp = path;
    if (FileExists(path)) sound->resolvedPath = path;
    return !sound->resolvedPath.empty();
}

int32_t Audio_CreateStream(const char* fileName)
{
    std::string path;
    if ((path = SaveArea_FindExisting(fileName)).empty()) {
        g_runnerConsole->Output("audio_create_stream : could not file file '%s'\n", fileName != nullptr ? fileName : "");
        return -1;
    }
    const size_t slot = Audio_FreeSlot(g_AudioStreams, 1);
    auto s = std::make_unique<AudioSound>();
    s->alBuffer = 0;
    s->length = 0.0f;
    s->streamedFromFile = true;
    s->ogg = true;
    s->fileName = path;
    // Already a full path; setting it here makes Audio_ResolveStreamPath return at once instead of
    // putting the game folder in front.
    s->resolvedPath = path;
    g_AudioStreams[slot] = std::move(s);
    const int32_t id = AUDIO_STREAM_BASE + int32_t(slot);
    g_runnerConsole->Output("create stream %d\n", id);
    return id;
}

int32_t Audio_DestroyStream(int32_t id)
{
    if (id < AUDIO_STREAM_BASE || id >= AUDIO_INSTANCE_BASE) {
        g_runnerConsole->Output("audio_destroy_stream : Invalid stream id: %d\n", id);
        return -1;
    }
    AudioSound* s = Audio_GetSound(id);
    if (s == nullptr) return -1;
    for (auto& v : g_Audio.voices)
        if (v->active && v->soundId == id) Audio_StopVoice(v.get(), true);
    // The record is marked, not freed, since Ogg channels hold raw pointers to it. Audio_GetSound
    // hides it from now on, so a second destroy returns -1.
    s->destroyed = true;
    return 1;
}

float Audio_GetSoundLength(int32_t id)
{
    if (!Audio_SoundOn() || !Audio_EngineInUse()) return -1.0f;
    AudioSound* s = Audio_GetSound(SoundIdOf(id));
    if (s == nullptr) return -1.0f;
    if (s->length < 0.0f) {
        if (s->IsStreamed()) {
            g_OggAudio.ReadInfo(s);
        } else if (s->alBuffer != -1) {
            alGetError();
            ALint size = 0, bits = 0, channels = 0, frequency = 0;
            const ALuint b = ALuint(s->alBuffer);
            alGetBufferi(b, AL_SIZE, &size);
            alGetBufferi(b, AL_BITS, &bits);
            alGetBufferi(b, AL_CHANNELS, &channels);
            alGetBufferi(b, AL_FREQUENCY, &frequency);
            // Also keeps the divisors below from being zero. The failure is not stored, so the
            // next call asks OpenAL again.
            if (alGetError() != AL_NO_ERROR || channels <= 0 || bits < 8 || frequency <= 0) return -1.0f;
            // Bytes to samples per channel, then to seconds: 176400 bytes, 2 channels, 16 bits and
            // 44100 Hz give 44100 samples, or 1.0.
            s->length = float(size / channels / (bits / 8)) / float(frequency);
        }
    }
    return s->length;
}

int32_t Audio_GetSoundType(int32_t id)
{
    if (!Audio_SoundOn()) return -1;
    const AudioSound* s = Audio_GetSound(id);
    if (s == nullptr) return -1;
    // Streams from memory report 0, like sounds with a buffer.
    return s->streamedFromFile ? 1 : 0;
}

std::string Audio_GetName(int32_t id)
{
    if (!Audio_EngineInUse()) return "<undefined>";
    const int32_t sound = SoundIdOf(id);
    if (sound >= 0 && sound < Audio_SoundCount()) return g_AudioAssetNames[size_t(sound)];
    return "<undefined>";
}

bool AudioSoundExists(int32_t id)
{
    if (!Audio_SoundOn()) return false;
    // For an instance, existing means that its voice is playing; for other ids only the asset
    // table is asked, so stream and queue ids give false.
    if (id >= AUDIO_INSTANCE_BASE) {
        for (const auto& v : g_Audio.voices)
            if (v->active && v->instanceId == id) return Audio_VoiceIsPlaying(v.get());
        return false;
    }
    return TableEntry(g_AudioAssets, id) != nullptr;
}

void Audio_FreeSounds()
{
    // Voices and Ogg channels must have let go of their sounds by now, as the records they point
    // to are destroyed here.
    g_AudioAssets.clear();
    g_AudioAssetNames.clear();
    Audio_FreeBufferSounds();
    g_AudioPlayQueues.clear();
    g_AudioStreams.clear();
}
