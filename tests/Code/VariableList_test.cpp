/*
 * Checks a hash list of variables keyed by id, name or Value: lookup, insertion, removal, copying
 * and the order of a walk. That order is the heart of most checks, since a new node goes to the
 * head of its bucket chain and scripts can see the result. Later tests cover two ways of holding
 * entries without own nodes: index names that are deferred until a use needs them, and shared
 * entries that several lists read until one of them changes something. Helpers flatten a list into
 * ids, names or entries so that two lists, or a list and BucketOrder, can be compared whole.
 */
#include "ValueTest.h"

#include "Fixtures/ChildSanitizerReports.h"
#include "Fixtures/WalkingOrder.h"

#include "Platform/Hash.h"
#include "Code/Code_VariableList.h"
#include "Runner/Runner_Options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace VariableListTests {

TEST(VariableList, AMissingIdReadsZeroOrTheUnsetMarkerWithTheOption)
{
    CVariableList list;
    // The old string must be replaced in both modes, so a caller that ignores the returned flag
    // still does not read stale contents.
    Value out = Str("old");
    EXPECT_TRUE(list.Get(100005, ARRAY_INDEX_NONE, &out.v));
    EXPECT_EQ(ValueKind(out.v), VALUE_REAL);
    EXPECT_EQ(out->val, 0.0);

    // The option is a global flag, so it is cleared again below. Left set, it would change what
    // missing variables read in tests that run later in the same process.
    g_RunnerOptions.flags |= OPTION_UNSET_VARIABLE_ERROR;
    EXPECT_FALSE(list.Get(100005, ARRAY_INDEX_NONE, &out.v));
    // With the option on, a missing id gives false and this marker number instead of 0.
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
    // The id exists, so this failure concerns the array index alone: 5 lies past element 3, the
    // highest one set. The global ArrayIndexError record tells the two failures apart.
    EXPECT_FALSE(list.Get(100002, 5, &out.v)); // outside the row
    EXPECT_EQ(ArrayIndexError.indexFlag, 1);
    // Elements of one array do not count as variables, so two ids make two entries.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Exists(100002));
    EXPECT_FALSE(list.Exists(100003));
}

// The id keys of a list in walking order.
std::vector<int32_t> WalkedIds(const CVariableList& list)
{
    std::vector<int32_t> ids;
    // Next gives null at the end of the walk, which ends the loop. The helper reads the number in
    // the key, so it suits lists whose keys are ids.
    VariableListIterator it(&list);
    while (const VariableListNode* n = it.Next()) ids.push_back(n->key.v32);
    return ids;
}

TEST(VariableList, RemovingTheMiddleOfAChainKeepsTheRestAndRecyclesTheNode)
{
    CVariableList list;
    // Ids 100000 + 64k share one bucket; insertion puts each at the head.
    for (int k = 0; k < 3; ++k) list.Insert(VariableListNode_AllocById(100032 + 64 * k));
    // The three nodes are looked up before the removal so that the links can be checked on known
    // pointers. The last inserted, k = 2, is the head of the chain.
    VariableListNode* head = list.FindById(100032 + 128);
    VariableListNode* second = list.FindById(100032 + 64);
    VariableListNode* third = list.FindById(100032);
    EXPECT_EQ(WalkedIds(list), (std::vector<int32_t>{100032 + 128, 100032 + 64, 100032}));
    list.Remove(second);
    // Removal has to join the head to the third node. If the link still led to the removed node,
    // the walk would run into the free list.
    EXPECT_EQ(head->next, third);
    EXPECT_EQ(WalkedIds(list), (std::vector<int32_t>{100032 + 128, 100032}));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.FindById(100032 + 64), nullptr);
    EXPECT_NE(list.FindById(100032), nullptr);
    EXPECT_NE(list.FindById(100032 + 128), nullptr);
    // A freed node is the first to be handed out again, so the next allocation returns the same
    // address. A pointer kept past Remove may therefore soon point at an unrelated variable.
    EXPECT_EQ(VariableListNode_AllocByName("reused"), second);
    // This node was not inserted into a list, so no list will free it and the test has to.
    VariableListNode_Free(second);
}

TEST(VariableList, NamesAndIdsInOneBucketNeverMatchEachOther)
{
    CVariableList list;
    const char* name = "speed";
    // The id is made equal to the CRC of the name, so both nodes have the same hash and the same
    // bucket. Only the kind of the key can tell them apart.
    const int32_t hash = static_cast<int32_t>(CRC32_String(name));
    VariableListNode* byName = VariableListNode_AllocByName(name);
    list.Insert(byName);
    VariableListNode* byId = VariableListNode_AllocById(hash); // same bucket, same number
    list.Insert(byId);
    EXPECT_EQ(list.FindByName(name), byName);
    // Each lookup must step over the other's node: byId was inserted last and stands in front of
    // byName, so finding the name already means passing an id with an equal number.
    EXPECT_EQ(list.FindById(hash), byId);
    EXPECT_EQ(list.FindByName("sped"), nullptr);
}

TEST(VariableList, AnIdNeverMatchesANameKeyWhosePayloadHoldsItsBits)
{
    CVariableList list;
    VariableListNode* byName = VariableListNode_AllocByName("x");
    // The key's number and its string pointer overlap in the payload, so the low 32 bits of the
    // pointer look like an id. A lookup that compared numbers without checking the kind would take
    // this name for that id.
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
    // Value keys cover numbers and strings in one list; the kind of the key decides whether they
    // are compared by number or by text.
    list.Insert(VariableListNode_AllocByValue(three));
    list.Insert(VariableListNode_AllocByValue(key));
    // The difference of 1e-12 lies inside the tolerance, so this counts as the key 3.
    Value nearThree = Real(3.0 + 1e-12);
    Value sameText = Str("key");
    // One letter differs from the stored key of equal length, so a match on length alone would be
    // caught.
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
    // If the copy failed to drop its old entry, the count would be 4 and the string's reference
    // count 8.
    copy.Set(5, ARRAY_INDEX_NONE, text); // dropped by the copy
    copy.CopyFrom(source);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_FALSE(copy.Exists(5));
    const std::vector<int32_t> sourceOrder = WalkedIds(source);
    EXPECT_EQ(sourceOrder, (std::vector<int32_t>{100128, 100064, 100000}));
    // The copy walks the source from head to tail and inserts at the head, so 100128, 100064,
    // 100000 comes out as 100000, 100064, 100128. Copying the copy would restore the first order.
    EXPECT_EQ(WalkedIds(copy), std::vector<int32_t>(sourceOrder.rbegin(), sourceOrder.rend()));
    // One hold by text itself, three by the source and three by the copy make 7. The values share
    // a single string record, and clearing both lists must bring the count back to 1.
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
    // Ids 1, 65 and 129 fall into one bucket and 63 into the last of the 64, so the walk has to
    // follow a chain, skip empty buckets and still reach the end.
    for (int32_t id : {1, 2, 65, 129, 63, 100000}) {
        list.Set(id, ARRAY_INDEX_NONE, one);
        ids.insert(id);
    }
    std::set<int32_t> seen;
    // insert(...).second is false for a repeated id, so a node visited twice fails here and a node
    // missed fails in the comparison below.
    VariableListIterator it(&list);
    while (const VariableListNode* n = it.Next()) EXPECT_TRUE(seen.insert(n->key.v32).second);
    EXPECT_EQ(seen, ids);
    // Asking again after the end must give null again and not run past the last bucket.
    EXPECT_EQ(it.Next(), nullptr);
}


std::vector<std::string> WalkedNames(const CVariableList& list)
{
    std::vector<std::string> names;
    // Suits lists whose keys are names: an id key has no text, and a std::string cannot be built
    // from a null pointer.
    VariableListIterator it(&list);
    while (const VariableListNode* n = it.Next()) names.emplace_back(ValueStringText(n->key));
    return names;
}

TEST(VariableList, ALargeListKeepsTheBucketOrderAndFindsEveryName)
{
    // Sizes on both sides of the point where a list spreads its nodes over
    // the buckets and of the one where it starts its index.
    for (int size : {7, 8, 9, 10, 64, 65, 300, 5000}) {
        CVariableList list;
        std::vector<std::string> names;
        for (int i = 0; i < size; ++i) {
            names.push_back("key" + std::to_string(i));
            // The flag starts at the opposite of the expected result, here and in the second pass,
            // so a FindOrAddName that forgets to write it is noticed.
            bool added = false;
            VariableListNode* node = list.FindOrAddName(names.back().c_str(), added);
            ASSERT_TRUE(added);
            // The position i serves as the value, so the lookups below can tell the right node
            // from another one with a similar name.
            ValueMakeReal(node->value, i);
        }
        EXPECT_EQ(list.Count(), size);
        // BucketOrder takes the names in insertion order and works out the walk they should give.
        // A small list that has not spread over the buckets yet must show the same order as a
        // large one.
        EXPECT_EQ(WalkedNames(list), BucketOrder(names)) << size;
        for (int i = 0; i < size; ++i) {
            VariableListNode* node = list.FindByName(names[i].c_str());
            ASSERT_NE(node, nullptr) << names[i];
            EXPECT_EQ(node->value.val, i);
            bool added = true;
            // Finding a present name must return the same node and add nothing; the count after
            // the loop confirms it.
            EXPECT_EQ(list.FindOrAddName(names[i].c_str(), added), node);
            EXPECT_FALSE(added);
        }
        EXPECT_EQ(list.FindByName("key-missing"), nullptr);
        EXPECT_EQ(list.Count(), size);
    }
}

TEST(VariableList, RemovingAndAddingAgainInALargeListMovesTheNameToTheHeadOfItsBucket)
{
    CVariableList list;
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        names.push_back("p" + std::to_string(i));
        list.Insert(VariableListNode_AllocByName(names.back().c_str()));
    }
    // Remove every third name (heads, middles and tails of chains), then add
    // a third of them again.
    std::vector<std::string> kept;
    // Removes the names with i = 0, 3, 6 and so on up to 999, which is 334 nodes, and leaves 666.
    for (int i = 0; i < 1000; ++i) {
        if (i % 3 == 0) list.Remove(list.FindByName(names[i].c_str()));
        else kept.push_back(names[i]);
    }
    EXPECT_EQ(list.Count(), static_cast<int32_t>(kept.size()));
    // Every ninth position is a multiple of 3, so these names were removed above. Adding them to
    // the end of kept states the rule: a name added again counts as new and goes to the head of
    // its bucket, not back to its old place.
    for (int i = 0; i < 1000; i += 9) {
        EXPECT_EQ(list.FindByName(names[i].c_str()), nullptr);
        list.Insert(VariableListNode_AllocByName(names[i].c_str()));
        kept.push_back(names[i]);
    }
    EXPECT_EQ(WalkedNames(list), BucketOrder(kept));
    for (const std::string& name : kept) EXPECT_NE(list.FindByName(name.c_str()), nullptr) << name;
    // Positions 3, 12, 21 and so on were removed and not added again, so a leftover in the index
    // would show up here.
    for (int i = 3; i < 1000; i += 9) EXPECT_EQ(list.FindByName(names[i].c_str()), nullptr);
}

TEST(VariableList, TheNewestOfTwoEqualKeysIsFoundUntilItIsRemoved)
{
    // The first node of a bucket chain wins, with and without the index.
    for (int filler : {0, 200}) {
        CVariableList list;
        for (int i = 0; i < filler; ++i) list.Insert(VariableListNode_AllocByName(("f" + std::to_string(i)).c_str()));
        VariableListNode* older = VariableListNode_AllocByName("twin");
        list.Insert(older);
        // These nodes go between the twins, so the two equal keys need not be neighbours in the
        // chain.
        for (int i = 0; i < filler; ++i) list.Insert(VariableListNode_AllocByName(("g" + std::to_string(i)).c_str()));
        VariableListNode* newer = VariableListNode_AllocByName("twin");
        list.Insert(newer);
        EXPECT_EQ(list.FindByName("twin"), newer);
        // Lookup by a string Value has to agree with lookup by name, although it enters through
        // another function.
        Value key = Str("twin");
        EXPECT_EQ(list.FindByValue(key), newer);
        // Removing the newer twin must bring the older one back into view. An index that simply
        // dropped the key would lose a node that is still in the list.
        list.Remove(newer);
        EXPECT_EQ(list.FindByName("twin"), older);
        EXPECT_EQ(list.FindByValue(key), older);
    }
}

TEST(VariableList, ALargeListOfValueKeysAndItsCopyFindEveryKey)
{
    CVariableList list;
    // Neighbouring keys such as 1.0 and 1.5 truncate to the same integer, so finding the right one
    // depends on comparing the key and not just its whole part.
    for (int i = 0; i < 500; ++i) {
        Value key = Real(i * 0.5);
        list.Insert(VariableListNode_AllocByValue(key));
    }
    CVariableList copy;
    copy.CopyFrom(list);
    // The copy is checked with the same keys because it has to build its own index; its chains run
    // in the reverse order.
    for (const CVariableList* l : {&list, &copy}) {
        for (int i = 0; i < 500; ++i) {
            Value key = Real(i * 0.5);
            const VariableListNode* node = l->PeekByValue(key);
            ASSERT_NE(node, nullptr) << i;
            EXPECT_EQ(node->key.val, i * 0.5);
        }
        // 0.25 lies between the keys 0 and 0.5, so a lookup that settled for a near neighbour
        // would fail.
        Value missing = Real(0.25);
        EXPECT_EQ(l->PeekByValue(missing), nullptr);
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Key 0 was present before the clear, so finding it now would mean that the index kept a
    // pointer to a freed node.
    Value first = Real(0);
    EXPECT_EQ(list.FindByValue(first), nullptr);
}

TEST(VariableList, RemovingANodeOfAnotherListChangesNothing)
{
    CVariableList list, other;
    list.Insert(VariableListNode_AllocByName("mine"));
    VariableListNode* foreign = VariableListNode_AllocByName("theirs");
    other.Insert(foreign);
    // Remove has to establish that the node is its own before it unlinks or frees anything.
    // Otherwise the count of list would drop and other would be left with a freed node.
    list.Remove(foreign);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(other.FindByName("theirs"), foreign);
}

// Name, kind and flags of every node in walking order.
std::vector<std::string> WalkedEntries(const CVariableList& list)
{
    std::vector<std::string> entries;
    VariableListIterator it(&list);
    while (const VariableListNode* n = it.Next()) {
        // An id key has no text and is written as "#" with its number, so lists that mix names and
        // ids can be compared. An entry reads name, kind, flags, such as "tail" with its kind and
        // flags behind colons.
        const char* name = ValueStringText(n->key);
        entries.push_back((name != nullptr ? std::string(name) : "#" + std::to_string(n->key.v32)) + ":" +
                          std::to_string(ValueKind(n->value)) + ":" + std::to_string(n->value.flags));
    }
    return entries;
}

int32_t MadeNodes(const CVariableList& list)
{
    int32_t count = 0;
    // Counts the nodes that really exist and compares this with the list's own counter. Deferred
    // names and shared entries are not among them, and the walk must not cause them to be made.
    list.ForEachMadeNode([&count](const VariableListNode&) { ++count; });
    EXPECT_EQ(count, list.MadeCount());
    return count;
}

// "a", "b", the index names 0 .. count - 1 (undefined, flags 7), then
// "tail": made one by one, or with the index names deferred.
void FillWithIndexNames(CVariableList& list, int count, bool deferred)
{
    list.Insert(VariableListNode_AllocByName("a"));
    list.Insert(VariableListNode_AllocByName("b"));
    // In the deferred case the loop does not run, and one DeferIndexNames call after the tail
    // stands in for it.
    for (int i = 0; i < count && !deferred; ++i) {
        VariableListNode* node = VariableListNode_AllocByName(std::to_string(i).c_str());
        ValueMakeUndefined(node->value);
        node->value.flags = 7;
        list.Insert(node);
    }
    VariableListNode* tail = VariableListNode_AllocByName("tail");
    list.Insert(tail);
    // The tail is passed along because the names belong before it in age. Once made, they must
    // stand behind the tail in a shared bucket chain, although the tail was inserted first.
    if (deferred) list.DeferIndexNames(count, 7, tail);
}

TEST(VariableList, DeferredIndexNamesAreMadeWhereTheyWouldHaveBeenOnFirstUse)
{
    // Each use that must see the names, on a list with few names and on one
    // whose every bucket (and index) holds some.
    const struct {
        const char* use;
        // Captureless lambdas convert to plain function pointers, so the same use can be applied
        // to both lists.
        void (*apply)(CVariableList& list);
    } uses[] = {
        {"walk", [](CVariableList&) {}},
        {"insert", [](CVariableList& l) { l.Insert(VariableListNode_AllocByName("late")); }},
        {"add by name", [](CVariableList& l) { bool added = false; l.FindOrAddName("late", added); }},
        {"remove an older name", [](CVariableList& l) { l.Remove(l.FindByName("a")); }},
        {"remove the newest", [](CVariableList& l) { l.Remove(l.FindByName("tail")); }},
        {"remove an index name", [](CVariableList& l) { l.Remove(l.FindByName("1")); }},
        {"set an index name", [](CVariableList& l) { bool added = true; ValueMakeReal(l.FindOrAddName("2", added)->value, 5); }},
        {"set by id", [](CVariableList& l) { Value v = Real(1); l.Set(100003, ARRAY_INDEX_NONE, v); }},
    };
    // The index names used above, "1" and "2", exist with 3 names as well as with 300.
    for (int count : {3, 300}) {
        for (const auto& u : uses) {
            // The eager list holds real nodes from the start and serves as the model: after the
            // same use the deferred list must not be distinguishable from it.
            CVariableList eager, deferred;
            FillWithIndexNames(eager, count, false);
            FillWithIndexNames(deferred, count, true);
            // Just "a", "b" and "tail" have nodes so far, yet Count on the next line already
            // includes the deferred names.
            EXPECT_EQ(MadeNodes(deferred), 3) << u.use;
            EXPECT_EQ(deferred.Count(), eager.Count()) << u.use;
            u.apply(eager);
            u.apply(deferred);
            // The walk itself makes whatever is still deferred, which is why the made count is
            // checked after it and equals the full count even for the "walk" row, whose use does
            // nothing.
            EXPECT_EQ(WalkedEntries(deferred), WalkedEntries(eager)) << u.use << " " << count;
            EXPECT_EQ(deferred.Count(), eager.Count()) << u.use;
            EXPECT_EQ(MadeNodes(deferred), eager.Count()) << u.use;
        }
    }
}

TEST(VariableList, DeferredIndexNamesAreKnownWithoutBeingMade)
{
    CVariableList list;
    FillWithIndexNames(list, 12, true);
    const struct {
        const char* name;
        bool deferred;
    } names[] = {{"0", true}, {"11", true}, {"12", false}, {"007", false}, {"-1", false}, {"", false}, {"a", false},
                 {"1x", false}, {"99999999999999999999", false}};
    // With 12 deferred names the valid ones are "0" to "11" in their plain decimal form. "007" has
    // the value 7 but is another name, and the last row is too long for an integer and must not
    // wrap into the range.
    for (const auto& n : names) EXPECT_EQ(list.IsDeferredName(n.name), n.deferred) << n.name;
    // Looking up other names, reading by id and the collector's made-node
    // walk leave them unmade.
    EXPECT_NE(list.FindByName("tail"), nullptr);
    // "12" looks like an index but lies outside the deferred ones, so missing it must not make
    // them.
    EXPECT_EQ(list.FindByName("12"), nullptr);
    EXPECT_EQ(list.FindById(100001), nullptr);
    EXPECT_EQ(MadeNodes(list), 3);
    // Looking one up makes them all: it reads undefined, enumerable,
    // configurable and writable.
    VariableListNode* five = list.FindByName("5");
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(ValueKind(five->value), VALUE_UNDEFINED);
    EXPECT_EQ(five->value.flags, 7u);
    // The 12 index names are made together by the one lookup of "5", which gives 15 with the three
    // ordinary names.
    EXPECT_EQ(MadeNodes(list), 15);
    EXPECT_FALSE(list.IsDeferredName("5"));

    // A copy holds them all; a cleared list forgets them.
    CVariableList source, copy;
    FillWithIndexNames(source, 40, true);
    copy.CopyFrom(source);
    // Copying makes the names rather than passing on the deferral: 40 index names and three
    // ordinary ones.
    EXPECT_EQ(MadeNodes(copy), 43);
    EXPECT_EQ(copy.Count(), 43);
    CVariableList cleared;
    FillWithIndexNames(cleared, 40, true);
    cleared.Clear();
    EXPECT_EQ(cleared.Count(), 0);
    EXPECT_TRUE(WalkedEntries(cleared).empty());
}

// Shared entries: lists that start from them walk, count and find them as
// their oldest entries, and a change through one list never shows in another.

// Internal-looking names the shared entries hold, inserted in this order.
const std::vector<std::string> kSharedNames = {"[[Prototype]]", "[[Class]]", "[[Extensible]]", "[[GetOwnProperty]]",
                                               "[[Delete]]", "[[DefineOwnProperty]]"};

SharedVariableEntries* MakeShared()
{
    // The caller receives a hold on the entries and must give it up with Drop once the lists have
    // taken theirs.
    SharedVariableEntries* shared = SharedVariableEntries::Make();
    for (const std::string& name : kSharedNames) {
        VariableListNode* node = VariableListNode_AllocByName(name.c_str());
        // The length of the name serves as its value, so "[[Class]]" holds 9. The tests below use
        // this to recognise an unchanged entry.
        ValueMakeReal(node->value, static_cast<double>(name.size()));
        shared->entries.Insert(node);
    }
    return shared;
}

// Names of one own node each, inserted after the shared ones; enough of
// them spread a list over the buckets, and some share buckets with the
// shared names.
std::vector<std::string> OwnNames(int count)
{
    std::vector<std::string> names;
    // The names begin with a letter, so they do not count as possible element indexes.
    for (int i = 0; i < count; ++i) names.push_back("own" + std::to_string(i));
    return names;
}

std::vector<std::string> Concatenated(std::vector<std::string> a, const std::vector<std::string>& b)
{
    // The first vector is taken by value, so appending to it leaves the caller's names, such as
    // kSharedNames, untouched.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(VariableListSharing, SharedEntriesWalkAsTheOldestEntriesOfEachList)
{
    for (int own : {0, 2, 7, 40, 90}) {
        SharedVariableEntries* shared = MakeShared();
        CVariableList list;
        // Sharing comes before the inserts, because a list that already holds entries takes no
        // shared ones.
        list.ShareEntries(shared);
        shared->Drop(); // the list's hold keeps them
        for (const std::string& name : OwnNames(own)) list.Insert(VariableListNode_AllocByName(name.c_str()));
        EXPECT_EQ(WalkedNames(list), BucketOrder(Concatenated(kSharedNames, OwnNames(own)))) << own;
        EXPECT_EQ(list.Count(), static_cast<int32_t>(kSharedNames.size()) + own);
        // MadeCount covers the list's own nodes while Count covers the shared ones too, so the
        // difference is the number still shared.
        EXPECT_EQ(list.MadeCount(), own) << "reading leaves the shared entries shared";
        for (const std::string& name : kSharedNames) {
            // Peek reads without preparing a change. The same lookup through FindByName would copy
            // the shared entries into the list, and the last check of the loop would fail.
            const VariableListNode* node = list.PeekByName(name.c_str());
            ASSERT_NE(node, nullptr) << name;
            EXPECT_EQ(node->value.val, static_cast<double>(name.size()));
        }
        EXPECT_EQ(list.MadeCount(), own);
    }
}

TEST(VariableListSharing, AChangeCopiesTheSharedEntriesIntoTheirPlacesForThatListOnly)
{
    // Each change reaches a shared entry through a lookup for a change.
    const struct {
        const char* change;
        // FindByName, FindOrAddName and FindByValue return a node that may be written, so the list
        // must copy its shared entries before handing one out. The write through the returned
        // pointer then reaches the copy.
        void (*apply)(CVariableList& list);
        bool removes;
    } changes[] = {
        {"set by name", [](CVariableList& l) { ValueMakeReal(l.FindByName("[[Class]]")->value, -1); }, false},
        {"set by a hashed name", [](CVariableList& l) { ValueMakeReal(l.FindByName(HashedName("[[Class]]"))->value, -1); }, false},
        {"find or add", [](CVariableList& l) { bool added = true; ValueMakeReal(l.FindOrAddName("[[Class]]", added)->value, -1); }, false},
        {"by value", [](CVariableList& l) { Value key = Str("[[Class]]"); ValueMakeReal(l.FindByValue(key)->value, -1); }, false},
        {"remove", [](CVariableList& l) { l.Remove(l.FindByName("[[Class]]")); }, true},
    };
    // The three sizes run the change on a small list, on one spread over its buckets and on one
    // with an index, where the copied nodes have to be entered as well.
    for (int own : {2, 12, 80}) {
        for (const auto& c : changes) {
            SharedVariableEntries* shared = MakeShared();
            CVariableList changed, other;
            // Both lists read the same entries, and one is changed. After Drop it is their two
            // holds that keep the entries alive.
            changed.ShareEntries(shared);
            other.ShareEntries(shared);
            shared->Drop();
            for (const std::string& name : OwnNames(own)) {
                changed.Insert(VariableListNode_AllocByName(name.c_str()));
                other.Insert(VariableListNode_AllocByName(name.c_str()));
            }
            c.apply(changed);
            std::vector<std::string> names = Concatenated(kSharedNames, OwnNames(own));
            // Position 1 of the shared names is "[[Class]]", the entry that the remove row takes
            // out.
            if (c.removes) names.erase(names.begin() + 1);
            // The copied nodes must take the places of the oldest entries. Inserting them at the
            // heads of their buckets in the usual way would put them before the own names and
            // change the walk.
            EXPECT_EQ(WalkedNames(changed), BucketOrder(names)) << c.change << " " << own;
            EXPECT_EQ(changed.MadeCount(), changed.Count()) << c.change;
            // The change copies the whole group, not one entry, so the list lets go of the shared
            // entries altogether.
            EXPECT_EQ(changed.Shared(), nullptr) << c.change;
            const VariableListNode* mine = changed.PeekByName("[[Class]]");
            if (c.removes) EXPECT_EQ(mine, nullptr) << c.change;
            else EXPECT_EQ(mine->value.val, -1.0) << c.change;
            // The other list reads the shared entry as it was.
            EXPECT_EQ(WalkedNames(other), BucketOrder(Concatenated(kSharedNames, OwnNames(own)))) << c.change;
            // The other list must still read 9, the length of the name, and not the -1 written
            // through the first list.
            EXPECT_EQ(other.PeekByName("[[Class]]")->value.val, 9.0) << c.change;
            EXPECT_EQ(other.MadeCount(), own) << c.change;
        }
    }
}

TEST(VariableListSharing, CopiesAndClearsTreatSharedEntriesAsTheListsOwn)
{
    SharedVariableEntries* shared = MakeShared();
    // flat receives the same entries as nodes of its own and shows what the sharing list should
    // look like from outside.
    CVariableList list, flat;
    list.ShareEntries(shared);
    for (const std::string& name : kSharedNames) {
        VariableListNode* node = VariableListNode_AllocByName(name.c_str());
        ValueMakeReal(node->value, static_cast<double>(name.size()));
        flat.Insert(node);
    }
    for (const std::string& name : OwnNames(3)) {
        list.Insert(VariableListNode_AllocByName(name.c_str()));
        flat.Insert(VariableListNode_AllocByName(name.c_str()));
    }
    CVariableList fromShared, fromFlat;
    fromShared.CopyFrom(list);
    fromFlat.CopyFrom(flat);
    // Copying reverses chains, so both lists are copied and the copies compared. The shared
    // entries have to be reversed together with the own ones in the same chain.
    EXPECT_EQ(WalkedEntries(fromShared), WalkedEntries(fromFlat));
    EXPECT_EQ(fromShared.Shared(), nullptr);
    // A list that holds entries takes no shared ones; a cleared one lets
    // them go and may take them again.
    fromShared.ShareEntries(shared);
    EXPECT_EQ(fromShared.Shared(), nullptr);
    // Clear gives up the list's hold on the shared entries. The test's own hold is still there and
    // is dropped after the second ShareEntries, so the entries survive in between.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(WalkedNames(list).empty());
    EXPECT_EQ(list.PeekByName("[[Class]]"), nullptr);
    list.ShareEntries(shared);
    shared->Drop();
    EXPECT_EQ(WalkedNames(list), BucketOrder(kSharedNames));
}

TEST(VariableListSharing, ListsTellWhetherANameMayBeAnElementIndex)
{
    // A false answer is a promise that there is no index name, while true means there may be one.
    // So "3d" gives true though it is no index, and a removed "7" leaves the answer true until the
    // list is cleared.
    const struct {
        const char* holds;
        void (*fill)(CVariableList& list);
        bool mayHold;
    } cases[] = {
        {"nothing", [](CVariableList&) {}, false},
        {"names", [](CVariableList& l) { l.Insert(VariableListNode_AllocByName("x1")); }, false},
        {"ids", [](CVariableList& l) { l.Insert(VariableListNode_AllocById(100005)); }, false},
        {"a digit name", [](CVariableList& l) { l.Insert(VariableListNode_AllocByName("3")); }, true},
        {"a name that begins with a digit", [](CVariableList& l) { l.Insert(VariableListNode_AllocByName("3d")); }, true},
        {"a digit name since removed", [](CVariableList& l) {
             l.Insert(VariableListNode_AllocByName("7"));
             l.Remove(l.FindByName("7"));
         }, true},
        {"deferred index names", [](CVariableList& l) { l.DeferIndexNames(2, 7, nullptr); }, true},
        {"no deferred index names", [](CVariableList& l) { l.DeferIndexNames(0, 7, nullptr); }, false},
    };
    for (const auto& c : cases) {
        CVariableList list;
        c.fill(list);
        EXPECT_EQ(list.MayHoldIndexNames(), c.mayHold) << c.holds;
        // Clear resets the answer, and here this is right because nothing remains that could be an
        // index.
        list.Clear();
        EXPECT_FALSE(list.MayHoldIndexNames()) << c.holds;
    }
    SharedVariableEntries* shared = SharedVariableEntries::Make();
    // The digit name lies in the shared entries alone, so the list has to take the answer over
    // from them when it starts sharing.
    shared->entries.Insert(VariableListNode_AllocByName("0"));
    CVariableList sharing;
    sharing.ShareEntries(shared);
    shared->Drop();
    EXPECT_TRUE(sharing.MayHoldIndexNames());
}

TEST(VariableListSharing, ANameWhoseHashBitAnotherRemovedNameLeftIsStillFoundOrMissed)
{
    // Two names with the same low five hash bits: removing one leaves the
    // bit, and lookups still tell the other apart.
    std::vector<std::string> names;
    // Keeps the low five bits of the hash, a number from 0 to 31, which stands for one bit of a
    // 32-bit mask.
    const uint32_t bit = CRC32_String("first") & 31;
    // Tries "n0", "n1" and so on until two names fall on the same bit as "first". About one in 32
    // does, so the search is short.
    for (int i = 0; names.size() < 2; ++i) {
        const std::string name = "n" + std::to_string(i);
        if ((CRC32_String(name.c_str()) & 31) == bit) names.push_back(name);
    }
    CVariableList list;
    list.Insert(VariableListNode_AllocByName("first"));
    list.Insert(VariableListNode_AllocByName(names[0].c_str()));
    list.Remove(list.FindByName("first"));
    // The bit is still set by the other name, so the miss has to come from comparing the nodes and
    // not from the mask.
    EXPECT_EQ(list.FindByName("first"), nullptr);
    EXPECT_NE(list.FindByName(names[0].c_str()), nullptr);
    // This name was not inserted but shares the bit too, so a set bit must not be taken as proof
    // that a name is there.
    EXPECT_EQ(list.FindByName(names[1].c_str()), nullptr);
    EXPECT_EQ(WalkedNames(list), std::vector<std::string>{names[0]});
}

TEST(VariableList, AFixedNameIsFoundByItsTextWhateverRecordItsNodesShare)
{
    // A fixed name's lookups know the nodes sharing the cached record of its
    // text. Another name of the same hash taking that cache place, and the
    // text cached again as a new record, must neither lose the older nodes
    // nor let the other name's nodes pass for the fixed name.
    static constexpr HashedName kFixed{"[[N29685295]]"};
    const std::string other = "[[N32060020]]";
    // The test depends on the two texts having equal hashes. If the hash function changed, the
    // checks below would prove nothing, so it stops here.
    ASSERT_EQ(CRC32_String(other.c_str()), static_cast<uint32_t>(kFixed.hash));
    // The own names fill the list up to the given size including the fixed name, from a single
    // node to a list large enough for an index.
    for (int size : {1, 12, 80}) {
        CVariableList first, second, otherOnly;
        for (const std::string& name : OwnNames(size - 1)) first.Insert(VariableListNode_AllocByName(name.c_str()));
        bool added = false;
        ValueMakeReal(first.FindOrAddName(kFixed.text, added)->value, 1);
        // Looking twice takes both paths: the first lookup may have to compare the text, and the
        // second can rely on the record it learned.
        ASSERT_EQ(first.PeekByName(kFixed)->value.val, 1.0) << size; // compared, then known by its record
        ASSERT_EQ(first.PeekByName(kFixed)->value.val, 1.0) << size;
        // Making a node for the other name puts its record in the cache place that the fixed name
        // used, so a check by cache place alone would now confuse the two.
        ValueMakeReal(otherOnly.FindOrAddName(other.c_str(), added)->value, 2);
        EXPECT_EQ(otherOnly.PeekByName(kFixed), nullptr) << size;
        EXPECT_EQ(first.FindByName(kFixed)->value.val, 1.0) << size;
        ValueMakeReal(second.FindOrAddName("[[N29685295]]", added)->value, 3); // a new record of the text
        // The lists are read in turn, and twice, because a lookup in one may change what is
        // remembered about the fixed name before the next list is read. The nodes of first and
        // second hold the same text in different records, and both must be found.
        for (int look = 0; look < 2; ++look) {
            EXPECT_EQ(second.PeekByName(kFixed)->value.val, 3.0) << size;
            EXPECT_EQ(first.PeekByName(kFixed)->value.val, 1.0) << size;
            EXPECT_EQ(otherOnly.PeekByName(kFixed), nullptr) << size;
            EXPECT_EQ(otherOnly.PeekByName(other.c_str())->value.val, 2.0) << size;
        }
        // A HashedName made at run time from the same text has to find the node as well as the
        // constant one does.
        EXPECT_EQ(first.PeekByName(HashedName::Of("[[N29685295]]"))->value.val, 1.0) << size;
    }
}

// A node back on the free list is poisoned in the checked build: a read
// through a pointer kept past the node's removal is a sanitizer report
// there, while in a plain build the read finds the node's chain ended.
TEST(VariableList, AReadOfARemovedNodeIsASanitizerReportInTheCheckedBuild)
{
    // The threadsafe style starts the test program anew for the child instead of only forking, so
    // the child does not inherit the state of threads that may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ChildReportsOnStandardError reportsHere;
    const auto readRemoved = [] {
        CVariableList list;
        VariableListNode* node = VariableListNode_AllocByName("gone");
        list.Insert(VariableListNode_AllocByName("kept"));
        list.Insert(node);
        list.Remove(node);
        // The read goes through a volatile pointer so that the compiler cannot drop it or answer
        // it from what it knows about the node.
        const VariableListNode* next = *static_cast<VariableListNode* const volatile*>(&node->next);
        // The exit code carries the answer to the parent: 0 if the link of the freed node is null,
        // 2 if it still points somewhere. _Exit leaves at once, without running exit handlers or
        // the destructor of the list.
        std::_Exit(next == nullptr ? 0 : 2);
    };
    // The checked build must die at the read with the sanitizer's report, so there the exit code
    // is not reached. The plain build has to come back with code 0.
    if (HOST_CHECKED_BUILD) EXPECT_DEATH(readRemoved(), "use-after-poison");
    else EXPECT_EXIT(readRemoved(), testing::ExitedWithCode(0), "");
}

} // namespace VariableListTests
