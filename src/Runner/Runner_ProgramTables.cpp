/*
 * Walks one fixed list of set-up and release hooks forwards at program start and backwards at
 * exit. A counter shared by both walks records how many rows set-up has passed, so the release
 * visits exactly those rows. A row with a null hook is stepped over but still counted, which keeps
 * the two walks in step.
 */
#include "Runner/Runner_ProgramTables.h"

#include "Base/Random.h"
#include "Code/Code_Object.h"
#include "Code/Code_Variable.h"
#include "Extension/Extension_Main.h"
#include "Graphics/Graphics_Camera.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Object/Object_InstanceMap.h"
#include "Object/Object_StepQueues.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_Frame.h"
#include "Sprite/Sprite_NameMap.h"

namespace {

void SetUpMemoryManager()
{
    MemoryManager::Init();
}

void SeedRandom()
{
    // Gives the generator a fixed starting state; PrepareGame seeds it again before the game's
    // data is loaded.
    Random_Seed(0);
}

void ResetGameClock()
{
    g_GameClock.Reset();
}

// In set-up order. Owners not in place yet keep empty hooks; each fills its
// row when it lands.
const ProgramTable PROGRAM_TABLES[] = {
    {"global flag table of variables", nullptr, Variable_FreeGlobalFlags},
    {"instance-id map", nullptr, InstanceMap::Release},
    {"script-object registry", ScriptObjectRegistry_Init, ScriptObjectRegistry_Release},
    {"room-layer element pools", Layer_ResetState, Layer_FreePools},
    {"consoles", nullptr, nullptr},
    {"memory-manager pool bookkeeping", SetUpMemoryManager, nullptr},
    {"render-state cache and draw state", GPUState::Reset, nullptr},
    {"pending lists of the runner", nullptr, StepQueues_Free},
    {"objects owned by the room start", nullptr, nullptr},
    {"camera table", nullptr, CameraManager::FreeAll},
    {"live-room array", nullptr, nullptr},
    {"game clock", ResetGameClock, nullptr},
    {"sprite-name map", SpriteNameMap::Init, nullptr},
    {"extension-function table", nullptr, Extension_FreeAll},
    {"random generator", SeedRandom, nullptr},
    {"room table", nullptr, Room_FreeAll},
    {"surface map", Surface_Init, Surface_Shutdown},
    {"high-score texts", nullptr, nullptr},
    {"render-target stack", nullptr, nullptr},
    {"physics fixture map", nullptr, nullptr},
    {"legacy music table", nullptr, nullptr},
    {"legacy sound table", nullptr, nullptr},
    {"frustum-test cache", nullptr, nullptr},
    {"audio tables", nullptr, nullptr},
    {"audio id counter", nullptr, nullptr},
    {"physics joint map", nullptr, nullptr},
};
constexpr int PROGRAM_TABLE_COUNT = sizeof(PROGRAM_TABLES) / sizeof(PROGRAM_TABLES[0]);

// How many tables were set up (so a release without set-up does nothing).
int g_setUpCount = 0;

} // namespace

const ProgramTable* ProgramTables_List(int* count)
{
    *count = PROGRAM_TABLE_COUNT;
    return PROGRAM_TABLES;
}

void ProgramTables_SetUp()
{
    // The shared counter is the loop variable, so a second call finds it at the end of the list
    // and runs no hook twice.
    for (; g_setUpCount < PROGRAM_TABLE_COUNT; ++g_setUpCount) {
        if (PROGRAM_TABLES[g_setUpCount].setUp != nullptr) PROGRAM_TABLES[g_setUpCount].setUp();
    }
}

void ProgramTables_Release()
{
    while (g_setUpCount > 0) {
        // The counter goes down before the hook is called because it stands one past the last row
        // done: with 26 rows set up, the first release looks at row 25 and the last at row 0. At 0
        // a new set-up can start again.
        --g_setUpCount;
        if (PROGRAM_TABLES[g_setUpCount].release != nullptr) PROGRAM_TABLES[g_setUpCount].release();
    }
}
