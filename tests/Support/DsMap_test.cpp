// Maps: buckets, iteration order, keys that share a hash, the two texts.
#include "Platform/Hash.h"
#include "Function/Function_Data_Structures.h"
#include "Support/DsTestSupport.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace DsMapTests {

class DsMap : public DsTest {};

// Collects keys in the order ForEachEntry visits them. A string key is given as its text and any
// other key through std::to_string, so a Real(1) key would read "1.000000".
std::vector<std::string> KeysInOrder(const CDS_Map& map)
{
    std::vector<std::string> keys;
    map.ForEachEntry([&](DsMapEntry& e) {
        keys.push_back(ValueKind(e.key) == VALUE_STRING ? TextOf(e.key) : std::to_string(e.key.val));
    });
    return keys;
}

TEST_F(DsMap, KeysLieInTheBucketsOfTheirHash)
{
    struct Case {
        const char* what;
        Value key;
        uint32_t bucket;
    };
    // The numbers pin the hash itself: a changed hash would change the order in which maps
    // iterate. The last two rows are numbers only 1e-12 apart that still lie in buckets 3127 and
    // 4003.
    const Case cases[] = {
        {"b", Str("b"), 6},     {"c", Str("c"), 144},      {"a", Str("a"), 444},
        {"0", Real(0), 150},    {"1", Real(1), 3094},      {"2", Real(2), 262},
        {"empty", Str(""), 4095}, {"0.1", Real(0.1), 3127}, {"0.1 + 1e-12", Real(0.1 + 1e-12), 4003},
    };
    CDS_Map map;
    for (const Case& c : cases) EXPECT_EQ(map.BucketOf(DsMap_KeyHash(c.key.v)), c.bucket) << c.what;
    // An integer key hashes like the real of the same value, which lets Int32(3) find an entry
    // stored under Real(3).
    Value i32 = Int32(3), i64 = Int64(3), real = Real(3);
    EXPECT_EQ(DsMap_KeyHash(i32), DsMap_KeyHash(real));
    EXPECT_EQ(DsMap_KeyHash(i64), DsMap_KeyHash(real));
    // The two zeros are equal as doubles, yet their hashes must differ, so the hash tells apart
    // keys that a comparison would not.
    Value zero = Real(0.0), negative = Real(-0.0);
    EXPECT_NE(DsMap_KeyHash(zero), DsMap_KeyHash(negative));
}

TEST_F(DsMap, IteratesBucketByBucket)
{
    CDS_Map map;
    // Added as a, b, c, but visited by rising bucket number: b in 6, c in 144, a in 444. FindNext
    // and FindPrevious walk that same order.
    for (const char* k : {"a", "b", "c"}) map.Add(Str(k), Real(1));
    EXPECT_EQ(KeysInOrder(map), (std::vector<std::string> {"b", "c", "a"}));
    EXPECT_EQ(TextOf(map.FindFirst()->key), "b");
    EXPECT_EQ(TextOf(map.FindLast()->key), "a");
    EXPECT_EQ(TextOf(map.FindNext(Str("b"))->key), "c");
    EXPECT_EQ(TextOf(map.FindPrevious(Str("a"))->key), "c");
    // Null stands both for walking off either end and for a key that is not in the map, so a
    // caller cannot tell the two apart from the result.
    EXPECT_EQ(map.FindNext(Str("a")), nullptr);
    EXPECT_EQ(map.FindPrevious(Str("b")), nullptr);
    EXPECT_EQ(map.FindNext(Str("zz")), nullptr);
    EXPECT_EQ(map.FindPrevious(Str("zz")), nullptr);
    // The text lists the entries in the same order.
    CDS_Map back;
    ASSERT_TRUE(back.ReadText(Owned(map.WriteText()).c_str(), false));
    EXPECT_EQ(KeysInOrder(back), (std::vector<std::string> {"b", "c", "a"}));
}

TEST_F(DsMap, KeysSharingAHashStayApart)
{
    // These two strings have the same 32-bit CRC, so they share a bucket whatever the bucket
    // count, and comparing hashes cannot separate them; only comparing the keys can. The asserts
    // come first because the rest of the test proves nothing without this collision.
    ASSERT_EQ(CRC32_String("plumless"), 0xB224F3DAu);
    ASSERT_EQ(CRC32_String("buckeroo"), 0xB224F3DAu);
    CDS_Map map;
    EXPECT_TRUE(map.Add(Str("plumless"), Real(1)));
    EXPECT_TRUE(map.Add(Str("buckeroo"), Real(2)));
    EXPECT_EQ(map.Size(), 2);
    EXPECT_EQ(map.Find(Str("plumless"))->value.val, 1.0);
    EXPECT_EQ(map.Find(Str("buckeroo"))->value.val, 2.0);

    // Setting one never replaces the other.
    map.Set(Str("buckeroo"), Real(3));
    EXPECT_EQ(map.Size(), 2);
    EXPECT_EQ(map.Find(Str("plumless"))->value.val, 1.0);
    EXPECT_EQ(map.Find(Str("buckeroo"))->value.val, 3.0);

    // Deleting one never removes the other.
    EXPECT_TRUE(map.Delete(Str("buckeroo")));
    EXPECT_EQ(map.Size(), 1);
    ASSERT_NE(map.Find(Str("plumless")), nullptr);
    // The other key with the same hash is still in the bucket here, so this delete must fail
    // rather than take that one.
    EXPECT_FALSE(map.Delete(Str("buckeroo")));

    CDS_Map other;
    // Set appends when the key is missing. Both entries land in one bucket, where insertion order
    // decides the iteration order.
    other.Set(Str("plumless"), Real(1));
    other.Set(Str("buckeroo"), Real(2));
    EXPECT_EQ(other.Size(), 2);
    EXPECT_EQ(KeysInOrder(other), (std::vector<std::string> {"plumless", "buckeroo"}));
}

// Add returns false and leaves the old value when the key exists. Replace returns whether the key
// was there already, and stores the value in either case.
TEST_F(DsMap, AddKeepsAndReplaceAdds)
{
    CDS_Map map;
    EXPECT_TRUE(map.Add(Str("k"), Real(1)));
    EXPECT_FALSE(map.Add(Str("k"), Real(2)));
    EXPECT_EQ(map.Find(Str("k"))->value.val, 1.0);
    EXPECT_FALSE(map.Replace(Str("new"), Real(5)));
    EXPECT_EQ(map.Find(Str("new"))->value.val, 5.0);
    EXPECT_TRUE(map.Replace(Str("new"), Real(6)));
    EXPECT_EQ(map.Find(Str("new"))->value.val, 6.0);
    Value previous;
    map.Set(Str("k"), Real(9), &previous.v);
    EXPECT_EQ(previous.v.val, 1.0);
    // For a key that was not there, the out value receives the value just stored (4), not
    // undefined, so it does not show whether Set added or replaced.
    map.Set(Str("fresh"), Real(4), &previous.v);
    EXPECT_EQ(previous.v.val, 4.0);
}

TEST_F(DsMap, NumericKeysMatchByHashThenWithinThePrecision)
{
    CDS_Map map;
    map.Add(Real(0.1), Str("tenth"));
    EXPECT_TRUE(map.Exists(Real(0.1)));
    // A lookup goes to the bucket of the hash first and compares only there. The difference of
    // 1e-12 is within the precision, but the key hashes to bucket 4003 while the entry lies in
    // 3127, so the two never meet.
    EXPECT_FALSE(map.Exists(Real(0.1 + 1e-12))); // equal by compare, other bucket
    map.Add(Real(7), Str("seven"));
    EXPECT_EQ(TextOf(map.Find(Int32(7))->value), "seven");
    // Set with the int32 key replaces the key as well.
    map.Set(Int32(7), Str("SEVEN"));
    EXPECT_EQ(map.Size(), 2);
    // The entry was added under Real(7). Finding it by that key and seeing an int32 kind shows
    // that Set stored the new key along with the new value, in the same entry.
    EXPECT_EQ(map.Find(Real(7))->key.kind, VALUE_INT32);
}

TEST_F(DsMap, ManyEntriesInOneBucketKeepInsertionOrder)
{
    // With a single bucket all 5000 keys form one sequence, so deletions have to work at its start
    // and between neighbours.
    CDS_Map map(1);
    for (int i = 0; i < 5000; ++i) map.Add(Real(i), Real(-i));
    for (int i = 0; i < 5000; i += 2) ASSERT_TRUE(map.Delete(Real(i)));
    EXPECT_EQ(map.Size(), 2500);
    // The even keys are gone, so the visit must give 1, 3, 5 and so on. One key out of place turns
    // the flag false for good.
    int expected = 1;
    bool ordered = true;
    map.ForEachEntry([&](DsMapEntry& e) {
        ordered = ordered && e.key.val == expected;
        expected += 2;
    });
    EXPECT_TRUE(ordered);
    for (int i = 0; i < 5000; ++i) EXPECT_EQ(map.Exists(Real(i)), i % 2 == 1) << i;
}

TEST_F(DsMap, ReadingAForeignTextEmptiesTheMap)
{
    CDS_Map map;
    // An entry is put back before each bad text, so each size of 0 shows that this very call
    // emptied the map and not an earlier one. A failed read therefore loses the old contents.
    map.Add(Str("x"), Real(1));
    EXPECT_FALSE(map.ReadText("2E01000000000000", false));
    EXPECT_EQ(map.Size(), 0);
    map.Add(Str("x"), Real(1));
    EXPECT_FALSE(map.ReadText("4", false));
    EXPECT_EQ(map.Size(), 0);
    // A count that the text cannot hold.
    map.Add(Str("x"), Real(1));
    EXPECT_FALSE(map.ReadText("92010000FFFFFF7F", false));
    EXPECT_EQ(map.Size(), 0);
}

TEST_F(DsMap, OlderTextAddsEveryRecord)
{
    CDS_Map map;
    ASSERT_TRUE(map.ReadText("1:6162:4004000000000000", false));
    ASSERT_EQ(map.Size(), 1);
    EXPECT_EQ(map.Find(Str("ab"))->value.val, 2.5);

    // Fields are parted by colons and records by commas. The short numbers 3FF0 and 4000 read as 1
    // and 2, so digits left off the end count as zeros.
    ASSERT_TRUE(map.ReadText("3:61:62,0:3FF0:4000", false));
    EXPECT_EQ(TextOf(map.Find(Str("a"))->value), "b");
    EXPECT_EQ(map.Find(Real(1))->value.val, 2.0);

    // The same key appears twice and both records are kept, unlike with Add. Find gives the
    // earlier one (2.5), and the later one (3.0) shows only once the first is deleted. The size of
    // 2 also shows that the entries of the previous text are gone.
    ASSERT_TRUE(map.ReadText("1:6162:4004000000000000,1:6162:4008000000000000", false));
    EXPECT_EQ(map.Size(), 2);
    EXPECT_EQ(map.Find(Str("ab"))->value.val, 2.5);
    EXPECT_TRUE(map.Delete(Str("ab")));
    EXPECT_EQ(map.Find(Str("ab"))->value.val, 3.0);

    // The value is missing, so no entry is made, but the read still returns true and the old
    // entries are dropped. Success here does not mean that anything was read.
    ASSERT_TRUE(map.ReadText("1:6162", false)); // ends inside its record
    EXPECT_EQ(map.Size(), 0);
}

TEST_F(DsMap, ClearDestroysNestedListsButDeleteDoesNot)
{
    const int32_t kept = DsList_Create();
    const int32_t doomed = DsList_Create();
    CDS_Map map;
    // A nested list is stored as a real holding the list's index, with a mark bit added to the
    // kind. Clear follows the mark and destroys that list; Delete drops the entry and leaves the
    // list to its other users.
    RValue mark;
    ValueMakeReal(mark, kept);
    mark.kind |= VALUE_MARK_LIST;
    map.Add(Str("kept"), mark);
    mark.val = doomed;
    map.Add(Str("doomed"), mark);
    map.Delete(Str("kept"));
    map.Clear();
    EXPECT_TRUE(Ds_Exists(kept, DS_KIND_LIST));
    EXPECT_FALSE(Ds_Exists(doomed, DS_KIND_LIST));
}

TEST_F(DsMap, AssignCopiesInTheSourceOrder)
{
    // The bucket counts differ on purpose. The one-bucket target shows the order in which Assign
    // appended, so equal key orders mean that the source was walked in its own iteration order.
    // The target loses its old entry and keeps its own bucket count.
    CDS_Map source(8);
    for (const char* k : {"a", "b", "c", "d"}) source.Add(Str(k), Str(k));
    CDS_Map target(1); // one bucket: iterates in the order of appending
    target.Add(Str("gone"), Real(0));
    target.Assign(source);
    EXPECT_EQ(target.Size(), 4);
    EXPECT_FALSE(target.Exists(Str("gone")));
    EXPECT_EQ(target.BucketCount(), 1u);
    EXPECT_EQ(KeysInOrder(target), KeysInOrder(source));
}

TEST_F(DsMap, CreateDsMapFillsAMapInTheLowestFreeSlot)
{
    // Each entry is a key, a number and a text. The number counts when the text is null ("id"
    // becomes 3.0), otherwise the text does ("status" becomes "ok"). The second "id" is ignored,
    // which leaves two entries.
    const int32_t index =
        CreateDsMap(3, "id", 3.0, static_cast<const char*>(nullptr), "status", 0.0, "ok", "id", 9.0, "dup");
    CDS_Map* map = DsMap_Get(index);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(map->Find(Str("id"))->value.val, 3.0);
    EXPECT_EQ(TextOf(map->Find(Str("status"))->value), "ok");
    EXPECT_EQ(map->Size(), 2);
    EXPECT_EQ(DsMap_Get(-1), nullptr);
    EXPECT_EQ(DsMap_Get(1), nullptr);
}


namespace {

// A plain model of the map: buckets of (key, value) in insertion order.
TEST_F(DsMap, RandomChangesMatchASimpleModel)
{
    // The count must be a power of two, because the model picks its bucket with a mask of buckets
    // - 1. Twelve keys over eight buckets make sharing certain.
    const uint32_t buckets = 8;
    CDS_Map map(buckets);
    std::vector<std::vector<std::pair<std::string, int>>> model(buckets);
    const char* keys[] = {"plumless", "buckeroo", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    uint32_t seed = 12345;
    // A fixed seed and unsigned wraparound give the same run every time. Each draw takes 15 of the
    // upper bits, so it lies in 0..32767.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int step = 0; step < 20000; ++step) {
        const char* key = keys[next() % std::size(keys)];
        auto& bucket = model[CRC32_String(key) & (buckets - 1)];
        // Looked up before the map changes, since it serves both as the expected result and as the
        // place to update in the model.
        auto it = std::find_if(bucket.begin(), bucket.end(), [&](auto& e) { return e.first == key; });
        const int value = static_cast<int>(next());
        switch (next() % 3) {
        case 0:
            EXPECT_EQ(map.Add(Str(key), Real(value)), it == bucket.end());
            if (it == bucket.end()) bucket.emplace_back(key, value);
            break;
        case 1:
            // Setting an existing key changes the value in place: the model keeps the entry's
            // position in its bucket, and the later order check holds the map to that.
            map.Set(Str(key), Real(value));
            if (it == bucket.end())
                bucket.emplace_back(key, value);
            else
                it->second = value;
            break;
        default:
            EXPECT_EQ(map.Delete(Str(key)), it != bucket.end());
            if (it != bucket.end()) bucket.erase(it);
            break;
        }
        // The full comparison is costly, so it runs at steps 0, 97, 194 and so on, 207 times in
        // all. The return values of Add and Delete are checked at each such step regardless.
        if (step % 97 != 0) continue;
        std::vector<std::string> expected;
        for (auto& b : model)
            for (auto& e : b) {
                expected.push_back(e.first);
                ASSERT_EQ(map.Find(Str(e.first.c_str()))->value.val, e.second) << step;
            }
        ASSERT_EQ(KeysInOrder(map), expected) << step;
    }
}

} // namespace

} // namespace DsMapTests
