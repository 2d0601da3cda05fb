// Maps and lists to JSON text and back.
#include "Support/DsTestSupport.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsMap.h"
#include "Support/Support_Json.h"

#include <string>

namespace JsonTests {

class Json : public DsTest {
protected:
    // The pool takes the new structure and returns the index that scripts would use. Nothing is
    // deleted in the tests, since the fixture's TearDown shuts the pools down.
    int32_t NewMap() { return g_DsMapPool.Store(new CDS_Map()); }
    int32_t NewList() { return g_DsListPool.Store(new CDS_List()); }
    static void Put(int32_t map, Value key, Value value) { DsMap_Get(map)->Add(key.v, value.v); }
    // Builds a reference to another structure: its index as a real, with the mark in the kind
    // telling a map from a list.
    static Value Marked(int32_t index, uint32_t mark)
    {
        Value v = Real(index);
        v.v.kind |= mark;
        return v;
    }
    static std::string Encode(int32_t map)
    {
        // Json_EncodeMap leaves the text alone when the index names no map, so this word coming
        // back means that nothing was encoded.
        std::string text = "<none>";
        Json_EncodeMap(map, &text);
        return text;
    }
};

TEST_F(Json, MapsAreWrittenInTheSpacedFormWithSixDecimals)
{
    const int32_t map = NewMap();
    Put(map, Str("a"), Real(1));
    Put(map, Str("b"), Str("x"));
    // Members in the map's iteration order (bucket by bucket: "b" files before "a").
    EXPECT_EQ(Encode(map), "{ \"b\": \"x\", \"a\": 1.000000 }");
    EXPECT_EQ(Encode(NewMap()), "{ }");
    EXPECT_EQ(Encode(99), "<none>");

    const int32_t kinds = NewMap();
    // The real key 2.7 is truncated to the name "2", and an undefined value is written as an empty
    // object.
    Put(kinds, Real(2.7), Undefined());
    Put(kinds, Str("big"), Int64(int64_t(1) << 40));
    Put(kinds, Str("yes"), Bool(true));
    Put(kinds, Str("esc"), Str("a/b\"c\n\x01"));
    const std::string text = Encode(kinds);
    // Looked for one at a time, because the order of the members depends on the buckets their keys
    // fall into.
    for (const char* part : {"\"2\": { }", "\"big\": 1099511627776", "\"yes\": true", "\"esc\": \"a\\/b\\\"c\\n\\u0001\""})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
}

TEST_F(Json, NestedStructuresFollowTheirMarks)
{
    const int32_t outer = NewMap(), inner = NewMap(), list = NewList();
    Put(inner, Str("k"), Real(0.5));
    g_DsListPool.Get(list)->Add(Real(1).v);
    g_DsListPool.Get(list)->Add(Marked(inner, VALUE_MARK_MAP).v);
    Put(outer, Str("l"), Marked(list, VALUE_MARK_LIST));
    // No map 77 was stored, so the reference is written as null and the member keeps its name.
    Put(outer, Str("gone"), Marked(77, VALUE_MARK_MAP));
    const std::string text = Encode(outer);
    EXPECT_NE(text.find("\"l\": [ 1.000000, { \"k\": 0.500000 } ]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"gone\": null"), std::string::npos) << text;
    // A map that holds itself ends in null instead of recursing forever.
    Put(inner, Str("self"), Marked(inner, VALUE_MARK_MAP));
    EXPECT_NE(Encode(inner).find("null"), std::string::npos);
}

TEST_F(Json, TextsBecomeNewMaps)
{
    // A null member of the object is dropped, leaving "b" and "n", but a null in an array becomes
    // 0 so that later items keep their places. The true becomes the real 1.
    const int32_t map = Json_DecodeInto("{ \"a\": null, \"b\": [null, true, \"s\", {\"c\": 2}], \"n\": 7 }", -1);
    ASSERT_GE(map, 0);
    CDS_Map* decoded = DsMap_Get(map);
    EXPECT_EQ(decoded->Size(), 2);
    EXPECT_FALSE(decoded->Exists(Str("a").v));
    DsMapEntry* b = decoded->Find(Str("b").v);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->value.kind, VALUE_REAL | VALUE_MARK_LIST);
    // The nested list lives in the pool, and the map holds only its index as a marked real.
    CDS_List* list = g_DsListPool.Get(int32_t(b->value.val));
    ASSERT_EQ(list->Size(), 4);
    EXPECT_EQ(list->GetItem(0)->val, 0);
    EXPECT_EQ(list->GetItem(1)->val, 1);
    EXPECT_EQ(TextOf(*list->GetItem(2)), "s");
    EXPECT_EQ(list->GetItem(3)->kind, VALUE_REAL | VALUE_MARK_MAP);
    EXPECT_EQ(decoded->Find(Str("n").v)->value.val, 7);
    // Into an existing map: members added, the answer -1.
    EXPECT_EQ(Json_DecodeInto("{ \"z\": 1 }", map), -1);
    EXPECT_TRUE(decoded->Exists(Str("z").v));
    for (const char* bad : {"", "[1, 2]", "{ \"a\": ", "nonsense"})
        EXPECT_EQ(Json_DecodeInto(bad, -1), -1) << bad;
    // Text after the first whole object is not read.
    const int32_t trailing = Json_DecodeInto("{ \"a\": 1 } x", -1);
    ASSERT_GE(trailing, 0);
    EXPECT_EQ(DsMap_Get(trailing)->Find(Str("a").v)->value.val, 1);
}

} // namespace JsonTests
