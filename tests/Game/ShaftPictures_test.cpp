// A freshly generated shaft at three depths, for people to look at: the play
// field's terrain drawn cell by cell with its frame and rotation (type 1 dirt,
// 2 sand, 3 rock, 4 obsidian, 5 the walls in sand), and the big and explosive
// rocks, into "shaft_top.png", "shaft_middle.png" and "shaft_bottom.png".
#include "GameRun.h"

#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Support/Support_DsGrid.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

namespace ShaftPicturesTests {

using namespace Game;

// Below the cleared start, the middle, and the bottom with its walls.
constexpr double DEPTHS[] = {480, 2960, 5920};
const char* const NAMES[] = {"shaft_top.png", "shaft_middle.png", "shaft_bottom.png"};
constexpr int32_t CELL_SPRITES[] = {-1, sprite::spr_dirt, sprite::spr_sand, sprite::spr_rock, sprite::spr_obsidian,
                                    sprite::spr_sand};

double Slot(CInstance* self, int32_t s) { return ValueToReal(*self->SlotAt(s)); }

void DrawShaft(CInstance* self)
{
    const double top = BuiltinReal(self, var::view_yview, 0);
    CDS_Grid* types = g_DsGridPool.Get(int32_t(Slot(self, slot::type_grid)));
    CDS_Grid* images = g_DsGridPool.Get(int32_t(Slot(self, slot::image_grid)));
    CDS_Grid* rotations = g_DsGridPool.Get(int32_t(Slot(self, slot::rot_grid)));
    for (int r = int(top / 16); r <= int(top / 16) + 30 && r < 400; ++r) {
        for (int c = 0; c < 44; ++c) {
            const int type = ValueToInt32(types->CellAt(c, r));
            if (type <= 0 || type > 5) continue;
            SpriteDraw(Sprite_ByIndex(CELL_SPRITES[type]), ValueToInt32(images->CellAt(c, r)), float(c * 16 + 8),
                           float(r * 16 + 8), 1, 1, float(ValueToReal(rotations->CellAt(c, r))), 0xFFFFFF, 1);
        }
    }
    for (auto [xs, ys, rock] : {std::tuple{slot::bigrock_x, slot::bigrock_y, sprite::spr_bigrock},
                                {slot::exprock_x, slot::exprock_y, sprite::spr_exp_rock}}) {
        CDS_List* x = g_DsListPool.Get(int32_t(Slot(self, xs)));
        CDS_List* y = g_DsListPool.Get(int32_t(Slot(self, ys)));
        for (int i = 0; i < x->Size(); ++i)
            SpriteDraw(Sprite_ByIndex(rock), 0, float(ValueToReal(*x->GetItem(i))), float(ValueToReal(*y->GetItem(i))), 1, 1,
                           0, 0xFFFFFF, 1);
    }
}

TEST(ShaftPictures, AFreshShaftAtThreeDepths)
{
    static int frame;
    static int saved;
    frame = 0;
    saved = 0;
    // The title's world is left at once for a game's, which has no menu over it.
    GameRun::after[26] = [](CInstance* self) {
        if (frame == 0) SetBuiltin(self, var::room, room::room_main);
        if (frame >= 1 && frame <= 3) SetBuiltin(self, var::view_yview, DEPTHS[frame - 1], 0);
        if (frame == 4) GameRun::End();
        ++frame;
    };
    GameRun::after[29] = [](CInstance* self) {
        if (frame < 2 || frame > 4) return;
        DrawShaft(self);
        GameRun::SaveScreenshot(NAMES[frame - 2]);
        ++saved;
    };
    std::string log;
    EXPECT_EQ(GameRun::Play(std::vector<GameRun::InputStep>(8), &log), 0);
    EXPECT_EQ(saved, 3) << log;
}

} // namespace ShaftPicturesTests
