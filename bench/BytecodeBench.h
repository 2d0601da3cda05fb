// Assembled bytecode for the side-by-side runs against Lua: a program text
// assembled, written into a data file with every built-in registered, read
// through the runner's own loading, and its entries run on the interpreter,
// so the engine's side is interpreted as the peer's is.
#pragma once

#include "Platform/Console.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/VM_Exec.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Code.h"
#include "Option/Option_Header.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Startup.h"

#include <string>
#include <vector>

namespace BytecodeBench {

class Program {
public:
    explicit Program(const std::string& text)
    {
        g_headless = true;
        Runner_RegisterModules();
        if (!m_assembler.Assemble(text)) {
            m_error = m_assembler.Error();
            return;
        }
        DataFile::Writer w;
        w.Gen8(DataFile::HeaderSpec{});
        m_assembler.WriteChunks(w);
        m_block = w.Build();
        const auto size = static_cast<uint32_t>(m_block.size());
        if (!Data_PreScan(m_block.data(), size) || !GameDataChunks(m_block.data(), size))
            m_error = "the program did not load";
    }
    ~Program() { Runner_Shutdown(); }

    // Empty when the program is ready to run.
    const std::string& Error() const { return m_error; }

    // Runs the entry once with the arguments; its result as a real.
    double Run(const char* name, const std::vector<double>& arguments = {}) const
    {
        CCode code(m_assembler.CodeIndex(name), false);
        std::vector<RValue> args(arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i) ValueMakeReal(args[i], arguments[i]);
        RValue result;
        ValueMakeUndefined(result);
        VM::Exec(&code, g_globalObject, g_globalObject, &result, nullptr, static_cast<int32_t>(args.size()),
                 args.data());
        const double value = ValueToReal(result);
        ValueFree(result);
        return value;
    }

private:
    DataFile::Assembler m_assembler;
    std::vector<uint8_t> m_block;
    std::string m_error;
};

} // namespace BytecodeBench
