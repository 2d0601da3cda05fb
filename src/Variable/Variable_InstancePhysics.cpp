/*
 * Reads and writes the physics variables of an instance, converting between room units and the
 * units of its physics body. An access first resolves the instance, then the room's world and its
 * scale where needed, then a snapshot of the body; the getter converts from that snapshot and the
 * setter sends single values back through the seam hooks. Contact variables skip the body and ask
 * the world instead. One template instantiation per enumerator fills the getter and setter tables,
 * which the lookup functions at the end index by PhysicsVariable. Names, tables and range tests
 * all depend on the order of that enumeration.
 */
#include "Variable/Variable_InstancePhysics.h"

#include "Platform/Console.h"
#include "Object/Object_Instance.h"
#include "Option/Option_Header.h"
#include "Room/Room_Main.h"
#include "Run/Run_Frame.h"
#include "Variable/Variable_Instance.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <utility>

namespace {

using W = PhysicsVariable;

// Entry n is the name of enumerator n. The assertion below catches a missing or extra name but not
// two names in the wrong order.
const char* const kNames[] = {
    "phy_rotation", "phy_position_x", "phy_position_y", "phy_angular_velocity", "phy_linear_velocity_x",
    "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_angular_damping", "phy_linear_damping",
    "phy_bullet", "phy_fixed_rotation", "phy_active", "phy_mass", "phy_inertia", "phy_com_x", "phy_com_y",
    "phy_speed", "phy_dynamic", "phy_kinematic", "phy_sleeping", "phy_position_xprevious",
    "phy_position_yprevious", "phy_collision_points", "phy_collision_x", "phy_collision_y", "phy_col_normal_x",
    "phy_col_normal_y",
};
static_assert(std::size(kNames) == static_cast<std::size_t>(W::Count));

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// Which variables need the room's world (for its scale or its contacts), and
// which need no body.
bool NeedsWorld(W which)
{
    switch (which) {
    case W::PositionX: case W::PositionY: case W::LinearVelocityX: case W::LinearVelocityY: case W::SpeedX:
    case W::SpeedY: case W::ComX: case W::ComY: case W::Speed: case W::PositionXPrevious:
    case W::PositionYPrevious: case W::CollisionPoints: case W::CollisionX: case W::CollisionY: case W::NormalX:
    case W::NormalY:
        return true;
    default:
        return false;
    }
}

bool IsContact(W which)
{
    // A range test, so it holds only while the contact variables are the last in the enumeration.
    // A new body variable has to go before CollisionPoints.
    return which >= W::CollisionPoints;
}

bool IsReadOnly(W which)
{
    // Mass and everything after it get no setter, so a writable variable must be placed before
    // Mass.
    return which >= W::Mass;
}

double StepsPerSecond()
{
    if (g_NewBehaviour) return g_GameClock.GetFPS();
    // The 0 returned without a room does not end up as a divisor in Get: the speed variables need
    // the world, and Resolve has already failed when there is no room.
    return g_currentRoom.room != nullptr ? g_currentRoom.room->m_speed : 0.0;
}

void* RoomWorld()
{
    return g_currentRoom.room != nullptr ? g_currentRoom.room->m_physicsWorld : nullptr;
}

// The instance, its body (read) and the world that a variable needs; false
// when one of them is missing.
struct Access {
    CInstance* instance = nullptr;
    PhysicsBodyState body;
    void* world = nullptr;
    // Stays 1 for variables that do not need the world, so multiplying by it changes nothing.
    float scale = 1.0f;
};

// Without the physics module's seam there is no world to read and no body.
bool Resolve(KWObjectBase* self, W which, Access& a)
{
    const PhysicsSeamHooks& physics = g_physicsSeamHooks;
    a.instance = Variable_AsInstance(self);
    if (a.instance == nullptr) return false;
    // The scale is metres per room unit: at a scale of 0.1, a body at 20 metres is at room
    // position 200. A missing world fails the access before the body is looked at.
    if (NeedsWorld(which)) {
        a.world = RoomWorld();
        if (a.world == nullptr || physics.worldScale == nullptr) return false;
        a.scale = physics.worldScale(a.world);
    }
    // Contacts are looked up by world and instance, so these variables also work for an instance
    // without a body, and a.body keeps its initial state.
    if (IsContact(which)) return true;
    return a.instance->m_physicsBody != nullptr && physics.bodyRead != nullptr &&
           physics.bodyRead(a.instance->m_physicsBody, &a.body);
}

bool ReadContact(W which, const Access& a, int32_t arrayIndex, double* out)
{
    const PhysicsSeamHooks& physics = g_physicsSeamHooks;
    // The count succeeds even when its hook is missing and is then 0, while the coordinates below
    // fail when there is no such contact.
    if (which == W::CollisionPoints) {
        *out = physics.worldCollisionPointCount ? physics.worldCollisionPointCount(a.world, a.instance) : 0;
        return true;
    }
    // Only a negative subscript is corrected, to 0. One past the last contact is left to the
    // lookup, whose false result makes the read fail.
    const int32_t n = arrayIndex >= 0 ? arrayIndex : 0;
    float x = 0, y = 0;
    const bool normal = which == W::NormalX || which == W::NormalY;
    // Points and normals have lookups of the same shape, so one call serves four variables; the
    // variable then selects the x or the y half.
    const auto lookup = normal ? physics.worldCollisionNormal : physics.worldCollisionPoint;
    const bool found = lookup != nullptr && lookup(a.world, a.instance, n, &x, &y);
    if (!found) return false;
    *out = (which == W::CollisionX || which == W::NormalX) ? x : y;
    return true;
}

template <W which>
bool Get(KWObjectBase* self, int32_t arrayIndex, RValue* out)
{
    Access a;
    if (!Resolve(self, which, a)) return false;
    double value;
    if (IsContact(which)) {
        // A contact that is not found returns here, before out is written.
        if (!ReadContact(which, a, arrayIndex, &value)) return false;
    } else {
        value = PhysicsVariable_Read(which, a.body, a.scale, StepsPerSecond());
    }
    ValueSetReal(*out, value);
    return true;
}

// A value that is not a number, is infinite or lies past single precision
// (or becomes so once converted to the body's units) is refused with a line
// on the runner's log: one such value would spread to every body it touches.
bool InFloatRange(double value)
{
    // The limit is that of a float, because the body's setters take floats. A value of 1e39 is
    // finite as a double but lies past FLT_MAX, about 3.4e38, and is refused.
    return std::isfinite(value) && std::fabs(value) <= FLT_MAX;
}

bool Refused(W which, double value, double converted)
{
    // Both forms are tested because conversion can push a usable value out of range. A phy_speed_x
    // of 1e38 at scale 0.1 and 60 steps a second becomes 6e38 and is refused.
    const bool usable = InFloatRange(value) && InFloatRange(converted);
    if (!usable)
        g_runnerConsole->Output("%s: %g is not a finite number in single precision; the body keeps its value\n",
                                kNames[static_cast<std::size_t>(which)], value);
    return !usable;
}

// A write to the body through the seam; nothing when the entry is missing.
template <class... Parameters, class... Arguments>
void Write(void (*entry)(void*, Parameters...), void* body, Arguments... arguments)
{
    // The parameter types come from the entry and the argument types from the call, deduced
    // separately, so ordinary conversions apply to the arguments.
    if (entry != nullptr) entry(body, arguments...);
}

template <W which>
bool Set(KWObjectBase* self, int32_t, RValue* value)
{
    const PhysicsSeamHooks& physics = g_physicsSeamHooks;
    Access a;
    if (!Resolve(self, which, a)) return false;
    void* body = a.instance->m_physicsBody;
    const double v = ValueToReal(*value);
    // Switches are handled before the range check because any number gives a clear answer: 0.5 is
    // off, 0.6 is on, and a value that is not a number is off.
    if (which == W::Bullet || which == W::FixedRotation || which == W::Active) {
        const bool on = v > 0.5;
        if (which == W::Bullet) Write(physics.bodySetBullet, body, on);
        else if (which == W::FixedRotation) Write(physics.bodySetFixedRotation, body, on);
        else Write(physics.bodySetActive, body, on);
        return true;
    }
    // The value in the body's units: metres, metres a second, or as given.
    double inBodyUnits = v;
    if (which == W::PositionX || which == W::PositionY || which == W::LinearVelocityX || which == W::LinearVelocityY)
        inBodyUnits = v * a.scale;
    else if (which == W::SpeedX || which == W::SpeedY)
        inBodyUnits = v * a.scale * StepsPerSecond();
    // A refused value still returns true: the write counts as handled and the log line is the only
    // sign of it.
    if (Refused(which, v, inBodyUnits)) return true;
    const float f = static_cast<float>(v);
    // A speed is room units per step, so it also needs the step rate: 5 at scale 0.1 and 60 steps
    // a second is 30 metres a second. A position of 200 at the same scale is 20 metres.
    const float converted = which == W::SpeedX || which == W::SpeedY ? static_cast<float>(inBodyUnits) : f * a.scale;
    const PhysicsBodyState& b = a.body;
    // The position and velocity entries take both axes at once. The axis not being written is
    // filled from the snapshot that Resolve has just read, which keeps it unchanged.
    switch (which) {
    case W::Rotation: Write(physics.bodySetRotation, body, f); break;
    case W::PositionX: Write(physics.bodySetPosition, body, converted, b.y); break;
    case W::PositionY: Write(physics.bodySetPosition, body, b.x, converted); break;
    case W::AngularVelocity: Write(physics.bodySetAngularVelocity, body, f); break;
    case W::LinearVelocityX:
    case W::SpeedX: Write(physics.bodySetLinearVelocity, body, converted, b.linearVelocityY); break;
    case W::LinearVelocityY:
    case W::SpeedY: Write(physics.bodySetLinearVelocity, body, b.linearVelocityX, converted); break;
    case W::AngularDamping: Write(physics.bodySetAngularDamping, body, f); break;
    case W::LinearDamping: Write(physics.bodySetLinearDamping, body, f); break;
    // Set is instantiated for the read-only variables too, because MakeSetters names it for each
    // index. They reach this line only if called directly.
    default: return false;
    }
    return true;
}

template <std::size_t... I>
constexpr auto MakeGetters(std::index_sequence<I...>)
{
    // Expands to one Get per index, so element n serves enumerator n. This turns a variable known
    // only at run time into a function compiled for it.
    return std::array<TGetVarRoutine, sizeof...(I)>{Get<static_cast<W>(I)>...};
}

template <std::size_t... I>
constexpr auto MakeSetters(std::index_sequence<I...>)
{
    return std::array<TSetVarRoutine, sizeof...(I)>{
        (IsReadOnly(static_cast<W>(I)) ? nullptr : Set<static_cast<W>(I)>)...};
}

constexpr auto kIndices = std::make_index_sequence<static_cast<std::size_t>(W::Count)>();
// Both tables are built from the same index sequence, so a variable has the same position in each.
const auto kGetters = MakeGetters(kIndices);
const auto kSetters = MakeSetters(kIndices);

} // namespace

double PhysicsVariable_Read(PhysicsVariable which, const PhysicsBodyState& b, float scale, double stepsPerSecond)
{
    const double s = scale;
    switch (which) {
    case W::Rotation: return b.angle * kDegreesPerRadian;
    case W::PositionX: return b.x / s;
    case W::PositionY: return b.y / s;
    case W::AngularVelocity: return b.angularVelocity * kDegreesPerRadian;
    case W::LinearVelocityX: return b.linearVelocityX / s;
    case W::LinearVelocityY: return b.linearVelocityY / s;
    case W::SpeedX: return b.linearVelocityX / s / stepsPerSecond;
    case W::SpeedY: return b.linearVelocityY / s / stepsPerSecond;
    case W::AngularDamping: return b.angularDamping;
    case W::LinearDamping: return b.linearDamping;
    case W::Bullet: return b.bullet ? 1.0 : 0.0;
    case W::FixedRotation: return b.fixedRotation ? 1.0 : 0.0;
    case W::Active: return b.active ? 1.0 : 0.0;
    case W::Mass: return b.mass;
    case W::Inertia:
        // Adds the mass times the squared distance of the centre of mass from the body's local
        // origin. A mass of 2 with its centre at (0.5, 0) adds 0.5.
        return b.inertia + b.mass * (b.localCentreX * b.localCentreX + b.localCentreY * b.localCentreY);
    case W::ComX: return b.worldCentreX / s;
    case W::ComY: return b.worldCentreY / s;
    case W::Speed: {
        // Each component is rounded to single precision before squaring, while the sum and the
        // root are taken in double. Components of 3 and 4 give 5.
        const float sx = static_cast<float>(b.linearVelocityX / s / stepsPerSecond);
        const float sy = static_cast<float>(b.linearVelocityY / s / stepsPerSecond);
        return std::sqrt(static_cast<double>(sx) * sx + static_cast<double>(sy) * sy);
    }
    case W::Dynamic: return b.type == PHYSICS_BODY_DYNAMIC ? 1.0 : 0.0;
    case W::Kinematic: return b.type == PHYSICS_BODY_KINEMATIC ? 1.0 : 0.0;
    case W::Sleeping: return b.awake ? 0.0 : 1.0;
    case W::PositionXPrevious: return b.previousX / s;
    case W::PositionYPrevious: return b.previousY / s;
    // Contact variables end here with 0, since a body snapshot holds no contacts; Get sends them
    // to ReadContact instead.
    default: return 0.0;
    }
}

const char* PhysicsVariable_Name(PhysicsVariable which)
{
    // There is no range check here, unlike in the two lookups below, so the argument must be less
    // than Count.
    return kNames[static_cast<std::size_t>(which)];
}

TGetVarRoutine PhysicsVariable_Getter(PhysicsVariable which)
{
    const auto i = static_cast<std::size_t>(which);
    return i < kGetters.size() ? kGetters[i] : nullptr;
}

TSetVarRoutine PhysicsVariable_Setter(PhysicsVariable which)
{
    const auto i = static_cast<std::size_t>(which);
    // Null has two meanings: the variable is read-only, or the value lies outside the enumeration.
    return i < kSetters.size() ? kSetters[i] : nullptr;
}
