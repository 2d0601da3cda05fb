#include "Platform/Console.h"
#include "Code/Code_Function.h"
#include "Code/Code_Message.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableList.h"
#include "Runner/Runner_Header.h"
#include "Support/Support_DataFile.h"
#include "ValueTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace VariableTests {

// ---------------------------------------------------------------------------
// A room of script objects standing in for instances.

struct FakeInstance {
    KWObjectBase* object;
    int32_t id;
    int32_t objectIndex;
    bool marked = false;
    bool deactivated = false;
};

struct FakeWorld {
    std::vector<FakeInstance> instances;
    std::vector<size_t> room, pendingChange, pendingActivation;
    std::map<int32_t, int32_t> parent;
    std::map<int32_t, std::string> names;

    const FakeInstance* Of(KWObjectBase* o) const
    {
        for (const FakeInstance& i : instances)
            if (i.object == o) return &i;
        return nullptr;
    }
};
FakeWorld* g_world = nullptr;

void ForEach(InstanceWalkList list, int32_t objectIndex, InstanceVisitor visit, void* context)
{
    auto walk = [&](const std::vector<size_t>& indices, bool byObject) {
        for (size_t i : indices) {
            const FakeInstance& f = g_world->instances[i];
            if (byObject && !g_instanceWalks.objectIsA(f.objectIndex, objectIndex)) continue;
            if (!visit(f.object, context)) return;
        }
    };
    switch (list) {
    case InstanceWalkList::Room: walk(g_world->room, false); break;
    case InstanceWalkList::Object: walk(g_world->room, true); break;
    case InstanceWalkList::PendingObjectChange: walk(g_world->pendingChange, false); break;
    case InstanceWalkList::PendingActivation: walk(g_world->pendingActivation, false); break;
    }
}

KWObjectBase* FindById(int32_t id)
{
    for (const FakeInstance& i : g_world->instances)
        if (i.id == id && !i.marked) return i.object;
    return nullptr;
}

bool IsAvailable(KWObjectBase* o)
{
    const FakeInstance* f = g_world->Of(o);
    return f && !f->marked && !f->deactivated;
}

int32_t ObjectIndexOf(KWObjectBase* o) { return g_world->Of(o)->objectIndex; }

bool ObjectIsA(int32_t object, int32_t ancestor)
{
    for (int guard = 0; object >= 0 && guard < 100; ++guard) {
        if (object == ancestor) return true;
        auto p = g_world->parent.find(object);
        object = p == g_world->parent.end() ? -1 : p->second;
    }
    return false;
}

const char* ObjectName(int32_t index)
{
    auto n = g_world->names.find(index);
    return n == g_world->names.end() ? nullptr : n->second.c_str();
}

std::vector<std::string> g_messages;
double builtinValue = 0;

class Variables : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_headless = true;
        Error_Init();
        g_codeMessageBox = [](const char* text) { g_messages.push_back(text); };
        g_messages.clear();
        builtinValue = 0;
        ScriptObjectRegistry_Init();
        g_world = &world;
        g_instanceWalks = {ForEach, FindById, IsAvailable, ObjectIndexOf, ObjectIsA, ObjectName};
        g_NewCodeFormat = true;
    }
    void TearDown() override
    {
        for (FakeInstance& i : world.instances) KWObjectBase_Free(i.object);
        if (g_globalObject) KWObjectBase_Free(g_globalObject);
        g_globalObject = nullptr;
        g_instanceWalks = {};
        g_world = nullptr;
        g_codeMessageBox = nullptr;
        g_ScriptObjectsOn = false;
        g_NewCodeFormat = false;
        BuiltinVariable_FreeAll();
        Variable_Shutdown();
        KWObjectBase_PurgeFreeList();
        ScriptObjectRegistry_Release();
        Error_Shutdown();
    }

    // An instance with two dense slots; listed in the room unless said otherwise.
    size_t Add(int32_t id, int32_t objectIndex, bool inRoom = true)
    {
        world.instances.push_back({KWObjectBase_Alloc(2, VALUE_UNDEFINED, true), id, objectIndex});
        const size_t index = world.instances.size() - 1;
        if (inRoom) world.room.push_back(index);
        return index;
    }
    RValue& SlotOf(size_t instance, int32_t slot) { return *world.instances[instance].object->GetSlot(slot); }
    static std::string LastError() { return g_error.last; }

    FakeWorld world;
};

bool GetBuiltin(KWObjectBase*, int32_t, RValue* out)
{
    ValueSetReal(*out, builtinValue);
    return true;
}
bool SetBuiltin(KWObjectBase*, int32_t, RValue* value)
{
    builtinValue = ValueToReal(*value);
    return true;
}

// ---------------------------------------------------------------------------
// Names and the registry

TEST_F(Variables, IdOfNameGivesTheRegistryIndexOrAStableDynamicId)
{
    BuiltinVariable_Register("x", GetBuiltin, SetBuiltin);
    BuiltinVariable_Register("image_speed", GetBuiltin, nullptr);
    EXPECT_EQ(Variable_IdOfName("image_speed"), 1);
    const int32_t hp = Variable_IdOfName("hp");
    EXPECT_EQ(hp, VARIABLE_ID_SLOT_BASE);
    EXPECT_EQ(Variable_IdOfName("score"), VARIABLE_ID_SLOT_BASE + 1);
    EXPECT_EQ(Variable_IdOfName("hp"), hp);
    EXPECT_EQ(Variable_FindName("hp"), hp);
    EXPECT_EQ(Variable_FindName("missing"), -1);
    EXPECT_EQ(BuiltinVariable_Find("X"), -1); // exact case
}

TEST_F(Variables, The501stBuiltinVariableIsRefusedWithTheMessage)
{
    for (int i = 0; i < BUILTIN_VARIABLE_MAX; ++i) BuiltinVariable_Register(("v" + std::to_string(i)).c_str(), GetBuiltin, nullptr);
    EXPECT_TRUE(g_messages.empty());
    BuiltinVariable_Register("one_too_many", GetBuiltin, nullptr);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "INTERNAL ERROR: Adding too many variables");
    EXPECT_EQ(BuiltinVariable_Count(), BUILTIN_VARIABLE_MAX);
    EXPECT_EQ(BuiltinVariable_Find("one_too_many"), -1);
    EXPECT_STREQ(BuiltinVariable_Name(BUILTIN_VARIABLE_MAX), "<unknown built-in variable>");
}

TEST_F(Variables, NamesByScopeFollowTheLayoutAndNeverReadPastATable)
{
    Variable_InitNameTables(2, 3);
    EXPECT_EQ(Variable_SetName("g0", SCOPE_GLOBAL, 0), VARIABLE_ID_SLOT_BASE);
    EXPECT_EQ(Variable_SetName("i2", SCOPE_SELF, 2), VARIABLE_ID_SLOT_BASE + 2);
    // A slot past a table's size is refused, not written.
    EXPECT_EQ(Variable_SetName("g9", SCOPE_GLOBAL, 9), -1);
    EXPECT_EQ(Variable_SetName("i3", SCOPE_SELF, 3), -1);
    EXPECT_EQ(Variable_SetName("i2", SCOPE_BUILTIN, 0), -1);
    EXPECT_EQ(Variable_SetName("loc", SCOPE_LOCAL, 4), VARIABLE_ID_SLOT_BASE + 4);
    EXPECT_EQ(Variable_FindGlobalName("g0"), 0);
    EXPECT_EQ(Variable_FindInstanceName("i2"), 2);
    EXPECT_EQ(Variable_FindInstanceName("g0"), -1);

    struct Case {
        int32_t scope, id;
        const char* name;
    } cases[] = {
        {SCOPE_GLOBAL, VARIABLE_ID_SLOT_BASE, "g0"},
        {SCOPE_GLOBAL, VARIABLE_ID_SLOT_BASE + 1, "<unknown variable>"}, // empty entry
        {SCOPE_GLOBAL, VARIABLE_ID_SLOT_BASE + 50, "<unknown variable>"}, // past the table
        {SCOPE_SELF, VARIABLE_ID_SLOT_BASE + 2, "i2"},
        {SCOPE_JS_CHAIN, VARIABLE_ID_SLOT_BASE + 2, "i2"},
        {100123, VARIABLE_ID_SLOT_BASE + 2, "i2"},
        {SCOPE_LOCAL, VARIABLE_ID_SLOT_BASE, "<unknown variable>"}, // no local table
        {SCOPE_OTHER, VARIABLE_ID_SLOT_BASE + 2, "<unknown variable>"},
        {SCOPE_SELF, 99999, "<unknown variable>"},
    };
    for (const Case& c : cases) EXPECT_STREQ(Variable_NameByScope("unit", c.scope, c.id), c.name) << c.scope << " " << c.id;

    g_NewCodeFormat = false; // older layout: the dynamic names
    Variable_FindOrAddName("dyn");
    EXPECT_STREQ(Variable_NameByScope("unit", SCOPE_GLOBAL, VARIABLE_ID_SLOT_BASE), "dyn");
    EXPECT_STREQ(Variable_NameOfId("unit", SCOPE_SELF, 3), "<unknown built-in variable>");
}

const char* LocalNameText(uint32_t offset)
{
    return DataFile_Text(offset, "local-name table");
}

TEST_F(Variables, LocalNamesAreReadPerCodeUnitAndDamageStopsTheReading)
{
    // File: "FORM", size, then texts, then the table.
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    auto text = [&](const char* s) {
        const uint32_t at = static_cast<uint32_t>(file.size());
        file.insert(file.end(), s, s + std::strlen(s) + 1);
        return at;
    };
    const uint32_t unit = text("lwl_Script_a"), a = text("first"), b = text("second");
    std::vector<uint32_t> words = {1, 2, unit, 1, b, 0, a};
    const size_t tableAt = file.size();
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(w >> (8 * i)));
    DataFile_SetBlock(file.data(), static_cast<uint32_t>(file.size()));

    Variable_LoadLocalNames(file.data() + tableAt, static_cast<uint32_t>(words.size() * 4), LocalNameText);
    EXPECT_STREQ(Variable_NameByScope("lwl_Script_a", SCOPE_LOCAL, VARIABLE_ID_SLOT_BASE), "first");
    EXPECT_STREQ(Variable_NameByScope("lwl_Script_a", SCOPE_JS_LOCAL, VARIABLE_ID_SLOT_BASE + 1), "second");
    EXPECT_STREQ(Variable_NameByScope("lwl_Script_a", SCOPE_LOCAL, VARIABLE_ID_SLOT_BASE + 2), "<unknown variable>");
    EXPECT_STREQ(Variable_NameByScope("lwl_Script_b", SCOPE_LOCAL, VARIABLE_ID_SLOT_BASE), "<unknown variable>");
    // A name looked up at run time as a local finds the slot its code unit declared.
    EXPECT_EQ(Variable_IdOfNameInScope("second", SCOPE_LOCAL, "lwl_Script_a"), VARIABLE_ID_SLOT_BASE + 1);
    const int32_t elsewhere = Variable_IdOfNameInScope("second", SCOPE_LOCAL, "lwl_Script_b");
    EXPECT_EQ(elsewhere, Variable_FindName("second")) << "another code unit's local is a run-time name there";

    // A local count larger than the table holds is not read.
    const uint32_t hugeCount = 1000000;
    std::memcpy(file.data() + tableAt + 4, &hugeCount, sizeof hugeCount);
    Variable_LoadLocalNames(file.data() + tableAt, static_cast<uint32_t>(words.size() * 4), LocalNameText);
    EXPECT_STREQ(Variable_NameByScope("lwl_Script_a", SCOPE_LOCAL, VARIABLE_ID_SLOT_BASE), "<unknown variable>");
    DataFile_SetBlock(nullptr, 0);
    DataFile_ClearDamage();
}

// Globals declared gc, gb, ga, x (also a built-in variable's name) at slots
// 3, 1, 2, 0; instance variables hp and n at 1 and 0.
void DeclareGameVariables()
{
    Variable_InitNameTables(4, 2);
    for (auto [name, slot] : {std::pair{"gc", 3}, {"gb", 1}, {"ga", 2}, {"x", 0}})
        Variable_SetName(name, SCOPE_GLOBAL, slot);
    Variable_SetName("hp", SCOPE_SELF, 1);
    Variable_SetName("n", SCOPE_SELF, 0);
}

TEST_F(Variables, NamesResolvedAtRunTimeFindTheDeclaredSlotsAndNeverMeetThem)
{
    BuiltinVariable_Register("x", GetBuiltin, SetBuiltin);
    DeclareGameVariables();
    constexpr int32_t B = VARIABLE_ID_SLOT_BASE;
    const struct {
        const char* name;
        int32_t scope;
        int32_t id;
    } kCases[] = {
        {"ga", SCOPE_GLOBAL, B + 2},
        {"gb", SCOPE_GLOBAL, B + 1},
        {"x", SCOPE_GLOBAL, B + 0}, // the game's global, which the global object holds
        {"x", SCOPE_SELF, 0},       // the built-in variable
        {"hp", SCOPE_SELF, B + 1},
        {"n", SCOPE_OTHER, B + 0},
        {"n", 100005, B + 0},
        // Names not declared for the scope are numbered past the larger table (4).
        {"zz", SCOPE_GLOBAL, B + 4},
        {"zz", SCOPE_SELF, B + 4},
        {"hp", SCOPE_GLOBAL, B + 5},
        {"ga", SCOPE_SELF, B + 6},
    };
    for (const auto& c : kCases) EXPECT_EQ(Variable_IdOfNameInScope(c.name, c.scope), c.id) << c.name << " " << c.scope;
    EXPECT_EQ(Variable_FindName("hp"), B + 5);
    EXPECT_EQ(Variable_IdOfName("zz"), B + 4);
    EXPECT_STREQ(Variable_DynamicNameOf(B + 6), "ga");
    EXPECT_EQ(Variable_DynamicNameOf(B + 2), nullptr) << "a declared slot is no run-time name";
    EXPECT_EQ(Variable_NamedSlotCount(), 7);

    // Older files keep every name in the one table, numbered from 0.
    g_NewCodeFormat = false;
    EXPECT_EQ(Variable_FindName("zz"), B + 0);
    EXPECT_EQ(Variable_NamedSlotCount(), 3);
}

TEST_F(Variables, TheGlobalObjectsNamesAreTheInstanceNamesWhileScriptObjectsAreOn)
{
    DeclareGameVariables();
    g_globalObject = KWObjectBase_Alloc(4, VALUE_UNSET, false);
    KWObjectBase* other = KWObjectBase_Alloc(2, VALUE_UNSET, false);
    EXPECT_EQ(Variable_FindNameForObject(g_globalObject, "ga"), 2);
    EXPECT_EQ(Variable_FindNameForObject(g_globalObject, "n"), -1);
    EXPECT_EQ(Variable_FindNameForObject(other, "n"), 0);
    EXPECT_EQ(Variable_FindNameForObject(other, "ga"), -1);
    g_ScriptObjectsOn = true;
    EXPECT_EQ(Variable_FindNameForObject(g_globalObject, "n"), 0);
    EXPECT_EQ(Variable_FindNameForObject(g_globalObject, "ga"), -1);
    EXPECT_EQ(Variable_IdOfNameInScope("hp", SCOPE_GLOBAL), VARIABLE_ID_SLOT_BASE + 1);
    KWObjectBase_Free(other);
}

// ---------------------------------------------------------------------------
// Access by id

TEST_F(Variables, BuiltinIdsGoThroughGetterAndSetter)
{
    BuiltinVariable_Register("counter", GetBuiltin, SetBuiltin);
    BuiltinVariable_Register("fixed", GetBuiltin, nullptr);
    Value v = Real(12);
    EXPECT_TRUE(Variable_SetByIndex(nullptr, 0, ARRAY_INDEX_NONE, &v.v));
    Value out;
    EXPECT_TRUE(Variable_GetByIndex(nullptr, 1, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out->val, 12.0);
    Value other = Real(99);
    EXPECT_FALSE(Variable_SetByIndex(nullptr, 1, ARRAY_INDEX_NONE, &other.v)); // no setter
    EXPECT_EQ(builtinValue, 12.0);
    EXPECT_EQ(LastError(), ""); // refusing an unsettable variable is no error
}

TEST_F(Variables, IdsThatNameNoVariableAreRefusedWithAnError)
{
    BuiltinVariable_Register("only", GetBuiltin, SetBuiltin);
    const size_t inst = Add(100001, 0);
    KWObjectBase* o = world.instances[inst].object;
    Value out = Real(5);
    Value v = Real(1);
    for (int32_t id : {1, 499, 500, 9999, -1, 10000, 99999, VARIABLE_ID_SLOT_BASE + 2}) {
        g_error.last.clear();
        EXPECT_FALSE(Variable_GetByIndex(o, id, ARRAY_INDEX_NONE, &out.v)) << id;
        EXPECT_NE(LastError().find("variable index " + std::to_string(id) + " is out of range"), std::string::npos) << id;
        g_error.last.clear();
        EXPECT_FALSE(Variable_SetByIndex(o, id, ARRAY_INDEX_NONE, &v.v)) << id;
        EXPECT_NE(LastError(), "") << id;
    }
    EXPECT_EQ(out->val, 5.0);
    EXPECT_EQ(builtinValue, 0.0);
}

TEST_F(Variables, SlotIdsReadAndWriteElementsOfTheObject)
{
    const size_t inst = Add(100001, 0);
    KWObjectBase* o = world.instances[inst].object;
    Value v = Real(4);
    EXPECT_TRUE(Variable_SetByIndex(o, VARIABLE_ID_SLOT_BASE + 1, 2, &v.v));
    Value out;
    EXPECT_TRUE(Variable_GetByIndex(o, VARIABLE_ID_SLOT_BASE + 1, 2, &out.v));
    EXPECT_EQ(out->val, 4.0);
    EXPECT_EQ(ValueKind(SlotOf(inst, 1)), VALUE_ARRAY);
}

TEST_F(Variables, AnObjectWithoutSlotArrayKeepsVariablesInItsList)
{
    g_ScriptObjectsOn = true;
    KWObjectBase* o = KWObjectBase_Alloc(0, VALUE_UNSET, false);
    Value v = Real(8);
    EXPECT_TRUE(Variable_SetByIndex(o, VARIABLE_ID_SLOT_BASE + 70, ARRAY_INDEX_NONE, &v.v));
    EXPECT_TRUE(o->m_properties->Exists(VARIABLE_ID_SLOT_BASE + 70));
    Value out;
    EXPECT_TRUE(Variable_GetByIndex(o, VARIABLE_ID_SLOT_BASE + 70, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out->val, 8.0);
    KWObjectBase_Free(o);
}

TEST_F(Variables, GlobalFlagsAreZeroAndReadOutsideTheTableAsZero)
{
    EXPECT_EQ(Variable_GlobalFlag(VARIABLE_ID_SLOT_BASE), 0);
    Variable_InitGlobalFlags();
    EXPECT_EQ(Variable_GlobalFlag(VARIABLE_ID_SLOT_BASE + 9999), 0);
    EXPECT_EQ(Variable_GlobalFlag(VARIABLE_ID_SLOT_BASE + 10000), 0);
    EXPECT_EQ(Variable_GlobalFlag(5), 0);
}

// ---------------------------------------------------------------------------
// Targets

TEST_F(Variables, AnObjectWhoseOnlyInstanceIsDeactivatedHasNothingToRead)
{
    const size_t inst = Add(100001, 5);
    world.instances[inst].deactivated = true;
    ValueSetReal(SlotOf(inst, 0), 3);
    Value out = Real(-1);
    EXPECT_FALSE(Variable_GetByTarget(5, VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(ArrayIndexError.noInstanceFlag, 1);
    ArrayIndexError.noInstanceFlag = 0;
    EXPECT_FALSE(Variable_GetFromTarget(5, 0, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(ArrayIndexError.noInstanceFlag, 0);
    EXPECT_EQ(out->val, -1.0);
    // By id a deactivated instance is still found; a marked one is not.
    EXPECT_TRUE(Variable_GetByTarget(100001, VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out->val, 3.0);
    world.instances[inst].marked = true;
    EXPECT_FALSE(Variable_GetFromTarget(100001, 0, ARRAY_INDEX_NONE, &out.v));
}

TEST_F(Variables, ReadsTakeTheFirstAvailableInstanceOfTheTarget)
{
    const size_t a = Add(100001, 2), b = Add(100002, 2), c = Add(100003, 3);
    world.instances[a].marked = true;
    ValueSetReal(SlotOf(b, 1), 20);
    ValueSetReal(SlotOf(c, 1), 30);
    world.parent[3] = 2; // object 3 descends from 2
    Value out;
    for (int32_t target : {int32_t(SCOPE_ALL), int32_t(2)}) {
        EXPECT_TRUE(Variable_GetByTarget(target, VARIABLE_ID_SLOT_BASE + 1, ARRAY_INDEX_NONE, &out.v));
        EXPECT_EQ(out->val, 20.0);
        EXPECT_TRUE(Variable_GetFromTarget(target, 1, ARRAY_INDEX_NONE, &out.v));
        EXPECT_EQ(out->val, 20.0);
    }
    EXPECT_TRUE(Variable_GetFromTarget(3, 1, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out->val, 30.0);
    EXPECT_FALSE(Variable_GetByTarget(SCOPE_NOONE, VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(ArrayIndexError.noInstanceFlag, 1);
}

TEST_F(Variables, PendingListsMatchAncestorsForTheInterpreterAndOwnObjectsForCompiledCode)
{
    world.parent[7] = 6;
    const size_t changed = Add(100001, 7, false); // its change of object is pending
    world.pendingChange.push_back(changed);
    ValueSetReal(SlotOf(changed, 0), 70);
    Value out;
    EXPECT_TRUE(Variable_GetByTarget(6, VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out->val, 70.0);
    EXPECT_FALSE(Variable_GetFromTarget(6, 0, ARRAY_INDEX_NONE, &out.v));
    EXPECT_TRUE(Variable_GetFromTarget(7, 0, ARRAY_INDEX_NONE, &out.v));

    const size_t activated = Add(100002, 7, false);
    world.pendingActivation.push_back(activated);
    ValueSetReal(SlotOf(activated, 1), 71);
    EXPECT_TRUE(Variable_GetByTarget(6, VARIABLE_ID_SLOT_BASE + 1, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out->val, 0.0); // the object-change list comes first
}

TEST_F(Variables, CompiledWritesReachTheObjectListAndThePendingChangeListOnly)
{
    const size_t a = Add(100001, 4), b = Add(100002, 4), off = Add(100003, 4);
    world.instances[off].deactivated = true;
    const size_t changed = Add(100004, 4, false);
    world.pendingChange.push_back(changed);
    const size_t activating = Add(100005, 4, false);
    world.pendingActivation.push_back(activating);
    Value v = Real(9);
    Variable_SetOnTarget(4, 0, ARRAY_INDEX_NONE, &v.v);
    for (size_t i : {a, b, changed}) EXPECT_EQ(SlotOf(i, 0).val, 9.0) << i;
    for (size_t i : {off, activating}) EXPECT_EQ(ValueKind(SlotOf(i, 0)), VALUE_UNDEFINED) << i;

    Value w = Real(5);
    EXPECT_TRUE(Variable_SetByTarget(4, VARIABLE_ID_SLOT_BASE + 1, ARRAY_INDEX_NONE, &w.v));
    for (size_t i : {a, b, changed, activating}) EXPECT_EQ(SlotOf(i, 1).val, 5.0) << i;
    EXPECT_EQ(ValueKind(SlotOf(off, 1)), VALUE_UNDEFINED);
}

TEST_F(Variables, WritesThatFindNoInstanceRaiseOnTheInterpreterPathOnly)
{
    world.names[3] = "obj_three";
    CatchErrors caught;
    Value v = Real(1);
    struct Case {
        int32_t target;
        const char* message;
    } cases[] = {
        {SCOPE_ALL, "Unable to find any instance for object index '-3'"},
        {3, "Unable to find any instance for object index '3' name 'obj_three'"},
        {8, "Unable to find any instance for object index '8' name '<undefined>'"},
        {100050, "Unable to find any instance for object index '100050'"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Variable_SetByTarget(c.target, VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &v.v));
        EXPECT_EQ(caught.Take(), c.message);
        Variable_SetOnTarget(c.target, 0, ARRAY_INDEX_NONE, &v.v);
        EXPECT_EQ(caught.Take(), "");
    }
    EXPECT_FALSE(Variable_SetByTarget(SCOPE_OTHER, VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &v.v));
    EXPECT_EQ(caught.Take(), "");
}

TEST_F(Variables, TargetObjectNames)
{
    world.names[1] = "obj_one";
    const size_t a = Add(100001, 1);
    EXPECT_STREQ(Variable_TargetObjectName(SCOPE_ALL), "obj_one");
    EXPECT_STREQ(Variable_TargetObjectName(1), "obj_one");
    EXPECT_STREQ(Variable_TargetObjectName(2), "<unknown_object>");
    EXPECT_STREQ(Variable_TargetObjectName(100001), "obj_one");
    world.instances[a].marked = true;
    EXPECT_STREQ(Variable_TargetObjectName(100001), "<unknown_object>");
    ArrayIndexError.noInstanceFlag = 0;
    EXPECT_STREQ(Variable_TargetObjectName(SCOPE_ALL), "<unknown_object>");
    EXPECT_EQ(ArrayIndexError.noInstanceFlag, 1);
}

// ---------------------------------------------------------------------------
// Global object and scope chain

TEST_F(Variables, GlobalSlotsKeepTheirFlagsAndNewOnesGetSeven)
{
    g_globalObject = KWObjectBase_Alloc(3, VALUE_UNSET, true);
    Value v = Real(2);
    Variable_SetGlobal(VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &v.v);
    EXPECT_EQ(g_globalObject->GetSlot(0)->flags, 7u);
    g_globalObject->GetSlot(0)->flags = 1;
    Value w = Real(3);
    Variable_SetGlobal(VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &w.v);
    EXPECT_EQ(g_globalObject->GetSlot(0)->flags, 1u);
    Value out;
    EXPECT_TRUE(Variable_GetGlobal(VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out->val, 3.0);
    // Past the dense slots: refused, nothing written.
    Variable_SetGlobal(VARIABLE_ID_SLOT_BASE + 3, ARRAY_INDEX_NONE, &w.v);
    EXPECT_FALSE(Variable_GetGlobal(VARIABLE_ID_SLOT_BASE + 3, ARRAY_INDEX_NONE, &out.v));
}

void NamedRoutine(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST_F(Variables, AnUnsetGlobalFallsBackToItsNamedPropertyOrABuiltinRoutine)
{
    g_ScriptObjectsOn = true;
    Variable_InitNameTables(3, 0);
    Variable_SetName("answer", SCOPE_GLOBAL, 0);
    Variable_SetName("named_routine", SCOPE_GLOBAL, 1);
    Variable_SetName("nothing", SCOPE_GLOBAL, 2);
    g_globalObject = KWObjectBase_Alloc(3, VALUE_UNSET, true);
    VariableListNode* node = VariableListNode_AllocByName("answer");
    ValueMakeReal(node->value, 42);
    g_globalObject->m_properties->Insert(node);
    Builtin_Register("named_routine", NamedRoutine, 0, false);

    Value out;
    EXPECT_TRUE(Variable_GetGlobal(VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out->val, 42.0);
    EXPECT_TRUE(Variable_GetGlobal(VARIABLE_ID_SLOT_BASE + 1, ARRAY_INDEX_NONE, &out.v));
    ASSERT_EQ(ValueKind(out.v), VALUE_OBJECT);
    VariableListNode* call = out->pObj->m_properties->FindByName("[[Call_Cpp]]");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->value.ptr, reinterpret_cast<void*>(NamedRoutine));
    KWObjectBase_Free(out->pObj);
    EXPECT_FALSE(Variable_GetGlobal(VARIABLE_ID_SLOT_BASE + 2, ARRAY_INDEX_NONE, &out.v));
    Builtin_FreeAll();
}

TEST_F(Variables, TheScopeChainReadsWritesAndDeletesAtItsFirstHolder)
{
    g_ScriptObjectsOn = true;
    Variable_InitNameTables(0, 2);
    Variable_SetName("a", SCOPE_SELF, 0);
    Variable_SetName("b", SCOPE_SELF, 1);
    g_globalObject = KWObjectBase_Alloc(2, VALUE_UNSET, true);
    KWObjectBase* env = KWObjectBase_Alloc(0, VALUE_UNSET, false); // keeps names in its list
    g_globalObject->m_scopeNext = env;
    env->AddProperty("b", 5.0, VALUE_FLAG_WRITABLE);

    Value out;
    EXPECT_TRUE(Variable_GetInChain(VARIABLE_ID_SLOT_BASE + 1, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out->val, 5.0);
    Value v = Real(6);
    Variable_SetInChain(VARIABLE_ID_SLOT_BASE + 1, ARRAY_INDEX_NONE, &v.v); // the holder is env
    EXPECT_EQ(env->m_properties->FindByName("b")->value.val, 6.0);
    EXPECT_EQ(ValueKind(*g_globalObject->GetSlot(1)), VALUE_UNSET);
    EXPECT_FALSE(Variable_DeleteInChain(VARIABLE_ID_SLOT_BASE + 1, ARRAY_INDEX_NONE)); // not configurable

    // Nobody holds "a": the head takes it, configurable.
    EXPECT_FALSE(Variable_GetInChain(VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &out.v));
    Variable_SetInChain(VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE, &v.v);
    EXPECT_EQ(g_globalObject->GetSlot(0)->val, 6.0);
    EXPECT_EQ(g_globalObject->GetSlot(0)->flags, 7u);
    EXPECT_TRUE(Variable_DeleteInChain(VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE));
    EXPECT_EQ(ValueKind(*g_globalObject->GetSlot(0)), VALUE_UNSET);
    EXPECT_TRUE(Variable_DeleteInChain(VARIABLE_ID_SLOT_BASE, ARRAY_INDEX_NONE)); // nobody holds it
    g_globalObject->m_scopeNext = nullptr;
    KWObjectBase_Free(env);
}

} // namespace VariableTests
