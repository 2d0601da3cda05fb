// Named constants: the built-in constants, the platform's, and the user
// constants of the game's options and extensions, searched by name. Also the
// asset lookup by name that tries every resource table before the constants.
#pragma once

#include "Code/RValue.h"

#include <cstdint>

constexpr int BUILTIN_CONSTANT_COUNT = 414;

// Registers the built-in constants (the native calling conventions only while
// native-library calls are allowed), then the platform module's.
void Constants_Init();
// Appends an entry; an existing name gets a second, newer entry.
void Constant_Add(const char* name, const RValue& value);
void Constant_AddReal(const char* name, double value);
// The value of the newest entry whose name equals `name` ignoring ASCII case;
// null when none.
const RValue* Constant_Find(const char* name);
// Not empty; a letter or '_' first; letters, digits and '_' after.
bool Constant_NameValid(const char* name);
// Trims characters up to 32 from both ends; a valid name is added with the
// real 0, an invalid one shows "Constant name %s  is not valid." and gives false.
bool Constant_AddUser(const char* name, const char* valueText);
// Every user constant of the options chunk, in order; false at the first invalid name.
bool Constant_AddUserAll();
int Constant_Count();
// The name of constant `index` (in table order) and its value; null past the table.
const char* Constant_At(int index, const RValue** value);
void Constant_FreeAll();

// Resource kinds in the order Asset_Find tries them.
enum AssetKind {
    ASSET_SPRITE,
    ASSET_SOUND, // the older sound system
    ASSET_OBJECT,
    ASSET_AUDIO,
    ASSET_BACKGROUND,
    ASSET_PATH,
    ASSET_FONT,
    ASSET_TIMELINE,
    ASSET_SCRIPT,
    ASSET_ROOM,
    ASSET_SHADER,
    ASSET_KIND_COUNT,
};
// Each resource module installs its name lookup (index or -1) when it
// registers with the start-up.
using AssetNameLookup = int32_t (*)(const char* name);
extern AssetNameLookup g_assetLookups[ASSET_KIND_COUNT];

// The platform module's constants, registered at the end of Constants_Init.
extern void (*g_platformConstantsInit)();

// The value starts as real -1; the first resource of that name gives its
// index, else a constant of exactly that name (case-sensitive) its value;
// false when nothing matches.
bool Asset_Find(const char* name, RValue* out);
