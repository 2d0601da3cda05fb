// The small chunks read by the data-file module itself: texture pages and
// textures, the language table, and the registration of this module's readers.
#include "Platform/Console.h"
#include "Graphics_API/Graphics_ImagePrefetch.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Header.h"
#include "Runner/Runner_Options.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <algorithm>

namespace {

constexpr uint32_t kTexturePageEntrySize = 22;
// The page index is a 16-bit value in the last two bytes of the 22-byte entry, at 20 and 21.
constexpr uint32_t kPageIndexField = 20;

// Checks the whole list before keeping a pointer to it, because Textures_LoadChunk later writes
// into these entries without checking their offsets again. The payload is kept in place, not
// copied.
bool KeepTexturePages(uint8_t* payload, uint32_t length, uint8_t*)
{
    uint32_t count;
    if (!DataFile_OffsetList(payload, length, count, "texture page")) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!DataFile_CheckArray(DataFile_LoadU32(payload + 4 + 4 * i), 1, kTexturePageEntrySize, "texture page entry"))
            return false;
    g_DataTables.texturePages = payload;
    g_DataTables.texturePagesLength = length;
    return true;
}

bool ReadNothing(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

bool HeaderReader(uint8_t* payload, uint32_t length, uint8_t* block)
{
    return Header_Load(payload, length, block);
}

bool OlderHeaderReader(uint8_t* payload, uint32_t length, uint8_t* block)
{
    g_FormatLevel = 700;
    return Header_Load(payload, length, block);
}

} // namespace

// Collects the images that can be located and starts decoding them. A bad count or offset is
// passed over silently here, as Textures_LoadChunk makes its own checks.
void Textures_DecodeAhead(const uint8_t* payload, uint32_t length)
{
    if (g_RunnerOptions.createTexturesOnDemand || length < 4) return;
    const uint32_t count = DataFile_LoadU32(payload);
    // Dividing instead of multiplying keeps a huge count from wrapping: a chunk of 20 bytes has
    // room for (20 - 4) / 4 = 4 offsets.
    if (count > (length - 4) / 4) return;
    std::vector<EncodedImage> images;
    for (uint32_t i = 0; i < count; ++i) {
        // Entries the loader will refuse are left to it.
        const uint32_t entry = DataFile_LoadU32(payload + 4 + 4 * i);
        if (!DataFile_InRange(entry, 8)) continue;
        const uint32_t image = DataFile_LoadU32(g_DataFile.base + entry + 4);
        if (!DataFile_InRange(image, 1)) continue;
        // The image's own size is not known here, so it is bounded by the chunk length or the
        // bytes left in the file, whichever is less: with 5000 and 3000 the bound is 3000.
        images.push_back({g_DataFile.base + image, std::min<uint32_t>(length, g_DataFile.size - image)});
    }
    ImagePrefetch_Start(images);
}

bool Textures_LoadChunk(uint8_t* payload, uint32_t length, uint8_t*)
{
    // Images decoded ahead and not taken here are not wanted any more.
    struct FinishPrefetch {
        ~FinishPrefetch() { ImagePrefetch_Finish(); }
    } finish;
    uint32_t count;
    if (!DataFile_OffsetList(payload, length, count, "texture")) return false;
    std::vector<int32_t>& slots = g_DataTables.textureSlots;
    // One slot per texture, -1 until its image is made, so an early return leaves the rest marked
    // as absent.
    slots.assign(count, -1);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = DataFile_LoadU32(payload + 4 + 4 * i);
        if (!DataFile_CheckArray(entry, 1, 8, "texture entry")) return false;
        const uint32_t image = DataFile_LoadU32(g_DataFile.base + entry + 4);
        if (!DataFile_InRange(image, 1)) {
            DataFile_Damaged("the image of texture %u lies outside the file", i);
            return false;
        }
        const uint32_t bound = std::min<uint32_t>(length, g_DataFile.size - image);
        slots[i] = Texture_CreateFromImageData(g_DataFile.base + image, bound);
    }
    // Point every texture page entry at the slot made for its page.
    uint8_t* pages = g_DataTables.texturePages;
    // Without a kept page list there is nothing to patch. Otherwise the page index in an entry is
    // overwritten by a slot index, so this must run once per loaded file, after the page chunk was
    // kept.
    if (pages == nullptr) return true;
    const uint32_t entries = DataFile_LoadU32(pages);
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t* entry = g_DataFile.base + DataFile_LoadU32(pages + 4 + 4 * i) + kPageIndexField;
        // The index is stored low byte first and read as signed: bytes 2 and 1 give 258, while 255
        // and 255 give -1, which is refused below.
        const int16_t page = static_cast<int16_t>(entry[0] | entry[1] << 8);
        if (page < 0 || static_cast<uint32_t>(page) >= count) {
            g_runnerConsole->Output("what!!!!\n");
            continue;
        }
        const uint16_t slot = static_cast<uint16_t>(slots[page]);
        entry[0] = static_cast<uint8_t>(slot);
        entry[1] = static_cast<uint8_t>(slot >> 8);
    }
    return true;
}

bool LanguageTableLoad(uint8_t* payload, uint32_t length, uint8_t*)
{
    DataFileTables& t = g_DataTables;
    t.languageKeys.clear();
    t.languages.clear();
    t.currentLanguage = -1;
    if (length < 12) {
        DataFile_Damaged("the language chunk is too short for its counts");
        return false;
    }
    const int32_t languages = static_cast<int32_t>(DataFile_LoadU32(payload + 4));
    const int32_t keys = static_cast<int32_t>(DataFile_LoadU32(payload + 8));
    if (languages <= 0 || keys <= 0) return true;
    // Three words for the head, one per key, and for each language a name, a region and its texts:
    // 2 languages of 5 keys need 3 + 5 + 2 * 7 = 22 words, or 88 bytes.
    const uint64_t words = 3 + uint64_t(keys) + uint64_t(languages) * (2 + uint64_t(keys));
    if (words * 4 > length) {
        DataFile_Damaged("the language chunk lists %d languages of %d texts but is only %u bytes", languages, keys,
                         length);
        return false;
    }
    const uint8_t* word = payload + 12;
    // Each call moves the shared cursor on by one word, so the calls below must stay in file
    // order.
    auto text = [&word]() {
        const char* s = DataFile_Text(DataFile_LoadU32(word), "language text");
        word += 4;
        return s;
    };
    for (int32_t k = 0; k < keys; ++k) t.languageKeys.push_back(text());
    for (int32_t l = 0; l < languages; ++l) {
        DataFileTables::Language language;
        language.name = text();
        language.region = text();
        for (int32_t k = 0; k < keys; ++k) language.texts.push_back(text());
        t.languages.push_back(std::move(language));
    }
    // Bad text offsets are looked for once, here, through the file's damaged flag. Until then
    // currentLanguage is still -1, so no half-read language is selected.
    if (DataFile_IsDamaged()) return false;
    t.currentLanguage = 0;
    return true;
}

void DataFile_RegisterOwnReaders()
{
    DataFile_RegisterChunkReader("GEN8", HeaderReader);
    DataFile_RegisterChunkReader("GEN7", OlderHeaderReader);
    DataFile_RegisterChunkReader("GENL", OlderHeaderReader);
    DataFile_RegisterChunkReader("OPTN", Options_Load);
    DataFile_RegisterChunkReader("CODE", Code_LoadChunk);
    DataFile_RegisterChunkReader("FUNC", Functions_LoadChunk);
    DataFile_RegisterChunkReader("TPAG", KeepTexturePages);
    DataFile_RegisterChunkReader("TXTR", Textures_LoadChunk);
    DataFile_RegisterChunkReader("LANG", LanguageTableLoad);
    for (const char* tag : {"STRG", "VARI", "DAFL", "HELP", "RASP", "PSPS", "STAT"})
        DataFile_RegisterChunkReader(tag, ReadNothing);
}
