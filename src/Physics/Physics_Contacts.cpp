/*
 * Collects the contacts Box2D reports during a step and packs 32-bit collision bits into fixtures.
 * The listener forwards sensor contacts when they begin and the others after solving, and Push
 * merges those of one fixture pair into a single entry. A hash table of entry numbers finds the
 * pair; Pop leaves old numbers in it, so a number above m_count means an empty slot. The filter
 * functions write and read a fixture's user data, which ShouldCollide consults whenever a shared
 * group does not settle the matter.
 */
#include "Physics/Physics_Contacts.h"

#include "Platform/Console.h"
#include "Platform/Hash.h"
#include "Physics/Physics_World.h"

#include <algorithm>

static_assert(sizeof(uintptr_t) >= 8, "a fixture's user data holds both 32-bit collision words");

namespace {

constexpr int32_t kContactGrowth = 10;

} // namespace

void PhysicsContactStack::AddManifold(PhysicsContact& entry, const b2Manifold& manifold,
                                      const PhysicsWorldManifold& world)
{
    if (entry.manifoldCount >= PHYSICS_CONTACT_MANIFOLDS) {
        g_runnerConsole->Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    // Seven slots are reserved at once, so a pair's later manifolds lie side by side. With 14
    // slots in use, more becomes 14 and manifolds 2 to 8 go to slots 14 to 20. An index is kept,
    // not a pointer, because resizing can move the store.
    if (entry.more < 0) {
        entry.more = int32_t(m_more.size());
        m_more.resize(m_more.size() + PHYSICS_CONTACT_MANIFOLDS - 1);
    }
    m_more[size_t(entry.more + entry.manifoldCount - 1)] = {manifold, world};
    ++entry.manifoldCount;
}

const PhysicsContactManifold& PhysicsContactStack::Manifold(const PhysicsContact& entry, int32_t i) const
{
    return i == 0 ? entry.first : m_more[size_t(entry.more + i - 1)];
}

int32_t PhysicsContactStack::PointCount(const PhysicsContact& entry) const
{
    int32_t points = 0;
    for (int32_t i = 0; i < entry.manifoldCount; ++i) points += Manifold(entry, i).manifold.pointCount;
    return points;
}

PhysicsContactStack::PhysicsContactStack()
    : m_entries(std::make_unique<PhysicsContact[]>(size_t(kContactGrowth))), m_stored(kContactGrowth),
      m_capacity(kContactGrowth)
{
    RebuildIndex();
}

// Ordering the two addresses first gives (a, b) and (b, a) the same hash.
size_t PhysicsContactStack::PairHash(const b2Fixture* a, const b2Fixture* b)
{
    const uint64_t low = uint64_t(reinterpret_cast<uintptr_t>(std::min(a, b)));
    const uint64_t high = uint64_t(reinterpret_cast<uintptr_t>(std::max(a, b)));
    // Fixtures come from Box2D's block allocator, so their addresses share
    // their low bits: the mix spreads every bit of both into the slot's bits.
    return size_t(Hash_Mix64(low * 0x9E3779B97F4A7C15ull + high));
}

int32_t* PhysicsContactStack::FindSlot(const b2Fixture* a, const b2Fixture* b)
{
    const size_t mask = m_index.size() - 1;
    // Entries leave newest first, so a slot that falls vacant was filled after every older entry
    // was placed, and no older entry's probe path is cut short by it.
    for (size_t i = PairHash(a, b) & mask;; i = (i + 1) & mask) {
        int32_t& slot = m_index[i];
        // Slots of entries already taken off the stack count as empty.
        if (slot == 0 || slot > m_count) return &slot;
        const PhysicsContact& entry = m_entries[size_t(slot - 1)];
        if ((entry.fixtureA == a && entry.fixtureB == b) || (entry.fixtureA == b && entry.fixtureB == a)) return &slot;
    }
}

void PhysicsContactStack::RebuildIndex()
{
    // A power of two, so that size - 1 works as the probe mask: capacity 10 gives 32 slots,
    // capacity 20 gives 64.
    size_t size = 16;
    while (size < size_t(m_capacity) * 2) size *= 2;
    m_index.assign(size, 0);
    const int32_t count = m_count;
    // m_count climbs with the refill because FindSlot treats numbers above it as empty; it ends at
    // its old value.
    for (m_count = 0; m_count < count; ++m_count) {
        const PhysicsContact& entry = m_entries[size_t(m_count)];
        *FindSlot(entry.fixtureA, entry.fixtureB) = m_count + 1;
    }
}

void PhysicsContactStack::Push(b2Fixture* a, b2Fixture* b, const b2Manifold& manifold,
                               const PhysicsWorldManifold& world)
{
    // The overflow is cleared here and not in Pop, since the last popped entry may still be read
    // until this push.
    if (m_count == 0) m_more.clear();
    int32_t* slot = FindSlot(a, b);
    if (*slot != 0 && *slot <= m_count) {
        AddManifold(m_entries[size_t(*slot - 1)], manifold, world);
        return;
    }
    if (m_count == m_capacity) {
        m_capacity += kContactGrowth;
        if (m_capacity > m_stored) {
            // Capacity steps 10, 20, 30, 40, 50 go with storage for 10, 20, 40, 40, 80 entries.
            const int32_t stored = std::max(m_capacity, m_stored * 2);
            auto grown = std::make_unique_for_overwrite<PhysicsContact[]>(size_t(stored));
            std::copy(m_entries.get(), m_entries.get() + m_count, grown.get());
            m_entries = std::move(grown);
            m_stored = stored;
        }
        if (size_t(m_capacity) * 2 > m_index.size()) RebuildIndex();
        // A rebuild reassigns the table, so the slot found earlier can no longer be used.
        slot = FindSlot(a, b);
    }
    PhysicsContact& entry = m_entries[size_t(m_count++)];
    entry.manifoldCount = 1;
    entry.more = -1;
    entry.fixtureA = a;
    entry.fixtureB = b;
    entry.first = {manifold, world};
    *slot = m_count;
}

PhysicsContact* PhysicsContactStack::Pop()
{
    if (m_count == 0) return nullptr;
    PhysicsContact* top = &m_entries[size_t(--m_count)];
    // Wipes the numbers left by earlier pops, so the next step starts with a clean table.
    if (m_count == 0) std::fill(m_index.begin(), m_index.end(), 0);
    return top;
}

// Entries stay in place with a null fixture, so count and order hold; code that takes an entry
// must expect null on either side.
void PhysicsContactStack::ForgetFixture(const b2Fixture* fixture)
{
    for (int32_t i = 0; i < m_count; ++i) {
        PhysicsContact& entry = m_entries[size_t(i)];
        if (entry.fixtureA == fixture) entry.fixtureA = nullptr;
        if (entry.fixtureB == fixture) entry.fixtureB = nullptr;
    }
}

void CRunnerContactListener::BeginContact(b2Contact* contact)
{
    // Box2D does not solve sensor contacts, so PostSolve never reports them.
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) m_world->PushContact(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*)
{
    m_world->PushContact(contact);
}

b2FixtureUserData PhysicsFilter_UserData(uint32_t categoryBits, uint32_t maskBits)
{
    b2FixtureUserData data;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. Category 1 with
    // a full mask gives 0x00000001FFFFFFFF.
    data.pointer = (uintptr_t(categoryBits) << 32) | uintptr_t(maskBits);
    return data;
}

void PhysicsFilter_Set(b2Fixture* fixture, uint32_t categoryBits, uint32_t maskBits, int16_t group)
{
    const b2FixtureUserData bits = PhysicsFilter_UserData(categoryBits, maskBits);
    b2Filter filter = fixture->GetFilterData();
    // Unchanged bits need no new look: Box2D's re-examination queues the
    // fixture for new pairs, which costs every body of a world that is
    // refreshed after each new body a search of the broad phase.
    if (fixture->GetUserData().pointer == bits.pointer && filter.groupIndex == group) return;
    fixture->GetUserData() = bits;
    filter.groupIndex = group;
    // Box2D re-examines the fixture's contacts against the new bits.
    fixture->SetFilterData(filter);
}

uint32_t PhysicsFilter_Category(b2Fixture* fixture)
{
    return uint32_t(fixture->GetUserData().pointer >> 32);
}

uint32_t PhysicsFilter_Mask(b2Fixture* fixture)
{
    return uint32_t(fixture->GetUserData().pointer & 0xFFFFFFFFu);
}

bool PhysicsContactFilter::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const int16 groupA = fixtureA->GetFilterData().groupIndex, groupB = fixtureB->GetFilterData().groupIndex;
    if (groupA == groupB && groupA != 0) return groupA > 0;
    // Both directions must agree: category 2, mask 4 against category 4, mask 1 fails, because 1 &
    // 2 is 0.
    return (PhysicsFilter_Mask(fixtureA) & PhysicsFilter_Category(fixtureB)) != 0 &&
           (PhysicsFilter_Mask(fixtureB) & PhysicsFilter_Category(fixtureA)) != 0;
}
