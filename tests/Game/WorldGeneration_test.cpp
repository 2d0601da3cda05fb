// obj_main's set-up of a game over many seeds: each world is checked for the
// properties its generation promises, and a seed played twice gives the same
// world. The runs restart the room from obj_main's step, so the first world
// is made in title mode and the others in play mode, at every difficulty.
#include "GameRun.h"

#include "Base/Random.h"
#include "Code/Code_Function.h"
#include "Function/Function_Data_Structures.h"
#include "Object/Object_Instance.h"
#include "Support/Support_DsGrid.h"
#include "Support/Support_DsList.h"
#include "Support/Support_DsPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace WorldGenerationTests {

using namespace Game;

// What one world was made from and what it looks like.
struct World {
    int32_t seed = 0;
    double difficulty = 0;
    bool title = false;
    std::string digest; // every cell's type, image and rotation, the rocks, clouds and code
};

std::vector<int32_t> s_seeds;
size_t s_next = 0;
int32_t s_seed = 0;
std::vector<World> s_worlds;

// randomize, seeded from the test's list instead of the clock.
void SeededRandomize(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    s_seed = s_seeds[s_next++ % s_seeds.size()];
    ValueMakeReal(result, Random_Seed(s_seed));
}

double Slot(CInstance* self, int32_t s) { return ValueToReal(*self->SlotAt(s)); }
CDS_Grid* GridOf(CInstance* self, int32_t s) { return g_DsGridPool.Get(int32_t(Slot(self, s))); }
CDS_List* ListOf(CInstance* self, int32_t s) { return g_DsListPool.Get(int32_t(Slot(self, s))); }
double Cell(CDS_Grid* g, int c, int r) { return ValueToReal(g->CellAt(c, r)); }
double Entry(CDS_List* l, int i) { return ValueToReal(*l->GetItem(i)); }

// Checks one freshly made world and returns its description.
World Inspect(CInstance* self)
{
    World w;
    w.seed = s_seed;
    w.difficulty = Setting(slot::difficulty);
    w.title = Slot(self, slot::intro) == 1;
    const std::string where = "seed " + std::to_string(w.seed) + " difficulty " + std::to_string(w.difficulty);

    CDS_Grid* types = GridOf(self, slot::type_grid);
    CDS_Grid* hps = GridOf(self, slot::hp_grid);
    for (int32_t s : {slot::type_grid, slot::check_grid, slot::image_grid, slot::rot_grid, slot::hp_grid}) {
        CDS_Grid* g = GridOf(self, s);
        EXPECT_TRUE(g != nullptr && g->Width() == 45 && g->Height() == 600) << where;
    }
    const double hitPoints[] = {0, 1, 1, 2, 9999, 99999};
    int wallCells = 0, emptiedWallCells = 0;
    for (int c = 0; c < 45; ++c) {
        for (int r = 0; r < 600; ++r) {
            const double type = Cell(types, c, r), hp = Cell(hps, c, r);
            const double dStart = std::hypot(c - 22.0, r - 22.0);
            if (dStart <= 32) {
                EXPECT_TRUE(type == 0 && hp == 0) << where << " start cell " << c << "," << r;
            }
            // The walls win over every disk before them; only a cell at a
            // disk's rim that hangs by one side is emptied by the autotiling.
            if (std::hypot(c - 0.0, r - 399.0) <= 17 || std::hypot(c - 45.0, r - 399.0) <= 19) {
                EXPECT_TRUE((type == 5 || type == 0) && hp == 99999) << where << " wall cell " << c << "," << r;
                wallCells += 1;
                emptiedWallCells += type == 0;
            }
            EXPECT_TRUE(type >= 0 && type <= 5 && type == std::floor(type)) << where;
            // A solid cell carries its type's hit points (scr_build's removals
            // empty a cell and leave its hit points).
            if (type > 0 && type <= 5) {
                EXPECT_EQ(hp, hitPoints[int(type)]) << where << " cell " << c << "," << r;
            }
            EXPECT_EQ(Cell(GridOf(self, slot::check_grid), c, r), 0);
            const double image = Cell(GridOf(self, slot::image_grid), c, r);
            const double rot = Cell(GridOf(self, slot::rot_grid), c, r);
            EXPECT_TRUE(image >= 0 && image <= 5 && std::fmod(rot, 90) == 0 && rot < 360) << where;
            w.digest += char('0' + type);
            w.digest += char('0' + image);
            w.digest += char('0' + rot / 90);
        }
    }

    EXPECT_LE(emptiedWallCells, 4) << where << " of " << wallCells;

    const double code = Slot(self, slot::panel_match), length = Slot(self, slot::panel_length);
    EXPECT_EQ(length, w.difficulty == 0 ? 4 : 6) << where;
    EXPECT_GE(code, std::pow(10, length - 1)) << where;
    EXPECT_LT(code, std::pow(10, length)) << where;
    EXPECT_EQ(code, std::floor(code)) << where;

    const int clouds = ListOf(self, slot::cloud_x)->Size();
    EXPECT_TRUE(clouds >= 8 && clouds <= 15) << where << " clouds " << clouds;
    for (int32_t s : {slot::cloud_y, slot::cloud_speed, slot::cloud_scale, slot::cloud_alpha})
        EXPECT_EQ(ListOf(self, s)->Size(), clouds);

    for (auto [xs, ys] : {std::pair{slot::bigrock_x, slot::bigrock_y}, {slot::exprock_x, slot::exprock_y}}) {
        CDS_List* x = ListOf(self, xs);
        CDS_List* y = ListOf(self, ys);
        EXPECT_EQ(x->Size(), y->Size());
        for (int i = 0; i < x->Size(); ++i) {
            EXPECT_GT(std::hypot(Entry(x, i) / 16 - 22, Entry(y, i) / 16 - 22), 32) << where;
            w.digest += std::to_string(Entry(x, i)) + "," + std::to_string(Entry(y, i)) + ";";
        }
    }
    CDS_List* hp = ListOf(self, slot::exprock_hp);
    for (int i = 0; i < hp->Size(); ++i) EXPECT_EQ(Entry(hp, i), 2);
    for (int i = 0; i < clouds; ++i) w.digest += std::to_string(Entry(ListOf(self, slot::cloud_x), i)) + ";";
    w.digest += std::to_string(code);

    // Title mode parks the ship out of sight and scrolls the view.
    EXPECT_EQ(Slot(self, slot::cha_y), w.title ? -9999 : 320) << where;
    EXPECT_EQ(self->GetAlarm(0), w.title ? 1800 : -1) << where;
    EXPECT_EQ(Slot(self, slot::esc_time), 3600 - 600 * w.difficulty);
    return w;
}

TEST(WorldGeneration, EveryWorldKeepsItsPromisesAndASeedGivesOneWorld)
{
    s_seeds = {11, 12, 13, 14, 15, 16, 17, 18, 19, 11, 12, 13};
    s_next = 0;
    s_worlds.clear();
    // Created first, before any randomize: the seeded one goes in.
    GameRun::after[4] = [](CInstance*) { Builtin_Replace("randomize", SeededRandomize); };
    GameRun::after[13] = [](CInstance* self) { s_worlds.push_back(Inspect(self)); };
    // Each world's first step asks for the next: the difficulty cycles and
    // the room restarts.
    GameRun::after[26] = [](CInstance* self) {
        if (s_worlds.size() == s_seeds.size()) return GameRun::End();
        SetSetting(slot::difficulty, double(s_worlds.size() % 3));
        SetBuiltin(self, var::room, room::room_main);
    };
    std::string log;
    EXPECT_EQ(GameRun::Play(std::vector<GameRun::InputStep>(s_seeds.size()), &log), 0);
    ASSERT_EQ(s_worlds.size(), s_seeds.size()) << log;
    EXPECT_TRUE(s_worlds[0].title);
    EXPECT_FALSE(s_worlds[1].title);
    std::map<int32_t, std::map<double, std::string>> seen;
    for (const World& w : s_worlds) {
        auto [at, fresh] = seen[w.seed].emplace(w.difficulty, w.digest);
        if (!fresh) {
            EXPECT_EQ(at->second, w.digest) << "seed " << w.seed;
        }
    }
    // Seeds played twice at the same difficulty: 11, 12 and 13 come back
    // at indices 9, 10, 11, whose difficulties 0, 1, 2 match 0, 1, 2.
    EXPECT_EQ(s_worlds[9].digest, s_worlds[0].digest) << "title and play mode draw the same world";
    EXPECT_NE(s_worlds[1].digest, s_worlds[2].digest);
    EXPECT_EQ(log.find("out of bounds"), std::string::npos) << log;
}

} // namespace WorldGenerationTests
