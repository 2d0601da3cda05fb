/*
 * Keeps the fonts in numbered slots and hands them out by index or name. The table reset starts
 * FreeType and empties the slots, the chunk reader then fills them from the data file, and
 * run-time fonts are appended behind or put in place of existing ones. Deleting empties a slot
 * without moving the others, so font indices stay valid. The built-in font lives beside the slots
 * with its own creation and destruction. Pointers handed out are borrowed from the table and end
 * with the font they point to.
 */
#include "Font/Font_Main.h"

#include "Platform/Console.h"
#include "Code/Code_Constant.h"
#include "Code/Code_UTF8.h"
#include "Graphics_API/Graphics_BuiltInFont.h"
#include "Graphics_API/Graphics_BuiltInImages.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Graphics_API/Graphics_TexturePage.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"
#include "Sprite/Sprite_Main.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// 256 codes of two bytes.
constexpr uint32_t kCharacterTableBytes = 512;
constexpr int32_t kGrowth = 5;

// The three vectors are indexed by the same slot number and must keep equal lengths. The character
// table is borrowed from the loaded chunk, not owned.
struct FontTable {
    std::vector<std::unique_ptr<CFontLW>> fonts;
    std::vector<std::string> names;
    std::vector<bool> named; // a slot without a name is empty
    const uint8_t* characterTable = nullptr; // 256 u16 codes inside the data file
    std::unique_ptr<CFontLW> builtIn;
    FT_Library freeType = nullptr;
};
FontTable g_fonts;

bool InTable(int32_t index)
{
    return index >= 0 && index < Font_Count();
}

// Leaves the built-in font and FreeType alone, as both outlast a table reset.
void FreeSlots()
{
    g_fonts.fonts.clear();
    g_fonts.names.clear();
    g_fonts.named.clear();
    g_fonts.characterTable = nullptr;
}

// Appends a font under the name "__newfont<index>"; the index.
int32_t Append(std::unique_ptr<CFontLW> font)
{
    const int32_t index = Font_Count();
    // Room is added five slots at a time: at size and capacity 12 it reserves 17, so the next four
    // appends move nothing.
    if (g_fonts.fonts.size() == g_fonts.fonts.capacity()) {
        g_fonts.fonts.reserve(g_fonts.fonts.size() + kGrowth);
        g_fonts.names.reserve(g_fonts.names.size() + kGrowth);
    }
    g_fonts.fonts.push_back(std::move(font));
    g_fonts.names.push_back("__newfont" + std::to_string(index));
    g_fonts.named.push_back(true);
    return index;
}

// The slot's font destroyed and replaced; its name stays.
bool Replace(int32_t index, std::unique_ptr<CFontLW> font)
{
    g_fonts.fonts[index] = std::move(font);
    // True lets callers chain this behind their own checks with &&.
    return true;
}

// The characters of a sprite font as UTF-8: one per frame of the sprite,
// code first + i, looked up in the chunk's character table when asked (codes
// past the table stand for themselves).
std::string SpriteCharacters(int32_t sprite, int32_t first, bool fromTable)
{
    const CSprite* s = Sprite_ByIndex(sprite);
    std::string text;
    for (int32_t i = 0; s != nullptr && i < s->m_numFrames; ++i) {
        // Added in 64 bits, so a large first index cannot overflow.
        const int64_t at = int64_t(first) + i;
        uint32_t code = uint32_t(at);
        // Entries are two bytes, low byte first: entry 65 is read from bytes 130 and 131, and 0x41
        // followed by 0x00 gives code 0x41.
        if (fromTable && at >= 0 && at < 256 && g_fonts.characterTable != nullptr)
            code = uint32_t(g_fonts.characterTable[2 * at]) | uint32_t(g_fonts.characterTable[2 * at + 1]) << 8;
        // Only the low 16 bits are tested, as the text is laid out in 16-bit units. Without the
        // table, a first code of 0 therefore gives an empty text.
        if ((code & 0xFFFF) == 0) break; // a zero would end the text
        char bytes[3];
        char* cursor = bytes;
        UTF8_EncodeChar(cursor, code);
        text.append(bytes, size_t(cursor - bytes));
    }
    return text;
}

} // namespace

FT_LibraryRec_* Font_FreeTypeLibrary()
{
    return g_fonts.freeType;
}

void Font_CloseFace(FT_FaceRec_* face)
{
    if (face != nullptr) FT_Done_Face(face);
}

void Font_Reset()
{
    // Later resets keep the running library.
    if (g_fonts.freeType == nullptr) {
        const FT_Error error = FT_Init_FreeType(&g_fonts.freeType);
        if (error != 0) {
            g_runnerConsole->Output("Error while initialising FreeType %d\n", error);
            // Null again, so the next reset retries the start.
            g_fonts.freeType = nullptr;
        }
    }
    FreeSlots();
}

// The chunk holds a count, that many record offsets, the records, and the character table in its
// last 512 bytes. A failure part way leaves the slots filled so far in place.
bool Font_LoadChunk(uint8_t* payload, uint32_t length, uint8_t*)
{
    FreeSlots();
    uint32_t count;
    if (!DataFile_OffsetList(payload, length, count, "font")) return false;
    // What follows the count and the offsets must hold the table: length 1000 with 10 fonts leaves
    // 956 bytes, which is enough. The product is taken in 64 bits so that a huge count cannot
    // wrap.
    if (length - 4 - uint64_t(count) * 4 < kCharacterTableBytes) {
        DataFile_Damaged("the font chunk has no room for its character table");
        return false;
    }
    const uint32_t chunkStart = DataFile_OffsetOf(payload);
    // Record offsets are positions in the file, so the limits are too. The end stops short of the
    // character table: a chunk at 2000 of length 1000 ends its records at 2488.
    const uint32_t recordsEnd = chunkStart + length - kCharacterTableBytes;
    g_fonts.characterTable = payload + length - kCharacterTableBytes;
    // Sized before the loop, so a zero offset leaves an empty slot and later fonts keep their
    // index.
    g_fonts.fonts.resize(count);
    g_fonts.names.resize(count);
    g_fonts.named.assign(count, false);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t record = DataFile_LoadU32(payload + 4 + 4 * i);
        if (record == 0) continue;
        auto font = std::make_unique<CFontLW>();
        if (!font->LoadFromRecord(record, chunkStart, recordsEnd)) return false;
        // The first word of a record is the file offset of its name. It is read only after
        // LoadFromRecord has accepted the record.
        const char* name = DataFile_Text(DataFile_LoadU32(g_DataFile.base + record), "font name");
        // Checked before the slot is filled, so a font with a damaged name is not stored.
        if (DataFile_IsDamaged()) return false;
        g_fonts.fonts[i] = std::move(font);
        g_fonts.names[i] = name != nullptr ? name : "";
        g_fonts.named[i] = true;
    }
    return true;
}

int32_t Font_Count()
{
    return int32_t(g_fonts.fonts.size());
}

bool Font_Exists(int32_t index)
{
    return InTable(index) && g_fonts.fonts[index] != nullptr;
}

const char* Font_GetName(int32_t index)
{
    // The text belongs to the table: deleting the font, resetting the table or appending a font
    // can invalidate the pointer.
    return InTable(index) && g_fonts.named[index] ? g_fonts.names[index].c_str() : "<undefined>";
}

int32_t Font_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < Font_Count(); ++i)
        if (g_fonts.fonts[i] != nullptr && g_fonts.names[i] == name) return i;
    return -1;
}

CFontLW* Font_Get(int32_t index)
{
    // An empty slot and an index outside the table both give null.
    return Font_Exists(index) ? g_fonts.fonts[index].get() : nullptr;
}

// A font file that cannot be read or opened adds no font: -1 (the reason is
// on the console).
int32_t Font_AddTrueType(const char* fileName, int32_t size, bool bold, bool italic, int32_t first, int32_t last)
{
    auto font = std::make_unique<CFontLW>(fileName, size, bold, italic, first, last);
    // The font joins the table only once its face is open, so a failure uses up no index.
    return font->HasFace() ? Append(std::move(font)) : -1;
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    // The temporary string lives until the whole expression ends, so its characters stay valid
    // while the font is constructed.
    return Append(std::make_unique<CFontLW>(sprite, SpriteCharacters(sprite, first, true).c_str(), proportional, separation));
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation)
{
    return Append(std::make_unique<CFontLW>(sprite, characters, proportional, separation));
}

// The slot keeps its font when the new file cannot be read or opened.
bool Font_ReplaceTrueType(int32_t index, const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                          int32_t last)
{
    if (!InTable(index)) return false;
    // Built beside the old font, which is destroyed only when the new face has opened.
    auto font = std::make_unique<CFontLW>(fileName, size, bold, italic, first, last);
    return font->HasFace() && Replace(index, std::move(font));
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    // Unlike Font_AddSprite, this passes false, so the codes are first + i without the character
    // table.
    return InTable(index) &&
           Replace(index, std::make_unique<CFontLW>(sprite, SpriteCharacters(sprite, first, false).c_str(), proportional,
                                                    separation));
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation)
{
    return InTable(index) && Replace(index, std::make_unique<CFontLW>(sprite, characters, proportional, separation));
}

bool Font_Delete(int32_t index)
{
    if (!Font_Exists(index)) return false;
    // The slot itself remains, so the count and the other indices do not change. Append does not
    // reuse it.
    g_fonts.fonts[index].reset();
    g_fonts.names[index].clear();
    g_fonts.named[index] = false;
    return true;
}

void Font_InitTextures()
{
    for (auto& font : g_fonts.fonts)
        if (font != nullptr) font->RebuildTexture();
}

void Font_FreeTextures()
{
    for (auto& font : g_fonts.fonts)
        if (font != nullptr) font->FreeTexture();
}

void Font_Shutdown()
{
    // FreeType goes last because FT_Done_FreeType also destroys faces still open in it, and the
    // fonts must be gone by then. The textures are freed while the slots still hold their fonts.
    Font_FreeTextures();
    Font_DestroyDefault();
    FreeSlots();
    if (g_fonts.freeType != nullptr) FT_Done_FreeType(g_fonts.freeType);
    g_fonts.freeType = nullptr;
}

CFontLW* Font_CreateDefault()
{
    // Repeated calls return the same font and make no second texture.
    if (g_fonts.builtIn != nullptr) return g_fonts.builtIn.get();
    TextureObject* image = BuiltInImage_CreateTexture(BUILTIN_IMAGE_FONT);
    if (image == nullptr) return nullptr;
    const int32_t slot = Texture_CreateFromObject(image, BUILTIN_FONT_IMAGE_WIDTH, BUILTIN_FONT_IMAGE_HEIGHT);
    g_fonts.builtIn = std::make_unique<CFontLW>(g_builtInFontGlyphs, BUILTIN_FONT_FIRST, BUILTIN_FONT_LAST, slot,
                                                BUILTIN_FONT_IMAGE_WIDTH, BUILTIN_FONT_IMAGE_HEIGHT);
    return g_fonts.builtIn.get();
}

void Font_DestroyDefault()
{
    if (g_fonts.builtIn == nullptr) return;
    // The slot number is read first because the page entry belongs to the font destroyed on the
    // next line. The texture is freed separately, by that number.
    const int32_t slot = g_fonts.builtIn->GetPageEntry()->texture;
    g_fonts.builtIn.reset();
    Texture_Free(slot);
}

void Font_RegisterModule()
{
    // Registers the reader and the reset by which the data file loading fills and empties the
    // table, and the name lookup for font assets.
    DataFile_RegisterChunkReader("FONT", Font_LoadChunk);
    DataFile_RegisterTableReset(TableReset::Fonts, Font_Reset);
    g_assetLookups[ASSET_FONT] = Font_Find;
}
