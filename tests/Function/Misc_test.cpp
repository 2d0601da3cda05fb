/*
 * Runs the event, variable, alarm, game speed, debug output and external library built-ins against
 * a small started game. The fixture builds three objects and one room, then empties the call log,
 * so a test sees only the event code it triggers itself. Results are read from that log, from
 * instance and global variable slots, from the error text and from a console that captures printed
 * output. Variable slots follow the order of the name list in the link record, which has to be
 * loaded and resolved before the game starts.
 */
#include "Code/Code_Object.h"
#include "Fixtures/CaptureConsole.h"
#include "Function/ScriptLibraryFixture.h"
#include "Graphics_API/Graphics_DebugOverlay.h"

namespace MiscTests {

// The room gives its instances consecutive ids from this one, and the fixture's lookup by number
// relies on that.
constexpr int32_t FIRST_ID = 100001;
// The values are positions in the object list passed to StartGame, so both must keep the same
// order.
enum Object : int32_t { OBJ_PARENT = 0, OBJ_CHILD = 1, OBJ_PLAIN = 2 };
// Each event handler has its own code number, which makes the entries of the call log
// distinguishable and also selects the entry of LoopGame::actions that a test fills in.
enum Code : int32_t { PARENT_USER5 = 0, CHILD_USER5 = 1, PARENT_CLOSE = 2, PLAIN_USER5 = 3, PARENT_STEP = 4 };

// The loop game's routines with two instance variables and a global one
// declared, as the compiled game declares its variables.
NameRecord varHp{"hp", 0};
NameRecord varFuel{"fuel", 0};
// The list ends with a null pointer, and its order decides the slots: hp gets slot 0 and fuel slot
// 1.
NameRecord* variableNames[] = {&varHp, &varFuel, nullptr};

// The general record is filled first, because the assignments after it replace its variable count
// and name list. The count must match the number of names before the null pointer.
CompiledCodeLinkRecord* FillWithVariables(CompiledCodeLinkRecord* record)
{
    LoopGame::Fill(record);
    record->instanceCount = 2;
    record->variableNames = variableNames;
    return record;
}


// obj_parent (0) with user event 5, the close-button event and a step event;
// obj_child (1), its child, with its own user event 5; obj_plain (2) with
// user event 5 and no parent. The room holds one instance of each.
class MiscBuiltins : public ScriptLibraryFixture {
protected:
    // The base fixture comes first, then the link record and its names, then the global object,
    // and only then the game whose instances use those variables.
    void SetUp() override
    {
        ScriptLibraryFixture::SetUp();
        LinkRecord_Load(FillWithVariables);
        LinkRecord_ResolveNames();
        GlobalObject_Make(0, 2);
        // Each event entry is event type, event number and code number. The parent is set before
        // the object is copied into the list for StartGame.
        auto child = Object("obj_child", {{7, 15, CHILD_USER5}});
        child.parent = OBJ_PARENT;
        StartGame({Object("obj_parent", {{7, 15, PARENT_USER5}, {7, 30, PARENT_CLOSE}, {3, 0, PARENT_STEP}}), child,
                   Object("obj_plain", {{7, 15, PLAIN_USER5}})},
                  {RoomWith({{0, 0, OBJ_PARENT, FIRST_ID}, {0, 0, OBJ_CHILD, FIRST_ID + 1},
                             {0, 0, OBJ_PLAIN, FIRST_ID + 2}})});
        // Drops whatever was logged while the game started, so that tests can compare the whole
        // log.
        LoopGame::calls.clear();
        saved = g_scriptConsole;
        g_scriptConsole = &console;
    }

    void TearDown() override
    {
        // The capturing console is a member of the fixture and dies with it, so the global pointer
        // must be put back before that.
        g_scriptConsole = saved;
        GlobalObject_Free();
        // The flags are global and would otherwise carry the overlay bit into the next test.
        DebugDisplayFlags = 0;
        ScriptLibraryFixture::TearDown();
    }

    // Numbers 0, 1 and 2 are the instances of the parent, the child and the plain object.
    static CInstance* I(int n) { return InstanceMap::Find(FIRST_ID + n); }
    // Reduces the log to its code numbers in the order they ran, so one comparison checks both
    // which handlers ran and in what order.
    static std::vector<int32_t> Codes()
    {
        std::vector<int32_t> codes;
        for (const LoopGame::Call& c : LoopGame::calls) codes.push_back(c.code);
        return codes;
    }

    CaptureConsole console;
    tagIConsole* saved = nullptr;
};

// event_user adds 10 to its number and performs an event of type 7: 5 becomes event 15, and 20
// becomes event 30, which the fixture has bound to the close handler.
TEST_F(MiscBuiltins, EventUserPerformsOtherEventTenHigher)
{
    Call("event_user", {Num(5)}, I(0));
    Call("event_user", {Num(20)}, I(0));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{PARENT_USER5, PARENT_CLOSE})) << "user event 20 is the close button";
    LoopGame::calls.clear();
    Call("event_perform", {Num(3), Num(0)}, I(1));
    Call("event_perform_object", {Num(OBJ_PLAIN), Num(7), Num(15)}, I(0));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{PARENT_STEP, PLAIN_USER5})) << "a child inherits its parent's step";
    EXPECT_EQ(LoopGame::calls[1].id, FIRST_ID) << "performed as another object, on self";
}

// The child's handler asks for the inherited event and reaches the parent's handler, which asks
// again and finds nothing above it. The chain has to end there instead of running the parent's
// code a second time.
TEST_F(MiscBuiltins, EventInheritedRunsTheParentsEventUpTheChain)
{
    int inherited = 0;
    LoopGame::actions[CHILD_USER5] = [&](CInstance* self, CInstance*) {
        ++inherited;
        Call("event_inherited", {}, self);
    };
    LoopGame::actions[PARENT_USER5] = [&](CInstance* self, CInstance*) { Call("event_inherited", {}, self); };
    LoopGame::actions[PLAIN_USER5] = [&](CInstance* self, CInstance*) { Call("event_inherited", {}, self); };
    Call("event_user", {Num(5)}, I(1));
    // The assertion also guards the next line, which reads the second log entry.
    ASSERT_EQ(Codes(), (std::vector<int32_t>{CHILD_USER5, PARENT_USER5}));
    EXPECT_EQ(LoopGame::calls[1].object, OBJ_PARENT) << "the parent's code runs as the parent's event";
    EXPECT_EQ(inherited, 1);
    LoopGame::calls.clear();
    Call("event_user", {Num(5)}, I(2));
    EXPECT_EQ(Codes(), (std::vector<int32_t>{PLAIN_USER5})) << "no parent: nothing more";
}

TEST_F(MiscBuiltins, LocalVariablesByNameReadAndWriteTheInstance)
{
    CInstance* self = I(0);
    Call("variable_local_set", {Str("hp"), Num(40)}, self);
    // hp is the first declared name, so a write by name must show up in slot 0 of the instance.
    EXPECT_EQ(self->SlotAt(0)->val, 40);
    EXPECT_EQ(CallReal("variable_local_get", {Str("hp")}, self), 40);
    EXPECT_EQ(CallReal("variable_local_exists", {Str("hp")}, self), 1);
    EXPECT_EQ(CallReal("variable_local_exists", {Str("fuel")}, self), 0) << "declared but never set";
    Call("variable_local_array_set", {Str("fuel"), Num(2), Num(7)}, self);
    // Writes a second element of the same variable with two indices; the element written before it
    // with one index must stay readable.
    Call("variable_local_array2_set", {Str("fuel"), Num(1), Num(3), Num(9)}, self);
    EXPECT_EQ(CallReal("variable_local_array_get", {Str("fuel"), Num(2)}, self), 7);
    EXPECT_EQ(CallReal("variable_local_array2_get", {Str("fuel"), Num(1), Num(3)}, self), 9);
    // Built-in variables by name go through their getters and setters.
    Call("variable_local_set", {Str("x"), Num(12)}, self);
    EXPECT_EQ(self->x, 12.0f);
    EXPECT_EQ(CallReal("variable_local_get", {Str("x")}, self), 12);
    EXPECT_FALSE(g_error.fatalOccurred);
}

// The order matters: the first lookup must come before the built-in is called, because asking
// whether the variable exists is what enters the name in the table.
TEST_F(MiscBuiltins, ANameNeverUsedDoesNotExistAndJoinsTheNameTable)
{
    EXPECT_EQ(Variable_FindName("never_seen"), -1);
    EXPECT_EQ(CallReal("variable_local_exists", {Str("never_seen")}, I(0)), 0);
    EXPECT_GE(Variable_FindName("never_seen"), VARIABLE_ID_SLOT_BASE);
    EXPECT_EQ(LastError(), "") << "asking is not an access error";
}

TEST_F(MiscBuiltins, GlobalVariablesByName)
{
    EXPECT_EQ(CallReal("variable_global_exists", {Str("level")}), 0);
    Call("variable_global_set", {Str("level"), Num(3)});
    EXPECT_EQ(CallReal("variable_global_exists", {Str("level")}), 1);
    EXPECT_EQ(CallReal("variable_global_get", {Str("level")}), 3);
    Call("variable_global_array_set", {Str("table"), Num(4), Num(8)});
    EXPECT_EQ(CallReal("variable_global_array_get", {Str("table"), Num(4)}), 8);
    // 31999 is the largest index accepted in either dimension.
    Call("variable_global_array2_set", {Str("grid"), Num(31999), Num(31999), Num(5)});
    EXPECT_EQ(CallReal("variable_global_array2_get", {Str("grid"), Num(31999), Num(31999)}), 5);
    // Built-in variable names have no global slot.
    EXPECT_EQ(CallReal("variable_global_exists", {Str("x")}), 0);
}

TEST_F(MiscBuiltins, TheCompiledGamesVariablesByNameAreTheSlotsOfItsLinkRecord)
{
    ASSERT_EQ(varFuel.id, VARIABLE_ID_SLOT_BASE + 1) << "list order";
    Call("variable_global_set", {Str("fuel"), Num(4)});
    // The compiled code and access by name must share storage: fuel is second in the list, so its
    // global value is found in slot 1.
    EXPECT_EQ(g_globalObject->SlotAt(1)->val, 4);
    Call("variable_global_set", {Str("spare"), Num(6)});
    // An undeclared name must not be given the slot of a declared one. Slot 0 stays unset for hp,
    // and slot 1 still holds the 4 stored for fuel.
    EXPECT_EQ(ValueKind(*g_globalObject->SlotAt(0)), VALUE_UNSET) << "a name the game never declared has a slot of its own";
    EXPECT_EQ(g_globalObject->SlotAt(1)->val, 4);
    EXPECT_EQ(CallReal("variable_global_get", {Str("spare")}), 6);
    EXPECT_EQ(CallReal("variable_global_exists", {Str("hp")}), 0) << "declared, never set";
}

TEST_F(MiscBuiltins, ArrayIndicesFrom32000AreRefusedBeforeTheAccess)
{
    // The array is created first, so that the failed read after it can only be due to the index.
    Call("variable_global_array_set", {Str("table"), Num(0), Num(1)});
    RValue r = Call("variable_global_array_get", {Str("table"), Num(32000)});
    EXPECT_EQ(ValueKind(r), VALUE_UNDEFINED) << "the result stays as prepared";
    EXPECT_NE(LastError().find("Array index >= 32000"), std::string::npos);
    Call("variable_local_array2_set", {Str("hp"), Num(0), Num(32000), Num(1)}, I(0));
    // hp was never set, so an unset slot shows that the refused write did not even create an
    // array.
    EXPECT_EQ(ValueKind(*I(0)->SlotAt(0)), VALUE_UNSET) << "nothing written";
    EXPECT_FALSE(g_error.fatalOccurred);
}

TEST_F(MiscBuiltins, AlarmsOfSelf)
{
    Call("alarm_set", {Num(3), Num(25)}, I(0));
    EXPECT_EQ(I(0)->alarm[3], 25);
    EXPECT_EQ(CallReal("alarm_get", {Num(3)}, I(0)), 25);
    // Reading index 12 gives -1 instead of raising an error.
    EXPECT_EQ(CallReal("alarm_get", {Num(12)}, I(0)), -1);
    Call("alarm_set", {Num(12), Num(5)}, I(0));
}

// Type 0 counts frames per second and type 1 microseconds per frame, converted by dividing a
// million: 50 frames give 20000 microseconds, and 25000 microseconds give 40 frames. Each refused
// call is checked against the speed set before it.
TEST_F(MiscBuiltins, GameSpeedInFramesOrMicroseconds)
{
    Call("game_set_speed", {Num(50), Num(0)});
    EXPECT_EQ(g_GameClock.m_targetFPS, 50);
    EXPECT_EQ(CallReal("game_get_speed", {Num(1)}), 20000);
    EXPECT_EQ(CallReal("game_get_speed", {Num(0)}), 50);
    Call("game_set_speed", {Num(60), Num(2)});
    EXPECT_EQ(g_GameClock.m_targetFPS, 50) << "an unknown type changes nothing";
    Call("game_set_speed", {Num(25000), Num(1)});
    EXPECT_EQ(g_GameClock.m_targetFPS, 40);
    Call("game_set_speed", {Num(-1), Num(0)});
    EXPECT_EQ(g_GameClock.m_targetFPS, 40);
    EXPECT_NE(LastError().find("game_set_speed() - game time can't run backwards"), std::string::npos);
    // A frame time of 0 microseconds gives a speed of 0, so this value must not reach the
    // division.
    Call("game_set_speed", {Num(0), Num(1)});
    EXPECT_EQ(g_GameClock.m_targetFPS, 0);
    EXPECT_EQ(CallReal("game_get_speed", {Num(0)}), 0);
}

TEST_F(MiscBuiltins, DebugMessagesPrintTheValuesText)
{
    Call("show_debug_message", {Num(3)});
    Call("show_debug_message", {Num(2.5)});
    Call("show_debug_message", {Str("a")});
    // Built by hand to get a value of string kind with a null text pointer. It must print as an
    // empty line.
    RValue empty;
    empty.kind = VALUE_STRING;
    empty.flags = 0;
    empty.pString = nullptr;
    Call("show_debug_message", {empty});
    // Each message ends with a line break. A whole number prints without decimals, and 2.5 prints
    // with two.
    EXPECT_EQ(console.text, "3\n2.50\na\n\n");
}

TEST_F(MiscBuiltins, DebugOverlaySwitchesItsBit)
{
    Call("show_debug_overlay", {Num(1)});
    EXPECT_EQ(DebugDisplayFlags, DEBUG_DISPLAY_FRAME_TIMING);
    Call("show_debug_overlay", {Num(0)});
    EXPECT_EQ(DebugDisplayFlags, 0u);
}

TEST_F(MiscBuiltins, ExternalDefineChecksItsArgumentsInOrder)
{
    struct Case {
        std::vector<double> numbers; // convention, result kind, count, kinds...
        const char* report;
    };
    // The cases fail at successive stages: a missing count, a count of 2 followed by only one
    // kind, too many arguments, and a string kind, written as 1, among five arguments. The last
    // two pass these checks and fail when the function itself is defined.
    const Case cases[] = {
        {{0, 0}, "Wrong number of arguments to external_define()"},
        {{0, 0, 2, 0}, "Wrong number of arguments to external_define()"},
        {{0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "DLL functions can have at most 16 arguments"},
        {{0, 0, 5, 0, 0, 1, 0, 0}, "DLL functions with more than 4 arguments cannot have string arguments"},
        {{0, 1, 4, 1, 1, 1, 1}, "Error defining an external function."},
        {{0, 0, 0}, "Error defining an external function."},
    };
    for (const Case& c : cases) {
        // The library and function names come first, followed by the numbers of the case.
        std::vector<RValue> args = {Str("lib.so"), Str("fn")};
        for (double d : c.numbers) args.push_back(Num(d));
        EXPECT_EQ(CallReal("external_define", std::move(args)), -1);
        EXPECT_NE(LastError().find(c.report), std::string::npos) << c.report;
    }
    EXPECT_EQ(CallReal("external_define7", {Str("lib.so"), Str("fn"), Num(1)}), -1);
}

TEST_F(MiscBuiltins, ExternalCallsWithoutADefinitionAnswerNeutrally)
{
    // A negative id or no id at all gives -1, while an id from 0 upwards that has no definition
    // gives 0.
    EXPECT_EQ(CallReal("external_call", {Num(-3)}), -1);
    EXPECT_EQ(CallReal("external_call"), -1);
    EXPECT_EQ(CallReal("external_call", {Num(0), Num(1)}), 0);
    EXPECT_EQ(CallReal("external_call", Nums(std::vector<double>(30, 1.0))), 0) << "more arguments than any definition";
    EXPECT_EQ(CallReal("external_call2", {Num(0), Num(1), Num(2)}), 0);
}

TEST_F(MiscBuiltins, GroupRegistersItsNamesInOrder)
{
    int first = -1, last = -1, date = -1;
    ASSERT_TRUE(Builtin_Find("event_inherited", &first));
    ASSERT_TRUE(Builtin_Find("game_get_speed", &last));
    ASSERT_TRUE(Builtin_Find("date_current_datetime", &date));
    // Offsets are counted from the first name of the group, so names registered before it do not
    // matter, but a name added or removed inside it does.
    EXPECT_EQ(last - first, 101);
    EXPECT_EQ(date - first, 51);
    // Other code obtains the current date through this table entry, so it has to point at the date
    // routine.
    EXPECT_EQ(g_builtinServices.currentDate, Date_CurrentTime);
}

} // namespace MiscTests
