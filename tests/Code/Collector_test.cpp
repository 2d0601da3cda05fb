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

TEST_F(Collector, DataStructuresAreRootsWhileARoomIsCurrent)
{
    EmptyRoom();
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

TEST_F(Collector, WithoutARoomOnlyTheGlobalObjectIsARoot)
{
    KWObjectBase* listed = NewObject();
    auto* list = new CDS_List;
    RValue value;
    ValueMakeObjectPointer(value, listed);
    list->Add(value);
    g_DsListPool.Store(list);
    GC_MarkAndSweep();
    EXPECT_TRUE(Freed(listed));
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
