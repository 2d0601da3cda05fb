// The list's gap and its slots past the end, against a plain model of the
// list: one array of slots where every deletion moves the later elements
// down and leaves real 0 behind, every clear leaves undefined slots, and a
// copy covers the source's capacity. Random runs of every operation (front
// deletions, deletions along the list, inserts, sets beyond the end, copies,
// sorts, texts) must leave both alike; plus the owner of an array held by a
// slot as the slot moves.
#include "Base/Random.h"
#include "Support/DsTestSupport.h"
#include "Support/Support_DsList.h"

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace DsListGapTests {

class DsListGap : public DsTest {};

// The list as one array of slots; slots past the array hold real 0.
struct ModelList {
    std::vector<Value> slots;
    int32_t length = 0;
    int32_t capacity = 0;

    Value& Slot(int64_t i)
    {
        if (i >= int64_t(slots.size())) slots.resize(size_t(i + 1), Real(0));
        return slots[size_t(i)];
    }
    Value At(int64_t i) const { return i < int64_t(slots.size()) ? slots[size_t(i)] : Real(0); }

    void Add(const Value& v)
    {
        if (length >= capacity) capacity = length + (capacity / 8 > 16 ? capacity / 8 : 16);
        Slot(length++) = v;
    }
    void Insert(int32_t p, const Value& v)
    {
        if (p < 0 || p > length) return;
        if (length >= capacity) capacity = length + 16;
        Slot(length);
        for (int32_t i = length; i > p; --i) slots[size_t(i)] = slots[size_t(i - 1)];
        slots[size_t(p)] = v;
        ++length;
    }
    void Set(int32_t p, const Value& v)
    {
        if (p < 0 || p > INT32_MAX - 17) return;
        if (p >= length) length = p + 1;
        if (length >= capacity) capacity = length + 16;
        Slot(p) = v;
    }
    void Replace(int32_t p, const Value& v)
    {
        if (p >= 0 && p < length) slots[size_t(p)] = v;
    }
    void Delete(int32_t p)
    {
        if (p < 0 || p >= length) return;
        for (int32_t i = p; i + 1 < length; ++i) slots[size_t(i)] = slots[size_t(i + 1)];
        slots[size_t(length - 1)] = Real(0);
        --length;
    }
    void Clear()
    {
        for (int32_t i = 0; i < length; ++i) slots[size_t(i)] = Undefined();
        length = 0;
    }
    void Assign(const ModelList& source)
    {
        for (int32_t i = 0; i < source.capacity; ++i) Slot(i) = source.At(i);
        capacity = source.capacity;
        length = source.length;
    }
    void Sort(bool ascending)
    {
        for (int32_t k = 1; k < length; ++k) {
            for (int32_t j = k; j >= 1; --j) {
                const int r = ValueCompare(slots[size_t(j - 1)].v, slots[size_t(j)].v, g_DsPrecision);
                if ((r > 0) != ascending) break;
                std::swap(slots[size_t(j - 1)], slots[size_t(j)]);
            }
        }
    }
    // A text read back: only the elements stay.
    void ReadBack()
    {
        slots.resize(size_t(length));
        capacity = length;
    }
};

std::string Describe(const RValue& v)
{
    switch (ValueKind(v)) {
    case VALUE_REAL: return "real " + std::to_string(v.val);
    case VALUE_STRING: return "string " + TextOf(v);
    case VALUE_UNDEFINED: return "undefined";
    default: return "kind " + std::to_string(ValueKind(v));
    }
}

void ExpectAlike(CDS_List& list, ModelList& model, const std::string& where)
{
    ASSERT_EQ(list.Size(), model.length) << where;
    ASSERT_EQ(list.Capacity(), model.capacity) << where;
    for (int32_t i = 0; i < model.length; ++i)
        ASSERT_EQ(Describe(*list.GetItem(i)), Describe(model.slots[size_t(i)].v)) << where << ", element " << i;
}

// Sets far beyond the end on both, which shows every slot past it.
void ExpectAlikePastTheEnd(CDS_List& list, ModelList& model, const std::string& where)
{
    const int32_t far = std::max<int32_t>(list.Size(), int32_t(model.slots.size())) + 3;
    list.Set(far, Real(-1));
    model.Set(far, Real(-1));
    ExpectAlike(list, model, where + ", past the end");
}

struct Pair {
    CDS_List list;
    ModelList model;
};

class Runner {
public:
    explicit Runner(uint32_t seed) : m_random(seed) {}

    // One random operation on pair `a` (`b` is the other pair, for copies).
    std::string Step(Pair& a, Pair& b)
    {
        const int32_t length = a.model.length;
        const int op = Pick(100);
        Value v = Pick(4) == 0 ? Str(("s" + std::to_string(Pick(50))).c_str()) : Real(Pick(50));
        if (op < 25) {
            a.list.Add(v);
            a.model.Add(v);
            return "add";
        }
        if (op < 45) { // the oldest first, as a particle limit trims
            a.list.Delete(0);
            a.model.Delete(0);
            return "delete at 0";
        }
        if (op < 65) {
            const int32_t p = Pick(length + 2) - 1;
            a.list.Delete(p);
            a.model.Delete(p);
            return "delete at " + std::to_string(p);
        }
        if (op < 73) {
            const int32_t p = Pick(length + 3) - 1;
            a.list.Insert(p, v);
            a.model.Insert(p, v);
            return "insert at " + std::to_string(p);
        }
        if (op < 83) {
            const int32_t p = Pick(length + 6) - 1;
            a.list.Set(p, v);
            a.model.Set(p, v);
            return "set at " + std::to_string(p);
        }
        if (op < 88) {
            const int32_t p = Pick(length + 2) - 1;
            a.list.Replace(p, v);
            a.model.Replace(p, v);
            return "replace at " + std::to_string(p);
        }
        if (op < 90) {
            a.list.Clear();
            a.model.Clear();
            return "clear";
        }
        if (op < 93) {
            a.list.Assign(&b.list);
            a.model.Assign(b.model);
            return "copy";
        }
        if (op < 95) {
            const bool ascending = Pick(2) == 0;
            a.list.Sort(ascending);
            a.model.Sort(ascending);
            return "sort";
        }
        if (op < 97) {
            const std::string text = Owned(a.list.WriteText());
            EXPECT_TRUE(a.list.ReadText(text.c_str(), false));
            a.model.ReadBack();
            return "text";
        }
        Value wanted = Real(Pick(50));
        const int32_t found = a.list.Find(wanted);
        int32_t expected = -1;
        for (int32_t i = 0; i < a.model.length && expected < 0; ++i)
            if (ValueCompare(a.model.slots[size_t(i)].v, wanted.v, g_DsPrecision) == 0) expected = i;
        EXPECT_EQ(found, expected);
        return "find";
    }

private:
    int32_t Pick(int32_t n) { return int32_t(m_random() % uint32_t(n)); }
    std::mt19937 m_random;
};

TEST_F(DsListGap, RandomRunsMatchTheModel)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Pair a, b;
        Runner runner(seed);
        for (int i = 0; i < 30; ++i) { // lists worth deleting from
            a.list.Add(Real(i));
            a.model.Add(Real(i));
            b.list.Add(Real(100 + i));
            b.model.Add(Real(100 + i));
        }
        for (int step = 0; step < 400; ++step) {
            const bool onA = step % 3 != 0;
            const std::string what = runner.Step(onA ? a : b, onA ? b : a);
            ExpectAlike(onA ? a.list : b.list, onA ? a.model : b.model,
                        "seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " + what);
            if (HasFatalFailure()) return;
        }
        ExpectAlikePastTheEnd(a.list, a.model, "seed " + std::to_string(seed));
        ExpectAlikePastTheEnd(b.list, b.model, "seed " + std::to_string(seed));
        if (HasFatalFailure()) return;
    }
}

// The cases the random runs reach only by chance, each spelled out.
TEST_F(DsListGap, FrontDeletionsThenEveryOtherOperation)
{
    const auto fill = [](CDS_List& list, ModelList& model, int n) {
        for (int i = 0; i < n; ++i) {
            list.Add(Real(i));
            model.Add(Real(i));
        }
        for (int i = 0; i < n / 2; ++i) {
            list.Delete(0);
            model.Delete(0);
        }
    };
    struct Case {
        const char* name;
        void (*apply)(CDS_List&, ModelList&);
    };
    const Case cases[] = {
        {"insert at the front", [](CDS_List& l, ModelList& m) { l.Insert(0, Real(-5)); m.Insert(0, Real(-5)); }},
        {"insert in the middle", [](CDS_List& l, ModelList& m) { l.Insert(7, Real(-5)); m.Insert(7, Real(-5)); }},
        {"append", [](CDS_List& l, ModelList& m) { l.Add(Str("end")); m.Add(Str("end")); }},
        {"set beyond the end", [](CDS_List& l, ModelList& m) { l.Set(90, Real(9)); m.Set(90, Real(9)); }},
        {"sort descending", [](CDS_List& l, ModelList& m) { l.Sort(false); m.Sort(false); }},
        {"delete the last", [](CDS_List& l, ModelList& m) { l.Delete(l.Size() - 1); m.Delete(m.length - 1); }},
        {"clear", [](CDS_List& l, ModelList& m) { l.Clear(); m.Clear(); }},
        {"text", [](CDS_List& l, ModelList& m) {
             CDS_List read;
             ASSERT_TRUE(read.ReadText(Owned(l.WriteText()).c_str(), false));
             for (int32_t i = 0; i < m.length; ++i) EXPECT_EQ(read.GetItem(i)->val, m.slots[size_t(i)]->val);
             EXPECT_EQ(read.Size(), m.length);
         }},
    };
    for (const Case& c : cases) {
        CDS_List list;
        ModelList model;
        fill(list, model, 200);
        c.apply(list, model);
        ExpectAlike(list, model, c.name);
        ExpectAlikePastTheEnd(list, model, c.name);
    }
}

TEST_F(DsListGap, CopyOfAListWithAGapAndDeletedSlots)
{
    CDS_List source, target;
    ModelList sourceModel, targetModel;
    for (int i = 0; i < 300; ++i) {
        target.Add(Str("old"));
        targetModel.Add(Str("old"));
    }
    for (int i = 0; i < 40; ++i) {
        source.Add(Real(i));
        sourceModel.Add(Real(i));
    }
    for (int p : {0, 0, 10, 20, 5}) {
        source.Delete(p);
        sourceModel.Delete(p);
    }
    // The target keeps its strings beyond the source's capacity.
    target.Assign(&source);
    targetModel.Assign(sourceModel);
    ExpectAlike(target, targetModel, "copy");
    ExpectAlikePastTheEnd(target, targetModel, "copy");
    target.Assign(nullptr);
    EXPECT_EQ(target.Size(), 0);
}

// An array that a slot owns stays owned by that slot as the gap moves it
// and as the block grows.
TEST_F(DsListGap, AnArrayOwnedByItsSlotFollowsIt)
{
    CDS_List list;
    for (int i = 0; i < 10; ++i) list.Add(Real(i));
    {
        Value array = Row({1, 2});
        array->pArray->owner = nullptr; // the list's slot becomes the owner
        list.Add(array);
    }
    ArrayRecord* record = list.GetItem(10)->pArray;
    ASSERT_EQ(record->owner, list.GetItem(10));
    int32_t at = 10;
    for (int p : {0, 3, 0}) {
        list.Delete(p);
        --at;
        ASSERT_EQ(list.GetItem(at)->pArray, record);
        EXPECT_EQ(record->owner, list.GetItem(at));
    }
    list.Insert(0, Real(-1)); // moves the gap back over the array
    EXPECT_EQ(record->owner, list.GetItem(8));
    for (int i = 0; i < 1000; ++i) list.Add(Real(i)); // the block grows
    EXPECT_EQ(record->owner, list.GetItem(8));
}

} // namespace DsListGapTests
