/*
 * Connects the sound system to the data-file loader, the asset name lookups and the debug overlay.
 * The readers for sounds and audio ask which system is chosen each time they run and hand the same
 * bytes to the audio engine or to the legacy table, so just one of the two is filled.
 */
#include "Sound/Sound_Module.h"

#include "Code/Code_Constant.h"
#include "Graphics_API/Graphics_DebugOverlay.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"
#include "Sound/Audio_DebugOverlay.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Sound_Main.h"

namespace {

bool ReadSounds(uint8_t* payload, uint32_t length, uint8_t* block)
{
    return Audio_EngineChosen() ? Audio_Load(payload, length, block) : Sound_Init(payload, length, block);
}

bool ReadAudio(uint8_t* payload, uint32_t length, uint8_t* block)
{
    return Audio_EngineChosen() ? Audio_WAVs(payload, length, block, g_DataFile.size, 0)
                                : Wave_Init(payload, length, block);
}

bool ReadGroups(uint8_t* payload, uint32_t length, uint8_t* block)
{
    // Only the audio engine reads groups; for the legacy system the chunk is passed over and
    // reported as read.
    return !Audio_EngineChosen() || AudioGroup_Load(payload, length, block);
}

void ResetSounds()
{
    // Both systems are emptied, whichever was chosen.
    Sound_Clear();
    Audio_FreeSounds();
    AudioGroup_Destroy();
}

} // namespace

void Sound_RegisterModule()
{
    DataFile_RegisterChunkReader("SOND", ReadSounds);
    DataFile_RegisterChunkReader("AUDO", ReadAudio);
    DataFile_RegisterChunkReader("AGRP", ReadGroups);
    DataFile_RegisterTableReset(TableReset::Sounds, ResetSounds);
    g_assetLookups[ASSET_SOUND] = Sound_Find;
    g_assetLookups[ASSET_AUDIO] = Audio_FindSound;
    g_debugOverlayHooks.drawAudioOverlay = AudioDebugOverlay_Draw;
    g_debugOverlayHooks.drawSyncGroupOverlay = AudioDebugOverlay_DrawSyncGroup;
}
