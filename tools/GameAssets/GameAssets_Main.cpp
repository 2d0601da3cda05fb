// deep-drill-squad-assets: makes the game's art and sounds, builds its data
// file and writes it, with a contact sheet of the art, a text card of the
// fonts and a copy of every sound to listen to, into the output folder.
//   deep-drill-squad-assets <output folder> <voice folder>
// The voice folder holds the voice lines espeak-ng spoke ("vo_title.wav" ...).
#include "DataFile/DataFileWriter_Textures.h"
#include "GameAssets/GameAssets_DataFile.h"
#include "GameAssets/GameAssets_Sheet.h"
#include "GameAssets/GameAssets_Sounds.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Writes the file only when its content changes, so that what is built from
// it is not rebuilt for nothing.
bool WriteIfChanged(const std::string& path, const std::vector<uint8_t>& bytes)
{
    {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.good() || in.eof())
            if (old == bytes) return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (out) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> <voice folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    GameAssets::GameAssetSet assets{GameAssets::DrawSprites(), GameAssets::DrawBackgrounds(),
                                    GameAssets::MakeSounds(argv[2])};

    const GameAssets::Image sheet = GameAssets::ContactSheet(assets.sprites, assets.backgrounds);
    bool ok = WriteIfChanged(folder + "/contact_sheet.png",
                             DataFile::EncodePNG(sheet.Pixels().data(), sheet.Width(), sheet.Height()));
    const GameAssets::Image card = GameAssets::FontCard();
    ok &= card.Width() > 0 &&
          WriteIfChanged(folder + "/font_card.png", DataFile::EncodePNG(card.Pixels().data(), card.Width(), card.Height()));
    std::filesystem::create_directories(folder + "/sounds");
    for (const GameAssets::SoundArt& sound : assets.sounds) {
        const char* extension = sound.storage == GameAssets::SoundArt::Storage::Wav ? ".wav" : ".ogg";
        ok &= WriteIfChanged(folder + "/sounds/" + sound.name + extension, sound.image);
    }
    ok &= WriteIfChanged(folder + "/deep-drill-squad.win", GameAssets::BuildGameData(assets));
    return ok ? 0 : 1;
}
