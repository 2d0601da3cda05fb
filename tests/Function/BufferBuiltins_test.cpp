// The buffer built-ins as scripts reach them: the table's indexes, the
// refusals and their messages, and the asynchronous save and load with the
// event 72 map.
#include "Buffer/Buffer_Async.h"
#include "Buffer/Buffer_Class.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Function/Function_Buffer.h"
#include "Function/Function_Data_Structures.h"
#include "Function/FileBuiltinsFixture.h"
#include "Host_Folders.h"
#include "IO/IO_Async.h"
#include "Support/Support_PathWhitelist.h"
#include "Option/Option_RunnerState.h"
#include "Support/DsTestSupport.h"
#include "Support/Support_DsMap.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace BufferBuiltinsTests {

namespace fs = std::filesystem;

// What one asynchronous event showed: its number and its map's reals.
struct AsyncEvent {
    int32_t number;
    std::map<std::string, double> values;
};
// Filled by RecordEvent in the order the events are raised. It outlives a single test, so SetUp
// clears it.
std::vector<AsyncEvent> s_events;

// Passed to AsyncRequests_Process as the callback for each event. It reads the current event's map
// during the call and copies the numbers out, so tests can check them once processing is over.
void RecordEvent(int32_t number)
{
    AsyncEvent event{number, {}};
    if (CDS_Map* map = DsMap_Get(AsyncRequests_AsyncLoad()))
        for (const char* key : {"id", "status", "error"}) {
            RValue k;
            ValueMakeString(k, key);
            // An absent key adds no entry, and looking it up later with values[...] gives 0.
            if (DsMapEntry* entry = map->Find(k)) event.values[key] = ValueToReal(entry->value);
            ValueFree(k);
        }
    s_events.push_back(event);
}

// Adds the buffer and data structure built-ins to the file fixture; the secure map test needs both
// sets, since it moves ds_maps through files and buffers.
class BufferBuiltins : public FileBuiltinsTest {
protected:
    void SetUp() override
    {
        FileBuiltinsTest::SetUp();
        Buffer_RegisterBuiltins();
        DS_RegisterBuiltins();
        s_events.clear();
    }
};

TEST_F(BufferBuiltins, IndexesAreReusedLowestFirstAndTheTableDoubles)
{
    // The first three buffers take 0, 1 and 2. Deleting 0 leaves a gap, which the grow buffer
    // fills before any higher index is used.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Number("buffer_create", {8, BUFFER_FIXED, 1}), i);
    Call("buffer_delete", {0});
    EXPECT_EQ(Number("buffer_exists", {0}), 0);
    EXPECT_EQ(Number("buffer_create", {8, BUFFER_GROW, 1}), 0);
    // Indexes 0 to 2 are taken, so these thirty calls fill 3 to 32. That makes 33 buffers, one
    // more than 32 slots can hold, and the table length then reads 64.
    for (int i = 3; i < 33; ++i) Call("buffer_create", {8, BUFFER_FIXED, 1});
    EXPECT_EQ(Buffer_TableLength(), 64);
    Call("buffer_delete", {200}); // a free index: nothing, nothing reported
    EXPECT_EQ(output.Take(), "");
}

TEST_F(BufferBuiltins, RefusalsAreReportedAndAnsweredNeutrally)
{
    // A null message means that nothing at all may be reported; any other message need only occur
    // somewhere in the report.
    struct Case {
        const char* routine;
        std::vector<Arg> args;
        double answer;
        const char* message;
    };
    Call("buffer_create", {4, BUFFER_FIXED, 1});  // 0
    Call("buffer_create", {4, BUFFER_FAST, 1});   // 1
    Call("buffer_create", {4, BUFFER_WRAP, 1});   // 2
    // Both positions are moved to the end of their four bytes, so the one-byte reads in the table
    // below have nothing left to read.
    Call("buffer_seek", {0, 0, 4});
    Call("buffer_seek", {1, 0, 4});
    // Set by hand, because the refusal to delete buffer 2 further down depends on it.
    Buffer_ByIndex(2)->m_InUse = 1;
    // Index 9 is never created, so it stands for a missing buffer. Reading past the end answers 0
    // for both kinds, but only the fixed buffer 0 reports it; the fast buffer 1 stays silent. No
    // case creates a buffer, which keeps index 3 free for the last check.
    const Case cases[] = {
        {"buffer_create", {0, BUFFER_FIXED, 1}, -1, "buffer_create: Illegal size"},
        {"buffer_create", {8, BUFFER_FIXED, 0}, -1, "buffer_create: Illegal alignment size"},
        {"buffer_create", {8, BUFFER_FIXED, 2000}, -1, "buffer_create: Illegal alignment size"},
        {"buffer_read", {0, BUFFER_U8}, 0, "Attempting to read from outside the buffer, returning 0"},
        {"buffer_read", {1, BUFFER_U8}, 0, nullptr},
        {"buffer_write", {9, BUFFER_U8, 1}, -1, "Illegal Buffer Index"},
        {"buffer_get_size", {9}, -1, "Illegal Buffer Index"},
        {"buffer_copy", {0, 0, 4, 0, 0}, 0, "Source and Destination buffers can't be the same"},
        {"buffer_copy", {9, 0, 4, 0, 0}, 0, "Illegal Source Buffer Index"},
        {"buffer_copy", {0, 0, 4, 9, 0}, 0, "Illegal Destination Buffer Index"},
        {"buffer_load", {"missing.bin"}, -1, "Cannot load buffer file"},
        {"buffer_create_from_vertex_buffer", {0, BUFFER_FIXED, 1}, -1,
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number(c.routine, c.args), c.answer) << c.routine;
        // Taken once per case, so that a report is matched only against the call that made it.
        const std::string reported = output.Take();
        if (c.message == nullptr) EXPECT_EQ(reported, "") << c.routine;
        else EXPECT_NE(reported.find(c.message), std::string::npos) << c.routine << ": " << reported;
    }
    // Deleting a buffer in use, resizing a wrap buffer to nothing.
    Call("buffer_delete", {2});
    EXPECT_NE(output.Take().find("Cannot delete buffer, it's in use"), std::string::npos);
    // Buffer 2 still exists because its deletion was refused, and the refused resize must leave
    // its four bytes as they were.
    Call("buffer_resize", {2, 0});
    EXPECT_EQ(Buffer_ByIndex(2)->m_Size, 4);
    EXPECT_NE(output.Take().find("buffer_resize: Illegal size"), std::string::npos);
    // An unknown kind is fatal; its index stays free.
    g_error.caught = true;
    Call("buffer_create", {8, 7, 1});
    EXPECT_EQ(TakeRaised(), "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, "
                            "buffer_fast, buffer_vbuffer");
    // Indexes 0 to 2 are occupied and the failed call kept none, so the next buffer gets 3.
    EXPECT_EQ(Number("buffer_create", {8, BUFFER_FIXED, 1}), 3);
}

TEST_F(BufferBuiltins, AGroupSaveWritesEveryFileAndRaisesOneEvent)
{
    Call("buffer_create", {4, BUFFER_FIXED, 1});
    // The value is stored low byte first, as 61 62 63 64, which is the text "abcd" expected in the
    // file.
    Call("buffer_write", {0, BUFFER_U32, 0x64636261});
    Call("buffer_async_group_begin", {"slot1"});
    // Inside a group a save answers -1, not a request id; the one id for the whole group comes
    // from buffer_async_group_end.
    EXPECT_EQ(Number("buffer_save_async", {0, "a.bin", 0, -1}), -1);
    // Offset 1 and size 2 select "bc" out of "abcd", while size -1 in the call before takes
    // everything from its offset.
    EXPECT_EQ(Number("buffer_save_async", {0, "b.bin", 1, 2}), -1);
    const double id = Number("buffer_async_group_end", {});
    EXPECT_GE(id, 0);
    // The bytes were taken at the call.
    Call("buffer_poke", {0, 0, BUFFER_U8, 'z'});
    AsyncRequests_Process(RecordEvent);
    ASSERT_EQ(s_events.size(), 1u);
    EXPECT_EQ(s_events[0].number, 72);
    EXPECT_EQ(s_events[0].values["id"], id);
    EXPECT_EQ(s_events[0].values["status"], 1);
    EXPECT_EQ(s_events[0].values["error"], 0);
    // The group's name becomes a folder in the save area. The file would begin with z if the bytes
    // had been read during processing, after the poke.
    EXPECT_EQ(ReadFile(m_root / "save" / "slot1" / "a.bin"), "abcd");
    EXPECT_EQ(ReadFile(m_root / "save" / "slot1" / "b.bin"), "bc");
}

TEST_F(BufferBuiltins, AnAsyncLoadFillsTheBufferOrReportsFailure)
{
    // Loads made outside a group look in the folder named default, so the file has to be placed
    // there.
    fs::create_directories(m_root / "save" / "default");
    std::ofstream(m_root / "save" / "default" / "in.bin") << "loaded!";
    // Two bytes are fewer than the seven in the file, so the load can succeed only by enlarging
    // its target.
    Call("buffer_create", {2, BUFFER_FIXED, 1});
    Call("buffer_create", {2, BUFFER_FIXED, 1});
    const double id = Number("buffer_load_async", {0, "in.bin", 0, -1});
    Number("buffer_load_async", {1, "in.bin", 0, -1});
    // The second target is gone before the file arrives: its request fails.
    Call("buffer_delete", {1});
    AsyncRequests_Process(RecordEvent);
    ASSERT_EQ(s_events.size(), 2u);
    // The events do not follow the order of the calls here: the later request, whose buffer was
    // deleted, is at index 0, and the one that succeeded is at index 1.
    EXPECT_EQ(s_events[1].values["id"], id);
    EXPECT_EQ(s_events[1].values["status"], 1);
    EXPECT_EQ(s_events[0].values["status"], 0);
    // Even a fixed buffer is enlarged to take the file.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer_ByIndex(0)->m_pData), 7), "loaded!");
}

TEST_F(BufferBuiltins, GroupRulesAreFatal)
{
    // Each broken rule below is a fatal error. With this set the test carries on after it, and
    // TakeRaised hands over the text.
    g_error.caught = true;
    Call("buffer_create", {4, BUFFER_FIXED, 1});
    Call("buffer_async_group_end", {});
    EXPECT_EQ(TakeRaised(), "no matching buffer_group_begin");
    Call("buffer_async_group_begin", {"has space"});
    EXPECT_EQ(TakeRaised(), "Group name should not contain whitespace or slash characters.");
    // The name with a space opened no group, so this one is accepted. Beginning another while it
    // is open is what raises the error.
    Call("buffer_async_group_begin", {"g"});
    Call("buffer_async_group_begin", {"h"});
    EXPECT_EQ(TakeRaised(), "only one buffer group at a time");
    // The first request settles that this group saves, so the load that follows is refused.
    Call("buffer_save_async", {0, "x.bin", 0, -1});
    Call("buffer_load_async", {0, "x.bin", 0, -1});
    EXPECT_EQ(TakeRaised(), "mixing async save and loads in the same group");
    // Closes the group that holds the save of x.bin. The next group is then begun and ended
    // without a request, and ending it empty is the error.
    Call("buffer_async_group_end", {});
    Call("buffer_async_group_begin", {"g"});
    Call("buffer_async_group_end", {});
    EXPECT_EQ(TakeRaised(), "no content in group to save");
    // One file shipped with the game, one saved: not in one group.
    std::ofstream(m_root / "game" / "shipped.bin") << "s";
    fs::create_directories(m_root / "save");
    std::ofstream(m_root / "save" / "saved.bin") << "s";
    Call("buffer_async_group_begin", {"g"});
    Call("buffer_load_async", {0, "saved.bin", 0, -1});
    Call("buffer_load_async", {0, "shipped.bin", 0, -1});
    // The end answers -1 in place of a request id when the group is refused.
    EXPECT_EQ(Number("buffer_async_group_end", {}), -1);
    EXPECT_EQ(TakeRaised(), "Do not mix buffer loads from bundle and savedata in one group.");
}

TEST_F(BufferBuiltins, PendingSavesAreWrittenAtTheEndOfTheGame)
{
    Call("buffer_create", {3, BUFFER_FIXED, 1});
    Call("buffer_save_async", {0, "late.bin", 0, -1});
    // AsyncRequests_Process is not called in this test, so the file can only have been written by
    // this call. With no group open it goes to the default folder.
    BufferAsync_FinishPendingSaves();
    EXPECT_TRUE(fs::exists(m_root / "save" / "default" / "late.bin"));
}

TEST_F(BufferBuiltins, OnlyTheTemporaryFolderCanBeAddedToTheWriteWhitelist)
{
    // The root folder is not inside the temporary one, so the option is refused with 0 and the
    // whitelist stays empty.
    EXPECT_EQ(Number("buffer_async_group_option", {"temprloc", "/"}), 0);
    EXPECT_TRUE(PathWhitelist_Write.empty());
    const std::string temporary = Host_TempFolderCreate() + "slots";
    // A path below the temporary folder is accepted and becomes the single whitelist entry.
    Number("buffer_async_group_option", {"temprloc", temporary.c_str()});
    ASSERT_EQ(PathWhitelist_Write.size(), 1u);
    EXPECT_TRUE(PathWhitelist_Write[0].prefix);
    EXPECT_EQ(Number("buffer_async_group_option", {"subtitle", "Slot"}), 1);
    // An option that is not known answers 0, where subtitle answered 1, and leaves its message in
    // the log, not in the console output.
    EXPECT_EQ(Number("buffer_async_group_option", {"nonsense", 1}), 0);
    EXPECT_NE(log.Take().find("unknown option nonsense passed to F_BUFFER_Async_Group_Option"), std::string::npos);
    Host_TempFolderRemove();
}

TEST_F(BufferBuiltins, SecureMapsRoundTripThroughFilesAndBuffers)
{
    const double map = Number("ds_map_create", {});
    Call("ds_map_add", {map, "name", "ann"});
    EXPECT_EQ(Number("ds_map_secure_save", {map, "secure.dat"}), 0);
    // Kept for its length: saving the same map to a buffer must move the position by just as many
    // bytes.
    const std::string text = ReadFile(m_root / "save" / "secure.dat");
    EXPECT_GT(text.size(), 80u);
    EXPECT_NE(text.back(), '\n');
    // Loading builds a new map and answers its index, so zero or more is success and -1 is
    // failure, as for the missing file below.
    const double loaded = Number("ds_map_secure_load", {"secure.dat"});
    ASSERT_GE(loaded, 0);
    Value name = Call("ds_map_find_value", {loaded, "name"});
    EXPECT_EQ(TextOf(name.v), "ann");
    EXPECT_EQ(Number("ds_map_secure_load", {"missing.dat"}), -1);

    // A fixed buffer too small takes nothing; a grow buffer grows.
    Call("buffer_create", {16, BUFFER_FIXED, 1});
    Call("buffer_create", {1, BUFFER_GROW, 1});
    // The text is longer than 80 bytes and the buffer holds 16. The answer is -2 and the position
    // stays at 0.
    EXPECT_EQ(Number("ds_map_secure_save_buffer", {map, 0}), -2);
    EXPECT_EQ(Number("buffer_tell", {0}), 0);
    EXPECT_EQ(Number("ds_map_secure_save_buffer", {map, 1}), 0);
    EXPECT_EQ(Number("buffer_tell", {1}), double(text.size()));
    // Saving left the position at the end of the text, so it goes back to the start before the map
    // is loaded.
    Call("buffer_seek", {1, 0, 0});
    const double fromBuffer = Number("ds_map_secure_load_buffer", {1});
    ASSERT_GE(fromBuffer, 0);
    Value again = Call("ds_map_find_value", {fromBuffer, "name"});
    EXPECT_EQ(TextOf(again.v), "ann");
    EXPECT_EQ(Number("ds_map_secure_load_buffer", {9}), -1);
    // None of the refusals above, such as the -2 and the -1 for index 9, may leave a report; their
    // answers are the only sign.
    EXPECT_EQ(output.Take(), "");
}


// What a call of buffer_write or buffer_read leaves, as text: the answer, the
// buffer's bytes, position and used size, and the reports.
std::string Outcome(const RValue& answer, CaptureConsole& output)
{
    std::string text = "answer kind " + std::to_string(ValueKind(answer)) + " ";
    if (ValueKind(answer) == VALUE_STRING) text += ValueStringText(answer);
    else if (ValueKind(answer) == VALUE_INT64) text += std::to_string(answer.v64);
    else text += std::to_string(answer.val);
    if (const IBuffer* b = Buffer_ByIndex(0)) {
        text += " bytes";
        for (int32_t i = 0; i < b->m_Size; ++i) text += " " + std::to_string(b->m_pData[i]);
        text += " position " + std::to_string(b->m_Position) + " used " + std::to_string(b->GetUsedSize());
    }
    return text + " reported: " + output.Take();
}

// Compiled code's calls (which the two built-ins' direct entries take where
// they can) leave what the routines leave when the interpreter calls them.
TEST_F(BufferBuiltins, CompiledCallsOfWriteAndReadMatchTheRoutines)
{
    // Each case is run twice against a fresh eight-byte buffer at index 0, once per way of
    // calling.
    struct Case {
        const char* routine;
        std::vector<Arg> args;
        int32_t start; // position before the call
    };
    // Carries index 0 as a 32-bit integer, not as the kind Arg picks for a plain 0, so that both
    // kinds of index are compared.
    Arg asInt32 = 0;
    ValueMakeInt32(asInt32.v, 0);
    // The starts are chosen around the buffer's eight bytes: an F64 at 4 would need bytes 4 to 11.
    // Odd starts meet the alignment of 2. Some indexes test the conversion to an integer: -0.5
    // lies between -1 and 0, and -2147483648.5 is just below the smallest 32-bit integer. Others
    // have a missing argument, a missing buffer or a fractional type.
    const Case cases[] = {
        {"buffer_write", {0, BUFFER_U8, 300.7}, 0},
        {"buffer_write", {0, BUFFER_S32, -5}, 1},
        {"buffer_write", {0, BUFFER_F64, 2.5}, 0},
        {"buffer_write", {0, BUFFER_F64, 2.5}, 4}, // no room
        {"buffer_write", {0, BUFFER_U16, "12"}, 0},
        {"buffer_write", {0, BUFFER_STRING, "hi"}, 0},
        {"buffer_write", {asInt32, BUFFER_U8, 7}, 0},
        {"buffer_write", {0, 1.9, 7}, 0},
        {"buffer_write", {9, BUFFER_U8, 7}, 0},
        {"buffer_write", {0, BUFFER_U8}, 0},
        {"buffer_read", {0, BUFFER_U8}, 3},
        {"buffer_read", {0, BUFFER_S16}, 3},
        {"buffer_read", {0, BUFFER_F32}, 0},
        {"buffer_read", {0, BUFFER_U64}, 0},
        {"buffer_read", {0, BUFFER_F16}, 0},
        {"buffer_read", {0, BUFFER_STRING}, 0},
        {"buffer_read", {0, BUFFER_F64}, 4}, // past the end
        {"buffer_read", {asInt32, BUFFER_U8}, 0},
        {"buffer_read", {-1, BUFFER_U8}, 0},
        {"buffer_read", {-0.5, BUFFER_U8}, 0},
        {"buffer_read", {-2147483648.5, BUFFER_U8}, 0},
        {"buffer_read", {0}, 0},
    };
    for (const Case& c : cases) {
        std::string outcomes[2];
        // Pass 0 calls as the interpreter does and pass 1 as compiled code does. The buffer is
        // made anew for each, since a write in the first pass would change what the second one
        // sees.
        for (int compiled = 0; compiled < 2; ++compiled) {
            ASSERT_EQ(Buffer_Create(8, BUFFER_FIXED, 2), 0);
            IBuffer* b = Buffer_ByIndex(0);
            // Gives 65, 102, 139, 176, 213, 250 and then, wrapped to a byte, 31 and 68. The bytes
            // all differ and some exceed 127, so a wrong offset or sign shows. Byte 5 is then
            // zeroed, which ends a string read from 0 after five characters.
            for (int32_t i = 0; i < 8; ++i) b->m_pData[i] = uint8_t(0x41 + i * 37);
            b->m_pData[5] = 0;
            b->Seek(0, c.start);
            int id = -1;
            ASSERT_TRUE(Builtin_Find(c.routine, &id));
            // A copy, so that neither pass can alter the arguments the other one gets.
            std::vector<Arg> args = c.args;
            Value answer;
            if (compiled) {
                // Compiled code passes an array of pointers to its arguments, the interpreter an
                // array of the values themselves. The pointers lead into args, which must not grow
                // after this.
                std::vector<RValue*> pointers;
                for (Arg& a : args) pointers.push_back(&a.v);
                CallBuiltin(nullptr, nullptr, &answer.v, int(args.size()), id, pointers.data());
            } else {
                std::vector<RValue> copied;
                for (Arg& a : args) copied.push_back(a.v);
                Builtin_Call(id, answer.v, nullptr, nullptr, int(copied.size()), copied.data());
            }
            // Has to come before the deletion, because it reads buffer 0. The deletion then frees
            // index 0 for the next pass.
            outcomes[compiled] = Outcome(answer.v, output);
            Buffer_Delete(0);
        }
        // The two outcomes are compared with each other and not with fixed values, so this shows
        // that both ways agree, not that either answer is right.
        EXPECT_EQ(outcomes[1], outcomes[0]) << c.routine << " with " << c.args.size() << " arguments from "
                                            << c.start;
    }
}

// Compiled code may pass its result slot as an argument, or a result that
// still holds a string.
TEST_F(BufferBuiltins, CompiledCallsReadTheirArgumentsBeforeTheResultIsWritten)
{
    ASSERT_EQ(Buffer_Create(8, BUFFER_FIXED, 1), 0);
    Buffer_ByIndex(0)->m_pData[0] = 42;
    int read = -1, write = -1;
    ASSERT_TRUE(Builtin_Find("buffer_read", &read));
    ASSERT_TRUE(Builtin_Find("buffer_write", &write));
    Arg slot = 0, type = BUFFER_U8;
    RValue* args[] = {&slot.v, &type.v};
    // The slot is argument 0 and the result at once. It holds index 0 going in and must hold 42,
    // the byte at position 0, coming out; a result cleared first would lose the index.
    CallBuiltin(nullptr, nullptr, &slot.v, 2, read, args);
    EXPECT_EQ(slot.v.val, 42);

    Arg index = 0, value = 7;
    Value held = Str("held");
    // The string now has two holders, held and value. The call must read it as its argument and
    // then release it when the result replaces it, which brings the count back to 1. A count of 2
    // would be a leak, and 0 a release too many.
    ValueCopy(value.v, held.v);
    RValue* writeArgs[] = {&index.v, &type.v, &value.v};
    CallBuiltin(nullptr, nullptr, &value.v, 3, write, writeArgs); // a string written, then released
    EXPECT_EQ(ValueKind(value.v), VALUE_REAL);
    EXPECT_EQ(held->pString->refCount, 1);
    EXPECT_EQ(output.Take(), "");
}

} // namespace BufferBuiltinsTests
