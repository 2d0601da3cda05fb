// The data-file reader against files made by the writer: the two passes, the
// header's version gates, chunk dispatch, and refusal of damaged files.
#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "DataFile/DataFileWriter.h"
#include "Run/Run_RoomRequest.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_LoadGame.h"
#include "Runner/Runner_State.h"
#include "RunnerTestSupport.h"
#include "Support/Support_ChunkRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sys/mman.h>

namespace DataFileTests {

// SetUp runs once per test, not once per case, so the loops that load a file for each case call
// ResetRunnerState themselves. A test that checks the log captures standard output first and then
// turns g_headless off again.
class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRunnerState();
        g_headless = true; // keep the log off standard output
    }
    void TearDown() override { ReleaseRunnerState(); }
};

// Makes no range check: the caller must see to it that four bytes lie at the offset. The same goes
// for SetWord.
uint32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    return DataFile_LoadU32(b.data() + at);
}

void SetWord(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    DataFile_StoreU32(b.data() + at, v);
}

// File offset of the first chunk with this tag's header.
size_t ChunkAt(const std::vector<uint8_t>& b, const char* tag)
{
    // The walk starts after the 8 bytes of FORM tag and length. Each chunk is a 4-byte tag, a
    // 4-byte payload length and the payload, so a chunk of 12 payload bytes moves the offset by
    // 20.
    for (size_t at = 8; at + 8 <= b.size(); at += 8 + Word(b, at + 4))
        if (std::memcmp(b.data() + at, tag, 4) == 0) return at;
    // Zero cannot be a chunk's offset, since the walk starts at 8. Callers add payload offsets to
    // the result without testing it, so the tag must be in the file they built.
    return 0;
}

// The header and the string count are checked between the passes, which shows that the pre-scan
// alone fills them. The language table is checked after the second pass. LoadGameData takes no
// block, so it depends on the pre-scan having run first.
TEST_F(DataFileTest, SmallGameReadsThroughBothPasses)
{
    std::vector<uint8_t> block = DataFile::SmallGame().Build();
    ASSERT_TRUE(PreScanBlock(block)) << DataFile_DamageReason();
    EXPECT_EQ(g_GameHeader.gameName, "small");
    EXPECT_EQ(g_GameHeader.displayName, "Small Game");
    EXPECT_EQ(g_GameHeader.windowWidth, 640);
    EXPECT_EQ(g_GameHeader.windowHeight, 480);
    EXPECT_GT(g_DataTables.stringCount, 0u);

    ASSERT_TRUE(LoadGameData());
    EXPECT_FALSE(DataFile_IsDamaged());
    ASSERT_EQ(g_DataTables.languages.size(), 1u);
    EXPECT_STREQ(g_DataTables.languages[0].name, "English");
    EXPECT_STREQ(g_DataTables.languages[0].texts[0], "Hello");
    EXPECT_STREQ(g_DataTables.languageKeys[0], "hello");
    EXPECT_EQ(g_DataTables.currentLanguage, 0);
    EXPECT_EQ(g_GameHeader.lastInstanceId, 100000);
}

TEST_F(DataFileTest, HeaderFieldsFollowTheBytecodeVersion)
{
    struct Case {
        uint8_t version;
        int32_t major;
        bool steamId, debuggerPort, fps;
    };
    // In these cases the Steam id is read at versions 13 and 14 and the debugger port at 14. The
    // frame rate needs version 14 and major version 2 together: the two cases of version 14 differ
    // in nothing but the major version.
    for (Case c : {Case{13, 2, true, false, false}, Case{14, 2, true, true, true}, Case{14, 1, true, true, false},
                   Case{12, 2, false, false, false}, Case{11, 2, false, false, false},
                   Case{10, 2, false, false, false}, Case{8, 2, false, false, false}}) {
        SCOPED_TRACE(int(c.version));
        ResetRunnerState();
        DataFile::Writer w;
        DataFile::HeaderSpec h;
        h.bytecodeVersion = c.version;
        h.major = c.major;
        // The spec gets every value whatever the version, so a field the version lacks must come
        // out as 0 and not as what the spec holds.
        h.steamAppId = 480;
        h.debuggerPort = 6510;
        // Neither sorted nor starting at 0, so a reader that sorted or renumbered the rooms would
        // fail the comparison below.
        h.roomOrder = {3, 1};
        h.framesPerSecond = 30.0f;
        w.Gen8(h);
        std::vector<uint8_t> block = w.Build();
        ASSERT_TRUE(PreScanBlock(block));
        ASSERT_TRUE(GameDataChunks(block.data(), uint32_t(block.size())));
        EXPECT_EQ(g_GameHeader.steamAppId, c.steamId ? 480 : 0);
        EXPECT_EQ(g_GameHeader.debuggerPort, c.debuggerPort ? 6510 : 0);
        EXPECT_EQ(g_GameHeader.hasFramesPerSecond, c.fps);
        if (c.fps) {
            EXPECT_EQ(g_GameHeader.framesPerSecond, 30.0f);
        }
        EXPECT_EQ(g_GameHeader.roomOrder, (std::vector<int32_t>{3, 1}));
    }
}

TEST_F(DataFileTest, InAWindowClearsTheFullScreenBit)
{
    DataFile::Writer w;
    DataFile::HeaderSpec h;
    h.infoFlags = HEADER_INFO_FULLSCREEN | HEADER_INFO_ROAMING_SAVES;
    w.Gen8(h);
    std::vector<uint8_t> block = w.Build();
    // Must be set before the pre-scan, which is where the bit is cleared: no second pass runs
    // here. The second flag in the header shows that the other bits are kept.
    g_RunnerOptions.inAWindow = true;
    ASSERT_TRUE(PreScanBlock(block));
    EXPECT_EQ(g_GameHeader.infoFlags, uint32_t(HEADER_INFO_ROAMING_SAVES));
}

// A reader registered by a module sees the payload; empty chunks are
// announced but not read; known tags without a reader are skipped.
std::vector<std::string> s_seen;
// Copies the payload, so the record does not depend on the block. The length is passed on
// explicitly because a payload has no terminator. Returning true reports success, which the
// dispatch test needs for its own true result.
bool RecordingReader(uint8_t* payload, uint32_t length, uint8_t*)
{
    s_seen.emplace_back(reinterpret_cast<const char*>(payload), length);
    return true;
}

TEST_F(DataFileTest, DispatchHandsChunksToRegisteredReaders)
{
    DataFile::Writer w;
    w.Gen8({});
    // The same tag comes twice, once with two bytes and once empty. Both show up in the log, with
    // lengths 2 and 0, but the reader is called for the first alone, so s_seen ends with one
    // entry.
    w.Raw("ROOM", {'a', 'b'});
    w.EmptyChunk("ROOM");
    w.Raw("DAFL", {'x'});
    std::vector<uint8_t> block = w.Build();
    // s_seen is a global that outlives a test, so it is emptied before the run in case the tests
    // are repeated in one process.
    s_seen.clear();
    DataFile_RegisterChunkReader("ROOM", RecordingReader);
    ASSERT_TRUE(PreScanBlock(block));
    testing::internal::CaptureStdout();
    // The log reaches standard output only with g_headless off. The capture starts just before, so
    // it holds the dispatch lines and nothing from the pre-scan.
    g_headless = false;
    EXPECT_TRUE(GameDataChunks(block.data(), uint32_t(block.size())));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s_seen, (std::vector<std::string>{"ab"}));
    EXPECT_NE(log.find("Process Chunk: ROOM   2\nProcess Chunk: ROOM   0\nProcess Chunk: DAFL   1\n"),
              std::string::npos)
        << log;
}

TEST_F(DataFileTest, UnknownChunkIsReportedAndFailsTheLoad)
{
    DataFile::Writer w;
    w.Gen8({});
    w.Raw("ZZZZ", {1, 2, 3});
    w.Raw("LANG", std::vector<uint8_t>(12, 0));
    std::vector<uint8_t> block = w.Build();
    ASSERT_TRUE(PreScanBlock(block));
    testing::internal::CaptureStdout();
    g_headless = false;
    EXPECT_FALSE(GameDataChunks(block.data(), uint32_t(block.size())));
    const std::string log = testing::internal::GetCapturedStdout();
    // The tag read as a little-endian integer: four bytes of 0x5A give 0x5A5A5A5A, which is
    // 1515870810 in the log.
    const int32_t tagValue = 'Z' | 'Z' << 8 | 'Z' << 16 | 'Z' << 24;
    EXPECT_NE(log.find("unknown Chunk ZZZZ:" + std::to_string(tagValue) + "\n"), std::string::npos) << log;
    // The loop went on to the chunk after it.
    EXPECT_NE(log.find("Process Chunk: LANG   12"), std::string::npos);
    // A failed load and a damaged file are separate results: the unknown tag makes GameDataChunks
    // return false, yet the container around it is well formed and no damage is recorded.
    EXPECT_FALSE(DataFile_IsDamaged());
}

// Damaged files: each mutation of a good file must be refused with a reason,
// by the pre-scan or by the dispatch, and nothing read outside the block.
struct Damage {
    // The name labels the case in a failure, mutate edits a copy of the good file in place, and
    // reason is a fragment that the recorded damage text must contain, not the whole text.
    const char* name;
    std::function<void(std::vector<uint8_t>&)> mutate;
    const char* reason;
};

TEST_F(DataFileTest, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = DataFile::SmallGame().Build();
    // Offsets are from the chunk's tag, so 8 skips tag and length; the header payload has the game
    // name at 40, the window size at 60 and 64 and the room count at 128. 0x40000000 rooms of 4
    // bytes make 2^32, which is 0 in 32 bits, so the size check must not wrap. A string offset
    // leads to the entry's length word; one less there puts a letter where the terminator is
    // expected. "One byte short" raises the stated FORM length instead of cutting the file.
    const Damage cases[] = {
        {"truncated", [](auto& b) { b.resize(b.size() / 2); }, "FORM length"},
        {"one byte short", [](auto& b) { SetWord(b, 4, Word(b, 4) + 1); }, "FORM length"},
        {"not a container", [](auto& b) { std::memcpy(b.data(), "FROM", 4); }, "does not begin"},
        {"tiny", [](auto& b) { b.resize(5); }, "too short"},
        {"chunk past the end",
         [](auto& b) { SetWord(b, ChunkAt(b, "LANG") + 4, 0x7FFFFFF0); }, "past the end"},
        {"header text outside",
         [](auto& b) { SetWord(b, ChunkAt(b, "GEN8") + 8 + 40, uint32_t(b.size()) + 100); }, "game name"},
        {"header too short for rooms",
         [](auto& b) { SetWord(b, ChunkAt(b, "GEN8") + 8 + 128, 0x40000000); },
         "the header's room count 1073741824 (records of 4 bytes) does not fit the 44 bytes that remain"},
        {"window height negative",
         [](auto& b) { SetWord(b, ChunkAt(b, "GEN8") + 8 + 64, 0xBA0001E0u); },
         "the header's window size 640x-1174404640 is outside 1x1 to 16384x16384"},
        {"window width zero", [](auto& b) { SetWord(b, ChunkAt(b, "GEN8") + 8 + 60, 0); }, "window size 0x480"},
        {"window too wide", [](auto& b) { SetWord(b, ChunkAt(b, "GEN8") + 8 + 60, 16385); }, "window size 16385x480"},
        {"string offset outside",
         [](auto& b) { SetWord(b, ChunkAt(b, "STRG") + 12, 0xFFFFFF00); }, "string table"},
        {"string entry longer than the file",
         [](auto& b) { SetWord(b, Word(b, ChunkAt(b, "STRG") + 12), 0x7FFFFFF0); },
         "string table: the entry at offset"},
        {"string entry without its terminator",
         [](auto& b) { SetWord(b, Word(b, ChunkAt(b, "STRG") + 12), Word(b, Word(b, ChunkAt(b, "STRG") + 12)) - 1); },
         "lacks its terminator"},
        {"string count too large", [](auto& b) { SetWord(b, ChunkAt(b, "STRG") + 8, 0x10000000); },
         "the string chunk's entry count 268435456 (records of 4 bytes) does not fit the "},
        {"language counts too large",
         [](auto& b) { SetWord(b, ChunkAt(b, "LANG") + 8 + 8, 0x7FFFFFFF); }, "language chunk"},
        {"options constants too many",
         [](auto& b) { SetWord(b, ChunkAt(b, "OPTN") + 8 + 60, 0x20000000); }, "constants"},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        ResetRunnerState();
        g_headless = true;
        // Every case starts from its own copy, so one mutation cannot carry over into the next.
        std::vector<uint8_t> block = good;
        d.mutate(block);
        // Shrink the allocation to the data so a stray read is caught by the sanitizer builds.
        block.shrink_to_fit();
        // The dispatch runs only if the pre-scan accepted the block, so it never works on a file
        // the first pass refused. A case passes whichever of the two refuses it.
        const bool read = PreScanBlock(block) && GameDataChunks(block.data(), uint32_t(block.size()));
        EXPECT_FALSE(read);
        EXPECT_TRUE(DataFile_IsDamaged());
        EXPECT_NE(std::string(DataFile_DamageReason()).find(d.reason), std::string::npos) << DataFile_DamageReason();
    }
}

// A variable chunk (bytecode 15 and above) whose references form a chain
// through operand words of a code chunk; the variable is instance slot `slot`.
std::vector<uint8_t> VariableFile(const std::vector<int32_t>& distances, uint32_t references, int32_t slot)
{
    // The variable chunk opens with the global count, the instance count and a zero word. The
    // instance count is slot + 1, the smallest that has room for the slot. The record's last word
    // leads to the first reference's instruction word, not to its operand.
    DataFile::Writer w;
    DataFile::HeaderSpec h;
    h.bytecodeVersion = 16;
    w.Gen8(h);
    DataFile::ChunkBuilder& code = w.Chunk("CODE");
    code.U32(0);
    // Reference i is an instruction word at "ref<i>"; its operand follows it.
    for (size_t i = 0; i < distances.size(); ++i) {
        code.Label("ref" + std::to_string(i)).U32(0xA0000000u);
        // The low 28 bits hold the signed distance from this instruction word to the next one in
        // the chain, and the top 4 bits are flags to be kept. A distance of -8 is stored as
        // 0x0FFFFFF8, so the word becomes 0xCFFFFFF8.
        code.U32(0xC0000000u | (uint32_t(distances[i]) & 0x0FFFFFFFu));
    }
    DataFile::ChunkBuilder& vari = w.Chunk("VARI");
    vari.U32(1).U32(uint32_t(slot) + 1).U32(0);
    vari.Text("score").I32(-1).I32(slot).U32(references).LabelRef("ref0");
    return w.Build();
}

TEST_F(DataFileTest, VariableChainsAreRewrittenWithTheirId)
{
    // Three references 8 bytes apart; the last distance is never followed.
    // Instance slot 3 has the id 100003 (0x186A3); the top 4 bits stay.
    std::vector<uint8_t> block = VariableFile({8, 8, 0x7FFFFFF}, 3, 3);
    ASSERT_TRUE(PreScanBlock(block)) << DataFile_DamageReason();
    // Skips the chunk's tag and length (8) and the entry count that VariableFile writes (4), which
    // leads to the instruction word of reference 0. The pre-scan has already rewritten the chain
    // by now; no second pass is needed.
    const size_t first = ChunkAt(block, "CODE") + 8 + 4;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Word(block, first + 8 * i), 0xA0000000u);
        EXPECT_EQ(Word(block, first + 8 * i + 4), 0xC00186A3u) << i;
    }
    EXPECT_STREQ(Variable_InstanceNameOf(100003), "score");
}

// A data block the link record hands over in read-only memory that is not
// part of the program's file, where any write by a reader would fault.
struct ReadOnlyBlock {
    // The pages are mapped writable to take the bytes and made read-only afterwards; the order
    // cannot be turned round. The object owns the mapping until its destructor, so it is used
    // through a pointer and not copied.
    explicit ReadOnlyBlock(const std::vector<uint8_t>& bytes) : size(bytes.size())
    {
        void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::memcpy(at, bytes.data(), size);
        mprotect(at, size, PROT_READ);
        data = static_cast<const uint8_t*>(at);
    }
    ~ReadOnlyBlock() { munmap(const_cast<uint8_t*>(data), size); }
    const uint8_t* data;
    size_t size;
};
// The link function takes nothing but the record, so the block it hands over has to be reached
// through a global. It must be set before RunnerLoadGame calls the function.
const ReadOnlyBlock* s_embeddedBlock = nullptr;

CompiledCodeLinkRecord* FillEmbeddedBlock(CompiledCodeLinkRecord* record)
{
    record->gameData = s_embeddedBlock->data;
    record->gameDataLength = s_embeddedBlock->size;
    return record;
}

// An embedded block that cannot be viewed from the program's file is read
// from a copy: the readers' fix-ups land there and the block stays as it was.
TEST_F(DataFileTest, AnEmbeddedBlockOutsideTheProgramsFileIsReadFromACopy)
{
    const std::vector<uint8_t> bytes = VariableFile({8, 8, 0x7FFFFFF}, 3, 3);
    const ReadOnlyBlock block(bytes);
    s_embeddedBlock = &block;
    g_Runner.gameLink = FillEmbeddedBlock;
    // Sets up g_DataFile from the link record. The size must match the block while the base must
    // differ, which tells a copy from the block itself.
    RunnerLoadGame();
    ASSERT_EQ(g_DataFile.size, block.size);
    EXPECT_NE(g_DataFile.base, block.data);
    ASSERT_TRUE(Data_PreScan(g_DataFile.base, g_DataFile.size)) << DataFile_DamageReason();
    ASSERT_TRUE(GameDataChunks(g_DataFile.base, g_DataFile.size)) << DataFile_DamageReason();
    // Chunk header (8), entry count (4) and instruction word (4) come before the first operand.
    // The offset is worked out on the original bytes and holds for the copy, which has the same
    // layout.
    const size_t first = ChunkAt(bytes, "CODE") + 8 + 4 + 4;
    EXPECT_EQ(DataFile_LoadU32(g_DataFile.base + first), 0xC00186A3u);
    EXPECT_EQ(std::memcmp(block.data, bytes.data(), block.size), 0);
    Game_UnloadData();
    // Unhooks the link function, because its block is unmapped when this test returns and a later
    // load must not be given it.
    g_Runner.gameLink = nullptr;
}

TEST_F(DataFileTest, VariableChainsThatLoopOrLeaveTheCodeAreRefused)
{
    struct Case {
        const char* name;
        std::vector<int32_t> distances;
        uint32_t references;
        const char* reason;
    };
    // A reference count of 2 makes the reader follow the first distance; with 1 it would be the
    // last and never followed. Distances 8 and -8 lead from reference 0 to 1 and back. With one
    // reference the code payload is 12 bytes and the chain starts at byte 4, so a distance of 16
    // leads to byte 20, still in the file but past the chunk. 0x7FFFFFF is the largest positive
    // 28-bit distance.
    const Case cases[] = {
        {"back onto itself", {0}, 2, "loops"},
        {"two-word cycle", {8, -8}, 5, "loops"},
        {"out of the file", {0x7FFFFFF}, 2, "outside the file"},
        {"backwards past the start", {-0x7FFFFFF}, 2, "outside the file"},
        {"into the next chunk", {16}, 2, "lies outside the code chunk"},
        {"more references than words", {8}, 0xFFFFFFFF, "outnumber"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRunnerState();
        g_headless = true;
        std::vector<uint8_t> block = VariableFile(c.distances, c.references, 7);
        // Taken before the pre-scan, which rewrites operands in place. A chain must be checked to
        // its end before its first word is written, or the good references ahead of the bad one
        // would already be changed.
        const std::vector<uint8_t> before = block;
        EXPECT_FALSE(PreScanBlock(block));
        EXPECT_NE(std::string(DataFile_DamageReason()).find(c.reason), std::string::npos) << DataFile_DamageReason();
        // A refused chain writes nothing.
        EXPECT_EQ(block, before);
    }
}

TEST_F(DataFileTest, VariableCountsBeyondTheFileAreRefused)
{
    struct Case {
        const char* name;
        uint32_t globals, instances;
    };
    const Case cases[] = {{"globals", 0x7FFFFFFF, 1}, {"instances", 1, 0x40000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRunnerState();
        g_headless = true;
        // The chain itself is good, with one reference, so the counts set below are the only
        // reason to refuse the file.
        std::vector<uint8_t> block = VariableFile({8}, 1, 0);
        const size_t counts = ChunkAt(block, "VARI") + 8;
        SetWord(block, counts, c.globals);
        SetWord(block, counts + 4, c.instances);
        EXPECT_FALSE(PreScanBlock(block));
        EXPECT_NE(std::string(DataFile_DamageReason()).find("variable chunk counts"), std::string::npos)
            << DataFile_DamageReason();
    }
}

// Counts the link record of a compiled game declares (0: none).
intptr_t s_linkGlobals = 0, s_linkInstances = 0;

// Reads the two globals when it is called, so each case sets them before LinkRecord_Load.
CompiledCodeLinkRecord* FillCounts(CompiledCodeLinkRecord* record)
{
    record->globalCount = s_linkGlobals;
    record->instanceCount = s_linkInstances;
    return record;
}

TEST_F(DataFileTest, GlobalObjectHasASlotForEveryVariableAndIsMadeOnce)
{
    struct Case {
        const char* name;
        uint32_t globals, instances;
        intptr_t linkGlobals, linkInstances;
        int32_t slots;
    };
    // The expected slot count is the largest of the four counts, wherever it comes from: 5 and 3
    // in the file with 12 in the link record give 12. With all four at zero the object still has 2
    // slots.
    const Case cases[] = {
        {"more globals", 5, 3, 0, 0, 5},
        {"more instance variables", 2, 7, 0, 0, 7},
        {"the link record's globals win", 5, 3, 9, 0, 9},
        {"the link record's instance count wins", 5, 3, 0, 12, 12},
        {"no variable counts at all", 0, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRunnerState();
        g_headless = true;
        // A load keeps a global object that already exists, as the end of the loop shows, so one
        // left from the case before would bring its old slot count along.
        GlobalObject_Free();
        s_linkGlobals = c.linkGlobals;
        s_linkInstances = c.linkInstances;
        LinkRecord_Load(FillCounts);
        std::vector<uint8_t> block = VariableFile({8}, 1, 0);
        const size_t counts = ChunkAt(block, "VARI") + 8;
        SetWord(block, counts, c.globals);
        SetWord(block, counts + 4, c.instances);
        ASSERT_TRUE(PreScanBlock(block)) << DataFile_DamageReason();
        ASSERT_TRUE(GameDataChunks(block.data(), uint32_t(block.size())));
        ASSERT_NE(g_globalObject, nullptr);
        EXPECT_EQ(g_globalObject->m_slotCount, c.slots);
        // Slots count from 0, so this is the last one. It must exist and hold no value yet.
        EXPECT_EQ(ValueKind(*g_globalObject->GetSlot(c.slots - 1)), VALUE_UNSET);
        // A second read keeps the object the game already has.
        KWObjectBase* first = g_globalObject;
        ASSERT_TRUE(GameDataChunks(block.data(), uint32_t(block.size())));
        EXPECT_EQ(g_globalObject, first);
        LinkRecord_Free();
    }
    GlobalObject_Free();
    EXPECT_EQ(g_globalObject, nullptr);
    EXPECT_EQ(KWObjectBase_FreeListCount(), 0);
}

// A function chunk (bytecode 15 and above): each reference's operand word is
// replaced whole by the routine id; the distance is the whole old word.
std::vector<uint8_t> FunctionFile(const std::string& name)
{
    DataFile::Writer w;
    DataFile::HeaderSpec h;
    h.bytecodeVersion = 16;
    w.Gen8(h);
    DataFile::ChunkBuilder& code = w.Chunk("CODE");
    code.U32(0);
    // The distance of 16 runs from one instruction word to the next: 8 bytes of this call and 8
    // zero bytes between them. The second call's 0xFFFFFFFF is never followed, because the chunk
    // states two references.
    code.Label("call0").U32(0xD9000000u).U32(16);
    code.Zeros(8);
    code.Label("call1").U32(0xD9000000u).U32(0xFFFFFFFF);
    w.Chunk("FUNC").U32(1).Text(name).U32(2).LabelRef("call0");
    return w.Build();
}

// Gives the registrations something to point to. The tests check the id written into the code and
// never run the routine.
void NoRoutine(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST_F(DataFileTest, FunctionReferencesGetTheRoutineId)
{
    Builtin_FreeAll();
    // Two routines are registered and the second is the one referred to, so writing the first
    // one's id for every name would fail.
    Builtin_Register("first_routine", NoRoutine, 0, false);
    Builtin_Register("second_routine", NoRoutine, 1, false);
    std::vector<uint8_t> block = FunctionFile("second_routine");
    ASSERT_TRUE(PreScanBlock(block));
    ASSERT_TRUE(GameDataChunks(block.data(), uint32_t(block.size()))) << DataFile_DamageReason();
    const size_t first = ChunkAt(block, "CODE") + 8 + 4;
    int id = -1;
    ASSERT_TRUE(Builtin_Find("second_routine", &id));
    // Unlike a variable operand, no upper bits are kept: the whole word equals the id, and the old
    // distance is gone from both calls.
    EXPECT_EQ(Word(block, first + 4), uint32_t(id));
    EXPECT_EQ(Word(block, first + 16 + 4), uint32_t(id));
    Builtin_FreeAll();
}

TEST_F(DataFileTest, UnknownFunctionEndsALaunchedGame)
{
    // A game started by another one ends instead of the process.
    g_Runner.launchReturn = true;
    // Cleared first, so that the end-game request found below must come from this load.
    RoomRequestCode = ROOM_REQUEST_NONE;
    std::vector<uint8_t> block = FunctionFile("no_such_routine");
    ASSERT_TRUE(PreScanBlock(block));
    // The result is left unchecked on purpose of the test's subject: what counts is the room
    // request, and that an unknown routine name is not recorded as damage.
    GameDataChunks(block.data(), uint32_t(block.size()));
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_END_GAME);
    EXPECT_FALSE(DataFile_IsDamaged());
}

TEST_F(DataFileTest, OldOpcodesAreRemapped)
{
    struct Case {
        uint32_t before, after;
    };
    // The opcode is the top byte. The comparisons 0x11 to 0x16 become the one opcode 0x15 with the
    // kind in bits 8 to 15, as 0x16 gives kind 6. In 0x30 the low 5 bits are 0x10 and become 0x14,
    // and the 0x20 above them stays, which gives 0x34.
    const Case cases[] = {
        {0x01000000u, 0x05000000u}, // low 5 bits 1 -> 0x05
        {0x11000000u, 0x15000100u}, // first comparison -> kind 1
        {0x16000000u, 0x15000600u}, // last comparison -> kind 6
        {0x1F000000u, 0x1F000000u},
        {0x30000000u, 0x34000000u}, // bits 5 to 7 are kept
    };
    for (const Case& c : cases) {
        uint8_t word[4];
        DataFile_StoreU32(word, c.before);
        Code_RemapOldOpcodes(word, 4);
        EXPECT_EQ(DataFile_LoadU32(word), c.after) << std::hex << c.before;
    }
    // An operand (0x40 set, data type 0 = 8 bytes) is skipped, not remapped.
    uint8_t code[16];
    // The two operand words look just like an old instruction and would turn into 0x05000000 if
    // they were taken for one. The fourth word has the same value and does change, so the step is
    // exactly 4 + 8 bytes.
    DataFile_StoreU32(code, 0x41000000u);
    DataFile_StoreU32(code + 4, 0x01000000u);
    DataFile_StoreU32(code + 8, 0x01000000u);
    DataFile_StoreU32(code + 12, 0x01000000u);
    Code_RemapOldOpcodes(code, sizeof code);
    EXPECT_EQ(DataFile_LoadU32(code), 0x45000000u);
    EXPECT_EQ(DataFile_LoadU32(code + 4), 0x01000000u);
    EXPECT_EQ(DataFile_LoadU32(code + 8), 0x01000000u);
    EXPECT_EQ(DataFile_LoadU32(code + 12), 0x05000000u);

    // A store names its value's type beside the first: its operand (here a
    // reference to an instance id, bit 30 set) is still stepped over.
    uint8_t store[12];
    // Both type digits are 5 here, and the operand is 4 bytes long. The word after it must be
    // remapped, from 0x1D to 0x1C, which fails if the step is too short or too long.
    DataFile_StoreU32(store, 0x41550000u);
    DataFile_StoreU32(store + 4, 0xE0000001u);
    DataFile_StoreU32(store + 8, 0x1D000000u);
    Code_RemapOldOpcodes(store, sizeof store);
    EXPECT_EQ(DataFile_LoadU32(store), 0x45550000u);
    EXPECT_EQ(DataFile_LoadU32(store + 4), 0xE0000001u);
    EXPECT_EQ(DataFile_LoadU32(store + 8), 0x1C000000u);
}

TEST_F(DataFileTest, TexturePageEntriesOutOfRangeAreLeftAlone)
{
    DataFile::Writer w;
    w.Gen8({});
    DataFile::ChunkBuilder& tpag = w.Chunk("TPAG");
    // Each entry is 20 bytes and a 16-bit page index. The first names page 0, the one page the
    // texture chunk below has; the second names page 5.
    tpag.U32(2).LabelRef("e0").LabelRef("e1");
    tpag.Label("e0").Zeros(20).U16(0);
    tpag.Label("e1").Zeros(20).U16(5);
    DataFile::ChunkBuilder& txtr = w.Chunk("TXTR");
    txtr.U32(1).LabelRef("t0");
    txtr.Label("t0").U32(1).LabelRef("png");
    txtr.Label("png").Bytes("\x89PNG", 4);
    std::vector<uint8_t> block = w.Build();
    ASSERT_TRUE(PreScanBlock(block));
    testing::internal::CaptureStdout();
    g_headless = false;
    // An entry with a bad page is logged but does not fail the load.
    EXPECT_TRUE(GameDataChunks(block.data(), uint32_t(block.size())));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("what!!!!\n"), std::string::npos);
    ASSERT_EQ(g_DataTables.textureSlots.size(), 1u);
    // Page 5 does not exist and keeps its index.
    const size_t entries = ChunkAt(block, "TPAG") + 8 + 12;
    // The entries start after the count and two offsets (12 bytes). 22 steps over the first entry
    // and 20 leads to the low byte of the second one's page index.
    EXPECT_EQ(block[entries + 22 + 20], 5);
}

} // namespace DataFileTests
