// The bodies of the debugger's replies, written in this process: the
// element windows of the data structures, the editors, buffer pages, the
// batch, unknown commands and requests that are cut short or point outside
// what they name, and the call stack written from inside a run.
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Debug.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_Profiler.h"
#include "Debug/Debug_Wire.h"
#include "Debug/Debug_Writers.h"
#include "Object/Object_Instance.h"
#include "Run/Run_Frame.h"
#include "Run/Run_RoomRequest.h"
#include "Runner/Runner_Bytecode.h"
#include "Runner/Runner_LoadGame.h"
#include "Runner/BytecodeGame.h"
#include "Support/Support_DsPool.h"
#include "Timeline/Timeline_Main.h"

#include <memory>
#include <string>
#include <vector>

namespace DebuggerRepliesTests {

RValue Real(double d)
{
    RValue v;
    ValueMakeReal(v, d);
    return v;
}

// What a writer put into a fresh reply buffer.
class Written {
public:
    Written() : m_buffer(Debug_NewReplyBuffer()) {}
    IBuffer* Buffer() { return m_buffer.get(); }
    DebugReader Reader() const
    {
        // The reader ends at the write position and not at the buffer's capacity, so a test can
        // prove with Remaining() that nothing more was written. It reads the buffer's own memory:
        // take it after the writing, and keep this object alive while it is in use.
        return DebugReader(m_buffer->m_pData, static_cast<size_t>(Debug_Position(m_buffer.get())));
    }
    int32_t Size() const { return Debug_Position(m_buffer.get()); }

private:
    std::unique_ptr<IBuffer> m_buffer;
};

// Reads one value written by Debug_WriteValue as a real (0 for others).
double ReadReal(DebugReader& r)
{
    EXPECT_EQ(r.U32(), VALUE_REAL);
    return r.F64();
}

// The request bytes of a command with its body.
std::vector<uint8_t> RequestOf(uint32_t command, const std::vector<uint32_t>& body)
{
    // The header is four words, and its third word is the size of the whole request: a body of
    // three words gives 16 + 12 = 28 bytes. Tests that call Debug_ReadCommand directly pass the
    // bytes from 16 on, since that function takes the command number separately.
    std::vector<uint32_t> words = {DEBUG_MAGIC, 44, static_cast<uint32_t>(16 + 4 * body.size()), command};
    words.insert(words.end(), body.begin(), body.end());
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

TEST(DebuggerReplies, ListWindowsSendAtMostFiftyElements)
{
    const int32_t index = g_DsListPool.Store(new CDS_List);
    for (int i = 0; i < 120; ++i) g_DsListPool.Get(index)->Add(Real(i));
    // The count is what remains after the start, at most 50: start 100 of 120 leaves 20, start 0
    // is cut to 50, and starts of 120 or more leave none. For this long list, -1 gets the size
    // alone.
    const struct {
        int32_t start;
        uint32_t count;
        double first;
    } kCases[] = {{-1, 0, 0}, {100, 20, 100}, {0, 50, 0}, {119, 1, 119}, {120, 0, 0}, {500, 0, 0}};
    for (const auto& c : kCases) {
        Written w;
        GetDSList(w.Buffer(), index, c.start);
        DebugReader r = w.Reader();
        EXPECT_EQ(r.U32(), 120u) << c.start;
        EXPECT_EQ(r.U32(), c.count) << c.start;
        if (c.count > 0) {
            EXPECT_EQ(ReadReal(r), c.first) << c.start;
        }
        // One element has been read already, so one fewer is skipped. Ending with nothing left and
        // no failure proves that the count word matches the elements sent.
        r.Skip(12 * (c.count > 0 ? c.count - 1 : 0)); // a real: its kind and f64
        EXPECT_EQ(r.Remaining(), 0u) << c.start;
        EXPECT_FALSE(r.Failed()) << c.start;
    }
    g_DsListPool.Destroy(index);
    const int32_t small = g_DsListPool.Store(new CDS_List);
    for (int i = 0; i < 30; ++i) g_DsListPool.Get(small)->Add(Real(i));
    Written w;
    GetDSList(w.Buffer(), small, -1);
    DebugReader r = w.Reader();
    EXPECT_EQ(r.U32(), 30u);
    EXPECT_EQ(r.U32(), 30u) << "a short list is sent whole for start -1";
    g_DsListPool.Destroy(small);
}

TEST(DebuggerReplies, GridWindowsSendAllColumnsOnlyForFourHundredCellsOrFewer)
{
    // Column -1 asks for the whole grid: 10 x 40 is exactly 400 cells and is sent, 21 x 20 is 420
    // and is not. A single column is sent whatever the grid's size, but column 21 of 21 is already
    // past the last, which is 20.
    const struct {
        int32_t width, height, column;
        uint32_t columns;
    } kCases[] = {{10, 40, -1, 10}, {21, 20, -1, 0}, {21, 20, 3, 1}, {21, 20, 21, 0}, {10, 40, 0, 1}};
    for (const auto& c : kCases) {
        const int32_t index = g_DsGridPool.Store(new CDS_Grid(c.width, c.height));
        Written w;
        GetDSGrid(w.Buffer(), index, c.column);
        DebugReader r = w.Reader();
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(c.width));
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(c.height));
        EXPECT_EQ(r.U32(), c.columns) << c.width << "x" << c.height << " column " << c.column;
        // A real takes 12 bytes, so 10 columns of 40 cells leave 4800 bytes after the three header
        // words.
        EXPECT_EQ(r.Remaining(), 12u * c.columns * static_cast<uint32_t>(c.height)) << "one real per cell sent";
        g_DsGridPool.Destroy(index);
    }
}

TEST(DebuggerReplies, AMissingStructureWritesOnlyTheNoStructureWord)
{
    // Storing and destroying a map gives an index that was valid once, a different case from the
    // indices below that are merely out of use.
    const int32_t map = g_DsMapPool.Store(new CDS_Map);
    g_DsMapPool.Destroy(map);
    using Getter = void (*)(IBuffer*, int32_t, int32_t);
    const struct {
        const char* kind;
        Getter get;
        int32_t index;
    } kCases[] = {{"destroyed map", GetDSMap, map}, {"list", GetDSList, 9999}, {"stack", GetDSStack, {}},
                  {"queue", GetDSQueue, 77},         {"priority", GetDSPriority, 5}, {"grid", GetDSGrid, 123}};
    for (const auto& c : kCases) {
        Written w;
        c.get(w.Buffer(), c.index, 0);
        DebugReader r = w.Reader();
        EXPECT_EQ(r.U32(), DEBUG_NO_STRUCTURE) << c.kind;
        EXPECT_EQ(r.Remaining(), 0u) << c.kind;
    }
    // The editors must refuse a missing structure as well, and report it through their result.
    EXPECT_FALSE(SetDSMap(map, 0, Real(1)));
    EXPECT_FALSE(SetDSGrid(123, 0, 0, Real(1)));
}

TEST(DebuggerReplies, StacksAndQueuesAreCountedFromTheirTopAndHead)
{
    const int32_t stack = g_DsStackPool.Store(new CDS_Stack);
    const int32_t queue = g_DsQueuePool.Store(new CDS_Queue);
    for (int i = 1; i <= 3; ++i) {
        g_DsStackPool.Get(stack)->Push(Real(i));
        g_DsQueuePool.Get(queue)->Enqueue(Real(i));
    }
    Written s;
    GetDSStack(s.Buffer(), stack, 0);
    DebugReader r = s.Reader();
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(ReadReal(r), 3) << "the top first";
    EXPECT_EQ(ReadReal(r), 2);
    EXPECT_EQ(ReadReal(r), 1);

    // Positions count from the same end as the window above, so an editor can use the place of an
    // element in the reply as its position. Three elements make 0 to 2 the valid range.
    EXPECT_TRUE(SetDSStack(stack, 0, Real(30)));
    EXPECT_EQ(g_DsStackPool.Get(stack)->Top()->val, 30) << "position 0 is the top";
    EXPECT_FALSE(SetDSStack(stack, 3, Real(0)));
    EXPECT_FALSE(SetDSStack(stack, -1, Real(0)));

    // Three elements were added and none taken, so tail - head is 3, one past the last valid
    // position.
    EXPECT_FALSE(SetDSQueue(queue, 3, Real(0))) << "position tail - head is past the queue";
    EXPECT_TRUE(SetDSQueue(queue, 0, Real(10)));
    EXPECT_EQ(g_DsQueuePool.Get(queue)->Head()->val, 10);
    Written q;
    // Start 1 passes over the head, which was just changed to 10, and leaves the two elements 2
    // and 3.
    GetDSQueue(q.Buffer(), queue, 1);
    r = q.Reader();
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(ReadReal(r), 2) << "from the head plus the start";
    g_DsStackPool.Destroy(stack);
    g_DsQueuePool.Destroy(queue);
}

TEST(DebuggerReplies, BufferPagesStayInsideTheBuffer)
{
    const int32_t index = Buffer_Create(3000, BUFFER_FIXED, 1);
    // Pages are 1024 bytes. Page 2 starts at 2048 and has only 3000 - 2048 = 952 bytes left. Page
    // 99 does not exist and is answered with the last page.
    const struct {
        uint32_t page, offset, count;
    } kCases[] = {{99, 2048, 952}, {0, 0, 1024}, {2, 2048, 952}, {1, 1024, 1024}};
    for (const auto& c : kCases) {
        Written w;
        DebugReader request(nullptr, 0);
        const std::vector<uint8_t> bytes = RequestOf(16, {1, static_cast<uint32_t>(index), c.page});
        DebugReader body(bytes.data() + 16, bytes.size() - 16);
        ASSERT_TRUE(Debug_ReadCommand(16, w.Buffer(), body));
        DebugReader r = w.Reader();
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), static_cast<uint32_t>(index));
        EXPECT_EQ(r.U32(), 3000u);
        // Three further words about the buffer stand before the page's offset. They must be read
        // to reach it, but their values are not tested here.
        r.U32(), r.U32(), r.U32();
        EXPECT_EQ(r.U32(), c.offset) << "page " << c.page;
        EXPECT_EQ(r.U32(), c.count) << "page " << c.page;
        // The page's bytes come last, so the rest of the reply must be exactly as long as the
        // count says.
        EXPECT_EQ(r.Remaining(), c.count);
    }
    Buffer_Delete(index);
    Written w;
    const std::vector<uint8_t> bytes = RequestOf(16, {1, static_cast<uint32_t>(index), 0});
    DebugReader body(bytes.data() + 16, bytes.size() - 16);
    // For an index without a buffer, the size word becomes all ones and the reply ends there, so a
    // debugger must check that word before it reads on.
    Debug_ReadCommand(16, w.Buffer(), body);
    DebugReader r = w.Reader();
    r.U32(), r.U32();
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "a deleted buffer";
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(DebuggerReplies, RequestsAreAnsweredWithinWhatTheyCarry)
{
    std::string log;
    // The hook is a plain function pointer, so its lambda can't capture the local log. The static
    // pointer gives it a way there, and is set again on each run because the log is a new object
    // each time.
    static std::string* s_log;
    s_log = &log;
    g_consoleCollectHook = [](const char* text) { *s_log += text; };
    // The second word of an expected reply is its size in bytes. Counts in a reply tell what was
    // answered, not what was claimed: the batch claiming 1000 commands carries one and reports 1,
    // and the instance request claiming 5 ids carries one and reports 1. The breakpoint request
    // with too large a count gets no reply at all.
    const struct {
        const char* what;
        std::vector<uint8_t> request;
        std::vector<uint32_t> reply; // the whole reply, header included; empty: nothing
        std::vector<int> varies;     // words that vary with the process (frame rate, memory in use)
    } kCases[] = {
        {"command 5", RequestOf(5, {}), {}, {}},
        {"command 20", RequestOf(20, {}), {}, {}},
        {"a data-structure item of kind 9 echoes its three words", RequestOf(13, {1, 9, 4, 0xFFFFFFFFu}),
         {DEBUG_MAGIC, 28, 13, 1, 9, 4, 0}, {}},
        {"a batch that claims more commands than it carries", RequestOf(19, {1000, 13, 0}),
         {DEBUG_MAGIC, 24, 19, 1, 13, 0}, {}},
        {"instances with a count past the request's end", RequestOf(7, {5, 100001}),
         {DEBUG_MAGIC, 24, 7, 1, 100001, 0}, {}},
        {"breakpoints with a count past the request's end", RequestOf(9, {3, 8}), {}, {}},
        {"the picked instance, none", RequestOf(15, {}), {DEBUG_MAGIC, 16, 15, 0xFFFFFFFFu}, {}},
        {"a status request of its header alone", RequestOf(1, {}), {DEBUG_MAGIC, 45, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0}, {5, 6}},
    };
    for (const auto& c : kCases) {
        log.clear();
        Written w;
        ProcessDebugPacket(w.Buffer(), c.request.data(), c.request.size());
        // Rounds up to whole words that start as zero, so a reply of 45 bytes fills 12 words and
        // its last three bytes compare as 0.
        std::vector<uint32_t> words(static_cast<size_t>(w.Size() + 3) / 4);
        if (w.Size() > 0) std::memcpy(words.data(), w.Buffer()->m_pData, static_cast<size_t>(w.Size()));
        for (int at : c.varies)
            if (static_cast<size_t>(at) < words.size()) words[at] = 0;
        EXPECT_EQ(words, c.reply) << c.what;
    }
    // The hook writes into a local string, so it must be taken out before the test ends.
    g_consoleCollectHook = nullptr;
    const std::vector<uint8_t> unknown = RequestOf(5, {});
    // The buffer's temporary owner lives until the end of the full expression, so the pointer is
    // valid for the whole call.
    ProcessDebugPacket(Written().Buffer(), unknown.data(), unknown.size());
    g_consoleCollectHook = [](const char* text) { *s_log += text; };
    log.clear();
    // The same command has been sent before, so the text in the log shows that a repeated unknown
    // command is still reported.
    ProcessDebugPacket(Written().Buffer(), unknown.data(), unknown.size());
    g_consoleCollectHook = nullptr;
    EXPECT_EQ(log, "ProcessDebugPacket called with unknown command 5\n");
}

TEST(DebuggerReplies, ABatchOfStatusAndInstancesIsOneReply)
{
    Written w;
    // After the count of 2, the commands follow without headers of their own: status with id 9 and
    // flags 0, then instances with a count of 1 and the id 4242. The reply likewise has one
    // header, and each answer starts with its command number.
    const std::vector<uint8_t> request = RequestOf(19, {2, 1, 9, 0, 7, 1, 4242});
    ProcessDebugPacket(w.Buffer(), request.data(), request.size());
    DebugReader r = w.Reader();
    EXPECT_EQ(r.U32(), DEBUG_MAGIC);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(w.Size())) << "the size patched in";
    EXPECT_EQ(r.U32(), 19u);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 1u);
    r.U32();
    EXPECT_EQ(r.U32(), 9u) << "the status's echo";
    // These values and the text after them depend on the process. They are read in the order of
    // their layout only to reach the second command's answer.
    r.S32(), r.U32(), r.U64();
    r.String();
    r.U32();
    EXPECT_EQ(r.U32(), 7u);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 4242u);
    EXPECT_EQ(r.U32(), 0u) << "no such instance";
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_FALSE(r.Failed());
}

TEST(DebuggerReplies, WatchesWhosePatchesLieOutsideTheirCodeAreRefused)
{
    BytecodeGame::Game game;
    game.code = ".code good\n push.d 2.5\n conv.d.v\n ret.v\n"
                ".code endless\nloop:\n b loop\n";
    BytecodeGame::InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const VMBuffer* good = Code_Entry(machine.Assembler().CodeIndex("good"))->bytecode;
    std::vector<uint8_t> code(good->code, good->code + good->size);
    // id, expression, code, then variable, routine, string and placeholder
    // groups as the case gives them.
    auto watch = [&](std::vector<uint32_t> groups) {
        // One watch with id 7, an expression of 4 zero bytes and the size of the code. The code
        // bytes and the groups are appended afterwards.
        std::vector<uint32_t> body = {1, 7, 4, 0, static_cast<uint32_t>(code.size())};
        std::vector<uint8_t> bytes = RequestOf(10, body);
        bytes.insert(bytes.end(), code.begin(), code.end());
        const size_t at = bytes.size();
        bytes.resize(at + 4 * groups.size());
        std::memcpy(bytes.data() + at, groups.data(), 4 * groups.size());
        Written w;
        // The header's size word covers only the first five body words, since the rest was
        // appended later. The reader therefore gets its length from the real byte count, and the
        // header is passed over.
        DebugReader request(bytes.data() + 16, bytes.size() - 16);
        Debug_ReadCommand(10, w.Buffer(), request);
        DebugReader r = w.Reader();
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U32(), 7u);
        const uint32_t kind = r.U32();
        // A result is either a real or a text. std::to_string prints six decimals, which is why
        // 2.5 is expected as "2.500000".
        if (kind == VALUE_REAL) return std::to_string(r.F64());
        return r.String();
    };
    const uint32_t size = static_cast<uint32_t>(code.size());
    // Four empty groups are the plain case: the code runs unpatched and gives its value. This
    // shows that the request's layout is right, so the refusals below come from the groups.
    EXPECT_EQ(watch({0, 0, 0, 0}), "2.500000");
    EXPECT_EQ(watch({0, 0, 0, 1, 2}), "Unable to evaluate") << "a placeholder before the code";
    EXPECT_EQ(watch({0, 0, 0, 1, size + 4}), "Unable to evaluate") << "a placeholder past the code";
    // A routine group: the name "xyz" (4 bytes with its zero), one offset.
    uint32_t name;
    // Copies the three letters and their zero into one word, which matches the name length of 4
    // given in the groups.
    std::memcpy(&name, "xyz", 4);
    EXPECT_EQ(watch({0, 1, 4, name, 1, size}), "Unable to evaluate") << "a routine offset past the code";
    // Offset 16 is still inside the 20 bytes of code but leaves a single word there, and a
    // variable patch at that place is refused.
    EXPECT_EQ(watch({1, 4, name, 1, size - 4, 0, 0, 0}), "Unable to evaluate") << "a variable offset past the code";
    // The last word claims seven placeholders, and the request ends right after it.
    EXPECT_EQ(watch({0, 0, 0, 7}), "Unable to evaluate") << "placeholders the request does not carry";
    const VMBuffer* endless = Code_Entry(machine.Assembler().CodeIndex("endless"))->bytecode;
    // A branch to itself would hang the caller, so the evaluation must give up by itself and
    // answer like a refused watch.
    code.assign(endless->code, endless->code + endless->size);
    EXPECT_EQ(watch({0, 0, 0, 0}), "Unable to evaluate") << "a watch that never ends is stopped";
}

TEST(DebuggerReplies, CollectedOutputDropsATextThatWouldPassTheLimit)
{
    Written clear;
    // Writing the output empties it, so this drops whatever earlier tests left and the lengths
    // below start from nothing.
    Debug_WriteOutput(clear.Buffer());
    // Ten bytes are left below the limit. The next text has 16 and is dropped whole, not cut, and
    // the 4 bytes of "tail" still fit after it.
    const std::string big(DEBUG_OUTPUT_LIMIT - 10, 'a');
    Debug_AppendOutput(big.c_str());
    Debug_AppendOutput("0123456789ABCDEF"); // would pass 32,766 bytes
    Debug_AppendOutput("tail");
    Written w;
    Debug_WriteOutput(w.Buffer());
    DebugReader r = w.Reader();
    EXPECT_EQ(r.String(), big + "tail");
    Written empty;
    Debug_WriteOutput(empty.Buffer());
    DebugReader e = empty.Reader();
    // The length word counts the closing zero, so an empty text has length 1.
    EXPECT_EQ(e.U32(), 1u) << "emptied once written";
}

// Answers a command with the body's words; the reply's reader.
struct Answered {
    Written written;
    DebugReader Ask(int32_t command, const std::vector<uint8_t>& body)
    {
        DebugReader request(body.data(), body.size());
        EXPECT_TRUE(Debug_ReadCommand(command, written.Buffer(), request));
        return written.Reader();
    }
};

// Packs each value into the given number of bytes, which allows the 64-bit handles that
// RequestOf's words can't hold directly. It takes the first bytes in memory, the low ones on a
// little-endian machine: {1, 4} becomes 01 00 00 00.
std::vector<uint8_t> Body(std::initializer_list<std::pair<uint64_t, int>> items)
{
    std::vector<uint8_t> bytes;
    for (const auto& [value, width] : items) {
        const auto* b = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), b, b + width);
    }
    return bytes;
}

TEST(DebuggerReplies, ArrayRowsAreSentOnlyForArraysAReplyIssued)
{
    RValue array;
    ValueMakeUndefined(array);
    // The flat index selects a row by multiples of the stride, so this makes 11 rows with one
    // element each, holding the row's number.
    for (int32_t row = 0; row < 11; ++row) ArraySetElement(array, Real(row), row * ARRAY_ROW_STRIDE);
    Written issued;
    // Writing the array into a reply is what issues its handle. Without this step the requests
    // below would be answered as for an unknown handle.
    Debug_WriteValue(array, issued.Buffer());
    const uint64_t handle = reinterpret_cast<uintptr_t>(array.pArray);
    const struct {
        const char* what;
        uint64_t handle;
        int32_t first;
        uint32_t rows, sentFirst, sent;
    } kCases[] = {
        {"all rows of an array of 11 for -1", handle, -1, 11, 0, 0},
        {"ten rows from row 0", handle, 0, 11, 0, 10},
        {"the last rows", handle, 5, 11, 5, 6},
        {"past the last row", handle, 40, 11, 40, 0},
        {"a handle no reply issued", reinterpret_cast<uintptr_t>(&array), 0, 0, 0, 0},
        {"the null handle", 0, -1, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        Answered a;
        DebugReader r = a.Ask(12, Body({{1, 4}, {c.handle, 8}, {static_cast<uint32_t>(c.first), 4}}));
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U64(), c.handle);
        EXPECT_EQ(r.U32(), c.rows) << c.what;
        EXPECT_EQ(r.U32(), c.sentFirst) << c.what;
        EXPECT_EQ(r.U32(), c.sent) << c.what;
        for (uint32_t row = 0; row < c.sent; ++row) {
            // Each row starts with its number of elements, here 1.
            EXPECT_EQ(r.U32(), 1u) << c.what;
            EXPECT_EQ(ReadReal(r), c.sentFirst + row) << c.what;
        }
        EXPECT_EQ(r.Remaining(), 0u) << c.what;
    }
    EXPECT_EQ(array.pArray->refCount, 2) << "the issued handle holds the array";
    // Gives back the references held for issued handles. It comes before ValueFree, while the
    // test's own reference still keeps the array alive and its count can be read.
    Debug_ForgetIssuedArrays();
    EXPECT_EQ(array.pArray->refCount, 1);
    ValueFree(array);
}

TEST(DebuggerReplies, ObjectHandlesAreLookedUpAmongLiveObjects)
{
    auto* instance = new CInstance(0, 0, 0, -1, false);
    const struct {
        const char* what;
        uint64_t handle;
        uint32_t found;
    } kCases[] = {{"a live instance", reinterpret_cast<uintptr_t>(instance), 1},
                  {"the null handle", 0, 0},
                  {"an address that is no object", reinterpret_cast<uintptr_t>(&kCases), 0}};
    for (const auto& c : kCases) {
        Answered a;
        DebugReader r = a.Ask(8, Body({{1, 4}, {c.handle, 8}}));
        EXPECT_EQ(r.U32(), 1u);
        EXPECT_EQ(r.U64(), c.handle);
        EXPECT_EQ(r.U32(), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(r.U32(), 0u) << "no named properties";
        }
        EXPECT_EQ(r.Remaining(), 0u) << c.what;
    }
    // The instance has to live through the loop, since the first case expects to find it.
    delete instance;
}

TEST(DebuggerReplies, RestartRequestsTheGamesRestart)
{
    // The request code is global. It is cleared first so that only the packet can set it, and
    // again at the end so that no later test finds a restart pending.
    RoomRequestCode = ROOM_REQUEST_NONE;
    const std::vector<uint8_t> restart = RequestOf(14, {});
    Written w;
    ProcessDebugPacket(w.Buffer(), restart.data(), restart.size());
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_RESTART_GAME);
    EXPECT_EQ(w.Size(), 0) << "no reply";
    RoomRequestCode = ROOM_REQUEST_NONE;
}

TEST(DebuggerReplies, StatusFlagBitOneSwitchesTheFrameWaitOff)
{
    // Only the bit of value 2 decides: 2 and 3 turn the wait off, 1 and 0 leave it on. The case
    // with 0 comes last and so leaves the global switch on for later tests.
    for (const auto& [flags, wait] : {std::pair{2, false}, std::pair{1, true}, std::pair{3, false}, std::pair{0, true}}) {
        Answered a;
        a.Ask(1, Body({{9, 4}, {static_cast<uint32_t>(flags), 4}}));
        EXPECT_EQ(DebugFrameWait, wait) << "flags " << flags;
    }
}

// One recorded frame: the step with a code unit inside it.
void RecordFrame()
{
    // The frame is begun and finished in any case, while the step inside it depends on ProfilerOn.
    // Tests can thus call this with recording on, off or paused and see from the frame count what
    // was kept.
    g_profiler.BeginFrame();
    if (ProfilerOn) {
        g_profiler.BeginStep();
        g_profiler.Push(PROFILE_KIND_CODE, 3);
        g_profiler.Pop();
        g_profiler.EndStep();
    }
    g_profiler.FinishFrame();
}

// The words of a status reply's body after the collected output: the
// profiler's block.
std::vector<uint32_t> ProfilerBlockOfStatus(int32_t flags)
{
    Written status;
    // The size 24 is the 16 header bytes plus the id and the flags. The temporary vector lives
    // until the call returns.
    ProcessDebugPacket(status.Buffer(), RequestOf(1, {5, static_cast<uint32_t>(flags)}).data(), 24);
    DebugReader r = status.Reader();
    // Passes over the 12 bytes of header, four words and one 8-byte value, 36 bytes in all. The
    // collected output follows and varies in length, so it has to be read as a string to find the
    // block.
    r.Skip(12 + 4 * 4 + 8);
    r.String();
    std::vector<uint32_t> words(r.Remaining() / 4);
    for (uint32_t& word : words) word = r.U32();
    return words;
}

TEST(DebuggerReplies, StatusFlagBitZeroSwitchesTheProfilersRecordingAndTheReplyCarriesItsBlock)
{
    EXPECT_EQ(ProfilerBlockOfStatus(1), std::vector<uint32_t>{0}) << "a profiler never started";
    EXPECT_FALSE(g_profiler.recording) << "is not switched on";
    g_profiler.Start(nullptr, 0);
    RecordFrame();
    // The flag takes effect with this request, but the frame before it ran unrecorded, so the
    // block is still a single 0.
    EXPECT_EQ(ProfilerBlockOfStatus(1), std::vector<uint32_t>{0}) << "nothing recorded before the switch";
    EXPECT_TRUE(g_profiler.recording);
    RecordFrame();
    // One request both switches the recording off and fetches the frame recorded until then.
    const std::vector<uint32_t> block = ProfilerBlockOfStatus(0);
    EXPECT_FALSE(g_profiler.recording);
    // Frames, three times, three nodes of five words, the samples' mark, and
    // one frame's sample (its times, the node count, three words a node).
    ASSERT_EQ(block.size(), 1u + 3 + 1 + 3 * 5 + 1 + 3 + 3 * 3);
    EXPECT_EQ(block[0], 1u) << "one frame";
    EXPECT_EQ(block[4], 3u) << "the root, the step and the code unit";
    const std::vector<uint32_t> step(block.begin() + 10, block.begin() + 15);
    EXPECT_EQ(step[0], 600021u);
    EXPECT_EQ(step[1], 1u) << "one call";
    // Nodes refer to each other by their place in the list, counted from 0: the root is 0, the
    // step 1 and the code unit 2.
    EXPECT_EQ(step[3], 2u) << "the code unit is the step's child";
    EXPECT_EQ(block[15], 100003u);
    EXPECT_EQ(block[20], 1u) << "samples follow";
    EXPECT_EQ(block[23], 3u) << "the sample's node count";
    // This frame is not recorded, and the earlier one went out with the last reply, so the next
    // block is empty.
    RecordFrame();
    EXPECT_EQ(ProfilerBlockOfStatus(0), std::vector<uint32_t>{0}) << "recording off";
    g_profiler.Free();
}

// A debugger on a runner writing the "-profiledump" report neither stops its
// recording nor takes its tree.
TEST(DebuggerReplies, TheDebuggerLeavesAProfileDumpAlone)
{
    ScratchFolder folder;
    g_profiler.Start(folder.File("prof.txt").c_str(), 0);
    RecordFrame();
    // Flags 0 would switch off a recording the debugger may control. With a report file given, the
    // reply has an empty block and the recording goes on.
    EXPECT_EQ(ProfilerBlockOfStatus(0), std::vector<uint32_t>{0});
    EXPECT_TRUE(g_profiler.recording);
    EXPECT_EQ(g_profiler.frameCount, 1) << "the tree is kept for the report";
    g_profiler.Free();
}

TEST(DebuggerReplies, PausingTheGamePausesTheProfilerAndRunGivesUpAPendingStep)
{
    g_profiler.Start(nullptr, 0);
    // A profiler started without a report file does not record by itself, so the test switches it
    // on to make the pause the only reason for a missing frame.
    g_profiler.SetRecording(true);
    const std::vector<uint8_t> pause = RequestOf(3, {}), run = RequestOf(4, {});
    ProcessDebugPacket(Written().Buffer(), pause.data(), pause.size());
    EXPECT_TRUE(g_profiler.paused);
    RecordFrame();
    EXPECT_EQ(g_profiler.frameCount, 0) << "no frame recorded while paused";
    // A step out asked for and never reached: "run" gives it up, so the
    // game runs on instead of stopping at the next code it starts.
    g_vmDebug.stepKind = VM_STEP_OUT;
    ProcessDebugPacket(Written().Buffer(), run.data(), run.size());
    EXPECT_FALSE(g_profiler.paused);
    EXPECT_EQ(g_vmDebug.stepKind, VM_STEP_NONE);
    RecordFrame();
    EXPECT_EQ(g_profiler.frameCount, 1);
    // Leaves the global pause flag off for the tests that follow.
    g_RunGlobals.paused = false;
    g_profiler.Free();
}

// Flag 0x04 of the stopped packet asks for the surfaces block: u32 0
// without it; with it the texture slots (none here: nothing more).
TEST(DebuggerReplies, TheStoppedPacketCarriesTheSurfacesBlockForFlagFour)
{
    // Both flag values give the same bytes here: without the flag the 0 means no block, and with
    // it the number of texture slots is 0.
    for (const uint32_t flags : {0u, 4u}) {
        Written w;
        Debug_WriteGameData(w.Buffer(), flags);
        DebugReader r = w.Reader();
        EXPECT_EQ(r.U64(), UINT64_MAX) << "not inside code";
        EXPECT_EQ(r.U32(), 0u);
        r.String();
        r.Skip(6 * 4);
        EXPECT_EQ(r.U32(), 0u) << "no instance list";
        EXPECT_EQ(r.U32(), 0u) << "no graphics state";
        EXPECT_EQ(r.S32(), 0) << "flags " << flags << ": no block, or no texture slots";
        EXPECT_EQ(r.String(), "") << "flags " << flags;
        EXPECT_EQ(r.Remaining(), 0u) << "flags " << flags;
    }
}

TEST(DebuggerReplies, AStringWithoutTextIsWrittenAsNull)
{
    RValue value;
    ValueMakeString(value, "x");
    char* text = value.pString->text;
    // The text is taken away only for the write and put back before ValueFree, so that the string
    // is released with the memory it was made with.
    value.pString->text = nullptr;
    Written w;
    Debug_WriteValue(value, w.Buffer());
    value.pString->text = text;
    ValueFree(value);
    DebugReader r = w.Reader();
    EXPECT_EQ(r.U32(), VALUE_STRING);
    EXPECT_EQ(r.String(), "<null>");
}

// The game structure of a small game read in this process: its code bytes
// padded to words, an object without events, a room without creation code
// and a timeline slot left empty by timeline_delete.
TEST(DebuggerReplies, TheGameStructureDescribesEveryResourceWithoutTouchingEmptySlots)
{
    BytecodeGame::Game game;
    game.code = ".code only\n push.d 1\n conv.d.v\n ret.v\n";
    DataFile::ObjectSpec object;
    object.name = "obj_plain";
    object.solid = true;
    game.objects = {object};
    BytecodeGame::InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    // One code unit's local names: slot 0 "count", slot 1 without a name.
    const uint32_t localNames[] = {1, 2, 1, 0, 3, 1, 4};
    Variable_LoadLocalNames(reinterpret_cast<const uint8_t*>(localNames), sizeof localNames, [](uint32_t offset) {
        static const char* const kTexts[] = {nullptr, "only", nullptr, "count", nullptr};
        return offset < 5 ? kTexts[offset] : nullptr;
    });
    // The deleted timeline comes first, so its empty slot lies before a live one and can't be
    // dropped by shortening the table. The reads at the end expect these two slots and no others.
    const int32_t gone = TimeLine_Add();
    const int32_t kept = TimeLine_Add();
    ASSERT_TRUE(TimeLine_Delete(gone));
    Written w;
    Debug_WriteGameStructure(w.Buffer());
    DebugReader r = w.Reader();
    EXPECT_EQ(r.U32(), DEBUG_MAGIC);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(w.Size()));
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), 0x5645525Fu);
    r.Skip(8);
    EXPECT_EQ(r.U32(), 0x434F4445u);
    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.String(), "only");
    const std::vector<uint8_t> code = machine.Assembler().Bytecode("only");
    EXPECT_EQ(r.U32(), code.size());
    // The code is padded to a multiple of 4 bytes: a size of 20 stays 20, and 21 would take 24.
    // The next block's tag is found only if this rounding matches the writer's.
    r.Skip((code.size() + 3) / 4 * 4);
    EXPECT_EQ(r.U32(), 0x4F424A5Fu);
    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 3u) << "solid and visible";
    r.Skip(16);
    EXPECT_EQ(r.String(), "obj_plain");
    for (int type = 0; type < 11; ++type) EXPECT_EQ(r.U32(), 0u) << "no events of type " << type;
    EXPECT_EQ(r.U32(), 0x53435254u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0x46554E43u);
    // These four lists depend on the runner's own names, so they are read through and not
    // compared. The check for failure ends a loop early if a wrong count runs past the packet. In
    // the last two, the comma operator keeps the number before the name.
    for (uint32_t n = r.U32(); n > 0 && !r.Failed(); --n) r.String();
    for (uint32_t n = r.U32(); n > 0 && !r.Failed(); --n) r.String();
    for (uint32_t n = r.U32(); n > 0 && !r.Failed(); --n) r.S32(), r.String();
    for (uint32_t n = r.U32(); n > 0 && !r.Failed(); --n) r.S32(), r.String();
    EXPECT_EQ(r.U32(), 1u) << "one local-variable group";
    EXPECT_EQ(r.String(), "only");
    EXPECT_EQ(r.U32(), 1u) << "the slot without a name is left out";
    EXPECT_EQ(r.S32(), 200000);
    EXPECT_EQ(r.String(), "count");
    r.U64();
    for (uint32_t n = r.U32(); n > 0 && !r.Failed(); --n) r.String();
    EXPECT_EQ(r.U32(), 0x43434F44u);
    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.String(), "room_main");
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu) << "no creation code, and no handle";
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.U32(), 0x544D4C4Eu);
    ASSERT_EQ(r.U32(), static_cast<uint32_t>(kept + 1));
    EXPECT_EQ(r.String(), "<null>") << "the deleted timeline's slot";
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.String(), TimeLine_GetName(kept));
    EXPECT_EQ(r.U32(), 0u);
    // An empty rest without failure means that every block had exactly the length read for it.
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_FALSE(r.Failed());
}

// The room's instance entries take their code names from the debug side
// file's table, in order; an entry past the table is "<null>".
TEST(DebuggerReplies, TheGameStructureNamesInstanceCodeFromTheSideFile)
{
    BytecodeGame::Game game;
    game.code = ".code first\n exit.i\n.code second\n exit.i\n";
    DataFile::ObjectSpec object;
    object.name = "obj_plain";
    game.objects = {object};
    // The last number is the code index: the first and third entries have code, and the second has
    // -1 for none. The third has place 2 in the room, while the side file below names only place
    // 0.
    game.instances = {{0, 0, 0, 100001, 0}, {0, 0, 0, 100002, -1}, {0, 0, 0, 100003, 1}};
    BytecodeGame::InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    g_debugInstanceCodeName = Runner_InstanceCodeName; // as the start-up fills it (Wiring_test)
    DataFile::Writer side;
    DataFile::ChunkBuilder& names = side.Chunk("INST");
    // The table is a count of 1 and a reference to the label, which marks where the name's bytes
    // begin. The size of the array includes the closing zero that ends the name.
    names.U32(1).LabelRef("\x04first");
    names.Label("\x04first");
    const char kName[] = "inst_100001_create";
    names.Bytes(kName, sizeof kName);
    std::vector<uint8_t> sideFile = side.Build();
    DebugInfo_Load(sideFile.data(), static_cast<uint32_t>(sideFile.size()));
    ASSERT_NE(g_DebugInfo.instances, nullptr);
    Written w;
    Debug_WriteGameStructure(w.Buffer());
    // The packet is already written, so the loaded names are dropped here, before the checks, and
    // a failed ASSERT can't leave them to later tests.
    g_DebugInfo = DebugInfo{};

    // The rooms' block follows its tag; the code names before it may put it
    // at any byte.
    const uint8_t* bytes = w.Buffer()->m_pData;
    const uint32_t tag = 0x43434F44u;
    size_t at = 0;
    while (at + 4 <= static_cast<size_t>(w.Size()) && std::memcmp(bytes + at, &tag, 4) != 0) ++at;
    // If the tag is not found, fewer than 4 bytes are left here and the ASSERT on the tag stops
    // the test.
    DebugReader r(bytes + at, static_cast<size_t>(w.Size()) - at);
    ASSERT_EQ(r.U32(), tag);
    ASSERT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.String(), "room_main");
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    ASSERT_EQ(r.U32(), 2u) << "the entry without creation code is left out";
    EXPECT_EQ(r.U32(), 0u);
    r.U64();
    EXPECT_EQ(r.String(), kName);
    EXPECT_EQ(r.U32(), 100001u);
    EXPECT_EQ(r.U32(), 1u);
    r.U64();
    EXPECT_EQ(r.String(), "<null>") << "past the side file's table";
    EXPECT_EQ(r.U32(), 100003u);
    EXPECT_FALSE(r.Failed());
}

// The stopped packet with the call stack, written from inside a run, and the
// shift the caller's arguments got when they were moved to an 8-byte boundary.
std::unique_ptr<Written> s_callStackPacket;
// Starts at a value neither case expects, so a match shows that the routine has run.
int s_callerArgumentShift = -1;

// Takes the place of a built-in that scr_b calls, because the call stack can only be written while
// the scripts are still running. The current frame belongs to the call of scr_b, and one step
// along callerFrameOffset reaches the frame of the call to scr_a, whose shift is wanted.
BUILTIN_ROUTINE(WriteCallStackHere)
{
    s_callStackPacket = std::make_unique<Written>();
    Debug_WriteGameData(s_callStackPacket->Buffer(), DEBUG_FLAG_CALL_STACK);
    const uint8_t* frame = g_vm.current->framePointer;
    const uint8_t* callerFrame = frame + VM_FRAME_GET(frame, callerFrameOffset);
    s_callerArgumentShift = VM_FRAME_GET(callerFrame, argumentShift);
}

// scr_a(x, y) calls scr_b(99), which writes the call stack: the frame of
// scr_b's call shows scr_a's arguments. A 4-byte value pushed before the call
// to scr_a leaves its arguments 4 bytes off an 8-byte boundary.
TEST(DebuggerReplies, TheCallStackShowsACallersArgumentsWhereverTheyWereMoved)
{
    const struct {
        const char* name;
        int wordsBelow; // 4-byte values pushed before the call
        int shift;
    } kCases[] = {
        {"arguments on a boundary", 0, 0},
        {"arguments moved down 4 bytes", 1, 4},
    };
    for (const auto& c : kCases) {
        BytecodeGame::Game game;
        // The two scripts give the stack a caller with two arguments and a callee with one. The
        // values 99, 11.5 and -3.25 all differ, so arguments read from a wrong frame or offset
        // show up.
        game.code = ".builtin argument0 argument1\n"
                    ".code scr_a args=2\n push.i 99\n conv.i.v\n call.i scr_b 1\n ret.v\n"
                    ".code scr_b args=1\n push.b.v self.argument0\n call.i show_debug_message 1\n ret.v\n"
                    ".code main\n";
        for (int i = 0; i < c.wordsBelow; ++i) game.code += " push.i 7\n";
        game.code += BytecodeGame::Dropped(BytecodeGame::CallWith("scr_a", {11.5, -3.25}));
        // Takes the extra values off again, so the stack is level when the unit exits.
        for (int i = 0; i < c.wordsBelow; ++i) game.code += " popz.i\n";
        game.code += " exit.i\n";
        game.scripts = {"scr_a", "scr_b"};
        BytecodeGame::InProcess machine(game);
        ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
        Builtin_Replace("show_debug_message", WriteCallStackHere);
        // Drops any earlier packet, so the ASSERT after the run proves that this run wrote one.
        s_callStackPacket.reset();
        machine.Run("main");
        ASSERT_NE(s_callStackPacket, nullptr) << c.name;
        EXPECT_EQ(s_callerArgumentShift, c.shift) << c.name;

        DebugReader r = s_callStackPacket->Reader();
        EXPECT_NE(r.U64(), UINT64_MAX) << c.name << ": inside code";
        r.Skip(3 * 4);
        EXPECT_EQ(r.U32(), 0u) << c.name << ": no locals asked for";
        EXPECT_EQ(r.U32(), 0u) << c.name << ": no built-in variables asked for";
        ASSERT_EQ(r.U32(), 1u) << c.name << ": scr_b's own argument";
        EXPECT_EQ(ReadReal(r), 99.0) << c.name;
        ASSERT_GE(r.U32(), 1u) << c.name << ": frames";
        // Passes over the frame's 8-byte value and three words to reach the argument count of its
        // code.
        r.Skip(8 + 3 * 4);
        ASSERT_EQ(r.U32(), 2u) << c.name << ": scr_a's arguments";
        EXPECT_EQ(ReadReal(r), 11.5) << c.name;
        EXPECT_EQ(ReadReal(r), -3.25) << c.name;
        EXPECT_FALSE(r.Failed()) << c.name;
        s_callStackPacket.reset();
    }
}

} // namespace DebuggerRepliesTests
