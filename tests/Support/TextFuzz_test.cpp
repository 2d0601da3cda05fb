// The INI, JSON and CSV readers over their seed corpora (fuzz/corpus/Ini,
// Json, Csv, written from the seeds here with LW_WRITE_FUZZ_CORPUS set) and
// mutations of them, in every suite run (and under the sanitizer build):
// bytes replaced, inserted and removed, the text cut short, structure
// characters spliced in; the data structures' text readers over theirs
// (fuzz/corpus/DsText: what each structure's writer wrote, see
// Fixtures/ReaderFuzz.h). None may crash or hang.
#include "Fixtures/ReaderFuzz.h"
#include "Support/Support_DsGrid.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsMap.h"
#include "Support/Support_DsPriority.h"
#include "Support/Support_DsQueue.h"
#include "Support/Support_DsStack.h"
#include "Support/DsTestSupport.h"
#include "TextReaders_FuzzRead.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace TextFuzzTests {

using Reader = void (*)(const uint8_t*, size_t);

void Mutate(const char* name, const std::vector<std::string>& texts, Reader read, int rounds)
{
    std::vector<std::string> seeds;
    for (const ReaderFuzz::Bytes& file : ReaderFuzz::Corpus(name, [&texts] {
             std::vector<ReaderFuzz::Bytes> files;
             for (const std::string& text : texts) files.push_back(ReaderFuzz::BytesOf(text));
             return files;
         })) {
        seeds.emplace_back(file.begin(), file.end());
        read(file.data(), file.size());
    }
    ASSERT_FALSE(seeds.empty()) << "no seeds in " << ReaderFuzz::CorpusFolder(name);
    std::mt19937 random(7);
    const char specials[] = "[]{}\"'=;#,\r\n\\:u0 \t\xEF\xBB\xBF\xFF";
    for (int n = 0; n < rounds; ++n) {
        std::string text = seeds[size_t(n) % seeds.size()];
        for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
            const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
            switch (random() % 5) {
            case 0: if (at < text.size()) text[at] = static_cast<char>(random()); break;
            case 1: text.insert(at, 1, specials[random() % (sizeof specials - 1)]); break;
            case 2: if (at < text.size()) text.erase(at, 1 + random() % 3); break;
            case 3: text.resize(at); break;
            default: text.insert(at, text.substr(0, random() % (text.size() + 1))); break;
            }
        }
        read(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
}

class TextFuzz : public DsTest {};

TEST_F(TextFuzz, IniReaderSurvivesMutatedTexts)
{
    Mutate("Ini", {"[a]\nx = 1\n[b]\ny='two' ; c\n", "; head\n[s]\r\nk=\"v\"\r\n#x\r\n[t]\nz=\n", "[u]k=v[w]"},
           FuzzText::Ini, 400000);
}

TEST_F(TextFuzz, JsonDecoderSurvivesMutatedTexts)
{
    Mutate("Json", {"{ \"a\": 1, \"b\": [1, 2.5, null, true, {\"c\": \"d\\u00e9\"}] }", "{\"x\":{\"y\":{\"z\":[[],{}]}}}",
            "{ \"s\": \"\\\"\\\\\\n\" }"},
           FuzzText::Json, 400000);
}

TEST_F(TextFuzz, CsvReaderSurvivesMutatedTexts)
{
    Mutate("Csv", {"name,age\r\n\"Smith, J\",42\r\n\"a\"\"b\",x\n", "a,b,c\n1,2\n,,,\n\"open", "\"\",\"\"\"\r\r\n"},
           FuzzText::Csv, 400000);
}

// What each structure's writer writes of a few values (a real, a string, a
// whole number), after the byte that picks the structure; each also with the
// legacy bit set.
std::vector<ReaderFuzz::Bytes> DsTextSeeds()
{
    RValue real, text, whole;
    ValueMakeReal(real, 2.5);
    ValueMakeString(text, "two \"words\"");
    ValueMakeReal(whole, 7);
    char* written[FuzzText::DS_TEXT_KINDS] = {};
    {
        CDS_Map map;
        map.Set(text, real);
        map.Set(whole, text);
        written[FuzzText::DS_TEXT_MAP_KIND] = map.WriteText();
    }
    {
        CDS_List list;
        for (const RValue* v : {&real, &text, &whole}) list.Add(*v);
        written[FuzzText::DS_TEXT_LIST_KIND] = list.WriteText();
    }
    {
        CDS_Grid grid(2, 2);
        grid.SetCell(0, 0, real);
        grid.SetCell(1, 0, text);
        grid.SetCell(1, 1, whole);
        written[FuzzText::DS_TEXT_GRID_KIND] = grid.WriteText();
    }
    {
        CDS_Queue queue;
        CDS_Stack stack;
        CDS_Priority priority;
        for (const RValue* v : {&real, &text, &whole}) {
            queue.Enqueue(*v);
            stack.Push(*v);
            priority.Add(*v, whole);
        }
        written[FuzzText::DS_TEXT_QUEUE_KIND] = queue.WriteText();
        written[FuzzText::DS_TEXT_STACK_KIND] = stack.WriteText();
        written[FuzzText::DS_TEXT_PRIORITY_KIND] = priority.WriteText();
    }
    std::vector<ReaderFuzz::Bytes> seeds;
    for (uint8_t legacy : {uint8_t(0), FuzzText::DS_TEXT_LEGACY_BIT}) {
        for (uint8_t kind = 0; kind < FuzzText::DS_TEXT_KINDS; ++kind) {
            ReaderFuzz::Bytes seed = ReaderFuzz::BytesOf(written[kind]);
            seed.insert(seed.begin(), uint8_t(kind | legacy));
            seeds.push_back(seed);
        }
    }
    for (char* w : written) MemoryManager::Free(w);
    ValueFree(text);
    Ds_Shutdown();
    return seeds;
}

TEST_F(TextFuzz, DataStructureTextReadersSurviveMutatedTexts)
{
    ReaderFuzz::Run("DsText", FuzzText::DsText, DsTextSeeds, 20000);
}

} // namespace TextFuzzTests
