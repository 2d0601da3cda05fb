/*
 * Exercises the script object layer through its whole life cycle: allocation with a registry
 * position, dense and sparse slots, property lists, marking, and freeing into a pool or back to
 * memory. KWObjectBase_Alloc and KWObjectBase_Free are the usual way in and out, and the tests
 * watch their effects in the global registry, the free list and the value cell pool. Because that
 * state is shared, each test frees the objects it makes, and the fixture sets up and clears the
 * rest around it.
 */
#include "ValueTest.h"

#include "Code/Code_Object.h"
#include "Code/Code_SlotMap.h"
#include "Code/Code_VariableList.h"
#include "Runner/Runner_Header.h"

#include <gtest/gtest.h>

namespace ObjectTests {

class ObjectBase : public ::testing::Test {
protected:
    void SetUp() override { ScriptObjectRegistry_Init(); }
    void TearDown() override
    {
        ScriptObjectRegistry_Release();
        // Shells pooled by one test would otherwise be handed out in the next, where the tests
        // count the free list from zero.
        KWObjectBase_PurgeFreeList();
        // Some tests switch this global on, and it decides whether a new object starts with a
        // property list, so it goes back to off here.
        g_ScriptObjectsOn = false;
    }
};

#ifdef LW_CHECKED_BUILD
constexpr bool kCheckedBuild = true;
#else
constexpr bool kCheckedBuild = false;
#endif

// The checked build hands no freed object out again (its memory goes back,
// so that the sanitizer reports a later read); the registry position is
// taken again either way.
TEST_F(ObjectBase, AFreedPlainObjectIsHandedOutAgainWithItsRegistryPosition)
{
    KWObjectBase* a = KWObjectBase_Alloc(4, VALUE_UNDEFINED, false);
    KWObjectBase* b = KWObjectBase_Alloc(4, VALUE_UNDEFINED, false);
    // Read before the free, since in the checked build the object's memory is gone afterwards.
    const int32_t aIndex = a->m_registryIndex;
    EXPECT_EQ(g_scriptObjectRegistry.count, 2);
    KWObjectBase_Free(a);
    EXPECT_EQ(g_scriptObjectRegistry.entries[aIndex], nullptr);
    EXPECT_EQ(KWObjectBase_FreeListCount(), kCheckedBuild ? 0 : 1);
    KWObjectBase* c = KWObjectBase_Alloc(4, VALUE_UNDEFINED, false);
    if (!kCheckedBuild) {
        EXPECT_EQ(c, a);
    }
    // b still holds its own position, so the only hole is the one a left, and c must fill it in
    // both builds.
    EXPECT_EQ(c->m_registryIndex, aIndex);
    EXPECT_EQ(g_scriptObjectRegistry.entries[aIndex], c);
    KWObjectBase_Free(b);
    KWObjectBase_Free(c);
}

TEST_F(ObjectBase, InstancesAndAccessorPairsAreDeletedNotPooled)
{
    for (int32_t kind : {OBJECT_KIND_INSTANCE, OBJECT_KIND_ACCESSOR}) {
        KWObjectBase* o = KWObjectBase_Alloc(2, VALUE_UNDEFINED, false);
        // The kind is changed after a plain allocation, so it is the kind found at the time of the
        // free that keeps the object out of the pool.
        o->m_objectKind = kind;
        KWObjectBase_Free(o); // ASan flags any use of the deleted record
        EXPECT_EQ(KWObjectBase_FreeListCount(), 0);
        EXPECT_EQ(g_scriptObjectRegistry.count, 0);
    }
}

TEST_F(ObjectBase, ReleaseResetsDenseSlotsAndDropsTheirStrings)
{
    KWObjectBase* o = KWObjectBase_Alloc(3, VALUE_UNSET, true);
    ASSERT_TRUE(o->HasDenseSlots());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ValueKind(*o->GetSlot(i)), VALUE_UNSET);
    Value text = Str("kept elsewhere");
    ValueAssign(*o->GetSlot(1), text.v);
    // One reference belongs to text and one to the slot; the free must drop just the slot's,
    // leaving 1.
    EXPECT_EQ(text->pString->refCount, 2);
    KWObjectBase_Free(o);
    EXPECT_EQ(text->pString->refCount, 1);
    if (kCheckedBuild) return; // no pool to look into
    // Reading a freed object works here only because the pooled shell keeps its slot array. The
    // slots were allocated as unset but rest as undefined, so the next allocation has to write its
    // own kind into them.
    EXPECT_EQ(ValueKind(o->m_slots[1]), VALUE_UNDEFINED);

    // Reused with the unset kind: every slot takes it again.
    KWObjectBase* again = KWObjectBase_Alloc(3, VALUE_UNSET, true);
    ASSERT_EQ(again, o);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ValueKind(*again->GetSlot(i)), VALUE_UNSET);
    KWObjectBase_Free(again);
}

TEST_F(ObjectBase, ALargerCountGrowsAPooledShellAndKeepsItsFirstSlots)
{
    if (kCheckedBuild) GTEST_SKIP() << "the checked build pools no object";
    KWObjectBase* o = KWObjectBase_Alloc(2, VALUE_UNDEFINED, true);
    KWObjectBase_Free(o);
    // The shell comes back with room for 2 slots and must grow to 40. All 40, the first two
    // included, must then hold the newly asked kind with a zero payload.
    KWObjectBase* bigger = KWObjectBase_Alloc(40, VALUE_REAL, true);
    ASSERT_EQ(bigger, o);
    EXPECT_EQ(bigger->m_slotCapacity, 40u);
    EXPECT_EQ(bigger->m_slotCount, 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(ValueKind(*bigger->GetSlot(i)), VALUE_REAL);
        EXPECT_EQ(bigger->GetSlot(i)->val, 0.0);
    }
    KWObjectBase_Free(bigger);
}

TEST_F(ObjectBase, AShellKeptDenseCoversEveryExposedSlotEvenWhenDenseIsNotAsked)
{
    if (kCheckedBuild) GTEST_SKIP() << "the checked build pools no object";
    KWObjectBase* o = KWObjectBase_Alloc(2, VALUE_UNDEFINED, true);
    KWObjectBase_Free(o);
    // The last argument asks for no dense slots, but the shell still has its array of 2 from the
    // first use. Since it goes on answering as dense, the array must be grown to 64, or index 63
    // would lie outside it.
    KWObjectBase* again = KWObjectBase_Alloc(64, VALUE_UNDEFINED, false);
    ASSERT_EQ(again, o);
    ASSERT_TRUE(again->HasDenseSlots());
    ValueSetReal(*again->GetSlot(63), 5.0); // inside the grown array (ASan checks)
    EXPECT_EQ(again->GetSlot(63)->val, 5.0);
    KWObjectBase_Free(again);
}

TEST_F(ObjectBase, ASparseSlotIsCreatedOnceWithTheDefaultKind)
{
    KWObjectBase* o = KWObjectBase_Alloc(10, VALUE_UNSET, false);
    EXPECT_EQ(o->SparseMap(), nullptr);
    const int32_t inUse = g_valueCellPool.cellsInUse;
    // Index 100 lies past the slot count of 10; the sparse path accepts it, making the map and one
    // cell on this first access.
    RValue* cell = o->SlotAt(100);
    ASSERT_NE(o->SparseMap(), nullptr);
    EXPECT_EQ(o->SparseMap()->count, 1);
    EXPECT_EQ(ValueKind(*cell), VALUE_UNSET);
    // A second access must return the same cell rather than take another from the pool, so the
    // count stays 1 and the pool grows by one in all.
    EXPECT_EQ(o->SlotAt(100), cell);
    EXPECT_EQ(o->SparseMap()->count, 1);
    EXPECT_EQ(g_valueCellPool.cellsInUse, inUse + 1);
    KWObjectBase_Free(o);
    EXPECT_EQ(g_valueCellPool.cellsInUse, inUse);
    if (!kCheckedBuild) {
        EXPECT_EQ(o->SparseMap(), nullptr); // the pooled shell
    }
}

TEST_F(ObjectBase, TheEighthSparseKeyDoublesTheMapAndEveryKeyStaysFound)
{
    KWObjectBase* o = KWObjectBase_Alloc(0, VALUE_REAL, false);
    RValue* cells[64];
    // Seven keys, 0 to 222 in steps of 37, leave the capacity at 8 although the count has passed
    // the threshold of 6; the next insertion is the one that doubles it to 16.
    for (int k = 0; k < 7; ++k) cells[k] = o->SlotAt(k * 37);
    EXPECT_EQ(o->SparseMap()->capacity, 8);
    EXPECT_EQ(o->SparseMap()->threshold, 6);
    cells[7] = o->SlotAt(7 * 37);
    EXPECT_EQ(o->SparseMap()->capacity, 16);
    EXPECT_EQ(o->SparseMap()->count, 8);
    for (int k = 8; k < 64; ++k) cells[k] = o->SlotAt(k * 37);
    // The addresses were taken before later growth, so growing may move the map's entries but
    // never the cells they point to.
    for (int k = 0; k < 64; ++k) EXPECT_EQ(o->SparseMap()->Find(k * 37), cells[k]) << k;
    EXPECT_EQ(o->SparseMap()->Find(5), nullptr);
    KWObjectBase_Free(o);
}

TEST_F(ObjectBase, SparseLookupsMissAbsentKeysAmongCollidingOnes)
{
    SparseSlotMap map;
    RValue cells[5];
    // Keys 0, 8 and 16 share home position 1; 1 lands behind them.
    for (int k : {0, 8, 16, 1}) map.Insert(k, &cells[k % 5]);
    EXPECT_EQ(map.Find(0), &cells[0]);
    EXPECT_EQ(map.Find(8), &cells[3]);
    EXPECT_EQ(map.Find(16), &cells[1]);
    EXPECT_EQ(map.Find(1), &cells[1]);
    // 24 continues the row of multiples of 8 and 2 follows 1, so both searches must end without a
    // match despite the occupied positions.
    EXPECT_EQ(map.Find(24), nullptr);
    EXPECT_EQ(map.Find(2), nullptr);
}

TEST_F(ObjectBase, TheRegistryGrowsByHalfAndReusesAFreedPosition)
{
    std::vector<KWObjectBase*> objects;
    // One object more than the starting capacity forces a single growth by half; positions handed
    // out before it must stay valid, which the loop over m_registryIndex checks.
    for (int i = 0; i < SCRIPT_OBJECT_REGISTRY_START + 1; ++i) objects.push_back(KWObjectBase_Alloc(0, VALUE_UNDEFINED, false));
    EXPECT_EQ(g_scriptObjectRegistry.capacity, SCRIPT_OBJECT_REGISTRY_START * 3 / 2);
    for (int i = 0; i < SCRIPT_OBJECT_REGISTRY_START + 1; ++i) EXPECT_EQ(objects[i]->m_registryIndex, i);
    const int32_t freed = objects[50]->m_registryIndex;
    KWObjectBase_Free(objects[50]);
    objects[50] = new KWObjectBase(0, VALUE_UNDEFINED); // a fresh object, not the pooled shell
    // An object made with new is not registered by its constructor, so the position is added by
    // hand; KWObjectBase_Free relies on it to clear the entry at the end.
    objects[50]->m_registryIndex = ScriptObjectRegistry_Add(objects[50]);
    EXPECT_EQ(objects[50]->m_registryIndex, freed);
    for (KWObjectBase* o : objects) KWObjectBase_Free(o);
    EXPECT_EQ(g_scriptObjectRegistry.count, 0);
}

TEST_F(ObjectBase, PropertySettersStoreEachKindWithItsAttributes)
{
    // Must be on before the allocation, as that is when the property list is made.
    g_ScriptObjectsOn = true;
    KWObjectBase* o = KWObjectBase_Alloc(0, VALUE_UNSET, false);
    KWObjectBase* target = KWObjectBase_Alloc(0, VALUE_UNSET, false);
    ASSERT_NE(o->m_properties, nullptr);
    o->AddProperty("b", true, 1);
    o->AddProperty("i", 7, 2);
    o->AddProperty("d", 2.5, 4);
    o->AddProperty("s", "text", 7);
    o->AddProperty("o", target, 0);
    o->AddNullProperty("n", 0);
    int marker = 0;
    o->AddPointerProperty("[[Call_Cpp]]", &marker, 0);

    // The lookup result is dereferenced at once, so this is only for names already added. Booleans
    // and integers come back as reals: true as 1.0 and 7 as 7.0.
    auto find = [&](const char* name) { return &o->m_properties->FindByName(name)->value; };
    EXPECT_EQ(ValueKind(*find("b")), VALUE_REAL);
    EXPECT_EQ(find("b")->val, 1.0);
    EXPECT_EQ(find("b")->flags, 1u);
    EXPECT_EQ(find("i")->val, 7.0);
    EXPECT_EQ(find("d")->flags, 4u);
    EXPECT_STREQ(ValueStringText(*find("s")), "text");
    EXPECT_EQ(find("o")->pObj, target);
    EXPECT_EQ(ValueKind(*find("n")), VALUE_NULL);
    EXPECT_EQ(find("[[Call_Cpp]]")->ptr, &marker);

    o->AddProperty("s", "replaced", 1); // the old string is released (ASan/LSan check)
    EXPECT_STREQ(ValueStringText(*find("s")), "replaced");
    // Freeing o leaves the object its property refers to alone, so target is freed separately.
    KWObjectBase_Free(o);
    KWObjectBase_Free(target);
}

// The fast loop keeps a variable's cell with its object's serial only while
// the object has no property list: making one gives the object a new serial.
TEST_F(ObjectBase, MakingAPropertyListGivesTheObjectANewSerial)
{
    g_ScriptObjectsOn = false;
    KWObjectBase* o = KWObjectBase_Alloc(2, VALUE_UNDEFINED, true);
    ASSERT_EQ(o->m_properties, nullptr);
    const uint32_t before = o->m_serial;
    // The first property creates the list, which is what changes the serial; the second one below
    // only adds to it.
    ASSERT_NE(o->FindOrAddProperty("a name of no slot"), nullptr);
    EXPECT_NE(o->m_serial, before);
    const uint32_t withList = o->m_serial;
    ASSERT_NE(o->FindOrAddProperty("another name of no slot"), nullptr);
    EXPECT_EQ(o->m_serial, withList); // the list was there already
    KWObjectBase_Free(o);
}

TEST_F(ObjectBase, APropertySetterOnANonExtensibleObjectChangesNothing)
{
    g_ScriptObjectsOn = true;
    KWObjectBase* proto = KWObjectBase_Alloc(0, VALUE_UNSET, false);
    KWObjectBase* o = KWObjectBase_Alloc(0, VALUE_UNSET, false);
    o->AddProperty("[[Prototype]]", proto, 0);
    o->AddProperty("x", 1.0, 7);
    proto->AddProperty("[[Extensible]]", false, 0); // found along the prototype chain
    EXPECT_FALSE(JS_Object_IsExtensible(o));
    // The refusal covers existing names as well as new ones: x keeps 1.0 and y is never added.
    o->AddProperty("x", 2.0, 7);
    o->AddProperty("y", 3.0, 7);
    EXPECT_EQ(o->m_properties->FindByName("x")->value.val, 1.0);
    EXPECT_EQ(o->m_properties->FindByName("y"), nullptr);
    KWObjectBase_Free(o);
    KWObjectBase_Free(proto);
}

TEST_F(ObjectBase, MarkingStampsOnceAndFollowsObjectValuesOfSlotsAndProperties)
{
    g_ScriptObjectsOn = true;
    KWObjectBase* root = KWObjectBase_Alloc(2, VALUE_UNSET, true);
    KWObjectBase* bySlot = KWObjectBase_Alloc(0, VALUE_UNSET, false);
    KWObjectBase* bySparse = KWObjectBase_Alloc(0, VALUE_UNSET, false);
    KWObjectBase* byProperty = KWObjectBase_Alloc(0, VALUE_UNSET, false);
    KWObjectBase* unreached = KWObjectBase_Alloc(0, VALUE_UNSET, false);
    // Builds a chain with one link of each sort: a dense slot of root, a sparse slot of bySlot,
    // then a property of bySparse. Only unreached has nothing pointing to it.
    ValueMakeObjectPointer(*root->GetSlot(1), bySlot);
    ValueMakeObjectPointer(*bySlot->SlotAt(9), bySparse);
    bySparse->AddProperty("next", byProperty, 0);
    byProperty->AddProperty("back", root, 0); // a cycle ends at the stamp

    // One byte for each registry position, indexed by m_registryIndex, so the array spans the
    // capacity and not just the count.
    std::vector<uint8_t> marks(g_scriptObjectRegistry.capacity, 0);
    // A new number makes every earlier stamp stale; an object already stamped with the current
    // number would be taken as visited and not followed.
    ++g_collectionNumber;
    root->Mark(marks.data(), static_cast<int32_t>(marks.size()));
    EXPECT_EQ(marks[root->m_registryIndex], 1);
    EXPECT_EQ(marks[bySlot->m_registryIndex], 1);
    EXPECT_EQ(marks[bySparse->m_registryIndex], 1);
    EXPECT_EQ(marks[byProperty->m_registryIndex], 1);
    EXPECT_EQ(marks[unreached->m_registryIndex], 0);
    EXPECT_EQ(root->m_collectionStamp, g_collectionNumber);
    for (KWObjectBase* o : {root, bySlot, bySparse, byProperty, unreached}) KWObjectBase_Free(o);
}

} // namespace ObjectTests
