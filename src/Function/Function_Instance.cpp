/*
 * Carries out script and game requests to create, copy, change, destroy, count and find instances.
 * The F_ routines unpack script arguments and pass them to Command_ functions, which check the
 * object, the current room or the sprite where needed before acting. New instances come from the
 * room and then have their create event run by Created, so they are fully set up when the caller
 * gets them. Lookups walk the room's active list or an object's instance list and skip instances
 * that are not live. Events run inside these calls, so script code may re-enter any of them before
 * the first call returns.
 */
#include "Function/Function_Instance.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Motion/Motion_Instance.h"
#include "Object/Object_Instance.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_Main.h"
#include "Object/Object_StepQueues.h"
#include "Option/Option_Header.h"
#include "Room/Room_Main.h"
#include "Run/Run_Activation.h"
#include "Run/Run_Event.h"
#include "Variable/Variable_Global.h"
#include "Variable/Variable_Instance.h"
#include "Code/Code_BuiltinServices.h"

#include <cstdio>

namespace {

// Runs the create event of a new instance and notes that it ran.
CInstance* Created(CInstance* instance)
{
    // Passing null through lets callers hand over the room's answer without testing it.
    if (instance == nullptr) return nullptr;
    Event_Perform(instance, instance, EVENT_CREATE, 0);
    // Set only after the event returns, so code running inside the create event still finds it
    // unset.
    instance->m_createEventDone = 1;
    return instance;
}

// A false answer has already been reported, so callers just stop without changing anything.
bool ObjectExistsOrReport(int32_t object, const char* message)
{
    if (Object_Exists(object)) return true;
    Error_ReportRuntime(Command_ErrorWithNumber(message, object), false);
    return false;
}

// Prefixes for Command_ErrorWithNumber, which puts the object number straight after the final
// space.
constexpr const char* kNoObjectToCreate = "Creating instance for non-existing object: ";
constexpr const char* kNoObjectToChange = "Asking to change into non-existing object: ";

// The result of a creation or find routine: the id (or `none`), or in
// script-object mode the instance itself (null for none).
void InstanceResult(RValue& result, CInstance* instance, double none)
{
    // The mode decides the type of the result as well as its value, so `none` is ignored when
    // script objects are on.
    if (g_ScriptObjectsOn) {
        if (instance != nullptr) ValueMakeObjectPointer(result, instance);
        else result.kind = VALUE_NULL;
        return;
    }
    ValueMakeReal(result, instance != nullptr ? instance->id : none);
}

// The instance an id names when it exists and is live.
CInstance* LiveById(int32_t id)
{
    // The map can still hold an instance that is marked for deletion or deactivated, hence the
    // second test.
    CInstance* instance = InstanceMap::Find(id);
    return instance != nullptr && Command_InstanceIsLive(instance) ? instance : nullptr;
}

// The n-th live instance (from 0) of a walk; null when there are not that many.
template <class Walk>
CInstance* NthLive(Walk walk, int32_t n)
{
    // `walk` takes a visitor and goes on while it returns true. With A live, B marked and C live,
    // n = 1 gives C: A moves the counter to 0, B is passed over and C moves it to 1.
    CInstance* found = nullptr;
    // Starts at -1 so that the first live instance counts as 0. A negative n never matches and
    // gives null.
    int32_t counter = -1;
    walk([&](CInstance* instance) {
        if (!Command_InstanceIsLive(instance)) return true;
        if (++counter != n) return true;
        found = instance;
        return false;
    });
    return found;
}

// Visits the current room's active list until `visit` returns false; without a room nothing is
// visited.
template <class Visit>
void ForEachActive(Visit visit)
{
    if (g_currentRoom.room == nullptr) return;
    for (CInstance* i = g_currentRoom.room->m_active.head; i != nullptr;) {
        // Read before the visit, because `visit` may run events or change the instance, and the
        // walk must not depend on its link afterwards.
        CInstance* next = i->m_next;
        if (!visit(i)) return;
        i = next;
    }
}

// The same contract as ForEachActive over one object's m_instancesRecursive list. `object` must
// not be null.
template <class Visit>
void ForEachOfObject(ObjectRecord* object, Visit visit)
{
    for (auto* node = object->m_instancesRecursive.First(); node != nullptr;) {
        auto* next = node->next;
        if (!visit(node->value)) return;
        node = next;
    }
}

// The number range tells what a target is: from 0 up to INSTANCE_ID_BASE an object, from there on
// an instance id. An id names a single instance, so only n = 0 can find it. Negative targets other
// than TARGET_ALL give null.
CInstance* FindInstance(int32_t target, int32_t n)
{
    if (target == TARGET_ALL) return NthLive([](auto visit) { ForEachActive(visit); }, n);
    if (target >= 0 && target < INSTANCE_ID_BASE) {
        ObjectRecord* object = Object_Get(target);
        if (object == nullptr) return nullptr;
        return NthLive([object](auto visit) { ForEachOfObject(object, visit); }, n);
    }
    if (target >= INSTANCE_ID_BASE && n == 0) return LiveById(target);
    return nullptr;
}

} // namespace

bool Command_InstanceIsLive(const CInstance* instance)
{
    // The one test of liveness that the lookups and counts here share; callers check for null
    // before asking.
    return Instance_IsLive(instance);
}

const char* Command_ErrorWithNumber(const char* message, int32_t number)
{
    // The returned text lasts only until the next call, so use it or copy it before formatting
    // another. Longer messages are cut to 1023 characters.
    static char text[1024];
    std::snprintf(text, sizeof text, "%s%d", message, number);
    return text;
}

CInstance* Command_CreateInstance(int32_t object, float x, float y)
{
    // The object is checked first, so a missing object is reported even with no room loaded. A
    // missing room gives null without a message.
    if (!ObjectExistsOrReport(object, kNoObjectToCreate) || g_currentRoom.room == nullptr) return nullptr;
    return Created(g_currentRoom.room->AddInstance(x, y, object));
}

CInstance* Command_CreateInstanceMoving(int32_t object, float x, float y, float speed, float direction)
{
    if (!ObjectExistsOrReport(object, kNoObjectToCreate) || g_currentRoom.room == nullptr) return nullptr;
    CInstance* instance = g_currentRoom.room->AddInstance(x, y, object);
    if (instance != nullptr) {
        // Motion is set between adding the instance and running its create event, so the event can
        // read these values and its own changes to them last.
        InstanceMotion_SetSpeed(instance, speed);
        InstanceMotion_SetDirection(instance, direction);
    }
    return Created(instance);
}

CInstance* Command_CreateInstanceDepth(int32_t object, float x, float y, int32_t depth)
{
    if (!ObjectExistsOrReport(object, kNoObjectToCreate) || g_currentRoom.room == nullptr) return nullptr;
    // The room takes depth as a float; the rest of the path is that of Command_CreateInstance.
    return Created(g_currentRoom.room->AddInstanceAtDepth(x, y, static_cast<float>(depth), object));
}

namespace {

// Shared end of both layer routines. They have already checked the object and the room, which this
// function uses without testing.
CInstance* CreateOnLayer(int32_t object, float x, float y, void* layer)
{
    if (layer == nullptr) {
        g_runnerConsole->Output("Specified layer does not exist\n");
        return nullptr;
    }
    return Created(g_currentRoom.room->AddInstanceOnLayer(x, y, layer, object));
}

} // namespace

CInstance* Command_CreateInstanceLayer(int32_t object, float x, float y, int32_t layerId)
{
    if (!ObjectExistsOrReport(object, kNoObjectToCreate) || g_currentRoom.room == nullptr) return nullptr;
    // The layer lookup is an optional service. When it is not installed the layer stays null, and
    // the call ends with the same console line as an unknown id.
    void* layer = g_builtinServices.layerFindById ? g_builtinServices.layerFindById(g_currentRoom.room, layerId) : nullptr;
    return CreateOnLayer(object, x, y, layer);
}

CInstance* Command_CreateInstanceLayerName(int32_t object, float x, float y, const char* layerName)
{
    if (!ObjectExistsOrReport(object, kNoObjectToCreate) || g_currentRoom.room == nullptr) return nullptr;
    // A null name is treated as a layer that was not found and is not passed to the lookup.
    void* layer = g_builtinServices.layerFindByName && layerName != nullptr
                      ? g_builtinServices.layerFindByName(g_currentRoom.room, layerName)
                      : nullptr;
    return CreateOnLayer(object, x, y, layer);
}

// Takes the object last, unlike the Command_ functions, which take it first.
int32_t Instance_CreateId(float x, float y, int32_t object)
{
    CInstance* instance = Command_CreateInstance(object, x, y);
    return instance != nullptr ? instance->id : -1;
}

void Command_DestroyInstance(CInstance* instance)
{
    // Makes repeated calls harmless: the event runs and the counter rises once per instance.
    if (instance == nullptr || instance->m_destroyEventRaised) return;
    // Raised before the event, so a destroy event that destroys its own instance returns at the
    // test above instead of recursing without end.
    instance->m_destroyEventRaised = 1;
    Event_Perform(instance, instance, EVENT_DESTROY, 0);
    // Marked only after the event, so the deletion mark does not make the instance count as dead
    // while its own destroy event runs.
    instance->m_markedForDeletion = 1;
    ++g_DestroyedCount;
}

void Command_ChangeInstance(CInstance* instance, int32_t object, bool performEvents)
{
    if (instance == nullptr || !ObjectExistsOrReport(object, kNoObjectToChange)) return;
    // Changing into the same object does nothing at all, even when events were asked for.
    if (object == instance->object_index) return;
    // Runs before ChangeObject, while the instance still belongs to the old object; the create
    // event follows once the new one is set. An instance already being destroyed does not get a
    // second destroy event. The flag is not set here, so a later real destruction can still run
    // its event.
    if (performEvents && !instance->m_destroyEventRaised) Event_Perform(instance, instance, EVENT_DESTROY, 0);
    instance->ChangeObject(object);
    if (performEvents) Event_Perform(instance, instance, EVENT_CREATE, 0);
}

void Command_SetSprite(CInstance* instance, int32_t sprite)
{
    if (instance == nullptr) return;
    // A bad sprite number is reported and the instance keeps its present sprite.
    if (!Variable_SpriteIsValid(sprite)) {
        Error_ReportRuntime(Command_ErrorWithNumber("Setting instance to non-existing sprite: ", sprite), false);
        return;
    }
    instance->SetSpriteIndex(sprite);
}

void Command_PositionDestroy(float x, float y)
{
    ForEachActive([x, y](CInstance* i) {
        // The flag is tested first to spare the collision test for instances already being
        // destroyed. Returning true keeps the walk going, so every instance at the point is hit.
        if (!i->m_destroyEventRaised && i->CollisionPoint(x, y, true)) Command_DestroyInstance(i);
        return true;
    });
}

void Command_PositionChange(float x, float y, int32_t object, bool performEvents)
{
    // Checked once before the walk, so a missing object gives one error rather than one for each
    // instance at the point.
    if (!ObjectExistsOrReport(object, kNoObjectToChange)) return;
    ForEachActive([=](CInstance* i) {
        if (i->CollisionPoint(x, y, true)) Command_ChangeInstance(i, object, performEvents);
        return true;
    });
}

int32_t Command_InstanceCount(int32_t target)
{
    // Stays 0 for unknown objects and for negative targets other than TARGET_ALL, self and other
    // included.
    int32_t count = 0;
    if (target == TARGET_ALL) {
        ForEachActive([&](CInstance* i) {
            count += Command_InstanceIsLive(i);
            return true;
        });
    } else if (target >= INSTANCE_ID_BASE) {
        count = LiveById(target) != nullptr ? 1 : 0;
    } else if (ObjectRecord* object = target >= 0 ? Object_Get(target) : nullptr) {
        ForEachOfObject(object, [&](CInstance* i) {
            count += Command_InstanceIsLive(i);
            return true;
        });
        // Instances changed into the object in this phase are not in its lists yet.
        for (int32_t k = 0; k < g_ObjectChangeQueue.count; ++k) {
            // Liveness is tested here too, as a queued instance may have been destroyed since.
            // Only an exact object match is counted from the queue.
            auto* i = static_cast<CInstance*>(g_ObjectChangeQueue.items[k]);
            if (Command_InstanceIsLive(i) && i->object_index == target) ++count;
        }
    }
    return count;
}

// Takes self and other because those targets have meaning only relative to the caller. Ids and
// objects are told apart by INSTANCE_ID_BASE, as in FindInstance.
bool Instance_Exists(CInstance* self, CInstance* other, int32_t target)
{
    switch (target) {
    case TARGET_ALL: {
        bool found = false;
        ForEachActive([&](CInstance* i) {
            // Overwritten at each visit, but the walk stops at the first live instance, so the
            // last value is the answer.
            found = Command_InstanceIsLive(i);
            return !found;
        });
        return found;
    }
    case TARGET_SELF: return self != nullptr && Command_InstanceIsLive(self);
    case TARGET_OTHER: return other != nullptr && Command_InstanceIsLive(other);
    default: break;
    }
    if (target >= INSTANCE_ID_BASE) return LiveById(target) != nullptr;
    ObjectRecord* object = target >= 0 ? Object_Get(target) : nullptr;
    if (object == nullptr) return false;
    bool found = false;
    ForEachOfObject(object, [&](CInstance* i) {
        found = Command_InstanceIsLive(i);
        return !found;
    });
    // An object with no live instance in its list still exists when one of its instances is
    // waiting to be activated.
    return found || Activation_PendingOfObject(target);
}

// ---------------------------------------------------------------------------
// Built-in routines.

void F_InstanceCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Scripts pass x, y, object, while the command takes the object first.
    InstanceResult(result, Command_CreateInstance(GetArgInt32(args, 2), GetArgFloat(args, 0), GetArgFloat(args, 1)),
                   -1.0);
}

void F_InstanceCreateDepth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Script order is x, y, depth, object.
    InstanceResult(result,
                   Command_CreateInstanceDepth(GetArgInt32(args, 3), GetArgFloat(args, 0), GetArgFloat(args, 1),
                                               GetArgInt32(args, 2)),
                   -1.0);
}

void F_InstanceCreateLayer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float x = GetArgFloat(args, 0), y = GetArgFloat(args, 1);
    const int32_t object = GetArgInt32(args, 3);
    // The type of argument 2 picks the lookup: a string is a layer name, anything else is read as
    // a layer id.
    CInstance* created = ValueKind(args[2]) == VALUE_STRING
                             ? Command_CreateInstanceLayerName(object, x, y, GetArgString(args, 2))
                             : Command_CreateInstanceLayer(object, x, y, GetArgInt32(args, 2));
    InstanceResult(result, created, -1.0);
}

// A new instance of self's object with self's state but its own id.
void F_InstanceCopy(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    const bool performCreate = GetArgBool(args, 0);
    if (self == nullptr || g_currentRoom.room == nullptr) {
        InstanceResult(result, nullptr, -1.0);
        return;
    }
    // The copy is first added as an ordinary instance, which gives it a place in the room and an
    // id of its own.
    CInstance* copy = g_currentRoom.room->AddInstance(self->x, self->y, self->object_index);
    // Kept across CopyFrom and put back after it, so the copy does not end up sharing self's id.
    const int32_t id = copy->id;
    copy->CopyFrom(self, true);
    copy->id = id;
    // Queued after the state is copied, so the depth pass handles the copy; the unique add keeps
    // it from being queued twice.
    PointerList_AddUnique(g_DepthChangeQueue, copy);
    // Without this request the create event does not run, and the copy goes on from self's copied
    // state.
    if (performCreate) Created(copy);
    InstanceResult(result, copy, -1.0);
}

void F_InstanceChange(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // Acts on the calling instance only; argument 1 decides whether the destroy and create events
    // run.
    Command_ChangeInstance(self, GetArgInt32(args, 0), GetArgBool(args, 1));
}

void F_InstanceDestroy(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    Command_DestroyInstance(self);
}

void F_InstanceSprite(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    Command_SetSprite(self, GetArgInt32(args, 0));
}

void F_InstanceIdGet(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Hands the index to the variable module and returns its answer as a plain number, also in
    // script-object mode.
    ValueMakeReal(result, Variable_InstanceIdAt(GetArgInt32(args, 0)));
}

void F_InstanceFind(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Answers TARGET_NOONE when nothing is found, where the creation routines answer -1.
    InstanceResult(result, FindInstance(GetArgInt32(args, 0), GetArgInt32(args, 1)), TARGET_NOONE);
}

void F_InstanceExists(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    ValueMakeReal(result, Instance_Exists(self, other, GetArgInt32(args, 0)) ? 1.0 : 0.0);
}

void F_InstanceNumber(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    const int32_t target = GetArgInt32(args, 0);
    int32_t count;
    // Self and other are settled here because Command_InstanceCount does not receive them; each
    // counts as 1 when live and 0 otherwise.
    if (target == TARGET_SELF) count = self != nullptr && Command_InstanceIsLive(self);
    else if (target == TARGET_OTHER) count = other != nullptr && Command_InstanceIsLive(other);
    else count = Command_InstanceCount(target);
    ValueMakeReal(result, count);
}

void F_PositionDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Command_PositionDestroy(GetArgFloat(args, 0), GetArgFloat(args, 1));
}

void F_PositionChange(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Command_PositionChange(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgInt32(args, 2), GetArgBool(args, 3));
}

void F_InstanceDeactivateAll(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // Deactivated instances are no longer live, so the find and count routines skip them until
    // they are activated again.
    Command_DeactivateAll(self, GetArgBool(args, 0));
}

void F_InstanceDeactivateObject(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    // Self and other go along so that the target can be resolved relative to the caller.
    Command_DeactivateObject(self, other, GetArgInt32(args, 0));
}

void F_InstanceDeactivateRegion(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // Four numbers for the region, then two flags, forwarded in script order together with self.
    Command_DeactivateRegion(self, GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2),
                             GetArgFloat(args, 3), GetArgBool(args, 4), GetArgBool(args, 5));
}

void F_InstanceActivateAll(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_ActivateAll();
}

void F_InstanceActivateObject(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    Command_ActivateObject(self, other, GetArgInt32(args, 0));
}

void F_InstanceActivateRegion(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Takes the same four region numbers as the deactivating routine but only one flag, and does
    // not pass self.
    Command_ActivateRegion(GetArgFloat(args, 0), GetArgFloat(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                           GetArgBool(args, 4));
}
