// Property iteration: one iterator walks an object's numbered slots (from
// slot 2; an instance's from slot 0), then its elements (an instance has
// none), then its named properties in bucket order, filtered by attribute
// bits, and may go on up the prototype chain skipping names that an object
// nearer the start shadows. Variables (numbered slots, and entries kept by a
// variable id) are listed by their names and are all enumerable. The pair
// list gathers name and value pairs for the Object built-ins.
#pragma once

#include "Code/RValue.h"
#include "Code/Code_VariableList.h"

#include <vector>

class CInstance;
class CollectorMarks;
class KWObjectBase;

class ForInIterator final : public ValueOwnedObject {
public:
    ForInIterator() = default;
    ~ForInIterator() override;
    ForInIterator(const ForInIterator&) = delete;
    ForInIterator& operator=(const ForInIterator&) = delete;

    // Walks the object's own properties whose flags share a bit with the
    // mask (0: every property).
    void Init(KWObjectBase* object, uint32_t mask);
    // The next own name and value (both owned by the caller); false when
    // the own properties are exhausted.
    bool Step(RValue& name, RValue& value);
    // The next accepted name (a string value owned by the caller), going on
    // up the prototypes when the walk flag is set; false at the end (name
    // undefined).
    bool GetNext(RValue& name);
    // The same with the value the walk read for the name (a copy owned by
    // the caller; unset at the end).
    bool GetNext(RValue& name, RValue& value);

    // Whether a walk with this mask lists a property of this name and value
    // (the prototype walk's shadowing test aside): no internal name unless
    // asked for, flags sharing a bit with the mask (0: any), a set value.
    static bool Lists(const char* name, const RValue& value, uint32_t mask, bool includeInternal);

    bool prototypeWalk = false;
    bool includeInternal = false;

    // Marks the objects the walk reads (its own, its start's, its child's).
    void MarkObjects(const CollectorMarks& marks) const;

private:
    KWObjectBase* m_object = nullptr;
    int m_phase = 3;
    int32_t m_position = 0;
    uint32_t m_mask = 0;
    KWObjectBase* m_start = nullptr; // where the enumeration began (prototype iterators)
    // The keys of the named properties when the walk began, in bucket order.
    // Each is looked up again when its turn comes, so a property deleted
    // before then is passed over and no node of the list is held across a
    // step (the loop body may delete, add or reuse any of them).
    std::vector<RValue> m_names;
    size_t m_nextName = 0;
    ForInIterator* m_child = nullptr;
    bool m_childMade = false;

    void TakeNames();
    void ReleaseNames();
    bool Accepts(const RValue& name, const RValue& value);
};

// A singly linked list of name and value pairs.
struct PairNode {
    PairNode* next = nullptr;
    RValue name{};
    RValue value{};
};

class PairList {
public:
    // What clearing does with a node: 0 leaves it, 1 releases its values
    // and deletes it, 2 deletes it, 3 releases its values and deletes it.
    explicit PairList(int ownership = 3) : m_ownership(ownership) {}
    ~PairList() { ClearOwn(); }
    PairList(const PairList&) = delete;
    PairList& operator=(const PairList&) = delete;

    // Appends copies (references taken) of the name and value.
    void Add(const RValue& name, const RValue& value);
    void Clear(int ownership);
    void ClearOwn() { Clear(m_ownership); }
    static void ReleasePair(PairNode* node);

    PairNode* Head() const { return m_head; }
    int32_t Count() const { return m_count; }

private:
    PairNode* m_head = nullptr;
    PairNode* m_tail = nullptr;
    int32_t m_count = 0;
    int m_ownership;
};

// The hooks of a for-in loop: the iterator over an object's enumerable
// properties and its prototypes' (an iterator value), the next name, the end.
void JS_HookForInIterator(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_HookForInIteratorGetNext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Marks the objects of every for-in loop's iterator not yet ended: a pass
// while code runs keeps the objects those loops walk.
void JS_MarkForInLoops(const CollectorMarks& marks);
// Ends the iterators of loops that never reached their end (an exception
// left them), with the environment whose objects they walk.
void JS_EndForInLoops();
// Ends the loop of one iterator a run gave up; nothing when the loop has
// ended already (a copy of its iterator value may be given up too).
void JS_EndForInLoop(void* iterator);
void JS_HookForInIteratorDelete(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
