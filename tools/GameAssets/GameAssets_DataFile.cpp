/*
 * Turns finished art and sounds into the bytes of one data file. BuildGameData lists the sprite
 * frames, then the backgrounds, as image pointers, and a position in that list is the texture-page
 * entry number the records store. PackImages keeps that order, and Fonts runs after it so that
 * glyph entries join the end without shifting earlier numbers. The entry and page chunks are
 * written once the fonts have added theirs. Sprites and sounds sit in slots by index, and slots
 * without art or sound stay marked as missing.
 */
#include "GameAssets/GameAssets_DataFile.h"

#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Fonts.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "DataFile/DataFileWriter_Sounds.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "GameAssets/GameAssets_Pack.h"
#include "Game_Resources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace GameAssets {

namespace {

constexpr int32_t PAGE_SIZE = 1024;
constexpr int32_t ROOM_WIDTH = 704, ROOM_HEIGHT = 6400;
// The header's lastInstanceId and the room's one instance share this value, so the two agree as
// long as the room holds a single instance.
constexpr uint32_t FIRST_INSTANCE_ID = 100000;

// Sprite frames and background images in one list, placed on pages; entry i
// of the texture-page list is image i.
struct Pages {
    // Images come first, in list order; font glyph entries are appended behind them.
    std::vector<DataFile::TexturePageEntrySpec> entries;
    std::vector<DataFile::TexturePageSpec> pages;
};

// Makes one entry per image in input order, whatever page the packer chose, because sprite and
// background records already hold these positions as entry numbers.
Pages PackImages(const std::vector<const Image*>& images)
{
    const Packing packing = Pack(images, PAGE_SIZE);
    Pages out;
    for (size_t i = 0; i < images.size(); ++i) {
        const PagePlace& at = packing.places[i];
        out.entries.push_back(DataFile::UntrimmedEntry(at.page, at.x, at.y, int16_t(images[i]->Width()),
                                                       int16_t(images[i]->Height())));
    }
    // Pages are encoded in packing order, so the page number stored in an entry is also the index
    // of its page here.
    for (const Image& page : packing.pages)
        out.pages.push_back({0, DataFile::EncodePNG(page.Pixels().data(), page.Width(), page.Height())});
    return out;
}

// The sprite record of one piece of art: bounding box and mask from the
// opaque pixels of all frames.
DataFile::SpriteSpec SpriteRecord(const SpriteArt& art, int32_t firstEntry)
{
    // The art needs at least one frame, since the size is read from frame 0. Pixels of other
    // frames that fall outside that size are left out of the mask.
    DataFile::SpriteSpec s;
    s.name = art.name;
    s.width = art.frames[0].Width();
    s.height = art.frames[0].Height();
    s.xorigin = art.xorigin;
    s.yorigin = art.yorigin;
    // One byte per pixel, row by row, shared by the frames: a pixel is set if it is at least half
    // opaque (alpha 128 or more) in some frame.
    std::vector<uint8_t> mask(size_t(s.width) * s.height, 0);
    for (const Image& frame : art.frames)
        for (int32_t y = 0; y < s.height; ++y)
            for (int32_t x = 0; x < s.width; ++x)
                if ((frame.At(x, y) >> 24) >= 128) mask[size_t(y) * s.width + x] = 1;
    // The box starts inside out, so the first set pixel replaces all four edges. The right and
    // bottom edges are inclusive: set pixels in columns 10 to 20 give left 10 and right 20.
    s.left = s.width, s.top = s.height, s.right = 0, s.bottom = 0;
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.width; ++x)
            if (mask[size_t(y) * s.width + x])
                s.left = std::min(s.left, x), s.right = std::max(s.right, x), s.top = std::min(s.top, y),
                s.bottom = std::max(s.bottom, y);
    // With no set pixel, left is still the width and right still 0. The box then becomes the whole
    // frame, while the mask stays empty.
    if (s.left > s.right) s.left = s.top = 0, s.right = s.width - 1, s.bottom = s.height - 1;
    s.masks = {mask};
    // Frames take consecutive entries: three frames from entry 5 give 5, 6 and 7. This holds
    // because the caller appends the frames to the image list in the same order straight after
    // this call.
    for (size_t f = 0; f < art.frames.size(); ++f) s.frames.push_back(firstEntry + int32_t(f));
    return s;
}

// The game's fonts, each glyph page joining the texture pages. A face that
// cannot be read ends the asset build.
std::vector<DataFile::FontSpec> Fonts(Pages& pages)
{
    // The table is read by font index below, so adding a font to one side without the other stops
    // the build here.
    static_assert(std::size(GAME_FONTS) == Game::font::COUNT);
    std::vector<DataFile::FontSpec> out(Game::font::COUNT);
    for (int32_t i = 0; i < Game::font::COUNT; ++i) {
        DataFile::TrueTypeFontRequest request;
        request.fontFile = LW_GAME_FONT_FILE;
        request.name = GAME_FONTS[i].name;
        request.displayName = GAME_FONT_FACE;
        request.size = GAME_FONTS[i].size;
        request.bold = true;
        std::string error;
        // The shared page and entry lists are passed in to be extended, so this must run after
        // PackImages has filled them and before they are written.
        if (!DataFile::FontFromTrueType(request, pages.pages, pages.entries, &out[size_t(i)], &error)) {
            std::fprintf(stderr, "cannot make %s: %s\n", request.name.c_str(), error.c_str());
            std::exit(1);
        }
    }
    return out;
}

// Each event is a type, a number within that type and a code number. The code numbers run on from
// the scripts' 0 to 3 in BuildGameData and use 4 to 30 once each, so a new event must not reuse
// one.
std::vector<DataFile::ObjectSpec> Objects()
{
    DataFile::ObjectSpec constant;
    constant.name = "obj_constant";
    constant.visible = false;
    constant.persistent = true;
    // Event types: 0 create, 1 destroy, 2 alarm, 3 step, 7 other, 8 draw (number 72: draw begin).
    constant.events = {{0, 0, 4}, {7, 2, 6}, {7, 4, 5}};
    DataFile::ObjectSpec menu;
    menu.name = "obj_menu";
    menu.depth = -1;
    menu.events = {{0, 0, 7}, {1, 0, 8}, {3, 0, 9}, {7, 10, 11}, {7, 11, 10}, {8, 0, 12}};
    DataFile::ObjectSpec main;
    main.name = "obj_main";
    main.events = {{0, 0, 13}};
    // The twelve alarms count downwards: alarm 0 gets 25 and alarm 11 gets 14, which fills the gap
    // between the create event's 13 and the step event's 26.
    for (int32_t alarm = 0; alarm < 12; ++alarm) main.events.push_back({2, alarm, 25 - alarm});
    main.events.insert(main.events.end(), {{3, 0, 26}, {7, 10, 28}, {7, 11, 27}, {8, 0, 29}, {8, 72, 30}});
    return {constant, menu, main};
}

// room_main: the shaft with view 0 on 640 × 480, six lava layers (hidden
// until the game shows them) scrolling upward, and the settings holder.
DataFile::RoomSpec Room()
{
    DataFile::RoomSpec room;
    room.name = "room_main";
    room.width = ROOM_WIDTH;
    room.height = ROOM_HEIGHT;
    room.speed = 60;
    room.colour = 0;
    room.flags = 1; // views enabled
    for (int32_t layer = 0; layer < 6; ++layer) {
        DataFile::RoomBackgroundSpec lava;
        // The first layer shows bg_lava and the other five share fg_lava.
        lava.index = layer == 0 ? Game::background::bg_lava : Game::background::fg_lava;
        // Offset and speed grow with the layer number, so the copies of one picture do not line
        // up: layer 0 has x 0 and speed -1, layer 5 has x 115 and speed -6.
        lava.x = layer * 23;
        lava.vspeed = -(layer + 1);
        room.backgrounds.push_back(lava);
    }
    DataFile::RoomViewSpec view;
    view.visible = true;
    room.views = {view};
    room.instances = {{0, 0, Game::object::obj_constant, int32_t(FIRST_INSTANCE_ID)}};
    return room;
}

// The sounds chunk's entries and the audio chunk's images: sound i keeps
// its image in audio entry i. WAV effects load into one buffer each, the
// music streams from memory and the voice lines are decoded whole at load.
struct SoundChunks {
    std::vector<DataFile::SoundSpec> sounds;
    std::vector<DataFile::AudioEntrySpec> images;
};

// Both lists have one slot per sound index and start out as missing, so an index without art keeps
// its slot and later sounds keep their numbers.
SoundChunks Sounds(const std::vector<SoundArt>& art)
{
    SoundChunks out;
    out.sounds.resize(size_t(Game::sound::COUNT));
    out.images.resize(size_t(Game::sound::COUNT));
    for (DataFile::SoundSpec& s : out.sounds) s.present = false;
    for (DataFile::AudioEntrySpec& e : out.images) e.absent = true;
    for (const SoundArt& sound : art) {
        // The index is not checked, so it must lie between 0 and COUNT - 1. If two sounds share an
        // index, the later one replaces the earlier.
        DataFile::SoundSpec& s = out.sounds[size_t(sound.index)];
        const bool wav = sound.storage == SoundArt::Storage::Wav;
        s.present = true;
        s.name = sound.name;
        s.kind = wav ? 101 : sound.storage == SoundArt::Storage::OggStreamed ? 102 : 103;
        s.extension = wav ? ".wav" : ".ogg";
        s.fileName = sound.name + s.extension;
        s.audioIndex = sound.index;
        // The false clears the absent mark set above; the image goes in the slot that audioIndex
        // names.
        out.images[size_t(sound.index)] = {sound.image, false};
    }
    return out;
}

} // namespace

std::vector<uint8_t> BuildGameData(const GameAssetSet& assets)
{
    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.fileName = "deep-drill-squad";
    header.gameName = "deep_drill_squad";
    header.displayName = "DEEP DRILL SQUAD";
    header.lastInstanceId = FIRST_INSTANCE_ID;
    header.roomOrder = {Game::room::room_main};
    w.Gen8(header);
    DataFile::OptionsSpec options;
    // The audio engine on; the system cursor off (the game draws its own).
    options.flags = (options.flags | 0x4) & ~uint64_t(0x10);
    w.Optn(options);
    const SoundChunks sounds = Sounds(assets.sounds);
    DataFile::Sond(w, sounds.sounds);
    DataFile::Agrp(w, {"audiogroup_default"});

    std::vector<const Image*> images;
    std::vector<DataFile::SpriteSpec> sprites(Game::sprite::COUNT);
    // Indices for which the assets hold no art stay in the list as not present, which keeps the
    // sprite numbers fixed.
    for (DataFile::SpriteSpec& s : sprites) s.present = false;
    for (const SpriteArt& art : assets.sprites) {
        // The record is made before its frames are appended, so the list's current size is the
        // entry of its first frame. After a first sprite of two frames, the next one starts at
        // entry 2.
        sprites[size_t(art.index)] = SpriteRecord(art, int32_t(images.size()));
        for (const Image& frame : art.frames) images.push_back(&frame);
    }
    std::vector<DataFile::BackgroundSpec> backgrounds;
    // Unlike sprites, backgrounds are numbered by their place in this list, so the order of the
    // assets matters.
    for (const BackgroundArt& art : assets.backgrounds) {
        DataFile::BackgroundSpec b;
        b.name = art.name;
        b.transparent = true;
        b.entry = int32_t(images.size());
        images.push_back(&art.image);
        backgrounds.push_back(b);
    }
    Pages pages = PackImages(images);
    const std::vector<DataFile::FontSpec> fonts = Fonts(pages);

    DataFile::Sprt(w, sprites);
    DataFile::Bgnd(w, backgrounds);
    w.Scpt({{"scr_inc", 0}, {"scr_build", 1}, {"scr_ofb", 2}, {"scr_input", 3}});
    w.Glob({});
    DataFile::Font(w, fonts);
    DataFile::Objt(w, Objects());
    DataFile::Room(w, {Room()});
    DataFile::Tpag(w, pages.entries);
    for (const char* tag : {"CODE", "VARI", "FUNC"}) w.EmptyChunk(tag);
    w.Strg();
    DataFile::Txtr(w, pages.pages);
    DataFile::Audo(w, sounds.images);
    return w.Build();
}

} // namespace GameAssets
