#include "ValueTest.h"

#include "Base/Hash.h"
#include "Code/Code_VariableList.h"
#include "Runner/Runner_Options.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace VariableListTests {

TEST(VariableList, AMissingIdReadsZeroOrTheUnsetMarkerWithTheOption)
{
    CVariableList list;
    Value out = Str("old");
    EXPECT_TRUE(list.Get(100005, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(ValueKind(out.v), VALUE_REAL);
    EXPECT_EQ(out->val, 0.0);

    g_RunnerOptions.flags |= OPTION_UNSET_VARIABLE_ERROR;
    EXPECT_FALSE(list.Get(100005, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out->val, 12345678.9);
    g_RunnerOptions.flags &= ~OPTION_UNSET_VARIABLE_ERROR;
}

TEST(VariableList, SetAndGetByIdWithArrayElements)
{
    CVariableList list;
    Value seven = Real(7);
    list.Set(100001, ARRAY_INDEX_NONE, seven);
    list.Set(100002, 3, seven); // element 3 of a new array
    Value out;
    EXPECT_TRUE(list.Get(100001, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(out->val, 7.0);
    EXPECT_TRUE(list.Get(100002, 3, &out.v));
    EXPECT_EQ(out->val, 7.0);
    EXPECT_FALSE(list.Get(100002, 5, &out.v)); // outside the row
    EXPECT_EQ(ArrayIndexError.indexFlag, 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Exists(100002));
    EXPECT_FALSE(list.Exists(100003));
}

TEST(VariableList, RemovingTheMiddleOfAChainKeepsTheRestAndRecyclesTheNode)
{
    CVariableList list;
    // Ids 100000 + 64k share one bucket; insertion puts each at the head.
    for (int k = 0; k < 3; ++k) list.Insert(VariableListNode_AllocById(100032 + 64 * k));
    VariableListNode* head = list.Bucket(100032 & 63);
    ASSERT_NE(head, nullptr);
    VariableListNode* second = head->bucketNext;
    VariableListNode* third = second->bucketNext;
    list.Remove(second);
    EXPECT_EQ(head->bucketNext, third);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.FindById(100032 + 64), nullptr);
    EXPECT_NE(list.FindById(100032), nullptr);
    EXPECT_NE(list.FindById(100032 + 128), nullptr);
    EXPECT_EQ(VariableListNode_AllocByName("reused"), second);
    VariableListNode_Free(second);
}

TEST(VariableList, NamesAndIdsInOneBucketNeverMatchEachOther)
{
    CVariableList list;
    const char* name = "speed";
    const int32_t hash = static_cast<int32_t>(CRC32_String(name));
    VariableListNode* byName = VariableListNode_AllocByName(name);
    list.Insert(byName);
    VariableListNode* byId = VariableListNode_AllocById(hash); // same bucket, same number
    list.Insert(byId);
    EXPECT_EQ(list.FindByName(name), byName);
    EXPECT_EQ(list.FindById(hash), byId);
    EXPECT_EQ(list.FindByName("sped"), nullptr);
}

TEST(VariableList, AnIdNeverMatchesANameKeyWhosePayloadHoldsItsBits)
{
    CVariableList list;
    VariableListNode* byName = VariableListNode_AllocByName("x");
    const auto payload = static_cast<int32_t>(reinterpret_cast<uintptr_t>(byName->key.pString));
    byName->hash = payload; // put the name node in the bucket the id walks
    list.Insert(byName);
    EXPECT_EQ(list.FindById(payload), nullptr);
}

TEST(VariableList, ValueKeysMatchNumbersWithinTheEpsilonAndStringsByText)
{
    CVariableList list;
    Value three = Real(3.0);
    Value key = Str("key");
    list.Insert(VariableListNode_AllocByValue(three));
    list.Insert(VariableListNode_AllocByValue(key));
    Value nearThree = Real(3.0 + 1e-12);
    Value sameText = Str("key");
    Value other = Str("kez");
    EXPECT_NE(list.FindByValue(nearThree), nullptr);
    EXPECT_NE(list.FindByValue(sameText), nullptr);
    EXPECT_EQ(list.FindByValue(other), nullptr);
}

TEST(VariableList, CopyReversesEachChainAndSharesValues)
{
    CVariableList source;
    Value text = Str("shared");
    for (int k = 0; k < 3; ++k) source.Set(100000 + 64 * k, ARRAY_INDEX_NONE, text);
    CVariableList copy;
    copy.Set(5, ARRAY_INDEX_NONE, text); // dropped by the copy
    copy.CopyFrom(source);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_FALSE(copy.Exists(5));
    std::vector<int32_t> sourceOrder, copyOrder;
    for (VariableListNode* n = source.Bucket(0); n; n = n->bucketNext) sourceOrder.push_back(n->key.v32);
    for (VariableListNode* n = copy.Bucket(0); n; n = n->bucketNext) copyOrder.push_back(n->key.v32);
    EXPECT_EQ(copyOrder, std::vector<int32_t>(sourceOrder.rbegin(), sourceOrder.rend()));
    EXPECT_EQ(text->pString->refCount, 7);
    copy.Clear();
    source.Clear();
    EXPECT_EQ(text->pString->refCount, 1);
}

TEST(VariableList, TheIteratorVisitsEveryNodeOnce)
{
    CVariableList list;
    Value one = Real(1);
    std::set<int32_t> ids;
    for (int32_t id : {1, 2, 65, 129, 63, 100000}) {
        list.Set(id, ARRAY_INDEX_NONE, one);
        ids.insert(id);
    }
    std::set<int32_t> seen;
    VariableListIterator it(&list);
    while (VariableListNode* n = it.Next()) EXPECT_TRUE(seen.insert(n->key.v32).second);
    EXPECT_EQ(seen, ids);
    EXPECT_EQ(it.Next(), nullptr);
}

} // namespace VariableListTests
