// The 135 sound, audio, CD and media-control built-ins: their registration
// order, argument counts and flags, and what scripts see when they call them
// (results, messages, the switches that silence them).
#include "Function/Function_Sound.h"
#include "Sound/SoundTestSupport.h"

#include "Base/Error.h"
#include "Code/Code_Function.h"
#include "Graphics_API/ConsoleLog.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Sound/Audio_DebugOverlay.h"
#include "Support/Support_DsPool.h"

#include <initializer_list>
#include <iterator>

namespace BuiltinsTests {

// Calls the sound built-ins by name through the registry, as a script would, and checks results,
// console lines, runtime errors and overlay flags. A table of expected registrations is compared
// with the registry position by position. The fixture empties the registry, registers the sound
// routines and loads a game with two tones; its helpers look up a name, pass real arguments and
// read the result, which starts as undefined so that an untouched result can be told from a real
// one. A second fixture runs the older routines with the audio engine option cleared. Runner
// options, error text and overlay flags are globals, so tests set or clear them around their
// calls.
struct Registration {
    const char* name;
    int count;
    int flag;
};

// Row i is compared with the built-in numbered i, so a new routine must be inserted at the place
// where it is registered and not simply appended.
const Registration kSound[] = {
    {"sound_play", 1, 0}, {"sound_loop", 1, 0}, {"sound_stop", 1, 0}, {"sound_stop_all", 0, 0},
    {"sound_isplaying", 1, 0}, {"sound_volume", 2, 0}, {"sound_fade", 3, 0}, {"sound_pan", 2, 0},
    {"sound_background_tempo", 1, 0}, {"sound_global_volume", 1, 0}, {"sound_set_search_directory", 1, 0},
    {"sound_effect_set", 2, 1}, {"sound_effect_chorus", 8, 1}, {"sound_effect_compressor", 7, 1},
    {"sound_effect_echo", 6, 1}, {"sound_effect_flanger", 8, 1}, {"sound_effect_gargle", 3, 1},
    {"sound_effect_equalizer", 4, 1}, {"sound_effect_reverb", 5, 1}, {"sound_3d_set_sound_position", 4, 1},
    {"sound_3d_set_sound_velocity", 4, 1}, {"sound_3d_set_sound_distance", 3, 1}, {"sound_3d_set_sound_cone", 7, 1},
    {"cd_init", 0, 1}, {"cd_present", 0, 1}, {"cd_number", 0, 1}, {"cd_playing", 0, 1}, {"cd_paused", 0, 1},
    {"cd_track", 0, 1}, {"cd_length", 0, 1}, {"cd_track_length", 1, 1}, {"cd_position", 0, 1},
    {"cd_track_position", 0, 1}, {"cd_play", 2, 1}, {"cd_stop", 0, 1}, {"cd_pause", 0, 1}, {"cd_resume", 0, 1},
    {"cd_set_position", 1, 1}, {"cd_set_track_position", 1, 1}, {"cd_open_door", 0, 1}, {"cd_close_door", 0, 1},
    {"MCI_command", 1, 1},
    {"audio_listener_position", 3, 1}, {"audio_listener_velocity", 3, 1}, {"audio_listener_orientation", 6, 1},
    {"audio_emitter_position", 4, 1}, {"audio_emitter_velocity", 4, 1}, {"audio_system", 0, 1},
    {"audio_emitter_create", 0, 1}, {"audio_emitter_free", 1, 1}, {"audio_play_sound", 3, 1},
    {"audio_play_sound_on", 4, 1}, {"audio_play_sound_at", 9, 1}, {"audio_falloff_set_model", 1, 1},
    {"audio_stop_sound", 1, 1}, {"audio_pause_sound", 1, 1}, {"audio_resume_sound", 1, 1}, {"audio_pause_all", 0, 1},
    {"audio_resume_all", 0, 1}, {"audio_is_playing", 1, 1}, {"audio_is_paused", 1, 1}, {"audio_exists", 1, 1},
    {"audio_master_gain", 1, 1}, {"audio_emitter_exists", 1, 1}, {"audio_get_type", 1, 1},
    {"audio_emitter_gain", 2, 1}, {"audio_emitter_pitch", 2, 1}, {"audio_emitter_falloff", 4, 1},
    {"audio_channel_num", 1, 1},
    {"audio_play_music", 2, 0}, {"audio_stop_music", 0, 1}, {"audio_pause_music", 0, 1}, {"audio_resume_music", 0, 1},
    {"audio_music_is_playing", 0, 1}, {"audio_music_gain", 2, 1}, {"audio_sound_gain", 3, 1},
    {"audio_sound_pitch", 2, 1}, {"audio_stop_all", 0, 1}, {"audio_sound_length", 1, 1},
    {"audio_emitter_get_gain", 1, 1}, {"audio_emitter_get_pitch", 1, 1}, {"audio_emitter_get_x", 1, 1},
    {"audio_emitter_get_y", 1, 1}, {"audio_emitter_get_z", 1, 1}, {"audio_emitter_get_vx", 1, 1},
    {"audio_emitter_get_vy", 1, 1}, {"audio_emitter_get_vz", 1, 1}, {"audio_listener_set_position", 4, 1},
    {"audio_listener_set_velocity", 4, 1}, {"audio_listener_set_orientation", 7, 1},
    {"audio_listener_get_data", 1, 1}, {"audio_set_master_gain", 2, 1}, {"audio_get_master_gain", 1, 1},
    {"audio_sound_get_gain", 1, 1}, {"audio_sound_get_pitch", 1, 1}, {"audio_get_name", 1, 1},
    {"audio_sound_set_track_position", 2, 1}, {"audio_sound_get_track_position", 1, 1},
    {"audio_group_load", 1, 0}, {"audio_group_unload", 1, 0}, {"audio_group_is_loaded", 1, 0},
    {"audio_group_load_progress", 1, 0}, {"audio_group_name", 1, 0}, {"audio_group_stop_all", 1, 0},
    {"audio_group_set_gain", 3, 0}, {"audio_create_buffer_sound", 6, 0}, {"audio_free_buffer_sound", 1, 0},
    {"audio_create_play_queue", 3, 0}, {"audio_free_play_queue", 1, 0}, {"audio_queue_sound", 4, 0},
    {"audio_start_recording", 1, 0}, {"audio_stop_recording", 1, 0}, {"audio_get_recorder_count", 0, 0},
    {"audio_get_recorder_info", 1, 0}, {"audio_sound_get_listener_mask", 1, 1},
    {"audio_sound_set_listener_mask", 2, 1}, {"audio_emitter_get_listener_mask", 1, 1},
    {"audio_emitter_set_listener_mask", 2, 1}, {"audio_get_listener_mask", 0, 1}, {"audio_set_listener_mask", 1, 1},
    {"audio_get_listener_info", 1, 1}, {"audio_get_listener_count", 0, 1}, {"audio_create_sync_group", 1, 0},
    {"audio_destroy_sync_group", 1, 0}, {"audio_play_in_sync_group", 2, 0}, {"audio_start_sync_group", 1, 0},
    {"audio_pause_sync_group", 1, 0}, {"audio_resume_sync_group", 1, 0}, {"audio_stop_sync_group", 1, 0},
    {"audio_sync_group_get_track_pos", 1, 0}, {"audio_sync_group_debug", 1, 0}, {"audio_sync_group_is_playing", 1, 0},
    {"audio_create_stream", 1, 0}, {"audio_destroy_stream", 1, 0}, {"audio_debug", 1, 0},
};
// Stops the build when a row is lost or added without the count being changed with it.
static_assert(std::size(kSound) == 135);

// A game with sound 0, a 0.3 s tone, and sound 1, a 2 s tone; the built-ins
// are the only ones registered.
class SoundBuiltins : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // The registry is emptied first, so the sound routines are numbered from 0 and the total
        // matches the table. Built-ins left from elsewhere would shift both.
        Builtin_FreeAll();
        Sound_RegisterBuiltins();
        DataFile::Writer w = DataFile::SmallGame();
        std::vector<DataFile::SoundSpec> sounds(2);
        sounds[0].name = "blip";
        sounds[1].name = "tone";
        // Points the second sound at the second wave written below, so "tone" gets the 2 s wave
        // and "blip" the short one.
        sounds[1].audioIndex = 1;
        DataFile::Sond(w, sounds);
        DataFile::Audo(w, {{SoundTest::ToneWave(0.3)}, {SoundTest::ToneWave(2.0)}});
        ASSERT_TRUE(LoadAndPrepare(w));
        // Anything reported while loading is dropped here, as tests compare the error text with an
        // empty string or search it.
        ClearError();
    }
    // The registry and the overlay flags are globals that outlive the fixture, so both are reset
    // for whatever test runs next.
    void TearDown() override
    {
        Builtin_FreeAll();
        DebugDisplayFlags = 0;
        SoundFixture::TearDown();
    }

    static void ClearError() { Error_Shutdown(); }
    // Matches a part of the last error, so a message left from an earlier call would also count.
    // Tests that make several failing calls clear it in between.
    static bool Reported(const char* text)
    {
        return g_error.last.find(text) != std::string::npos;
    }

    // Calls the built-in of that name; the result as the routine left it.
    static RValue Call(const char* name, std::initializer_list<double> numbers = {})
    {
        int id = -1;
        // GoogleTest's ASSERT macros need a function returning void, so a name that is not
        // registered is recorded as a failure with EXPECT.
        EXPECT_TRUE(Builtin_Find(name, &id)) << name;
        std::vector<RValue> args;
        for (double n : numbers) {
            RValue v;
            ValueMakeReal(v, n);
            args.push_back(v);
        }
        // A routine that returns without writing leaves this undefined value in place, which is
        // what Undefined looks for.
        RValue result;
        ValueMakeUndefined(result);
        Builtin_Call(id, result, nullptr, nullptr, int(args.size()), args.data());
        return result;
    }
    // The kind is masked before the comparison, so bits outside the mask do not matter. A result
    // of another kind fails the test, though its val is still returned.
    static double Number(const char* name, std::initializer_list<double> numbers = {})
    {
        const RValue r = Call(name, numbers);
        EXPECT_EQ(r.kind & VALUE_KIND_MASK, uint32_t(VALUE_REAL)) << name;
        return r.val;
    }
    static std::string Text(const char* name, std::initializer_list<double> numbers)
    {
        RValue r = Call(name, numbers);
        // The text is copied into a std::string before the result is freed, so the returned string
        // does not depend on it.
        std::string text = ValueStringText(r);
        ValueFree(r);
        return text;
    }
    static bool Undefined(const RValue& r) { return (r.kind & VALUE_KIND_MASK) == VALUE_UNDEFINED; }
};


TEST_F(SoundBuiltins, AreRegisteredInTheirOrderWithCountsAndFlags)
{
    // A fatal check, because the loop below asks the registry for as many entries as the table
    // has.
    ASSERT_EQ(Builtin_Count(), int(std::size(kSound)));
    for (int i = 0; i < int(std::size(kSound)); ++i) {
        const char* name = nullptr;
        // No row has a count of -2, so a count that was never filled in shows up as a mismatch.
        int count = -2;
        bool flag = false;
        ASSERT_TRUE(Builtin_GetInfo(i, &name, nullptr, &count, &flag));
        EXPECT_STREQ(name, kSound[i].name) << "at " << i;
        EXPECT_EQ(count, kSound[i].count) << kSound[i].name;
        EXPECT_EQ(flag, kSound[i].flag != 0) << kSound[i].name;
    }
}

TEST_F(SoundBuiltins, PlayStopPauseAndQueryThroughTheirNames)
{
    EXPECT_EQ(Number("audio_system"), 1);
    const double first = Number("audio_play_sound", {1, 5, 0});
    EXPECT_GT(first, AUDIO_INSTANCE_BASE) << "instance numbers count on from the sounds earlier tests played";
    EXPECT_EQ(Number("audio_is_playing", {first}), 1);
    // The query takes a sound index as well as an instance number: 1 is the tone itself, first is
    // this one playing of it.
    EXPECT_EQ(Number("audio_is_playing", {1}), 1);
    EXPECT_EQ(Number("audio_exists", {first}), 1);
    Call("audio_pause_sound", {first});
    EXPECT_EQ(Number("audio_is_paused", {first}), 1);
    EXPECT_EQ(Number("audio_is_playing", {first}), 1) << "a paused instance counts as playing";
    Call("audio_resume_sound", {first});
    EXPECT_EQ(Number("audio_is_paused", {first}), 0);
    Call("audio_sound_gain", {first, 0.5, 0});
    EXPECT_FLOAT_EQ(float(Number("audio_sound_get_gain", {first})), 0.5f);
    // A pitch of 1000 is cut to 256, the value read back. It is set to 1 again below because sound
    // 0 is played later in this test: at 256 times the speed its 0.3 s would be over in about a
    // millisecond, perhaps before audio_exists is asked.
    Call("audio_sound_pitch", {0, 1000});
    EXPECT_FLOAT_EQ(float(Number("audio_sound_get_pitch", {0})), 256.0f);
    Call("audio_sound_pitch", {0, 1});
    EXPECT_EQ(Text("audio_get_name", {first}), "tone");
    EXPECT_NEAR(Number("audio_sound_length", {1}), 2.0, 0.001);
    Call("audio_stop_sound", {first});
    // Stopping takes effect in two steps. The instance number stops answering at once, while a
    // query by sound index still finds the instance until a tick has removed it.
    EXPECT_EQ(Number("audio_is_playing", {first}), 0) << "a stopping instance is not found by its id";
    EXPECT_EQ(Number("audio_is_playing", {1}), 1) << "until the next tick";
    Ticks(1);
    EXPECT_EQ(Number("audio_is_playing", {1}), 0);

    // A one-shot instance exists while it plays and not once it is found finished.
    const double blip = Number("audio_play_sound", {0, 5, 0});
    EXPECT_EQ(Number("audio_exists", {blip}), 1);
    // The end of a sound is only noticed during ticks, so the query is repeated while ticking
    // instead of after a fixed wait.
    EXPECT_TRUE(TickUntil([&] { return Number("audio_exists", {blip}) == 0; }));
}

TEST_F(SoundBuiltins, EmittersAndTheListenerThroughTheirNames)
{
    const double emitter = Number("audio_emitter_create");
    EXPECT_EQ(Number("audio_emitter_exists", {emitter}), 1);
    Call("audio_emitter_position", {emitter, 10, 20, 30});
    Call("audio_emitter_velocity", {emitter, 1, 2, 3});
    Call("audio_emitter_gain", {emitter, 0.5});
    Call("audio_emitter_pitch", {emitter, 2});
    // Getters and expected values are paired by index: position first, then velocity. The six
    // values set above are all different from their neighbours within each triple, so swapped axes
    // would be caught.
    const char* getters[] = {"audio_emitter_get_x", "audio_emitter_get_y", "audio_emitter_get_z",
                             "audio_emitter_get_vx", "audio_emitter_get_vy", "audio_emitter_get_vz"};
    const double expected[] = {10, 20, 30, 1, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Number(getters[i], {emitter}), expected[i]) << getters[i];
    EXPECT_EQ(Number("audio_emitter_get_gain", {emitter}), 0.5);
    EXPECT_EQ(Number("audio_emitter_get_pitch", {emitter}), 2);
    // An unknown emitter reads as pitch 1. The real emitter was set to 2 above, so the fallback
    // cannot be mistaken for its value.
    EXPECT_EQ(Number("audio_emitter_get_pitch", {emitter + 50}), 1) << "no emitter";
    // Here the emitter comes first and the sound index second, unlike audio_play_sound, which
    // starts with the sound.
    const double on = Number("audio_play_sound_on", {emitter, 1, 1, 5});
    EXPECT_EQ(Number("audio_is_playing", {on}), 1);
    Call("audio_emitter_free", {emitter});
    EXPECT_EQ(Number("audio_emitter_exists", {emitter}), 0);

    // The result is the number of a new map that the caller owns, hence the Destroy once the value
    // has been read.
    const double data = Number("audio_listener_get_data", {0});
    const CDS_Map* map = DsMap_Get(int32_t(data));
    ASSERT_NE(map, nullptr);
    RValue key;
    ValueSetString(key, "lookat_z");
    ASSERT_NE(map->Find(key), nullptr);
    // The test sets no orientation, so this is the value the listener starts with.
    EXPECT_EQ(map->Find(key)->value.val, 1);
    ValueFree(key);
    g_DsMapPool.Destroy(int32_t(data));
    // There is one listener, number 0. Both queries answer -1 for number 1 instead of a map.
    EXPECT_EQ(Number("audio_get_listener_info", {1}), -1);
    EXPECT_EQ(Number("audio_listener_get_data", {1}), -1);
    EXPECT_EQ(Number("audio_get_listener_count"), 1);
    Call("audio_master_gain", {0.25});
    EXPECT_EQ(Number("audio_get_master_gain", {0}), 0.25);
    // All 32 bits set: -1 goes in, and 2^32 - 1 = 4294967295 comes back.
    Call("audio_set_listener_mask", {-1});
    EXPECT_EQ(Number("audio_get_listener_mask"), 4294967295.0) << "read as unsigned";
}

TEST_F(SoundBuiltins, DeprecatedMusicRoutinesSaySoAndTheOverlaySwitchesReplaceTheWord)
{
    StartConsoleLog();
    // Both routines only log that they are deprecated, but they differ in their result: this one
    // writes none, while the query below answers a real 0.
    EXPECT_TRUE(Undefined(Call("audio_play_music", {0, 0})));
    EXPECT_EQ(Number("audio_music_is_playing"), 0);
    StopConsoleLog();
    EXPECT_EQ(g_consoleLog, "audio_play_music :: deprecated function\naudio_music_is_playing :: deprecated function\n");

    DebugDisplayFlags = 2; // the frame-timing overlay
    RValue r = Call("audio_debug", {1});
    EXPECT_EQ(r.kind & VALUE_KIND_MASK, uint32_t(VALUE_REAL)) << "a real without a value written";
    // The flag word is assigned and not combined: the 2 set before is gone after the call, and
    // each later switch likewise replaces the one before it.
    EXPECT_EQ(DebugDisplayFlags, AUDIO_DEBUG_OVERLAY);
    // An argument of 0 turns this overlay on, whereas audio_debug with 0 clears the whole word.
    Call("audio_sync_group_debug", {0});
    EXPECT_EQ(DebugDisplayFlags, AUDIO_DEBUG_SYNC_GROUP_OVERLAY);
    Call("audio_debug", {0});
    EXPECT_EQ(DebugDisplayFlags, 0u);
}

TEST_F(SoundBuiltins, LegacyRoutinesAreSilentWhileTheEngineIsInUse)
{
    StartConsoleLog();
    EXPECT_TRUE(Undefined(Call("sound_play", {0})));
    // Sound 99 does not exist, yet nothing is reported: with the engine in use these routines
    // return before looking at the sound. Even the query leaves its result undefined, where the
    // legacy fixture gets a real 0.
    EXPECT_TRUE(Undefined(Call("sound_play", {99})));
    EXPECT_TRUE(Undefined(Call("sound_isplaying", {0})));
    StopConsoleLog();
    EXPECT_EQ(g_consoleLog, "");
    EXPECT_EQ(g_error.last, "");
}

TEST_F(SoundBuiltins, TooFewArgumentsAreReportedAndChangeNothing)
{
    // One argument where three are registered. The call is refused before anything starts, so the
    // result stays undefined and sound 1 is not playing.
    EXPECT_TRUE(Undefined(Call("audio_play_sound", {1})));
    EXPECT_TRUE(Reported("audio_play_sound() - wrong number of arguments"));
    EXPECT_EQ(Number("audio_is_playing", {1}), 0);
}

TEST_F(SoundBuiltins, NoAudioLeavesResultsUntouchedButRecordersCanStillBeClosed)
{
    // With this switch off the first two routines write no result at all, while
    // audio_stop_recording still runs and answers -1 with its message.
    g_RunnerOptions.audio = false;
    EXPECT_TRUE(Undefined(Call("audio_play_sound", {1, 5, 0})));
    EXPECT_TRUE(Undefined(Call("audio_system")));
    StartConsoleLog();
    EXPECT_EQ(Number("audio_stop_recording", {0}), -1);
    StopConsoleLog();
    EXPECT_EQ(g_consoleLog, "audio_stop_recording : recorder 0 is not currently recording\n");
    // The checks above are non-fatal, so this line is reached even when one of them fails and the
    // switch does not stay off.
    g_RunnerOptions.audio = true;
}

TEST_F(SoundBuiltins, SyncGroupsAndStreamsThroughTheirNames)
{
    StartConsoleLog();
    const double group = Number("audio_create_sync_group", {0});
    // Sound 0 exists but is an uncompressed wave, which a sync group refuses. Sound 7 is not there
    // at all. Both answer -1 and differ only in the message.
    EXPECT_EQ(Number("audio_play_in_sync_group", {group, 0}), -1);
    EXPECT_EQ(Number("audio_play_in_sync_group", {group, 7}), -1);
    EXPECT_EQ(Number("audio_sync_group_is_playing", {group}), 0);
    EXPECT_EQ(Call("audio_start_sync_group", {group}).kind & VALUE_KIND_MASK, uint32_t(VALUE_REAL));
    Call("audio_destroy_sync_group", {group});
    EXPECT_EQ(Number("audio_destroy_stream", {5}), -1);
    StopConsoleLog();
    // The log is compared whole, so it also shows that creating, querying, starting and destroying
    // the empty group print nothing.
    EXPECT_EQ(g_consoleLog, "Error: cannot play uncompressed sounds in a sync group\n"
                            "Error: no sound exists for soundid 7\n"
                            "audio_destroy_stream : Invalid stream id: 5\n");
}

namespace BuiltinsTests {

// Options that leave the audio engine off: sound 0 is a 0.3 s legacy sample.
class LegacyBuiltins : public SoundBuiltins {
protected:
    void SetUp() override
    {
        // Calls the base fixture directly and skips the SetUp of SoundBuiltins, which would load
        // its game with the engine option still set. TearDown is inherited unchanged.
        SoundFixture::SetUp();
        // Cleared before LoadAndPrepare, so the game is already prepared without the engine.
        g_RunnerOptions.flags &= ~OPTION_USE_AUDIO_ENGINE;
        Builtin_FreeAll();
        Sound_RegisterBuiltins();
        DataFile::Writer w = DataFile::SmallGame();
        DataFile::SoundSpec click;
        click.name = "click";
        click.kind = 0;
        click.fileName = "click.wav";
        DataFile::Sond(w, {click});
        DataFile::Audo(w, {{SoundTest::ToneWave(0.3)}});
        ASSERT_TRUE(LoadAndPrepare(w));
        ClearError();
    }
};


TEST_F(LegacyBuiltins, SoundRoutinesPlayTheLegacySoundsAndNameAMissingOne)
{
    EXPECT_EQ(Number("sound_isplaying", {0}), 0);
    EXPECT_TRUE(Undefined(Call("sound_play", {0})));
    EXPECT_EQ(Number("sound_isplaying", {0}), 1);
    Call("sound_stop", {0});
    EXPECT_EQ(Number("sound_isplaying", {0}), 0);
    EXPECT_EQ(g_error.last, "");

    // Asking about a missing sound is not an error: the answer is 0 and the error text stays
    // empty, unlike the four routines below.
    EXPECT_EQ(Number("sound_isplaying", {9}), 0) << "no report for the query";
    EXPECT_EQ(g_error.last, "");
    for (const char* name : {"sound_play", "sound_stop", "sound_volume", "sound_pan"}) {
        ClearError();
        // Two numbers fit sound_volume and sound_pan. The other two are registered with one
        // argument, and the extra one does not keep them from reporting the missing sound. The
        // error is cleared on each pass, so every name must produce the message itself.
        Call(name, {9, 1});
        EXPECT_TRUE(Reported("Sound does not exist.")) << name;
    }
    // With the engine option off the audio routines still write real answers, -1 and 0, in
    // contrast to the undefined results seen when audio as a whole is switched off.
    EXPECT_EQ(Number("audio_play_sound", {0, 5, 0}), -1) << "the audio engine is not in use";
    EXPECT_EQ(Number("audio_system"), 0);
}


} // namespace BuiltinsTests

} // namespace BuiltinsTests
