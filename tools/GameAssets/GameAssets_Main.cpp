// deep-drill-squad-assets: draws the game's art, builds its data file and
// writes it with the contact sheet into the folder given.
//   deep-drill-squad-assets <output folder>
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Textures.h"
#include "GameAssets/GameAssets_DataFile.h"
#include "GameAssets/GameAssets_Sheet.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    GameAssets::GameAssetSet assets{GameAssets::DrawSprites(), GameAssets::DrawBackgrounds()};

    const GameAssets::Image sheet = GameAssets::ContactSheet(assets.sprites, assets.backgrounds);
    const std::string sheetPath = folder + "/contact_sheet.png";
    if (!DataFile::WriteBytes(sheetPath, DataFile::EncodePNG(sheet.Pixels().data(), sheet.Width(), sheet.Height()))) {
        std::fprintf(stderr, "cannot write %s\n", sheetPath.c_str());
        return 1;
    }
    const std::string dataPath = folder + "/deep-drill-squad.win";
    if (!DataFile::WriteBytes(dataPath, GameAssets::BuildGameData(assets))) {
        std::fprintf(stderr, "cannot write %s\n", dataPath.c_str());
        return 1;
    }
    return 0;
}
