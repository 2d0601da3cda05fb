// Chains collide from both sides. Box2D's chain edges are one-sided (a shape
// behind an edge passes through it), so the chain's contacts with circles
// and polygons are made here instead: each edge faces the shape it touches,
// reversed with its neighbours when the shape's centre lies behind it, so
// either side is solid and the chain's smooth corners stay smooth on both.
// The fixture, its id and its contacts are the chain's own.
#pragma once

// Puts the two-sided chain contacts in place of Box2D's; done once, before
// the first world steps.
void PhysicsChain_InstallTwoSidedContacts();
