// Instance activation and deactivation: the commands flag instances at once
// and queue them; UpdateActiveLists moves them between the room's active and
// deactivated lists after the current phase. A flagged instance is one whose
// deactivated flag is set.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// Candidates, walking the room's active list and then its deactivated list:
// instances neither marked for deletion nor flagged (CollectActive), or
// flagged and not marked for deletion (CollectInactive). The answer is a
// scratch list, valid until the next collection.
const std::vector<CInstance*>& Activation_CollectActive();
const std::vector<CInstance*>& Activation_CollectInactive();
// True when the activation queue holds a live instance of the object or of
// one of its descendants (activated in this step, not yet back in the
// object's lists).
bool Activation_PendingOfObject(int32_t objectIndex);

void Activation_Deactivate(CInstance* instance);
void Activation_Activate(CInstance* instance);

// The commands; `self` and `other` resolve the targets -1 and -2.
void Command_DeactivateAll(CInstance* self, bool notMe);
void Command_DeactivateObject(CInstance* self, CInstance* other, int32_t target);
void Command_ActivateAll();
void Command_ActivateObject(CInstance* self, CInstance* other, int32_t target);
// The region runs from (left, top) to (left + width, top + height); with
// `inside` the instances inside it change state, else those outside it.
void Command_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                              bool notMe);
void Command_ActivateRegion(float left, float top, float width, float height, bool inside);

// Frees the scratch list (end of play, tests).
void Activation_Free();
