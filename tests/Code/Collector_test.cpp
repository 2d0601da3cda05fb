#include "Fixtures/GameDataFixture.h"

#include "Code/Code_Collector.h"
#include "Object/Object_InstanceMap.h"
#include "Support/Support_DsPool.h"

#include <algorithm>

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
        // The objects that survived the test, retired instances among them;
        // the rooms delete theirs.
        for (int32_t i = 0; i < g_scriptObjectRegistry.capacity; ++i) {
            KWObjectBase* o = g_scriptObjectRegistry.entries[i];
            if (o != nullptr && o != g_globalObject && o->m_objectKind != OBJECT_KIND_INSTANCE) KWObjectBase_Free(o);
        }
        KWObjectBase_Free(g_globalObject);
        g_globalObject = nullptr;
        g_ScriptObjectsOn = false;
        GameDataFixture::TearDown();
    }
    static KWObjectBase* NewObject() { return KWObjectBase_Alloc(1, VALUE_UNDEFINED, true); }
    static void Hold(RValue* cell, KWObjectBase* object)
    {
        ValueRelease(*cell);
        ValueMakeObjectPointer(*cell, object);
    }
    // No registry entry holds it (a freed object is not read: the checked
    // build gives its memory back).
    static bool Freed(const KWObjectBase* object)
    {
        const ScriptObjectRegistry& r = g_scriptObjectRegistry;
        return std::find(r.entries, r.entries + r.capacity, object) == r.entries + r.capacity;
    }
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

// A chain of objects each holding the next in a slot, and one through the
// enclosing scopes of closures' locals: the walk keeps every link, with a
// stack of its own (one that recursed per link would overflow the machine
// stack long before 300,000 links).
TEST_F(Collector, LongChainsAreWalkedWithoutRecursion)
{
    constexpr int kLinks = 300000;
    g_ScriptObjectsOn = false; // objects without property lists: small ones
    KWObjectBase* bySlots = nullptr;
    KWObjectBase* byScopes = nullptr;
    for (int i = 0; i < kLinks; ++i) {
        KWObjectBase* link = NewObject();
        if (bySlots != nullptr) ValueMakeObjectPointer(*link->GetSlot(0), bySlots);
        bySlots = link;
        link = NewObject();
        link->m_scopeNext = byScopes;
        byScopes = link;
    }
    g_ScriptObjectsOn = true;
    Hold(g_globalObject->GetSlot(0), bySlots);
    Hold(g_globalObject->GetSlot(1), byScopes);
    ASSERT_EQ(g_scriptObjectRegistry.count, 2 * kLinks + 1);
    GC_MarkAndSweep();
    EXPECT_EQ(g_scriptObjectRegistry.count, 2 * kLinks + 1);
    ValueMakeUndefined(*g_globalObject->GetSlot(0));
    ValueMakeUndefined(*g_globalObject->GetSlot(1));
    GC_MarkAndSweep();
    EXPECT_EQ(g_scriptObjectRegistry.count, 1) << "only the global object";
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

// An instance its room lets go while the runtime is on stays for the values
// that hold it: out of the id map, marked for deletion, no longer a root. A
// pass frees it once no value holds it, and at once when none does.
TEST_F(Collector, AnInstanceItsRoomLetsGoLivesAsLongAsAValueHoldsIt)
{
    RoomObject* room = EmptyRoom();
    CInstance* held = room->AddInstance(0, 0, -1);
    CInstance* loose = room->AddInstance(0, 0, -1);
    KWObjectBase* heldByIt = NewObject();
    Hold(held->GetSlot(0), heldByIt);
    Hold(g_globalObject->GetSlot(0), held);
    const int32_t id = held->id;
    room->DeleteInstance(held);
    room->DeleteInstance(loose);
    EXPECT_EQ(InstanceMap::Find(id), nullptr);
    EXPECT_EQ(held->m_objectKind, OBJECT_KIND_RETIRED_INSTANCE);
    EXPECT_EQ(held->m_markedForDeletion, 1);
    GC_MarkAndSweep();
    EXPECT_TRUE(Freed(loose));
    EXPECT_FALSE(Freed(held));
    EXPECT_FALSE(Freed(heldByIt));
    ValueMakeUndefined(*g_globalObject->GetSlot(0));
    GC_MarkAndSweep();
    EXPECT_TRUE(Freed(held));
    EXPECT_TRUE(Freed(heldByIt));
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
