// The skeleton animation built-ins. This build has no skeleton runtime, so
// no instance has a skeleton and no sprite is one: each built-in gives its
// result for that case.
#include "Function/Function_GraphicsRoutines.h"

#include "Base/Error.h"

#include <string>

LW_GRAPHICS_ROUTINE(F_SkeletonResultZero) { ValueSetReal(result, 0); }
LW_GRAPHICS_ROUTINE(F_SkeletonResultMinusOne) { ValueSetReal(result, -1); }
LW_GRAPHICS_ROUTINE(F_SkeletonResultEmpty) { ValueSetString(result, ""); }

// The listing built-ins: "<routine>: Sprite is not a Skeleton".
LW_GRAPHICS_ROUTINE(F_SkeletonNotASkeleton)
{
    ValueSetReal(result, -1);
    const std::string text =
        std::string(g_currentBuiltin != nullptr ? g_currentBuiltin->name : "(null)") + ": Sprite is not a Skeleton";
    Error_ReportRuntime(text.c_str(), false);
}
