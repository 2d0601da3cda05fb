// The runtime's side of the benchmarks beside Duktape: a program of
// assembled bytecode read through the runner's own loading, with the
// object runtime on, whose entries are run as the engine runs a piece of
// code.
#pragma once

#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/VM_Exec.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Code.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "Platform/Console.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Startup.h"
#include "Script/Script_Main.h"

#include <cstdio>
#include <string>
#include <vector>

class AssembledProgram {
public:
    // `scripts` names the entries that are scripts, in script-index order.
    AssembledProgram(const char* text, const std::vector<std::string>& scripts)
    {
        g_headless = true;
        Runner_RegisterModules();
        if (!m_assembler.Assemble(text)) {
            std::printf("the program does not assemble: %s\n", m_assembler.Error().c_str());
            return;
        }
        DataFile::Writer w;
        DataFile::HeaderSpec header;
        header.infoFlags = 0x8000; // the object runtime on
        w.Gen8(header);
        DataFile::Objt(w, {});
        std::vector<DataFile::ScriptSpec> entries;
        for (const std::string& name : scripts) entries.push_back({name, static_cast<uint32_t>(m_assembler.CodeIndex(name))});
        w.Scpt(entries);
        w.Glob({});
        m_assembler.WriteChunks(w);
        m_block = w.Build();
        const auto size = static_cast<uint32_t>(m_block.size());
        m_ready = Data_PreScan(m_block.data(), size) && GameDataChunks(m_block.data(), size) && Script_Prepare();
        if (!m_ready) std::printf("the program did not load\n");
    }
    ~AssembledProgram() { Runner_Shutdown(); }
    AssembledProgram(const AssembledProgram&) = delete;
    AssembledProgram& operator=(const AssembledProgram&) = delete;

    bool Ready() const { return m_ready; }

    // Runs an entry with the global object as self and other; its result
    // goes to `result` when one is given (else it is released).
    void Run(const char* entry, RValue* result = nullptr)
    {
        CCode code(m_assembler.CodeIndex(entry), false);
        RValue returned;
        ValueMakeUndefined(returned);
        VM::Exec(&code, g_globalObject, g_globalObject, &returned, nullptr, 0, nullptr);
        if (result != nullptr) *result = returned;
        else ValueFree(returned);
    }

private:
    DataFile::Assembler m_assembler;
    std::vector<uint8_t> m_block;
    bool m_ready = false;
};
