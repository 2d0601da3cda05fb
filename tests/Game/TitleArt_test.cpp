// The title art as the asset build draws it: the game's name read back from
// the title overlay sprite cell by cell against pictures of its letters, and
// a picture of the title over the backdrop ("title_art.png") for people to
// look at.
#include "Font/FontFixture.h"
#include "GameAssets/GameAssets_Art.h"
#include "Game_Resources.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace TitleArtTests {

using namespace GameAssets;

// How the title's letters must look: seven rows of five cells, '#' set.
const std::map<char, std::string> kLetters = {
    {'A', " ### #   ##   #######   ##   ##   #"}, {'D', "#### #   ##   ##   ##   ##   ##### "},
    {'E', "######    #    #### #    #    #####"}, {'I', " ###   #    #    #    #    #   ### "},
    {'L', "#    #    #    #    #    #    #####"}, {'P', "#### #   ##   ##### #    #    #    "},
    {'Q', " ### #   ##   ##   ## # ##  #  ## #"}, {'R', "#### #   ##   ##### # #  #  # #   #"},
    {'S', " #####    #     ###     #    ##### "}, {'U', "#   ##   ##   ##   ##   ##   # ### "},
    {' ', "                                   "},
};

const SpriteArt& Sprite(const std::vector<SpriteArt>& sprites, int32_t index)
{
    for (const SpriteArt& s : sprites)
        if (s.index == index) return s;
    ADD_FAILURE() << "no sprite " << index;
    return sprites.front();
}

TEST(TitleArt, TheOverlaySpellsTheGamesNameLetterByLetter)
{
    const std::vector<SpriteArt> sprites = DrawScenerySprites();
    const Image& title = Sprite(sprites, Game::sprite::spr_titleoverlay).frames.at(0);
    ASSERT_EQ(title.Width(), 640);
    ASSERT_EQ(title.Height(), 480);
    // The name is centred at scale 4 with its middle on row 140; a cell is
    // lettered when its centre has the molten colour (red above 0xA0),
    // unlike the dark shadow, the outline and the clear background.
    const std::string name = "DEEP DRILL SQUAD";
    const int32_t scale = 4, left = (640 - PixelTextWidth(name, scale)) / 2, top = 140 - 7 * scale / 2;
    for (size_t n = 0; n < name.size(); ++n) {
        std::string cells;
        for (int32_t row = 0; row < 7; ++row)
            for (int32_t column = 0; column < 5; ++column) {
                const Colour c = title.At(left + int32_t(n) * 6 * scale + column * scale + scale / 2,
                                          top + row * scale + scale / 2);
                cells += (c >> 24) == 0xFF && ((c >> 16) & 0xFF) > 0xA0 ? '#' : ' ';
            }
        EXPECT_EQ(cells, kLetters.at(name[n])) << "letter " << n << " '" << name[n] << "'";
    }

    // The title over the backdrop as the menu first shows it.
    Image picture = Sprite(sprites, Game::sprite::spr_backg).frames.at(0);
    picture.Draw(title, 0, 0);
    EXPECT_TRUE(FontTest::SavePicture("title_art.png", picture.Pixels()));
}

// The letters of the pixel font that look most alike stay apart.
TEST(TitleArt, LookAlikeLettersAndDigitsDiffer)
{
    auto drawn = [](char c) {
        Image cell(5, 7);
        PixelText(cell, std::string(1, c), 0, 0, 1, Rgb(0xFFFFFF));
        std::string cells;
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 5; ++x) cells += cell.At(x, y) >> 24 ? '#' : ' ';
        return cells;
    };
    EXPECT_EQ(drawn('S'), kLetters.at('S'));
    const char* const alike[] = {"S53", "Z2", "O0Q", "B8", "I1"};
    for (const char* group : alike)
        for (const char* a = group; *a != '\0'; ++a)
            for (const char* b = a + 1; *b != '\0'; ++b) EXPECT_NE(drawn(*a), drawn(*b)) << *a << " and " << *b;
}

} // namespace TitleArtTests
