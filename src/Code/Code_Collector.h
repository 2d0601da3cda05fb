// The collector pass over script objects: frees every registered object that
// no root reaches. Runs only while the object runtime is on.
//
// The roots are:
// - the global object;
// - every instance (their lists belong to the rooms, not to the collector);
// - the data structures' values (their module installs the walk over them);
// - whatever a module keeps where the registry cannot see it: a C++ variable
//   or table holding an object (a shared accessor, the prototypes, a cached
//   object) or a value kept for a later step (the last thrown value). Such a
//   module adds a root walk when it makes what it keeps and removes it when
//   it lets go; the walk hands every object and value to the marks.
// Values reach further through objects' slots and properties and through
// the elements of arrays. Code that is running holds values the collector
// cannot see (the machine stack, compiled routines' own variables), so a
// pass runs only where no code runs: between a step's phases and, in the
// checked build with LW_COLLECT_AT_SAFE_POINTS set, whenever the outermost
// piece of code ends (see CodeRunScope) and where a call returns to the
// outermost routine of the only run (see GC_AtCallReturn).
#pragma once

#include "Code/RValue.h"

#include <cstdint>

class KWObjectBase;

// The mark map of the pass in progress.
class CollectorMarks {
public:
    CollectorMarks(uint8_t* marks, int32_t length) : m_marks(marks), m_length(length) {}
    void Object(KWObjectBase* object) const;
    void Value(const RValue& value) const;

private:
    uint8_t* m_marks;
    int32_t m_length;
};

using CollectorRootWalk = void (*)(const CollectorMarks& marks);
// Adding a walk already added, or removing one not added, does nothing.
void GC_AddRootWalk(CollectorRootWalk walk);
void GC_RemoveRootWalk(CollectorRootWalk walk);

// The data structures live above the values; their module installs the walk
// over every value they hold.
using ValueVisitor = void (*)(const RValue& value, void* context);
struct CollectorHooks {
    void (*forEachDataStructureValue)(ValueVisitor visit, void* context);
};
extern CollectorHooks g_collectorHooks;

void GC_MarkAndSweep();
// The end of the process, once the data structures are gone: frees every
// script object still registered (instances belong to their rooms), the
// collector's last pass. Runs only while the object runtime is on: without
// it, a registered object left at the end was lost by its owner.
void GC_FreeRemaining();

// What a CodeRunScope marks: a piece of code the engine starts itself (an
// event, a creation code, a script it runs), a run of the machine, or a
// compiled routine (which keeps values in its own C++ variables).
enum class CodeRun { ENTRY, MACHINE, COMPILED };

// Marks a piece of code for as long as it runs. When the outermost one, an
// entry, ends, no code holds a value the roots miss but its result, which
// its caller is given: in the checked build, with the setting on, a pass
// runs there, keeping that result.
class CodeRunScope {
public:
    CodeRunScope(const RValue* result, CodeRun kind);
    ~CodeRunScope();
    CodeRunScope(const CodeRunScope&) = delete;
    CodeRunScope& operator=(const CodeRunScope&) = delete;

private:
    const RValue* m_result;
    CodeRun m_kind;
};

// A call of the machine returned `returned` (not yet stored) to the run's
// outermost routine. In the checked build, with the setting on, a pass runs
// there when the run is the only one and an entry started it with no
// compiled routine between: the machine's stacks are then all the code
// holds (the machine adds their walk). Returns deeper in the run are passed
// over: a pass at each would make a deep recursion's cost grow with the
// square of its depth.
void GC_AtCallReturn(const RValue* returned);
