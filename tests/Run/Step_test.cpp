/*
 * Tests how a frame leads events through the phases of a step: which instances get them, in what
 * order, and what a change made inside an event does to the phases after it. Objects declare
 * events as type, number and code; running one logs a Call, which LoopGame::Of filters by type and
 * number, and runs the action stored under its code. Actions are set before StartGame, since
 * create events run there. The log grows until a test clears it, so counts cover everything since
 * then. Animation and async events are driven by direct calls instead of frames.
 */
#include "Run/LoopFixture.h"

#include <algorithm>

namespace StepTests {

using DataFile::EventSpec;
using DataFile::RoomInstanceSpec;
using LoopGame::Call;

// A code tells logged calls apart and picks the action to run; it need not match the event it is
// tied to, as the room change test below logs a room start as CREATE.
enum Code : int32_t {
    CREATE = 0, BEGIN_STEP = 1, STEP = 2, END_STEP = 3, ALARM0 = 4, USER0 = 5,
    OUTSIDE = 6, BOUNDARY = 7, MOMENT_A = 8, MOMENT_B = 9, ANIMATION_END = 10, ASYNC = 11, DESTROY = 12,
};

constexpr int32_t FIRST_ID = 100001;

std::vector<int32_t> IdsOf(const std::vector<Call>& calls)
{
    std::vector<int32_t> ids;
    for (const Call& c : calls) ids.push_back(c.id);
    return ids;
}

class Step : public LoopFixture {};

// A (index 0, depth 10) has every step event, an alarm and a create event that
// sets the alarm to 3; B (index 1, depth -10, so first in the active list) has
// only a step event. The room lists B, A, A, B.
class StepOrder : public Step {
protected:
    void SetUp() override
    {
        Step::SetUp();
        // Only A has a create event, so B's instances get no alarm.
        LoopGame::actions[CREATE] = [](CInstance* self, CInstance*) { self->SetAlarm(0, 3); };
        StartGame({Object("obj_a", {{0, 0, CREATE}, {2, 0, ALARM0}, {3, 0, STEP}, {3, 1, BEGIN_STEP}, {3, 2, END_STEP}}, 10),
                   Object("obj_b", {{3, 0, STEP}}, -10)},
                  {RoomWith({{0, 0, 1, FIRST_ID}, {0, 0, 0, FIRST_ID + 1}, {0, 0, 0, FIRST_ID + 2},
                             {0, 0, 1, FIRST_ID + 3}})});
    }
};

TEST_F(StepOrder, PhasesRunInOrderAndGroupByObjectIndex)
{
    EXPECT_EQ(IdsOf(LoopGame::Of(0)), (std::vector<int32_t>{FIRST_ID + 1, FIRST_ID + 2})) << "create events in creation order";
    EXPECT_EQ(ActiveIds().front(), FIRST_ID) << "B sorts first by depth";
    LoopGame::calls.clear();
    Run_Frame();
    // A's instances get every step event before any B instance, whatever the depths.
    EXPECT_EQ(IdsOf(LoopGame::Of(3, 0)), (std::vector<int32_t>{FIRST_ID + 1, FIRST_ID + 2, FIRST_ID, FIRST_ID + 3}));
    std::vector<int32_t> codes;
    for (const Call& c : LoopGame::calls) codes.push_back(c.code);
    // A gives two begin steps and two end steps, and all four instances give a step. ALARM0 is
    // missing because the alarm only went from 3 to 2.
    EXPECT_EQ(codes, (std::vector<int32_t>{BEGIN_STEP, BEGIN_STEP, STEP, STEP, STEP, STEP, END_STEP, END_STEP}));
    EXPECT_EQ(g_RunGlobals.stepCount, 1);
}

TEST_F(StepOrder, AlarmSetToThreeInCreateFiresInTheThirdAlarmPhase)
{
    // The alarm goes from 3 to 2 to 1 and fires on reaching 0 in frame 3; the fourth frame shows
    // that it does not fire again.
    for (int frame = 1; frame <= 4; ++frame) {
        LoopGame::calls.clear();
        Run_Frame();
        const auto alarms = LoopGame::Of(2, 0);
        if (frame != 3) {
            EXPECT_TRUE(alarms.empty()) << "frame " << frame;
            continue;
        }
        ASSERT_EQ(IdsOf(alarms), (std::vector<int32_t>{FIRST_ID + 1, FIRST_ID + 2}));
        // Alarms run between the begin step and the step events.
        std::vector<int32_t> codes;
        for (const Call& c : LoopGame::calls) codes.push_back(c.code);
        // Places 0 and 1 hold the two begin steps and 2 and 3 the alarms, so the step events begin
        // at 4.
        EXPECT_EQ(codes[2], ALARM0);
        EXPECT_EQ(codes[4], STEP);
    }
    EXPECT_EQ(InstanceMap::Find(FIRST_ID + 1)->GetAlarm(0), -1) << "an alarm that fired goes to -1 and stays";
}

TEST_F(Step, InstanceMadeInAPassGetsThatPassOnlyFromTheNext)
{
    CInstance* made = nullptr;
    LoopGame::actions[STEP] = [&made](CInstance* self, CInstance*) {
        // The null check limits this to one new instance, since FIRST_ID gets its step event again
        // in the second frame.
        if (made == nullptr && self->id == FIRST_ID) made = g_currentRoom.room->AddInstance(5, 5, 0);
    };
    StartGame({Object("obj_a", {{3, 0, STEP}, {3, 2, END_STEP}})}, {RoomWith({{0, 0, 0, FIRST_ID}})});
    Run_Frame();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(IdsOf(LoopGame::Of(3, 0)), (std::vector<int32_t>{FIRST_ID})) << "no step event for the new instance yet";
    EXPECT_EQ(IdsOf(LoopGame::Of(3, 2)), (std::vector<int32_t>{FIRST_ID, made->id})) << "but the end step of the same step";
    LoopGame::calls.clear();
    Run_Frame();
    EXPECT_EQ(IdsOf(LoopGame::Of(3, 0)), (std::vector<int32_t>{FIRST_ID, made->id}));
}

TEST_F(Step, RoomChangeInBeginStepEndsTheStep)
{
    LoopGame::actions[BEGIN_STEP] = [](CInstance*, CInstance*) {
        if (g_currentRoom.index == 0) RoomRequestCode = 1;
    };
    StartGame({Object("obj_a", {{3, 1, BEGIN_STEP}, {2, 0, ALARM0}, {3, 0, STEP}, {3, 2, END_STEP}, {7, 4, CREATE}})},
              {RoomWith({{0, 0, 0, FIRST_ID}}, "room_first"), RoomWith({{0, 0, 0, FIRST_ID + 1}}, "room_second")},
              {0, 1});
    // An alarm at 1 fires in the next alarm phase, so its absence from the log shows that this
    // phase was not reached.
    InstanceMap::Find(FIRST_ID)->SetAlarm(0, 1);
    LoopGame::calls.clear();
    const int32_t steps = g_RunGlobals.stepCount;
    Run_Frame();
    std::vector<int32_t> codes;
    for (const Call& c : LoopGame::calls) codes.push_back(c.code);
    // The begin step, then only the new room's start event: no alarm, step or end step.
    EXPECT_EQ(codes, (std::vector<int32_t>{BEGIN_STEP, CREATE}));
    EXPECT_EQ(LoopGame::calls.back().id, FIRST_ID + 1);
    EXPECT_EQ(g_currentRoom.index, 1);
    EXPECT_EQ(g_RunGlobals.stepCount, steps) << "a step that ended early is not counted";
    EXPECT_EQ(RoomRequestCode, ROOM_REQUEST_NONE);
}

TEST_F(Step, ChildRunsItsParentsEventAsTheParent)
{
    DataFile::ObjectSpec child = Object("obj_child", {});
    child.parent = 0;
    StartGame({Object("obj_parent", {{3, 0, STEP}}), child}, {RoomWith({{0, 0, 1, FIRST_ID}})});
    Run_Frame();
    ASSERT_EQ(LoopGame::Of(3, 0).size(), 1u);
    // The fields are id, event object, type, number and code. The instance is of object 1, yet the
    // second field is 0.
    EXPECT_EQ(LoopGame::Of(3, 0)[0], (Call{FIRST_ID, 0, 3, 0, STEP})) << "event_object names the parent";
}

TEST_F(Step, OutsideRoomOnceAndBoundaryWhileCrossing)
{
    LoopGame::actions[CREATE] = [](CInstance* self, CInstance*) { self->hspeed = 10; };
    DataFile::RoomSpec room = RoomWith({{630, 100, 0, FIRST_ID}});
    room.width = 640;
    StartGame({Object("obj_a", {{0, 0, CREATE}, {7, 0, OUTSIDE}, {7, 1, BOUNDARY}})}, {room});
    std::vector<int> outside, boundary;
    for (int frame = 0; frame < 4; ++frame) {
        LoopGame::calls.clear();
        Run_Frame();
        outside.push_back(static_cast<int>(LoopGame::Of(7, 0).size()));
        boundary.push_back(static_cast<int>(LoopGame::Of(7, 1).size()));
    }
    // x after each step's motion: 640 (on the edge, inside), 650, 660, 670.
    EXPECT_EQ(outside, (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(boundary, (std::vector<int>{0, 1, 1, 1}));
    CInstance* i = InstanceMap::Find(FIRST_ID);
    // This frame moves the instance on to 110, inside the room, and the later one takes it from
    // 700 to 710, outside again.
    i->x = 100;
    LoopGame::calls.clear();
    Run_Frame();
    EXPECT_TRUE(LoopGame::Of(7, 0).empty());
    i->x = 700;
    LoopGame::calls.clear();
    Run_Frame();
    EXPECT_EQ(LoopGame::Of(7, 0).size(), 1u) << "back inside clears the mark, so leaving again fires again";
}

TEST_F(Step, AnimationWrapsOneFrameCountAndRaisesAnimationEnd)
{
    // Sprite 0 has four frames. The hook is global, so the test takes it out again at its end to
    // keep it from reaching other tests.
    g_instanceHooks.spriteFrameCount = [](int32_t sprite) { return sprite == 0 ? 4 : -1; };
    StartGame({Object("obj_a", {{7, 7, ANIMATION_END}})}, {RoomWith({{0, 0, 0, FIRST_ID}})});
    CInstance* i = InstanceMap::Find(FIRST_ID);
    i->SetSpriteIndex(0);
    std::vector<float> indices;
    for (int n = 0; n < 4; ++n) {
        Instance_AdvanceAnimation(i);
        indices.push_back(i->image_index);
    }
    // The fourth call reaches 4, the frame count, which is taken off again to give 0 and raises
    // the event once.
    EXPECT_EQ(indices, (std::vector<float>{1, 2, 3, 0}));
    EXPECT_EQ(LoopGame::Of(7, 7).size(), 1u);
    // Backwards it wraps the same way: 0 - 1 = -1, plus 4 gives 3, with a second animation end.
    i->image_speed = -1;
    Instance_AdvanceAnimation(i);
    EXPECT_EQ(i->image_index, 3);
    EXPECT_EQ(LoopGame::Of(7, 7).size(), 2u);
    // Without frames there is no animation to end.
    i->SetSpriteIndex(-1);
    i->image_speed = 1;
    Instance_AdvanceAnimation(i);
    Instance_AdvanceAnimation(i);
    EXPECT_EQ(LoopGame::Of(7, 7).size(), 2u);
    g_instanceHooks.spriteFrameCount = nullptr;
}

TEST_F(Step, TimelineMomentsRunWithTheTimelineContext)
{
    LoopGame::actions[CREATE] = [](CInstance* self, CInstance*) {
        self->timeline_index = 0;
        self->timeline_running = 1;
    };
    // This game needs a timeline besides its objects and room, so it is put together, loaded and
    // started by hand.
    DataFile::Writer w = Game();
    DataFile::Objt(w, {Object("obj_a", {{0, 0, CREATE}})});
    DataFile::Room(w, {RoomWith({{0, 0, 0, FIRST_ID}})});
    DataFile::Tmln(w, {{true, "tl_test", {{0, MOMENT_A}, {2, MOMENT_B}}}});
    w.Strg();
    ASSERT_TRUE(Load(w));
    Run_Start();
    // The position is 0, 1 and 2 in the three frames and ends at 3, so the moment at 0 runs in the
    // first frame and the one at 2 in the third.
    for (int frame = 0; frame < 3; ++frame) Run_Frame();
    const auto moments = LoopGame::Of(EVENT_TYPE_TIMELINE);
    ASSERT_EQ(moments.size(), 2u);
    EXPECT_EQ(moments[0], (Call{FIRST_ID, 0, EVENT_TYPE_TIMELINE, 0, MOMENT_A}));
    EXPECT_EQ(moments[1], (Call{FIRST_ID, 0, EVENT_TYPE_TIMELINE, 2, MOMENT_B}));
    EXPECT_EQ(InstanceMap::Find(FIRST_ID)->timeline_position, 3);
}

TEST_F(Step, AsyncEventsServeTheirNumbersEvenWhileARoomChangeIsPending)
{
    StartGame({Object("obj_a", {{7, 62, ASYNC}, {7, 65, ASYNC}, {7, 75, ASYNC}})}, {RoomWith({{0, 0, 0, FIRST_ID}})});
    for (int32_t number : {62, 65, 66, 68, 75}) Async_DispatchOther(number);
    // Three of the five numbers have an event, yet two calls are logged: 62 is served, and one of
    // 65 and 75 is not.
    EXPECT_EQ(LoopGame::Of(7).size(), 2u);
    // A request is now waiting, which would cut a step short. The direct dispatch goes through all
    // the same and brings the count for 62 to two.
    RoomRequestCode = 0;
    Async_DispatchOther(62);
    EXPECT_EQ(LoopGame::Of(7, 62).size(), 2u);
}

TEST_F(Step, DestroyedInstancesGetNoEventsAndLeaveBeforeDrawing)
{
    LoopGame::actions[BEGIN_STEP] = [](CInstance* self, CInstance*) {
        // The mark alone is enough to keep the step event away from the second instance. The same
        // frame also takes it out of the active list and the id map.
        if (self->id == FIRST_ID) InstanceMap::Find(FIRST_ID + 1)->m_markedForDeletion = 1;
    };
    StartGame({Object("obj_a", {{3, 1, BEGIN_STEP}, {3, 0, STEP}})},
              {RoomWith({{0, 0, 0, FIRST_ID}, {0, 0, 0, FIRST_ID + 1}})});
    Run_Frame();
    EXPECT_EQ(IdsOf(LoopGame::Of(3, 0)), (std::vector<int32_t>{FIRST_ID}));
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{FIRST_ID}));
    EXPECT_EQ(InstanceMap::Find(FIRST_ID + 1), nullptr);
}

TEST_F(Step, DepthChangesAreAppliedAfterThePhase)
{
    LoopGame::actions[STEP] = [](CInstance* self, CInstance*) {
        if (self->id != FIRST_ID) return;
        self->depth = 100;
        // The new depth reaches the active list by way of this queue, which the frame works off
        // once the phase is over.
        PointerList_AddUnique(g_DepthChangeQueue, self);
        EXPECT_EQ(g_currentRoom.room->m_active.head, self) << "the list is not re-sorted during the phase";
    };
    StartGame({Object("obj_a", {{3, 0, STEP}})}, {RoomWith({{0, 0, 0, FIRST_ID}, {0, 0, 0, FIRST_ID + 1}})});
    Run_Frame();
    // Higher depths come later in the list, so 100 puts FIRST_ID behind its neighbour.
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{FIRST_ID + 1, FIRST_ID}));
    EXPECT_EQ(g_DepthChangeQueue.count, 0);
}

} // namespace StepTests
