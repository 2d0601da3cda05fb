#include "Game_Code.h"

#include "Function/Function_Instance.h"

namespace Game {

double Setting(int32_t s)
{
    Temp value;
    Variable_GetFromTarget(object::obj_constant, s, ARRAY_INDEX_NONE, &value);
    return value.Real();
}

void SetSetting(int32_t s, double d)
{
    Temp value(d);
    Variable_SetOnTarget(object::obj_constant, s, ARRAY_INDEX_NONE, &value);
}

double BuiltinReal(CInstance* self, int32_t v, int32_t index)
{
    Temp value;
    Variable_GetByIndex(self, VariableId(v), index, &value);
    return value.Real();
}

void SetBuiltin(CInstance* self, int32_t v, double d, int32_t index)
{
    Temp value(d);
    Variable_SetByIndex(self, VariableId(v), index, &value);
}

double InstanceCreate(double x, double y, int32_t objectIndex)
{
    const CInstance* made = Command_CreateInstance(objectIndex, static_cast<float>(x), static_cast<float>(y));
    return made != nullptr ? made->id : -1;
}

} // namespace Game
