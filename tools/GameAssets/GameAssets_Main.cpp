// deep-drill-squad-assets: makes the game's art and sounds, builds its data
// file and writes it, with a contact sheet of the art, a text card of the
// fonts and a copy of every sound to listen to, into the output folder; and
// the program's icon ("Game_Icon_Data.cpp", and "icon_<side>.png" to look at).
//   deep-drill-squad-assets <output folder> <voice folder>
// The voice folder holds the voice lines espeak-ng spoke ("vo_title.wav" ...).
#include "DataFile/DataFileWriter_Textures.h"
#include "GameAssets/GameAssets_DataFile.h"
#include "GameAssets/GameAssets_Sheet.h"
#include "GameAssets/GameAssets_Sounds.h"
#include "Raster/Raster_IconSource.h"

#include <cstdio>
#include <filesystem>
#include <string>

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
    bool ok = Raster::WriteIfChanged(folder + "/contact_sheet.png",
                                     DataFile::EncodePNG(sheet.Pixels().data(), sheet.Width(), sheet.Height()));
    const GameAssets::Image card = GameAssets::FontCard();
    const std::vector<uint8_t> cardPng = DataFile::EncodePNG(card.Pixels().data(), card.Width(), card.Height());
    ok &= card.Width() > 0 && Raster::WriteIfChanged(folder + "/font_card.png", cardPng);
    std::filesystem::create_directories(folder + "/sounds");
    for (const GameAssets::SoundArt& sound : assets.sounds) {
        const char* extension = sound.storage == GameAssets::SoundArt::Storage::Wav ? ".wav" : ".ogg";
        ok &= Raster::WriteIfChanged(folder + "/sounds/" + sound.name + extension, sound.image);
    }
    ok &= Raster::WriteIfChanged(folder + "/deep-drill-squad.win", GameAssets::BuildGameData(assets));
    ok &= Raster::WriteIcon("deep-drill-squad-assets", GameAssets::DrawIconImages(), folder + "/Game_Icon_Data.cpp",
                            folder + "/icon_");
    return ok ? 0 : 1;
}
