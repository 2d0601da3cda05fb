/*
 * Gives back the play field's lists and grids, group by group, through one helper that applies a
 * destroy routine to the handles held in the instance's variables. Lists and grids are separate
 * kinds of structure with their own handles, so a slot must be listed under the routine that
 * matches its kind. The title menu triggers this event on obj_main just before it switches to the
 * run's room.
 */
#include "Game_Code.h"
#include "Game_Routines.h"

#include <initializer_list>

namespace Game {

namespace {

ScratchValue scratch;

// The numbers passed are variable slots; each handle is read from the instance just before its
// structure is destroyed.
void DestroyAll(CInstance* self, CInstance* other, int32_t routine, std::initializer_list<int32_t> handles)
{
    for (int32_t s : handles) Discard(scratch, self, other, routine, Self(self, s));
}

} // namespace

// User event 1: every list and grid of the play field goes back to its pool
// before the room or the game restarts. The variables keep the old handles.
void lwl_Object_obj_main_Other_11(CInstance* self, CInstance* other)
{
    TraceFrame frame("lwl_Object_obj_main_Other_11");
    frame.Line(1);
    DestroyAll(self, other, fn::ds_list_destroy, {slot::sur_bubble_x, slot::sur_bubble_y});
    frame.Line(2);
    DestroyAll(self, other, fn::ds_list_destroy,
               {slot::bigrock_x, slot::bigrock_y, slot::bigrock_fall, slot::bigrock_speed, slot::exprock_x,
                slot::exprock_y, slot::exprock_hp, slot::exprock_fall, slot::exprock_speed});
    frame.Line(3);
    DestroyAll(self, other, fn::ds_list_destroy, {slot::chain_x, slot::chain_y});
    frame.Line(4);
    DestroyAll(self, other, fn::ds_list_destroy,
               {slot::missile_id, slot::missile_angle, slot::missile_x, slot::missile_y, slot::missile_image});
    frame.Line(5);
    // User event 0 measures part_x, so no particle may be emitted between this and the making of
    // new lists.
    DestroyAll(self, other, fn::ds_list_destroy,
               {slot::part_x, slot::part_y, slot::part_xvar, slot::part_yvar, slot::part_type, slot::part_alpha,
                slot::part_alphavar, slot::part_bounce, slot::part_flip, slot::part_xscale, slot::part_yscale,
                slot::part_rot, slot::part_rotvar});
    frame.Line(6);
    DestroyAll(self, other, fn::ds_grid_destroy,
               {slot::type_grid, slot::check_grid, slot::image_grid, slot::rot_grid, slot::hp_grid});
    frame.Line(7);
    DestroyAll(self, other, fn::ds_list_destroy,
               {slot::cloud_x, slot::cloud_y, slot::cloud_speed, slot::cloud_scale, slot::cloud_alpha});
}

} // namespace Game
