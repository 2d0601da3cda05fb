// The ds_* built-ins as scripts reach them: found by name in the built-in
// table and called through it.
#include "Function/Function_Data_Structures.h"
#include "Support/DsTestSupport.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace DataStructuresTests {

// Each test starts with a built-in table that holds just the ds_* routines, so the table's size
// can be compared with an exact number and indices can be written out as literals. Scripts' calls
// are imitated by name, and the C++ pools are looked at directly where a script could not see the
// effect.
class DsBuiltins : public DsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first. The table is then emptied before registering, because
        // entries left by an earlier test in the same process would change what Builtin_Count
        // answers.
        DsTest::SetUp();
        Builtin_FreeAll();
        DS_RegisterBuiltins();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the table goes before the state of the base fixture.
        Builtin_FreeAll();
        DsTest::TearDown();
    }

    // Calls the built-in of that name with the arguments.
    Value Call(const char* name, std::initializer_list<Value> arguments)
    {
        // This function returns a value, so it cannot use ASSERT_TRUE, which needs a void
        // function. An unknown name is recorded as a failure that shows the name.
        int id = -1;
        EXPECT_TRUE(Builtin_Find(name, &id)) << name;
        std::vector<Value> args(arguments);
        // The built-in takes a plain array of RValue, so the values are copied out of their
        // wrappers. args lives until the call has returned, which keeps whatever the copies refer
        // to alive.
        std::vector<RValue> raw;
        for (Value& a : args) raw.push_back(a.v);
        Value result;
        // The argument count is the number of values the test gave, not the registered count, so a
        // test can pass too few arguments on purpose.
        Builtin_Call(id, result.v, nullptr, nullptr, static_cast<int>(raw.size()), raw.data());
        return result;
    }
    // For built-ins that should answer a number. The kind is checked first, so an undefined or
    // string result fails under the built-in's name instead of being compared as if it were a
    // number.
    double Number(const char* name, std::initializer_list<Value> arguments)
    {
        Value v = Call(name, arguments);
        EXPECT_EQ(ValueKind(v.v), VALUE_REAL) << name;
        return v.v.val;
    }
    // Take empties the captured output as it returns it, so this looks at what was printed since
    // the last Take and also discards it. Two calls in a row therefore answer true, then false,
    // for a single report.
    bool ReportedBadIndex()
    {
        return output.Take().find("Data structure with index does not exist.") != std::string::npos;
    }
};

TEST_F(DsBuiltins, AllAreRegisteredWithTheirArgumentCounts)
{
    // A count of -1 stands for a variable number of arguments: ds_stack_push, ds_queue_enqueue and
    // ds_list_add each take an index followed by the values to add.
    struct Entry {
        const char* name;
        int count;
    };
    const Entry entries[] = {
        {"ds_set_precision", 1}, {"ds_exists", 2}, {"ds_stack_create", 0}, {"ds_stack_destroy", 1},
        {"ds_stack_clear", 1}, {"ds_stack_copy", 2}, {"ds_stack_size", 1}, {"ds_stack_empty", 1},
        {"ds_stack_push", -1}, {"ds_stack_pop", 1}, {"ds_stack_top", 1}, {"ds_stack_write", 1},
        {"ds_stack_read", 2}, {"ds_queue_create", 0}, {"ds_queue_destroy", 1}, {"ds_queue_clear", 1},
        {"ds_queue_copy", 2}, {"ds_queue_size", 1}, {"ds_queue_empty", 1}, {"ds_queue_enqueue", -1},
        {"ds_queue_dequeue", 1}, {"ds_queue_head", 1}, {"ds_queue_tail", 1}, {"ds_queue_write", 1},
        {"ds_queue_read", 2}, {"ds_list_create", 0}, {"ds_list_destroy", 1}, {"ds_list_clear", 1},
        {"ds_list_copy", 2}, {"ds_list_size", 1}, {"ds_list_empty", 1}, {"ds_list_add", -1},
        {"ds_list_insert", 3}, {"ds_list_replace", 3}, {"ds_list_delete", 2}, {"ds_list_find_index", 2},
        {"ds_list_find_value", 2}, {"ds_list_mark_as_list", 2}, {"ds_list_mark_as_map", 2}, {"ds_list_sort", 2},
        {"ds_list_shuffle", 1}, {"ds_list_write", 1}, {"ds_list_read", 2}, {"ds_list_set", 3},
        {"ds_list_set_post", 3}, {"ds_list_set_pre", 3}, {"ds_map_create", 0}, {"ds_map_destroy", 1},
        {"ds_map_clear", 1}, {"ds_map_copy", 2}, {"ds_map_size", 1}, {"ds_map_empty", 1}, {"ds_map_add", 3},
        {"ds_map_set", 3}, {"ds_map_set_pre", 3}, {"ds_map_set_post", 3}, {"ds_map_add_list", 3},
        {"ds_map_add_map", 3}, {"ds_map_replace", 3}, {"ds_map_replace_list", 3}, {"ds_map_replace_map", 3},
        {"ds_map_delete", 2}, {"ds_map_exists", 2}, {"ds_map_find_value", 2}, {"ds_map_find_previous", 2},
        {"ds_map_find_next", 2}, {"ds_map_find_first", 1}, {"ds_map_find_last", 1}, {"ds_map_write", 1},
        {"ds_map_read", 2}, {"ds_map_secure_save", 2}, {"ds_map_secure_load", 1},
        {"ds_map_secure_save_buffer", 2}, {"ds_map_secure_load_buffer", 1}, {"ds_priority_create", 0},
        {"ds_priority_destroy", 1}, {"ds_priority_clear", 1}, {"ds_priority_copy", 2}, {"ds_priority_size", 1},
        {"ds_priority_empty", 1}, {"ds_priority_add", 3}, {"ds_priority_change_priority", 3},
        {"ds_priority_find_priority", 2}, {"ds_priority_delete_value", 2}, {"ds_priority_delete_min", 1},
        {"ds_priority_find_min", 1}, {"ds_priority_delete_max", 1}, {"ds_priority_find_max", 1},
        {"ds_priority_write", 1}, {"ds_priority_read", 2}, {"ds_grid_create", 2}, {"ds_grid_destroy", 1},
        {"ds_grid_copy", 2}, {"ds_grid_resize", 3}, {"ds_grid_width", 1}, {"ds_grid_height", 1},
        {"ds_grid_clear", 2}, {"ds_grid_set", 4}, {"ds_grid_set_pre", 4}, {"ds_grid_set_post", 4},
        {"ds_grid_add", 4}, {"ds_grid_multiply", 4}, {"ds_grid_set_region", 6}, {"ds_grid_add_region", 6},
        {"ds_grid_multiply_region", 6}, {"ds_grid_set_disk", 5}, {"ds_grid_add_disk", 5},
        {"ds_grid_multiply_disk", 5}, {"ds_grid_set_grid_region", 8}, {"ds_grid_add_grid_region", 8},
        {"ds_grid_multiply_grid_region", 8}, {"ds_grid_get", 3}, {"ds_grid_get_sum", 5}, {"ds_grid_get_max", 5},
        {"ds_grid_get_min", 5}, {"ds_grid_get_mean", 5}, {"ds_grid_get_disk_sum", 4},
        {"ds_grid_get_disk_max", 4}, {"ds_grid_get_disk_min", 4}, {"ds_grid_get_disk_mean", 4},
        {"ds_grid_value_exists", 6}, {"ds_grid_value_x", 6}, {"ds_grid_value_y", 6},
        {"ds_grid_value_disk_exists", 5}, {"ds_grid_value_disk_x", 5}, {"ds_grid_value_disk_y", 5},
        {"ds_grid_shuffle", 1}, {"ds_grid_write", 1}, {"ds_grid_read", 2}, {"ds_grid_sort", 3},
    };
    // The two counts work together. The first guards this list against a lost line, and the second
    // fails when a built-in is registered without being listed here. Adding a ds_* routine means
    // adding an entry and raising both numbers.
    EXPECT_EQ(std::size(entries), 130u);
    EXPECT_EQ(Builtin_Count(), 130);
    for (const Entry& e : entries) {
        int id = -1;
        // ASSERT ends the test at the first missing name, since the id would be of no use to the
        // lookup below.
        ASSERT_TRUE(Builtin_Find(e.name, &id)) << e.name;
        int count = 0;
        // Starts as false so that the check below passes only if Builtin_GetInfo really sets it.
        // Every ds_* entry must have it set.
        bool flag = false;
        Builtin_GetInfo(id, nullptr, nullptr, &count, &flag);
        EXPECT_EQ(count, e.count) << e.name;
        EXPECT_TRUE(flag) << e.name;
    }
}

// A script may keep indices as plain numbers, so which index a create call answers is part of the
// behaviour that is checked here.
TEST_F(DsBuiltins, PoolsReuseTheLowestFreeIndexAndGrowSixteenAtATime)
{
    EXPECT_EQ(Number("ds_list_create", {}), 0);
    EXPECT_EQ(Number("ds_list_create", {}), 1);
    EXPECT_EQ(Number("ds_list_create", {}), 2);
    // Destroying list 1 leaves a hole between 0 and 2. The next create fills that hole and answers
    // 1 rather than 3.
    Call("ds_list_destroy", {Real(1)});
    EXPECT_EQ(Number("ds_list_create", {}), 1);
    EXPECT_EQ(g_DsListPool.used, 3);

    // Sixteen stacks take indices 0 to 15 and exactly fill the first block, so the capacity is
    // still 16. The seventeenth gets index 16 and makes the pool grow to 32.
    for (int i = 0; i < 16; ++i) Call("ds_stack_create", {});
    EXPECT_EQ(g_DsStackPool.capacity, 16);
    EXPECT_EQ(Number("ds_stack_create", {}), 16);
    EXPECT_EQ(g_DsStackPool.capacity, 32);
}

TEST_F(DsBuiltins, DestroyedIndexNoLongerExists)
{
    Call("ds_stack_create", {});
    Call("ds_stack_destroy", {Real(0)});
    // A query on a destroyed stack answers undefined and reports the index. The report is consumed
    // by the next line, so the later check for silence starts from empty output.
    EXPECT_EQ(Call("ds_stack_size", {Real(0)}).v.kind, VALUE_UNDEFINED);
    EXPECT_TRUE(ReportedBadIndex());
    // The second argument is the kind of structure: 1 for a map, 2 for a list and 3 for a stack in
    // these tests. A kind that does not exist, such as 99, answers 0, and neither question prints
    // a report.
    EXPECT_EQ(Number("ds_exists", {Real(0), Real(3)}), 0);
    EXPECT_EQ(Number("ds_exists", {Real(0), Real(99)}), 0);
    EXPECT_FALSE(ReportedBadIndex());

    // A second list or map destroy is silent, a second stack destroy is not.
    Call("ds_list_create", {});
    Call("ds_list_destroy", {Real(0)});
    Call("ds_list_destroy", {Real(0)});
    Call("ds_map_create", {});
    Call("ds_map_destroy", {Real(0)});
    Call("ds_map_destroy", {Real(0)});
    EXPECT_FALSE(ReportedBadIndex());
    // Index 5 was never handed out in this test, and destroying it is reported, unlike the
    // repeated destroy of list 0 above.
    Call("ds_list_destroy", {Real(5)});
    EXPECT_TRUE(ReportedBadIndex());
    // Stack 0 was already destroyed at the top of the test, so this is its second destroy.
    Call("ds_stack_destroy", {Real(0)});
    EXPECT_TRUE(ReportedBadIndex());
}

TEST_F(DsBuiltins, StackQueueAndListBasics)
{
    Call("ds_stack_create", {});
    // Values are pushed from left to right, so the last argument ends on top: the pop answers
    // "two" and leaves 1 as the top.
    Call("ds_stack_push", {Real(0), Real(1), Str("two")});
    EXPECT_EQ(Number("ds_stack_size", {Real(0)}), 2);
    EXPECT_EQ(TextOf(Call("ds_stack_pop", {Real(0)})), "two");
    EXPECT_EQ(Number("ds_stack_top", {Real(0)}), 1);
    // With an index and no values the push prints the bad-index report even though stack 0 exists.
    // The enqueue below, called the same way, prints nothing.
    Call("ds_stack_push", {Real(0)});
    EXPECT_TRUE(ReportedBadIndex());

    Call("ds_queue_create", {});
    Call("ds_queue_enqueue", {Real(0)});
    EXPECT_EQ(output.Take(), "");
    // One call may add several values. They keep their order, so after 1 is dequeued the head is 2
    // and the tail, the newest value, is 3.
    Call("ds_queue_enqueue", {Real(0), Real(1), Real(2), Real(3)});
    EXPECT_EQ(Number("ds_queue_dequeue", {Real(0)}), 1);
    EXPECT_EQ(Number("ds_queue_head", {Real(0)}), 2);
    EXPECT_EQ(Number("ds_queue_tail", {Real(0)}), 3);

    Call("ds_list_create", {});
    Call("ds_list_add", {Real(0), Str("a"), Str("b")});
    EXPECT_EQ(Number("ds_list_find_index", {Real(0), Str("b")}), 1);
    // The two forms store alike but answer differently: set_post gives the value that was there
    // before, here "a", while set_pre gives the value just stored, here "y".
    EXPECT_EQ(TextOf(Call("ds_list_set_post", {Real(0), Real(0), Str("z")})), "a");
    EXPECT_EQ(TextOf(Call("ds_list_set_pre", {Real(0), Real(1), Str("y")})), "y");
    EXPECT_EQ(Call("ds_list_find_value", {Real(0), Real(5)}).v.kind, VALUE_UNDEFINED);
    // The text is copied into a std::string before the list is cleared. Reading it back must
    // restore the elements in order, so position 1 holds the "y" stored by set_pre.
    const std::string text = TextOf(Call("ds_list_write", {Real(0)}));
    Call("ds_list_clear", {Real(0)});
    Call("ds_list_read", {Real(0), Str(text.c_str())});
    EXPECT_EQ(TextOf(Call("ds_list_find_value", {Real(0), Real(1)})), "y");
}

TEST_F(DsBuiltins, MarkedListElementDestroysItsMapOnClear)
{
    // Four maps are made so that map 3 exists. The list element then holds 3, a number that
    // differs from both the list's index and the element's position, and a mix-up of the three
    // would show.
    for (int i = 0; i < 4; ++i) Call("ds_map_create", {});
    Call("ds_list_create", {});
    Call("ds_list_add", {Real(0), Real(3)});
    // Marking answers the element as it was before the mark: a plain real with the value 3.
    Value unmarked = Call("ds_list_mark_as_map", {Real(0), Real(0)});
    EXPECT_EQ(unmarked.v.kind, VALUE_REAL);
    EXPECT_EQ(unmarked.v.val, 3.0);
    // The mark is an extra bit in the element's kind; the number itself stays the map's index.
    EXPECT_EQ(g_DsListPool.Get(0)->GetItem(0)->kind, VALUE_REAL | VALUE_MARK_MAP);
    // The list has one element, so position 9 has nothing to mark and the answer is undefined.
    EXPECT_EQ(Call("ds_list_mark_as_list", {Real(0), Real(9)}).v.kind, VALUE_UNDEFINED);
    // Clearing the list destroys the map its marked element names. Map 3 is gone, while map 2,
    // which no element refers to, stays.
    Call("ds_list_clear", {Real(0)});
    EXPECT_EQ(Number("ds_exists", {Real(3), Real(1)}), 0);
    EXPECT_EQ(Number("ds_exists", {Real(2), Real(1)}), 1);
}

TEST_F(DsBuiltins, MapAddReplaceAndNestedValues)
{
    Call("ds_map_create", {});
    // Add answers 1 when it stored a new key and 0 when the key was there already. The second call
    // leaves the old value alone, so the lookup still finds 1.
    EXPECT_EQ(Number("ds_map_add", {Real(0), Str("k"), Real(1)}), 1);
    EXPECT_EQ(Number("ds_map_add", {Real(0), Str("k"), Real(2)}), 0);
    EXPECT_EQ(Number("ds_map_find_value", {Real(0), Str("k")}), 1);
    // Replace stores the value in both cases and its answer says whether the key existed: 0 for
    // the first call, which adds "n", then 1 for the second, which finds it.
    EXPECT_EQ(Number("ds_map_replace", {Real(0), Str("n"), Real(5)}), 0);
    EXPECT_EQ(Number("ds_map_replace", {Real(0), Str("n"), Real(6)}), 1);
    EXPECT_EQ(Number("ds_map_add", {Real(7), Str("k"), Real(2)}), 0); // preset 0 after the report
    EXPECT_TRUE(ReportedBadIndex());
    // With no map 7 the call reports the index but still answers the value it was given, 4, so an
    // expression using the result carries on with that number.
    EXPECT_EQ(Number("ds_map_set_pre", {Real(7), Str("k"), Real(4)}), 4);
    EXPECT_TRUE(ReportedBadIndex());
    // Answers the previous value. That is 1, because the second add of "k" changed nothing and the
    // replaces touched only "n".
    EXPECT_EQ(Number("ds_map_set_post", {Real(0), Str("k"), Real(8)}), 1);

    // No list exists yet, so neither the number 5 nor the text "0" names one. Both adds are
    // refused with 0 and a message. Each Take empties the output, so every check sees the message
    // of its own call.
    EXPECT_EQ(Number("ds_map_add_list", {Real(0), Str("list"), Real(5)}), 0);
    EXPECT_NE(output.Take().find("Invalid list index for value"), std::string::npos);
    EXPECT_EQ(Number("ds_map_add_list", {Real(0), Str("list"), Str("0")}), 0);
    EXPECT_NE(output.Take().find("Invalid list index for value"), std::string::npos);
    EXPECT_EQ(Number("ds_map_add_map", {Real(0), Str("map"), Real(3)}), 0);
    EXPECT_NE(output.Take().find("Invalid map index for value"), std::string::npos);

    Call("ds_list_create", {});
    // The answer 1 also shows that the refused adds left no "list" key behind, since add answers 0
    // for a key that exists. The stored value carries the list mark.
    EXPECT_EQ(Number("ds_map_add_list", {Real(0), Str("list"), Real(0)}), 1);
    EXPECT_EQ(g_DsMapPool.Get(0)->Find(Str("list"))->value.kind, VALUE_REAL | VALUE_MARK_LIST);
    // Destroying the map takes the marked list with it, so kind 2 (list) at index 0 no longer
    // exists.
    Call("ds_map_destroy", {Real(0)});
    EXPECT_EQ(Number("ds_exists", {Real(0), Real(2)}), 0);
}

// The walk follows the map's own order, not the order of adding: keys added as a, b, c come back
// as b, c, a. The expected texts pin that order, so a change to how entries are placed shows up
// here.
TEST_F(DsBuiltins, MapWalksAnswerKeys)
{
    Call("ds_map_create", {});
    for (const char* k : {"a", "b", "c"}) Call("ds_map_add", {Real(0), Str(k), Real(0)});
    EXPECT_EQ(TextOf(Call("ds_map_find_first", {Real(0)})), "b");
    EXPECT_EQ(TextOf(Call("ds_map_find_next", {Real(0), Str("b")})), "c");
    EXPECT_EQ(TextOf(Call("ds_map_find_previous", {Real(0), Str("c")})), "b");
    EXPECT_EQ(TextOf(Call("ds_map_find_last", {Real(0)})), "a");
    // Key "a" is the last of the walk, so it has no next key and the answer is undefined, which is
    // how a script's loop ends.
    EXPECT_EQ(Call("ds_map_find_next", {Real(0), Str("a")}).v.kind, VALUE_UNDEFINED);
    // The routine is registered with a count of 0, yet an argument is accepted and sets the number
    // of buckets.
    Call("ds_map_create", {Real(16)});
    EXPECT_EQ(g_DsMapPool.Get(1)->BucketCount(), 16u);
}

TEST_F(DsBuiltins, CheckedGridAccessReportsAndRefuses)
{
    Call("ds_grid_create", {Real(2), Real(2)});
    Call("ds_grid_set", {Real(0), Real(1), Real(1), Real(5)});
    EXPECT_EQ(Number("ds_grid_get", {Real(0), Real(1), Real(1)}), 5);
    // A refused read answers undefined, and the message gives the position as [x,y] and the size
    // as [width,height].
    EXPECT_EQ(Call("ds_grid_get", {Real(0), Real(-1), Real(0)}).v.kind, VALUE_UNDEFINED);
    EXPECT_EQ(output.Take(), "Grid 0, index out of bounds reading [-1,0] - size is [2,2]\n");
    // Valid positions run from 0 to size - 1, so x = 2 is the first column outside a grid two
    // cells wide.
    Call("ds_grid_set", {Real(0), Real(2), Real(0), Real(9)});
    EXPECT_EQ(output.Take(), "Grid 0, index out of bounds writing [2,0] - size is [2,2]\n");
    // Outside the grid set_post has no previous value to give and answers undefined. Inside,
    // further down, it answers the old 5 and stores 6.
    EXPECT_EQ(Call("ds_grid_set_post", {Real(0), Real(0), Real(5), Real(9)}).v.kind, VALUE_UNDEFINED);
    EXPECT_EQ(output.Take(), "Grid 0, index out of bounds writing [0,5] - size is [2,2]\n");
    EXPECT_EQ(Number("ds_grid_set_post", {Real(0), Real(1), Real(1), Real(6)}), 5);
    EXPECT_EQ(Call("ds_grid_get", {Real(3), Real(0), Real(0)}).v.kind, VALUE_UNDEFINED);
    EXPECT_TRUE(ReportedBadIndex());
    // For a missing grid the width is the number 0, where ds_grid_get answers undefined; both are
    // reported.
    EXPECT_EQ(Number("ds_grid_width", {Real(3)}), 0);
    EXPECT_TRUE(ReportedBadIndex());
    // Nothing outside the grid was written.
    EXPECT_EQ(Number("ds_grid_get_sum", {Real(0), Real(0), Real(0), Real(1), Real(1)}), 6);
}

TEST_F(DsBuiltins, UncheckedGridAccessIsSilentButStillInside)
{
    Call("ds_grid_create", {Real(2), Real(2)});
    // Switches the checks' messages off for every grid, not just this one. The setting outlives
    // the built-in table, so the test turns it on again before it ends.
    DsGrid_SelectAccessors(false);
    Call("ds_grid_set", {Real(0), Real(0), Real(0), Real(3)});
    // One write is beside the grid and one goes to grid 4, which does not exist. Both are dropped
    // without a message, and the sum below stays at the 3 written to cell (0,0).
    Call("ds_grid_set", {Real(0), Real(2), Real(0), Real(9)});
    Call("ds_grid_set", {Real(4), Real(0), Real(0), Real(9)});
    EXPECT_EQ(Number("ds_grid_get", {Real(0), Real(0), Real(0)}), 3);
    EXPECT_EQ(Call("ds_grid_get", {Real(0), Real(-1), Real(0)}).v.kind, VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_grid_get", {Real(4), Real(0), Real(0)}).v.kind, VALUE_UNDEFINED);
    EXPECT_EQ(output.Take(), "");
    EXPECT_EQ(Number("ds_grid_get_sum", {Real(0), Real(0), Real(0), Real(1), Real(1)}), 3);
    // Registering again (a restart) keeps the switch's setting.
    Builtin_FreeAll();
    DS_RegisterBuiltins();
    Call("ds_grid_get", {Real(0), Real(-1), Real(0)});
    EXPECT_EQ(output.Take(), "");
    // The same read is made under both settings after registering again: silent before this line,
    // reported after it.
    DsGrid_SelectAccessors(true);
    Call("ds_grid_get", {Real(0), Real(-1), Real(0)});
    EXPECT_NE(output.Take(), "");
}

// DsGrid_Get hands out a pointer the caller may write through, so a position outside the grid has
// to yield something writable that is not one of the grid's cells.
TEST_F(DsBuiltins, CompiledCodeCellAccessNeverHandsOutARealCellOutside)
{
    const int32_t grid = DsGrid_Create(3, 3);
    // Inside the grid the pointer leads to the live cell, so the 7 written through it is what
    // CellAt finds.
    RValue* cell = DsGrid_Get(grid, 2, 1);
    ValueSetReal(*cell, 7);
    EXPECT_EQ(g_DsGridPool.Get(grid)->CellAt(2, 1).val, 7.0);

    RValue* outside = DsGrid_Get(grid, 3, 0);
    EXPECT_EQ(output.Take(), "Grid 0, index out of bounds reading [3,0] - size is [3,3]\n");
    EXPECT_EQ(outside->kind, VALUE_REAL);
    EXPECT_EQ(outside->val, 0.0);
    ValueSetString(*outside, "written"); // goes nowhere
    EXPECT_EQ(g_DsGridPool.Get(grid)->CellAt(0, 0).kind, VALUE_REAL);
    // The string written through the earlier pointer does not show up here: an outside read gives
    // a real again.
    EXPECT_EQ(DsGrid_Get(grid, -1, -1)->kind, VALUE_REAL);
    // Throws away the message about [-1,-1], so that the check after the next call can be met only
    // by the report about grid 9.
    output.Take();
    // A missing grid also yields a pointer that is not null, so the caller has no null case to
    // handle.
    EXPECT_NE(DsGrid_Get(9, 0, 0), nullptr);
    EXPECT_TRUE(ReportedBadIndex());

    DsGrid_Set(grid, 0, 3, Real(1));
    EXPECT_EQ(output.Take(), "Grid 0, index out of bounds writing [0,3] - size is [3,3]\n");
    DsGrid_Set(grid, 1, 1, Str("s"));
    EXPECT_EQ(TextOf(*DsGrid_Get(grid, 1, 1)), "s");

    // With the messages off, outside positions get the same real 0 and writes there are dropped;
    // only the output differs.
    DsGrid_SelectAccessors(false);
    EXPECT_EQ(DsGrid_Get(grid, 5, 5)->val, 0.0);
    DsGrid_Set(grid, 5, 5, Real(1));
    EXPECT_EQ(output.Take(), "");
    DsGrid_SelectAccessors(true);
}

TEST_F(DsBuiltins, GridRegionsDisksAndSearches)
{
    Call("ds_grid_create", {Real(4), Real(4)});
    // The region covers four cells set to 2. A disk of radius 0 is just its centre, so only (3,3)
    // gets 5. Multiplying (1,1) to (3,3) by 10 turns the 2 at (1,1) into 20 and the 5 into 50,
    // giving 3 * 2 + 20 + 50 = 76.
    Call("ds_grid_set_region", {Real(0), Real(0), Real(0), Real(1), Real(1), Real(2)});
    Call("ds_grid_add_disk", {Real(0), Real(3), Real(3), Real(0), Real(5)});
    Call("ds_grid_multiply_region", {Real(0), Real(1), Real(1), Real(3), Real(3), Real(10)});
    EXPECT_EQ(Number("ds_grid_get_sum", {Real(0), Real(0), Real(0), Real(3), Real(3)}), 2 * 3 + 20 + 50);
    EXPECT_EQ(Number("ds_grid_get_max", {Real(0), Real(0), Real(0), Real(3), Real(3)}), 50);
    // The searches answer the coordinates of the cell holding the value: 50 sits at (3,3), found
    // once by region and once by a disk of radius 1 around it.
    EXPECT_EQ(Number("ds_grid_value_x", {Real(0), Real(0), Real(0), Real(3), Real(3), Real(50)}), 3);
    EXPECT_EQ(Number("ds_grid_value_disk_y", {Real(0), Real(3), Real(3), Real(1), Real(50)}), 3);
    Call("ds_grid_create", {Real(2), Real(2)});
    // The arguments are the target grid, the source grid, the source corners and the target
    // position. The four copied cells are 2, 2, 2 and 20, so grid 1 sums to 26.
    Call("ds_grid_set_grid_region", {Real(1), Real(0), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0)});
    EXPECT_EQ(Number("ds_grid_get_sum", {Real(1), Real(0), Real(0), Real(1), Real(1)}), 2 * 3 + 20);
    Call("ds_grid_resize", {Real(1), Real(3), Real(1)});
    EXPECT_EQ(Number("ds_grid_width", {Real(1)}), 3);
    const std::string text = TextOf(Call("ds_grid_write", {Real(1)}));
    // Destroying grid 1 frees its index, and the 1 by 1 grid created next takes that index again.
    // The read then fills it from the text of the 3 by 1 grid.
    Call("ds_grid_destroy", {Real(1)});
    Call("ds_grid_create", {Real(1), Real(1)});
    Call("ds_grid_read", {Real(1), Str(text.c_str())});
    EXPECT_EQ(Number("ds_grid_height", {Real(1)}), 1);
}

TEST_F(DsBuiltins, ResizingToNothingIsFatal)
{
    Call("ds_grid_create", {Real(2), Real(2)});
    // A single dimension of 0 is enough to raise the fatal error. The grid is left as it was, so
    // the width is still 2.
    Call("ds_grid_resize", {Real(0), Real(0), Real(3)});
    EXPECT_TRUE(g_error.fatalOccurred);
    EXPECT_NE(output.Take().find("Error: Can not resize a grid with a dimension of <=0"), std::string::npos);
    EXPECT_EQ(g_DsGridPool.Get(0)->Width(), 2);
}

TEST_F(DsBuiltins, PriorityQueueThroughTheTable)
{
    Call("ds_priority_create", {});
    Call("ds_priority_add", {Real(0), Str("low"), Real(1)});
    Call("ds_priority_add", {Real(0), Str("high"), Real(9)});
    EXPECT_EQ(TextOf(Call("ds_priority_find_max", {Real(0)})), "high");
    EXPECT_EQ(Number("ds_priority_find_priority", {Real(0), Str("low")}), 1);
    // delete_min removes the value with the lowest priority and answers it, so one value is left.
    EXPECT_EQ(TextOf(Call("ds_priority_delete_min", {Real(0)})), "low");
    EXPECT_EQ(Number("ds_priority_size", {Real(0)}), 1);
    Call("ds_priority_clear", {Real(0)});
    // On an empty queue the two kinds of call differ: deleting answers the number 0, finding
    // answers undefined.
    EXPECT_EQ(Number("ds_priority_delete_max", {Real(0)}), 0);
    EXPECT_EQ(Call("ds_priority_find_min", {Real(0)}).v.kind, VALUE_UNDEFINED);
}

TEST_F(DsBuiltins, TooFewArgumentsAreReportedNotRead)
{
    Call("ds_list_create", {});
    // ds_list_insert is registered with three arguments and gets two. The call is refused by name
    // with an undefined result, so nothing past the end of the short argument array is used.
    EXPECT_EQ(Call("ds_list_insert", {Real(0), Real(0)}).v.kind, VALUE_UNDEFINED);
    EXPECT_NE(output.Take().find("ds_list_insert() - wrong number of arguments"), std::string::npos);
    Call("ds_grid_get_disk_sum", {Real(0)});
    EXPECT_NE(output.Take().find("wrong number of arguments"), std::string::npos);
}

// These are the C++ routines that engine code calls directly, without the built-in table. They
// share the pools with the script calls, so an index from one works in the other.
TEST_F(DsBuiltins, EngineRoutinesFillStructuresByIndex)
{
    const int32_t map = DsMap_Create();
    const int32_t list = DsList_Create();
    DsMap_AddInt(map, "int", 3);
    DsMap_AddReal(map, "real", 2.5);
    // 2 to the power 40 does not fit in 32 bits. The entry keeps the 64-bit integer kind, while
    // the small integer above is stored as a real.
    DsMap_AddInt64(map, "big", int64_t{1} << 40);
    DsMap_AddString(map, "text", "hello");
    DsMap_AddList(map, "list", list);
    DsMap_AddReal(map, "int", 99); // an existing key stays
    CDS_Map* m = DsMap_Get(map);
    EXPECT_EQ(m->Find(Str("int"))->value.val, 3.0);
    EXPECT_EQ(m->Find(Str("big"))->value.kind, VALUE_INT64);
    EXPECT_EQ(TextOf(m->Find(Str("text"))->value), "hello");
    EXPECT_EQ(m->Find(Str("list"))->value.kind, VALUE_REAL | VALUE_MARK_LIST);
    // The ByIndex forms tell the caller whether the entry was added: true for a new key, false for
    // a key already there or a map that does not exist.
    EXPECT_TRUE(DsMap_AddRealByIndex(map, "r", 1));
    EXPECT_FALSE(DsMap_AddRealByIndex(map, "r", 2));
    EXPECT_FALSE(DsMap_AddStringByIndex(42, "s", "x"));
    DsMap_AddInt(42, "k", 1);
    EXPECT_TRUE(ReportedBadIndex());

    DsList_AddInt64(list, 5);
    // The new map's index becomes the second element, at position 1, with the map mark already
    // set.
    DsList_AddMap(list, DsMap_Create());
    EXPECT_EQ(g_DsListPool.Get(list)->GetItem(1)->kind, VALUE_REAL | VALUE_MARK_MAP);
    DsList_AddMap(9, 0);
    EXPECT_TRUE(ReportedBadIndex());
    // The list was added with its mark, so clearing the map destroys it, although the map itself
    // lives on until the next call.
    DsMap_Clear(map);
    EXPECT_FALSE(Ds_Exists(list, DS_KIND_LIST));
    DsMap_Destroy(map);
    EXPECT_EQ(DsMap_Get(map), nullptr);

    const int32_t queue = DsQueue_Create();
    int marker = 0;
    // After the count come pairs of a number and a pointer, one pair per value. A null pointer
    // means the number is queued, here 4; otherwise the pointer is queued, here the address of
    // marker. The count is 2 for the two pairs, not 4 for the single arguments.
    DsQueue_Enqueue(queue, 2, 4.0, static_cast<void*>(nullptr), 0.0, static_cast<void*>(&marker));
    EXPECT_EQ(DsQueue_Size(queue), 2);
    // An index that cannot exist counts as an empty queue.
    EXPECT_EQ(DsQueue_Size(-1), 0);
    Value head;
    DsQueue_Dequeue(queue, head.v);
    EXPECT_EQ(head.v.val, 4.0);
    DsQueue_Dequeue(queue, head.v);
    EXPECT_EQ(head.v.kind, VALUE_PTR);
    EXPECT_EQ(head.v.ptr, &marker);
    DsQueue_Clear(queue);
    EXPECT_EQ(DsQueue_Size(queue), 0);
}

} // namespace DataStructuresTests
