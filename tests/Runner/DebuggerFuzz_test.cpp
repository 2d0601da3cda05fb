// What a debugger sends once admitted, over the seed corpus
// fuzz/corpus/Debugger and mutations of it (see Fixtures/ReaderFuzz.h):
// requests of every kind, batches, watches with the game's own bytecode,
// and requests cut short. The libFuzzer target Debugger runs the same
// entry. None may crash, hang or leak.
#include "Debugger_FuzzRead.h"
#include "Fixtures/ReaderFuzz.h"

#include <string>

namespace DebuggerFuzzTests {

using ReaderFuzz::Bytes;

// A request's words and bytes, its size patched in when finished.
class Request {
public:
    explicit Request(uint32_t command) { U32(DEBUG_MAGIC).U32(DEBUG_REQUEST_HEADER_WORD).U32(0).U32(command); }
    Request& U32(uint32_t word)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&word);
        m_bytes.insert(m_bytes.end(), bytes, bytes + 4);
        return *this;
    }
    Request& U64(uint64_t word) { return U32(uint32_t(word)).U32(uint32_t(word >> 32)); }
    // A text as the debugger sends it: its length with the zero, then it.
    Request& String(const std::string& text)
    {
        U32(uint32_t(text.size() + 1));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        m_bytes.push_back(0);
        return *this;
    }
    Request& Code(const Bytes& code)
    {
        U32(uint32_t(code.size()));
        m_bytes.insert(m_bytes.end(), code.begin(), code.end());
        return *this;
    }
    // A watch of the entry's code with no names to patch.
    Request& Watch(uint32_t id, const char* entry)
    {
        return U32(id).String(entry).Code(FuzzDebugger::CodeOf(entry)).U32(0).U32(0).U32(0).U32(0);
    }
    Bytes Finished()
    {
        const auto size = uint32_t(m_bytes.size());
        std::memcpy(m_bytes.data() + 8, &size, 4);
        return m_bytes;
    }

private:
    Bytes m_bytes;
};

std::vector<Bytes> DebuggerSeeds()
{
    std::vector<Bytes> seeds = {
        Request(1).U32(7).U32(1).Finished(),                          // status
        Request(7).U32(2).U32(100001).U32(5).Finished(),              // instances
        Request(10).U32(3).Watch(1, "watch_real").Watch(2, "watch_call").Watch(3, "watch_global").Finished(),
        Request(10).U32(1).Watch(4, "watch_endless").Finished(),
        Request(13).U32(3).U32(1).U32(0).U32(0xFFFFFFFFu).U32(2).U32(0).U32(0).U32(3).U32(0).U32(1).Finished(),
        Request(16).U32(2).U32(0).U32(1).U32(7).U32(0).Finished(),    // buffer pages
        Request(17).U32(0).U32(0).U32(3).U32(0).U32(VALUE_REAL).U64(0x4000000000000000u).Finished(),
        Request(17).U32(1).U32(0).U32(0).U32(0).U32(VALUE_STRING).String("key").Finished(),
        Request(11).U32(0xFFFFFFFFu).Finished(),                      // game data
        Request(12).U32(1).U64(1).U32(0xFFFFFFFFu).Finished(),        // array rows
        Request(18).U32(1).U32(0).U32(1).Finished(),                  // pixels
        Request(9).U32(1).U64(0x1000).U32(1).Finished(),              // a breakpoint nowhere
    };
    // A batch of a status and a watch, and the pause, step and run requests.
    Bytes batch = Request(19).U32(2).U32(1).U32(0).U32(0).U32(10).U32(1).Watch(5, "watch_real").Finished();
    for (uint32_t command : {3u, 6u, 4u}) {
        const Bytes more = Request(command).U32(1).Finished();
        batch.insert(batch.end(), more.begin(), more.end());
    }
    seeds.push_back(batch);
    return seeds;
}

TEST(DebuggerFuzz, RequestsSurviveTheCorpusAndMutations)
{
    ReaderFuzz::Run("Debugger", FuzzDebugger::Request, DebuggerSeeds, 1500);
}

} // namespace DebuggerFuzzTests
