// The owner of an array through the interpreter's instructions: a variable
// that receives or reads a whole array without owner becomes its owner and
// writes in place, so every copy sees what it writes; a holder that is not
// the owner copies the array before it writes. Each case runs on the fast
// loop, on the handlers alone and on the debug loop, and must give the value
// worked out from that rule.
#include "Code/VM_Debug.h"
#include "Runner/BytecodeGame.h"

#include <string>
#include <vector>

namespace ArrayOwnerRunTests {

using BytecodeGame::InProcess;

// Where the array lies: the variable that makes it or receives it (m), the
// one it is copied into (n), their pushes, pops and element forms.
struct Holder {
    const char* name;
    const char* pushM; // whole-value push of m
    const char* popM;  // whole-value pop into m
    const char* popN;
    const char* mElement; // the element reference of m ("...[]"), n's
    const char* nElement;
};

const Holder kHolders[] = {
    {"local", "push.l.v local.m", "pop.v.v local.m", "pop.v.v local.n", "local.m[]", "local.n[]"},
    {"local by push.v", "push.v local.m", "pop.v.v local.m", "pop.v.v local.n", "local.m[]", "local.n[]"},
    {"self", "push.v self.m", "pop.v.v self.m", "pop.v.v self.n", "self.m[]", "self.n[]"},
    {"global", "push.g.v global.m", "pop.v.v global.m", "pop.v.v global.n", "global.m[]", "global.n[]"},
    {"global by push.v", "push.v global.m", "pop.v.v global.m", "pop.v.v global.n", "global.m[]", "global.n[]"},
};

// Stores the int32 constant `value` at element `index` of `element`.
std::string StoreAt(const std::string& element, int index, int value)
{
    return " push.i.e " + std::to_string(value) + "\n conv.i.v\n push.i.e " + std::to_string(index) + "\n pop.v.v " +
           element + "\n";
}

// Pushes element 0 of `element`.
std::string ReadFirst(const std::string& element)
{
    return " push.i.e 0\n push.v " + element + "\n";
}

// The ways the array with element 0 = 1 is made into m: by a script, by a
// built-in (the identity matrix starts with 1), element by element (the
// literal form), and by a script into an m that already holds an array.
struct Maker {
    const char* name;
    std::string (*code)(const Holder& h, const std::string& loop);
};

const Maker kMakers[] = {
    {"script", [](const Holder& h, const std::string& loop) {
         return " push.i.e 2\n conv.i.v\n push.i.e 1\n conv.i.v\n call.i scr_mkarr_" + loop + " 2\n " + h.popM + "\n";
     }},
    {"built-in", [](const Holder& h, const std::string&) {
         return std::string(" call.i matrix_build_identity 0\n ") + h.popM + "\n";
     }},
    {"literal", [](const Holder& h, const std::string&) { return StoreAt(h.mElement, 1, 2) + StoreAt(h.mElement, 0, 1); }},
    {"script over an array", [](const Holder& h, const std::string& loop) {
         return StoreAt(h.mElement, 0, 9) + " push.i.e 2\n conv.i.v\n push.i.e 1\n conv.i.v\n call.i scr_mkarr_" +
                loop + " 2\n " + h.popM + "\n";
     }},
};

// The program: make m, copy it into n, write 50 into element 0 through m
// (`throughCopy` false) or n, and return m[0] * 100 + n[0].
// m and n start as numbers (self and global ones are left by the last run).
std::string Cleared(const Holder& h)
{
    return std::string(" push.i.e 0\n conv.i.v\n ") + h.popM + "\n push.i.e 0\n conv.i.v\n " + h.popN + "\n";
}

std::string Program(const Holder& h, const Maker& maker, bool throughCopy, const std::string& loop)
{
    return Cleared(h) + maker.code(h, loop) + " " + h.pushM + "\n " + h.popN + "\n" +
           StoreAt(throughCopy ? h.nElement : h.mElement, 0, 50) + ReadFirst(h.mElement) +
           " push.i 100\n mul.i.v\n" + ReadFirst(h.nElement) + " add.v.v\n ret.v\n";
}

// The array kept in an element of a global array and copied out of it into
// a local: written through the copy (which copies it first) or, with
// array_set, into the record the element and the copy share.
std::string ElementProgram(const Maker& maker, bool throughCopy, const std::string& loop)
{
    const Holder& local = kHolders[0];
    std::string code = Cleared(local) + " push.i.e 0\n conv.i.v\n pop.v.v global.e\n" + maker.code(local, loop) + " push.l.v local.m\n push.i.e 3\n pop.v.v global.e[]\n" +
                       " push.i.e 3\n push.v global.e[]\n pop.v.v local.n\n";
    if (throughCopy)
        code += StoreAt("local.n[]", 0, 50);
    else
        code += " push.i.e 50\n conv.i.v\n push.i.e 0\n conv.i.v\n push.i.e 3\n push.v global.e[]\n"
                " call.i array_set 3\n popz.v\n";
    return code + " push.i.e 0\n conv.i.v\n push.i.e 3\n push.v global.e[]\n call.i array_get 2\n push.i 100\n"
                  " mul.i.v\n" + ReadFirst("local.n[]") + " add.v.v\n ret.v\n";
}

const char* const kLoops[] = {"f", "h"}; // decoded for the fast loop, for the handlers alone

std::string ScriptCode(const std::string& loop)
{
    return ".code scr_mkarr_" + loop +
           " args=2 locals=1\n push.b.v self.argument0\n push.i.e 0\n pop.v.v local.r[]\n"
           " push.b.v self.argument1\n push.i.e 1\n pop.v.v local.r[]\n push.l.v local.r\n ret.v\n";
}

TEST(ArrayOwnerRun, TheOwnerWritesInPlaceAndOtherHoldersCopyOnEveryLoop)
{
    struct Entry {
        std::string what, name, expected;
    };
    std::vector<Entry> entries;
    BytecodeGame::Game game;
    game.code = ".builtin argument0 argument1\n" + ScriptCode("f") + ScriptCode("h");
    game.scripts = {"scr_mkarr_f", "scr_mkarr_h"};
    for (const Maker& maker : kMakers) {
        for (bool throughCopy : {false, true}) {
            // The owner's write reaches the copy (50, 50); the copy's own
            // write leaves the owner's array as it was (1, 50).
            const std::string expected = throughCopy ? "150" : "5050";
            const std::string written = throughCopy ? ", written through the copy" : ", written through the first holder";
            for (const Holder& h : kHolders) {
                const std::string name = "p" + std::to_string(entries.size());
                for (const char* loop : kLoops)
                    game.code += ".code " + name + loop + " locals=2\n" + Program(h, maker, throughCopy, loop);
                entries.push_back({std::string("made by ") + maker.name + ", kept in " + h.name + written, name, expected});
            }
            const std::string name = "p" + std::to_string(entries.size());
            for (const char* loop : kLoops)
                game.code += ".code " + name + loop + " locals=2\n" + ElementProgram(maker, throughCopy, loop);
            // array_set writes into the record both share.
            entries.push_back({std::string("made by ") + maker.name + ", kept in an array element" + written, name,
                               throughCopy ? "150" : "5050"});
        }
    }
    InProcess machine(game);
    ASSERT_TRUE(machine.Loaded()) << DataFile_DamageReason();
    for (const Entry& e : entries) {
        EXPECT_EQ(machine.RunText(e.name + "f"), e.expected) << e.what << ", fast loop";
        g_vm.handlersOnly = true;
        EXPECT_EQ(machine.RunText(e.name + "h"), e.expected) << e.what << ", handlers";
        g_vm.handlersOnly = false;
    }
    // A breakpoint armed on code that never runs sends every run through the debug loop.
    const VMBuffer* unused = Code_Entry(machine.Assembler().CodeIndex("scr_mkarr_h"))->bytecode;
    ASSERT_TRUE(Breakpoint_Add(VM_BytecodeHandle(unused)));
    Breakpoints_Arm();
    ASSERT_TRUE(VM_DebugLoopWanted());
    for (const Entry& e : entries) EXPECT_EQ(machine.RunText(e.name + "f"), e.expected) << e.what << ", debug loop";
    Breakpoints_Clear();
    EXPECT_EQ(InProcess::Exits(), 0) << InProcess::LastError();
}

} // namespace ArrayOwnerRunTests
