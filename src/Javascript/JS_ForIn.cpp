/*
 * Walks the properties of an object, and on request those of its prototypes, for the for-in loops
 * of the bytecode machine. A loop calls the iterator hook once, the next-name hook until it yields
 * undefined, and then the delete hook. Inside the iterator, GetNext pulls candidates from Step,
 * filters them with Accepts, and hands over to a child iterator on the prototype when its own
 * object is exhausted. Iterators of running loops are registered in g_loopIterators, so the
 * collector can mark their objects and loops that were abandoned can still be ended. PairList is a
 * separate helper that collects name and value copies.
 */
#include "Javascript/JS_ForIn.h"

#include "Base/Error.h"
#include "Code/Code_Collector.h"
#include "Code/Code_Object.h"
#include "Code/Code_SlotMap.h"
#include "Code/Code_Variable.h"
#include "Javascript/JS_Convert.h"
#include "Javascript/JS_Exception.h"
#include "Javascript/JS_Object.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace {

// The iterators of for-in loops under way (made by the loop's hook, deleted
// by its end).
std::unordered_set<const ForInIterator*> g_loopIterators;

const char* const kStackInbalance =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

void Reset(RValue& v)
{
    ValueFree(v);
}

} // namespace

// Recurses through the children, so each prototype level the walk has reached is marked along with
// the object it started from.
void ForInIterator::MarkObjects(const CollectorMarks& marks) const
{
    marks.Object(m_object);
    marks.Object(m_start);
    if (m_child != nullptr) m_child->MarkObjects(marks);
}

void JS_MarkForInLoops(const CollectorMarks& marks)
{
    for (const ForInIterator* iterator : g_loopIterators) iterator->MarkObjects(marks);
}

void JS_EndForInLoops()
{
    for (const ForInIterator* iterator : g_loopIterators) delete iterator;
    g_loopIterators.clear();
}

void JS_EndForInLoop(void* iterator)
{
    const auto* loop = static_cast<const ForInIterator*>(iterator);
    // The pointer is only compared with the registered ones before it is deleted, so a copy left
    // over from a loop that has ended is harmless: erase finds nothing and no memory behind it is
    // read.
    if (g_loopIterators.erase(loop) != 0) delete loop;
}

ForInIterator::~ForInIterator()
{
    delete m_child;
    ReleaseNames();
}

void ForInIterator::ReleaseNames()
{
    for (RValue& name : m_names) ValueFree(name);
    m_names.clear();
    m_nextName = 0;
}

// Takes copies of the keys only, not of the values. Properties added after this point are not
// listed, and values are read when their turn comes, so the loop sees changes made in its body.
void ForInIterator::TakeNames()
{
    ReleaseNames();
    const CVariableList* list = m_object != nullptr ? m_object->m_properties : nullptr;
    if (list == nullptr) return;
    m_names.reserve(static_cast<size_t>(list->Count()));
    for (int bucket = 0; bucket < VARIABLE_LIST_BUCKETS; ++bucket) {
        for (const VariableListNode* node = list->Bucket(bucket); node != nullptr; node = node->bucketNext) {
            m_names.emplace_back();
            JS_CopyValue(m_names.back(), node->key);
        }
    }
}

// Restarts the iterator from scratch and clears both public switches, so callers set prototypeWalk
// and includeInternal after this call.
void ForInIterator::Init(KWObjectBase* object, uint32_t mask)
{
    delete m_child;
    m_child = nullptr;
    m_childMade = false;
    m_object = object;
    m_phase = 0;
    // An instance's slots are all variables; a script object's first two hold
    // its prototype and elements.
    m_position = object != nullptr && KWObjectBase_IsInstance(object) ? 0 : 2;
    m_mask = mask;
    prototypeWalk = false;
    includeInternal = false;
    m_start = nullptr;
    TakeNames();
    // Phase 2 goes straight to the named properties. For a null object the key list is empty, so
    // the first step ends the walk before m_object is read.
    if (object == nullptr || object->m_slotCount <= 0 || object->SparseMap() == nullptr) m_phase = 2;
}

// Moves through phase 0 (numbered slots), 1 (elements), 2 (named properties) and 3 (finished). It
// applies no filter: a pair with an unset value may come out, and Accepts is what turns it down.
bool ForInIterator::Step(RValue& name, RValue& value)
{
    Reset(name);
    ValueRelease(value);
    JS_MakeUnset(value);
    while (m_phase == 0) {
        if (m_position >= m_object->m_slotCount) {
            m_phase = 1;
            m_position = 0;
            break;
        }
        const int32_t slot = m_position++;
        const int32_t scope = m_object == g_globalObject ? SCOPE_GLOBAL : SCOPE_SELF;
        const char* slotName = Variable_NameByScope(nullptr, scope, VARIABLE_ID_SLOT_BASE + slot);
        ValueMakeString(name, slotName != nullptr ? slotName : "");
        JS_CopyValue(value, *m_object->GetSlot(slot));
        // Without this bit the mask of a for-in loop would reject the variable.
        value.flags |= VALUE_FLAG_ENUMERABLE; // every variable is
        return true;
    }
    if (m_phase == 1) {
        // The holder is fetched anew on each step, so elements added or removed by the loop body
        // are taken into account.
        KWObjectBase* holder = KWObjectBase_IsInstance(m_object) ? nullptr : JS_ElementHolder(m_object);
        if (holder == nullptr || m_position >= holder->m_slotCount) {
            m_phase = 2;
            if (holder == nullptr || holder->m_slotCount == 0) {
                // There are no elements to give, so an empty name goes out with the value still
                // unset. GetNext rejects that pair and steps again, now in phase 2.
                ValueMakeString(name, "");
                return true;
            }
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "%d", m_position);
            ValueMakeString(name, text);
            JS_CopyValue(value, *holder->GetSlot(m_position));
            // With three elements the names are "0", "1" and "2"; after "2" the position reaches 3
            // and the phase moves on.
            if (++m_position >= holder->m_slotCount) m_phase = 2;
            return true;
        }
    }
    while (m_phase == 2) {
        if (m_nextName >= m_names.size()) {
            m_phase = 3;
            ReleaseNames();
            return false;
        }
        const RValue& key = m_names[m_nextName++];
        const CVariableList* list = m_object->m_properties;
        const VariableListNode* node = nullptr;
        // The lookup follows the kind of the key: text by name, an integer by variable id, and
        // other kinds by value.
        if (list != nullptr && ValueKind(key) == VALUE_STRING) node = list->FindByName(ValueStringText(key) != nullptr ? ValueStringText(key) : "");
        else if (list != nullptr && ValueKind(key) == VALUE_INT32) node = list->FindById(key.v32);
        else if (list != nullptr) node = list->FindByValue(key);
        if (node == nullptr) continue; // deleted since the walk began
        JS_CopyValue(value, node->value);
        if (ValueKind(node->key) == VALUE_INT32) {
            // A variable of an instance (or of the globals) is kept by its
            // id: it is listed by its name, and every variable is enumerable.
            const int32_t id = node->key.v32;
            const char* variable = Variable_DynamicNameOf(id);
            if (variable == nullptr)
                variable = Variable_NameByScope(nullptr, m_object == g_globalObject ? SCOPE_GLOBAL : SCOPE_SELF, id);
            ValueMakeString(name, variable);
            value.flags |= VALUE_FLAG_ENUMERABLE;
        } else {
            JS_CopyValue(name, node->key);
        }
        return true;
    }
    return false;
}

bool ForInIterator::Lists(const char* name, const RValue& value, uint32_t mask, bool includeInternal)
{
    // Internal names begin with two brackets and have something after them: "[[Class]]" is hidden,
    // while a property named just "[[" is listed.
    if (!includeInternal && name[0] == '[' && name[1] == '[' && name[2] != '\0') return false;
    if (mask != 0 && (value.flags & mask) == 0) return false;
    return !JS_IsUnset(value);
}

bool ForInIterator::Accepts(const RValue& name, const RValue& value)
{
    const char* text = ValueStringText(name);
    if (text == nullptr) text = "";
    if (!Lists(text, value, m_mask, includeInternal)) return false;
    // Only prototype iterators have a start object; on the first object nothing can shadow a name.
    if (m_start == nullptr) return true;
    // A name is listed on a prototype only when the start object reads the
    // same value there (nothing nearer the start shadows it).
    RValue fromStart, fromHere;
    JS_MakeUnset(fromStart);
    JS_MakeUnset(fromHere);
    JS_Object_GetProperty(m_start, fromStart, text);
    JS_Object_GetProperty(m_object, fromHere, text);
    const bool same = fromStart.kind == fromHere.kind && fromStart.v64 == fromHere.v64 && fromStart.flags == fromHere.flags;
    ValueFree(fromStart);
    ValueFree(fromHere);
    return same;
}

bool ForInIterator::GetNext(RValue& name)
{
    RValue value;
    JS_MakeUnset(value);
    const bool found = GetNext(name, value);
    ValueFree(value);
    return found;
}

// Returns one accepted pair per call. Once its own object is done it delegates to the child, which
// does the same one level further up, so the recursion is as deep as the prototype level reached.
bool ForInIterator::GetNext(RValue& name, RValue& value)
{
    while (m_phase != 3) {
        if (!Step(name, value)) break;
        if (Accepts(name, value)) return true;
        Reset(name);
    }
    ValueRelease(value);
    JS_MakeUnset(value);
    Reset(name);
    if (!prototypeWalk) return false;
    if (!m_childMade) {
        // Set even when there is no prototype, so later calls neither look for one again nor
        // restart a finished child.
        m_childMade = true;
        if (KWObjectBase* prototype = JS_Prototype(m_object)) {
            m_child = new ForInIterator;
            m_child->Init(prototype, m_mask);
            m_child->prototypeWalk = true;
            m_child->includeInternal = includeInternal;
            // Passes on the original start rather than the direct parent. For a chain A, B, C the
            // iterators on B and C both compare against A.
            m_child->m_start = m_start != nullptr ? m_start : m_object;
        }
    }
    if (m_child == nullptr) return false;
    if (m_child->GetNext(name, value)) return true;
    delete m_child;
    m_child = nullptr;
    return false;
}

void PairList::Add(const RValue& name, const RValue& value)
{
    auto* node = new PairNode;
    JS_CopyValue(node->name, name);
    JS_CopyValue(node->value, value);
    if (m_tail != nullptr) m_tail->next = node;
    else m_head = node;
    m_tail = node;
    ++m_count;
}

void PairList::ReleasePair(PairNode* node)
{
    ValueFree(node->name);
    ValueFree(node->value);
}

// The links are reset whatever the ownership. With 0 the nodes stay allocated, so whoever took
// them through Head must delete them.
void PairList::Clear(int ownership)
{
    for (PairNode* node = m_head; node != nullptr;) {
        PairNode* next = node->next;
        if (ownership == 1 || ownership == 3) ReleasePair(node);
        if (ownership != 0) delete node;
        node = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}

void JS_HookForInIterator(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueRelease(result);
    ValueMakeUndefined(result);
    // Looping over undefined or null is no error: the result stays undefined, and the delete hook
    // accepts that as nothing to end.
    if (argc < 1 || ValueKind(args[0]) == VALUE_UNDEFINED || ValueKind(args[0]) == VALUE_NULL) return;
    RValue object;
    ValueMakeUndefined(object);
    if (F_JS_ToObject(object, args[0]) != JS_DONE) {
        JS_RaiseTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    auto* iterator = new ForInIterator;
    iterator->Init(object.pObj, VALUE_FLAG_ENUMERABLE);
    iterator->prototypeWalk = true;
    // Registered before any loop code runs, so a collector pass during the body finds the objects
    // being walked.
    g_loopIterators.insert(iterator);
    result.v64 = 0;
    result.ptr = iterator;
    result.flags = 0;
    result.kind = VALUE_ITERATOR;
}

void JS_HookForInIteratorGetNext(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueRelease(result);
    ValueMakeUndefined(result);
    if (argc < 1 || ValueKind(args[0]) != VALUE_ITERATOR || args[0].ptr == nullptr) {
        Error_Raise("%s", kStackInbalance);
        return;
    }
    static_cast<ForInIterator*>(args[0].ptr)->GetNext(result);
}

// Ends a loop normally. Undefined is accepted quietly, but another kind of value means the stack
// is out of step and is reported.
void JS_HookForInIteratorDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    ValueRelease(result);
    ValueMakeUndefined(result);
    if (argc < 1 || ValueKind(args[0]) == VALUE_UNDEFINED) return;
    if (ValueKind(args[0]) != VALUE_ITERATOR) {
        Error_Raise("%s", kStackInbalance);
        return;
    }
    auto* iterator = static_cast<ForInIterator*>(args[0].ptr);
    g_loopIterators.erase(iterator);
    delete iterator;
    // The stack entry is cleared so that a second delete on it returns early instead of reaching
    // the freed iterator.
    ValueMakeUndefined(args[0]);
}
