// The data-structure texts of every kind: exact hex, reading back, and the
// refusal of foreign or damaged texts.
#include "Support/DsTestSupport.h"
#include "Support/Support_Stream.h"

#include <climits>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace DsTextTests {

class DsText : public DsTest {};

// Hex of a stream built by the test.
std::string Hex(MemoryStream& s)
{
    // ToHex hands out a memory-manager text through the pointer. Owned copies and frees it, so the
    // caller has nothing to release.
    char* text = nullptr;
    s.ToHex(&text);
    return Owned(text);
}

// Pins the layout: an identifier, the counts, then the values, with numbers low byte first.
// 2E010000 is 0x12E, the list's 302, followed here by a count of 0; 66000000 is the stack's 102
// and 5A020000 the grid's 602.
TEST_F(DsText, WritesTheExamplesByteForByte)
{
    CDS_List empty;
    EXPECT_EQ(Owned(empty.WriteText()), "2E01000000000000");

    CDS_List list;
    list.Add(Real(1.0));
    list.Add(Str("ab"));
    // Read as 302, count 2, kind 0 with the double 1.0 (0x3FF0000000000000), then kind 1 with
    // length 2 and the bytes 61 62. The string has no terminator in the text.
    EXPECT_EQ(Owned(list.WriteText()), "2E0100000200000000000000000000000000F03F01000000020000006162");

    CDS_Stack stack;
    stack.Push(Real(3.5));
    EXPECT_EQ(Owned(stack.WriteText()), "6600000001000000000000000000000000000C40");

    CDS_Grid grid(1, 1);
    // Width 1, height 1, then kind 0 with a zero double: a cell that was not set goes out as the
    // real 0.
    EXPECT_EQ(Owned(grid.WriteText()), "5A0200000100000001000000000000000000000000000000");
}

// The first text is a well-formed empty list, so only its identifier 302 makes the stack refuse
// it. ReadText has to judge the identifier before it clears anything, or the 9 would be lost along
// with the false answer.
TEST_F(DsText, ForeignIdentifierLeavesTheStructureUnchanged)
{
    CDS_Stack stack;
    stack.Push(Real(9));
    EXPECT_FALSE(stack.ReadText("2E01000000000000", false));
    EXPECT_FALSE(stack.ReadText("", false));
    EXPECT_FALSE(stack.ReadText(nullptr, false));
    ASSERT_EQ(stack.Size(), 1);
    EXPECT_EQ(stack.Top()->val, 9.0);
}

TEST_F(DsText, ReadsLowerCaseDigitsAndIgnoresATrailingNewline)
{
    for (const char* text : {"2e0100000200000000000000000000000000f03f01000000020000006162",
                             "2E0100000200000000000000000000000000F03F01000000020000006162\n"}) {
        CDS_List list;
        ASSERT_TRUE(list.ReadText(text, false)) << text;
        ASSERT_EQ(list.Size(), 2);
        EXPECT_EQ(list.GetItem(0)->val, 1.0);
        EXPECT_EQ(TextOf(*list.GetItem(1)), "ab");
        // The capacity matches the count in the text, so reading leaves no spare slots.
        EXPECT_EQ(list.Capacity(), 2);
    }
}

// The real 4 with the map mark would name map 4. Its kind word is 0x80000000, logged as the signed
// -2147483648, and the index is not written, so the reader cannot restore the link and leaves
// undefined.
TEST_F(DsText, MarkedElementComesBackUndefined)
{
    CDS_List list;
    list.Add(Real(4));
    list.Mark(0, VALUE_MARK_MAP);
    const std::string text = Owned(list.WriteText());
    CDS_List back;
    ASSERT_TRUE(back.ReadText(text.c_str(), false));
    EXPECT_EQ(back.GetItem(0)->kind, VALUE_UNDEFINED);
    // Searched for rather than compared whole, because writing the marked element logs a line too.
    EXPECT_NE(log.Take().find("Attempting to ReadValue for unsupported type -2147483648\n"), std::string::npos);
    list.GetItem(0)->kind = VALUE_REAL; // names no map to destroy
}

TEST_F(DsText, GridCellsGoColumnByColumn)
{
    CDS_Grid grid(3, 2);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) grid.SetCell(x, y, Real(x * 10 + y));
    MemoryStream expected;
    expected.WriteInt32(602);
    expected.WriteInt32(3);
    expected.WriteInt32(2);
    // x is the outer index: (0,0) is 0, (0,1) is 1, (1,0) is 10. Going row by row would give 0,
    // 10, 20, 1, 11, 21 instead.
    for (double cell : {0, 1, 10, 11, 20, 21}) {
        expected.WriteInt32(VALUE_REAL);
        expected.WriteDouble(cell);
    }
    const std::string text = Owned(grid.WriteText());
    EXPECT_EQ(text, Hex(expected));

    // Starts without cells, so both dimensions must come from the text.
    CDS_Grid back(0, 0);
    ASSERT_TRUE(back.ReadText(text.c_str(), false));
    ASSERT_EQ(back.Width(), 3);
    ASSERT_EQ(back.Height(), 2);
    EXPECT_EQ(back.CellAt(2, 1).val, 21.0);
    EXPECT_EQ(back.CellAt(1, 0).val, 10.0);
}

TEST_F(DsText, QueueWritesEverySlotOfItsCapacity)
{
    CDS_Queue queue;
    for (double v : {1, 2, 3}) queue.Enqueue(Real(v));
    queue.Dequeue();
    MemoryStream expected;
    // The fields are identifier, tail, head and slot count. Three values enqueued and one dequeued
    // give tail 3 and head 1.
    for (int32_t field : {202, 3, 1, 16}) expected.WriteInt32(field);
    for (int i = 0; i < 16; ++i) {
        expected.WriteInt32(VALUE_REAL);
        // Slot 0 still holds the dequeued 1, since Dequeue moves the head on and leaves the slot
        // as it was. Slots 3 to 15 are the real 0.
        expected.WriteDouble(i < 3 ? i + 1 : 0);
    }
    const std::string text = Owned(queue.WriteText());
    EXPECT_EQ(text, Hex(expected));

    CDS_Queue back;
    ASSERT_TRUE(back.ReadText(text.c_str(), false));
    // The size is tail less head, 3 - 1 = 2, and the head slot 1 holds the value 2.
    EXPECT_EQ(back.Size(), 2);
    EXPECT_EQ(back.Head()->val, 2.0);
    EXPECT_EQ(back.Capacity(), 16);
}

TEST_F(DsText, PriorityWritesPrioritiesThenValues)
{
    CDS_Priority queue;
    queue.Add(Str("a"), Real(1));
    queue.Add(Str("b"), Real(2));
    MemoryStream expected;
    expected.WriteInt32(502);
    expected.WriteInt32(2);
    // The two priorities come first and the two values after them in the same order, so position
    // alone ties a value to its priority.
    for (double p : {1, 2}) {
        expected.WriteInt32(VALUE_REAL);
        expected.WriteDouble(p);
    }
    for (const char* v : {"a", "b"}) {
        expected.WriteInt32(VALUE_STRING);
        expected.WriteString(v);
    }
    const std::string text = Owned(queue.WriteText());
    EXPECT_EQ(text, Hex(expected));

    CDS_Priority back;
    ASSERT_TRUE(back.ReadText(text.c_str(), false));
    EXPECT_EQ(TextOf(*back.FindMax()), "b");
}

TEST_F(DsText, OlderIdentifierReadsTheOlderEncoding)
{
    MemoryStream s;
    s.WriteInt32(301);
    s.WriteInt32(2);
    // The list identifier 301, one below the current 302, selects this form. A reader that
    // expected an int32 payload here would swallow the next kind word and misread the 6.5.
    s.WriteInt32(VALUE_INT32); // no payload in the older form
    s.WriteInt32(VALUE_REAL);
    s.WriteDouble(6.5);
    const std::string text = Hex(s);
    CDS_List list;
    ASSERT_TRUE(list.ReadText(text.c_str(), false));
    ASSERT_EQ(list.Size(), 2);
    EXPECT_EQ(list.GetItem(0)->kind, VALUE_INT32);
    EXPECT_EQ(list.GetItem(0)->v32, 0);
    EXPECT_EQ(list.GetItem(1)->val, 6.5);
}

TEST_F(DsText, LegacyFlagReadsKindRealAndTextOfEveryValue)
{
    MemoryStream s;
    s.WriteInt32(102);
    s.WriteInt32(1);
    s.WriteInt32(VALUE_STRING);
    s.WriteDouble(0);
    s.WriteString("old");
    const std::string text = Hex(s);
    CDS_Stack stack;
    // The identifier is the current 102, so the flag alone picks the legacy form, in which a
    // string also carries a double that has to be read past.
    ASSERT_TRUE(stack.ReadText(text.c_str(), true));
    EXPECT_EQ(TextOf(*stack.Top()), "old");
}

TEST_F(DsText, ATextEndingEarlyReadsZeros)
{
    // Count 1, then a kind word with its double cut off.
    CDS_List list;
    // Four bytes remain for one value, enough for a kind word, so the count passes. The missing
    // eight bytes of the double then read as 0: a short payload is no failure, unlike a count that
    // cannot fit.
    ASSERT_TRUE(list.ReadText("2E010000010000000000000000", false));
    ASSERT_EQ(list.Size(), 1);
    EXPECT_EQ(list.GetItem(0)->kind, VALUE_REAL);
    EXPECT_EQ(list.GetItem(0)->val, 0.0);
}

// Counts are weighed against the bytes that follow, here a single 4-byte value, and this has to
// happen before the old content goes, since a refusal must leave it whole.
TEST_F(DsText, CountsLargerThanTheTextAreRefusedAndChangeNothing)
{
    struct Case {
        const char* what;
        std::string text;
    };
    auto header = [](std::initializer_list<int32_t> fields) {
        MemoryStream s;
        for (int32_t f : fields) s.WriteInt32(f);
        s.WriteInt32(VALUE_UNDEFINED); // one value follows
        return Hex(s);
    };
    // A priority count of 1 fails because an entry needs two values. The queue rows with one slot
    // fit the text and fail on order alone: head 1 lies past tail 0, tail 2 past the single slot.
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits, so the cells must be counted in a wider
    // type.
    const Case cases[] = {
        {"list length", header({302, 0x7FFFFFFF})},
        {"negative list length", header({302, -1})},
        {"stack count", header({102, 1000})},
        {"queue slots", header({202, 5, 0, 5})},
        {"queue head after tail", header({202, 0, 1, 1})},
        {"queue tail after slots", header({202, 2, 0, 1})},
        {"priority count", header({502, 1})},
        {"grid cells", header({602, 65536, 65536})},
        {"negative grid width", header({602, -1, 1})},
    };
    for (const Case& c : cases) {
        CDS_List list;
        CDS_Stack stack;
        CDS_Queue queue;
        CDS_Priority priority;
        CDS_Grid grid(1, 1);
        list.Add(Real(1));
        stack.Push(Real(1));
        queue.Enqueue(Real(1));
        priority.Add(Real(1), Real(1));
        const char* t = c.text.c_str();
        // Each text goes to the five structures in turn: four refuse its identifier and the fifth
        // its counts. The || chain reaches the last one only while the others answer false.
        EXPECT_FALSE(list.ReadText(t, false) || stack.ReadText(t, false) || queue.ReadText(t, false) ||
                     priority.ReadText(t, false) || grid.ReadText(t, false))
            << c.what;
        EXPECT_EQ(list.Size(), 1) << c.what;
        EXPECT_EQ(stack.Size(), 1) << c.what;
        EXPECT_EQ(queue.Size(), 1) << c.what;
        EXPECT_EQ(priority.Size(), 1) << c.what;
        EXPECT_EQ(grid.Width(), 1) << c.what;
    }
}

// A grid of 2,147,483,647 columns and no rows holds no cells: it is read
// and written back at once (a walk over its empty columns would take
// minutes).
TEST_F(DsText, AWideGridWithoutRowsIsReadAndWrittenAtOnce)
{
    const std::string text = "5A020000FFFFFF7F00000000";
    // The block runs in a child process. If a walk overruns two seconds, SIGALRM ends the child,
    // which does not count as exit code 0, so the test fails instead of hanging.
    EXPECT_EXIT(
        {
            alarm(2);
            CDS_Grid grid(1, 1);
            const bool read = grid.ReadText(text.c_str(), false);
            const std::string written = Owned(grid.WriteText());
            std::exit(read && grid.Width() == INT32_MAX && grid.Height() == 0 && written == text ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Compares by writing the copy again, so the order of elements must survive too. Priorities i % 7
// repeat (entries 0, 7 and 14 share priority 0), and ties have to come back in the same order, as
// does the map's iteration.
TEST_F(DsText, EveryKindRoundTrips)
{
    CDS_Stack stack;
    CDS_Priority priority;
    CDS_Map map;
    for (int i = 0; i < 20; ++i) {
        stack.Push(Int64(i));
        priority.Add(Str(std::to_string(i).c_str()), Real(i % 7));
        map.Add(Real(i), Int32(i * 2));
    }
    CDS_Stack stack2;
    CDS_Priority priority2;
    CDS_Map map2;
    ASSERT_TRUE(stack2.ReadText(Owned(stack.WriteText()).c_str(), false));
    ASSERT_TRUE(priority2.ReadText(Owned(priority.WriteText()).c_str(), false));
    ASSERT_TRUE(map2.ReadText(Owned(map.WriteText()).c_str(), false));
    EXPECT_EQ(Owned(stack2.WriteText()), Owned(stack.WriteText()));
    EXPECT_EQ(Owned(priority2.WriteText()), Owned(priority.WriteText()));
    EXPECT_EQ(Owned(map2.WriteText()), Owned(map.WriteText()));
    EXPECT_EQ(stack2.Top()->kind, VALUE_INT64);
    EXPECT_EQ(stack2.Top()->v64, 19);
}

} // namespace DsTextTests
