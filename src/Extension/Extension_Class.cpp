/*
 * Looks functions up by exact name, through a package's files in order and each file's functions
 * in order, so the first match wins, and keeps argument kinds within their fixed table.
 */
#include "Extension/Extension_Class.h"

#include "Base/Random.h"

#include <cstdio>
#include <cstring>

int32_t CExtensionFunction::ArgumentKind(int32_t i) const
{
    return i >= 0 && i < EXTENSION_MAX_ARGUMENT_KINDS ? m_kinds[i] : EXTENSION_KIND_REAL;
}

void CExtensionFunction::SetArgumentKind(int32_t i, int32_t kind)
{
    if (i >= 0 && i < EXTENSION_MAX_ARGUMENT_KINDS) m_kinds[i] = kind;
}

CExtensionFunction* CExtensionFile::FindFunction(const char* name) const
{
    if (name == nullptr) return nullptr;
    for (int32_t i = 0; i < functions.Count(); ++i)
        if (functions.At(i)->name == name) return functions.At(i);
    return nullptr;
}

CExtensionPackage::CExtensionPackage()
{
    char temporary[16];
    // The longest int, -2147483648, gives 15 characters and the closing zero, which just fills the
    // buffer. ReadPackage later replaces the name.
    std::snprintf(temporary, sizeof temporary, "temp%d", static_cast<int>(Random_Int(999)));
    name = temporary;
}

CExtensionFunction* CExtensionPackage::FindFunction(const char* functionName) const
{
    for (int32_t i = 0; i < files.Count(); ++i)
        if (CExtensionFunction* found = files.At(i)->FindFunction(functionName)) return found;
    return nullptr;
}
