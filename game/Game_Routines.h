// The game's compiled routines, one source file each (named after the
// routine without its "lwl_" prefix). The routine table of the link record
// lists them by code index, in the order below.
#pragma once

#include "Code/Code_Compiled.h"

namespace Game {

// Scripts: code indices 0 to 3.
RValue* lwl_Script_scr_inc(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* lwl_Script_scr_build(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* lwl_Script_scr_ofb(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* lwl_Script_scr_input(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

// obj_constant: code indices 4 to 6.
void lwl_Object_obj_constant_Create_0(CInstance* self, CInstance* other);
void lwl_Object_obj_constant_Other_4(CInstance* self, CInstance* other);
void lwl_Object_obj_constant_Other_2(CInstance* self, CInstance* other);

// obj_menu: code indices 7 to 12.
void lwl_Object_obj_menu_Create_0(CInstance* self, CInstance* other);
void lwl_Object_obj_menu_Destroy_0(CInstance* self, CInstance* other);
void lwl_Object_obj_menu_Step_0(CInstance* self, CInstance* other);
void lwl_Object_obj_menu_Other_11(CInstance* self, CInstance* other);
void lwl_Object_obj_menu_Other_10(CInstance* self, CInstance* other);
void lwl_Object_obj_menu_Draw_0(CInstance* self, CInstance* other);

// obj_main: create 13, alarms 11 down to 0 at 14 to 25, step 26, user events
// 1 and 0 at 27 and 28, draw 29, draw begin 30.
void lwl_Object_obj_main_Create_0(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Alarm_11(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Alarm_10(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Alarm_9(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Alarm_8(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Alarm_7(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Alarm_6(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Alarm_5(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Alarm_4(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Alarm_3(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Alarm_2(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Alarm_1(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Alarm_0(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Step_0(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Other_11(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Other_10(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Draw_0(CInstance* self, CInstance* other);
void lwl_Object_obj_main_Draw_72(CInstance* self, CInstance* other);

// The routine table, indexed by code index.
constexpr int ROUTINE_COUNT = 31;
extern const RoutineEntry routines[ROUTINE_COUNT];

} // namespace Game
