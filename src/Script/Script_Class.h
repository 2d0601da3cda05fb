// A script: a named code unit of the script table, bound to its compiled
// routine by code index.
#pragma once

#include <cstdint>

class CCode;
struct RoutineEntry;

class CScript {
public:
    explicit CScript(const char* name);
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Reads a script entry at a file offset: the name offset and the code
    // index. False when the entry lies outside the data file.
    bool Load(uint32_t entryOffset);
    // Compiled mode: takes the routine-table entry of the code index (none
    // past the table). Otherwise makes the code unit; false without a code chunk.
    bool Bind();
    CCode* GetCode() const { return m_code; }
    const RoutineEntry* GetCompiled() const { return m_compiled; }
    const char* GetName() const { return m_name; }
    // The script's source text as a new memory-manager text: empty, since
    // scripts come as compiled routines or bytecode, never as source.
    char* GetText() const;
    int32_t GetCodeIndex() const { return m_codeIndex; }

    static void Delete(CScript* script) { delete script; }

private:
    CCode* m_code = nullptr;
    const RoutineEntry* m_compiled = nullptr;
    int32_t m_codeIndex = 0;
    const char* m_name; // a text of the data file
};
