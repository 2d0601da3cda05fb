#include "Fixtures/GameDataFixture.h"

#include "Code/Code_Collector.h"
#include "Support/Support_DsPool.h"

namespace CollectorTests {

class Collector : public GameDataFixture {
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        Ds_Init();
        g_ScriptObjectsOn = true;
        g_globalObject = KWObjectBase_Alloc(4, VALUE_UNDEFINED, true);
    }
    void TearDown() override
    {
        Ds_Shutdown();
        // The plain objects that survived the test.
        for (int32_t i = 0; i < g_scriptObjectRegistry.capacity; ++i) {
            KWObjectBase* o = g_scriptObjectRegistry.entries[i];
            if (o != nullptr && o != g_globalObject && o->m_objectKind == OBJECT_KIND_PLAIN) KWObjectBase_Free(o);
        }
        KWObjectBase_Free(g_globalObject);
        g_globalObject = nullptr;
        GameDataFixture::TearDown();
        g_ScriptObjectsOn = false;
    }
    static KWObjectBase* NewObject() { return KWObjectBase_Alloc(1, VALUE_UNDEFINED, true); }
    static void Hold(RValue* cell, KWObjectBase* object)
    {
        ValueRelease(*cell);
        ValueMakeObjectPointer(*cell, object);
    }
    static bool Freed(const KWObjectBase* object) { return object->m_registryIndex < 0; }
};

TEST_F(Collector, UnreachableObjectsAreFreed)
{
    KWObjectBase* loose = NewObject();
    KWObjectBase* global = NewObject();
    KWObjectBase* chained = NewObject();
    Hold(g_globalObject->GetSlot(0), global);
    Hold(global->GetSlot(0), chained);
    GC_MarkAndSweep();
    EXPECT_TRUE(Freed(loose));
    EXPECT_FALSE(Freed(global));
    EXPECT_FALSE(Freed(chained));
    EXPECT_FALSE(Freed(g_globalObject));
}

TEST_F(Collector, AClosuresEnclosingScopesLiveAsLongAsItsLocals)
{
    KWObjectBase* outer = NewObject();
    KWObjectBase* inner = NewObject();
    inner->m_scopeNext = outer;
    Hold(g_globalObject->GetSlot(0), inner);
    GC_MarkAndSweep();
    EXPECT_FALSE(Freed(inner));
    EXPECT_FALSE(Freed(outer));
}

TEST_F(Collector, NothingIsFreedWhileTheRuntimeIsOff)
{
    KWObjectBase* loose = NewObject();
    g_ScriptObjectsOn = false;
    GC_MarkAndSweep();
    EXPECT_FALSE(Freed(loose));
}

// A data structure outlives rooms and runs (a restarted game still reads
// it), so what it holds stays whether or not a room is being played.
TEST_F(Collector, DataStructuresAreRootsWithOrWithoutARoom)
{
    for (const bool withRoom : {true, false}) {
        SCOPED_TRACE(withRoom ? "with a room" : "without a room");
        if (withRoom) EmptyRoom();
        KWObjectBase* listed = NewObject();
        auto* list = new CDS_List;
        RValue value;
        ValueMakeObjectPointer(value, listed);
        list->Add(value);
        const int32_t index = g_DsListPool.Store(list);
        GC_MarkAndSweep();
        EXPECT_FALSE(Freed(listed));
        g_DsListPool.Destroy(index);
        GC_MarkAndSweep();
        EXPECT_TRUE(Freed(listed));
    }
}

// Objects held by array elements stay, also in an array nested in another,
// and an array that holds itself ends the walk.
TEST_F(Collector, ArrayElementsAreReached)
{
    KWObjectBase* first = NewObject();
    KWObjectBase* nested = NewObject();
    KWObjectBase* loose = NewObject();
    RValue* outer = g_globalObject->GetSlot(0);
    ValueMakeUndefined(*outer);
    RValue inner;
    ValueMakeUndefined(inner);
    RValue element;
    ValueMakeObjectPointer(element, nested);
    ArraySetElement(inner, element, 1 * ARRAY_ROW_STRIDE + 2);
    ValueMakeObjectPointer(element, first);
    ArraySetElement(*outer, element, 0);
    ArraySetElement(*outer, inner, 1);
    ArraySetElement(*outer, *outer, 2);
    ValueFree(inner);
    GC_MarkAndSweep();
    EXPECT_FALSE(Freed(first));
    EXPECT_FALSE(Freed(nested));
    EXPECT_TRUE(Freed(loose));
    ValueFree(*outer);
    GC_MarkAndSweep();
    EXPECT_TRUE(Freed(first));
    EXPECT_TRUE(Freed(nested));
}

namespace {
KWObjectBase* g_keptByWalk = nullptr;
void KeepByWalk(const CollectorMarks& marks) { marks.Object(g_keptByWalk); }
} // namespace

// An object a module keeps outside the registry's reach stays while the
// module's root walk is added, once however often it is added.
TEST_F(Collector, RootWalksKeepWhatTheirModulesHold)
{
    g_keptByWalk = NewObject();
    GC_AddRootWalk(KeepByWalk);
    GC_AddRootWalk(KeepByWalk);
    GC_MarkAndSweep();
    EXPECT_FALSE(Freed(g_keptByWalk));
    GC_RemoveRootWalk(KeepByWalk);
    GC_MarkAndSweep();
    EXPECT_TRUE(Freed(g_keptByWalk));
    g_keptByWalk = nullptr;
}

// Entries several objects share (the internal properties they are made
// with) keep what they name while any of those objects lives, pass after
// pass, and not once the last one is gone.
TEST_F(Collector, WhatSharedEntriesNameLivesAsLongAsAnObjectHoldsThem)
{
    KWObjectBase* named = NewObject(); // reached only through the entries
    SharedVariableEntries* shared = SharedVariableEntries::Make();
    VariableListNode* node = VariableListNode_AllocByName("[[Prototype]]");
    ValueMakeObjectPointer(node->value, named);
    shared->entries.Insert(node);
    KWObjectBase* first = NewObject();
    KWObjectBase* second = NewObject();
    first->PropertyList()->ShareEntries(shared);
    second->PropertyList()->ShareEntries(shared);
    shared->Drop();
    Hold(g_globalObject->GetSlot(0), first);
    Hold(g_globalObject->GetSlot(1), second);
    GC_MarkAndSweep();
    GC_MarkAndSweep();
    EXPECT_FALSE(Freed(named));
    ValueFree(*g_globalObject->GetSlot(0));
    GC_MarkAndSweep();
    EXPECT_TRUE(Freed(first));
    EXPECT_FALSE(Freed(named)) << "the second object still holds the entries";
    ValueFree(*g_globalObject->GetSlot(1));
    GC_MarkAndSweep();
    EXPECT_TRUE(Freed(second));
    EXPECT_TRUE(Freed(named));
}

// The registry tells the collector which positions hold instances: a
// position an instance gave up serves the next object as any other.
TEST_F(Collector, APositionAnInstanceGaveUpHoldsNoRootAfterwards)
{
    RoomObject* current = EmptyRoom();
    CInstance* gone = current->AddInstance(0, 0, -1);
    const int32_t position = gone->m_registryIndex;
    current->DeleteInstance(gone);
    KWObjectBase* loose = NewObject();
    ASSERT_EQ(loose->m_registryIndex, position) << "a freed position is handed out first";
    CInstance* here = current->AddInstance(0, 0, -1);
    KWObjectBase* held = NewObject();
    Hold(here->GetSlot(0), held);
    GC_MarkAndSweep();
    EXPECT_TRUE(Freed(loose));
    EXPECT_FALSE(Freed(here));
    EXPECT_FALSE(Freed(held));
}

TEST_F(Collector, EveryInstanceAndWhatItHoldsStays)
{
    RoomObject kept; // a persistent room that is not being played
    CInstance* away = kept.AddInstance(0, 0, -1);
    RoomObject* current = EmptyRoom();
    CInstance* here = current->AddInstance(0, 0, -1);
    CInstance* asleep = current->AddInstance(0, 0, -1);
    asleep->m_deactivated = 1;
    current->ApplyActivation();
    KWObjectBase* heldHere = NewObject();
    KWObjectBase* heldAsleep = NewObject();
    KWObjectBase* heldAway = NewObject();
    Hold(here->GetSlot(0), heldHere);
    Hold(asleep->GetSlot(0), heldAsleep);
    Hold(away->GetSlot(0), heldAway);
    GC_MarkAndSweep();
    for (KWObjectBase* o : {static_cast<KWObjectBase*>(here), static_cast<KWObjectBase*>(asleep),
                            static_cast<KWObjectBase*>(away), heldHere, heldAsleep, heldAway})
        EXPECT_FALSE(Freed(o));
    EXPECT_EQ(away->GetSlot(0)->pObj, heldAway);
    kept.DeleteAllActive();
}

} // namespace CollectorTests

namespace CollectorTests {

// In the checked build with LW_COLLECT_AT_SAFE_POINTS set, the end of the
// outermost piece of code is a pass that keeps only what the roots and the
// code's result reach; a nested piece's end, or a run that is no safe point
// of its own, is none. Elsewhere nothing is collected there.
TEST_F(Collector, TheEndOfTheOutermostCodeIsASafePoint)
{
    setenv("LW_COLLECT_AT_SAFE_POINTS", "1", 1);
#ifdef LW_CHECKED_BUILD
    const bool collects = true;
#else
    const bool collects = false;
#endif
    KWObjectBase* loose = NewObject();
    KWObjectBase* given = NewObject();
    RValue result;
    ValueMakeObjectPointer(result, given);
    {
        CodeRunScope outer(&result, CodeRun::ENTRY);
        {
            CodeRunScope inner(nullptr, CodeRun::ENTRY);
        }
        {
            CodeRunScope run(nullptr, CodeRun::MACHINE);
        }
        EXPECT_FALSE(Freed(loose));
    }
    EXPECT_EQ(Freed(loose), collects);
    EXPECT_FALSE(Freed(given));
    {
        CodeRunScope run(&result, CodeRun::MACHINE);
    }
    {
        CodeRunScope outer(nullptr, CodeRun::ENTRY);
    }
    EXPECT_EQ(Freed(given), collects);
}

} // namespace CollectorTests
