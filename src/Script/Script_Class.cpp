/*
 * Reads one script entry and ties it to runnable code in two steps: Load takes the name and code
 * index, then Bind uses that index to look up a compiled routine or to create a code unit.
 */
#include "Script/Script_Class.h"
#include "Code/RValue.h"

#include "Code/Code_Compiled.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Support/Support_DataFile.h"


CScript::CScript(const char* name) : m_name(name) {}

CScript::~CScript()
{
    delete m_code;
}

bool CScript::Load(uint32_t entryOffset)
{
    // Loading again drops the earlier binding, so Bind must run once more before GetCode or
    // GetCompiled gives anything.
    delete m_code;
    m_code = nullptr;
    m_compiled = nullptr;
    uint32_t nameOffset = 0, codeIndex = 0;
    if (!DataFile_U32(entryOffset, nameOffset, "script entry") || !DataFile_U32(uint64_t(entryOffset) + 4, codeIndex, "script entry")) {
        return false;
    }
    m_name = DataFile_Text(nameOffset, "script name");
    m_codeIndex = static_cast<int32_t>(codeIndex);
    return true;
}

bool CScript::Bind()
{
    if (g_compiledMode) {
        // A code index past the routine table binds nothing; running the
        // script then fails instead of calling through a stray entry.
        m_compiled = LinkRecord_Routine(m_codeIndex);
        return true;
    }
    if (!g_DataTables.codePresent) return false;
    delete m_code;
    m_code = new CCode(m_codeIndex, false);
    return true;
}

char* CScript::GetText() const
{
    return StringDuplicate("");
}
