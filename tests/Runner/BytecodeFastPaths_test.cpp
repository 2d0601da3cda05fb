// The fast loop against the handlers: every program runs as written (its
// common runs fused into one operation each) and again with a do-nothing pair
// between its instructions, which keeps every instruction on its own (the
// scripts it calls come in both forms too); for every kind of argument both
// must give the same result, or the same error.
#include "Runner/BytecodeGame.h"

#include <regex>
#include <span>
#include <string>
#include <vector>

namespace BytecodeFastPathsTests {

using BytecodeGame::InProcess;

// The end of the programs that sum an array element into a local:
// a = a + e[b * 32000 + c], returned.
#define SUM_ELEMENT                                                                                                    \
    " push.l.v local.a\n push.l.v local.b\n conv.v.i\n push.i 32000\n mul.i.i\n push.l.v local.c\n conv.v.i\n"     \
    " add.i.i\n push.v global.e[]\n add.v.v\n pop.v.v local.a\n push.l.v local.a\n ret.v"

// Programs over argument0 and argument1 (push.b reads them directly).
const char* const kPrograms[] = {
    // argument op constant
    "push.b.v self.argument0\n push.i.e 3\n add.i.v\n ret.v",
    "push.b.v self.argument0\n push.d 0.5\n sub.d.v\n ret.v",
    "push.b.v self.argument0\n push.i 4\n mul.i.v\n ret.v",
    "push.b.v self.argument0\n push.d 4\n div.d.v\n ret.v",
    // compare an argument with a constant and branch
    "push.b.v self.argument0\n push.i.e 2\n set.i.v lt\n bf no\n push.i 1\n conv.i.v\n ret.v\nno:\n push.i 0\n conv.i.v\n ret.v",
    "push.b.v self.argument0\n push.d 2\n set.d.v eq\n bt yes\n push.i 0\n conv.i.v\n ret.v\nyes:\n push.i 1\n conv.i.v\n ret.v",
    // locals: read, op constant, stored into another local, compared
    "push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.a\n push.d 1.5\n add.d.v\n pop.v.v local.b\n push.l.v local.b\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.v local.a\n push.i.e 1\n sub.i.v\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.a\n push.i 10\n set.i.v ge\n bt big\n push.i 0\n conv.i.v\n ret.v\nbig:\n push.i 1\n conv.i.v\n ret.v",
    // a local as an index, times a constant
    "push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.a\n conv.v.i\n push.i 7\n mul.i.i\n conv.i.v\n ret.v",
    // two locals as a two-part array index (row * 32000 + column), after another push
    "push.b.v self.argument0\n pop.v.v local.a\n push.b.v self.argument1\n pop.v.v local.b\n push.i 1\n conv.i.v\n"
    " push.l.v local.b\n push.l.v local.a\n conv.v.i\n push.i 32000\n mul.i.i\n push.l.v local.b\n conv.v.i\n add.i.i\n"
    " conv.i.v\n add.v.v\n add.v.v\n ret.v",
    // the other comparison kinds, branching on either sense
    "push.b.v self.argument0\n push.i.e 3\n set.i.v le\n bt yes\n push.i 0\n conv.i.v\n ret.v\nyes:\n push.i 1\n conv.i.v\n ret.v",
    "push.b.v self.argument0\n push.d 2\n set.d.v ne\n bf same\n push.i 0\n conv.i.v\n ret.v\nsame:\n push.i 1\n conv.i.v\n ret.v",
    "push.b.v self.argument0\n push.i.e 2\n set.i.v gt\n bt more\n push.i 0\n conv.i.v\n ret.v\nmore:\n push.i 1\n conv.i.v\n ret.v",
    // two values, stored into a local
    "push.b.v self.argument0\n push.b.v self.argument1\n sub.v.v\n pop.v.v local.c\n push.l.v local.c\n ret.v",
    "push.b.v self.argument0\n push.b.v self.argument1\n set.v.v gt\n conv.b.v\n ret.v",
    // a global array read at an index that comes in as an argument
    "push.d 2.5\n conv.d.v\n push.i 3\n pop.v.v global.g[]\n push.b.v self.argument0\n conv.v.i\n push.v global.g[]\n ret.v",
    "push.b.v self.argument0\n pop.v.v global.h\n push.v global.h\n push.g.v global.h\n add.v.v\n ret.v",
    // a value passed through a script and back
    "push.b.v self.argument1\n push.b.v self.argument0\n call.i scr_pair 2\n ret.v",
    // a local and an argument: their difference returned by the entry itself, their product by a script
    "push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.a\n push.b.v self.argument1\n sub.v.v\n ret.v",
    "push.b.v self.argument1\n push.b.v self.argument0\n call.i scr_product 2\n ret.v",
    // calls whose arguments come from one push, from an operation, from two
    // pushes: into a script that fails for some arguments, one that exits,
    // one that recurses
    "push.b.v self.argument0\n call.i scr_fail 1\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.a\n call.i scr_fail 1\n ret.v",
    "push.b.v self.argument0\n push.i.e 1\n add.i.v\n call.i scr_fail 1\n ret.v",
    "push.b.v self.argument0\n push.b.v self.argument1\n call.i scr_exit 2\n ret.v",
    "push.b.v self.argument0\n call.i scr_fib 1\n ret.v",
    // a call's result stored straight into a local that held a string, and one
    // that held whatever the argument was
    "push.s \"x\"\n conv.s.v\n pop.v.v local.a\n push.b.v self.argument0\n call.i scr_first 1\n pop.v.v local.a\n"
    " push.l.v local.a\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.b.v self.argument1\n push.b.v self.argument0\n"
    " call.i scr_pair 2\n pop.v.v local.a\n push.l.v local.a\n ret.v",
    // a value read back after a call, from a local of the caller
    "push.b.v self.argument1\n pop.v.v local.a\n push.b.v self.argument0\n push.b.v self.argument0\n"
    " call.i scr_pair 2\n popz.v\n push.l.v local.a\n ret.v",
    // a local plus an element of a global array at a two-part index from
    // locals, stored: the element, then the local, then the index from an argument
    "push.b.v self.argument0\n push.i 32001\n pop.v.v global.e[]\n push.b.v self.argument1\n pop.v.v local.a\n"
    " push.i 1\n conv.i.v\n pop.v.v local.b\n push.i 1\n conv.i.v\n pop.v.v local.c\n" SUM_ELEMENT,
    "push.d 0.5\n conv.d.v\n push.i 32001\n pop.v.v global.e[]\n push.b.v self.argument0\n pop.v.v local.a\n"
    " push.i 1\n conv.i.v\n pop.v.v local.b\n push.i 1\n conv.i.v\n pop.v.v local.c\n" SUM_ELEMENT,
    "push.d 0.5\n conv.d.v\n push.i 2\n pop.v.v global.e[]\n push.i 0\n conv.i.v\n pop.v.v local.a\n"
    " push.i 0\n conv.i.v\n pop.v.v local.b\n push.b.v self.argument0\n pop.v.v local.c\n" SUM_ELEMENT,
    // a loop's step of a local and its test, of the same local and of another
    "push.b.v self.argument0\n pop.v.v local.c\nagain:\n push.l.v local.c\n push.i.e 1\n add.i.v\n pop.v.v local.c\n"
    " push.l.v local.c\n push.i 4\n set.i.v lt\n bt again\n push.l.v local.c\n ret.v",
    "push.b.v self.argument1\n pop.v.v local.d\n push.b.v self.argument0\n pop.v.v local.c\n"
    " push.l.v local.c\n push.d 0.5\n sub.d.v\n pop.v.v local.c\n push.l.v local.d\n push.i 4\n set.i.v lt\n"
    " bt yes\n push.l.v local.c\n ret.v\nyes:\n push.i 7\n conv.i.v\n ret.v",
    // locals given an argument's value, another local's, its own, and int32 and double constants over a
    // string and over an argument's value
    "push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.a\n pop.v.v local.b\n push.l.v local.b\n"
    " pop.v.v local.b\n push.l.v local.b\n push.l.v local.a\n add.v.v\n ret.v",
    "push.s \"x\"\n conv.s.v\n pop.v.v local.a\n push.i.e 3\n pop.v.i local.a\n push.b.v self.argument0\n"
    " pop.v.v local.b\n push.d 2.5\n pop.v.d local.b\n push.l.v local.a\n push.l.v local.b\n add.v.v\n ret.v",
    // two locals operated, stored into one of them, then compared and a branch
    "push.b.v self.argument0\n pop.v.v local.a\n push.b.v self.argument1\n pop.v.v local.b\n push.l.v local.a\n"
    " push.l.v local.b\n mul.v.v\n pop.v.v local.b\n push.l.v local.a\n push.l.v local.b\n set.v.v lt\n bt yes\n"
    " push.l.v local.b\n ret.v\nyes:\n push.i 7\n conv.i.v\n ret.v",
    // a loop whose step branches back to its test
    "push.b.v self.argument0\n pop.v.v local.c\nagain:\n push.l.v local.c\n push.i 12\n set.i.v lt\n"
    " bf done\n push.l.v local.c\n push.i.e 1\n add.i.v\n pop.v.v local.c\n b again\ndone:\n push.l.v local.c\n ret.v",
    // loops whose step stores a local their test compares and branches back to the test: the local
    // against an argument, against a local, against a constant (a step of a local, thousands of
    // times); each ends after a bounded count of steps too
    "push.i.e 0\n conv.i.v\n pop.v.v local.c\nagain:\n push.l.v local.c\n push.b.v self.argument0\n set.v.v lt\n"
    " bf done\n push.l.v local.c\n push.i 20\n set.i.v gt\n bt done\n push.l.v local.c\n push.d 1.5\n add.d.v\n"
    " pop.v.v local.c\n b again\ndone:\n push.l.v local.c\n ret.v",
    "push.b.v self.argument1\n pop.v.v local.d\n push.b.v self.argument0\n pop.v.v local.c\nagain:\n"
    " push.l.v local.c\n push.l.v local.d\n set.v.v gt\n bf done\n push.l.v local.c\n push.i -20\n set.i.v lt\n"
    " bt done\n push.l.v local.c\n push.i.e 1\n sub.i.v\n pop.v.v local.c\n b again\ndone:\n push.l.v local.c\n ret.v",
    "push.i.e 0\n conv.i.v\n pop.v.v local.a\n push.b.v self.argument1\n pop.v.v local.d\n"
    " push.b.v self.argument0\n pop.v.v local.c\nagain:\n push.l.v local.c\n push.i 2000\n set.i.v lt\n bf done\n"
    " push.l.v local.a\n push.i.e 1\n add.i.v\n pop.v.v local.a\n push.l.v local.a\n push.i 9000\n set.i.v gt\n"
    " bt done\n push.l.v local.c\n push.l.v local.d\n add.v.v\n pop.v.v local.c\n b again\ndone:\n"
    " push.l.v local.c\n ret.v",
    // an element taken as a bool and branched on: at an index a local holds, at a constant one
    "push.b.v self.argument0\n push.i 0\n pop.v.v global.g[]\n push.b.v self.argument1\n pop.v.v local.a\n"
    " push.l.v local.a\n conv.v.i\n push.v global.g[]\n conv.v.b\n bf no\n push.i 1\n conv.i.v\n ret.v\n"
    "no:\n push.i 2\n conv.i.v\n ret.v",
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.c[]\n push.i 0\n push.v local.c[]\n conv.v.b\n bt yes\n"
    " push.i 1\n conv.i.v\n ret.v\nyes:\n push.i 2\n conv.i.v\n ret.v",
    // a string appended to a local that alone holds it (in place), as a value and as text
    "push.s \"x\"\n conv.s.v\n pop.v.v local.a\n push.i 0\n conv.i.v\n pop.v.v local.c\nagain:\n"
    " push.l.v local.a\n push.b.v self.argument0\n add.v.v\n pop.v.v local.a\n"
    " push.l.v local.a\n push.b.v self.argument1\n conv.v.s\n add.s.v\n pop.v.v local.a\n"
    " push.l.v local.c\n push.i.e 1\n add.i.v\n pop.v.v local.c\n push.l.v local.c\n push.i 20\n set.i.v lt\n bt again\n"
    " push.l.v local.a\n ret.v",
    // ... but not to one whose string has a second holder, nor stored into another local
    "push.s \"x\"\n conv.s.v\n pop.v.v local.a\n push.l.v local.a\n pop.v.v local.b\n"
    " push.l.v local.a\n push.b.v self.argument0\n add.v.v\n pop.v.v local.a\n"
    " push.l.v local.b\n push.l.v local.a\n add.v.v\n ret.v",
    "push.s \"x\"\n conv.s.v\n pop.v.v local.a\n push.s \"y\"\n conv.s.v\n pop.v.v local.b\n"
    " push.l.v local.a\n push.b.v self.argument0\n conv.v.s\n add.s.v\n"
    " pop.v.v local.b\n push.l.v local.a\n push.l.v local.b\n add.v.v\n ret.v",
    // a string constant appended to, in place once it is the local's own: its next push gives it unchanged
    "push.s \"x\"\n conv.s.v\n pop.v.v local.a\n push.i 0\n conv.i.v\n pop.v.v local.c\nagain:\n"
    " push.l.v local.a\n push.b.v self.argument0\n add.v.v\n pop.v.v local.a\n"
    " push.l.v local.c\n push.i.e 1\n add.i.v\n pop.v.v local.c\n push.l.v local.c\n push.i 3\n set.i.v lt\n bt again\n"
    " push.s \"x\"\n conv.s.v\n push.l.v local.a\n add.v.v\n ret.v",
    // two pushes and their operation: a constant on either side, stored over a string
    "push.s \"x\"\n conv.s.v\n pop.v.v local.c\n push.b.v self.argument0\n push.i.e 3\n mul.i.v\n pop.v.v local.c\n"
    " push.l.v local.c\n ret.v",
    "push.d 2\n push.b.v self.argument0\n div.v.d\n ret.v",
    "push.i.e 7\n push.b.v self.argument0\n sub.v.i\n ret.v",
    // two pushes compared and a branch: a local with an argument, a constant with an argument
    "push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.a\n push.b.v self.argument1\n set.v.v lt\n bf no\n"
    " push.i 1\n conv.i.v\n ret.v\nno:\n push.i 2\n conv.i.v\n ret.v",
    "push.d 1.5\n push.b.v self.argument0\n set.v.d ge\n bt yes\n push.i 1\n conv.i.v\n ret.v\nyes:\n push.i 2\n"
    " conv.i.v\n ret.v",
    // two pushes of every shape: an argument with a local, a constant with a local, a local with an
    // argument; operated, stored, compared and a branch
    "push.b.v self.argument1\n pop.v.v local.a\n push.b.v self.argument0\n push.l.v local.a\n sub.v.v\n ret.v",
    "push.b.v self.argument1\n pop.v.v local.a\n push.b.v self.argument0\n push.l.v local.a\n set.v.v le\n"
    " bt yes\n push.i 1\n conv.i.v\n ret.v\nyes:\n push.i 2\n conv.i.v\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.d 0.5\n push.l.v local.a\n div.v.d\n pop.v.v local.b\n"
    " push.l.v local.b\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.i.e 2\n push.l.v local.a\n set.v.i gt\n bf no\n"
    " push.i 1\n conv.i.v\n ret.v\nno:\n push.i 2\n conv.i.v\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.a\n push.b.v self.argument1\n mul.v.v\n"
    " pop.v.v local.a\n push.l.v local.a\n ret.v",
    "push.b.v self.argument1\n push.b.v self.argument0\n set.v.v ne\n bf same\n push.i 1\n conv.i.v\n ret.v\n"
    "same:\n push.i 2\n conv.i.v\n ret.v",
    "push.b.v self.argument0\n push.i.e 3\n set.i.v eq\n bt yes\n push.i 1\n conv.i.v\n ret.v\nyes:\n push.i 2\n"
    " conv.i.v\n ret.v",
    // the value on the stack (a value or a double) with a push: operated, stored, compared
    "push.b.v self.argument0\n push.b.v self.argument1\n add.v.v\n push.b.v self.argument0\n mul.v.v\n ret.v",
    "push.b.v self.argument0\n push.b.v self.argument1\n sub.v.v\n push.i.e 4\n mul.i.v\n pop.v.v local.c\n"
    " push.l.v local.c\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.d 2\n push.d 3\n add.d.d\n push.l.v local.a\n mul.v.d\n ret.v",
    "push.b.v self.argument0\n push.b.v self.argument1\n add.v.v\n push.i.e 3\n set.i.v gt\n bt big\n push.i 0\n"
    " conv.i.v\n ret.v\nbig:\n push.i 1\n conv.i.v\n ret.v",
    "push.d 2\n push.d 3\n mul.d.d\n push.b.v self.argument0\n set.v.d le\n bf no\n push.i 0\n conv.i.v\n ret.v\n"
    "no:\n push.i 1\n conv.i.v\n ret.v",
    "push.b.v self.argument0\n push.b.v self.argument1\n add.v.v\n push.d 0.5\n sub.d.v\n ret.v",
    "push.b.v self.argument0\n push.d 2\n mul.d.v\n push.b.v self.argument1\n sub.v.v\n pop.v.v local.c\n"
    " push.l.v local.c\n ret.v",
    "push.b.v self.argument0\n push.d 2\n mul.d.v\n push.b.v self.argument1\n set.v.v lt\n bt yes\n push.i 0\n"
    " conv.i.v\n ret.v\nyes:\n push.i 1\n conv.i.v\n ret.v",
    "push.b.v self.argument1\n pop.v.v local.a\n push.b.v self.argument0\n push.i.e 1\n add.i.v\n push.l.v local.a\n"
    " set.v.v ge\n bt yes\n push.i 0\n conv.i.v\n ret.v\nyes:\n push.i 1\n conv.i.v\n ret.v",
    // two pushes' operation whose result is the right operand of the next operation: beneath it a
    // double, a value, a value the remainder by zero fails for
    "push.d 1.5\n push.b.v self.argument0\n push.b.v self.argument1\n mul.v.v\n add.v.d\n ret.v",
    "push.b.v self.argument0\n push.i.e 1\n add.i.v\n push.b.v self.argument1\n push.d 3\n mul.d.v\n sub.v.v\n"
    " ret.v",
    "push.b.v self.argument0\n push.d 0.5\n add.d.v\n push.b.v self.argument1\n push.i.e 0\n mul.i.v\n"
    " mod.v.v\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.b.v self.argument1\n pop.v.v local.b\n push.l.v local.a\n"
    " push.l.v local.b\n push.i.e 1\n add.i.v\n mul.v.v\n ret.v",
    // an operation's result taken at once by the next push's operation: of a local, an argument, a
    // constant, the last stored (over a string); by a comparison with a constant, a local, an argument
    // and a branch; by a remainder by zero
    "push.s \"x\"\n conv.s.v\n pop.v.v local.b\n push.b.v self.argument1\n pop.v.v local.a\n"
    " push.b.v self.argument0\n push.l.v local.a\n mul.v.v\n push.l.v local.a\n add.v.v\n"
    " push.b.v self.argument1\n sub.v.v\n push.i.e 3\n div.i.v\n pop.v.v local.b\n push.l.v local.b\n ret.v",
    "push.b.v self.argument0\n push.b.v self.argument1\n add.v.v\n push.d 2.5\n set.d.v le\n bt yes\n"
    " push.i 0\n conv.i.v\n ret.v\nyes:\n push.i 1\n conv.i.v\n ret.v",
    "push.b.v self.argument1\n pop.v.v local.a\n push.b.v self.argument0\n push.i.e 2\n mul.i.v\n"
    " push.l.v local.a\n sub.v.v\n push.l.v local.a\n set.v.v gt\n bf no\n push.i 0\n conv.i.v\n ret.v\n"
    "no:\n push.i 1\n conv.i.v\n ret.v",
    "push.d 0.5\n push.b.v self.argument0\n mul.v.d\n push.b.v self.argument1\n set.v.v lt\n bt yes\n"
    " push.i 0\n conv.i.v\n ret.v\nyes:\n push.i 1\n conv.i.v\n ret.v",
    "push.b.v self.argument0\n push.i.e 1\n add.i.v\n push.i.e 0\n mod.i.v\n ret.v",
    // a comparison of two operations' results and a branch
    "push.b.v self.argument0\n push.i.e 1\n add.i.v\n push.b.v self.argument1\n push.i.e 1\n add.i.v\n set.v.v eq\n"
    " bt same\n push.i 0\n conv.i.v\n ret.v\nsame:\n push.i 1\n conv.i.v\n ret.v",
    // constants as values
    "push.i.e 5\n conv.i.v\n push.b.v self.argument0\n add.v.v\n ret.v",
    "push.d 0.5\n conv.d.v\n pop.v.v local.a\n push.l.v local.a\n push.b.v self.argument0\n add.v.v\n ret.v",
    // elements at an index a local holds: of a global array, of a local one stored and read
    "push.d 2.5\n conv.d.v\n push.i 3\n pop.v.v global.g[]\n push.b.v self.argument0\n pop.v.v local.a\n"
    " push.l.v local.a\n conv.v.i\n push.v global.g[]\n ret.v",
    "push.b.v self.argument1\n push.i 2\n pop.v.v local.c[]\n push.b.v self.argument0\n pop.v.v local.a\n"
    " push.b.v self.argument1\n push.l.v local.a\n conv.v.i\n pop.v.v local.c[]\n push.l.v local.a\n conv.v.i\n"
    " push.v local.c[]\n ret.v",
    // locals' arrays at indices locals hold: an element stored into a local (that held a string), copied
    // into another array and into its own, a local's and an argument's value stored; the index from an
    // argument
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.c[]\n push.s \"x\"\n conv.s.v\n pop.v.v local.b\n"
    " push.b.v self.argument1\n pop.v.v local.a\n push.l.v local.a\n conv.v.i\n push.v local.c[]\n"
    " pop.v.v local.b\n push.l.v local.b\n ret.v",
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.c[]\n push.i.e 5\n conv.i.v\n push.i 1\n"
    " pop.v.v local.c[]\n push.s \"y\"\n conv.s.v\n push.i 1\n pop.v.v local.d[]\n push.b.v self.argument1\n pop.v.v local.a\n push.i.e 1\n conv.i.v\n pop.v.v local.b\n"
    " push.l.v local.a\n conv.v.i\n push.v local.c[]\n push.l.v local.b\n conv.v.i\n pop.v.v local.d[]\n"
    " push.i 1\n push.v local.d[]\n ret.v",
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.c[]\n push.i.e 5\n conv.i.v\n push.i 1\n"
    " pop.v.v local.c[]\n push.i.e 1\n conv.i.v\n pop.v.v local.b\n"
    " push.b.v self.argument1\n pop.v.v local.a\n push.l.v local.a\n conv.v.i\n push.v local.c[]\n"
    " push.l.v local.b\n conv.v.i\n pop.v.v local.c[]\n push.i 1\n push.v local.c[]\n ret.v",
    "push.s \"z\"\n conv.s.v\n push.i 1\n pop.v.v local.c[]\n push.b.v self.argument0\n pop.v.v local.a\n"
    " push.b.v self.argument1\n pop.v.v local.b\n push.l.v local.a\n push.l.v local.b\n conv.v.i\n"
    " pop.v.v local.c[]\n push.b.v self.argument0\n push.l.v local.b\n conv.v.i\n pop.v.v local.c[]\n"
    " push.i 0\n push.v local.c[]\n push.l.v local.b\n conv.v.i\n push.v local.c[]\n add.v.v\n ret.v",
    // a local's array at constant and local indices, a global's at a local index: an operation's result
    // stored, an element the right operand of the value beneath, an element read
    "push.i.e 0\n conv.i.v\n push.i 2\n pop.v.v local.c[]\n push.b.v self.argument0\n push.i.e 1\n add.i.v\n"
    " push.i 1\n pop.v.v local.c[]\n push.b.v self.argument1\n pop.v.v local.a\n push.b.v self.argument1\n"
    " push.i.e 2\n mul.i.v\n push.l.v local.a\n conv.v.i\n pop.v.v local.c[]\n push.b.v self.argument1\n"
    " push.i 1\n push.v local.c[]\n mul.v.v\n push.l.v local.a\n conv.v.i\n push.v local.c[]\n add.v.v\n"
    " pop.v.v local.b\n push.i 1\n push.v local.c[]\n push.l.v local.b\n add.v.v\n ret.v",
    "push.i.e 0\n conv.i.v\n push.i 2\n pop.v.v global.m[]\n push.b.v self.argument1\n pop.v.v local.a\n"
    " push.b.v self.argument0\n push.i.e 1\n add.i.v\n push.l.v local.a\n conv.v.i\n pop.v.v global.m[]\n"
    " push.b.v self.argument0\n push.l.v local.a\n conv.v.i\n push.v global.m[]\n sub.v.v\n"
    " push.l.v local.a\n conv.v.i\n push.v global.m[]\n push.i.e 3\n mul.i.v\n add.v.v\n ret.v",
    // an argument as the index of a global's array: a value stored there and read back, the element
    // copied into another global's array at the same index, and a local's array read into a local
    "push.b.v self.argument1\n push.b.v self.argument0\n conv.v.i\n pop.v.v global.ai[]\n"
    " push.b.v self.argument0\n conv.v.i\n push.v global.ai[]\n ret.v",
    "push.d 0.5\n conv.d.v\n push.i 2\n pop.v.v global.ac[]\n push.b.v self.argument0\n conv.v.i\n"
    " push.v global.ac[]\n push.b.v self.argument0\n conv.v.i\n pop.v.v global.ak[]\n push.i 2\n"
    " push.v global.ak[]\n ret.v",
    "push.b.v self.argument1\n push.i 3\n pop.v.v local.c[]\n push.b.v self.argument0\n conv.v.i\n"
    " push.v local.c[]\n pop.v.v local.a\n push.l.v local.a\n ret.v",
    // an operation's result taken at once as the index of an element: read from a global array (an
    // element of the second row at 32001), read as the right operand of a double and of a local whose
    // result goes on into an operation stored, taken as a bool and branched on
    "push.d 2.5\n conv.d.v\n push.i 3\n pop.v.v global.g[]\n push.s \"s\"\n conv.s.v\n push.i 32001\n"
    " pop.v.v global.g[]\n push.b.v self.argument0\n push.i.e 1\n add.i.v\n conv.v.i\n push.v global.g[]\n"
    " push.b.v self.argument0\n push.i 16000\n mul.i.v\n push.i.e 1\n add.i.v\n conv.v.i\n push.v global.g[]\n"
    " add.v.v\n ret.v",
    "push.b.v self.argument1\n push.i 3\n pop.v.v local.c[]\n push.d 1.5\n push.b.v self.argument0\n"
    " push.i.e 1\n add.i.v\n conv.v.i\n push.v local.c[]\n add.v.d\n ret.v",
    "push.b.v self.argument1\n pop.v.v local.a\n push.d 0.5\n conv.d.v\n push.i 32001\n pop.v.v local.c[]\n"
    " push.l.v local.a\n push.l.v local.a\n push.b.v self.argument0\n push.i 16000\n mul.i.v\n push.i.e 1\n"
    " add.i.v\n conv.v.i\n push.v local.c[]\n mul.v.v\n add.v.v\n pop.v.v local.a\n push.l.v local.a\n ret.v",
    "push.i.e 1\n conv.i.v\n push.i 3\n pop.v.v global.fb[]\n push.b.v self.argument0\n push.i.e 1\n add.i.v\n"
    " conv.v.i\n push.v global.fb[]\n conv.v.b\n bf no\n push.i 1\n conv.i.v\n ret.v\nno:\n push.i 2\n conv.i.v\n"
    " ret.v",
    // ... as the index of an element stored at once into a local that held a string, and of one copied
    // into the array's own element at a local's index while a second local shares the array
    "push.b.v self.argument1\n push.i 3\n pop.v.v local.c[]\n push.s \"x\"\n conv.s.v\n pop.v.v local.b\n"
    " push.b.v self.argument0\n push.i.e 1\n add.i.v\n conv.v.i\n push.v local.c[]\n pop.v.v local.b\n"
    " push.l.v local.b\n ret.v",
    "push.b.v self.argument1\n push.i 3\n pop.v.v local.c[]\n push.i.e 2\n conv.i.v\n pop.v.v local.a\n"
    " push.l.v local.c\n pop.v.v local.b\n push.b.v self.argument0\n push.i.e 1\n add.i.v\n conv.v.i\n"
    " push.v local.c[]\n push.l.v local.a\n conv.v.i\n pop.v.v local.c[]\n push.l.v local.a\n conv.v.i\n"
    " push.v local.c[]\n push.i 3\n push.v local.b[]\n add.v.v\n ret.v",
    // ... as the index of a store: into a global array, and into a local's array that a second local
    // shares (copied before the store, which may grow it past its first row); both read back
    "push.b.v self.argument1\n push.b.v self.argument0\n push.i.e 1\n add.i.v\n conv.v.i\n pop.v.v global.s[]\n"
    " push.i 3\n push.v global.s[]\n ret.v",
    "push.b.v self.argument1\n push.i 0\n pop.v.v local.c[]\n push.l.v local.c\n pop.v.v local.b\n"
    " push.i.e 7\n conv.i.v\n push.b.v self.argument0\n push.i 16000\n mul.i.v\n push.i.e 1\n add.i.v\n"
    " conv.v.i\n pop.v.v local.c[]\n push.b.v self.argument0\n push.i 16000\n mul.i.v\n push.i.e 1\n"
    " add.i.v\n conv.v.i\n push.v local.c[]\n push.i 0\n push.v local.b[]\n add.v.v\n ret.v",
    // an operation's result taken at once as the right operand of the next operation: returned by a
    // script (over a string beneath, by the entry itself too), stored into a local that held a string,
    // operated on alone and again stored (a sum of quotients), a remainder by zero returned by a script
    "push.b.v self.argument1\n push.b.v self.argument0\n call.i scr_quotient 2\n ret.v",
    "push.b.v self.argument1\n push.b.v self.argument0\n push.i.e 1\n add.i.v\n div.v.v\n ret.v",
    "push.s \"x\"\n conv.s.v\n pop.v.v local.c\n push.b.v self.argument1\n push.b.v self.argument0\n push.d 2\n"
    " mul.d.v\n sub.v.v\n pop.v.v local.c\n push.l.v local.c\n ret.v",
    "push.b.v self.argument1\n pop.v.v local.a\n push.l.v local.a\n push.b.v self.argument0\n"
    " push.b.v self.argument0\n push.b.v self.argument0\n mul.v.v\n push.i.e 2\n div.i.v\n push.i.e 1\n"
    " add.i.v\n div.v.v\n add.v.v\n pop.v.v local.a\n push.l.v local.a\n ret.v",
    "push.b.v self.argument1\n push.b.v self.argument0\n call.i scr_rest 2\n ret.v",
    // a script that runs off its end: its 0 returned, or dropped; a result that holds a string or an
    // array dropped
    "push.b.v self.argument0\n call.i scr_void 1\n ret.v",
    "push.b.v self.argument0\n call.i scr_void 1\n popz.v\n push.g.v global.kept\n ret.v",
    "push.b.v self.argument0\n call.i scr_first 1\n popz.v\n push.b.v self.argument1\n ret.v",
    // reading what was never set
    "push.l.v local.never\n ret.v",
    "push.v global.never\n ret.v",
    "push.b.v self.argument1\n ret.v",
};

const char* const kArguments[] = {
    "real 1.5", "real 2", "real 3", "real 10", "i32 5", "i64 7", "bool 1", "str ab", "undef", "array", "emptyarray", "",
};

// The scripts the programs call: name, argument count, code.
struct Script {
    const char* name;
    int arguments;
    const char* code;
};
const Script kScripts[] = {
    {"scr_pair", 2, "push.b.v self.argument0\n push.b.v self.argument1\n add.v.v\n ret.v"},
    {"scr_first", 1, "push.b.v self.argument0\n ret.v"},
    // a quotient and a remainder by zero of two values and an operation's result, returned
    {"scr_quotient", 2, "push.b.v self.argument0\n push.b.v self.argument1\n push.i.e 1\n add.i.v\n div.v.v\n ret.v"},
    {"scr_rest", 2,
     "push.b.v self.argument0\n push.b.v self.argument1\n push.b.v self.argument0\n push.b.v self.argument0\n"
     " sub.v.v\n mul.v.v\n mod.v.v\n ret.v"},
    {"scr_product", 2,
     "push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.a\n push.b.v self.argument1\n mul.v.v\n ret.v"},
    // fails (a division by zero) for arguments above 2
    {"scr_fail", 1,
     "push.b.v self.argument0\n push.i.e 2\n set.i.v gt\n bf fine\n push.i 1\n push.i 0\n div.i.i\n conv.i.v\n"
     " ret.v\nfine:\n push.b.v self.argument0\n ret.v"},
    {"scr_exit", 2, "push.b.v self.argument0\n popz.v\n exit.i"},
    // keeps its argument in a global and runs off its end
    {"scr_void", 1, "push.b.v self.argument0\n pop.v.v global.kept"},
    {"scr_fib", 1,
     "push.b.v self.argument0\n push.i.e 2\n set.i.v lt\n bf recurse\n push.b.v self.argument0\n ret.v\n"
     "recurse:\n push.b.v self.argument0\n push.i.e 1\n sub.i.v\n call.i scr_fib 1\n"
     " push.b.v self.argument0\n push.i.e 2\n sub.i.v\n call.i scr_fib 1\n add.v.v\n ret.v"},
};

// A program's script calls made to the scripts' "<name>_u" forms.
std::string CallingTheUScripts(const std::string& program)
{
    return std::regex_replace(program, std::regex("call\\.i (scr_[a-z]+)"), "call.i $1_u");
}

// Each instruction line of a program followed by a pair that does nothing,
// and its script calls made to the scripts' unfused forms ("<name>_u").
std::string Unfused(const std::string& program)
{
    std::string text;
    size_t at = 0;
    while (at < program.size()) {
        const size_t end = program.find('\n', at);
        std::string line = program.substr(at, end == std::string::npos ? std::string::npos : end - at);
        line = CallingTheUScripts(line);
        text += line + "\n";
        if (line.find(':') == std::string::npos && line.find("ret.") == std::string::npos) text += " push.i 0\n popz.i\n";
        at = end == std::string::npos ? program.size() : end + 1;
    }
    return text;
}

// What a run gave: its result, or the error's message without the name of
// the code entry that raised it, and with the unfused scripts under the names
// of their fused forms (the report names the running script when the
// interpreter's position is known to it).
// The arguments of the runs compared, made once for all of them: arrays
// compare by identity, which the two runs then see alike.
struct Arguments {
    std::vector<RValue> values;
    explicit Arguments(const std::vector<std::string>& texts)
    {
        for (const std::string& a : texts)
            if (!a.empty()) values.push_back(BytecodeGame::MakeArgument(a));
    }
    ~Arguments()
    {
        for (RValue& v : values) ValueFree(v);
    }
};

std::string Outcome(InProcess& machine, const std::string& entry, const Arguments& arguments,
                    KWObjectBase* locals = nullptr)
{
    const int exitsBefore = InProcess::Exits();
    RValue result = machine.Run(entry, arguments.values, locals);
    std::string outcome;
    if (InProcess::Exits() != exitsBefore) {
        const std::string report = InProcess::LastError();
        const size_t message = report.find("\n", report.find("####"));
        outcome = "error: " + std::regex_replace(std::regex_replace(report.substr(message), std::regex("[tu][0-9]+"), "entry"),
                                                 std::regex("(scr_[a-z]+)_u\\b"), "$1");
    } else {
        outcome = ValueKind(result) == VALUE_UNSET ? "none"
                                                   : std::to_string(ValueKind(result)) + " " + InProcess::Text(result);
    }
    ValueFree(result);
    return outcome;
}

// A program's code as another entry runs it: as it stands, or in a form
// whose results must be the same (unfused, calling the handlers' scripts).
using CodeForm = std::string (*)(const std::string& code);
std::string AsItStands(const std::string& code) { return code; }

// Each script twice: "<name>" as it stands and "<name>_u" in `uForm`; `head`
// follows the argument count on the entry's line.
void AddScriptPairs(BytecodeGame::Game& game, std::span<const Script> scripts, const char* head, CodeForm uForm)
{
    for (const Script& script : scripts) {
        const std::string line = " args=" + std::to_string(script.arguments) + head + "\n ";
        game.code += std::string(".code ") + script.name + line + script.code + "\n";
        game.code += std::string(".code ") + script.name + "_u" + line + uForm(script.code) + "\n";
        game.scripts.push_back(script.name);
        game.scripts.push_back(script.name + std::string("_u"));
    }
}

// Each program twice: "t<i>" as it stands and "u<i>" in `uForm`.
void AddProgramPairs(BytecodeGame::Game& game, std::span<const char* const> programs, CodeForm uForm = AsItStands)
{
    for (size_t i = 0; i < programs.size(); ++i) {
        game.code += ".code t" + std::to_string(i) + " locals=3\n " + programs[i] + "\n";
        game.code += ".code u" + std::to_string(i) + " locals=3\n " + uForm(programs[i]) + "\n";
    }
}

// Runs "t<i>" and "u<i>" of each program with every first argument and each
// of `seconds`, and expects the same outcome; with `uOnHandlers` the "u"
// entries run (and are decoded at their first run) through the handlers alone.
void ExpectPairsAgree(InProcess& machine, std::span<const char* const> programs,
                      std::span<const char* const> seconds, bool uOnHandlers)
{
    for (size_t i = 0; i < programs.size(); ++i) {
        for (const char* first : kArguments) {
            for (const char* second : seconds) {
                const Arguments arguments({first, second});
                const std::string fast = Outcome(machine, "t" + std::to_string(i), arguments);
                g_vm.handlersOnly = uOnHandlers;
                const std::string other = Outcome(machine, "u" + std::to_string(i), arguments);
                g_vm.handlersOnly = false;
                EXPECT_EQ(fast, other) << programs[i] << "\nwith " << first << ", " << second;
            }
        }
    }
}

TEST(BytecodeFastPaths, FusedRunsGiveWhatTheirInstructionsGiveOneByOne)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    AddScriptPairs(game, kScripts, "", Unfused);
    AddProgramPairs(game, kPrograms, Unfused);
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const char* const seconds[] = {"real 0.25", "str cd", ""};
    ExpectPairsAgree(machine, kPrograms, seconds, false);
}

// Programs over the fast records and some of their fused runs: array
// elements of locals and globals read and stored, stores of values, int32s
// and doubles, remainders and bitwise operations on reals, a value as a
// bool. Each runs as decoded for the fast loop and again decoded to the
// instructions' handlers alone.
// g = [argument0, 1, 2, ..., 32002]: a global's array filled upward by
// stores one past its end, three elements into its second row.
#define FILL_INTO_SECOND_ROW                                                                                         \
    "push.i 0\n pop.v.i global.g\n push.b.v self.argument0\n push.i 0\n pop.v.v global.g[]\n push.i 1\n conv.i.v\n" \
    " pop.v.v local.a\nagain:\n push.l.v local.a\n push.l.v local.a\n conv.v.i\n pop.v.v global.g[]\n push.l.v local.a\n"     \
    " push.i.e 1\n add.i.v\n pop.v.v local.a\n push.l.v local.a\n push.i 32003\n set.i.v lt\n bt again\n"
// ... then stored past the end of its second row, leaving a gap, and one
// past its end: the gap's element, both stored ones and the length summed.
#define GAP_IN_SECOND_ROW                                                                                            \
    FILL_INTO_SECOND_ROW                                                                                             \
    " push.b.v self.argument0\n push.i 32006\n pop.v.v global.g[]\n push.b.v self.argument1\n push.i 32007\n"          \
    " pop.v.v global.g[]\n push.i 32004\n push.v global.g[]\n push.i 32006\n push.v global.g[]\n add.v.v\n"           \
    " push.i 32007\n push.v global.g[]\n add.v.v\n push.g.v global.g\n call.i array_length_1d 1\n add.v.v\n ret.v"

// g[32001] = argument0 (a second row begun first, g[32000] real 0), then
// g[a] = a for a = 0 .. 39 (row 0 begun after it, grown past its end and
// moved out of the record); b shares g and stores argument1 into row 0 (b
// copies first). Summed: g[2] + b[2] + g[39] + b[39] + g[32000] + g[32001] +
// b[32001] + g's length.
#define ROW_ZERO_AFTER_SECOND_ROW                                                                                    \
    "push.i 0\n pop.v.i global.g\n push.b.v self.argument0\n push.i 32001\n pop.v.v global.g[]\n push.i 0\n"         \
    " conv.i.v\n pop.v.v local.a\nagain:\n push.l.v local.a\n push.l.v local.a\n conv.v.i\n pop.v.v global.g[]\n"     \
    " push.l.v local.a\n push.i.e 1\n add.i.v\n pop.v.v local.a\n push.l.v local.a\n push.i 40\n set.i.v lt\n"      \
    " bt again\n push.g.v global.g\n pop.v.v local.b\n push.b.v self.argument1\n push.i 2\n pop.v.v local.b[]\n"      \
    " push.i 2\n push.v global.g[]\n push.i 2\n push.v local.b[]\n add.v.v\n push.i 39\n push.v global.g[]\n"         \
    " add.v.v\n push.i 39\n push.v local.b[]\n add.v.v\n push.i 32000\n push.v global.g[]\n add.v.v\n"               \
    " push.i 32001\n push.v global.g[]\n add.v.v\n push.i 32001\n push.v local.b[]\n add.v.v\n"                       \
    " push.g.v global.g\n call.i array_length_1d 1\n add.v.v\n ret.v"

const char* const kRecordPrograms[] = {
    ROW_ZERO_AFTER_SECOND_ROW,
    // an element stored, overwritten in place, read back
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.b.v self.argument1\n push.i 0\n"
    " pop.v.v local.a[]\n push.i 0\n push.v local.a[]\n ret.v",
    "push.i 0\n pop.v.i global.g\n push.b.v self.argument0\n push.i 1\n pop.v.v global.g[]\n"
    " push.b.v self.argument1\n push.i 1\n pop.v.v global.g[]\n push.i 1\n push.v global.g[]\n ret.v",
    // an element read from a local holding an argument, which may be no
    // array, an array of one element or one without rows
    "push.b.v self.argument0\n pop.v.v local.a\n push.i 0\n push.v local.a[]\n ret.v",
    // a local holding an argument made an array by a store past its end,
    // grown in its record and beyond it, and read back
    "push.b.v self.argument0\n pop.v.v local.a\n push.b.v self.argument1\n push.i 2\n pop.v.v local.a[]\n"
    " push.b.v self.argument0\n push.i 40\n pop.v.v local.a[]\n push.i 2\n push.v local.a[]\n pop.v.v local.b\n"
    " push.i 40\n push.v local.a[]\n push.l.v local.b\n add.v.v\n ret.v",
    // an array grown through a second holder: the first keeps its length
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.l.v local.a\n pop.v.v local.b\n"
    " push.b.v self.argument1\n push.i 32005\n pop.v.v local.b[]\n push.i 32005\n push.v local.b[]\n"
    " pop.v.v local.c\n push.i 32005\n push.v local.a[]\n push.l.v local.c\n add.v.v\n ret.v",
    // an element of a second row, and one past the end (the array grows)
    "push.b.v self.argument0\n push.i 32001\n pop.v.v local.a[]\n push.b.v self.argument1\n push.i 32001\n"
    " pop.v.v local.a[]\n push.b.v self.argument0\n push.i 32003\n pop.v.v local.a[]\n push.i 32002\n"
    " push.v local.a[]\n push.i 32001\n push.v local.a[]\n add.v.v\n ret.v",
    // a store through a second holder copies the array: the first keeps its element
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.l.v local.a\n pop.v.v local.b\n"
    " push.b.v self.argument1\n push.i 0\n pop.v.v local.b[]\n push.i 0\n push.v local.a[]\n ret.v",
    // an array kept in an element of another, then changed through its own variable
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.l.v local.a\n push.i 1\n pop.v.v local.c[]\n"
    " push.b.v self.argument1\n push.i 0\n pop.v.v local.a[]\n push.i 1\n push.v local.c[]\n pop.v.v local.b\n"
    " push.i 0\n push.v local.b[]\n ret.v",
    // an element replaced by the array that holds it, then read through it
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.l.v local.a\n push.i 0\n pop.v.v local.a[]\n"
    " push.i 0\n push.v local.a[]\n pop.v.v local.b\n push.i 0\n push.v local.b[]\n ret.v",
    // elements at computed and constant indexes, read and stored
    "push.b.v self.argument0\n push.i 0\n pop.v.v global.g[]\n push.b.v self.argument1\n push.i 1\n"
    " pop.v.v global.g[]\n push.b.v self.argument0\n push.i.e 1\n sub.i.v\n conv.v.i\n push.v global.g[]\n ret.v",
    "push.b.v self.argument1\n push.i 3\n pop.v.v local.c[]\n push.b.v self.argument1\n push.b.v self.argument0\n"
    " push.i.e 1\n add.i.v\n conv.v.i\n pop.v.v local.c[]\n push.i 3\n push.v local.c[]\n ret.v",
    "push.b.v self.argument0\n push.i.e 1\n pop.v.v local.c[]\n push.b.v self.argument1\n push.i.e 1\n"
    " pop.v.v local.c[]\n push.i.e 1\n push.v local.c[]\n push.i.e 0\n push.v local.c[]\n add.v.v\n ret.v",
    // elements read and stored at once into a local: at an index a global
    // holds over a string, and into the local that holds the array itself
    "push.b.v self.argument1\n push.i 2\n pop.v.v global.g[]\n push.s \"x\"\n conv.s.v\n pop.v.v local.a\n"
    " push.b.v self.argument0\n pop.v.v global.h\n push.g.v global.h\n conv.v.i\n push.v global.g[]\n"
    " pop.v.v local.a\n push.l.v local.a\n ret.v",
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.i 0\n push.v local.a[]\n pop.v.v local.a\n"
    " push.l.v local.a\n ret.v",
    "push.b.v self.argument1\n push.i 1\n pop.v.v local.c[]\n push.b.v self.argument0\n pop.v.v local.b\n"
    " push.l.v local.b\n conv.v.i\n push.v local.c[]\n pop.v.v local.c\n push.l.v local.c\n ret.v",
    // an element read as the right operand of the value beneath it: at a
    // constant index, at one a local holds (under a double), at one on the stack
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.c[]\n push.b.v self.argument1\n push.i 0\n"
    " push.v local.c[]\n mul.v.v\n ret.v",
    "push.b.v self.argument0\n push.i 1\n pop.v.v global.g[]\n push.b.v self.argument1\n pop.v.v local.a\n"
    " push.d 2.5\n push.l.v local.a\n conv.v.i\n push.v global.g[]\n div.v.d\n ret.v",
    "push.b.v self.argument0\n push.i 1\n pop.v.v global.g[]\n push.b.v self.argument1\n push.b.v self.argument1\n"
    " conv.v.i\n push.v global.g[]\n sub.v.v\n ret.v",
    // constants stored as elements: at an index a local holds, one a global holds (the array shared
    // with a second holder), a constant one (into a variable that may hold no array)
    "push.b.v self.argument1\n push.i 2\n pop.v.v local.c[]\n push.b.v self.argument0\n pop.v.v local.a\n"
    " push.i.e 7\n conv.i.v\n push.l.v local.a\n conv.v.i\n pop.v.v local.c[]\n push.l.v local.a\n conv.v.i\n"
    " push.v local.c[]\n ret.v",
    "push.b.v self.argument1\n push.i 1\n pop.v.v global.g[]\n push.g.v global.g\n pop.v.v local.b\n"
    " push.b.v self.argument0\n pop.v.v global.h\n push.d 0.5\n conv.d.v\n push.g.v global.h\n conv.v.i\n"
    " pop.v.v global.g[]\n push.i 1\n push.v local.b[]\n push.i 1\n push.v global.g[]\n add.v.v\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.d 2.5\n conv.d.v\n push.i 0\n pop.v.v local.a[]\n"
    " push.i 0\n push.v local.a[]\n ret.v",
    // an element copied into another of the same array at constant indexes
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.b.v self.argument1\n push.i 1\n"
    " pop.v.v local.a[]\n push.i 1\n push.v local.a[]\n push.i 0\n pop.v.v local.a[]\n push.i 0\n"
    " push.v local.a[]\n push.i 1\n push.v local.a[]\n add.v.v\n ret.v",
    // a global's element copied into a local's at the index a local holds (inside the array or past it)
    "push.b.v self.argument1\n push.i 2\n pop.v.v global.g[]\n push.i 0\n conv.i.v\n push.i 3\n"
    " pop.v.v local.c[]\n push.b.v self.argument0\n pop.v.v local.b\n push.l.v local.b\n conv.v.i\n"
    " push.v global.g[]\n push.l.v local.b\n conv.v.i\n pop.v.v local.c[]\n push.l.v local.b\n conv.v.i\n"
    " push.v local.c[]\n ret.v",
    // an element copied into an array shared with a second holder, which keeps its own
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.b.v self.argument1\n push.i 1\n"
    " pop.v.v local.a[]\n push.l.v local.a\n pop.v.v local.b\n push.i 1\n push.v local.a[]\n push.i 0\n"
    " pop.v.v local.b[]\n push.i 0\n push.v local.a[]\n push.i 0\n push.v local.b[]\n add.v.v\n ret.v",
    // a local stored into an element at the index a local holds, an argument at a constant index
    "push.i 0\n conv.i.v\n push.i 3\n pop.v.v local.c[]\n push.b.v self.argument1\n pop.v.v local.a\n"
    " push.b.v self.argument0\n pop.v.v local.b\n push.l.v local.a\n push.l.v local.b\n conv.v.i\n"
    " pop.v.v local.c[]\n push.l.v local.b\n conv.v.i\n push.v local.c[]\n ret.v",
    "push.i 0\n conv.i.v\n push.i 1\n pop.v.v global.g[]\n push.b.v self.argument0\n push.i 1\n"
    " pop.v.v global.g[]\n push.b.v self.argument1\n push.i 0\n pop.v.v global.g[]\n push.i 0\n"
    " push.v global.g[]\n push.i 1\n push.v global.g[]\n add.v.v\n ret.v",
    // row 0 of an array that has gained a second row (its row table moved
    // out of the record), read, overwritten and copied at an index a local
    // holds; then an element of row 1 at such an index
    "push.b.v self.argument0\n push.i 1\n pop.v.v local.c[]\n push.b.v self.argument1\n push.i 32001\n pop.v.v local.c[]\n"
    " push.i 1\n conv.i.v\n pop.v.v local.a\n push.l.v local.a\n conv.v.i\n push.v local.c[]\n pop.v.v local.b\n"
    " push.i.e 7\n conv.i.v\n push.l.v local.a\n conv.v.i\n pop.v.v local.c[]\n push.i 32001\n push.v local.c[]\n"
    " push.l.v local.a\n conv.v.i\n pop.v.v local.c[]\n push.l.v local.b\n push.l.v local.a\n conv.v.i\n push.v local.c[]\n"
    " add.v.v\n ret.v",
    // the same once row 0 has grown out of the record too: the whole array returned
    "push.b.v self.argument0\n push.i 1\n pop.v.v local.c[]\n push.b.v self.argument1\n push.i 32001\n pop.v.v local.c[]\n"
    " push.i.e 5\n conv.i.v\n push.i 10\n pop.v.v local.c[]\n push.i 1\n conv.i.v\n pop.v.v local.a\n"
    " push.i.e 7\n conv.i.v\n push.l.v local.a\n conv.v.i\n pop.v.v local.c[]\n push.l.v local.c\n ret.v",
    "push.b.v self.argument0\n push.i 32001\n pop.v.v global.g[]\n push.i 32001\n conv.i.v\n pop.v.v local.a\n"
    " push.b.v self.argument1\n push.l.v local.a\n conv.v.i\n pop.v.v global.g[]\n push.l.v local.a\n conv.v.i\n"
    " push.v global.g[]\n ret.v",
    // indexes a local holds or the stack gives that are negative, in a row
    // past the last or past the end of row 1
    "push.b.v self.argument1\n push.i 2\n pop.v.v local.c[]\n push.b.v self.argument0\n push.i.e 5\n sub.i.v\n"
    " pop.v.v local.a\n push.l.v local.a\n conv.v.i\n push.v local.c[]\n ret.v",
    "push.b.v self.argument1\n push.i 32002\n pop.v.v local.c[]\n push.b.v self.argument0\n push.i 32000\n conv.i.v\n"
    " add.v.v\n conv.v.i\n push.v local.c[]\n ret.v",
    "push.b.v self.argument1\n push.i 2\n pop.v.v local.c[]\n push.b.v self.argument0\n push.i.e 5\n sub.i.v\n"
    " pop.v.v local.a\n push.i.e 3\n conv.i.v\n push.l.v local.a\n conv.v.i\n pop.v.v local.c[]\n push.i 2\n"
    " push.v local.c[]\n ret.v",
    // an element copied into another array, read at an index a global holds
    // or the stack gives
    "push.b.v self.argument1\n push.i 2\n pop.v.v global.g[]\n push.i 0\n conv.i.v\n push.i 3\n pop.v.v local.c[]\n"
    " push.b.v self.argument0\n pop.v.v global.h\n push.g.v global.h\n conv.v.i\n push.v global.g[]\n push.i 1\n"
    " pop.v.v local.c[]\n push.i 1\n push.v local.c[]\n ret.v",
    "push.b.v self.argument1\n push.i 2\n pop.v.v global.g[]\n push.i 0\n conv.i.v\n push.i 3\n pop.v.v local.c[]\n"
    " push.b.v self.argument0\n conv.v.i\n push.v global.g[]\n push.i 1\n pop.v.v local.c[]\n push.l.v local.c\n ret.v",
    // reads outside the array, and of a variable that holds no array
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.i 5\n push.v local.a[]\n ret.v",
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.i -1\n push.v local.a[]\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.i 0\n push.v local.a[]\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.b.v self.argument1\n push.i 0\n pop.v.v local.a[]\n"
    " push.l.v local.a\n ret.v",
    // a local that owns an array given another value, the array kept elsewhere
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.l.v local.a\n pop.v.v local.b\n"
    " push.b.v self.argument1\n pop.v.v local.a\n push.i 0\n push.v local.b[]\n push.l.v local.a\n add.v.v\n ret.v",
    // int32s, doubles and values stored into locals and globals, over what they held
    "push.b.v self.argument0\n pop.v.v local.a\n push.i 7\n pop.v.i local.a\n push.l.v local.a\n ret.v",
    "push.b.v self.argument0\n pop.v.v global.q\n push.d 2.5\n pop.v.d global.q\n push.g.v global.q\n"
    " push.b.v self.argument1\n pop.v.v global.q\n push.g.v global.q\n add.v.v\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.b.v self.argument1\n pop.v.v local.a\n push.l.v local.a\n ret.v",
    // remainders (by nearly zero too), bitwise operations on reals, a global read by an operation
    "push.b.v self.argument0\n push.b.v self.argument1\n mod.v.v\n ret.v",
    "push.b.v self.argument0\n push.d 1e-11\n mod.d.v\n ret.v",
    "push.b.v self.argument0\n push.i.e 6\n and.i.v\n push.b.v self.argument1\n xor.v.v\n ret.v",
    "push.b.v self.argument0\n push.d 3.7\n or.d.v\n ret.v",
    "push.b.v self.argument1\n pop.v.v global.h\n push.b.v self.argument0\n push.g.v global.h\n sub.v.v\n ret.v",
    "push.b.v self.argument1\n pop.v.v global.h\n push.b.v self.argument0\n push.g.v global.h\n set.v.v lt\n"
    " bt yes\n push.i 0\n conv.i.v\n ret.v\nyes:\n push.i 1\n conv.i.v\n ret.v",
    // a global operated with an argument, stored into a local, and operated with a constant, the
    // result the right operand of a subtraction
    "push.b.v self.argument0\n pop.v.v global.h\n push.g.v global.h\n push.b.v self.argument1\n add.v.v\n"
    " pop.v.v local.c\n push.l.v local.c\n push.g.v global.h\n push.i.e 2\n mul.i.v\n sub.v.v\n ret.v",
    // a global compared with an argument and with a constant, and a branch
    "push.b.v self.argument0\n pop.v.v global.h\n push.g.v global.h\n push.b.v self.argument1\n set.v.v le\n"
    " bt yes\n push.i 0\n conv.i.v\n ret.v\nyes:\n push.i 1\n conv.i.v\n ret.v",
    "push.b.v self.argument0\n pop.v.v global.h\n push.g.v global.h\n push.i.e 0\n set.i.v ne\n bf no\n"
    " push.i 1\n conv.i.v\n ret.v\nno:\n push.i 2\n conv.i.v\n ret.v",
    // ... with the branches taken for the reals the arguments give
    "push.b.v self.argument0\n pop.v.v global.h\n push.g.v global.h\n push.b.v self.argument1\n set.v.v ge\n"
    " bt yes\n push.i 0\n conv.i.v\n ret.v\nyes:\n push.i 1\n conv.i.v\n ret.v",
    "push.b.v self.argument0\n pop.v.v global.h\n push.g.v global.h\n push.i.e 0\n set.i.v ne\n bt yes\n"
    " push.i 1\n conv.i.v\n ret.v\nyes:\n push.i 2\n conv.i.v\n ret.v",
    // a value as a bool
    "push.b.v self.argument0\n conv.v.b\n conv.b.v\n ret.v",
    "push.b.v self.argument0\n conv.v.b\n bf no\n push.i 1\n conv.i.v\n ret.v\nno:\n push.i 2\n conv.i.v\n ret.v",    // built-ins: of one argument and of three, with a value beneath them on
    // the stack that is an int32 (their arguments then lie off an 8-byte
    // boundary), a result a text; one whose argument of the wrong kind stops
    // the run before the division by zero after it
    "push.b.v self.argument0\n call.i string_length 1\n push.b.v self.argument1\n call.i real 1\n add.v.v\n ret.v",
    "push.i 5\n push.b.v self.argument0\n call.i string_length 1\n add.v.i\n ret.v",
    "push.i.e 2\n conv.i.v\n push.b.v self.argument1\n push.b.v self.argument0\n call.i string_copy 3\n"
    " push.b.v self.argument0\n add.v.v\n ret.v",
    "push.b.v self.argument0\n call.i string_length 1\n popz.v\n push.i 1\n push.i 0\n div.i.i\n conv.i.v\n ret.v",
    // a global's array filled upward by stores one past its end, across the
    // end of its first row, read back on both sides of it
    "push.i 0\n pop.v.i global.g\n push.b.v self.argument0\n push.i 0\n pop.v.v global.g[]\n push.i 1\n conv.i.v\n"
    " pop.v.v local.a\nagain:\n push.l.v local.a\n push.l.v local.a\n conv.v.i\n pop.v.v global.g[]\n push.l.v local.a\n"
    " push.i.e 1\n add.i.v\n pop.v.v local.a\n push.l.v local.a\n push.i 32010\n set.i.v lt\n bt again\n"
    " push.i 31999\n push.v global.g[]\n push.i 32000\n push.v global.g[]\n add.v.v\n push.i 32009\n push.v global.g[]\n"
    " add.v.v\n push.i 0\n push.v global.g[]\n add.v.v\n ret.v",
    // a global's array filled upward into its second row, then stored past
    // the end of that row within its block, leaving a gap (read back as 0),
    // and one past its end: the gap, both elements and the length
    GAP_IN_SECOND_ROW,
    // ... and shared with a local before its second row is stored past its
    // end through each holder: one past the end through the global, with a
    // gap through the local
    FILL_INTO_SECOND_ROW
    " push.g.v global.g\n pop.v.v local.b\n push.b.v self.argument0\n push.i 32003\n pop.v.v global.g[]\n"
    " push.b.v self.argument1\n push.i 32005\n pop.v.v local.b[]\n push.l.v local.b\n call.i array_length_1d 1\n"
    " push.g.v global.g\n call.i array_length_1d 1\n push.i 1000000\n mul.i.v\n add.v.v\n push.i 32003\n"
    " push.v global.g[]\n add.v.v\n push.i 32005\n push.v local.b[]\n add.v.v\n push.i 32002\n push.v local.b[]\n"
    " add.v.v\n ret.v",
    // ... then grown past its end while a local holds it too: the local keeps
    // the array as it was
    "push.i 0\n pop.v.i global.g\n push.i 0\n conv.i.v\n push.i 0\n pop.v.v global.g[]\n push.i 1\n conv.i.v\n"
    " pop.v.v local.a\nagain:\n push.l.v local.a\n push.l.v local.a\n conv.v.i\n pop.v.v global.g[]\n push.l.v local.a\n"
    " push.i.e 1\n add.i.v\n pop.v.v local.a\n push.l.v local.a\n push.i 32000\n set.i.v lt\n bt again\n"
    " push.g.v global.g\n pop.v.v local.b\n push.b.v self.argument0\n push.i 32000\n pop.v.v global.g[]\n"
    " push.b.v self.argument1\n push.i 31999\n pop.v.v global.g[]\n push.l.v local.b\n call.i array_length_1d 1\n"
    " push.i 31999\n push.v local.b[]\n add.v.v\n push.i 32000\n push.v global.g[]\n add.v.v\n"
    " push.i 31999\n push.v global.g[]\n add.v.v\n ret.v",
    // a global sharing a local's array, stored past its end in a second row:
    // the global copies first, the local keeps its length
    "push.b.v self.argument0\n push.i 2\n pop.v.v local.c[]\n push.l.v local.c\n pop.v.v global.g\n"
    " push.b.v self.argument1\n push.i 32001\n pop.v.v global.g[]\n push.i 32001\n push.v global.g[]\n"
    " push.l.v local.c\n call.i array_length_1d 1\n add.v.v\n push.i 2\n push.v global.g[]\n add.v.v\n ret.v",
    // stores past the end of locals' arrays that grow them across the end of
    // row 0 (the first one far past it): a constant at an index a local
    // holds, a local's value at its own index, and a value on the stack at an
    // index the stack gives, one ahead of the others
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.c[]\n push.b.v self.argument1\n push.i 0\n"
    " pop.v.v local.b[]\n push.i 31990\n conv.i.v\n pop.v.v local.a\nagain:\n push.i.e 7\n conv.i.v\n"
    " push.l.v local.a\n conv.v.i\n pop.v.v local.c[]\n push.l.v local.a\n push.l.v local.a\n conv.v.i\n"
    " pop.v.v local.b[]\n push.l.v local.a\n push.i.e 2\n mul.i.v\n push.l.v local.a\n push.i.e 1\n add.i.v\n"
    " conv.v.i\n pop.v.v local.c[]\n push.l.v local.a\n push.i.e 1\n add.i.v\n pop.v.v local.a\n"
    " push.l.v local.a\n push.i 32010\n set.i.v lt\n bt again\n push.l.v local.c\n call.i array_length_1d 1\n"
    " push.l.v local.b\n call.i array_length_1d 1\n add.v.v\n push.i 31999\n push.v local.c[]\n add.v.v\n"
    " push.i 32000\n push.v local.c[]\n add.v.v\n push.i 32010\n push.v local.c[]\n add.v.v\n"
    " push.i 32009\n push.v local.b[]\n add.v.v\n push.i 31995\n push.v local.b[]\n add.v.v\n ret.v",
    // a global's array grown past its end by stores at an index a local
    // holds and by copies of its own elements, while a local holds it too:
    // the global copies it first, the local keeps the array as it was
    "push.i 0\n pop.v.i global.g\n push.b.v self.argument0\n push.i 0\n pop.v.v global.g[]\n push.g.v global.g\n"
    " pop.v.v local.b\n push.i 1\n conv.i.v\n pop.v.v local.a\nagain:\n push.l.v local.a\n push.i.e 3\n mul.i.v\n"
    " push.l.v local.a\n conv.v.i\n pop.v.v global.g[]\n push.l.v local.a\n push.i.e 1\n sub.i.v\n conv.v.i\n"
    " push.v global.g[]\n push.l.v local.a\n push.i.e 40\n add.i.v\n conv.v.i\n pop.v.v global.g[]\n"
    " push.l.v local.a\n push.i.e 1\n add.i.v\n pop.v.v local.a\n push.l.v local.a\n push.i 40\n set.i.v lt\n"
    " bt again\n push.l.v local.b\n call.i array_length_1d 1\n push.g.v global.g\n call.i array_length_1d 1\n"
    " add.v.v\n push.i 39\n push.v global.g[]\n add.v.v\n push.i 60\n push.v global.g[]\n add.v.v\n ret.v",
    // an element copied one past the end of its own array, at indexes
    // locals hold and at indexes the stack gives, while the array grows out
    // of its record and its block moves: the last element and the length
    "push.b.v self.argument1\n push.i 0\n pop.v.v local.c[]\n push.i 1\n conv.i.v\n pop.v.v local.a\nagain:\n"
    " push.l.v local.a\n push.i.e 1\n sub.i.v\n pop.v.v local.b\n push.l.v local.b\n conv.v.i\n push.v local.c[]\n"
    " push.l.v local.a\n conv.v.i\n pop.v.v local.c[]\n push.l.v local.a\n push.i.e 1\n add.i.v\n pop.v.v local.a\n"
    " push.l.v local.a\n push.i 70\n set.i.v lt\n bt again\n push.i 69\n push.v local.c[]\n ret.v",
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.c[]\n push.i 1\n conv.i.v\n pop.v.v local.a\nagain:\n"
    " push.l.v local.a\n push.i.e 1\n sub.i.v\n conv.v.i\n push.v local.c[]\n push.l.v local.a\n conv.v.i\n"
    " pop.v.v local.c[]\n push.l.v local.a\n push.i.e 1\n add.i.v\n pop.v.v local.a\n push.l.v local.a\n"
    " push.i 70\n set.i.v lt\n bt again\n push.l.v local.c\n call.i array_length_1d 1\n ret.v",
    // arithmetic built-ins on every kind of argument: of a real they give
    // their result at once, anything else (and a negative root) goes to the routine
    "push.b.v self.argument0\n call.i sqrt 1\n push.b.v self.argument1\n call.i abs 1\n add.v.v\n ret.v",
    "push.b.v self.argument0\n push.i.e 5\n sub.i.v\n call.i sqrt 1\n ret.v",
    "push.b.v self.argument0\n call.i floor 1\n push.b.v self.argument0\n call.i dsin 1\n add.v.v\n"
    " push.b.v self.argument1\n call.i round 1\n add.v.v\n push.b.v self.argument0\n call.i frac 1\n add.v.v\n ret.v",
    "push.i 5\n push.b.v self.argument0\n call.i cos 1\n add.v.i\n ret.v",
    "push.b.v self.argument1\n push.b.v self.argument0\n call.i ln 2\n ret.v",
    // stores that make the array a local lacks: over a text, within the
    // record's own elements and past them, read back with their lengths
    "push.s \"x\"\n conv.s.v\n pop.v.v local.a\n push.b.v self.argument0\n push.i 3\n pop.v.v local.a[]\n"
    " push.b.v self.argument1\n push.i 0\n pop.v.v local.b[]\n push.b.v self.argument0\n push.i 4\n"
    " pop.v.v local.c[]\n push.l.v local.a\n call.i array_length_1d 1\n push.l.v local.c\n"
    " call.i array_length_1d 1\n add.v.v\n push.i 2\n push.v local.a[]\n add.v.v\n push.i 3\n push.v local.a[]\n"
    " add.v.v\n push.i 0\n push.v local.b[]\n add.v.v\n ret.v",
    // small arrays made by fused stores into locals that hold a number (or
    // an argument): a constant, a local's value, a value on the stack at
    // constant indexes, then filled upward one past the end and with a gap,
    // within the record's elements, past them and past a second block;
    // lengths and elements read back
    "push.i 0\n pop.v.i local.a\n push.i.e 1\n conv.i.v\n push.i 1\n pop.v.v local.a[]\n push.b.v self.argument0\n"
    " pop.v.v local.b\n push.l.v local.b\n push.i 2\n pop.v.v local.a[]\n push.b.v self.argument1\n push.i.e 2\n"
    " mul.i.v\n push.i 3\n pop.v.v local.a[]\n push.l.v local.b\n push.i 5\n pop.v.v local.a[]\n"
    " push.i.e 9\n conv.i.v\n push.i 6\n pop.v.v local.a[]\n push.l.v local.b\n push.i 8\n pop.v.v local.a[]\n"
    " push.i.e 3\n conv.i.v\n push.i 9\n pop.v.v local.a[]\n push.i.e 4\n conv.i.v\n push.i 17\n"
    " pop.v.v local.a[]\n push.l.v local.a\n call.i array_length_1d 1\n push.i 4\n push.v local.a[]\n add.v.v\n"
    " push.i 7\n push.v local.a[]\n add.v.v\n push.i 9\n push.v local.a[]\n add.v.v\n push.i 16\n"
    " push.v local.a[]\n add.v.v\n push.i 17\n push.v local.a[]\n add.v.v\n push.i 3\n push.v local.a[]\n"
    " add.v.v\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.b.v self.argument1\n push.i 2\n pop.v.v local.a[]\n"
    " push.l.v local.a\n call.i array_length_1d 1\n push.i 2\n push.v local.a[]\n add.v.v\n ret.v",
    // a local made an array of its own value, and an element copied from
    // another local's array into a local that holds a number
    "push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.a\n push.i 1\n pop.v.v local.a[]\n"
    " push.l.v local.a\n call.i array_length_1d 1\n push.i 1\n push.v local.a[]\n add.v.v\n ret.v",
    "push.b.v self.argument1\n push.i 2\n pop.v.v local.c[]\n push.i.e 2\n conv.i.v\n pop.v.v local.b\n"
    " push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.b\n conv.v.i\n push.v local.c[]\n"
    " push.l.v local.b\n conv.v.i\n pop.v.v local.a[]\n push.l.v local.a\n call.i array_length_1d 1\n"
    " push.i 2\n push.v local.a[]\n add.v.v\n ret.v",
    // one past the end of an array a second local shares (copied first:
    // the first keeps its length), of one kept in an element of another,
    // and of a global's array at a local's index
    "push.b.v self.argument0\n push.i 1\n pop.v.v local.a[]\n push.l.v local.a\n pop.v.v local.b\n"
    " push.b.v self.argument1\n push.i 2\n pop.v.v local.b[]\n push.l.v local.a\n call.i array_length_1d 1\n"
    " push.l.v local.b\n call.i array_length_1d 1\n add.v.v\n push.i 2\n push.v local.b[]\n add.v.v\n ret.v",
    "push.b.v self.argument0\n push.i 1\n pop.v.v local.a[]\n push.l.v local.a\n push.i 0\n pop.v.v local.c[]\n"
    " push.b.v self.argument1\n push.i 2\n pop.v.v local.a[]\n push.i 0\n push.v local.c[]\n pop.v.v local.b\n"
    " push.l.v local.b\n call.i array_length_1d 1\n push.l.v local.a\n call.i array_length_1d 1\n add.v.v\n ret.v",
    "push.i 0\n pop.v.i global.g\n push.b.v self.argument0\n push.i 0\n pop.v.v global.g[]\n push.i 1\n"
    " conv.i.v\n pop.v.v local.a\n push.b.v self.argument1\n push.l.v local.a\n conv.v.i\n pop.v.v global.g[]\n"
    " push.i.e 3\n conv.i.v\n pop.v.v local.a\n push.b.v self.argument0\n push.l.v local.a\n conv.v.i\n"
    " pop.v.v global.g[]\n push.g.v global.g\n call.i array_length_1d 1\n push.i 1\n push.v global.g[]\n"
    " add.v.v\n push.i 2\n push.v global.g[]\n add.v.v\n ret.v",
    // a local's array stored into an element of another local's array (made
    // by the store, at a constant index), then changed through its own
    // local: the element read back; the same at an index a local holds
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.i 0\n pop.v.i local.b\n push.l.v local.a\n"
    " push.i 1\n pop.v.v local.b[]\n push.b.v self.argument1\n push.i 0\n pop.v.v local.a[]\n push.i 1\n"
    " push.v local.b[]\n pop.v.v local.c\n push.i 0\n push.v local.c[]\n push.i 0\n push.v local.a[]\n"
    " add.v.v\n ret.v",
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.i 2\n conv.i.v\n pop.v.v local.c\n"
    " push.l.v local.a\n push.l.v local.c\n conv.v.i\n pop.v.v local.b[]\n push.b.v self.argument1\n push.i 1\n"
    " pop.v.v local.a[]\n push.l.v local.b\n call.i array_length_1d 1\n push.i 2\n push.v local.b[]\n"
    " pop.v.v local.c\n push.l.v local.c\n call.i array_length_1d 1\n add.v.v\n ret.v",
    // ... into its own array one past the end: while the local owns it, and
    // once its owner has let it go (the stored copy then makes the store
    // copy the array first)
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.l.v local.a\n push.i 1\n pop.v.v local.a[]\n"
    " push.i 1\n push.v local.a[]\n pop.v.v local.b\n push.l.v local.b\n call.i array_length_1d 1\n"
    " push.i 0\n push.v local.b[]\n add.v.v\n ret.v",
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.l.v local.a\n pop.v.v local.b\n push.i 5\n"
    " pop.v.i local.a\n push.l.v local.b\n push.i 1\n pop.v.v local.b[]\n push.i 1\n push.v local.b[]\n"
    " pop.v.v local.c\n push.l.v local.c\n call.i array_length_1d 1\n push.l.v local.b\n call.i array_length_1d 1\n"
    " add.v.v\n ret.v",
    // ... and into an array a second local shares (copied first: the first
    // keeps its length)
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.a[]\n push.l.v local.a\n pop.v.v local.b\n"
    " push.b.v self.argument1\n push.i 0\n pop.v.v local.c[]\n push.l.v local.c\n push.i 1\n pop.v.v local.b[]\n"
    " push.l.v local.a\n call.i array_length_1d 1\n push.i 1\n push.v local.b[]\n pop.v.v local.c\n"
    " push.i 0\n push.v local.c[]\n add.v.v\n ret.v",
};

// One program of kRecordPrograms a test, in a game of its own: some fill an
// array of 32,000 elements for each of their 144 runs, which the checked
// build on a loaded machine takes minutes over when they share one test.
class FastRecords : public ::testing::TestWithParam<size_t> {};

TEST_P(FastRecords, GiveWhatTheHandlersGive)
{
    const std::span<const char* const> program(&kRecordPrograms[GetParam()], 1);
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    AddProgramPairs(game, program);
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const char* const seconds[] = {"real 0.25", "str cd", "array", "i64 -3", "unset", ""};
    ExpectPairsAgree(machine, program, seconds, true);
}

INSTANTIATE_TEST_SUITE_P(BytecodeFastPaths, FastRecords, ::testing::Range(size_t{0}, std::size(kRecordPrograms)));

// Row 0 of an array of more rows, begun after its second row, grown and
// moved, then copied for a second holder that stores into it: worked out
// by hand, 2 + 3 + 39 + 39 + 0 + 2 + 2 + 40, on the fast path and through
// the handlers.
TEST(BytecodeFastPaths, RowZeroOfAnArrayOfMoreRowsGrowsAndCopiesAsTheHandlersHaveIt)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n.code t locals=3\n " ROW_ZERO_AFTER_SECOND_ROW "\n"
                ".code u locals=3\n " ROW_ZERO_AFTER_SECOND_ROW "\n";
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    for (const char* entry : {"t", "u"}) {
        g_vm.handlersOnly = entry[0] == 'u';
        EXPECT_EQ(Outcome(machine, entry, Arguments({"real 2", "real 3"})), "0 127") << entry;
        g_vm.handlersOnly = false;
    }
}

// Remainders and bitwise operations in every run that operates on two reals,
// argument1 the divisor: two pushes' operation (stored into a local that held
// a string, or pushed), a push's operation on the value beneath (stored, or
// chained), an operation on the result of the run before it (stored,
// returned, pushed), a lone operation (stored, returned, chained on), and an
// element the right operand, at an index a value, a local, a constant or an
// operation gives. A divisor of 0 or 1e-11 is the handler's error in each.
const char* const kRemainderPrograms[] = {
    "push.s \"x\"\n conv.s.v\n pop.v.v local.a\n push.b.v self.argument0\n push.b.v self.argument1\n mod.v.v\n"
    " pop.v.v local.a\n push.l.v local.a\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.a\n push.b.v self.argument1\n mod.v.v\n"
    " push.i.e 1\n add.i.v\n ret.v",
    "push.b.v self.argument0\n call.i scr_first 1\n push.b.v self.argument1\n mod.v.v\n pop.v.v local.b\n"
    " push.l.v local.b\n ret.v",
    "push.b.v self.argument0\n call.i scr_first 1\n push.b.v self.argument1\n mod.v.v\n push.i.e 6\n xor.i.v\n"
    " ret.v",
    "push.s \"x\"\n conv.s.v\n pop.v.v local.b\n push.b.v self.argument0\n push.i.e 1\n add.i.v\n"
    " push.b.v self.argument1\n mod.v.v\n pop.v.v local.b\n push.l.v local.b\n ret.v",
    "push.b.v self.argument0\n push.i.e 1\n add.i.v\n push.b.v self.argument1\n mod.v.v\n push.d 3\n and.d.v\n"
    " ret.v",
    "push.b.v self.argument0\n push.b.v self.argument1\n push.i.e 0\n add.i.v\n mod.v.v\n pop.v.v local.a\n"
    " push.l.v local.a\n ret.v",
    "push.b.v self.argument0\n push.b.v self.argument1\n push.i.e 0\n add.i.v\n mod.v.v\n push.i.e 1\n"
    " or.i.v\n ret.v",
    "push.b.v self.argument0\n call.i scr_first 1\n push.b.v self.argument1\n call.i scr_first 1\n mod.v.v\n"
    " pop.v.v local.a\n push.l.v local.a\n ret.v",
    "push.b.v self.argument0\n call.i scr_first 1\n push.b.v self.argument1\n call.i scr_first 1\n mod.v.v\n"
    " ret.v",
    "push.b.v self.argument0\n call.i scr_first 1\n push.b.v self.argument1\n call.i scr_first 1\n mod.v.v\n"
    " push.i.e 2\n mul.i.v\n ret.v",
    // the divisor an element of a global's array at 0, of a local's at 32001 (its second row)
    "push.b.v self.argument1\n push.i 0\n pop.v.v global.r[]\n push.b.v self.argument0\n push.i.e 0\n conv.i.v\n"
    " conv.v.i\n push.v global.r[]\n mod.v.v\n ret.v",
    "push.b.v self.argument1\n push.i 32001\n pop.v.v local.c[]\n push.i 32001\n conv.i.v\n pop.v.v local.b\n"
    " push.b.v self.argument0\n push.l.v local.b\n conv.v.i\n push.v local.c[]\n mod.v.v\n ret.v",
    "push.b.v self.argument1\n push.i 0\n pop.v.v local.c[]\n push.b.v self.argument0\n push.i 0\n"
    " push.v local.c[]\n mod.v.v\n push.i.e 5\n xor.i.v\n ret.v",
    "push.b.v self.argument1\n push.i 0\n pop.v.v global.r[]\n push.i.e 0\n conv.i.v\n pop.v.v local.b\n"
    " push.b.v self.argument0\n push.l.v local.b\n conv.v.i\n push.v global.r[]\n mod.v.v\n ret.v",
    "push.b.v self.argument1\n push.i 32001\n pop.v.v global.r[]\n push.i.e 1\n conv.i.v\n pop.v.v local.b\n"
    " push.b.v self.argument0\n push.l.v local.b\n push.i 32000\n add.i.v\n conv.v.i\n push.v global.r[]\n"
    " mod.v.v\n ret.v",
};

TEST(BytecodeFastPaths, RemaindersInEveryOperatingRunGiveWhatTheHandlersGive)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    AddScriptPairs(game, kScripts, "", Unfused);
    AddProgramPairs(game, kRemainderPrograms, CallingTheUScripts);
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const char* const seconds[] = {"real 0", "real 1e-11", "real 4", "real -2.5", "str cd", "undef", ""};
    ExpectPairsAgree(machine, kRemainderPrograms, seconds, true);
}

// The same runs' remainders worked out by hand: 7.5 mod 2 = 1.5, and on to
// what each program does with it.
TEST(BytecodeFastPaths, RemaindersInEveryOperatingRunAreTheirValues)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    AddScriptPairs(game, kScripts, "", Unfused);
    AddProgramPairs(game, kRemainderPrograms);
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    // 1.5 + 1 = 2.5, 1.5 xor 6 = 1 xor 6 = 7, 8.5 mod 2 = 0.5 and 3 = 0, 1.5 or 1 = 1, 1.5 * 2 = 3,
    // 1.5 xor 5 = 4.
    // (A real prints with two decimals when it has a fraction.)
    const char* const expected[] = {"1.50", "2.50", "1.50", "7", "0.50", "0", "1.50", "1", "1.50", "1.50", "3",
                                    "1.50", "1.50", "4", "1.50", "1.50"};
    static_assert(std::size(expected) == std::size(kRemainderPrograms));
    const Arguments arguments({"real 7.5", "real 2"});
    for (size_t i = 0; i < std::size(kRemainderPrograms); ++i)
        EXPECT_EQ(Outcome(machine, "t" + std::to_string(i), arguments), std::to_string(VALUE_REAL) + " " + expected[i])
            << kRemainderPrograms[i];
}

// The second row of an array filled upward gains its elements in its own
// block, a gap within it as real 0s: worked out by hand, 0 + 2 + 3 + 32000
// (a one-dimensional length is its first row's), on the fast path and
// through the handlers; the second row is then 8 elements long, 32003 to
// 32005 real 0s.
TEST(BytecodeFastPaths, StoresPastTheEndOfASecondRowLengthenItInItsBlock)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n.code t locals=3\n " GAP_IN_SECOND_ROW "\n"
                ".code u locals=3\n " GAP_IN_SECOND_ROW "\n.code array locals=0\n push.g.v global.g\n ret.v\n";
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const Arguments arguments({"real 2", "real 3"});
    for (const char* entry : {"t", "u"}) {
        g_vm.handlersOnly = entry[0] == 'u';
        EXPECT_EQ(Outcome(machine, entry, arguments), "0 32005") << entry;
        g_vm.handlersOnly = false;
        RValue g = machine.Run("array");
        ASSERT_EQ(ValueKind(g), VALUE_ARRAY);
        const ArrayRecord* array = g.pArray;
        ASSERT_EQ(array->rowCount, 2);
        const ArrayRow& row = array->rows[1];
        EXPECT_EQ(row.length, 8) << entry;
        for (int column = 3; column <= 5; ++column) {
            EXPECT_EQ(ValueKind(row.elements[column]), VALUE_REAL);
            EXPECT_EQ(row.elements[column].val, 0.0) << entry << " " << column;
        }
        EXPECT_EQ(row.elements[2].val, 32002.0);
        EXPECT_EQ(row.elements[6].val, 2.0);
        ValueFree(g);
    }
}

// A list of 12 made 100 times from a fresh local as compiled code makes it
// (`INIT` gives the local its first value), stored past its end at 1 to 11
// (argument0 at 1 to 10, the round at 11: element 0 is made real 0), so
// that it outgrows the record's own elements and its first block; each
// round's list is kept in a global, which frees the round before's while
// the next one grows (a freed block serves a later list). Returned: the
// rounds' sum read back from element 11 (0 + 1 + ... + 99 = 4950), then
// the last list's elements 11, 0 and 5 and its length.
#define SMALL_LIST_ROUNDS(INIT)                                                                                      \
    "push.i 0\n conv.i.v\n pop.v.v local.c\n push.i 0\n conv.i.v\n pop.v.v local.d\nagain:\n" INIT                  \
    " push.b.v self.argument0\n push.i 1\n pop.v.v local.a[]\n push.b.v self.argument0\n push.i 2\n"              \
    " pop.v.v local.a[]\n push.b.v self.argument0\n push.i 3\n pop.v.v local.a[]\n push.b.v self.argument0\n"      \
    " push.i 4\n pop.v.v local.a[]\n push.b.v self.argument0\n push.i 5\n pop.v.v local.a[]\n"                     \
    " push.b.v self.argument0\n push.i 6\n pop.v.v local.a[]\n push.b.v self.argument0\n push.i 7\n"              \
    " pop.v.v local.a[]\n push.b.v self.argument0\n push.i 8\n pop.v.v local.a[]\n push.b.v self.argument0\n"      \
    " push.i 9\n pop.v.v local.a[]\n push.b.v self.argument0\n push.i 10\n pop.v.v local.a[]\n"                    \
    " push.l.v local.c\n push.i 11\n pop.v.v local.a[]\n push.l.v local.d\n push.i 11\n push.v local.a[]\n"        \
    " add.v.v\n pop.v.v local.d\n push.l.v local.a\n pop.v.v global.held\n push.l.v local.c\n push.i.e 1\n"        \
    " add.i.v\n pop.v.v local.c\n push.l.v local.c\n push.i 100\n set.i.v lt\n bt again\n push.l.v local.d\n"     \
    " push.i 11\n push.v global.held[]\n add.v.v\n push.i 0\n push.v global.held[]\n add.v.v\n push.i 5\n"        \
    " push.v global.held[]\n add.v.v\n push.g.v global.held\n call.i array_length_1d 1\n add.v.v\n ret.v"

// The fresh local each round: a number, as compiled code makes it; a string;
// argument1 (of every kind: an array argument is shared with the caller,
// and copied before the first store); nothing (the list of the round
// before, held by the global too: copied before the first store, 12
// elements long from the first).
const char* const kSmallListPrograms[] = {
    SMALL_LIST_ROUNDS(" push.i.e 0\n pop.v.i local.a\n"),
    SMALL_LIST_ROUNDS(" push.s \"x\"\n conv.s.v\n pop.v.v local.a\n"),
    SMALL_LIST_ROUNDS(" push.b.v self.argument1\n pop.v.v local.a\n"),
    SMALL_LIST_ROUNDS(""),
};

TEST(BytecodeFastPaths, SmallListsMadeFromFreshLocalsAndFreedGiveWhatTheHandlersGive)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    AddProgramPairs(game, kSmallListPrograms);
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const char* const seconds[] = {"real 0.25", "undef", "str cd", "array", "emptyarray", "i64 -3", "unset", ""};
    ExpectPairsAgree(machine, kSmallListPrograms, seconds, true);
}

// The same lists worked out by hand, argument0 2: 4950 + 99 + 0 + 2 + 12,
// whatever the local held first, except that a list begun from the array
// argument [1] keeps its element 0 (4950 + 99 + 1 + 2 + 12) while the
// argument keeps its one element.
TEST(BytecodeFastPaths, SmallListsMadeFromFreshLocalsAndFreedAreTheirValues)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    AddProgramPairs(game, kSmallListPrograms);
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    for (const char* second : {"real 0.25", "undef", "str cd", "array", "emptyarray"}) {
        const Arguments arguments({"real 2", second});
        for (size_t i = 0; i < std::size(kSmallListPrograms); ++i) {
            const bool fromArray = i == 2 && std::string(second) == "array";
            for (const char* form : {"t", "u"}) {
                g_vm.handlersOnly = form[0] == 'u';
                EXPECT_EQ(Outcome(machine, form + std::to_string(i), arguments),
                          std::to_string(VALUE_REAL) + (fromArray ? " 5064" : " 5063"))
                    << form << i << " with " << second;
                g_vm.handlersOnly = false;
            }
        }
        const RValue& first = arguments.values[1];
        if (ValueKind(first) == VALUE_ARRAY && first.pArray->rowCount > 0) {
            EXPECT_EQ(first.pArray->rows[0].length, 1) << second;
            EXPECT_EQ(first.pArray->rows[0].elements[0].val, 1.0) << second;
        }
    }
}

// Script calls whose callees keep their locals on the stack (an odd and an
// even count of them, one left unset and read) against the handlers' calls:
// recursion that nests the arrays its locals make, fewer arguments than the
// callee reads, calls repeated at one depth.
const Script kLocalsScripts[] = {
    // [argument0, the same call for argument0 - 1 while above 1, argument1]
    {"scr_deep", 2,
     "push.b.v self.argument0\n pop.v.v local.a\n push.i 0\n pop.v.i local.b\n push.l.v local.a\n push.i 0\n"
     " pop.v.v local.b[]\n push.l.v local.a\n push.i.e 1\n set.i.v gt\n bf leaf\n push.b.v self.argument1\n"
     " push.l.v local.a\n push.i.e 1\n sub.i.v\n call.i scr_deep 2\n pop.v.v local.c\n push.l.v local.c\n"
     " push.i 1\n pop.v.v local.b[]\nleaf:\n push.b.v self.argument1\n push.i 2\n pop.v.v local.b[]\n"
     " push.l.v local.b\n ret.v"},
    // its fourth local is read unset unless argument0 is a true real
    {"scr_unset", 1,
     "push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.a\n pop.v.v local.b\n push.l.v local.b\n"
     " conv.v.b\n bt set\n push.l.v local.d\n ret.v\nset:\n push.l.v local.a\n pop.v.v local.d\n"
     " push.l.v local.d\n push.l.v local.b\n add.v.v\n ret.v"},
};
const char* const kLocalsPrograms[] = {
    "push.b.v self.argument1\n push.b.v self.argument0\n call.i scr_deep 2\n pop.v.v local.a\n"
    " push.l.v local.a\n call.i array_length_1d 1\n push.i 0\n push.v local.a[]\n add.v.v\n push.i 1\n"
    " push.v local.a[]\n pop.v.v local.b\n push.i 0\n push.v local.b[]\n add.v.v\n ret.v",
    "push.b.v self.argument0\n call.i scr_deep 1\n pop.v.v local.a\n push.i 2\n push.v local.a[]\n ret.v",
    "push.i 5\n pop.v.i local.a\n push.b.v self.argument0\n call.i scr_unset 1\n push.l.v local.a\n add.v.v\n"
    " ret.v",
    "push.i 0\n pop.v.i local.c\nagain:\n push.b.v self.argument1\n push.b.v self.argument0\n call.i scr_deep 2\n"
    " pop.v.v local.a\n push.b.v self.argument1\n call.i scr_unset 1\n popz.v\n push.l.v local.c\n push.i.e 1\n"
    " add.i.v\n pop.v.v local.c\n push.l.v local.c\n push.i 3\n set.i.v lt\n bt again\n push.l.v local.a\n"
    " call.i array_length_1d 1\n push.l.v local.c\n add.v.v\n ret.v",
};

TEST(BytecodeFastPaths, CallsOfScriptsWithLocalsGiveWhatTheHandlersGive)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    // The "_u" scripts, called by the "u" entries alone, are decoded to their
    // handlers at their first run too.
    AddScriptPairs(game, kLocalsScripts, " locals=4", CallingTheUScripts);
    AddProgramPairs(game, kLocalsPrograms, CallingTheUScripts);
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const char* const seconds[] = {"real 0.25", "str cd", "array", ""};
    ExpectPairsAgree(machine, kLocalsPrograms, seconds, true);
}

// Programs run on a locals object their caller supplies: read what it holds,
// store into it, call a script whose result goes straight into a local.
const char* const kSuppliedLocalsPrograms[] = {
    "push.l.v local.a\n push.b.v self.argument0\n add.v.v\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.c\n push.l.v local.a\n push.l.v local.c\n mul.v.v\n ret.v",
    "push.b.v self.argument0\n push.i 0\n pop.v.v local.c[]\n push.l.v local.a\n push.i 0\n push.v local.c[]\n"
    " add.v.v\n ret.v",
    "push.b.v self.argument0\n push.l.v local.a\n call.i scr_product 2\n pop.v.v local.c\n push.l.v local.c\n"
    " push.l.v local.a\n sub.v.v\n ret.v",
    // after a call whose result is dropped, the caller's locals are read and
    // stored as its object allows (the return gives the caller back its view
    // of them)
    "push.b.v self.argument0\n pop.v.v local.c\n push.b.v self.argument0\n push.l.v local.a\n"
    " call.i scr_product 2\n popz.v\n push.l.v local.c\n push.l.v local.a\n add.v.v\n pop.v.v local.b\n"
    " push.l.v local.b\n ret.v",
    // an operation's result taken at once by a lone operation, whose result goes on into an
    // operation stored into a local
    "push.l.v local.a\n push.b.v self.argument0\n push.b.v self.argument0\n add.v.v\n push.b.v self.argument0\n"
    " push.b.v self.argument0\n add.v.v\n mul.v.v\n add.v.v\n pop.v.v local.c\n push.l.v local.c\n ret.v",
};

// The fast loop indexes a routine's local slots unchecked where its locals
// object reaches every slot its code names; a supplied object that reaches
// fewer, or keeps its slots in a sparse map, must give what the handlers give
// (slot 0 holds 2 as the run starts), and be left holding the same.
TEST(BytecodeFastPaths, SuppliedLocalsOfEveryShapeGiveWhatTheHandlersGive)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    game.code += std::string(".code scr_product args=2\n ") + kScripts[2].code + "\n";
    game.scripts.push_back("scr_product");
    for (size_t i = 0; i < std::size(kSuppliedLocalsPrograms); ++i) {
        game.code += ".code t" + std::to_string(i) + " locals=3\n " + kSuppliedLocalsPrograms[i] + "\n";
        game.code += ".code u" + std::to_string(i) + " locals=3\n " + kSuppliedLocalsPrograms[i] + "\n";
    }
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    struct Shape {
        const char* name;
        int32_t slots;
        bool dense;
    };
    const Shape shapes[] = {{"three dense slots", 3, true}, {"one dense slot", 1, true}, {"three sparse slots", 3, false}};
    // What the run gave and what the supplied object's slots hold after it.
    auto outcome = [&](const std::string& entry, const Arguments& arguments, const Shape& shape) {
        KWObjectBase* locals = KWObjectBase_Alloc(shape.slots, VALUE_UNSET, shape.dense);
        ValueMakeReal(*locals->GetSlot(0), 2.0);
        std::string text = Outcome(machine, entry, arguments, locals);
        for (int32_t slot = 0; slot < shape.slots; ++slot) text += " | " + InProcess::Text(*locals->GetSlot(slot));
        KWObjectBase_Free(locals);
        return text;
    };
    for (size_t i = 0; i < std::size(kSuppliedLocalsPrograms); ++i) {
        for (const Shape& shape : shapes) {
            for (const char* first : {"real 1.5", "str ab", "undef", ""}) {
                const Arguments arguments({first});
                const std::string fast = outcome("t" + std::to_string(i), arguments, shape);
                g_vm.handlersOnly = true;
                const std::string handlers = outcome("u" + std::to_string(i), arguments, shape);
                g_vm.handlersOnly = false;
                EXPECT_EQ(fast, handlers) << kSuppliedLocalsPrograms[i] << "\non " << shape.name << " with " << first;
            }
        }
    }
}

// The fast loop keeps the cell of a global it read; once the global object
// holds named properties, its globals are the handlers' to find there.
TEST(BytecodeFastPaths, GlobalsReadAfterTheGlobalObjectGainsNamedPropertiesGiveWhatTheHandlersGive)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0\n"
                ".code set\n push.b.v self.argument0\n pop.v.v global.h\n push.i 0\n conv.i.v\n ret.v\n"
                ".code t\n push.v global.h\n ret.v\n"
                ".code u\n push.v global.h\n ret.v\n";
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const Arguments value({"real 2.5"}), none({});
    Outcome(machine, "set", value);
    auto compare = [&](const char* when) {
        const std::string fast = Outcome(machine, "t", none);
        g_vm.handlersOnly = true;
        const std::string handlers = Outcome(machine, "u", none);
        g_vm.handlersOnly = false;
        EXPECT_EQ(fast, handlers) << when;
    };
    compare("before");
    g_globalObject->AddProperty("named", 1.0, 0);
    compare("after the global object was given a named property");
}

// Calls of one run reuse the locals objects of calls that ended: each call
// still starts with its locals unset, and what an ended call's locals held
// is released when it ends.
TEST(BytecodeFastPaths, LocalsOfEachCallStartUnsetAndReleaseWhatTheyHeld)
{
    BytecodeGame::Game game;
    game.code = R"(
.builtin argument0
.code scr_mark args=1
    push.i.e 1
    conv.i.v
    push.b.v self.argument0
    conv.v.i
    pop.v.v local.t[]
    push.i.e 0
    push.v local.t[]
    ret.v
.code scr_hold args=1
    push.b.v self.argument0
    pop.v.v local.s
    push.l.v local.s
    pop.v.v local.t
    push.i.e 0
    conv.i.v
    ret.v
.code marks
    push.i.e 0
    conv.i.v
    call.i scr_mark 1
    popz.v
    push.i.e 1
    conv.i.v
    call.i scr_mark 1
    ret.v
.code holds
    push.b.v self.argument0
    call.i scr_hold 1
    popz.v
    push.b.v self.argument0
    call.i scr_hold 1
    ret.v
)";
    game.scripts = {"scr_mark", "scr_hold"};
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    // The second call's array is new: its element 0 is the 0 a grown array gets.
    EXPECT_EQ(machine.RunText("marks"), "0");
    for (const char* kind : {"str ab", "array"}) {
        RValue value = BytecodeGame::MakeArgument(kind);
        EXPECT_EQ(machine.RunText("holds", {value}), "0") << kind;
        const int32_t references =
            ValueKind(value) == VALUE_STRING ? value.pString->refCount : value.pArray->refCount;
        EXPECT_EQ(references, 1) << kind;
        ValueFree(value);
    }
}

// An array that a call's local made and owned outlives the call: the call's
// end leaves it without an owner, so a local of the next call at that depth
// (which reuses the same locals object) that receives it copies it before it
// writes, and the other holder keeps what it held.
TEST(BytecodeFastPaths, AnArrayALocalOwnedHasNoOwnerAfterItsCallEnds)
{
    BytecodeGame::Game game;
    game.code = R"(
.builtin argument0
.code scr_make args=0
    push.i.e 1
    conv.i.v
    push.i.e 0
    pop.v.v local.a[]
    push.l.v local.a
    ret.v
.code scr_write args=1
    push.b.v self.argument0
    pop.v.v local.a
    push.i.e 9
    conv.i.v
    push.i.e 0
    pop.v.v local.a[]
    push.i.e 0
    push.v local.a[]
    ret.v
.code makes
    call.i scr_make 0
    pop.v.v global.kept
    push.v global.kept
    call.i scr_write 1
    push.i.e 0
    push.v global.kept[]
    add.v.v
    ret.v
)";
    game.scripts = {"scr_make", "scr_write"};
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    // 9 written into the copy, and the kept array's own 1.
    EXPECT_EQ(machine.RunText("makes"), "10");
}

// A script's return gives up its arguments: the references that texts and
// arrays passed to it gained on the way in are dropped, and the caller's
// value is held by the caller alone again.
TEST(BytecodeFastPaths, ReturnsDropTheReferencesOfTheirArguments)
{
    BytecodeGame::Game game;
    game.code = R"(
.builtin argument0 argument1
.code scr_pass args=2
    push.b.v self.argument1
    ret.v
.code passes
    push.b.v self.argument0
    push.b.v self.argument0
    call.i scr_pass 2
    popz.v
    push.i.e 2
    conv.i.v
    push.b.v self.argument0
    call.i scr_pass 2
    ret.v
)";
    game.scripts = {"scr_pass"};
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    for (const char* kind : {"str ab", "array"}) {
        RValue value = BytecodeGame::MakeArgument(kind);
        EXPECT_EQ(machine.RunText("passes", {value}), "2") << kind;
        const int32_t references =
            ValueKind(value) == VALUE_STRING ? value.pString->refCount : value.pArray->refCount;
        EXPECT_EQ(references, 1) << kind;
        ValueFree(value);
    }
}

// A plain call keeps its locals' slots on the machine stack, which moves when
// it grows: calls deep enough to grow it many times (from the callee's first
// record on, and under a caller that holds its slots) must give what shallow
// ones give, keep an array's owner with its local, and leave the texts they
// held with the one reference the caller gave.
TEST(BytecodeFastPaths, LocalsOnTheStackMoveWithItWhenItGrows)
{
    BytecodeGame::Game game;
    game.code = R"(
.builtin argument0 argument1
.code scr_deep args=2
    push.b.v self.argument1
    pop.v.v local.t
    push.b.v self.argument0
    push.i.e 0
    set.i.v le
    bt done
    push.l.v local.t
    push.b.v self.argument0
    push.i.e 1
    sub.i.v
    call.i scr_deep 2
    ret.v
done:
    push.i.e 0
    conv.i.v
    ret.v
.code scr_keep args=2
    push.b.v self.argument1
    pop.v.v local.a
    push.b.v self.argument1
    push.b.v self.argument0
    call.i scr_deep 2
    popz.v
    push.i.e 3
    conv.i.v
    pop.v.v local.a
    push.l.v local.a
    ret.v
.code scr_owner args=2
    push.i.e 1
    conv.i.v
    push.i.e 0
    pop.v.v local.a[]
    push.l.v local.a
    pop.v.v global.g
    push.b.v self.argument1
    push.b.v self.argument0
    call.i scr_deep 2
    popz.v
    push.i.e 2
    conv.i.v
    push.i.e 0
    pop.v.v local.a[]
    push.i.e 0
    push.v global.g[]
    push.i.e 0
    push.v local.a[]
    add.v.v
    ret.v
.code keeps
    push.b.v self.argument1
    push.b.v self.argument0
    call.i scr_keep 2
    ret.v
.code owners
    push.b.v self.argument1
    push.b.v self.argument0
    call.i scr_owner 2
    ret.v
)";
    game.scripts = {"scr_deep", "scr_keep", "scr_owner"};
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    for (const char* entry : {"keeps", "owners"}) {
        RValue text = BytecodeGame::MakeArgument("str ab");
        RValue shallow, deep;
        ValueMakeReal(shallow, 0);
        ValueMakeReal(deep, 3000);
        const std::string expected = machine.RunText(entry, {shallow, text});
        EXPECT_EQ(machine.RunText(entry, {deep, text}), expected) << entry;
        EXPECT_EQ(text.pString->refCount, 1) << entry;
        ValueFree(text);
    }
}

// Slots on the stack take no depth from recursion: a two-argument script
// with six locals goes as deep as one without them did (8,700 levels).
TEST(BytecodeFastPaths, StackLocalsLeaveTheRecursionDepth)
{
    BytecodeGame::Game game;
    game.code = R"(
.builtin argument0 argument1
.code scr_down args=2
    push.b.v self.argument0
    pop.v.v local.a
    push.b.v self.argument1
    pop.v.v local.b
    push.l.v local.a
    pop.v.v local.c
    push.l.v local.a
    pop.v.v local.d
    push.l.v local.a
    pop.v.v local.e
    push.l.v local.a
    pop.v.v local.f
    push.l.v local.a
    push.i.e 0
    set.i.v le
    bt done
    push.l.v local.b
    push.l.v local.a
    push.i.e 1
    sub.i.v
    call.i scr_down 2
    push.l.v local.f
    add.v.v
    push.l.v local.c
    sub.v.v
    push.i.e 1
    add.i.v
    ret.v
done:
    push.i.e 0
    conv.i.v
    ret.v
.code down
    push.b.v self.argument1
    push.b.v self.argument0
    call.i scr_down 2
    ret.v
)";
    game.scripts = {"scr_down"};
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    RValue depth, other;
    ValueMakeReal(depth, 8700);
    ValueMakeReal(other, 1);
    EXPECT_EQ(machine.RunText("down", {depth, other}), "8700");
}

// A local returned by a script moves out of the slot that ends with the
// call: the caller holds the text or array with the references a copy and
// the local's release would leave, and an array made in the script is the
// caller's to write.
TEST(BytecodeFastPaths, ReturnedLocalsKeepTheirReferences)
{
    BytecodeGame::Game game;
    game.code = R"(
.builtin argument0
.code scr_give args=1
    push.b.v self.argument0
    pop.v.v local.a
    push.l.v local.a
    ret.v
.code scr_make
    push.i.e 5
    conv.i.v
    push.i.e 0
    pop.v.v local.a[]
    push.l.v local.a
    ret.v
.code gives
    push.b.v self.argument0
    call.i scr_give 1
    pop.v.v local.r
    push.b.v self.argument0
    call.i scr_give 1
    popz.v
    push.l.v local.r
    ret.v
.code makes
    call.i scr_make 0
    pop.v.v local.r
    push.i.e 7
    conv.i.v
    push.i.e 1
    pop.v.v local.r[]
    push.i.e 0
    push.v local.r[]
    push.i.e 1
    push.v local.r[]
    add.v.v
    ret.v
)";
    game.scripts = {"scr_give", "scr_make"};
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    for (const char* kind : {"str ab", "array"}) {
        RValue value = BytecodeGame::MakeArgument(kind);
        RValue expected;
        ValueCopy(expected, value);
        const std::string given = machine.RunText("gives", {value});
        EXPECT_EQ(given, InProcess::Text(expected)) << kind;
        ValueFree(expected);
        const int32_t references =
            ValueKind(value) == VALUE_STRING ? value.pString->refCount : value.pArray->refCount;
        EXPECT_EQ(references, 1) << kind;
        ValueFree(value);
    }
    EXPECT_EQ(machine.RunText("makes"), "12");
}

// Branches of every form, each taken and not, forward and back: to a
// script's first record, past its last (its end record), to a loop's test,
// and comparisons after a built-in changed the math epsilon. Results worked
// out by hand for arguments 5 and 3; the fast loop and the handlers alone
// must both give them.
const Script kBranchScripts[] = {
    // k += n, n -= 1 while n > 0, from its first record: n (5) + 4 + ... + 1
    {"scr_top", 0,
     "again:\n push.v global.k\n push.v global.n\n add.v.v\n pop.v.v global.k\n push.v global.n\n push.i.e 1\n"
     " sub.i.v\n pop.v.v global.n\n push.v global.n\n push.i.e 0\n set.i.v gt\n bt again\n push.v global.k\n ret.v"},
    // past its last record (a real 0) when argument0 > 4, else 7
    {"scr_out", 1, "push.b.v self.argument0\n push.i 4\n set.i.v gt\n bt out\n push.i 7\n conv.i.v\n ret.v\nout:"},
};
struct BranchCase {
    const char* program;
    const char* expected;
};
const BranchCase kBranchCases[] = {
    // sum of i below argument0 (0 + 1 + 2 + 3 + 4): local against local,
    // forward out of the loop, back to its test
    {"push.i 0\n conv.i.v\n pop.v.v local.a\n push.i 0\n conv.i.v\n pop.v.v local.c\n push.b.v self.argument0\n"
     " pop.v.v local.b\nagain:\n push.l.v local.c\n push.l.v local.b\n set.v.v lt\n bf done\n push.l.v local.a\n"
     " push.l.v local.c\n add.v.v\n pop.v.v local.a\n push.l.v local.c\n push.i.e 1\n add.i.v\n pop.v.v local.c\n"
     " b again\ndone:\n push.l.v local.a\n ret.v",
     "0 10"},
    // i from 1 to argument0, 10 for each i above 2, plus i: 30 + 5; a
    // local against an argument, against a constant back to the loop's top
    {"push.i 0\n conv.i.v\n pop.v.v local.c\n push.i 0\n conv.i.v\n pop.v.v local.a\nagain:\n push.l.v local.c\n"
     " push.b.v self.argument0\n set.v.v lt\n bf done\n push.l.v local.c\n push.i.e 1\n add.i.v\n pop.v.v local.c\n"
     " push.l.v local.c\n push.i 2\n set.i.v le\n bt again\n push.l.v local.a\n push.i.e 10\n add.i.v\n"
     " pop.v.v local.a\n b again\ndone:\n push.l.v local.a\n push.l.v local.c\n add.v.v\n ret.v",
     "0 35"},
    // arguments against each other, a local, constants: 5 > 3 goes on (+1),
    // 3 < 1 skips (+2), 5 >= 4 goes on (+4), 6 < 5 skips (+8), 7.5 < 5 skips (+16)
    {"push.i 0\n conv.i.v\n pop.v.v local.a\n push.b.v self.argument0\n push.b.v self.argument1\n set.v.v gt\n"
     " bf skip1\n push.l.v local.a\n push.i.e 1\n add.i.v\n pop.v.v local.a\nskip1:\n push.b.v self.argument1\n"
     " push.l.v local.a\n set.v.v lt\n bf skip2\n push.l.v local.a\n push.i.e 2\n add.i.v\n pop.v.v local.a\n"
     "skip2:\n push.b.v self.argument0\n push.i 4\n set.i.v ge\n bf skip3\n push.l.v local.a\n push.i.e 4\n"
     " add.i.v\n pop.v.v local.a\nskip3:\n push.i 6\n push.b.v self.argument0\n set.v.i lt\n bf skip4\n"
     " push.l.v local.a\n push.i.e 8\n add.i.v\n pop.v.v local.a\nskip4:\n push.d 7.5\n push.l.v local.a\n"
     " set.v.d lt\n bf skip5\n push.l.v local.a\n push.i.e 16\n add.i.v\n pop.v.v local.a\nskip5:\n"
     " push.l.v local.a\n ret.v",
     "0 5"},
    // a global's count back to a script's first record
    {"push.b.v self.argument0\n pop.v.v global.n\n push.i 0\n conv.i.v\n pop.v.v global.k\n call.i scr_top 0\n ret.v",
     "0 15"},
    // c += 1, a += c while c * c < argument0 (a 6, c 3); then 12 > 10 goes
    // on, 3 > 3 goes on, 6 + 3 >= 3 branches to a's value
    {"push.i 0\n conv.i.v\n pop.v.v local.c\n push.i 0\n conv.i.v\n pop.v.v local.a\nagain:\n push.l.v local.c\n"
     " push.i.e 1\n add.i.v\n pop.v.v local.c\n push.l.v local.a\n push.l.v local.c\n add.v.v\n pop.v.v local.a\n"
     " push.l.v local.c\n push.l.v local.c\n mul.v.v\n push.b.v self.argument0\n set.v.v lt\n bt again\n"
     " push.l.v local.a\n push.i.e 2\n mul.i.v\n push.i 10\n set.i.v gt\n bf no\n push.l.v local.a\n"
     " push.l.v local.c\n sub.v.v\n push.l.v local.c\n set.v.v gt\n bt no\n push.l.v local.a\n"
     " push.b.v self.argument1\n add.v.v\n push.l.v local.c\n set.v.v ge\n bt yes\n push.i 100\n conv.i.v\n"
     " ret.v\nno:\n push.i 200\n conv.i.v\n ret.v\nyes:\n push.l.v local.a\n ret.v",
     "0 6"},
    // d = [0, 1, 0, 1, 1]; i from 4 down to 0 while i is true, a += i where
    // d[i] is (4 + 3 + 1); then 5 + 1 > 3 * 0.5 branches to a's value
    {"push.i 0\n conv.i.v\n push.i 0\n pop.v.v local.d[]\n push.i 1\n conv.i.v\n push.i 1\n pop.v.v local.d[]\n"
     " push.i 0\n conv.i.v\n push.i 2\n pop.v.v local.d[]\n push.i 1\n conv.i.v\n push.i 3\n pop.v.v local.d[]\n"
     " push.i 1\n conv.i.v\n push.i 4\n pop.v.v local.d[]\n push.i 0\n conv.i.v\n pop.v.v local.a\n push.i 5\n"
     " conv.i.v\n pop.v.v local.c\nagain:\n push.l.v local.c\n push.i.e 1\n sub.i.v\n pop.v.v local.c\n"
     " push.l.v local.c\n conv.v.i\n push.v local.d[]\n conv.v.b\n bf skip\n push.l.v local.a\n push.l.v local.c\n"
     " add.v.v\n pop.v.v local.a\nskip:\n push.l.v local.c\n conv.v.b\n bt again\n push.b.v self.argument0\n"
     " push.i.e 1\n add.i.v\n push.b.v self.argument1\n push.d 0.5\n mul.d.v\n set.v.v gt\n bt more\n push.i 1\n"
     " conv.i.v\n ret.v\nmore:\n push.l.v local.a\n ret.v",
     "0 8"},
    // past a script's last record for 5 (0), not for 3 (7)
    {"push.b.v self.argument0\n call.i scr_out 1\n push.b.v self.argument1\n call.i scr_out 1\n add.v.v\n ret.v",
     "0 7"},
    // 1 == 1.005 once the epsilon is 0.01, set after the first test: one step
    {"push.i 0\n conv.i.v\n pop.v.v local.a\n push.d 1\n conv.d.v\n pop.v.v local.c\nagain:\n push.l.v local.c\n"
     " push.d 1.005\n set.d.v eq\n bt hit\n push.l.v local.a\n push.i.e 1\n add.i.v\n pop.v.v local.a\n"
     " push.d 0.01\n conv.d.v\n call.i math_set_epsilon 1\n popz.v\n push.l.v local.a\n push.i 3\n set.i.v lt\n"
     " bt again\n push.i 0\n conv.i.v\n ret.v\nhit:\n push.l.v local.a\n ret.v",
     "0 1"},
};

TEST(BytecodeFastPaths, BranchesOfEveryFormReachTheirTargets)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    AddScriptPairs(game, kBranchScripts, "", CallingTheUScripts);
    for (size_t i = 0; i < std::size(kBranchCases); ++i) {
        game.code += ".code t" + std::to_string(i) + " locals=4\n " + kBranchCases[i].program + "\n";
        game.code += ".code u" + std::to_string(i) + " locals=4\n " + CallingTheUScripts(kBranchCases[i].program) + "\n";
    }
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const Arguments arguments({"real 5", "real 3"});
    for (size_t i = 0; i < std::size(kBranchCases); ++i) {
        for (const char form : {'t', 'u'}) {
            g_vm.handlersOnly = form == 'u';
            MathEpsilon = 1e-10;
            EXPECT_EQ(Outcome(machine, form + std::to_string(i), arguments), kBranchCases[i].expected)
                << form << " " << kBranchCases[i].program;
            g_vm.handlersOnly = false;
        }
    }
    MathEpsilon = 1e-10;
}

// Element copies through locals at indices that locals hold, each the
// result of an operation on an argument (so that every kind of value comes
// to be an index): an element read into a local, an element copied into
// another, a local stored into an element; the arrays cross the rows'
// boundary at 32000, are shared with a second local, grow past their block
// while their element is being copied, or are held by the very local the
// element is read into.
#define INDICES_FROM_ARGUMENTS                                                                                      \
    " push.b.v self.argument0\n push.i.e 0\n add.i.v\n pop.v.v local.a\n push.b.v self.argument1\n push.i.e 0\n" \
    " add.i.v\n pop.v.v local.b\n"
// c[32000] = 1.5, c[32001] = 7 (both in its second row)
#define ACROSS_ROWS                                                                                                  \
    " push.d 1.5\n conv.d.v\n push.i 32000\n pop.v.v local.c[]\n push.i.e 7\n conv.i.v\n push.i 32001\n"           \
    " pop.v.v local.c[]\n"
// d = x[a]; x[a] = x[b]; x[b] = d
#define SWAP(x)                                                                                                      \
    " push.l.v local.a\n conv.v.i\n push.v local." x "[]\n pop.v.v local.d\n push.l.v local.b\n conv.v.i\n"        \
    " push.v local." x "[]\n push.l.v local.a\n conv.v.i\n pop.v.v local." x "[]\n push.l.v local.d\n"            \
    " push.l.v local.b\n conv.v.i\n pop.v.v local." x "[]\n"
// x[n] times `times`, the value beneath added
#define ADD_ELEMENT_TIMES(x, n, times) \
    " push.i " n "\n push.v local." x "[]\n push.i " times "\n conv.i.v\n mul.v.v\n add.v.v\n"
// c[0] = "ab", c[4] = 1: five elements, past the record's own four
#define FIVE_ELEMENTS \
    " push.s \"ab\"\n conv.s.v\n push.i 0\n pop.v.v local.c[]\n push.i.e 1\n conv.i.v\n push.i 4\n pop.v.v local.c[]\n"

struct ElementCopyCase {
    const char* program;
    const char* first;
    const char* second;
    const char* expected;
};
const ElementCopyCase kElementCopyCases[] = {
    // swapped across the rows' boundary: c[32000] * 10 + c[32001]
    {ACROSS_ROWS INDICES_FROM_ARGUMENTS SWAP("c") " push.i.e 0\n conv.i.v\n" ADD_ELEMENT_TIMES("c", "32000", "10")
     ADD_ELEMENT_TIMES("c", "32001", "1") " ret.v",
     "real 32000", "real 32001", "0 71.50"},
    {ACROSS_ROWS INDICES_FROM_ARGUMENTS SWAP("c") " push.i.e 0\n conv.i.v\n" ADD_ELEMENT_TIMES("c", "32000", "10")
     ADD_ELEMENT_TIMES("c", "32001", "1") " ret.v",
     "real 32001", "real 32000", "0 71.50"},
    {ACROSS_ROWS INDICES_FROM_ARGUMENTS SWAP("c") " push.i.e 0\n conv.i.v\n" ADD_ELEMENT_TIMES("c", "32000", "10")
     ADD_ELEMENT_TIMES("c", "32001", "1") " ret.v",
     "real 32000", "real 32000", "0 22"},
    // an index that is no real (an int32, an int64) names the same elements
    {ACROSS_ROWS INDICES_FROM_ARGUMENTS SWAP("c") " push.i.e 0\n conv.i.v\n" ADD_ELEMENT_TIMES("c", "32000", "10")
     ADD_ELEMENT_TIMES("c", "32001", "1") " ret.v",
     "i32 32000", "i64 32001", "0 71.50"},
    // swapped through a second local that shares the array: it is copied
    // first, the first local keeps the elements as they were:
    // c[32000] * 1000 + c[32001] * 100 + e[32000] * 10 + e[32001]
    {ACROSS_ROWS " push.l.v local.c\n pop.v.v local.e\n" INDICES_FROM_ARGUMENTS SWAP("e")
     " push.i.e 0\n conv.i.v\n" ADD_ELEMENT_TIMES("c", "32000", "1000") ADD_ELEMENT_TIMES("c", "32001", "100")
     ADD_ELEMENT_TIMES("e", "32000", "10") ADD_ELEMENT_TIMES("e", "32001", "1") " ret.v",
     "real 32000", "real 32001", "0 2271.50"},
    // a string element copied far past the end of its array, which grows
    // (its elements move) as the copy is stored: c[b] + c[0]
    {FIVE_ELEMENTS INDICES_FROM_ARGUMENTS
     " push.l.v local.a\n conv.v.i\n push.v local.c[]\n push.l.v local.b\n conv.v.i\n pop.v.v local.c[]\n"
     " push.l.v local.b\n conv.v.i\n push.v local.c[]\n push.i 0\n push.v local.c[]\n add.v.v\n ret.v",
     "real 0", "real 5000", "1 abab"},
    {FIVE_ELEMENTS INDICES_FROM_ARGUMENTS
     " push.l.v local.a\n conv.v.i\n push.v local.c[]\n push.l.v local.b\n conv.v.i\n pop.v.v local.c[]\n"
     " push.l.v local.b\n conv.v.i\n push.v local.c[]\n push.i 0\n push.v local.c[]\n add.v.v\n ret.v",
     "real 0", "real 32005", "1 abab"},
    // ... through a second local that shares it: that one alone grows,
    // length(c) * 100000 + length(e)
    {FIVE_ELEMENTS " push.l.v local.c\n pop.v.v local.e\n" INDICES_FROM_ARGUMENTS
     " push.l.v local.a\n conv.v.i\n push.v local.e[]\n push.l.v local.b\n conv.v.i\n pop.v.v local.e[]\n"
     " push.l.v local.c\n call.i array_length_1d 1\n push.i 100000\n conv.i.v\n mul.v.v\n"
     " push.l.v local.e\n call.i array_length_1d 1\n add.v.v\n ret.v",
     "real 0", "real 5000", "0 505001"},
    // an element read into the local that holds its array, which it frees
    {FIVE_ELEMENTS INDICES_FROM_ARGUMENTS " push.l.v local.a\n conv.v.i\n push.v local.c[]\n pop.v.v local.c\n"
     " push.l.v local.c\n ret.v",
     "real 0", "real 0", "1 ab"},
    {FIVE_ELEMENTS INDICES_FROM_ARGUMENTS " push.l.v local.a\n conv.v.i\n push.v local.c[]\n pop.v.v local.c\n"
     " push.l.v local.c\n ret.v",
     "real 4", "real 0", "0 1"},
    // a local stored into an element of the array it came from, past its end
    {FIVE_ELEMENTS INDICES_FROM_ARGUMENTS
     " push.l.v local.a\n conv.v.i\n push.v local.c[]\n pop.v.v local.d\n push.l.v local.d\n push.l.v local.b\n"
     " conv.v.i\n pop.v.v local.c[]\n push.l.v local.b\n conv.v.i\n push.v local.c[]\n push.l.v local.d\n"
     " add.v.v\n ret.v",
     "real 0", "real 40", "1 abab"},
};

TEST(BytecodeFastPaths, ElementsCopiedThroughLocalsAreTheirValues)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    for (size_t i = 0; i < std::size(kElementCopyCases); ++i) {
        for (const char form : {'t', 'u'})
            game.code += ".code " + (form + std::to_string(i)) + " locals=5\n " + kElementCopyCases[i].program + "\n";
    }
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    for (size_t i = 0; i < std::size(kElementCopyCases); ++i) {
        const ElementCopyCase& c = kElementCopyCases[i];
        const Arguments arguments({c.first, c.second});
        for (const char form : {'t', 'u'}) {
            g_vm.handlersOnly = form == 'u';
            EXPECT_EQ(Outcome(machine, form + std::to_string(i), arguments), c.expected)
                << form << " " << c.program << "\nwith " << c.first << ", " << c.second;
            g_vm.handlersOnly = false;
        }
    }
}

// The same programs with indices of every kind, on the fast loop and on
// the handlers alone.
TEST(BytecodeFastPaths, ElementsCopiedThroughLocalsGiveWhatTheHandlersGive)
{
    std::vector<const char*> programs;
    for (const ElementCopyCase& c : kElementCopyCases) programs.push_back(c.program);
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    AddProgramPairs(game, programs);
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const char* const seconds[] = {"real 32001", "real 5000", "real -1", "i32 4", "i64 32000", "str cd", "undef", "unset"};
    ExpectPairsAgree(machine, programs, seconds, true);
}

#undef INDICES_FROM_ARGUMENTS
#undef ACROSS_ROWS
#undef SWAP
#undef ADD_ELEMENT_TIMES
#undef FIVE_ELEMENTS

// f = 0 (no array yet), then f[a] = value for a from `first` up to 32001:
// the store makes f an array, then lengthens row 0 to its end and begins
// row 1, through the run that stores a constant as a real.
#define FILL_F(first, value)                                                                                       \
    "push.i 0\n pop.v.i global.f\n push.i " first "\n conv.i.v\n pop.v.v local.a\nfill:\n push.i.e " value "\n"   \
    " conv.i.v\n push.l.v local.a\n conv.v.i\n pop.v.v global.f[]\n push.l.v local.a\n push.i.e 1\n add.i.v\n"     \
    " pop.v.v local.a\n push.l.v local.a\n push.i 32002\n set.i.v lt\n bt fill\n"
// f[a] = 2 for a from 31999 to 32001, with `atMiddle` run before the store at 32000.
#define STORE_TWOS_WITH(atMiddle)                                                                                  \
    " push.i 31999\n conv.i.v\n pop.v.v local.a\nagain:\n push.l.v local.a\n push.i 32000\n set.i.v eq\n"         \
    " bf store\n" atMiddle "store:\n push.i.e 2\n conv.i.v\n push.l.v local.a\n conv.v.i\n pop.v.v global.f[]\n"   \
    " push.l.v local.a\n push.i.e 1\n add.i.v\n pop.v.v local.a\n push.l.v local.a\n push.i 32002\n set.i.v lt\n" \
    " bt again\n"
// f[32000] + f[32001], on the stack.
#define SUM_F_PAST_ROW_ZERO " push.i 32000\n push.v global.f[]\n push.i 32001\n push.v global.f[]\n add.v.v\n"
// f[31999] + f[32000] + f[32001], on the stack.
#define SUM_F_ACROSS_ROWS                                                                                          \
    " push.i 31999\n push.v global.f[]\n push.i 32000\n push.v global.f[]\n add.v.v\n push.i 32001\n"            \
    " push.v global.f[]\n add.v.v\n"

// Constants taken as reals by the runs that read them converted once
// (stored into elements and locals, operated on, compared), with values
// worked out by hand, on the fast loop and through the handlers alone, for
// arguments 5 and 3.
struct ConstantCase {
    const char* program;
    const char* expected;
};
const ConstantCase kConstantCases[] = {
    // f[31998..32001] = 3 (an immediate), f[b = 31999] = 40000 (an int32),
    // f[32000] = 0.25 (a double, at a constant index): 3 + 40000 + 4 * 0.25
    // + 10 * 3 + f[31997] (0) + 100 * 32000 (the length of f's row 0)
    {FILL_F("31998", "3") " push.i 31999\n conv.i.v\n pop.v.v local.b\n push.i 40000\n conv.i.v\n"
     " push.l.v local.b\n conv.v.i\n pop.v.v global.f[]\n push.d 0.25\n conv.d.v\n push.i 32000\n"
     " pop.v.v global.f[]\n push.i 31998\n push.v global.f[]\n push.i 31999\n push.v global.f[]\n add.v.v\n"
     " push.i 32000\n push.v global.f[]\n push.i.e 4\n mul.i.v\n add.v.v\n push.i 32001\n push.v global.f[]\n"
     " push.i.e 10\n mul.i.v\n add.v.v\n push.i 31997\n push.v global.f[]\n add.v.v\n push.g.v global.f\n"
     " call.i array_length_1d 1\n push.i.e 100\n mul.i.v\n add.v.v\n ret.v",
     "0 3240034"},
    // f filled with 1, then 2 stored across its rows; before the store at
    // 32000 a local shares f, whose owner f stays (the local sees f's
    // stores); then 5 stored at 32001 through the local, which copies
    // first: f's 2 + 2 + 2, the local's 2 + 2 + 5 (times 10), f[31998] (1,
    // times 1000)
    {FILL_F("31998", "1") STORE_TWOS_WITH(" push.g.v global.f\n pop.v.v local.b\n")
     " push.i.e 5\n conv.i.v\n push.i 32001\n pop.v.v local.b[]\n" SUM_F_ACROSS_ROWS
     " push.i 31999\n push.v local.b[]\n push.i 32000\n push.v local.b[]\n add.v.v\n push.i 32001\n"
     " push.v local.b[]\n add.v.v\n push.i.e 10\n mul.i.v\n add.v.v\n push.i 31998\n push.v global.f[]\n"
     " push.i 1000\n mul.i.v\n add.v.v\n ret.v",
     "0 1096"},
    // ... f given a local's one-element array [9] before the store at 32000
    // (f, not its owner, copies it and begins row 1 of the copy): f[0] (9)
    // + f[32000] + f[32001] (2 + 2), the local's [9] (times 10), the lengths
    // of its row 0 (times 100) and of f's (times 1000)
    {"push.i.e 9\n conv.i.v\n push.i 0\n pop.v.v local.c[]\n" FILL_F("31998", "1")
     STORE_TWOS_WITH(" push.l.v local.c\n pop.v.v global.f\n") SUM_F_PAST_ROW_ZERO
     " push.i 0\n push.v global.f[]\n add.v.v\n push.i 0\n push.v local.c[]\n push.i.e 10\n mul.i.v\n add.v.v\n"
     " push.l.v local.c\n call.i array_length_1d 1\n push.i.e 100\n mul.i.v\n add.v.v\n push.g.v global.f\n"
     " call.i array_length_1d 1\n push.i 1000\n mul.i.v\n add.v.v\n ret.v",
     "0 1203"},
    // ... f given a number before the store at 32000 (the store makes it an
    // array again, of row 1 alone): 2 + 2, and its row 0's length (0) times 10
    {FILL_F("31998", "1") STORE_TWOS_WITH(" push.i.e 7\n pop.v.i global.f\n") SUM_F_PAST_ROW_ZERO
     " push.g.v global.f\n call.i array_length_1d 1\n push.i.e 10\n mul.i.v\n add.v.v\n ret.v",
     "0 4"},
    // indices made by operations: f[a + 1] = 0.5 for a from 31998 to 32000,
    // then f[argument0 * 6400] = 6: 0.5 + 6 + 0.5, and the length of f's
    // row 0 (32000) times 10
    {"push.i 0\n pop.v.i global.f\n push.i 31998\n conv.i.v\n pop.v.v local.a\nagain:\n push.d 0.5\n conv.d.v\n"
     " push.l.v local.a\n push.i.e 1\n add.i.v\n conv.v.i\n pop.v.v global.f[]\n push.l.v local.a\n push.i.e 1\n"
     " add.i.v\n pop.v.v local.a\n push.l.v local.a\n push.i 32001\n set.i.v lt\n bt again\n push.i.e 6\n"
     " conv.i.v\n push.b.v self.argument0\n push.i 6400\n mul.i.v\n conv.v.i\n pop.v.v global.f[]\n"
     SUM_F_ACROSS_ROWS " push.g.v global.f\n call.i array_length_1d 1\n push.i.e 10\n mul.i.v\n add.v.v\n ret.v",
     "0 320007"},
    // constants operated on and compared, after a run's result and after a
    // value on the stack, and stored into locals: (5 + 3) * 0.5 + (5 - 7);
    // 5 - 3 < 2 does not hold, 3 > 2.5 does (+10); -1.5 and 40000 stored,
    // 2.5 stored through its conversion: 2 + 10 + 40000 - 1.5 + 2.5
    {"push.d -1.5\n pop.v.d local.d\n push.i 40000\n pop.v.i local.c\n push.d 2.5\n conv.d.v\n pop.v.v local.b\n"
     " push.b.v self.argument0\n push.b.v self.argument1\n add.v.v\n push.d 0.5\n mul.d.v\n"
     " push.b.v self.argument0\n call.i real 1\n push.i 7\n sub.i.v\n add.v.v\n pop.v.v local.a\n"
     " push.b.v self.argument0\n push.b.v self.argument1\n sub.v.v\n push.i.e 2\n set.i.v lt\n bf skip1\n"
     " push.l.v local.a\n push.i 100\n add.i.v\n pop.v.v local.a\nskip1:\n push.b.v self.argument1\n"
     " call.i real 1\n push.d 2.5\n set.d.v gt\n bf skip2\n push.l.v local.a\n push.i.e 10\n add.i.v\n"
     " pop.v.v local.a\nskip2:\n push.l.v local.a\n push.l.v local.c\n add.v.v\n push.l.v local.d\n add.v.v\n"
     " push.l.v local.b\n add.v.v\n ret.v",
     "0 40013"},
};

// Runs each case's program as entry t<i> on the fast loop and as u<i> on the
// handlers alone, with arguments 5 and 3: both give the case's outcome.
void ExpectCasesGiveTheirValues(std::span<const ConstantCase> cases)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        game.code += ".code t" + std::to_string(i) + " locals=4\n " + cases[i].program + "\n";
        game.code += ".code u" + std::to_string(i) + " locals=4\n " + cases[i].program + "\n";
    }
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const Arguments arguments({"real 5", "real 3"});
    for (size_t i = 0; i < cases.size(); ++i) {
        for (const char form : {'t', 'u'}) {
            g_vm.handlersOnly = form == 'u';
            EXPECT_EQ(Outcome(machine, form + std::to_string(i), arguments), cases[i].expected)
                << form << " " << cases[i].program;
            g_vm.handlersOnly = false;
        }
    }
}

TEST(BytecodeFastPaths, ConstantsTakenAsRealsGiveTheirValues) { ExpectCasesGiveTheirValues(kConstantCases); }

// Programs in forms another compiler may write where ours writes shorter
// ones: variables through push.v / pop.v.v with their scope (the running
// instance's too, its arrays across rows, written top-down), typed constants
// converted to values before an operation or a store, indices computed as
// values and converted. argument0 is 5, argument1 3; each value worked out
// by hand.
const ConstantCase kGeneralFormCases[] = {
    // s = 5; s * 2 + s
    {"push.b.v self.argument0\n pop.v.v self.s\n push.v self.s\n push.e 2\n conv.i.v\n mul.v.v\n push.v self.s\n"
     " add.v.v\n ret.v",
     "0 15"},
    // a[i] = i for i from 32003 down to 31997 (row 1 first, then row 0 grown
    // to 32000 elements): a[31997] + 10 * a[32003] + 100000 * 2 rows + a[31996 + 4]
    {"push.e 0\n conv.i.v\n pop.v.v self.a\n push.i 32003\n conv.i.v\n pop.v.v local.i\nagain:\n push.v local.i\n"
     " push.i 31997\n set.i.v ge\n bf done\n push.v local.i\n push.v local.i\n conv.v.i\n pop.v.v self.a[]\n"
     " push.v local.i\n push.e -1\n add.i.v\n pop.v.v local.i\n b again\ndone:\n push.i 31997\n push.v self.a[]\n"
     " push.i 32003\n push.v self.a[]\n push.e 10\n conv.i.v\n mul.v.v\n add.v.v\n push.v self.a\n"
     " call.i array_height_2d 1\n push.i 100000\n conv.i.v\n mul.v.v\n add.v.v\n push.v local.i\n push.e 4\n"
     " conv.i.v\n add.v.v\n conv.v.i\n push.v self.a[]\n add.v.v\n ret.v",
     "0 584027"},
    // a[0] = 5 (a owns it); b = a; a[40000] = 3 grows the array in place, b
    // sees it: b[40000] (3) + 10 * b's 2 rows; then b[0] = 7 copies first:
    // + 100 * a[0] (5) + 1000 * b[0] (7) + 10000 * b[40000] (3)
    {"push.e 0\n conv.i.v\n pop.v.v self.a\n push.b.v self.argument0\n push.e 0\n pop.v.v self.a[]\n push.v self.a\n"
     " pop.v.v local.b\n push.b.v self.argument1\n push.i 40000\n pop.v.v self.a[]\n push.i 40000\n"
     " push.v local.b[]\n push.v local.b\n call.i array_height_2d 1\n push.e 10\n conv.i.v\n mul.v.v\n add.v.v\n"
     " push.e 7\n conv.i.v\n push.e 0\n pop.v.v local.b[]\n push.e 0\n push.v self.a[]\n push.i 100\n conv.i.v\n"
     " mul.v.v\n add.v.v\n push.e 0\n push.v local.b[]\n push.i 1000\n conv.i.v\n mul.v.v\n add.v.v\n"
     " push.i 40000\n push.v local.b[]\n push.i 10000\n conv.i.v\n mul.v.v\n add.v.v\n ret.v",
     "0 37523"},
    // d[1] = 5 (d owns it); c = d (an instance's variable shares it); c[1] = 3
    // copies first: d[1] + 10 * c[1]
    {"push.e 0\n conv.i.v\n pop.v.v self.c\n push.b.v self.argument0\n push.e 1\n pop.v.v local.d[]\n"
     " push.v local.d\n pop.v.v self.c\n push.b.v self.argument1\n push.e 1\n pop.v.v self.c[]\n push.e 1\n"
     " push.v local.d[]\n push.e 1\n push.v self.c[]\n push.e 10\n conv.i.v\n mul.v.v\n add.v.v\n ret.v",
     "0 35"},
    // e[i] = 2 * i for i from 0 up to 32001 (past row 0), the counter stepped
    // by a converted constant: e[32001 - 1] + e[32001]
    {"push.e 0\n conv.i.v\n pop.v.v local.i\nagain:\n push.v local.i\n push.i 32002\n set.i.v lt\n bf done\n"
     " push.v local.i\n push.e 2\n conv.i.v\n mul.v.v\n push.v local.i\n conv.v.i\n pop.v.v local.e[]\n"
     " push.v local.i\n push.e 1\n conv.i.v\n add.v.v\n pop.v.v local.i\n b again\ndone:\n push.i 32001\n"
     " conv.i.v\n pop.v.v local.j\n push.v local.j\n push.e 1\n conv.i.v\n sub.v.v\n conv.v.i\n push.v local.e[]\n"
     " push.v local.j\n conv.v.i\n push.v local.e[]\n add.v.v\n ret.v",
     "0 128002"},
    // a[32001] = 2 * 5 (its index a local's), then 3 + a[32001] + a[32001]
    {"push.e 0\n conv.i.v\n pop.v.v self.a\n push.i 32001\n conv.i.v\n pop.v.v local.j\n push.b.v self.argument0\n"
    " push.e 2\n conv.i.v\n mul.v.v\n push.v local.j\n conv.v.i\n pop.v.v self.a[]\n push.b.v self.argument1\n"
    " push.v local.j\n conv.v.i\n push.v self.a[]\n add.v.v\n push.v local.j\n conv.v.i\n push.v self.a[]\n"
    " add.v.v\n ret.v",
     "0 23"},
    // a = 5, b = 3; c = a * (b + 1) / 4 - 0.5 (4.5), each converted constant
    // taking the result of the operation before it; d = c * 2 + 1: d
    {"push.b.v self.argument0\n pop.v.v local.a\n push.b.v self.argument1\n pop.v.v local.b\n push.v local.a\n"
     " push.v local.b\n push.e 1\n conv.i.v\n add.v.v\n mul.v.v\n push.e 4\n conv.i.v\n div.v.v\n push.d 0.5\n"
     " conv.d.v\n sub.v.v\n pop.v.v local.c\n push.v local.c\n push.e 2\n conv.i.v\n mul.v.v\n push.e 1\n"
     " conv.i.v\n add.v.v\n pop.v.v local.d\n push.v local.d\n ret.v",
     "0 10"},
    // indices an instance's variables hold: a[k = 32001] = 5, r = a[k],
    // 3 + a[k], a[k] * 10, a[j = 3] = a[k]: 8 + 50 + r + 100 * a[3]
    {"push.e 0\n conv.i.v\n pop.v.v self.a\n push.i 32001\n conv.i.v\n pop.v.v self.k\n push.e 3\n conv.i.v\n"
     " pop.v.v self.j\n push.b.v self.argument0\n push.v self.k\n conv.v.i\n pop.v.v self.a[]\n push.v self.k\n"
     " conv.v.i\n push.v self.a[]\n pop.v.v local.r\n push.v self.k\n conv.v.i\n push.v self.a[]\n push.v self.j\n"
     " conv.v.i\n pop.v.v self.a[]\n push.b.v self.argument1\n push.v self.k\n conv.v.i\n push.v self.a[]\n"
     " add.v.v\n push.v self.k\n conv.v.i\n push.v self.a[]\n push.e 10\n conv.i.v\n mul.v.v\n add.v.v\n"
     " push.v local.r\n add.v.v\n push.i 3\n push.v self.a[]\n push.i 100\n conv.i.v\n mul.v.v\n add.v.v\n ret.v",
     "0 563"},
    // a[i] = i for i from 0 up to 64009 (rows 0 and 1 full, side by side,
    // and 10 elements of row 2); b = a shares it, b[40000] = 5 copies it
    // first: a[40000] (40000) + b[40000] (5) + b[j = 64009] (64009) +
    // a[31999] (31999) + b[63999] (63999)
    {"push.e 0\n conv.i.v\n pop.v.v self.a\n push.e 0\n conv.i.v\n pop.v.v local.i\nagain:\n push.v local.i\n"
     " push.i 64010\n set.i.v lt\n bf done\n push.v local.i\n push.v local.i\n conv.v.i\n pop.v.v self.a[]\n"
     " push.v local.i\n push.e 1\n add.i.v\n pop.v.v local.i\n b again\ndone:\n push.v self.a\n pop.v.v local.b\n"
     " push.b.v self.argument0\n push.i 40000\n pop.v.v local.b[]\n push.i 64009\n conv.i.v\n pop.v.v local.j\n"
     " push.i 40000\n push.v self.a[]\n push.i 40000\n push.v local.b[]\n add.v.v\n push.v local.j\n conv.v.i\n"
     " push.v local.b[]\n add.v.v\n push.i 31999\n push.v self.a[]\n add.v.v\n push.i 63999\n push.v local.b[]\n"
     " add.v.v\n ret.v",
     "0 200012"},
    // h = 5 + 1 (an instance's variable and a converted constant), a = 3 * 2
    // (an argument's, stored into a local), g = h; g - 2 (a global's) +
    // h * 10 + a
    {"push.b.v self.argument0\n pop.v.v self.h\n push.v self.h\n push.e 1\n conv.i.v\n add.v.v\n pop.v.v self.h\n"
     " push.b.v self.argument1\n push.e 2\n conv.i.v\n mul.v.v\n pop.v.v local.a\n push.v self.h\n"
     " pop.v.v global.g\n push.v global.g\n push.d 2\n conv.d.v\n sub.v.v\n push.v self.h\n push.e 10\n conv.i.v\n"
     " mul.v.v\n add.v.v\n push.v local.a\n add.v.v\n ret.v",
     "0 70"},
    // converted constants stored into elements: l[j = 5] = 2, l[1] = 0.5,
    // l[2] = 3 over a text; b = l shares it, b[j] = 7 copies it first;
    // a[c = 32001] = 1 then 6 in place, a[j] = 4 (an instance's array);
    // g[c] = 1 then 8, g[j] = 9 (a global's): l[5] + 10 * l[1] + 100 * b[5]
    // + 1000 * a[5] + 10^4 * a[32001] + 10^5 * g[32001] + 10^6 * g[5] +
    // 10^7 * l[2]
    {"push.b.v self.argument0\n pop.v.v local.j\n push.e 2\n conv.i.v\n push.v local.j\n conv.v.i\n"
     " pop.v.v local.l[]\n push.d 0.5\n conv.d.v\n push.e 1\n pop.v.v local.l[]\n push.s \"x\"\n conv.s.v\n"
     " push.e 2\n pop.v.v local.l[]\n push.e 3\n conv.i.v\n push.e 2\n pop.v.v local.l[]\n push.v local.l\n"
     " pop.v.v local.b\n push.e 7\n conv.i.v\n push.v local.j\n conv.v.i\n pop.v.v local.b[]\n push.i 32001\n"
     " conv.i.v\n pop.v.v local.c\n push.e 0\n conv.i.v\n pop.v.v self.a\n push.e 0\n conv.i.v\n"
     " pop.v.v global.g\n push.e 1\n conv.i.v\n push.v local.c\n conv.v.i\n pop.v.v self.a[]\n push.e 6\n"
     " conv.i.v\n push.v local.c\n conv.v.i\n pop.v.v self.a[]\n push.e 4\n conv.i.v\n push.v local.j\n"
     " conv.v.i\n pop.v.v self.a[]\n push.e 1\n conv.i.v\n push.v local.c\n conv.v.i\n pop.v.v global.g[]\n"
     " push.e 8\n conv.i.v\n push.v local.c\n conv.v.i\n pop.v.v global.g[]\n push.e 9\n conv.i.v\n"
     " push.v local.j\n conv.v.i\n pop.v.v global.g[]\n push.e 5\n push.v local.l[]\n push.e 1\n"
     " push.v local.l[]\n push.e 10\n conv.i.v\n mul.v.v\n add.v.v\n push.e 5\n push.v local.b[]\n"
     " push.i 100\n conv.i.v\n mul.v.v\n add.v.v\n push.e 5\n push.v self.a[]\n push.i 1000\n conv.i.v\n"
     " mul.v.v\n add.v.v\n push.v local.c\n conv.v.i\n push.v self.a[]\n push.i 10000\n conv.i.v\n mul.v.v\n"
     " add.v.v\n push.v local.c\n conv.v.i\n push.v global.g[]\n push.i 100000\n conv.i.v\n mul.v.v\n"
     " add.v.v\n push.e 5\n push.v global.g[]\n push.i 1000000\n conv.i.v\n mul.v.v\n add.v.v\n push.e 2\n"
     " push.v local.l[]\n push.i 10000000\n conv.i.v\n mul.v.v\n add.v.v\n ret.v",
     "0 39864707"},
    // elements branched on: l[j = 5] = 1 (l[4] 0), a[c = 32001] = 2, a[j] =
    // 0, g[j] = 0.5 (not true): l[5] adds 1, l[4] skips 10, g[5] adds 100,
    // a[32001] skips 1000, a[5] skips 10^4
    {"push.b.v self.argument0\n pop.v.v local.j\n push.e 1\n conv.i.v\n push.v local.j\n conv.v.i\n"
     " pop.v.v local.l[]\n push.i 32001\n conv.i.v\n pop.v.v local.c\n push.e 0\n conv.i.v\n pop.v.v self.a\n"
     " push.e 2\n conv.i.v\n push.v local.c\n conv.v.i\n pop.v.v self.a[]\n push.e 0\n conv.i.v\n"
     " push.v local.j\n conv.v.i\n pop.v.v self.a[]\n push.e 0\n conv.i.v\n"
     " pop.v.v global.g\n push.d 0.5\n conv.d.v\n push.v local.j\n conv.v.i\n pop.v.v global.g[]\n push.e 0\n"
     " conv.i.v\n pop.v.v local.r\n push.v local.j\n conv.v.i\n push.v local.l[]\n conv.v.b\n bf s1\n"
     " push.v local.r\n push.e 1\n conv.i.v\n add.v.v\n pop.v.v local.r\ns1:\n push.e 4\n push.v local.l[]\n"
     " conv.v.b\n bf s2\n push.v local.r\n push.e 10\n conv.i.v\n add.v.v\n pop.v.v local.r\ns2:\n"
     " push.v local.j\n conv.v.i\n push.v global.g[]\n conv.v.b\n bt s3\n push.v local.r\n push.i 100\n"
     " conv.i.v\n add.v.v\n pop.v.v local.r\ns3:\n push.v local.c\n conv.v.i\n push.v self.a[]\n conv.v.b\n"
     " bt s4\n push.v local.r\n push.i 1000\n conv.i.v\n add.v.v\n pop.v.v local.r\ns4:\n push.v local.j\n"
     " conv.v.i\n push.v self.a[]\n conv.v.b\n bf s5\n push.v local.r\n push.i 10000\n conv.i.v\n add.v.v\n"
     " pop.v.v local.r\ns5:\n push.v local.r\n ret.v",
     "0 101"},
    // an instance's array at indices its own variables hold: a[k = 32001] =
    // 5, a[m = 3] = 7, a[k] = 2; a[k] + 10 * (3 + a[m]), + 1000 when a[m]
    // holds true; b = a shares it, a[k] = 9 (a, its owner, stores in place):
    // + 10^4 * b[k]
    {"push.e 0\n conv.i.v\n pop.v.v self.a\n push.i 32001\n conv.i.v\n pop.v.v self.k\n push.e 3\n conv.i.v\n"
     " pop.v.v self.m\n push.b.v self.argument0\n push.v self.k\n conv.v.i\n pop.v.v self.a[]\n push.e 7\n"
     " conv.i.v\n push.v self.m\n conv.v.i\n pop.v.v self.a[]\n push.e 2\n conv.i.v\n push.v self.k\n"
     " conv.v.i\n pop.v.v self.a[]\n push.v self.k\n conv.v.i\n push.v self.a[]\n push.b.v self.argument1\n"
     " push.v self.m\n conv.v.i\n push.v self.a[]\n add.v.v\n push.e 10\n conv.i.v\n mul.v.v\n add.v.v\n"
     " push.v self.m\n conv.v.i\n push.v self.a[]\n conv.v.b\n bf skip\n push.i 1000\n conv.i.v\n add.v.v\n"
     "skip:\n push.v self.a\n pop.v.v local.b\n push.e 9\n conv.i.v\n push.v self.k\n conv.v.i\n"
     " pop.v.v self.a[]\n push.v self.k\n conv.v.i\n push.v local.b[]\n push.i 10000\n conv.i.v\n mul.v.v\n"
     " add.v.v\n ret.v",
     "0 91102"},
    // an instance's array (a) and a global's (g) at the arguments' indices
    // (5 and 3): a[5] = 1 then 5 - 1, a[3] = 2, g[3] = 4 then 6, g[5] = 3 +
    // 0.5; a[5] + 10 * g[3] + a[3] + g[5], + 100 when g[5] holds true, + 1000
    // when a[3] does not
    {"push.e 0\n conv.i.v\n pop.v.v self.a\n push.e 0\n conv.i.v\n pop.v.v global.g\n push.e 1\n conv.i.v\n"
     " push.b.v self.argument0\n conv.v.i\n pop.v.v self.a[]\n push.e 2\n conv.i.v\n push.b.v self.argument1\n"
     " conv.v.i\n pop.v.v self.a[]\n push.b.v self.argument0\n push.e 1\n conv.i.v\n sub.v.v\n"
     " push.b.v self.argument0\n conv.v.i\n pop.v.v self.a[]\n push.e 4\n conv.i.v\n push.b.v self.argument1\n"
     " conv.v.i\n pop.v.v global.g[]\n push.b.v self.argument1\n push.d 0.5\n conv.d.v\n add.v.v\n"
     " push.b.v self.argument0\n conv.v.i\n pop.v.v global.g[]\n push.e 6\n conv.i.v\n push.b.v self.argument1\n"
     " conv.v.i\n pop.v.v global.g[]\n push.b.v self.argument0\n conv.v.i\n push.v self.a[]\n"
     " push.b.v self.argument1\n conv.v.i\n push.v global.g[]\n push.e 10\n conv.i.v\n mul.v.v\n add.v.v\n"
     " push.b.v self.argument1\n conv.v.i\n push.v self.a[]\n add.v.v\n push.b.v self.argument0\n conv.v.i\n"
     " push.v global.g[]\n add.v.v\n push.b.v self.argument0\n conv.v.i\n push.v global.g[]\n conv.v.b\n"
     " bf s1\n push.i 100\n conv.i.v\n add.v.v\ns1:\n push.b.v self.argument1\n conv.v.i\n push.v self.a[]\n"
     " conv.v.b\n bt s2\n push.i 1000\n conv.i.v\n add.v.v\ns2:\n ret.v",
     "0 169.50"},
    // a local's array: l[0] = 5, l[1] = 3 swapped through t at the indices
    // locals i (0) and j (1) hold; t = l[0] at a constant index (3):
    // 10 * t + l[1] (5)
    {"push.b.v self.argument0\n push.e 0\n pop.v.v local.l[]\n push.b.v self.argument1\n push.e 1\n"
     " pop.v.v local.l[]\n push.e 0\n conv.i.v\n pop.v.v local.i\n push.e 1\n conv.i.v\n pop.v.v local.j\n"
     " push.v local.i\n conv.v.i\n push.v local.l[]\n pop.v.v local.t\n push.v local.j\n conv.v.i\n"
     " push.v local.l[]\n push.v local.i\n conv.v.i\n pop.v.v local.l[]\n push.v local.t\n push.v local.j\n"
     " conv.v.i\n pop.v.v local.l[]\n push.e 0\n push.v local.l[]\n pop.v.v local.t\n push.v local.t\n"
     " push.e 10\n conv.i.v\n mul.v.v\n push.e 1\n push.v local.l[]\n add.v.v\n ret.v",
     "0 35"},
    // texts moved within one array: l = [0, 0, "ab"], j shares it; j[0] =
    // j[2] copies it for j first (l[0] stays 0); l[1] = l[2] in l's own;
    // t = j[0] ("ab" over a real), then t + l[1]
    {"push.s \"ab\"\n conv.s.v\n push.e 2\n pop.v.v local.l[]\n push.v local.l\n pop.v.v local.j\n push.e 2\n"
     " conv.i.v\n pop.v.v local.i\n push.e 0\n conv.i.v\n pop.v.v local.t\n push.v local.i\n conv.v.i\n"
     " push.v local.j[]\n push.v local.t\n conv.v.i\n pop.v.v local.j[]\n push.e 1\n conv.i.v\n pop.v.v local.t\n"
     " push.v local.i\n conv.v.i\n push.v local.l[]\n push.v local.t\n conv.v.i\n pop.v.v local.l[]\n"
     " push.e 0\n push.v local.j[]\n pop.v.v local.t\n push.e 0\n push.v local.l[]\n conv.v.b\n bt bad\n"
     " push.v local.t\n push.e 1\n push.v local.l[]\n add.v.v\n ret.v\nbad:\n push.e 9\n conv.i.v\n ret.v",
     "1 abab"},
    // a local stepped by converted constants into itself and into another:
    // a = 5 - 0.25 (4.75), b = a + 2 (6.75), b = b - -3 (9.75), a = a + 0
    // (a text before: 4.75), l = b - 2 over an array: 100 * a + l (475 + 7.75)
    {"push.b.v self.argument0\n pop.v.v local.a\n push.v local.a\n push.d 0.25\n conv.d.v\n sub.v.v\n"
     " pop.v.v local.a\n push.v local.a\n push.e 2\n conv.i.v\n add.v.v\n pop.v.v local.b\n push.v local.b\n"
     " push.e -3\n conv.i.v\n sub.v.v\n pop.v.v local.b\n push.s \"x\"\n conv.s.v\n pop.v.v local.t\n"
     " push.v local.a\n push.e 0\n conv.i.v\n add.v.v\n pop.v.v local.t\n push.e 1\n conv.i.v\n"
     " push.e 0\n pop.v.v local.l[]\n push.v local.b\n push.e 2\n conv.i.v\n sub.v.v\n pop.v.v local.l\n push.v local.t\n"
     " push.i 100\n conv.i.v\n mul.v.v\n push.v local.l\n add.v.v\n ret.v",
     "0 482.75"},
    // elements read into a local: g[3] = 7, g[5] = 11, a[5] = 2, a[3] = 13
    // (a an instance's array); i = 3, k = 5 (an instance's): g[i] + 10 *
    // g[argument0] + 100 * a[i] + 10^4 * a[k] + 10^5 * a[argument1]
    {"push.e 0\n conv.i.v\n pop.v.v global.g\n push.e 0\n conv.i.v\n pop.v.v self.a\n push.e 7\n conv.i.v\n"
     " push.b.v self.argument1\n conv.v.i\n pop.v.v global.g[]\n push.e 11\n conv.i.v\n push.b.v self.argument0\n"
     " conv.v.i\n pop.v.v global.g[]\n push.e 2\n conv.i.v\n push.b.v self.argument0\n conv.v.i\n pop.v.v self.a[]\n"
     " push.e 13\n conv.i.v\n push.b.v self.argument1\n conv.v.i\n pop.v.v self.a[]\n push.e 3\n conv.i.v\n"
     " pop.v.v local.i\n push.e 5\n conv.i.v\n pop.v.v self.k\n push.v local.i\n conv.v.i\n push.v global.g[]\n"
     " pop.v.v local.t\n push.v local.t\n pop.v.v local.r\n push.b.v self.argument0\n conv.v.i\n"
     " push.v global.g[]\n pop.v.v local.t\n push.v local.r\n push.v local.t\n push.e 10\n conv.i.v\n mul.v.v\n"
     " add.v.v\n pop.v.v local.r\n push.v local.i\n conv.v.i\n push.v self.a[]\n pop.v.v local.t\n push.v local.r\n"
     " push.v local.t\n push.i 100\n conv.i.v\n mul.v.v\n add.v.v\n pop.v.v local.r\n push.v self.k\n conv.v.i\n"
     " push.v self.a[]\n pop.v.v local.t\n push.v local.r\n push.v local.t\n push.i 10000\n conv.i.v\n mul.v.v\n"
     " add.v.v\n pop.v.v local.r\n push.b.v self.argument1\n conv.v.i\n push.v self.a[]\n pop.v.v local.t\n"
     " push.v local.r\n push.v local.t\n push.i 100000\n conv.i.v\n mul.v.v\n add.v.v\n ret.v",
     "0 1321417"},
    // the same steps as our compiler writes them: a = 5 - 2, b = a + 0.5,
    // t = b - -1 over a text: 100 * t + a
    {"push.b.v self.argument0\n pop.v.v local.a\n push.l.v local.a\n push.i.e 2\n sub.i.v\n pop.v.v local.a\n"
     " push.l.v local.a\n push.d 0.5\n add.d.v\n pop.v.v local.b\n push.s \"x\"\n conv.s.v\n pop.v.v local.t\n"
     " push.l.v local.b\n push.i.e -1\n sub.i.v\n pop.v.v local.t\n push.l.v local.t\n push.i 100\n mul.i.v\n"
     " push.l.v local.a\n add.v.v\n ret.v",
     "0 453"},
};

TEST(BytecodeFastPaths, GeneralFormsGiveTheirValues) { ExpectCasesGiveTheirValues(kGeneralFormCases); }

// The same forms over every kind of argument, against the handlers: an
// instance's variables and arrays (shared, grown, copied before a write), a
// local operated with a converted constant and stored, a converted constant
// stored over a text, and what was never set.
const char* const kGeneralFormPrograms[] = {
    "push.b.v self.argument0\n pop.v.v self.s\n push.v self.s\n push.e 1\n conv.i.v\n add.v.v\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.v local.a\n push.e 3\n conv.i.v\n mul.v.v\n pop.v.v local.a\n"
    " push.v local.a\n ret.v",
    "push.b.v self.argument0\n push.b.v self.argument1\n push.d 0.5\n conv.d.v\n sub.v.v\n add.v.v\n ret.v",
    "push.b.v self.argument0\n push.e 2\n conv.i.v\n div.v.v\n push.e 1\n conv.i.v\n add.v.v\n ret.v",
    "push.s \"x\"\n conv.s.v\n pop.v.v local.a\n push.e 7\n conv.i.v\n pop.v.v local.a\n push.v local.a\n"
    " push.b.v self.argument0\n add.v.v\n ret.v",
    "push.e 0\n conv.i.v\n pop.v.v self.a\n push.b.v self.argument0\n push.i 32001\n pop.v.v self.a[]\n"
    " push.v self.a\n pop.v.v local.b\n push.b.v self.argument1\n push.i 32001\n pop.v.v self.a[]\n push.i 32001\n"
    " push.v local.b[]\n push.i 32001\n push.v self.a[]\n add.v.v\n ret.v",
    "push.e 0\n conv.i.v\n pop.v.v self.a\n push.b.v self.argument0\n push.i 32001\n pop.v.v self.a[]\n"
    " push.v self.a\n pop.v.v local.b\n push.b.v self.argument1\n push.i 32001\n pop.v.v local.b[]\n push.i 32001\n"
    " push.v local.b[]\n push.i 32001\n push.v self.a[]\n add.v.v\n ret.v",
    "push.e 0\n conv.i.v\n pop.v.v self.a\n push.d 2.5\n conv.d.v\n push.e 3\n pop.v.v self.a[]\n"
    " push.b.v self.argument0\n conv.v.i\n push.v self.a[]\n ret.v",
    "push.e 0\n conv.i.v\n pop.v.v self.a\n push.b.v self.argument0\n push.e 0\n pop.v.v self.a[]\n"
    " push.b.v self.argument1\n push.e 0\n push.v self.a[]\n add.v.v\n push.e 0\n push.v self.a[]\n conv.v.b\n"
    " bf no\n ret.v\nno:\n push.e 9\n conv.i.v\n ret.v",
    "push.b.v self.argument1\n pop.v.v self.s\n push.b.v self.argument0\n pop.v.v local.a\n push.v local.a\n"
    " push.v self.s\n sub.v.v\n pop.v.v local.a\n push.v local.a\n push.v self.s\n set.v.v lt\n bt yes\n"
    " push.v local.a\n ret.v\nyes:\n push.e 1\n conv.i.v\n ret.v",
    "push.e 0\n conv.i.v\n pop.v.v self.a\n push.b.v self.argument0\n push.e 2\n pop.v.v self.a[]\n push.e 2\n"
    " push.v self.a[]\n push.i 32002\n pop.v.v self.a[]\n push.i 32002\n push.v self.a[]\n ret.v",
    "push.b.v self.argument0\n pop.v.v self.s\n push.b.v self.argument1\n pop.v.v local.a\n push.v self.s\n"
    " pop.v.v local.a\n push.v local.a\n ret.v",
    "push.v self.never\n ret.v",
    "push.e 1\n push.v self.never[]\n ret.v",
    "push.e 0\n conv.i.v\n pop.v.v self.a\n push.i 32001\n conv.i.v\n pop.v.v local.j\n push.b.v self.argument0\n"
    " push.e 2\n conv.i.v\n mul.v.v\n push.v local.j\n conv.v.i\n pop.v.v self.a[]\n push.b.v self.argument1\n"
    " push.v local.j\n conv.v.i\n push.v self.a[]\n add.v.v\n push.v local.j\n conv.v.i\n push.v self.a[]\n"
    " add.v.v\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.j\n push.e 0\n conv.i.v\n pop.v.v self.a\n push.e 7\n conv.i.v\n"
    " push.e 1\n pop.v.v self.a[]\n push.v local.j\n conv.v.i\n push.v self.a[]\n ret.v",
    // converted constants taking the result before them, stored or not,
    // and a remainder by a converted zero
    "push.b.v self.argument0\n push.b.v self.argument1\n mul.v.v\n push.e 2\n conv.i.v\n add.v.v\n"
    " pop.v.v local.a\n push.v local.a\n push.e 3\n conv.i.v\n mod.v.v\n push.d 0.5\n conv.d.v\n sub.v.v\n ret.v",
    "push.b.v self.argument0\n push.b.v self.argument1\n add.v.v\n push.e 0\n conv.i.v\n mod.v.v\n ret.v",
    "push.b.v self.argument0\n pop.v.v local.a\n push.b.v self.argument1\n pop.v.v local.b\n push.v local.a\n"
    " push.v local.b\n push.e 1\n conv.i.v\n add.v.v\n mul.v.v\n ret.v",
    // an instance's variable as the index of a read and of a store
    "push.b.v self.argument1\n pop.v.v self.k\n push.e 0\n conv.i.v\n pop.v.v self.a\n push.b.v self.argument0\n"
    " push.e 0\n pop.v.v self.a[]\n push.v self.k\n conv.v.i\n push.v self.a[]\n ret.v",
    "push.b.v self.argument1\n pop.v.v self.k\n push.e 0\n conv.i.v\n pop.v.v self.a\n push.b.v self.argument0\n"
    " push.v self.k\n conv.v.i\n pop.v.v self.a[]\n push.e 0\n push.v self.a[]\n ret.v",
    "push.v self.never\n conv.v.i\n push.v self.a[]\n ret.v",
    // argument0 stored upward over two full rows and into row 2 of an
    // instance's array, which a local then shares and argument1 is stored
    // into: read back through both
    "push.e 0\n conv.i.v\n pop.v.v self.a\n push.e 0\n conv.i.v\n pop.v.v local.i\nagain:\n push.v local.i\n"
    " push.i 64010\n set.i.v lt\n bf done\n push.b.v self.argument0\n push.v local.i\n conv.v.i\n pop.v.v self.a[]\n"
    " push.v local.i\n push.e 1\n add.i.v\n pop.v.v local.i\n b again\ndone:\n push.v self.a\n pop.v.v local.b\n"
    " push.b.v self.argument1\n push.i 63999\n pop.v.v local.b[]\n push.i 63999\n push.v self.a[]\n push.i 63999\n"
    " push.v local.b[]\n add.v.v\n push.i 64009\n push.v local.b[]\n add.v.v\n ret.v",
    // an instance's variable, an argument and a global with a converted constant
    "push.b.v self.argument1\n pop.v.v self.h\n push.v self.h\n push.e 3\n conv.i.v\n mul.v.v\n pop.v.v local.a\n"
    " push.b.v self.argument1\n push.d 0.5\n conv.d.v\n sub.v.v\n push.v local.a\n add.v.v\n ret.v",
    "push.b.v self.argument1\n pop.v.v global.g\n push.v global.g\n push.e 1\n conv.i.v\n add.v.v\n ret.v",
    // converted constants stored at argument1's index into an instance's,
    // a local's and a global's array, and at a constant index over
    // argument1 held in a local's array
    "push.b.v self.argument1\n pop.v.v local.j\n push.e 0\n conv.i.v\n pop.v.v self.a\n push.e 0\n conv.i.v\n"
    " pop.v.v global.g\n push.e 4\n conv.i.v\n"
    " push.v local.j\n conv.v.i\n pop.v.v self.a[]\n push.d 1.5\n conv.d.v\n push.v local.j\n conv.v.i\n"
    " pop.v.v local.l[]\n push.e 2\n conv.i.v\n push.v local.j\n conv.v.i\n pop.v.v global.g[]\n"
    " push.v local.j\n conv.v.i\n push.v self.a[]\n push.v local.j\n conv.v.i\n push.v local.l[]\n add.v.v\n"
    " push.v local.j\n conv.v.i\n push.v global.g[]\n add.v.v\n ret.v",
    "push.b.v self.argument1\n push.e 1\n pop.v.v local.l[]\n push.e 6\n conv.i.v\n push.e 1\n"
    " pop.v.v local.l[]\n push.e 1\n push.v local.l[]\n ret.v",
    "push.b.v self.argument1\n pop.v.v local.a\n push.l.v local.a\n push.i.e 2\n sub.i.v\n pop.v.v local.b\n"
    " push.l.v local.b\n push.d 0.5\n add.d.v\n pop.v.v local.a\n push.l.v local.a\n ret.v",
    // argument1 read from an instance's array into a local holding a text,
    // and from a global's array at argument0's index, and from the second
    // row of an instance's array at a local's index
    "push.e 0\n conv.i.v\n pop.v.v self.a\n push.b.v self.argument1\n push.e 2\n pop.v.v self.a[]\n push.s \"x\"\n"
    " conv.s.v\n pop.v.v local.t\n push.e 2\n conv.i.v\n pop.v.v local.i\n push.v local.i\n conv.v.i\n"
    " push.v self.a[]\n pop.v.v local.t\n push.v local.t\n ret.v",
    "push.e 0\n conv.i.v\n pop.v.v global.g\n push.b.v self.argument1\n push.i 5\n pop.v.v global.g[]\n"
    " push.b.v self.argument0\n conv.v.i\n push.v global.g[]\n pop.v.v local.t\n push.v local.t\n ret.v",
    "push.e 0\n conv.i.v\n pop.v.v self.a\n push.b.v self.argument1\n push.i 40000\n pop.v.v self.a[]\n"
    " push.i 40000\n conv.i.v\n pop.v.v local.i\n push.v local.i\n conv.v.i\n push.v self.a[]\n pop.v.v local.t\n"
    " push.v local.t\n ret.v",
    // argument1 stepped by converted constants into itself and another local
    "push.b.v self.argument1\n pop.v.v local.a\n push.v local.a\n push.e 2\n conv.i.v\n sub.v.v\n pop.v.v local.b\n"
    " push.v local.b\n push.d 0.5\n conv.d.v\n add.v.v\n pop.v.v local.b\n push.v local.a\n push.e 1\n"
    " conv.i.v\n add.v.v\n pop.v.v local.a\n push.v local.a\n push.v local.b\n add.v.v\n ret.v",
    // an element copied over itself, over argument1 and over another
    // element of its array, and read into a local at a constant index
    "push.b.v self.argument1\n push.e 0\n pop.v.v local.l[]\n push.b.v self.argument0\n push.e 1\n"
    " pop.v.v local.l[]\n push.e 0\n conv.i.v\n pop.v.v local.i\n push.v local.i\n conv.v.i\n push.v local.l[]\n"
    " push.v local.i\n conv.v.i\n pop.v.v local.l[]\n push.e 0\n push.v local.l[]\n ret.v",
    "push.b.v self.argument1\n push.e 0\n pop.v.v local.l[]\n push.b.v self.argument0\n push.e 1\n"
    " pop.v.v local.l[]\n push.e 1\n conv.i.v\n pop.v.v local.i\n push.e 0\n conv.i.v\n pop.v.v local.t\n"
    " push.v local.i\n conv.v.i\n push.v local.l[]\n push.v local.t\n conv.v.i\n pop.v.v local.l[]\n push.e 0\n"
    " push.v local.l[]\n push.e 1\n push.v local.l[]\n add.v.v\n ret.v",
    "push.b.v self.argument1\n push.e 0\n pop.v.v local.l[]\n push.b.v self.argument0\n pop.v.v local.t\n"
    " push.e 0\n push.v local.l[]\n pop.v.v local.t\n push.e 0\n push.v local.l[]\n pop.v.v local.t\n"
    " push.v local.t\n ret.v",
    // elements branched on at argument1's index (an instance's array) and
    // holding argument1 (a local's array at a constant index)
    "push.b.v self.argument1\n pop.v.v local.j\n push.e 0\n conv.i.v\n pop.v.v self.a\n push.e 1\n conv.i.v\n"
    " push.e 0\n pop.v.v self.a[]\n push.v local.j\n conv.v.i\n push.v self.a[]\n conv.v.b\n bf no\n push.e 1\n"
    " conv.i.v\n ret.v\nno:\n push.e 2\n conv.i.v\n ret.v",
    "push.b.v self.argument1\n push.e 0\n pop.v.v local.l[]\n push.e 0\n push.v local.l[]\n conv.v.b\n bt yes\n"
    " push.e 1\n conv.i.v\n ret.v\nyes:\n push.e 2\n conv.i.v\n ret.v",
    // an instance's array at argument1's index, held in its own variable:
    // stored, read and branched on
    "push.b.v self.argument1\n pop.v.v self.k\n push.e 0\n conv.i.v\n pop.v.v self.a\n push.e 4\n conv.i.v\n"
    " push.e 0\n pop.v.v self.a[]\n push.e 6\n conv.i.v\n push.v self.k\n conv.v.i\n pop.v.v self.a[]\n"
    " push.b.v self.argument0\n push.v self.k\n conv.v.i\n pop.v.v self.a[]\n push.v self.k\n conv.v.i\n"
    " push.v self.a[]\n push.v self.k\n conv.v.i\n push.v self.a[]\n conv.v.b\n bf no\n push.e 1\n conv.i.v\n"
    " add.v.v\nno:\n ret.v",
    // an instance's and a global's array at argument1's index: stored, read,
    // operated on and branched on
    "push.e 0\n conv.i.v\n pop.v.v self.a\n push.e 0\n conv.i.v\n pop.v.v global.g\n push.e 7\n conv.i.v\n"
    " push.e 0\n pop.v.v self.a[]\n push.e 8\n conv.i.v\n push.e 0\n pop.v.v global.g[]\n push.e 2\n conv.i.v\n"
    " push.b.v self.argument1\n conv.v.i\n pop.v.v self.a[]\n push.e 3\n conv.i.v\n push.b.v self.argument1\n"
    " conv.v.i\n pop.v.v global.g[]\n push.b.v self.argument1\n conv.v.i\n push.v self.a[]\n"
    " push.b.v self.argument1\n conv.v.i\n push.v global.g[]\n add.v.v\n push.b.v self.argument1\n conv.v.i\n"
    " push.v global.g[]\n conv.v.b\n bf no\n push.e 1\n conv.i.v\n add.v.v\nno:\n ret.v",
};

TEST(BytecodeFastPaths, GeneralFormsGiveWhatTheHandlersGive)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    AddProgramPairs(game, kGeneralFormPrograms);
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    const char* const seconds[] = {"real 0.25", "str cd", "array", "undef", ""};
    ExpectPairsAgree(machine, kGeneralFormPrograms, seconds, true);
}

// Operations of native numbers (a double beside a double or an int32, as a
// compiler leaves constant expressions it did not fold) give native doubles;
// two int32s stay int32s. argument0 is 5.
const ConstantCase kNativeNumberCases[] = {
    {"push.d 2.5\n push.d 4\n mul.d.d\n conv.d.v\n ret.v", "0 10"},
    {"push.d 1\n push.i 4\n div.i.d\n conv.d.v\n ret.v", "0 0.25"},
    {"push.i 7\n push.d 0.5\n sub.d.i\n conv.d.v\n ret.v", "0 6.50"},
    // 30 / (3 * 4 / 2 + 3 + 1)
    {"push.d 30\n push.d 3\n push.d 4\n mul.d.d\n push.i.e 2\n div.i.d\n push.d 3\n add.d.d\n push.i.e 1\n"
     " add.i.d\n div.d.d\n conv.d.v\n ret.v",
     "0 3"},
    // (2 + 3) * argument0
    {"push.d 2\n push.d 3\n add.d.d\n push.b.v self.argument0\n mul.v.d\n ret.v", "0 25"},
    // 7 / 2 between int32s is their quotient
    {"push.i 7\n push.i 2\n div.i.i\n conv.i.v\n ret.v", "0 3"},
};

TEST(BytecodeFastPaths, OperationsOfNativeNumbersGiveNativeDoubles) { ExpectCasesGiveTheirValues(kNativeNumberCases); }

// Calls and returns of every shape: fewer and more arguments than the callee
// declares, the count and an argument read by index, locals on the stack and
// in a locals object holding texts and arrays at the return, a return from
// inside a loop, and recursion hundreds of calls deep whose every frame holds
// a text and an array. The "u" entries call the "_u" scripts and both run
// through the handlers alone.
const Script kCallShapeScripts[] = {
    {"scr_two", 2, "push.b.v self.argument0\n push.b.v self.argument1\n add.v.v\n ret.v"},
    {"scr_count", 0, "push.b.v self.argument_count\n ret.v"},
    {"scr_kth", 3, "push.b.v self.argument0\n conv.v.i\n push.v self.argument[]\n ret.v"},
    // argument0 kept by a local, "ab" joined to argument1's text in another,
    // argument1 stored at index 2 of an array a third local makes:
    // the text's length plus the element
    {"scr_keep", 2,
     "push.b.v self.argument0\n pop.v.v local.s\n push.s \"ab\"\n push.b.v self.argument1\n call.i string 1\n"
     " add.v.s\n pop.v.v local.t\n push.b.v self.argument1\n push.i.e 2\n pop.v.v local.a[]\n push.l.v local.t\n"
     " call.i string_length 1\n push.i.e 2\n push.v local.a[]\n add.v.v\n ret.v"},
    // counts c up from 0 while holding a text; returns 2c from inside the
    // loop once c reaches argument0, -1 after 50 steps
    {"scr_loop", 1,
     "push.i.e 0\n conv.i.v\n pop.v.v local.c\n push.s \"held\"\n conv.s.v\n pop.v.v local.s\nagain:\n"
     " push.l.v local.c\n push.b.v self.argument0\n set.v.v ge\n bf step\n push.l.v local.c\n push.i.e 2\n"
     " mul.i.v\n ret.v\nstep:\n push.l.v local.c\n push.i.e 1\n add.i.v\n pop.v.v local.c\n push.l.v local.c\n"
     " push.i 50\n set.i.v lt\n bt again\n push.i -1\n conv.i.v\n ret.v"},
    // n + (n - 1) + ... + 1, each frame's n kept in an array with a text
    {"scr_sum", 1,
     "push.b.v self.argument0\n push.i.e 0\n set.i.v le\n bf deeper\n push.i.e 0\n conv.i.v\n ret.v\ndeeper:\n"
     " push.b.v self.argument0\n push.i.e 0\n pop.v.v local.a[]\n push.s \"d\"\n conv.s.v\n pop.v.v local.s\n"
     " push.b.v self.argument0\n push.i.e 1\n sub.i.v\n call.i scr_sum 1\n push.i.e 0\n push.v local.a[]\n"
     " add.v.v\n ret.v"},
};

// More locals than a call keeps on the stack: l0..l39 all take argument0,
// then l10 a text and l20 an array holding argument0; l0 + l39 + l20[0].
std::string WideScript()
{
    std::string code;
    for (int slot = 0; slot < 40; ++slot) code += " push.b.v self.argument0\n pop.v.v local.l" + std::to_string(slot) + "\n";
    code += " push.s \"wide\"\n conv.s.v\n pop.v.v local.l10\n push.b.v self.argument0\n push.i.e 0\n"
            " pop.v.v local.l20[]\n push.l.v local.l0\n push.l.v local.l39\n add.v.v\n push.i.e 0\n"
            " push.v local.l20[]\n add.v.v\n ret.v";
    return code;
}

// Each entry with its result for the arguments (3, 2), worked out by hand
// (empty: no value stated, the two forms are compared alone).
struct CallShape {
    const char* program;
    const char* forThreeAndTwo;
};
const CallShape kCallShapes[] = {
    {"push.b.v self.argument0\n call.i scr_two 1\n ret.v", ""}, // argument1 never passed
    {"push.b.v self.argument1\n push.b.v self.argument0\n call.i scr_two 2\n ret.v", "5"},
    {"push.i.e 9\n conv.i.v\n push.b.v self.argument1\n push.b.v self.argument0\n call.i scr_two 3\n ret.v", "5"},
    {"call.i scr_count 0\n ret.v", "0"},
    {"push.b.v self.argument0\n push.b.v self.argument1\n call.i scr_count 2\n ret.v", "2"},
    {"push.b.v self.argument1\n push.b.v self.argument0\n push.i.e 1\n conv.i.v\n call.i scr_kth 3\n ret.v", "3"},
    {"push.b.v self.argument1\n push.b.v self.argument0\n push.i.e 2\n conv.i.v\n call.i scr_kth 3\n ret.v", "2"},
    {"push.b.v self.argument1\n push.b.v self.argument0\n call.i scr_keep 2\n ret.v", "5"},
    // the argument is dropped, argument1 passed in its place
    {"push.b.v self.argument1\n push.b.v self.argument0\n call.i scr_keep 2\n popz.v\n push.b.v self.argument1\n"
     " push.b.v self.argument1\n call.i scr_keep 2\n ret.v", "5"},
    {"push.b.v self.argument0\n call.i scr_loop 1\n pop.v.v local.a\n push.l.v local.a\n ret.v", "6"},
    {"push.i 100\n conv.i.v\n call.i scr_loop 1\n ret.v", "-1"},
    {"push.i 400\n conv.i.v\n call.i scr_sum 1\n push.b.v self.argument0\n add.v.v\n ret.v", "80203"},
    {"push.b.v self.argument0\n call.i scr_sum 1\n ret.v", "6"},
    {"push.b.v self.argument0\n call.i scr_wide 1\n pop.v.v local.a\n push.b.v self.argument0\n call.i scr_wide 1\n"
     " push.l.v local.a\n add.v.v\n ret.v", "18"},
    // the caller's own count and arguments after a call of fewer: 1 + 2 + 2
    {"push.b.v self.argument0\n call.i scr_count 1\n push.b.v self.argument_count\n add.v.v\n"
     " push.b.v self.argument1\n add.v.v\n ret.v", "5"},
    // its local, argument[1] and count after a call 400 deep that grew the
    // stack: 2 + 2 + 2
    {"push.b.v self.argument1\n pop.v.v local.k\n push.i 400\n conv.i.v\n call.i scr_sum 1\n popz.v\n"
     " push.l.v local.k\n push.i.e 1\n push.v self.argument[]\n add.v.v\n push.b.v self.argument_count\n"
     " add.v.v\n ret.v", "6"},
    // a text kept in a local and passed twice to a call that joins them:
    // "abab" has 4 characters, the local's "ab" still 2, plus argument0
    {"push.s \"ab\"\n conv.s.v\n pop.v.v local.t\n push.l.v local.t\n push.l.v local.t\n call.i scr_two 2\n"
     " call.i string_length 1\n push.l.v local.t\n call.i string_length 1\n add.v.v\n push.b.v self.argument0\n"
     " add.v.v\n ret.v", "9"},
};

TEST(BytecodeFastPaths, CallsOfEveryShapeGiveWhatTheHandlersGiveAndReleaseWhatTheirFramesHeld)
{
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1 argument2 argument_count argument\n";
    AddScriptPairs(game, kCallShapeScripts, "", CallingTheUScripts);
    const std::string wide = WideScript();
    const Script wideScript[] = {{"scr_wide", 1, wide.c_str()}};
    AddScriptPairs(game, wideScript, "", CallingTheUScripts);
    std::vector<const char*> programs;
    for (const CallShape& shape : kCallShapes) programs.push_back(shape.program);
    AddProgramPairs(game, programs, CallingTheUScripts);
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();

    for (size_t i = 0; i < std::size(kCallShapes); ++i) {
        const std::string entry = std::to_string(i);
        // What was worked out by hand, on the fast loop and on the handlers.
        if (*kCallShapes[i].forThreeAndTwo != '\0') {
            const Arguments threeAndTwo({"real 3", "real 2"});
            const std::string expected = std::string("0 ") + kCallShapes[i].forThreeAndTwo;
            EXPECT_EQ(Outcome(machine, "t" + entry, threeAndTwo), expected) << kCallShapes[i].program;
            g_vm.handlersOnly = true;
            EXPECT_EQ(Outcome(machine, "u" + entry, threeAndTwo), expected) << kCallShapes[i].program;
            g_vm.handlersOnly = false;
        }
        // Texts and arrays passed in are held by their caller alone again
        // once the run is over, whatever the frames made of them.
        for (const char* kind : {"str ab", "array"}) {
            for (const char* form : {"t", "u"}) {
                RValue value = BytecodeGame::MakeArgument(kind);
                RValue other = BytecodeGame::MakeArgument(kind);
                g_vm.handlersOnly = *form == 'u';
                RValue result = machine.Run(form + entry, {value, other});
                g_vm.handlersOnly = false;
                ValueFree(result);
                for (const RValue* held : {&value, &other}) {
                    const int32_t references =
                        ValueKind(*held) == VALUE_STRING ? held->pString->refCount : held->pArray->refCount;
                    EXPECT_EQ(references, 1) << kCallShapes[i].program << "\n" << form << " with " << kind;
                }
                ValueFree(value);
                ValueFree(other);
            }
        }
    }
    const char* const seconds[] = {"real 2", "str cd", "array", ""};
    ExpectPairsAgree(machine, programs, seconds, true);
}

// Texts built from numbers and joined, as scripts build keys and scores: a
// constant before string(argument0), argument1 before it, constants and
// variables joined in every pairing of slot kinds, the same record on both
// sides, a join kept in a local and joined again, a loop that appends
// string(i) for i = 0..11, and a join's length in characters. Each
// row's text is worked out by hand from the printing rules (a whole real in
// the 64-bit range as an integer, any other real with two decimals, "NaN",
// int32 and int64 as integers, a bool as 0 or 1); every row runs on the fast
// loop and on the handlers alone, and leaves its arguments' texts held once.
const char* const kStringBuildingPrograms[] = {
    "push.s \"key\"\n push.b.v self.argument0\n call.i string 1\n add.v.s\n ret.v",
    "push.b.v self.argument1\n push.b.v self.argument0\n call.i string 1\n add.v.v\n ret.v",
    "push.b.v self.argument0\n call.i string 1\n push.s \"#\"\n add.s.v\n push.b.v self.argument1\n add.v.v\n ret.v",
    "push.s \"[\"\n push.b.v self.argument1\n push.b.v self.argument1\n add.v.v\n add.v.s\n push.s \"]\"\n"
    " push.s \"!\"\n add.s.s\n add.s.v\n ret.v",
    "push.b.v self.argument1\n pop.v.v local.a\n push.l.v local.a\n push.l.v local.a\n add.v.v\n pop.v.v local.b\n"
    " push.l.v local.b\n push.l.v local.a\n add.v.v\n push.b.v self.argument1\n add.v.v\n ret.v",
    "push.b.v self.argument1\n pop.v.v local.a\n push.i.e 0\n conv.i.v\n pop.v.v local.c\nagain:\n push.l.v local.c\n"
    " push.i 12\n set.i.v lt\n bf done\n push.l.v local.a\n push.l.v local.c\n call.i string 1\n add.v.v\n"
    " pop.v.v local.a\n push.l.v local.c\n push.i.e 1\n add.i.v\n pop.v.v local.c\n b again\ndone:\n"
    " push.l.v local.a\n ret.v",
    "push.b.v self.argument1\n push.b.v self.argument0\n call.i string 1\n add.v.v\n call.i string_length 1\n ret.v",
};

TEST(BytecodeFastPaths, TextsBuiltFromNumbersAreTheirTextsOnTheFastLoopAndTheHandlers)
{
    struct Row {
        const char* first;
        const char* second;
        size_t program;
        const char* expected;
    };
    const std::string text = std::to_string(VALUE_STRING) + " ";
    const Row rows[] = {
        {"real 7", "str ", 0, "key7"},
        {"real 0", "str ", 0, "key0"},
        {"real -0", "str ", 0, "key0"},
        {"real -42", "str ", 0, "key-42"},
        {"real 10", "str ", 0, "key10"},
        {"real 99", "str ", 0, "key99"},
        {"real 100", "str ", 0, "key100"},
        {"real 1234567", "str ", 0, "key1234567"},
        {"real -100200300", "str ", 0, "key-100200300"},
        // 2^53 + 2, the next real past 2^53; 2^63 - 1024, the last whole real below 2^63
        {"real 9007199254740994", "str ", 0, "key9007199254740994"},
        {"real 9223372036854774784", "str ", 0, "key9223372036854774784"},
        {"real -9223372036854775808", "str ", 0, "key-9223372036854775808"},
        {"real 9223372036854775808", "str ", 0, "key9223372036854775808.00"},
        {"real 2.5", "str ", 0, "key2.50"},
        {"real -0.25", "str ", 0, "key-0.25"},
        {"real 1234567.891", "str ", 0, "key1234567.89"},
        {"real 0.004", "str ", 0, "key0.00"},
        {"real nan", "str ", 0, "keyNaN"},
        {"real inf", "str ", 0, "keyinf"},
        {"real -inf", "str ", 0, "key-inf"},
        {"i32 -2147483648", "str ", 0, "key-2147483648"},
        {"i64 5000000000", "str ", 0, "key5000000000"},
        {"bool 1", "str ", 0, "key1"},
        {"real 3", "str ab", 1, "ab3"},
        {"real 3", "str ", 1, "3"},
        {"real -5", "str a\xC3\xA9\xE2\x82\xAC", 1, "a\xC3\xA9\xE2\x82\xAC-5"},
        {"real 12", "str cd", 2, "12#cd"},
        {"real 12", "str ", 2, "12#"},
        {"real 0", "str \xC3\xA9", 3, "[\xC3\xA9\xC3\xA9]!"},
        {"real 0", "str ", 3, "[]!"},
        {"real 0", "str ab", 4, "abababab"},
        {"real 0", "str x", 5, "x01234567891011"},
        {"real 0", "str ", 5, "01234567891011"},
    };
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    AddProgramPairs(game, kStringBuildingPrograms);
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    for (const bool handlersOnly : {false, true}) {
        for (const Row& row : rows) {
            const Arguments arguments({row.first, row.second});
            g_vm.handlersOnly = handlersOnly;
            const std::string got = Outcome(machine, (handlersOnly ? "u" : "t") + std::to_string(row.program), arguments);
            g_vm.handlersOnly = false;
            EXPECT_EQ(got, text + row.expected) << kStringBuildingPrograms[row.program] << "\nwith " << row.first << ", "
                                                << row.second << (handlersOnly ? " on the handlers" : "");
            EXPECT_EQ(arguments.values[1].pString->refCount, 1) << kStringBuildingPrograms[row.program];
        }
        // Characters, not bytes: 'aé€' (6 bytes) then "-5".
        const Arguments mixed({"real -5", "str a\xC3\xA9\xE2\x82\xAC"});
        g_vm.handlersOnly = handlersOnly;
        EXPECT_EQ(Outcome(machine, (handlersOnly ? "u" : "t") + std::to_string(6), mixed), std::to_string(VALUE_REAL) + " 5");
        g_vm.handlersOnly = false;
    }
}

// A text joined to a number is the addition's error, whichever side holds
// it and whether it is a constant or a variable; the text's record is then
// held once again.
TEST(BytecodeFastPaths, ATextAddedToANumberIsTheAdditionsErrorOnTheFastLoopAndTheHandlers)
{
    const char* const programs[] = {
        "push.b.v self.argument1\n push.b.v self.argument0\n add.v.v\n ret.v",
        "push.b.v self.argument0\n push.b.v self.argument1\n add.v.v\n ret.v",
        "push.s \"key\"\n push.b.v self.argument0\n add.v.s\n ret.v",
        "push.b.v self.argument1\n push.d 1\n add.d.v\n ret.v",
    };
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n";
    AddProgramPairs(game, programs);
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    for (const bool handlersOnly : {false, true}) {
        for (size_t i = 0; i < std::size(programs); ++i) {
            for (const char* number : {"real 1", "i32 2", "i64 3"}) {
                const Arguments arguments({number, "str ab"});
                g_vm.handlersOnly = handlersOnly;
                const std::string got = Outcome(machine, (handlersOnly ? "u" : "t") + std::to_string(i), arguments);
                g_vm.handlersOnly = false;
                EXPECT_NE(got.find("DoAdd :: Execution Error"), std::string::npos) << programs[i] << "\nwith " << number;
                EXPECT_EQ(arguments.values[1].pString->refCount, 1) << programs[i] << "\nwith " << number;
            }
        }
    }
}

} // namespace BytecodeFastPathsTests
