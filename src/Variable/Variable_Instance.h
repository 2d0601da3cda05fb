// The instance built-in variables: position, motion, flags, depth, sprite and
// image state, mask, path and timeline state, alarms, layer and physics body,
// registered first into the built-in variable registry.
#pragma once

#include <cstdint>

class CInstance;
class KWObjectBase;

// Registers the 85 instance variables in their fixed order (their registry
// indices are the variable ids the game uses).
void BuiltinVariables_RegisterInstance();

// The instance an access addresses; null for no object or a script object
// that is not an instance.
CInstance* Variable_AsInstance(KWObjectBase* self);

// A sprite index names a loaded sprite.
bool Variable_SpriteIsValid(int32_t sprite);
