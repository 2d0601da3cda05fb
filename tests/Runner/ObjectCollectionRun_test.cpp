// Games of the object runtime whose objects live across steps while the
// collector runs between them: objects of every kind made each step, some
// kept in variables and the rest let go, their members used in later steps;
// what the engine itself holds (the prototypes, the length accessor every
// Array shares) outlives every collection, also once a script has
// overwritten the constructors that lead to it; and what may outlive what
// made it: instances kept as values, list slots past the end, long chains,
// loops an exception left, object values of a saved game.
#include "Code/Code_Collector.h"
#include "Runner/ObjectRuntimeGame.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ObjectCollectionRunTests {

using namespace ObjectRuntimeGame;
using BytecodeGame::Game;

const std::string kGlobal = " call.i @@GlobalScope@@ 0\n";

std::string Number(double value) { return " push.d " + std::to_string(value) + "\n conv.d.v\n"; }
std::string Text(const std::string& text) { return " push.s \"" + text + "\"\n conv.s.v\n"; }
std::string Member(const std::string& object, const std::string& name) { return object + " push.v member." + name + "\n"; }

// object.name(arguments...) with `arguments` pushed last first; `object`
// is pushed twice (as this and to find the method), so it is a variable.
std::string Method(const std::string& object, const std::string& name, const std::string& arguments = "", int count = 0)
{
    return arguments + object + object + " push.v member." + name + "\n call.v " + std::to_string(count) + "\n";
}

// new <global constructor>(arguments...)
std::string New(const std::string& constructor, const std::string& arguments = "", int count = 0)
{
    return arguments + kGlobal + " push.v member." + constructor + "\n call.i @@new@@ " + std::to_string(count + 1) + "\n";
}

// The function value of script `index`, called with the global object as this.
std::string CallScript(int index, const std::string& arguments, int count)
{
    return arguments + kGlobal + " push.i " + std::to_string(100000 + index) + "\n conv.i.v\n call.i @@script_ref@@ 1\n"
           " call.v " + std::to_string(count) + "\n";
}

std::string Keep(const std::string& value, const std::string& variable) { return value + " pop.v.v " + variable + "\n"; }

// The JSON text {"k":"v","n":7}, its quotes made with chr(34).
const std::string kQuote = " push.d 34\n conv.d.v\n call.i chr 1\n";
std::string Quoted(const std::string& text)
{
    return kQuote + " add.v.v js\n" + Text(text) + " add.v.v js\n" + kQuote + " add.v.v js\n";
}
const std::string kJsonText =
    Text("{") + Quoted("k") + Text(":") + " add.v.v js\n" + Quoted("v") + Text(",") + " add.v.v js\n" + Quoted("n") +
    Text(":7}") + " add.v.v js\n";

// Scripts: 0 gives its Arguments object, 1 a closure over its argument (2).
const std::string kScripts = ".code scr_args start=4 args=2\n exit.i\n push.v local.arguments\n ret.v\n exit.i\n" +
                             Script("scr_outer", " push.i 100002\n conv.i.v\n call.i @@script_ref@@ 1\n ret.v\n") +
                             Script("scr_inner", " push.v argument.1_0\n ret.v\n");

// A game whose one instance runs `step` each step and ends the game after
// `steps` steps, counted in global.steps; the room's creation code runs
// `creation` first.
Game SteppingGame(const std::string& creation, const std::string& step, int steps)
{
    Game game;
    game.infoFlags = kScriptObjects;
    game.code = kScripts + ".code room_create\n push.i 0\n conv.i.v\n pop.v.v global.steps\n" + creation +
                " exit.i\n.code stepper_step\n push.v global.steps\n push.i 1\n add.i.v\n pop.v.v global.steps\n" + step +
                " push.v global.steps\n push.i " + std::to_string(steps) +
                "\n set.i.v eq\n bf more\n call.i game_end 0\n popz.v\nmore:\n exit.i\n";
    game.scripts = {"scr_args", "scr_outer", "scr_inner"};
    game.roomCreation = "room_create";
    BytecodeGame::PlaceOne(game, "obj_stepper", {{3, 0, 4}}); // the step event runs stepper_step
    return game;
}

// Objects made once, in the room's creation code, and kept in globals.
const std::string kKept =
    Keep(" call.i @@NewArray@@ 0\n", "global.kept_objects") + Keep(" call.i @@NewArray@@ 0\n", "global.kept_numbers") +
    Keep(CallScript(1, Text("first"), 1), "global.kept_closure") + Keep(New("Date", Number(86400000), 1), "global.kept_date") +
    Keep(Method(kGlobal + " push.v member.JSON\n", "parse", kJsonText, 1), "global.kept_json");

// What every step makes, keeps and reads; `newArray` adds `new Array(2)`
// and `Object.keys`, which need the global constructors.
std::string StepCode(bool constructors)
{
    std::string code =
        // var a = [1, 2, 3]; a.length; a.push(4); a.join("-")
        Keep(Number(3) + Number(2) + Number(1) + " call.i @@NewArray@@ 3\n", "local.a") +
        ShowValue(Member(" push.v local.a\n", "length")) + Method(" push.v local.a\n", "push", Number(4), 1) + " popz.v\n" +
        ShowValue(Method(" push.v local.a\n", "join", Text("-"), 1)) +
        // kept_objects.push({a: steps}); kept_numbers.push(steps)
        Method(" push.v global.kept_objects\n", "push",
               " push.v global.steps\n push.s \"a\"\n conv.s.v\n call.i @@NewObject@@ 2\n", 1) + " popz.v\n" +
        Method(" push.v global.kept_numbers\n", "push", " push.v global.steps\n", 1) + " popz.v\n" +
        ShowValue(Member(" push.v global.kept_objects\n", "length")) +
        ShowValue(Member(Number(0) + " push.v global.kept_objects\n push.v indexed.key\n", "a")) +
        ShowValue(Method(" push.v global.kept_numbers\n", "join", Text(","), 1)) +
        // The kept closure and a new one.
        ShowValue(kGlobal + " push.v global.kept_closure\n call.v 0\n") +
        Keep(CallScript(1, Text("new"), 1), "local.closure") +
        ShowValue(kGlobal + " push.v local.closure\n call.v 0\n") +
        // new Date(0).toISOString(); kept_date.toISOString()
        Keep(New("Date", Number(0), 1), "local.date") + ShowValue(Method(" push.v local.date\n", "toISOString")) +
        ShowValue(Method(" push.v global.kept_date\n", "toISOString")) +
        // try { new RegExp("x") } catch (e) { e.message }; typeof RegExp.prototype.test
        TryCatchWith(New("RegExp", Text("x"), 1) + " popz.v\n", " push.v member.message\n" + ShowLabelled("regexp:"),
                     "regexp_failed") +
        ShowValue(Member(Member(kGlobal + " push.v member.RegExp\n", "prototype"), "test") + " call.i @@typeof@@ 1\n") +
        // Errors and the wrappers of booleans, numbers and texts.
        ShowValue(New("Error", Text("bad"), 1)) + ShowValue(New("Boolean", Number(0), 1)) +
        Keep(New("Number", Number(5), 1), "local.number") + ShowValue(Method(" push.v local.number\n", "toFixed", Number(1), 1)) +
        Keep(New("String", Text("ab"), 1), "local.text") + ShowValue(Member(" push.v local.text\n", "length")) +
        ShowValue(Method(" push.v local.text\n", "toString")) +
        // var parsed = JSON.parse("{\"k\":\"v\",\"n\":7}"); parsed.k + parsed.n; kept_json.n
        Keep(Method(kGlobal + " push.v member.JSON\n", "parse", kJsonText, 1), "local.parsed") +
        ShowValue(Member(" push.v local.parsed\n", "k") + Member(" push.v local.parsed\n", "n") + " add.v.v js\n") +
        ShowValue(Member(" push.v global.kept_json\n", "n")) +
        // The Arguments object of a call, given back: its length and second element.
        Keep(CallScript(0, Number(6) + Number(5), 2), "local.given") + ShowValue(Member(" push.v local.given\n", "length")) +
        ShowValue(Number(1) + " push.v local.given\n push.v indexed.key\n");
    if (constructors)
        code += ShowValue(Member(New("Array", Number(2), 1), "length")) +
                Keep(kGlobal + " push.v member.Object\n", "local.object_constructor") +
                ShowValue(Member(Method(" push.v local.object_constructor\n", "keys",
                                        " push.i 2\n conv.i.v\n push.s \"b\"\n conv.s.v\n push.i 1\n conv.i.v\n"
                                        " push.s \"a\"\n conv.s.v\n call.i @@NewObject@@ 4\n", 1),
                                 "length"));
    return code;
}

// What step `n` prints (worked out from the step's code).
std::string Expected(int n, bool constructors)
{
    std::string numbers;
    for (int i = 1; i <= n; ++i) numbers += (i > 1 ? "," : "") + std::to_string(i);
    std::string text = "3\n1-2-3-4\n" + std::to_string(n) + "\n1\n" + numbers +
                       "\nfirst\nnew\n1970-01-01T00:00:00.000Z\n1970-01-02T00:00:00.000Z\n"
                       "regexp: unimplemented function\nfunction\nError: bad\nfalse\n5.0\n2\nab\nv7\n7\n2\n6\n";
    if (constructors) text += "2\n2\n";
    return text;
}

// var t = [1, 2, 3]; t.length, each step: every Array shares one length
// accessor, which outlives the collections that find no Array alive.
TEST(ObjectCollectionRun, AnArrayMadeEachStepKeepsItsLength)
{
    ScratchFolder folder;
    const std::string step = Keep(Number(3) + Number(2) + Number(1) + " call.i @@NewArray@@ 3\n", "local.t") +
                             ShowValue(Member(" push.v local.t\n", "length"));
    const auto run = BytecodeGame::PlayFrames(folder, SteppingGame("", step, 8));
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
    EXPECT_EQ(run.Printed(), "3\n3\n3\n3\n3\n3\n3\n3\n");
}

// A headless run ends after the room's creation code, before any step:
// the instance's create event and the room's creation code each make an
// Array that lives only in a local. Under the checked suite's collector at
// every safe point, a pass runs between the two, with no Array alive.
TEST(ObjectCollectionRun, PiecesOfCodeOfOneStepShareWhatTheRuntimeHolds)
{
    ScratchFolder folder;
    const std::string array = Keep(Number(3) + Number(2) + Number(1) + " call.i @@NewArray@@ 3\n", "local.t") +
                              ShowValue(Member(" push.v local.t\n", "length"));
    Game game;
    game.infoFlags = kScriptObjects;
    game.code = ".code room_create\n" + array + " exit.i\n.code maker_create\n" + array + " exit.i\n";
    game.roomCreation = "room_create";
    BytecodeGame::PlaceOne(game, "obj_maker", {{0, 0, 1}}); // the create event runs maker_create
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
    EXPECT_EQ(run.Printed(), "3\n3\n");
}

// Within one piece of code: a call that made an Array returns before the
// next Array is made while an object lives only in a local of the caller,
// and a for-in loop calls a script while the object it walks lives only in
// its iterator. Under the checked suite's collector at
// every safe point, a pass runs after each call that returns to the room's
// creation code.
TEST(ObjectCollectionRun, CallsReturnWhileTheCallerHoldsObjectsOnlyTheRuntimeSees)
{
    ScratchFolder folder;
    const std::string makeArray = Keep(Number(3) + Number(2) + Number(1) + " call.i @@NewArray@@ 3\n", "local.t");
    const std::string code =
        // var o = {a: 5}; scr_make_array(); var t = [1, 2, 3]; show(t.length); show(o.a);
        Script("scr_make_array", makeArray) + ".code room_create\n" +
        Keep(" push.i 5\n conv.i.v\n push.s \"a\"\n conv.s.v\n call.i @@NewObject@@ 2\n", "local.o") +
        CallScript(0, "", 0) + " popz.v\n" + makeArray + ShowValue(Member(" push.v local.t\n", "length")) +
        ShowValue(Member(" push.v local.o\n", "a")) +
        // for (k in {a: 1, b: 2}) { scr_make_array(); show(k); }
        " push.i 2\n conv.i.v\n push.s \"b\"\n conv.s.v\n push.i 1\n conv.i.v\n push.s \"a\"\n conv.s.v\n"
        " call.i @@NewObject@@ 4\n call.i @@ForInIterator@@ 1\n"
        "next:\n dup.v 0\n call.i @@ForInIteratorGetNext@@ 1\n dup.v 0\n call.i @@typeof@@ 1\n"
        " push.s \"undefined\"\n conv.s.v\n set.v.v js_seq\n bt done\n" +
        CallScript(0, "", 0) + " popz.v\n call.i show_debug_message 1\n popz.v\n b next\n"
        "done:\n popz.v\n call.i @@ForInIteratorDelete@@ 1\n popz.v\n exit.i\n";
    Game game;
    game.infoFlags = kScriptObjects;
    game.code = code;
    game.scripts = {"scr_make_array"};
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
    std::vector<std::string> lines = Lines(run.Printed());
    ASSERT_EQ(lines.size(), 4u) << run.Printed();
    EXPECT_EQ(lines[0], "3");
    EXPECT_EQ(lines[1], "5");
    std::sort(lines.begin() + 2, lines.end()); // the names come in bucket order
    EXPECT_EQ(lines[2], "a");
    EXPECT_EQ(lines[3], "b");
}

// A data structure outlives a restart of the game, and so does the object
// it holds: the collection at the game's end keeps it.
TEST(ObjectCollectionRun, AnObjectADataStructureHoldsOutlivesARestart)
{
    ScratchFolder folder;
    Game game;
    game.infoFlags = kScriptObjects;
    // if (ds_exists(0, ds_type_map)) { show(ds_map_find_value(0, "o").a); game_end(); }
    // else { m = ds_map_create(); ds_map_add(m, "o", {a: 5}); game_restart(); }
    game.code = ".code room_create\n" + Number(1) + Number(0) + " call.i ds_exists 2\n push.i 1\n set.i.v eq\n bf first\n" +
                ShowValue(Member(Text("o") + Number(0) + " call.i ds_map_find_value 2\n", "a")) +
                " call.i game_end 0\n popz.v\n b done\nfirst:\n call.i ds_map_create 0\n pop.v.v local.m\n"
                " push.i 5\n conv.i.v\n push.s \"a\"\n conv.s.v\n call.i @@NewObject@@ 2\n" +
                Text("o") + " push.v local.m\n call.i ds_map_add 3\n popz.v\n call.i game_restart 0\n popz.v\n"
                "done:\n exit.i\n";
    game.roomCreation = "room_create";
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
    EXPECT_EQ(run.Printed(), "5\n");
}

TEST(ObjectCollectionRun, ObjectsOfEveryKindLiveAcrossStepsAndCollections)
{
    constexpr int kSteps = 4;
    for (const bool constructors : {true, false}) {
        SCOPED_TRACE(constructors ? "with the constructors" : "with Array and Object overwritten");
        ScratchFolder folder;
        // Array = undefined; Object = undefined; and the same stores into the
        // constructors' prototypes, which keep theirs (not writable):
        // Array.prototype = undefined; Object.prototype = undefined;
        // typeof Array; typeof Array.prototype
        std::string overwrite;
        if (!constructors) {
            for (const char* name : {"Array", "Object"})
                overwrite += std::string(" push.v local.never\n pop.v.v global.") + name + "\n push.v local.never\n" +
                             Member(kGlobal, name) + " pop.v.v member.prototype\n";
            overwrite += ShowValue(" push.v global.Array\n call.i @@typeof@@ 1\n") +
                         ShowValue(Member(Member(kGlobal, "Array"), "prototype") + " call.i @@typeof@@ 1\n");
        }
        const auto run = BytecodeGame::PlayFrames(folder, SteppingGame(overwrite + kKept, StepCode(constructors), kSteps));
        EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
        std::string expected = constructors ? "" : "undefined\nobject\n";
        for (int n = 1; n <= kSteps; ++n) expected += Expected(n, constructors);
        EXPECT_EQ(run.Printed(), expected);
    }
}

// ---------------------------------------------------------------------------
// Objects held where they may outlive what made them: an instance kept as a
// value after its room let it go, list slots past the end, long chains, a
// loop an exception left, and object values in a saved game. Every step of
// these games first makes and drops 300 objects, so that an object freed too
// early is handed out again at once and shows as another object's data (the
// checked build hands no freed object out again, and reports the read).

// if (global.steps == step) { code }
std::string AtStep(int step, const std::string& code)
{
    const std::string past = "past_step" + std::to_string(step);
    return " push.v global.steps\n push.i " + std::to_string(step) + "\n set.i.v eq\n bf " + past + "\n" + code +
           past + ":\n";
}

// for (var <counter> = 0; <counter> < count; ++<counter>) { body }
std::string Repeat(const std::string& label, const std::string& counter, int count, const std::string& body)
{
    return " push.i 0\n conv.i.v\n pop.v.v local." + counter + "\n" + label + ":\n" + body + " push.v local." +
           counter + "\n push.i 1\n add.i.v\n pop.v.v local." + counter + "\n push.v local." + counter +
           "\n push.i " + std::to_string(count) + "\n set.i.v lt\n bt " + label + "\n";
}

// 300 times: local.junk = {n: i}.
std::string Churn(const std::string& label)
{
    return Repeat(label, "c", 300, " push.v local.c\n push.s \"n\"\n conv.s.v\n call.i @@NewObject@@ 2\n pop.v.v local.junk\n");
}

const std::string kThis = " call.i @@This@@ 0\n";

// for (k in object) <use>, `use` taking the name from the stack.
std::string EachName(const std::string& object, const std::string& label, const std::string& use)
{
    return object + " call.i @@ForInIterator@@ 1\n" + label + ":\n dup.v 0\n call.i @@ForInIteratorGetNext@@ 1\n"
           " dup.v 0\n call.i @@typeof@@ 1\n push.s \"undefined\"\n conv.s.v\n set.v.v js_seq\n bt " + label +
           "_done\n" + use + " b " + label + "\n" + label + "_done:\n popz.v\n call.i @@ForInIteratorDelete@@ 1\n popz.v\n";
}

// for (k in object) show(k)
std::string ShowEachName(const std::string& object, const std::string& label)
{
    return EachName(object, label, " call.i show_debug_message 1\n popz.v\n");
}

// with (target) { body }: `target` pushes an instance id.
std::string With(const std::string& target, const std::string& body, const std::string& label)
{
    return target + " pushenv " + label + "_end\n" + label + ":\n" + body + label + "_end:\n popenv " + label + "\n";
}

// with (object) { body }: the target is an object value on the stack.
std::string WithObject(const std::string& object, const std::string& body, const std::string& label)
{
    return object + " pushenv.d.del " + label + "_end\n" + label + ":\n" + body + label + "_end:\n popenv " + label + "\n";
}

// The stepping game with a second object, obj_kept (object 1), whose create
// event (code unit 5) keeps its instance as values; one instance of it, id
// 100002, at (32, 48).
Game KeptInstanceGame(const std::string& step, int steps)
{
    Game game = SteppingGame("", step, steps);
    game.code = ".builtin x id\n" + game.code + ".code kept_create\n push.i 7\n conv.i.v\n pop.v.v self.pv\n" +
                Keep(kThis, "global.me") + Keep(kThis + Text("inst") + " call.i @@NewObject@@ 2\n", "global.box") +
                " exit.i\n";
    DataFile::ObjectSpec kept;
    kept.name = "obj_kept";
    kept.events = {{0, 0, 5}};
    game.objects.push_back(kept);
    game.instances.push_back({32, 48, 1, 100002});
    return game;
}

// global.me = this and global.box = {inst: this} in the create event; the
// instance is destroyed at step 1 and its room lets go of it. The kept
// values stay objects; code run with one as self reads (and may change) the
// instance's variables as a destroyed instance's, and an instance built-in
// run there finds no instance; once the values are dropped the collector
// frees it.
TEST(ObjectCollectionRun, AnInstanceKeptAsAValueOutlivesItsDestruction)
{
    ScratchFolder folder;
    const std::string me = " push.v global.me\n";
    const std::string show = ShowValue(" push.v self.pv\n");
    const std::string step =
        AtStep(1, Churn("churn1") + With(" push.i 100002\n", " call.i instance_destroy 0\n popz.v\n", "destroy")) +
        AtStep(2, Churn("churn2") + ShowValue(me + " call.i @@typeof@@ 1\n") +
                      ShowValue(Member(" push.v global.box\n", "inst") + " call.i @@typeof@@ 1\n") +
                      WithObject(me, show + ShowValue(" push.v self.x\n") + ShowValue(" push.v self.id\n") +
                                         ShowValue(" push.v self.id\n call.i instance_exists 1\n") +
                                         Keep(Number(8), "self.pv") + " call.i instance_destroy 0\n popz.v\n",
                                 "me") +
                      WithObject(Member(" push.v global.box\n", "inst"), show, "inst") + Show("no crash")) +
        AtStep(3, Churn("churn3") + WithObject(me, show, "again") + Keep(Number(0), "global.me") +
                      Keep(Number(0), "global.box")) +
        AtStep(4, Churn("churn4") + Show("dropped"));
    const auto run = BytecodeGame::PlayFrames(folder, KeptInstanceGame(step, 4));
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
    EXPECT_EQ(run.Printed(), "object\nobject\n7\n32\n100002\n0\n8\nno crash\n8\ndropped\n");
}

// A persistent instance keeps itself as global.me and carries on into the
// next room and back into the first, which places an instance of its id
// again: the kept value is the instance in every room (same id, same
// variables), and no second create event runs.
TEST(ObjectCollectionRun, APersistentInstanceKeptAsAValueFollowsItIntoTheNextRoom)
{
    ScratchFolder folder;
    const std::string me = " push.v global.me\n";
    const std::string step =
        " push.v global.steps\n push.i 1\n add.i.v\n pop.v.v global.steps\n" +
        AtStep(1, Churn("churn1") + Number(1) + " call.i room_goto 1\n popz.v\n") +
        AtStep(2, Churn("churn2") + ShowValue(" push.v self.room\n") +
                      WithObject(me, ShowValue(" push.v self.pv\n") + Keep(Number(11), "self.pv") +
                                         ShowValue(" push.v self.id\n"), "there") +
                      ShowValue(" push.v self.pv\n") + Number(0) + " call.i room_goto 1\n popz.v\n") +
        AtStep(3, Churn("churn3") + ShowValue(" push.v self.room\n") + ShowValue(" push.v self.pv\n") +
                      WithObject(me, ShowValue(" push.v self.pv\n"), "back") +
                      ShowValue(Number(0) + " call.i instance_number 1\n") + " call.i game_end 0\n popz.v\n");
    Game game;
    game.infoFlags = kScriptObjects;
    game.code = ".builtin room id\n.code kept_create\n push.i 0\n conv.i.v\n pop.v.v global.steps\n push.i 7\n"
                " conv.i.v\n pop.v.v self.pv\n" + Keep(kThis, "global.me") + " exit.i\n.code kept_step\n" + step +
                " exit.i\n";
    DataFile::ObjectSpec kept;
    kept.name = "obj_kept";
    kept.persistent = true;
    kept.events = {{0, 0, 0}, {3, 0, 1}};
    game.objects = {kept};
    game.instances = {{32, 48, 0, 100001}};
    DataFile::RoomSpec second;
    second.name = "room_two";
    game.moreRooms = {second};
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
    EXPECT_EQ(run.Printed(), "1\n7\n100001\n11\n0\n11\n11\n1\n");
}

// ds_list_copy into a longer list keeps the target's slots from the
// source's capacity on behind the new end (here 16 to 19 of 20 objects); a
// set past the end a step later makes them elements again, with the objects
// they held.
TEST(ObjectCollectionRun, ObjectsAListKeepsPastItsEndComeBackWhole)
{
    ScratchFolder folder;
    const std::string list = " push.v global.L\n";
    const auto at = [&](int position) { return Number(position) + list + " call.i ds_list_find_value 2\n"; };
    const std::string step =
        AtStep(1, Keep(" call.i ds_list_create 0\n", "global.L") +
                      Repeat("fill", "i", 20,
                             Text("e") + " push.v local.i\n call.i string 1\n add.v.v\n push.s \"v\"\n conv.s.v\n"
                             " call.i @@NewObject@@ 2\n" + list + " call.i ds_list_add 2\n popz.v\n") +
                      Keep(" call.i ds_list_create 0\n", "global.S") + Text("one") + " push.v global.S\n"
                      " call.i ds_list_add 2\n popz.v\n push.v global.S\n" + list + " call.i ds_list_copy 2\n popz.v\n" +
                      ShowValue(list + " call.i ds_list_size 1\n")) +
        AtStep(2, Churn("churn2") + Text("last") + Number(19) + list + " call.i ds_list_set 3\n popz.v\n" +
                      ShowValue(list + " call.i ds_list_size 1\n") + ShowValue(Member(at(16), "v")) +
                      ShowValue(Member(at(17), "v")) + ShowValue(Member(at(18), "v")) + ShowValue(at(19)) +
                      ShowValue(at(1)));
    const auto run = BytecodeGame::PlayFrames(folder, SteppingGame("", step, 3));
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
    EXPECT_EQ(run.Printed(), "1\n20\ne16\ne17\ne18\nlast\n0\n");
}

// A chain of objects kept in a global, {next: {next: ...}}, and an Array
// nested in Arrays, [[[...]]]: the collector's walk of them takes no machine
// stack per link, and every link is still there a step later.
TEST(ObjectCollectionRun, ALongChainAndADeepNestingOutliveACollection)
{
    constexpr int kLinks = 150000, kDepth = 100000;
    ScratchFolder folder;
    // while (typeof p == "object") { ++n; p = p.next }
    const std::string walk =
        " push.i 0\n conv.i.v\n pop.v.v local.n\n push.v global.head\n pop.v.v local.p\nwalk:\n"
        " push.v local.p\n call.i @@typeof@@ 1\n push.s \"object\"\n conv.s.v\n set.v.v js_seq\n bf walked\n"
        " push.v local.n\n push.i 1\n add.i.v\n pop.v.v local.n\n push.v local.p\n push.v member.next\n"
        " pop.v.v local.p\n b walk\nwalked:\n" + ShowValue(" push.v local.n\n");
    // while (p.length > 0) { ++d; p = p[0] }
    const std::string descend =
        " push.i 0\n conv.i.v\n pop.v.v local.d\n push.v global.nest\n pop.v.v local.q\ndescend:\n" +
        Member(" push.v local.q\n", "length") + " push.i 0\n set.i.v gt\n bf descended\n"
        " push.v local.d\n push.i 1\n add.i.v\n pop.v.v local.d\n" + Number(0) +
        " push.v local.q\n push.v indexed.key\n pop.v.v local.q\n b descend\ndescended:\n" + ShowValue(" push.v local.d\n");
    const std::string step =
        AtStep(1, Keep(Number(0), "global.head") +
                      Repeat("link", "i", kLinks, Keep(" push.v global.head\n push.s \"next\"\n conv.s.v\n call.i @@NewObject@@ 2\n", "global.head")) +
                      Keep(" call.i @@NewArray@@ 0\n", "global.nest") +
                      Repeat("nest", "i", kDepth, Keep(" push.v global.nest\n call.i @@NewArray@@ 1\n", "global.nest"))) +
        AtStep(2, Churn("churn2") + walk + descend);
    // Making 350,000 objects takes the checked build on a busy machine a while.
    const auto run = BytecodeGame::PlayFrames(folder, SteppingGame("", step, 2), 240);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
    EXPECT_EQ(run.Printed(), std::to_string(kLinks) + "\n" + std::to_string(kDepth) + "\n");
}

// Elements are enumerable however they were made: by push, by stores at
// their index, by the constructor from several values, as by a literal.
TEST(ObjectCollectionRun, ArrayElementsAreEnumerableHoweverTheyWereMade)
{
    ScratchFolder folder;
    const std::string code =
        // var a = []; a.push(5, 6);
        Keep(" call.i @@NewArray@@ 0\n", "local.a") + Method(" push.v local.a\n", "push", Number(6) + Number(5), 2) +
        " popz.v\n" + ShowEachName(" push.v local.a\n", "pushed") +
        // Object.keys(a).join(","); a.propertyIsEnumerable("0")
        Keep(kGlobal + " push.v member.Object\n", "local.object_constructor") +
        Keep(Method(" push.v local.object_constructor\n", "keys", " push.v local.a\n", 1), "local.keys") +
        ShowValue(Method(" push.v local.keys\n", "join", Text(","), 1)) +
        ShowValue(Method(" push.v local.a\n", "propertyIsEnumerable", Text("0"), 1)) +
        // var b = []; b[0] = "x"; b[1] = "y";
        Keep(" call.i @@NewArray@@ 0\n", "local.b") + Text("x") + Number(0) + " push.v local.b\n pop.v.v indexed.key\n" +
        Text("y") + Number(1) + " push.v local.b\n pop.v.v indexed.key\n" + ShowEachName(" push.v local.b\n", "stored") +
        // var c = new Array(7, 8); and the literal [9]
        Keep(New("Array", Number(8) + Number(7), 2), "local.c") + ShowEachName(" push.v local.c\n", "constructed") +
        Keep(Number(9) + " call.i @@NewArray@@ 1\n", "local.d") + ShowEachName(" push.v local.d\n", "literal");
    const auto run = BytecodeGame::Play(folder, ObjectGame(code));
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
    EXPECT_EQ(run.Printed(), "0\n1\n0,1\ntrue\n0\n1\n0\n1\n0\n");
}

// for (k in this) in the create event of an instance with one variable.
TEST(ObjectCollectionRun, ForInOverAnInstanceListsItsVariables)
{
    ScratchFolder folder;
    Game game;
    game.infoFlags = kScriptObjects;
    game.code = ".code maker_create\n push.i 3\n conv.i.v\n pop.v.v self.pv\n" + ShowEachName(kThis, "names") +
                " exit.i\n.code room_create\n exit.i\n";
    game.roomCreation = "room_create";
    BytecodeGame::PlaceOne(game, "obj_maker", {{0, 0, 0}});
    const auto run = BytecodeGame::Play(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
    EXPECT_EQ(run.Printed(), "pv\n");
}

// o = {}; for (i = 0; i < 1000; ++i) o[string(i)] = {n: i}
const std::string kFillWithObjects =
    Keep(" call.i @@NewObject@@ 0\n", "local.o") +
    Repeat("fill", "i", 1000, " push.v local.i\n push.s \"n\"\n conv.s.v\n call.i @@NewObject@@ 2\n"
                              " push.v local.i\n call.i string 1\n push.v local.o\n pop.v.v indexed.key\n");
// for (k in <the object on top>) throw "out"
const std::string kLoopThatThrows =
    " call.i @@ForInIterator@@ 1\nloop:\n dup.v 0\n call.i @@ForInIteratorGetNext@@ 1\n popz.v\n" + Throw("out") +
    " b loop\n";
// scr_walk(o): its loop throws; script index 3 of the stepping game.
const std::string kWalkScript =
    ".code scr_walk start=4 args=1\n exit.i\n" + Number(0) + " push.v local.arguments\n push.v indexed.key\n" +
    kLoopThatThrows + " exit.i\n";
// try { for (k in o) throw "out" } catch (e) { show("caught " + e) }, and
// the same with the loop in scr_walk(o).
const std::string kLeaveLoops =
    TryCatchWith(" push.v local.o\n" + kLoopThatThrows, ShowLabelled("caught"), "direct") +
    TryCatchWith(CallScript(3, " push.v local.o\n", 1) + " popz.v\n", ShowLabelled("caught"), "called");

// Each step throws out of a for-in over an object that holds 1,000 objects
// (caught around the loop, and around a call of a script whose loop throws);
// the object, read once more after the catches, is dropped with the step.
TEST(ObjectCollectionRun, ForInLoopsLeftByAThrowEndWithIt)
{
    ScratchFolder folder;
    const std::string step = Churn("churn") + kFillWithObjects + kLeaveLoops +
                             ShowValue(Member(Text("999") + " push.v local.o\n push.v indexed.key\n", "n"));
    Game game = SteppingGame("", step, 5);
    game.code += kWalkScript;
    game.scripts.push_back("scr_walk");
    const auto run = BytecodeGame::PlayFrames(folder, game);
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
    std::string expected;
    for (int n = 0; n < 5; ++n) expected += "caught out\ncaught out\n999\n";
    EXPECT_EQ(run.Printed(), expected);
}

// The same in this process, counted: once the code that left the loops has
// returned, a collection frees the object and the 1,000 it held, as it does
// after a loop that ran to its end.
TEST(ObjectCollectionRun, ForInLoopsLeftByAThrowLetGoOfTheirObjects)
{
    Game game = SteppingGame("", "", 1);
    game.code += kWalkScript + ".code leave_loops\n" + kFillWithObjects + kLeaveLoops + " exit.i\n" +
                 ".code finish_loop\n" + kFillWithObjects + EachName(" push.v local.o\n", "names", " popz.v\n") + " exit.i\n";
    game.scripts.push_back("scr_walk");
    BytecodeGame::InProcess run(game);
    ASSERT_TRUE(run.Loaded());
    GC_MarkAndSweep();
    const int32_t before = g_scriptObjectRegistry.count;
    for (const char* code : {"finish_loop", "leave_loops"}) {
        RValue result = run.Run(code);
        ValueFree(result);
        GC_MarkAndSweep();
        EXPECT_EQ(g_scriptObjectRegistry.count, before) << code;
    }
    EXPECT_EQ(BytecodeGame::InProcess::Exits(), 0) << BytecodeGame::InProcess::LastError();
}

// Object values in variables of an instance (one of them an element of an
// array), saved by game_save: the save keeps only their kind. Loaded, each
// reads as undefined, one line on the log says so, and the game goes on.
TEST(ObjectCollectionRun, ObjectValuesOfASavedGameLoadAsUndefined)
{
    ScratchFolder folder;
    BytecodeGame::SaveHome home(folder.Path());
    const auto object = [](const char* name, int value) {
        return Number(value) + Text(name) + " call.i @@NewObject@@ 2\n";
    };
    const std::string step =
        AtStep(1, Keep(object("a", 1), "self.held") + Keep(object("b", 2), "self.other") + object("c", 3) +
                      " push.i 0\n pop.v.v self.row[]\n" + Keep(Number(5), "self.count") + Text("objects.sav") +
                      " call.i game_save 1\n popz.v\n" + Keep(Number(6), "self.count") + Text("objects.sav") +
                      " call.i game_load 1\n popz.v\n") +
        AtStep(2, Churn("churn2") + ShowValue(" push.v self.held\n call.i @@typeof@@ 1\n") +
                      ShowValue(" push.v self.other\n call.i @@typeof@@ 1\n") +
                      ShowValue(" push.i 0\n push.v self.row[]\n call.i @@typeof@@ 1\n") +
                      ShowValue(" push.v self.count\n") +
                      TryCatch(ShowValue(Member(" push.v self.held\n", "a")), "caught", "read") + Show("goes on"));
    const auto run = BytecodeGame::PlayFrames(folder, SteppingGame("", step, 3));
    EXPECT_EQ(run.exitCode, 0) << run.log << run.err << run.out;
    const std::vector<std::string> lines = Lines(run.Printed());
    ASSERT_EQ(lines.size(), 6u) << run.Printed();
    EXPECT_EQ(lines[0], "undefined");
    EXPECT_EQ(lines[1], "undefined");
    EXPECT_EQ(lines[2], "undefined");
    EXPECT_EQ(lines[3], "5") << "the saved game was loaded";
    EXPECT_EQ(lines[4].rfind("caught TypeError", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5], "goes on");
    const std::string line = "WARNING: Game load: 3 saved object values have no object and read as undefined\n";
    ASSERT_NE(run.log.find(line), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find(line), run.log.rfind(line)) << "one line for the load";
}

} // namespace ObjectCollectionRunTests
