/*
 * Makes chain shapes collide from both sides, where Box2D lets shapes through from behind. A
 * contact class of its own replaces Box2D's for chains against circles and polygons; it turns the
 * edge towards the other shape and leaves the collision itself to Box2D. It has to be installed
 * before chain contacts exist, as Box2D destroys contacts through the same table that creates
 * them.
 */
#include "Physics/Physics_Chain.h"

#include <box2d/b2_block_allocator.h>
#include <box2d/box2d.h>

#include <new>

namespace {

// Box2D's edge normal for an edge from v1 to v2, not normalised.
b2Vec2 EdgeNormal(const b2EdgeShape& edge)
{
    // An edge from (0, 0) to (2, 0) gives (0, -2). Evaluate needs just the sign of a dot product,
    // so the length doesn't matter.
    const b2Vec2 along = edge.m_vertex2 - edge.m_vertex1;
    return b2Vec2(along.y, -along.x);
}

// The centre Box2D's one-sided test measures: a circle's centre or a
// polygon's centroid, in world coordinates.
b2Vec2 ShapeCentre(const b2Shape* shape, const b2Transform& where)
{
    if (shape->GetType() == b2Shape::e_circle)
        return b2Mul(where, static_cast<const b2CircleShape*>(shape)->m_p);
    // The cast relies on Install registering circles and polygons as the sole partners of a chain.
    return b2Mul(where, static_cast<const b2PolygonShape*>(shape)->m_centroid);
}

class TwoSidedChainContact final : public b2Contact {
public:
    TwoSidedChainContact(b2Fixture* chain, int32 edgeIndex, b2Fixture* other, int32 otherIndex)
        : b2Contact(chain, edgeIndex, other, otherIndex)
    {
    }

    static b2Contact* Create(b2Fixture* chain, int32 edgeIndex, b2Fixture* other, int32 otherIndex,
                             b2BlockAllocator* allocator)
    {
        void* memory = allocator->Allocate(sizeof(TwoSidedChainContact));
        return new (memory) TwoSidedChainContact(chain, edgeIndex, other, otherIndex);
    }

    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator)
    {
        static_cast<TwoSidedChainContact*>(contact)->~TwoSidedChainContact();
        // The allocator finds the free list by size, so this must match the size used in Create.
        allocator->Free(contact, sizeof(TwoSidedChainContact));
    }

    static void Install()
    {
        // Box2D fills its table when it creates the first contact unless this flag is set, which
        // would overwrite the entries added below.
        if (!s_initialized) {
            InitializeRegisters();
            s_initialized = true;
        }
        // AddType also covers the reverse pair and swaps the fixtures for it, so the chain is
        // fixture A in Evaluate.
        AddType(Create, Destroy, b2Shape::e_chain, b2Shape::e_circle);
        AddType(Create, Destroy, b2Shape::e_chain, b2Shape::e_polygon);
    }

    void Evaluate(b2Manifold* manifold, const b2Transform& chainAt, const b2Transform& otherAt) override
    {
        const auto* chain = static_cast<const b2ChainShape*>(m_fixtureA->GetShape());
        const b2Shape* other = m_fixtureB->GetShape();
        b2EdgeShape edge;
        chain->GetChildEdge(&edge, m_indexA);
        // Brings the centre into the chain's frame, where the edge's vertices are given.
        const b2Vec2 centre = b2MulT(chainAt, ShapeCentre(other, otherAt));
        // Behind the edge: the same edge the other way round, its neighbours
        // swapped, faces the shape.
        if (b2Dot(EdgeNormal(edge), centre - edge.m_vertex1) < 0) {
            // The copy is needed because SetOneSided takes references and overwrites the vertices
            // while reading them. Order 0, 1, 2, 3 becomes 3, 2, 1, 0, which reverses the normal.
            const b2EdgeShape facing = edge;
            edge.SetOneSided(facing.m_vertex3, facing.m_vertex2, facing.m_vertex1, facing.m_vertex0);
        }
        if (other->GetType() == b2Shape::e_circle)
            b2CollideEdgeAndCircle(manifold, &edge, chainAt, static_cast<const b2CircleShape*>(other), otherAt);
        else
            b2CollideEdgeAndPolygon(manifold, &edge, chainAt, static_cast<const b2PolygonShape*>(other), otherAt);
    }
};

} // namespace

void PhysicsChain_InstallTwoSidedContacts()
{
    // The static's initialiser runs once, so repeated calls do nothing more.
    static const bool installed = (TwoSidedChainContact::Install(), true);
    (void)installed;
}
