// The sounds, audio and audio-group chunks: what the writer packs comes back
// through the readers; damaged lists and entries are refused or left silent.
#include "Code/Code_Function.h"
#include "Runner/Runner_DataChunks.h"
#include "Sound/Audio_Group.h"
#include "Sound/SoundTestSupport.h"

#include "Graphics_API/ConsoleLog.h"

#include <AL/al.h>

using DataFile::AudioEntrySpec;
using DataFile::SoundSpec;

namespace SoundChunksTests {

// The extension follows the kind: 101 gives ".wav" and every other code ".ogg", so Sound("broken",
// 103, 1) has the file name "broken.ogg", which the decoding messages are later searched for.
SoundSpec Sound(const char* name, int32_t kind, int32_t audioIndex, float volume = 1.0f, int32_t group = 0)
{
    SoundSpec s;
    s.name = name;
    s.kind = kind;
    s.fileName = std::string(name) + (kind == 101 ? ".wav" : ".ogg");
    s.volume = volume;
    s.group = group;
    s.audioIndex = audioIndex;
    return s;
}

class SoundChunks : public SoundFixture {};


TEST_F(SoundChunks, RecordsComeBackWithTheirNamesGainsAndStorage)
{
    DataFile::Writer w = DataFile::SmallGame();
    // An entry that is not present still takes up its index: the list counts four sounds, index 1
    // answers null and an empty name, and "snd_1" stays at 2.
    SoundSpec empty;
    empty.present = false;
    DataFile::Sond(w, {Sound("sfx_a", 101, 0, 0.5f), empty, Sound("snd_1", 100, 0), Sound("sfx_a", 101, 0)});
    DataFile::Audo(w, {AudioEntrySpec{SoundTest::ToneWave(0.25)}});
    ASSERT_TRUE(LoadAndPrepare(w));

    ASSERT_EQ(Audio_SoundCount(), 4);
    EXPECT_FLOAT_EQ(Audio_GetSound(0)->gain, 0.5f);
    EXPECT_EQ(Audio_GetSound(0)->fileName, "sfx_a.wav");
    EXPECT_GT(Audio_GetSound(0)->alBuffer, 0);
    EXPECT_EQ(Audio_GetSound(1), nullptr);
    EXPECT_FALSE(AudioSoundExists(1));
    EXPECT_EQ(Audio_GetName(1), "");
    EXPECT_TRUE(Audio_GetSound(2)->streamedFromFile);
    EXPECT_EQ(Audio_GetSound(4), nullptr);
    EXPECT_EQ(Audio_GetSound(99999), nullptr);
    EXPECT_EQ(Audio_FindSound("sfx_a"), 3); // the last of two equal names
    EXPECT_EQ(Audio_FindSound("nothing"), -1);
    EXPECT_STREQ(Audio_GetSoundName(2), "snd_1");
    EXPECT_EQ(Audio_GetSoundType(2), 1);
    EXPECT_EQ(Audio_GetSoundType(0), 0);
    // A quarter second at 22050 Hz is 5512.5 samples, so the length cannot be exact; rounding to a
    // whole sample moves it by far less than the millisecond allowed.
    EXPECT_NEAR(Audio_GetSoundLength(0), 0.25f, 0.001f);
}

TEST_F(SoundChunks, KindCodesChooseTheStorage)
{
    struct Case {
        int32_t kind;
        bool fromFile, ogg, decodeAtLoad;
    };
    // Codes outside 100 to 103 do not share one fallback: 7 comes out like 100, streamed from a
    // file, while 0, -3 and 104 come out like 101, with no flag set.
    const Case cases[] = {{100, true, true, false}, {101, false, false, false}, {102, false, true, false},
                          {103, false, false, true}, {7, true, true, false},    {0, false, false, false},
                          {-3, false, false, false}, {104, false, false, false}};
    DataFile::Writer w = DataFile::SmallGame();
    std::vector<SoundSpec> sounds;
    for (const Case& c : cases) sounds.push_back(Sound("s", c.kind, 0));
    DataFile::Sond(w, sounds);
    // Loading alone is enough, because the chunk reader sets these flags before any prepare step;
    // the missing AUDO chunk does not refuse the file either.
    ASSERT_TRUE(Load(w));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].kind);
        const AudioSound* s = Audio_GetSound(int32_t(i));
        EXPECT_EQ(s->streamedFromFile, cases[i].fromFile);
        EXPECT_EQ(s->ogg, cases[i].ogg);
        EXPECT_EQ(s->decodeAtLoad, cases[i].decodeAtLoad);
    }
}

TEST_F(SoundChunks, DamagedListsAndEntriesRefuseTheFile)
{
    struct Case {
        const char* tag;
        std::vector<uint8_t> payload;
    };
    // Each payload starts with a little-endian count, followed by one 32-bit offset per entry. A
    // count of 9 or 2 has room for only one offset here, and the bytes F0 FF FF 0F make the offset
    // 0x0FFFFFF0, far past the end of these small files.
    const Case cases[] = {
        {"SOND", {9, 0, 0, 0, 0, 0, 0, 0}},                // count beyond the chunk
        {"SOND", {1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x0F}},    // entry outside the file
        {"AGRP", {2, 0, 0, 0, 4, 0, 0, 0}},                // count beyond the chunk
        {"AGRP", {1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0x0F}},    // entry outside the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // The damage flag outlives a load and Load answers false while it is set, so without this
        // every case after the first would pass on the flag left by the one before.
        DataFile_ClearDamage();
        DataFile::Writer w = DataFile::SmallGame();
        w.Raw(c.tag, c.payload);
        EXPECT_FALSE(Load(w));
        EXPECT_TRUE(DataFile_IsDamaged());
    }
}

TEST_F(SoundChunks, AudioEntriesThatDoNotFitLeaveTheSoundSilent)
{
    const std::vector<uint8_t> tone = SoundTest::ToneWave(0.1);
    DataFile::Writer w = DataFile::SmallGame();
    // The table below has two entries, so index 5 lies beyond it, index 0 meets the entry with the
    // false length, and index 1 meets an intact one.
    DataFile::Sond(w, {Sound("beyond_table", 101, 5), Sound("truncated", 101, 0), Sound("good", 101, 1)});
    // Entry 0 claims far more bytes than the file holds.
    DataFile::ChunkBuilder& c = w.Chunk("AUDO");
    // The table is a count, then one offset slot per entry, then the entries, each a byte length
    // followed by its data. Both slots are reserved before any entry is written, and each is
    // filled in once its entry's position is known.
    c.U32(2);
    const size_t first = c.LocalSlot(), second = c.LocalSlot();
    c.SetLocal(first, c.Size());
    // The length is close to 2 GiB yet still positive as a signed 32-bit number, so only a
    // comparison with the bytes left in the file can catch it. Just 16 bytes of data follow.
    c.U32(0x7FFFFFF0).Bytes(tone.data(), 16);
    c.SetLocal(second, c.Size());
    c.U32(uint32_t(tone.size())).Bytes(tone.data(), tone.size());
    // Unlike a damaged SOND or AGRP list, a bad audio entry does not refuse the file; only the
    // sounds that point to it lose their data.
    ASSERT_TRUE(LoadAndPrepare(w));
    EXPECT_EQ(Audio_GetSound(0)->data, nullptr);
    EXPECT_EQ(Audio_GetSound(1)->data, nullptr);
    // Entry 1 is reached through its own offset, so the false length of entry 0 does not shift it.
    EXPECT_NE(Audio_GetSound(2)->data, nullptr);
    // A silent sound still gets an instance but is never heard.
    const int32_t instance = Audio_PlaySound(1, 5, 0);
    EXPECT_GT(instance, AUDIO_INSTANCE_BASE);
    EXPECT_FALSE(Audio_IsPlaying(instance));
    EXPECT_TRUE(Audio_IsPlaying(Audio_PlaySound(2, 5, 0)));
}

TEST_F(SoundChunks, DamagedWaveImageGivesNoBuffer)
{
    std::vector<uint8_t> damaged = SoundTest::ToneWave(0.1);
    // The format chunk's data runs from byte 20 to 36, so 30 bytes end inside it.
    damaged.resize(30); // the header breaks off
    DataFile::Writer w = DataFile::SmallGame();
    DataFile::Sond(w, {Sound("broken", 101, 0)});
    DataFile::Audo(w, {AudioEntrySpec{damaged}});
    ASSERT_TRUE(LoadAndPrepare(w));
    // The AUDO entry itself is well formed, with a length that matches its 30 bytes, so the load
    // succeeds and the fault shows up only when the buffer is made.
    EXPECT_EQ(Audio_GetSound(0)->alBuffer, 0);
    EXPECT_FALSE(Audio_IsPlaying(Audio_PlaySound(0, 5, 0)));
}

TEST_F(SoundChunks, GroupsAreNamedAndSoundsOfUnloadedGroupsAreRefused)
{
    DataFile::Writer w = DataFile::SmallGame();
    DataFile::Agrp(w, {"audiogroup_default", "music"});
    // Both sounds use audio index 0 and differ only in their group, so the group alone decides
    // which of them may play.
    DataFile::Sond(w, {Sound("sfx_a", 101, 0), Sound("sfx_b", 101, 0, 1.0f, 1)});
    DataFile::Audo(w, {AudioEntrySpec{SoundTest::ToneWave(0.1)}});
    ASSERT_TRUE(LoadAndPrepare(w));
    EXPECT_EQ(AudioGroup_Count(), 2);
    EXPECT_STREQ(AudioGroup_Name(1), "music");
    // An index past the last group gives this placeholder text, not a null pointer.
    EXPECT_STREQ(AudioGroup_Name(2), "<undefined>");
    EXPECT_TRUE(AudioGroup_IsLoaded(0));
    EXPECT_FALSE(AudioGroup_IsLoaded(1));
    StartConsoleLog();
    // A sound whose group is not loaded gets no instance at all, while a sound with a bad audio
    // entry still gets an id.
    EXPECT_EQ(Audio_PlaySound(1, 5, 0), -1);
    StopConsoleLog();
    EXPECT_NE(g_consoleLog.find("sfx_b: Audio Group 1 is not loaded\n"), std::string::npos);
    EXPECT_GT(Audio_PlaySound(0, 5, 0), AUDIO_INSTANCE_BASE);
}

TEST_F(SoundChunks, WithoutGroupsEverySoundIsInGroupZero)
{
    DataFile::Writer w = DataFile::SmallGame();
    // The record asks for group 3, but with no AGRP chunk the group becomes 0. The sound then
    // counts as loaded and takes its audio from the game's own AUDO chunk.
    DataFile::Sond(w, {Sound("sfx_a", 101, 0, 1.0f, 3)});
    DataFile::Audo(w, {AudioEntrySpec{SoundTest::ToneWave(0.1)}});
    ASSERT_TRUE(LoadAndPrepare(w));
    EXPECT_EQ(Audio_GetSound(0)->groupId, 0);
    EXPECT_GT(Audio_GetSound(0)->alBuffer, 0);
}

TEST_F(SoundChunks, StreamsTakeIdsFromTheirOwnRange)
{
    AudioFiles::WriteFile(Beside("music.ogg"), SoundTest::ToneOgg(m_folder.string(), 0.5));
    DataFile::Writer w = DataFile::SmallGame();
    ASSERT_TRUE(LoadAndPrepare(w));
    StartConsoleLog();
    EXPECT_EQ(Audio_CreateStream("missing.ogg"), -1);
    EXPECT_EQ(Audio_CreateStream("../music.ogg"), -1); // names that leave the folders are not looked up
    const int32_t stream = Audio_CreateStream("music.ogg");
    EXPECT_EQ(Audio_DestroyStream(12), -1);
    StopConsoleLog();
    EXPECT_NE(g_consoleLog.find("audio_create_stream : could not file file 'missing.ogg'\n"), std::string::npos);
    EXPECT_NE(g_consoleLog.find("audio_destroy_stream : Invalid stream id: 12\n"), std::string::npos);
    // Stream ids are the base plus a slot number, so the first stream, in slot 0, gets the base
    // itself.
    ASSERT_EQ(stream, AUDIO_STREAM_BASE);
    EXPECT_EQ(Audio_GetSoundLength(stream), 0.0f); // a new stream reports length 0
    EXPECT_EQ(Audio_GetSoundType(stream), 1);

    // Destroying takes effect for callers at once: the id finds no sound and a second destroy
    // fails. The slot is given back only by the tick, so the next stream goes to slot 1, and slot
    // 0 is used again after Ticks(1).
    EXPECT_EQ(Audio_DestroyStream(stream), 1);
    EXPECT_EQ(Audio_GetSound(stream), nullptr);
    EXPECT_EQ(Audio_DestroyStream(stream), -1);
    EXPECT_EQ(Audio_CreateStream("music.ogg"), AUDIO_STREAM_BASE + 1); // the old slot waits for the tick
    Ticks(1);
    EXPECT_EQ(Audio_CreateStream("music.ogg"), AUDIO_STREAM_BASE);
}

TEST_F(SoundChunks, TheProgramsModulesRegisterTheSoundReadersAndBuiltins)
{
    // SetUp has already registered the modules once, so this call also shows that registering them
    // again keeps the readers in place.
    Runner_RegisterModules();
    for (const char* tag : {"SOND", "AUDO", "AGRP"}) {
        bool known = false;
        EXPECT_NE(DataFile_FindChunkReader(tag, known), nullptr) << tag;
    }
    // Emptying the builtin table first means that the names found below can come only from the
    // Sound group.
    Builtin_FreeAll();
    Runner_RunBuiltinGroup(BuiltinGroup::Sound);
    for (const char* name : {"audio_play_sound", "audio_stop_sound", "audio_is_playing", "audio_stop_all"}) {
        int id = -1;
        EXPECT_TRUE(Builtin_Find(name, &id)) << name;
    }
    Builtin_FreeAll();
}

// Sounds decoded at load are decoded on worker threads from the pre-scan on;
// preparing them then gives the buffers and the messages decoding gives.
TEST_F(SoundChunks, SoundsDecodedAheadComeOutAsDecodingAtPreparationGivesThem)
{
    const std::vector<uint8_t> tone = SoundTest::ToneOgg(m_folder.string(), 0.3);
    const std::string garbage = "not an Ogg image at all";
    DataFile::Writer w = DataFile::SmallGame();
    // "voice" and "later" share audio entry 0, so one image is decoded for two sounds. Group 1 of
    // "later" counts as group 0, as the file has no AGRP chunk.
    DataFile::Sond(w, {Sound("voice", 103, 0), Sound("broken", 103, 1), Sound("later", 103, 0, 1.0f, 1)});
    DataFile::Audo(w, {AudioEntrySpec{tone}, AudioEntrySpec{std::vector<uint8_t>(garbage.begin(), garbage.end())}});
    struct Outcome {
        std::string console;
        ALint bytes = 0, frequency = 0;
    };
    // One full cycle from load to shutdown. Both runs must begin with no engine and no sounds, or
    // the second would see what the first left behind.
    auto prepare = [&](bool ahead) {
        Outcome outcome;
        EXPECT_TRUE(Load(w));
        // The start-up's pre-scan starts the decoding.
        if (ahead) {
            // The pre-scan walks the block that Load has just set, so it has to come after Load
            // and before the sounds are prepared.
            EXPECT_TRUE(Data_PreScan(g_DataFile.base, g_DataFile.size));
        }
        StartConsoleLog();
        Sound_Prepare();
        Audio_PrepareSounds();
        StopConsoleLog();
        outcome.console = g_consoleLog;
        // The buffer's size and rate are read here because Sound_Quit and Audio_FreeSounds below
        // close the sound and free the sounds.
        const ALuint buffer = ALuint(Audio_GetSound(0)->alBuffer);
        alGetBufferi(buffer, AL_SIZE, &outcome.bytes);
        alGetBufferi(buffer, AL_FREQUENCY, &outcome.frequency);
        EXPECT_EQ(Audio_GetSound(1)->alBuffer, 0);
        Sound_Quit();
        Audio_FreeSounds();
        return outcome;
    };
    const Outcome decoded = prepare(false), ahead = prepare(true);
    EXPECT_EQ(decoded.frequency, SoundTest::kRate);
    // 0.3 seconds of 16-bit mono at 22050 Hz is 6615 samples or 13230 bytes; the tolerance of 64
    // bytes is 32 samples.
    EXPECT_NEAR(decoded.bytes, 0.3 * SoundTest::kRate * 2, 64);
    EXPECT_EQ(ahead.bytes, decoded.bytes);
    EXPECT_EQ(ahead.frequency, decoded.frequency);
    // The whole text is compared, so messages about sounds decoded on worker threads must also
    // appear in the same order as without them.
    EXPECT_EQ(ahead.console, decoded.console);
    EXPECT_NE(decoded.console.find("Decoding ogg broken.ogg ...\nError -132 opening ogg stream for broken.ogg\n"),
              std::string::npos);
}

} // namespace SoundChunksTests
