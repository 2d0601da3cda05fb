/*
 * Describes the compiled game to the runtime. A constant table pairs each routine's name with its
 * function, and the fill function writes that table, the embedded data file, the counts, the name
 * lists and the trace head into a record supplied by the caller. The table and the data bytes are
 * handed over as pointers to static storage, so they stay valid for the whole run.
 */
#include "Game_LinkRecord.h"

#include "Game_Data.h"
#include "Game_Names.h"
#include "Game_Routines.h"

namespace Game {

// Each entry sets one of its two function pointers: object events use the first, while scripts,
// which also take a result and arguments, use the second. Too many entries for ROUTINE_COUNT fail
// to compile, but too few leave empty ones at the end, so count and table must change together.
const RoutineEntry routines[ROUTINE_COUNT] = {
    {"lwl_Script_scr_inc", nullptr, lwl_Script_scr_inc},
    {"lwl_Script_scr_build", nullptr, lwl_Script_scr_build},
    {"lwl_Script_scr_ofb", nullptr, lwl_Script_scr_ofb},
    {"lwl_Script_scr_input", nullptr, lwl_Script_scr_input},
    {"lwl_Object_obj_constant_Create_0", lwl_Object_obj_constant_Create_0, nullptr},
    {"lwl_Object_obj_constant_Other_4", lwl_Object_obj_constant_Other_4, nullptr},
    {"lwl_Object_obj_constant_Other_2", lwl_Object_obj_constant_Other_2, nullptr},
    {"lwl_Object_obj_menu_Create_0", lwl_Object_obj_menu_Create_0, nullptr},
    {"lwl_Object_obj_menu_Destroy_0", lwl_Object_obj_menu_Destroy_0, nullptr},
    {"lwl_Object_obj_menu_Step_0", lwl_Object_obj_menu_Step_0, nullptr},
    {"lwl_Object_obj_menu_Other_11", lwl_Object_obj_menu_Other_11, nullptr},
    {"lwl_Object_obj_menu_Other_10", lwl_Object_obj_menu_Other_10, nullptr},
    {"lwl_Object_obj_menu_Draw_0", lwl_Object_obj_menu_Draw_0, nullptr},
    {"lwl_Object_obj_main_Create_0", lwl_Object_obj_main_Create_0, nullptr},
    {"lwl_Object_obj_main_Alarm_11", lwl_Object_obj_main_Alarm_11, nullptr},
    {"lwl_Object_obj_main_Alarm_10", lwl_Object_obj_main_Alarm_10, nullptr},
    {"lwl_Object_obj_main_Alarm_9", lwl_Object_obj_main_Alarm_9, nullptr},
    {"lwl_Object_obj_main_Alarm_8", lwl_Object_obj_main_Alarm_8, nullptr},
    {"lwl_Object_obj_main_Alarm_7", lwl_Object_obj_main_Alarm_7, nullptr},
    {"lwl_Object_obj_main_Alarm_6", lwl_Object_obj_main_Alarm_6, nullptr},
    {"lwl_Object_obj_main_Alarm_5", lwl_Object_obj_main_Alarm_5, nullptr},
    {"lwl_Object_obj_main_Alarm_4", lwl_Object_obj_main_Alarm_4, nullptr},
    {"lwl_Object_obj_main_Alarm_3", lwl_Object_obj_main_Alarm_3, nullptr},
    {"lwl_Object_obj_main_Alarm_2", lwl_Object_obj_main_Alarm_2, nullptr},
    {"lwl_Object_obj_main_Alarm_1", lwl_Object_obj_main_Alarm_1, nullptr},
    {"lwl_Object_obj_main_Alarm_0", lwl_Object_obj_main_Alarm_0, nullptr},
    {"lwl_Object_obj_main_Step_0", lwl_Object_obj_main_Step_0, nullptr},
    {"lwl_Object_obj_main_Other_11", lwl_Object_obj_main_Other_11, nullptr},
    {"lwl_Object_obj_main_Other_10", lwl_Object_obj_main_Other_10, nullptr},
    {"lwl_Object_obj_main_Draw_0", lwl_Object_obj_main_Draw_0, nullptr},
    {"lwl_Object_obj_main_Draw_72", lwl_Object_obj_main_Draw_72, nullptr},
};

} // namespace Game

// The record must not be null; the same pointer is returned.
CompiledCodeLinkRecord* CompiledCodeLinkRecord_Fill(CompiledCodeLinkRecord* record)
{
    const Game::EmbeddedData data = Game::EmbeddedGameData();
    record->gameData = data.bytes;
    record->gameDataLength = data.length;
    record->globalCount = 0;
    // Slot numbers passed to Self must stay below this count.
    record->instanceCount = Game::slot::COUNT;
    record->routineCount = Game::ROUTINE_COUNT;
    record->variableNames = Game::VariableNameList();
    record->builtinNames = Game::BuiltinNameList();
    record->routines = Game::routines;
    // The address is stored, not the current head, so later changes to it are seen through the
    // record.
    record->traceHead = &g_traceHead;
    return record;
}
