// The particle built-ins (particles, regions, groups, export into buffers and
// the system's parameters, pixels turned into metres) and the physics
// drawing built-ins. A routine without a world reports its own name with
// "() The current room does not have a physics world representation".
#include "Function/Function_PhysicsRoutines.h"

#include "Buffer/Buffer_Manager.h"
#include "Function/Function_Data_Structures.h"
#include "Physics/Physics_Body.h"
#include "Physics/Physics_World.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsPool.h"

#include <string>
#include <vector>

namespace {

// Callers pass the bare script name, because the parentheses are added here. When null comes back
// the error has already been reported, so a caller only has to leave and must not report again.
PhysicsWorld* ParticleWorld(const char* routine)
{
    PhysicsWorld* world = PhysicsBuiltin_World();
    if (world == nullptr) PhysicsBuiltin_Report((std::string(routine) + "() " + PHYSICS_NO_WORLD).c_str());
    return world;
}

// Goes through the signed reader and then converts modulo 2^32, which keeps the bit pattern: a
// script's -1 arrives as 4294967295, with all 32 bits set.
uint32_t ArgUInt32(RValue* args, int i)
{
    return uint32_t(GetArgInt32(args, i));
}

// Writes particles first to last − 1 into the buffer named by argument
// `bufferArg`; the result stays -1.
void WriteData(RValue& result, PhysicsWorld* world, RValue* args, int bufferArg, int32_t first, int32_t last)
{
    // Set before the buffer lookup, so a bad index leaves the same -1 as a finished write. A
    // script can tell the two apart only by the reported error.
    ValueSetReal(result, -1);
    IBuffer* buffer = Buffer_ByIndex(GetArgInt32(args, bufferArg));
    if (buffer == nullptr) {
        PhysicsBuiltin_Report("Illegal Buffer Index");
        return;
    }
    // The argument right after the buffer is handed on as an unsigned value, so each routine that
    // uses this helper must lay out its arguments in that order. The range is half-open: first 4
    // and last 5 cover particle 4 alone.
    world->WriteParticleData(buffer, ArgUInt32(args, bufferArg + 1), first, last);
}

// A query of the group named by argument 0: -1 without a world, 0 without
// the group.
template <class Query>
void GroupQuery(RValue& result, const char* routine, RValue* args, Query query)
{
    // Starts at -1 so that the return without a world keeps it; past that point the value is
    // overwritten in both cases. A script therefore sees 0 for a missing group as well as for a
    // true value of zero.
    ValueSetReal(result, -1);
    PhysicsWorld* world = ParticleWorld(routine);
    if (world == nullptr) return;
    const ParticleGroup* group = world->GroupAt(GetArgInt32(args, 0));
    // The query runs only once the group is known to exist, which is why it can take references.
    // Its answer is widened to double, which holds a 32-bit count or flag word exactly.
    ValueSetReal(result, group != nullptr ? double(query(*world, *group)) : 0.0);
}

// A query of the system's parameters: -1 without a world.
template <class Query>
void SystemQuery(RValue& result, const char* routine, Query query)
{
    ValueSetReal(result, -1);
    // The cast to double lets one template serve lambdas that return different number types.
    if (PhysicsWorld* world = ParticleWorld(routine)) ValueSetReal(result, double(query(*world)));
}

} // namespace

// --- Drawing ---------------------------------------------------------------

LW_PHYSICS_ROUTINE(F_PhysicsWorldDrawDebug)
{
    // The message here is the plain text without a routine name, because the world does not come
    // through ParticleWorld, which adds the name.
    if (PhysicsWorld* world = PhysicsBuiltin_World()) world->DrawDebug(ArgUInt32(args, 0));
    else PhysicsBuiltin_Report(PHYSICS_NO_WORLD);
}

LW_PHYSICS_ROUTINE(F_PhysicsDrawDebug)
{
    PhysicsWorld* world = PhysicsBuiltin_World();
    if (world == nullptr) {
        PhysicsBuiltin_Report(PHYSICS_NO_WORLD);
        return;
    }
    // An instance without a body draws nothing and reports nothing. The world is needed for its
    // scale: m_scale turns pixels into metres, so its inverse turns metres into pixels. With a
    // scale of 0.1 the factor is 10 pixels per metre.
    if (const PhysicsBody* body = PhysicsBuiltin_Body(PhysicsBuiltin_Caller(self))) body->DrawDebug(1.0f / world->m_scale);
}

// The four arguments pass through as they are; the extended form below also has an angle to
// convert.
LW_PHYSICS_ROUTINE(F_PhysicsParticleDraw)
{
    if (PhysicsWorld* world = ParticleWorld("physics_particle_draw"))
        world->DrawParticles(ArgUInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleDrawExt)
{
    // Argument 6 is an angle in degrees for the script and in radians for the world: 90 *
    // 3.1415927 / 180 gives about 1.5708. The other arguments are passed on without a change of
    // unit.
    if (PhysicsWorld* world = ParticleWorld("physics_particle_draw_ext"))
        world->DrawParticlesExt(ArgUInt32(args, 0), GetArgInt32(args, 1), GetArgInt32(args, 2), GetArgInt32(args, 3),
                                GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6) * PHYSICS_PI / 180.0f,
                                ArgUInt32(args, 7), GetArgFloat(args, 8));
}

// --- Particles ---------------------------------------------------------------

LW_PHYSICS_ROUTINE(F_PhysicsParticleCreate)
{
    // Written first, so the return without a world leaves -1; otherwise the value that
    // CreateParticle returns replaces it.
    ValueSetReal(result, -1);
    PhysicsWorld* world = ParticleWorld("physics_particle_create");
    if (world == nullptr) return;
    const float s = world->m_scale;
    // Arguments 1 to 4 are measured in pixels and all take the same factor: with a scale of 0.1,
    // an argument 1 of 320 reaches the world as 32. The remaining arguments are passed unscaled.
    ValueSetReal(result, world->CreateParticle(ArgUInt32(args, 0), GetArgFloat(args, 1) * s, GetArgFloat(args, 2) * s,
                                               GetArgFloat(args, 3) * s, GetArgFloat(args, 4) * s,
                                               ArgUInt32(args, 5), GetArgFloat(args, 6), GetArgInt32(args, 7)));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleDelete)
{
    if (PhysicsWorld* world = ParticleWorld("physics_particle_delete")) world->DeleteParticle(GetArgInt32(args, 0));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleDeleteRegionCircle)
{
    PhysicsWorld* world = ParticleWorld("physics_particle_delete_region_circle");
    if (world == nullptr) return;
    const float s = world->m_scale;
    // Centre and radius are all lengths, so one factor serves the three. With a scale of 0.1, a
    // circle at 100, 50 with radius 20 becomes one at 10, 5 with radius 2.
    world->DeleteParticlesInCircle(GetArgFloat(args, 0) * s, GetArgFloat(args, 1) * s, GetArgFloat(args, 2) * s);
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleDeleteRegionBox)
{
    PhysicsWorld* world = ParticleWorld("physics_particle_delete_region_box");
    if (world == nullptr) return;
    const float s = world->m_scale;
    // Each of the four numbers needs the factor; leaving one out would mix pixels with metres in
    // the same box.
    world->DeleteParticlesInBox(GetArgFloat(args, 0) * s, GetArgFloat(args, 1) * s, GetArgFloat(args, 2) * s,
                                GetArgFloat(args, 3) * s);
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleDeleteRegionPoly)
{
    PhysicsWorld* world = ParticleWorld("physics_particle_delete_region_poly");
    if (world == nullptr) return;
    // The list is looked up before anything is deleted, so a bad index is reported and the
    // particles stay as they were.
    const CDS_List* list = g_DsListPool.Get(GetArgInt32(args, 0));
    if (list == nullptr) {
        Ds_ReportBadIndex();
        return;
    }
    std::vector<b2Vec2> points;
    // The list holds x and y in turn. Testing i + 1 keeps the second read inside the list and
    // drops a lone last value: seven items give points from items 0 and 1, 2 and 3, 4 and 5, while
    // item 6 is ignored.
    for (int32_t i = 0; i + 1 < list->Size(); i += 2)
        points.emplace_back(float(ValueToReal(*list->GetItem(i))) * world->m_scale,
                            float(ValueToReal(*list->GetItem(i + 1))) * world->m_scale);
    // A list with no item, or with just one, yields no point, and the world is then not asked to
    // delete anything.
    if (!points.empty()) world->DeleteParticlesInPolygon(points);
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleSetFlags)
{
    if (PhysicsWorld* world = ParticleWorld("physics_particle_set_flags"))
        world->SetParticleFlags(GetArgInt32(args, 0), ArgUInt32(args, 1));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleSetCategoryFlags)
{
    if (PhysicsWorld* world = ParticleWorld("physics_particle_set_category_flags"))
        world->SetCategoryFlags(GetArgInt32(args, 0), ArgUInt32(args, 1));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleCount)
{
    // Counts the particles of the whole system; the size of a single group comes from
    // physics_particle_group_count.
    SystemQuery(result, "physics_particle_count", [](const PhysicsWorld& w) { return w.Particles().Count(); });
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGetData)
{
    // The range from 0 to Count() takes in the whole system. Without particles it is empty, but
    // the buffer is still looked up and a bad index reported. The else branch supplies the -1 that
    // WriteData sets otherwise.
    if (PhysicsWorld* world = ParticleWorld("physics_particle_get_data"))
        WriteData(result, world, args, 0, 0, world->Particles().Count());
    else ValueSetReal(result, -1);
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGetDataParticle)
{
    // The particle comes first here, so the buffer moves to argument 1 and the value after it to
    // argument 2. Index 7 gives the range 7 to 8, which is one particle.
    const int32_t index = GetArgInt32(args, 0);
    if (PhysicsWorld* world = ParticleWorld("physics_particle_get_data_particle"))
        WriteData(result, world, args, 1, index, index + 1);
    else ValueSetReal(result, -1);
}

// --- Groups ------------------------------------------------------------------

LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupBegin)
{
    // Opens a group; its shape comes from separate calls and physics_particle_group_end closes it.
    // Unlike in physics_particle_create, no value is scaled here, so a conversion added at this
    // point would have to fit what BeginParticleGroup does with the numbers.
    if (PhysicsWorld* world = ParticleWorld("physics_particle_group_begin"))
        world->BeginParticleGroup(ArgUInt32(args, 0), ArgUInt32(args, 1), GetArgFloat(args, 2), GetArgFloat(args, 3),
                                  GetArgFloat(args, 4), GetArgFloat(args, 5), GetArgFloat(args, 6),
                                  GetArgFloat(args, 7), ArgUInt32(args, 8), GetArgFloat(args, 9),
                                  GetArgFloat(args, 10), GetArgInt32(args, 11));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupCircle)
{
    // The radius is handed on as the script gave it, without m_scale, just like the values of
    // physics_particle_group_begin.
    if (PhysicsWorld* world = ParticleWorld("physics_particle_group_circle"))
        world->SetParticleGroupCircle(GetArgFloat(args, 0));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupBox)
{
    if (PhysicsWorld* world = ParticleWorld("physics_particle_group_box"))
        world->SetParticleGroupBox(GetArgFloat(args, 0), GetArgFloat(args, 1));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupPolygon)
{
    // The call carries no coordinates; the points arrive one at a time through
    // physics_particle_group_add_point.
    if (PhysicsWorld* world = ParticleWorld("physics_particle_group_polygon")) world->SetParticleGroupPolygon();
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupAddPoint)
{
    if (PhysicsWorld* world = ParticleWorld("physics_particle_group_add_point"))
        world->AddParticleGroupPoint(GetArgFloat(args, 0), GetArgFloat(args, 1));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupEnd)
{
    // Without a world the script keeps this -1; otherwise it gets what EndParticleGroup returns.
    ValueSetReal(result, -1);
    if (PhysicsWorld* world = ParticleWorld("physics_particle_group_end")) ValueSetReal(result, world->EndParticleGroup());
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupJoin)
{
    if (PhysicsWorld* world = ParticleWorld("physics_particle_group_join"))
        world->JoinParticleGroups(GetArgInt32(args, 0), GetArgInt32(args, 1));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupDelete)
{
    if (PhysicsWorld* world = ParticleWorld("physics_particle_group_delete"))
        world->DeleteParticleGroup(GetArgInt32(args, 0));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupCount)
{
    // Argument 0 names one group, and the answer is the number of particles in it, not the number
    // of groups.
    GroupQuery(result, "physics_particle_group_count", args,
               [](const PhysicsWorld&, const ParticleGroup& g) { return g.Count(); });
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGroupGetData)
{
    ValueSetReal(result, -1);
    PhysicsWorld* world = ParticleWorld("physics_particle_group_get_data");
    if (world == nullptr) return;
    const ParticleGroup* group = world->GroupAt(GetArgInt32(args, 0));
    // A missing group leaves -1 here, while the queries that go through GroupQuery answer 0 for
    // it.
    if (group == nullptr) return;
    // A group's particles lie next to one another in the system, so the first index and the count
    // describe them fully: First() 12 with Count() 5 writes particles 12 to 16.
    WriteData(result, world, args, 1, group->First(), group->First() + group->Count());
}

// The group's statistics and place in script units: pixels and degrees.
#define LW_GROUP_QUERY(function, routine, expression)                                                          \
    LW_PHYSICS_ROUTINE(function)                                                                                \
    {                                                                                                           \
        GroupQuery(result, routine, args, [](const PhysicsWorld& w, const ParticleGroup& g) -> double {         \
            (void)w;                                                                                            \
            return expression;                                                                                  \
        });                                                                                                     \
    }

// Each expression may use the names w and g from the macro's lambda, which captures nothing else.
// Lengths and speeds are divided by m_scale, the reverse of the factor used on input, so 32 metres
// at a scale of 0.1 read as 320 pixels. Mass and inertia go out unconverted.
LW_GROUP_QUERY(F_PhysicsParticleGroupGetMass, "physics_particle_group_get_mass", g.Mass())
LW_GROUP_QUERY(F_PhysicsParticleGroupGetInertia, "physics_particle_group_get_inertia", g.Inertia())
LW_GROUP_QUERY(F_PhysicsParticleGroupGetCentreX, "physics_particle_group_get_centre_x", g.Centre().x / w.m_scale)
LW_GROUP_QUERY(F_PhysicsParticleGroupGetCentreY, "physics_particle_group_get_centre_y", g.Centre().y / w.m_scale)
LW_GROUP_QUERY(F_PhysicsParticleGroupGetVelX, "physics_particle_group_get_vel_x", g.LinearVelocity().x / w.m_scale)
LW_GROUP_QUERY(F_PhysicsParticleGroupGetVelY, "physics_particle_group_get_vel_y", g.LinearVelocity().y / w.m_scale)
LW_GROUP_QUERY(F_PhysicsParticleGroupGetAngVel, "physics_particle_group_get_ang_vel",
               g.AngularVelocity() * 180.0f / PHYSICS_PI)
LW_GROUP_QUERY(F_PhysicsParticleGroupGetX, "physics_particle_group_get_x", g.Transform().p.x / w.m_scale)
LW_GROUP_QUERY(F_PhysicsParticleGroupGetY, "physics_particle_group_get_y", g.Transform().p.y / w.m_scale)
LW_GROUP_QUERY(F_PhysicsParticleGroupGetAngle, "physics_particle_group_get_angle",
               g.Transform().q.GetAngle() * 180.0f / PHYSICS_PI)
LW_GROUP_QUERY(F_PhysicsParticleGetGroupFlags, "physics_particle_get_group_flags", g.GroupFlags())

LW_PHYSICS_ROUTINE(F_PhysicsParticleSetGroupFlags)
{
    PhysicsWorld* world = ParticleWorld("physics_particle_set_group_flags");
    if (world == nullptr) return;
    // An unknown group is passed over without a report, and the result is not written in either
    // case.
    if (ParticleGroup* group = world->GroupAt(GetArgInt32(args, 0))) group->SetGroupFlags(ArgUInt32(args, 1));
}

// --- System parameters -------------------------------------------------------

LW_PHYSICS_ROUTINE(F_PhysicsParticleGetMaxCount)
{
    SystemQuery(result, "physics_particle_get_max_count", [](const PhysicsWorld& w) { return w.Particles().MaxCount(); });
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGetRadius)
{
    // The system keeps the radius in metres, so the division undoes the factor applied by
    // physics_particle_set_radius.
    SystemQuery(result, "physics_particle_get_radius",
                [](const PhysicsWorld& w) { return w.Particles().Radius() / w.m_scale; });
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGetDensity)
{
    SystemQuery(result, "physics_particle_get_density", [](const PhysicsWorld& w) { return w.Particles().Density(); });
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGetDamping)
{
    SystemQuery(result, "physics_particle_get_damping", [](const PhysicsWorld& w) { return w.Particles().Damping(); });
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleGetGravityScale)
{
    SystemQuery(result, "physics_particle_get_gravity_scale",
                [](const PhysicsWorld& w) { return w.Particles().GravityScale(); });
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleSetMaxCount)
{
    if (PhysicsWorld* world = ParticleWorld("physics_particle_set_max_count"))
        world->Particles().SetMaxCount(GetArgInt32(args, 0));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleSetRadius)
{
    // With a scale of 0.1, a radius of 8 pixels is handed over as 0.8 metres.
    if (PhysicsWorld* world = ParticleWorld("physics_particle_set_radius"))
        world->Particles().SetRadius(GetArgFloat(args, 0) * world->m_scale);
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleSetDensity)
{
    // No scale is applied, here or in the getter, so the density goes with the world's metres and
    // not with pixels.
    if (PhysicsWorld* world = ParticleWorld("physics_particle_set_density"))
        world->Particles().SetDensity(GetArgFloat(args, 0));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleSetDamping)
{
    if (PhysicsWorld* world = ParticleWorld("physics_particle_set_damping"))
        world->Particles().SetDamping(GetArgFloat(args, 0));
}

LW_PHYSICS_ROUTINE(F_PhysicsParticleSetGravityScale)
{
    if (PhysicsWorld* world = ParticleWorld("physics_particle_set_gravity_scale"))
        world->Particles().SetGravityScale(GetArgFloat(args, 0));
}
