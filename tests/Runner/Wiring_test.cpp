// Every service and hook of the built modules is installed by the real
// program's start-up: a whole pass of the runner over a small game, with a
// linked room creation routine that takes a snapshot of the tables. Entries
// that wait for a module not yet built are listed as waiting; a module that
// lands moves its entries to the built list (one line each).
#include "Platform/Console.h"
#include "Base/Error.h"
#include "Base/Error_Context.h"
#include "Base/ProfileMarkers.h"
#include "Code/Code_Collector.h"
#include "Code/Code_Compiled.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/VM_Debug.h"
#include "Debug/Debug_Link.h"
#include "Code/VM_Exec.h"
#include "Code/VM_ObjectOperators.h"
#include "Fixtures/GameSettingsScope.h"
#include "Font/Font_Main.h"
#include "IO/IO_ViewMouseMap.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Surface.h"
#include "IO/IO_Gamepad.h"
#include "IO/IO_VirtualButtons.h"
#include "Networking/Networking_Main.h"
#include "Object/Object_CurrentRoom.h"
#include "Object/Object_Instance.h"
#include "Particle/Particle_Main.h"
#include "PlatformServices/PlatformServices_Main.h"
#include "Room/Room_Class.h"
#include "Run/Run_Hooks.h"
#include "Run/Run_PhysicsSeam.h"
#include "Run/Run_Room.h"
#include "Run/Run_RoomRequest.h"
#include "Run/Run_Step.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_ProgramTables.h"
#include "Skeleton/Skeleton_Animation.h"
#include "Sprite/Sprite_Class.h"
#include "RunnerTestSupport.h"
#include "Support/Support_ChunkRegistry.h"
#include "Code/Code_BuiltinServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WiringTests {

// One row of the table: a label for messages, a check to run while the game is live, and a note
// saying which outcome is expected. The check runs in RoomCreation and its outcome is judged
// later, in the test body, so a row has to give its answer as a plain bool that still means
// something once the run has ended.
struct WiringEntry {
    const char* name;
    // A plain function pointer, so the lambdas in the table must capture nothing: they can reach
    // globals, but not locals. The table holds the question and not its answer; the hook is read
    // when the pointer is called, not when kWiring is initialised, at which time the start-up has
    // not run yet.
    bool (*installed)();
    // Also decides the verdict: with null the test requires the check to give true, with a
    // module's name it requires false and puts the name into the printed list.
    const char* waitingFor; // null: the owning module is built
};

// The # operator turns the argument into text exactly as it is written, so
// BUILT(g_assetLookups[ASSET_SPRITE]) gets the name "g_assetLookups[ASSET_SPRITE]" and a failure
// shows the very expression to look for. The argument must be something that compares with nullptr
// and is visible at namespace scope, since the lambda has no captures.
#define BUILT(entry) {#entry, [] { return entry != nullptr; }, nullptr}
#define WAITING(entry, module) {#entry, [] { return entry != nullptr; }, module}
// The tag must be a string literal, because the name is built by joining adjacent literals:
// READER("PATH") is labelled "the PATH chunk reader". The flag known is there because the lookup
// takes it as an argument; the verdict rests on the returned pointer alone, so a tag that is known
// but has no reader counts as not installed.
#define READER(tag) {"the " tag " chunk reader", [] { bool known = false; return DataFile_FindChunkReader(tag, known) != nullptr; }, nullptr}

// One line per entry.
const WiringEntry kWiring[] = {
    BUILT(g_errorHooks.eventName),
    BUILT(g_errorHooks.objectName),
    BUILT(g_errorHooks.timelineName),
    BUILT(g_errorHooks.interpreterPosition),
    BUILT(g_errorHooks.gameChangePending),
    BUILT(g_errorHooks.postQuit),
    BUILT(g_errorHooks.prepareForDialog),
    BUILT(g_errorHooks.clearInput),
    BUILT(g_errorHooks.debuggerShowError),
    BUILT(g_errorHooks.requestAbort),
    BUILT(g_errorHooks.requestEndGame),

    BUILT(g_collectorHooks.forEachDataStructureValue),
    BUILT(g_vmHooks.scriptCode),
    BUILT(g_vmHooks.pumpMessages),
    BUILT(g_vmHooks.callExtension),
    BUILT(g_builtinFindExtension),
    BUILT(g_gameExtensionHooks.runInitFunctions),
    BUILT(g_gameExtensionHooks.runFinalFunctions),
    BUILT(g_profilerHooks.push),
    BUILT(g_profilerHooks.pop),
    BUILT(g_vmDebugHooks.connected),
    BUILT(g_vmDebugHooks.waitWhilePaused),
    BUILT(g_vmDebugHooks.poll),
    BUILT(g_vmDebugHooks.lastPoll),
    BUILT(g_vmDebugHooks.watchString),
    BUILT(g_debugInstanceCodeName),
    BUILT(g_vmObjectHooks.toPrimitive),
    BUILT(g_vmObjectHooks.toString),
    BUILT(g_vmObjectHooks.toNumber),
    BUILT(g_vmObjectHooks.toInt32),
    BUILT(g_vmObjectHooks.toUint32),
    BUILT(g_vmObjectHooks.toBoolean),
    BUILT(g_vmObjectHooks.relationalCompare),
    BUILT(g_vmObjectHooks.equalityCompare),
    BUILT(g_vmObjectHooks.strictEqualityCompare),
    BUILT(g_vmObjectHooks.hasProperty),
    BUILT(g_vmObjectHooks.raiseTypeError),
    BUILT(g_vmObjectHooks.raiseReferenceError),
    BUILT(g_vmObjectHooks.toObject),
    BUILT(g_vmObjectHooks.getMember),
    BUILT(g_vmObjectHooks.getIndexed),
    BUILT(g_vmObjectHooks.putMember),
    BUILT(g_vmObjectHooks.deleteMember),
    BUILT(g_vmObjectHooks.functionCode),
    BUILT(g_vmObjectHooks.functionRoutine),
    BUILT(g_vmObjectHooks.createArguments),
    BUILT(g_vmObjectHooks.releaseArguments),
    BUILT(g_vmObjectHooks.endLoopIterator),

    BUILT(g_instanceWalks.forEach),
    BUILT(g_instanceWalks.findById),
    BUILT(g_instanceWalks.isAvailable),
    BUILT(g_instanceWalks.objectIndexOf),
    BUILT(g_instanceWalks.objectIsA),
    BUILT(g_instanceWalks.objectName),

    BUILT(g_instanceHooks.collisionMarkMoved),
    BUILT(g_instanceHooks.collisionAddInstance),
    BUILT(g_instanceHooks.collisionRemoveInstance),
    BUILT(g_instanceHooks.computeBoundingBox),
    BUILT(g_instanceHooks.destroyPhysicsBody),
    BUILT(g_instanceHooks.bindPhysicsShape),
    BUILT(g_instanceHooks.spriteFrameCount),
    BUILT(g_instanceHooks.spriteIsSkeleton),
    BUILT(g_instanceHooks.skeletonCreate),
    BUILT(g_instanceHooks.skeletonCopy),
    BUILT(g_instanceHooks.skeletonDelete),
    BUILT(g_instanceHooks.skeletonFrameCount),
    BUILT(g_instanceHooks.motionApplyFrictionGravity),
    BUILT(g_instanceHooks.motionPathStep),

    BUILT(g_roomHooks.layerInitMaps),
    BUILT(g_roomHooks.layerFreeRoom),
    BUILT(g_roomHooks.layerFreeMaps),
    BUILT(g_roomHooks.layerLoadFromRoomData),
    BUILT(g_roomHooks.layerCopyRoomLayers),
    BUILT(g_roomHooks.layerAddInstance),
    BUILT(g_roomHooks.layerCreateInstanceElement),
    BUILT(g_roomHooks.layerRemoveInstance),
    BUILT(g_roomHooks.layerFindInstanceLayer),
    BUILT(g_roomHooks.layerDepth),
    BUILT(g_roomHooks.updateLayers),
    BUILT(g_roomHooks.cameraCreateFromView),
    BUILT(g_roomHooks.cameraDestroy),
    BUILT(g_roomHooks.cameraClone),
    BUILT(g_roomHooks.physicsWorldCreate),
    BUILT(g_roomHooks.physicsWorldCopy),
    BUILT(g_roomHooks.physicsWorldDestroy),
    BUILT(g_roomHooks.physicsWorldSetGravity),
    BUILT(g_roomHooks.collisionDeleteIndex),
    BUILT(g_roomHooks.collisionRebuildIndex),
    BUILT(g_roomHooks.backgroundSize),
    BUILT(g_roomHooks.resetGuiDisplay),

    BUILT(g_particleLayerHooks.addElement),
    BUILT(g_particleLayerHooks.removeElement),

    BUILT(g_currentRoomHooks.speed),
    BUILT(g_currentRoomHooks.size),
    BUILT(g_skeletonHooks.performEvent),
    BUILT(g_spriteHooks.skeletonLoadData),
    BUILT(g_spriteHooks.skeletonLoadFile),
    BUILT(g_spriteHooks.skeletonFree),
    BUILT(g_spriteHooks.skeletonDrawSprite),
    BUILT(g_spriteHooks.perspectiveCameraActive),
    BUILT(g_roomDrawHooks.drawRoom),
    BUILT(g_roomDrawHooks.setBackbufferForRoom),
    BUILT(g_roomDrawHooks.createScriptCamera),
    BUILT(g_roomDrawHooks.freeScriptCamera),
    BUILT(g_roomDrawHooks.cameraInverseViewProjection),

    BUILT(g_frameDebugHooks.linkOpen),
    BUILT(g_frameDebugHooks.waitingForDebugger),
    BUILT(g_frameDebugHooks.tick),
    BUILT(g_frameDebugHooks.profilerStart),
    BUILT(g_frameDebugHooks.profilerSetPaused),
    BUILT(g_frameDebugHooks.profilerBeginFrame),
    BUILT(g_frameDebugHooks.profilerBeginStep),
    BUILT(g_frameDebugHooks.profilerEndStep),
    BUILT(g_frameDebugHooks.profilerFinishFrame),

    BUILT(g_physicsSeamHooks.worldUpdate),
    BUILT(g_physicsSeamHooks.bodyRead),
    BUILT(g_physicsSeamHooks.bodySetPosition),
    BUILT(g_physicsSeamHooks.bodySetRotation),
    BUILT(g_physicsSeamHooks.bodySetLinearVelocity),
    BUILT(g_physicsSeamHooks.bodySetAngularVelocity),
    BUILT(g_physicsSeamHooks.bodySetLinearDamping),
    BUILT(g_physicsSeamHooks.bodySetAngularDamping),
    BUILT(g_physicsSeamHooks.bodySetBullet),
    BUILT(g_physicsSeamHooks.bodySetFixedRotation),
    BUILT(g_physicsSeamHooks.bodySetActive),
    BUILT(g_physicsSeamHooks.worldScale),
    BUILT(g_physicsSeamHooks.worldCollisionPointCount),
    BUILT(g_physicsSeamHooks.worldCollisionPoint),
    BUILT(g_physicsSeamHooks.worldCollisionNormal),

    BUILT(g_windowHooks.requestPause),
    BUILT(g_stepServiceHooks.platformStep),
    BUILT(g_stepServiceHooks.networkPoll),
    BUILT(g_stepServiceHooks.iapEvents),
    BUILT(g_stepServiceHooks.steamProcess),
    BUILT(g_stepServiceHooks.scriptCallbacks),
    BUILT(g_stepServiceHooks.extensionCallbacks),
    BUILT(g_platformServiceHooks.requestGameChange),
    BUILT(g_platformServiceHooks.setDebugChecks),
    BUILT(g_windowHooks.refreshJoysticks),
    BUILT(g_viewMapHooks.currentRoom),
    BUILT(g_viewMapHooks.camera),
    BUILT(g_surfaceServices.applyDefaultCamera),
    BUILT(g_surfaceServices.guiPassActive),
    BUILT(g_surfaceServices.applyGUIProjection),

    BUILT(g_builtinServices.getMouseButton),
    BUILT(g_builtinServices.getMouseLastButton),
    BUILT(g_builtinServices.setMouseButton),
    BUILT(g_builtinServices.setMouseLastButton),
    BUILT(g_builtinServices.getKeyboardKey),
    BUILT(g_builtinServices.getKeyboardLastKey),
    BUILT(g_builtinServices.setKeyboardKey),
    BUILT(g_builtinServices.setKeyboardLastKey),
    BUILT(g_builtinServices.getKeyboardLastChar),
    BUILT(g_builtinServices.setKeyboardLastChar),
    BUILT(g_builtinServices.getKeyboardString),
    BUILT(g_builtinServices.setKeyboardString),
    BUILT(g_builtinServices.spriteIsValid),
    BUILT(g_builtinServices.spriteSize),
    BUILT(g_builtinServices.layerFindById),
    BUILT(g_builtinServices.layerFindByName),
    BUILT(g_builtinServices.layerId),
    BUILT(g_builtinServices.layerIsManaged),
    BUILT(g_builtinServices.layerInstanceDepthChanged),
    BUILT(g_builtinServices.applicationSurface),
    BUILT(g_builtinServices.displayAA),
    BUILT(g_builtinServices.fpsReal),
    BUILT(g_builtinServices.windowCaption),
    BUILT(g_builtinServices.asyncLoad),
    BUILT(g_builtinServices.iapData),
    BUILT(g_builtinServices.currentDate),
    BUILT(g_builtinServices.registerPlatformVariables),
    BUILT(g_builtinServices.readScreenPixels),
    BUILT(g_builtinServices.writePng),

    BUILT(g_virtualButtonServices.guiSize),
    BUILT(g_virtualButtonServices.windowToGui),
    BUILT(g_virtualButtonServices.drawScreenTriangles),

    BUILT(g_debugOverlayHooks.drawAudioOverlay),
    BUILT(g_debugOverlayHooks.drawSyncGroupOverlay),
    BUILT(g_debugOverlayHooks.leftPressAt),

    BUILT(g_assetLookups[ASSET_SPRITE]),
    BUILT(g_assetLookups[ASSET_SOUND]),
    BUILT(g_assetLookups[ASSET_OBJECT]),
    BUILT(g_assetLookups[ASSET_AUDIO]),
    BUILT(g_assetLookups[ASSET_BACKGROUND]),
    BUILT(g_assetLookups[ASSET_PATH]),
    BUILT(g_assetLookups[ASSET_FONT]),
    BUILT(g_assetLookups[ASSET_TIMELINE]),
    BUILT(g_assetLookups[ASSET_SCRIPT]),
    BUILT(g_assetLookups[ASSET_ROOM]),
    BUILT(g_assetLookups[ASSET_SHADER]),
    BUILT(g_platformConstantsInit),
    BUILT(g_builtinFindScript),

    READER("PATH"),
    READER("FONT"),
    READER("SOND"),
    READER("AUDO"),
    READER("AGRP"),
    READER("SHDR"),
    READER("EXTN"),
    // The shader, vertex-format and vertex-buffer built-ins, and the checked
    // vertex writers the debug-checks switch starts with.
    {"the shader built-ins", [] { int id = -1; return Builtin_Find("texture_get_texel_height", &id); }, nullptr},
    {"the vertex-format built-ins", [] { int id = -1; return Builtin_Find("vertex_format_delete", &id); }, nullptr},
    {"the vertex-buffer built-ins", [] { int id = -1; return Builtin_Find("vertex_get_buffer_size", &id); }, nullptr},
    // The sound group's built-ins, the last of them registered.
    {"the audio built-ins", [] { int id = -1; return Builtin_Find("audio_debug", &id) && id >= 0; }, nullptr},
    // The text's fallback font, made from the built-in images.
    {"the built-in images' font", [] { return Font_CreateDefault() != nullptr; }, nullptr},
    // The "Particle.." group of built-ins, and the particle shapes made at graphics start.
    {"the particle built-ins", [] { int id = -1; return Builtin_Find("effect_clear", &id) && id >= 0; }, nullptr},
    {"the particle shape textures", [] { return g_particles.shapeTextures[PARTICLE_SHAPE_COUNT - 1] != nullptr; }, nullptr},
    // The "3D.." group: the d3d_ names of a version 1 data file and the matrix names.
    {"the 3-D built-ins", [] { int id = -1; return Builtin_Find("d3d_model_floor", &id) && Builtin_Find("frustum_test_sphere", &id); }, nullptr},
    // The buffer group's built-ins, the last of them registered.
    {"the buffer built-ins", [] { int id = -1; return Builtin_Find("buffer_copy_from_vertex_buffer", &id) && id >= 0; }, nullptr},
    // The direct entries through which compiled code writes and reads numbers.
    {"the buffer write and read direct entries", [] {
        // Two separate ids, as both table entries are inspected below.
        int write = -1, read = -1;
        // The order matters: && stops at the first lookup that fails, so the table is indexed with
        // write and read only after both names were found. With the direct tests first, an id
        // still at -1 would index before the start of the entries.
        return Builtin_Find("buffer_write", &write) && Builtin_Find("buffer_read", &read) &&
               g_builtinTable.entries[write].direct != nullptr && g_builtinTable.entries[read].direct != nullptr;
    }, nullptr},
    // The file group's built-ins, the last of them registered.
    {"the file built-ins", [] { int id = -1; return Builtin_Find("load_csv", &id) && id >= 0; }, nullptr},
    // The web-request built-ins, registered after the file group's.
    {"the web-request built-ins", [] { int id = -1; return Builtin_Find("http_request", &id) && id >= 0; }, nullptr},
    // The "Interaction.." group of built-ins (the high scores' start-up and
    // shutdown are checked by HighScoreRun).
    {"the interaction built-ins", [] { int id = -1; return Builtin_Find("keyboard_check_pressed", &id); }, nullptr},
    // The "Gamepad.." group, its controller interface and the window's pad slots.
    {"the game-pad built-ins", [] { int id = -1; return Builtin_Find("gamepad_set_colour", &id); }, nullptr},
    {"the game pads' controller interface", [] { return g_gamepads.controllersLoaded; }, nullptr},
    {"the game-pad slots", [] { return Gamepad_Count() == 12; }, nullptr},
    // The platform services: the local notifications before their group, the
    // group itself, the app-tile stubs after it, and the constants.
    {"the local-notification built-ins", [] { int id = -1; return Builtin_Find("push_cancel_local_notification", &id); }, nullptr},
    {"the platform-service built-ins", [] { int id = -1; return Builtin_Find("get_timer", &id) && Builtin_Find("video_set_volume", &id); }, nullptr},
    {"the app-tile built-ins", [] { int id = -1; return Builtin_Find("win8_livetile_notification_end", &id); }, nullptr},
    {"the platform constants", [] { return Constant_Find("fb_login_forcing_safari") != nullptr; }, nullptr},
    // The "Networking.." group, and the networking event run on the instances.
    {"the network built-ins", [] { int id = -1; return Builtin_Find("network_set_config", &id) && id >= 0; }, nullptr},
    {"the networking event's dispatch", [] { return g_network.performEvent == Network_PerformEvent; }, nullptr},
    // The frame's timing markers, started by the scene's begin.
    {"the frame's timing markers", [] { return g_timing.started && g_timing.count > 0; }, nullptr},
};

#undef BUILT
#undef WAITING
#undef READER

// Taken from the array itself, so adding or removing a row needs no count to be updated. The test
// compares it with the size of the snapshot and uses it as the loop's bound.
constexpr size_t kEntryCount = sizeof kWiring / sizeof kWiring[0];
// The snapshot, shared by RoomCreation, which fills it during the run, and the test, which reads
// it afterwards. Element i is the outcome for kWiring[i], so the two must keep the same order and
// length. It stays empty if the room's code is not reached.
std::vector<bool> s_installed;

// The room's creation code: the snapshot, then the end of the game.
void RoomCreation(CInstance*, CInstance*)
{
    // Starts from nothing, so that running the routine again replaces the snapshot; appended
    // results would make the size differ from kEntryCount and shift the rows.
    s_installed.clear();
    // The checks have to run here, inside the game, because the test regains control only after
    // Runner_Main has returned and its scopes have closed. Outcomes are just recorded, without an
    // expectation, so one missing hook does not keep the others from being looked at. Some checks
    // do more than read a pointer: the fallback font's row calls Font_CreateDefault.
    for (const WiringEntry& e : kWiring) s_installed.push_back(e.installed());
    // Left queued for the shutdown to release.
    RValue left;
    ValueMakeString(left, "left for the shutdown");
    // Posts one value, the count being 1. Nothing in this routine takes it out again, which gives
    // the test's later look at ScriptCallbacks_Pending something to prove.
    ScriptCallbacks_PostValues(1, &left);
    // Releases what this routine's own RValue holds; the queue's entry is the shutdown's business.
    ValueFree(left);
    // Asks for the end of the game, so that Runner_Main can return to the test. This routine makes
    // no other request that would end the run.
    RoomRequestCode = ROOM_REQUEST_END_GAME;
}

// The link between the data file and RoomCreation is the name: it has to agree with the name of
// the room's creation code in the game that OneRoomLinkedGame writes. If the routine is not
// reached, s_installed stays empty and the test stops at its size check.
const RoutineEntry s_routines[] = {{"lwl_Room_room_main_Create", RoomCreation, nullptr}};

// Handed to Runner_Main as the game's link step. It fills in the caller's record and returns the
// same pointer, so ownership does not change; fields other than the two set here keep whatever the
// caller put there.
CompiledCodeLinkRecord* FillGame(CompiledCodeLinkRecord* record)
{
    record->routineCount = sizeof s_routines / sizeof s_routines[0];
    // Points at a static array, so the address stays valid for the whole run and after it.
    record->routines = s_routines;
    return record;
}

// Works in three stages: write a one-room game to a scratch folder, let the real entry point run
// it until RoomCreation asks for the end, then compare the snapshot with the table row by row.
// Nothing is installed by hand here, so a hook counts only if it was set by the time the room's
// code runs.
TEST(Wiring, TheStartUpInstallsEveryServiceOfTheBuiltModules)
{
    // Declared outside the inner block so that the folder outlives the run that reads the game
    // from it.
    ScratchFolder folder;
    const std::string game = folder.File("wiring.win");
    // An ASSERT, since without the file there is no run to judge; it leaves the test before any
    // output is captured.
    ASSERT_TRUE(OneRoomLinkedGame().WriteFile(game));
    {
        // The scopes live in a block of their own and are destroyed at its end, the tables' scope
        // first, before the expectations below. Those therefore rely on the recorded bools and do
        // not call the checks again.
        GameSettingsScope settings;
        ProgramTablesScope tables;
        // Keeps the runner's own console output out of the test's. Each capture must be closed by
        // GetCapturedStdout before another can start.
        testing::internal::CaptureStdout();
        // EXPECT and not ASSERT: an ASSERT that failed would return from the test with the capture
        // still open. A bad exit code is reported and the test goes on to the snapshot, which may
        // show why.
        EXPECT_EQ(Runner_Main({"-game", game}, FillGame), 0);
        // Called to end the capture; the text is dropped.
        testing::internal::GetCapturedStdout();
    }
    // Guards the loop below, which indexes s_installed up to kEntryCount: an empty snapshot would
    // be read out of bounds.
    ASSERT_EQ(s_installed.size(), kEntryCount) << "the room's creation code did not run";
    // Looks at the value RoomCreation posted and left behind; -1 is the answer expected once
    // nothing is queued. It comes after the size check, so by now the posting routine is known to
    // have run.
    EXPECT_EQ(ScriptCallbacks_Pending(), -1) << "the shutdown did not release the platform services' queue";
    std::string waiting;
    for (size_t i = 0; i < kEntryCount; ++i) {
        const WiringEntry& e = kWiring[i];
        // Both kinds of row can fail. A built row fails when its hook is missing; a waiting row
        // fails when its hook is present, which forces the table to be brought up to date as soon
        // as a module lands.
        if (e.waitingFor == nullptr) {
            EXPECT_TRUE(s_installed[i]) << e.name << " is not installed by the start-up";
        } else {
            EXPECT_FALSE(s_installed[i]) << e.name << " is installed now: list it as built";
            // Gathers one indented line per waiting row, the name followed by its module in
            // brackets.
            waiting += std::string("  ") + e.name + " (" + e.waitingFor + ")\n";
        }
    }
    // Printed after the capture has ended, so it reaches the test's own output. It is information
    // and not a verdict; with no waiting rows the string is empty and the heading stands alone.
    std::printf("Waiting for modules not built yet:\n%s", waiting.c_str());
}

} // namespace WiringTests
