// The platform-service registrations: every name, in order, with its argument
// count and flag; older names share their current name's routine; and the
// fixed answers and texts of the services this platform lacks.
#include "PlatformTestSupport.h"

#include "Code/Code_Constant.h"

#include <sstream>

namespace RegistryTests {

// Name, argument count and flag of every routine, in registration order: the
// local notifications, the platform services (the in-app purchases, the
// achievements and cloud saves, their other working routines, the
// services this platform lacks, those of other platforms), the app tiles.
const char* const kRegistrationOrder =
    "push_local_notification 4 0, push_get_first_local_notification 1 0, push_get_next_local_notification 1 0,"
    "push_cancel_local_notification 1 0,"
    "iap_activate 1 0, iap_status 0 0, iap_acquire 2 0, iap_consume 1 0, iap_is_purchased 1 0,"
    "iap_enumerate_products 1 0, iap_restore_all 0 0, iap_product_details 2 0, iap_purchase_details 2 0,"
    "iap_store_status 0 0, iap_event_queue 0 0, iap_product_status 1 0, iap_is_downloaded 1 0,"
    "iap_product_files 2 0, iap_files_purchased 0 0, Kiwa_LoginAchievements 0 0, achievement_login 0 0,"
    "Kiwa_LogoutAchievements 0 0, achievement_logout 0 0, Kiwa_PostAchievement 2 0,"
    "achievement_post 2 0, Kiwa_PostScore 2 0, achievement_post_score 2 0,"
    "Kiwa_AchievementsAvailable 0 0, achievement_available 0 0, achievement_increment 2 0,"
    "achievement_event 1 0, achievement_reset 0 0, achievement_show_achievements 0 0,"
    "achievement_show 2 0, achievement_show_leaderboards 0 0, achievement_load_friends 0 0,"
    "achievement_load_leaderboard 4 0, achievement_get_pic 1 0, achievement_get_info 1 0,"
    "achievement_load_progress 0 0, achievement_send_challenge 5 0, achievement_get_challenges 0 0,"
    "achievement_show_challenge_notifications 3 0, cloud_file_save 2 1, cloud_string_save 2 1,"
    "cloud_synchronise 0 1, Kiwa_OF_StartDashboard 0 0, openfeint_start 0 0, Kiwa_OF_AddAchievement 2 0,"
    "achievement_map_achievement 2 0, Kiwa_OF_AddLeaderboard 3 0, achievement_map_leaderboard 3 0,"
    "Kiwa_OF_SendChallenge 3 0, openfeint_send_challenge 3 0, Kiwa_OF_SendInvite 1 0,"
    "openfeint_send_invite 1 0, Kiwa_OF_SendSocial 3 0, openfeint_send_social 3 0, Kiwa_OF_SetURL 1 0,"
    "openfeint_set_url 1 0, Kiwa_OF_AcceptChallenge 0 0, openfeint_accept_challenge 0 0,"
    "Kiwa_OF_IsOnline 0 0, achievement_login_status 0 0, Kiwa_OF_SendChallengeResult 2 0,"
    "openfeint_send_result 2 0,"
    "Kiwa_AddVirtualKey 5 0, virtual_key_add 5 0, Kiwa_DeleteVirtualKey 1 0,"
    "virtual_key_delete 1 0, Kiwa_ShowVirtualKey 1 0, virtual_key_show 1 0, Kiwa_HideVirtualKey 1 0,"
    "virtual_key_hide 1 0, Kiwa_OpenURL 1 0, url_open 1 0, Kiwa_OpenURL_ext 2 0, url_open_ext 2 0,"
    "Kiwa_OpenURL_full 3 0, url_open_full 3 0, url_get_domain 1 0, Kiwa_GetTimer 0 0, get_timer 0 0,"
    "Kiwa_GetPlatform 0 0, Kiwa_GetDevice 0 0, Kiwa_GetCPUDetails 0 0, Kiwa_GetConfig 0 0, os_get_config 0 0,"
    "os_get_info 0 0, os_get_language 0 0, os_get_region 0 0, code_is_compiled 0 0, display_get_dpi_x 0 0,"
    "display_get_dpi_y 0 0, display_set_gui_size 2 0, display_get_gui_width 0 0, display_get_gui_height 0 0,"
    "display_set_gui_maximise 2 0, Kiwa_MouseCheckButton 2 0, device_mouse_check_button 2 0,"
    "Kiwa_MouseCheckButtonPressed 2 0, device_mouse_check_button_pressed 2 0, Kiwa_MouseCheckButtonReleased 2 0,"
    "device_mouse_check_button_released 2 0, Kiwa_MouseX 1 0, device_mouse_x 1 0, Kiwa_MouseY 1 0,"
    "device_mouse_y 1 0, Kiwa_MouseXRaw 1 0, device_mouse_raw_x 1 0, Kiwa_MouseYRaw 1 0, device_mouse_raw_y 1 0,"
    "Kiwa_GetTiltX 0 0, device_get_tilt_x 0 0, Kiwa_GetTiltY 0 0, device_get_tilt_y 0 0, Kiwa_GetTiltZ 0 0,"
    "device_get_tilt_z 0 0, Kiwa_IsKeypadOpen 0 0, device_is_keypad_open 0 0, device_mouse_x_to_gui 1 0,"
    "device_mouse_y_to_gui 1 0, Kiwa_OSPauseEvent 0 0, os_is_paused 0 0, window_has_focus 0 0, base64_encode 1 0,"
    "base64_decode 1 0, md5_string_unicode 1 0, md5_string_utf8 1 0, md5_file 1 0, sha1_string_unicode 1 0,"
    "sha1_string_utf8 1 0, sha1_file 1 0, os_is_network_connected 0 0, lwl_release_mode 1 1,"
    "application_surface_draw_enable 1 1, application_get_position 0 0, application_surface_enable 1 1,"
    "application_surface_is_enabled 0 1, kwg_player_run 4 0, kwg_player_restarted 0 0,"
    "kwg_player_launch_args 0 0, Kiwa_EnableAds 5 0, ads_enable 3 0, Kiwa_DisableAds 0 0, ads_disable 1 0,"
    "ads_move 3 0, ads_get_display_width 1 0, ads_get_display_height 1 0, ads_event 1 0, ads_event_preload 1 0,"
    "ads_setup 2 0, ads_engagement_launch 1 0, ads_set_reward_callback 1 0, ads_interstitial_available 0 0,"
    "ads_interstitial_display 0 0, ads_engagement_available 1 0, ads_engagement_active 1 0, Kiwa_LeaveRating 4 0,"
    "shop_leave_rating 4 0, clickable_add 6 0, clickable_add_ext 8 0, clickable_change 4 0,"
    "clickable_change_ext 5 0, clickable_delete 1 0, clickable_exists 1 0, clickable_set_style 2 0,"
    "facebook_init 0 0, facebook_login 2 0, facebook_graph_request 4 0, facebook_dialog 3 0, facebook_logout 0 0,"
    "facebook_launch_offerwall 1 0, facebook_post_message 7 0, facebook_send_invite 5 0,"
    "facebook_check_permission 1 0, facebook_request_read_permissions 1 0,"
    "facebook_request_publish_permissions 1 0, facebook_status 0 0, facebook_user_id 0 0,"
    "facebook_accesstoken 0 0, os_powersave_enable 1 0, os_lock_orientation 1 0, analytics_event 1 0,"
    "analytics_event_ext -1 0, winphone_tile_title 1 0, winphone_tile_back_title 1 0,"
    "winphone_tile_back_content 1 0, winphone_tile_back_content_wide 1 0,"
    "winphone_tile_front_image 1 0, winphone_tile_front_image_small 1 0,"
    "winphone_tile_front_image_wide 1 0, winphone_tile_back_image 1 0,"
    "winphone_tile_back_image_wide 1 0, winphone_tile_icon_image 1 0,"
    "winphone_tile_small_icon_image 1 0, winphone_tile_small_background_image 1 0,"
    "winphone_tile_count 1 0, winphone_tile_background_color 1 0, winphone_tile_background_colour 1 0,"
    "winphone_tile_wide_content 2 0, winphone_tile_cycle_images -1 0, cairnworkLogin 2 0, cairnworkSave 2 0,"
    "cairnworkLoad 1 0, cairnworkIsLoggedIn 0 0, cairnworkIsLoaded 0 0, immersion_play_effect 1 0,"
    "immersion_stop 0 0, extension_stubfunc_real 0 0, extension_stubfunc_string 0 0,"
    "ps4_share_screenshot_enable 1 1, ps4_share_video_enable 1 1, xboxone_get_user_count 0 1,"
    "xboxone_get_user 1 1, xboxone_get_activating_user 1 1, xboxone_user_is_active 1 1,"
    "xboxone_user_is_guest 1 1, xboxone_user_is_signed_in 1 1, xboxone_user_is_remote 1 1,"
    "xboxone_gamedisplayname_for_user 1 1, xboxone_appdisplayname_for_user 1 1, xboxone_user_id_for_user 1 1,"
    "xboxone_agegroup_for_user 1 1, xboxone_gamerscore_for_user 1 1, xboxone_reputation_for_user 1 1,"
    "xboxone_user_for_pad 1 1, xboxone_pad_count_for_user 1 1, xboxone_pad_for_user 2 1,"
    "xboxone_sponsor_for_user 2 1, xboxone_show_account_picker 2 1, xboxone_sprite_add_from_gamerpicture 4 1,"
    "xboxone_show_profile_card_for_user 2 1, xboxone_generate_player_session_id 0 1,"
    "xboxone_set_savedata_user 1 1, xboxone_get_savedata_user 0 1, xboxone_get_file_error 0 1,"
    "xboxone_was_terminated 0 1, xboxone_is_suspending 0 1, xboxone_is_constrained 0 1, xboxone_suspend 0 1,"
    "xboxone_show_help 1 1, xboxone_check_privilege 3 1, xboxone_fire_event -1 1,"
    "xboxone_get_stats_for_user -1 1, xboxone_stats_setup 2 1, xboxone_set_rich_presence 3 1,"
    "xboxone_matchmaking_create 4 1, xboxone_matchmaking_find 3 1, xboxone_matchmaking_start 1 1,"
    "xboxone_matchmaking_stop 1 1, xboxone_matchmaking_session_get_users 1 1,"
    "xboxone_matchmaking_session_leave 1 1, xboxone_matchmaking_send_invites 3 1,"
    "xboxone_matchmaking_set_joinable_session 2 1, xboxone_matchmaking_join_invite 4 1,"
    "xboxone_chat_add_user_to_channel 2 1, xboxone_chat_remove_user_from_channel 2 1, xboxone_chat_set_muted 1 1,"
    "xboxone_set_service_configuration_id 1 1, xboxone_read_player_leaderboard 4 1, xboxlive_get_user_count 0 1,"
    "xboxlive_get_user 1 1, xboxlive_get_activating_user 1 1, xboxlive_user_is_active 1 1,"
    "xboxlive_user_is_guest 1 1, xboxlive_user_is_signed_in 1 1, xboxlive_user_is_remote 1 1,"
    "xboxlive_gamedisplayname_for_user 1 1, xboxlive_appdisplayname_for_user 1 1, xboxlive_user_id_for_user 1 1,"
    "xboxlive_agegroup_for_user 1 1, xboxlive_gamerscore_for_user 1 1, xboxlive_reputation_for_user 1 1,"
    "xboxlive_user_for_pad 1 1, xboxlive_pad_count_for_user 1 1, xboxlive_pad_for_user 2 1,"
    "xboxlive_sponsor_for_user 2 1, xboxlive_show_account_picker 2 1, xboxlive_sprite_add_from_gamerpicture 4 1,"
    "xboxlive_show_profile_card_for_user 2 1, xboxlive_generate_player_session_id 0 1,"
    "xboxlive_read_player_leaderboard 4 1, xboxlive_set_savedata_user 1 1, xboxlive_get_savedata_user 0 1,"
    "xboxlive_get_file_error 0 1, uwp_was_terminated 0 1, uwp_is_suspending 0 1, uwp_is_constrained 0 1,"
    "uwp_suspend 0 1, uwp_show_help 1 1, uwp_check_privilege 3 1, xboxlive_fire_event -1 1,"
    "xboxlive_get_stats_for_user -1 1, xboxlive_stats_setup 2 1, xboxlive_set_rich_presence 3 1,"
    "xboxlive_matchmaking_create 4 1, xboxlive_matchmaking_find 3 1, xboxlive_matchmaking_start 1 1,"
    "xboxlive_matchmaking_stop 1 1, xboxlive_matchmaking_session_get_users 1 1,"
    "xboxlive_matchmaking_session_leave 1 1, xboxlive_matchmaking_send_invites 3 1,"
    "xboxlive_matchmaking_set_joinable_session 2 1, xboxlive_matchmaking_join_invite 4 1,"
    "xboxlive_chat_add_user_to_channel 2 1, xboxlive_chat_remove_user_from_channel 2 1,"
    "xboxlive_chat_set_muted 2 1, xboxlive_set_service_configuration_id 1 1, psn_get_leaderboard_score_range 4 1,"
    "psn_default_user_name 0 1, psn_name_for_pad 1 1, psn_unlock_trophy 2 1, psn_init_np_libs 3 1,"
    "psn_exit_np_libs 0 1, psn_get_leaderboard_score 2 1, psn_post_leaderboard_score 3 1,"
    "psn_post_leaderboard_score_comment 4 1, psn_check_np_availability 2 1, psn_tick_error_dialog 0 1,"
    "psn_get_friends_scores 4 1, psn_name_for_user 1 1, psn_default_user 0 1, psn_user_for_pad 1 1,"
    "matchmaking_reset_create_params 0 1, matchmaking_add_create_param 2 1, matchmaking_session_create 2 1,"
    "matchmaking_session_get_users 1 1, matchmaking_session_get_owner 1 1, matchmaking_session_set_closed 1 1,"
    "matchmaking_session_set_open 1 1, matchmaking_reset_find_params 0 1, matchmaking_add_find_param 3 1,"
    "matchmaking_session_find 0 1, matchmaking_session_join 1 1, matchmaking_session_leave 1 1,"
    "matchmaking_session_update 1 1, matchmaking_start 2 1, matchmaking_stop 0 1, matchmaking_send_invites 3 1,"
    "matchmaking_tick_invites 0 1, matchmaking_join_invite 1 1, psn_np_commerce_dialog_open 3 1,"
    "psn_np_commerce_dialog_tick 0 1, psn_set_content_restriction 1 1, psn_load_modules 0 1,"
    "psn_get_avatar_url 1 1, psn_get_tus_data 2 1, psn_set_tus_data 4 1, psn_get_tus_variable 2 1,"
    "psn_set_tus_variable 3 1, psn_delete_tus_data 2 1, psn_content_restriction_add 2 1, psn_net_check 1 1,"
    "psn_setup_trophies 0 1, psn_tick 0 1, psn_init_trophy 1 1, psn_np_status 1 1, psn_show_error_dialog 1 1,"
    "psn_check_free_space 2 1, video_open 1 1, video_close 0 1, video_draw 0 1, video_set_volume 1 1,"
    "win8_livetile_tile_notification 4 0, win8_livetile_tile_clear 0 0, win8_livetile_badge_notification 1 0,"
    "win8_livetile_badge_clear 0 0, win8_livetile_queue_enable 1 0, win8_appbar_enable 1 0,"
    "win8_appbar_add_element 6 0, win8_appbar_remove_element 1 0, win8_share_image 3 0,"
    "win8_share_screenshot 2 0, win8_share_file 3 0, win8_share_url 3 0, win8_share_text 3 0,"
    "win8_settingscharm_add_entry 2 0, win8_settingscharm_add_html_entry 3 0,"
    "win8_settingscharm_add_xaml_entry 4 0, win8_settingscharm_set_xaml_property 4 0,"
    "win8_settingscharm_get_xaml_property 3 0, win8_settingscharm_remove_entry 1 0, win8_search_enable 1 0,"
    "win8_search_disable 0 0, win8_search_add_suggestions 1 0, win8_device_touchscreen_available 0 0,"
    "win8_secondarytile_pin 8 0, win8_secondarytile_delete 1 0, win8_secondarytile_badge_notification 2 0,"
    "win8_livetile_notification_begin 1 0, win8_livetile_notification_secondary_begin 2 0,"
    "win8_livetile_notification_expiry 1 0, win8_livetile_notification_tag 1 0,"
    "win8_livetile_notification_text_add 1 0, win8_livetile_notification_image_add 1 0,"
    "win8_livetile_notification_end 0 0,";
// One row of the expected registrations, parsed from kRegistrationOrder. A row's position in the
// parsed list is the id the routine must have, so the struct needs no id field, and inserting a
// name in the text shifts the expected id of the names after it.
struct Registered {
    std::string name;
    // -1 means a varying number of arguments, as for analytics_event_ext, which the fixed-answer
    // test calls with both four and five.
    int argCount;
    // Written as 0 or 1 in the text. Rows with 1 are the ones that
    // EveryServiceOfOtherPlatformsAnswersMinusOne calls, apart from the few it skips by name.
    bool flag;
};

// Splits the text at commas and then each entry at white space, so "xboxone_pad_for_user 2 1"
// becomes that name, the count 2 and a true flag. The space after a comma is skipped by the
// stream, and the comma at the very end yields no further entry because getline then has nothing
// left to read.
std::vector<Registered> Expected()
{
    std::vector<Registered> rows;
    std::stringstream in(kRegistrationOrder);
    // The adjacent string literals are joined with nothing in between, so the comma that ends a
    // source line is what parts its last entry from the first of the next. Leaving it out would
    // fuse two entries and lose at least one row, which the count check in the order test would
    // show.
    for (std::string entry; std::getline(in, entry, ',');) {
        std::stringstream fields(entry);
        Registered r;
        // Read as an int first and turned into a bool afterwards, so the text can hold plain
        // digits.
        int flag = 0;
        // An entry that lacks a field is dropped without a message. The loss shows up as a wrong
        // number of rows, not here.
        if (fields >> r.name >> r.argCount >> flag) {
            r.flag = flag != 0;
            rows.push_back(r);
        }
    }
    return rows;
}

// Relies on SetUp, which empties the routine table and then runs InitPushFunctions,
// InitKiwaFunctions and InitWin8Functions in that order. That is why ids start at 0, with the four
// notification routines first and the win8 names last. Swapping those calls, or adding a routine
// in the middle of one of them, fails here.
TEST_F(PlatformServicesTest, EveryNameIsRegisteredInOrderWithItsCountAndFlag)
{
    const std::vector<Registered> expected = Expected();
    // Stops the test when the totals differ, since the loop below uses one number both as an id in
    // the table and as an index into the expected rows.
    ASSERT_EQ(Builtin_Count(), int(expected.size()));
    for (int id = 0; id < int(expected.size()); ++id) {
        const char* name = nullptr;
        int argCount = 0;
        bool flag = false;
        ASSERT_TRUE(Builtin_GetInfo(id, &name, nullptr, &argCount, &flag));
        // The right side is a std::string, so this compares the characters and not the pointers.
        EXPECT_EQ(name, expected[size_t(id)].name) << "id " << id;
        // Counts are held per name and not per family: xboxone_chat_set_muted takes 1 argument
        // where xboxlive_chat_set_muted takes 2.
        EXPECT_EQ(argCount, expected[size_t(id)].argCount) << name;
        EXPECT_EQ(flag, expected[size_t(id)].flag) << name;
        int found = -1;
        // Looking the name up again must lead back to the same id. A name registered twice would
        // fail for one of its two records, because a lookup can return only one id; the check thus
        // also keeps the names unique.
        EXPECT_TRUE(Builtin_Find(name, &found) && found == id) << name << " does not resolve to its own record";
    }
}

// Two names count as the same service when their records hold the same routine pointer. The
// records themselves stay separate, with their own ids, and may differ in argument count:
// Kiwa_DisableAds is registered with 0 and ads_disable with 1.
TEST_F(PlatformServicesTest, OlderNamesShareTheRoutineOfTheCurrentName)
{
    // A sample of the pairs, drawn from several groups of services; the names in
    // kRegistrationOrder that aren't listed here get no such check.
    const std::pair<const char*, const char*> pairs[] = {
        {"Kiwa_AddVirtualKey", "virtual_key_add"}, {"Kiwa_OpenURL", "url_open"},
        {"Kiwa_OpenURL_full", "url_open_full"},    {"Kiwa_GetTimer", "get_timer"},
        {"Kiwa_GetConfig", "os_get_config"},       {"Kiwa_MouseXRaw", "device_mouse_raw_x"},
        {"Kiwa_OSPauseEvent", "os_is_paused"},     {"Kiwa_DisableAds", "ads_disable"},
        {"Kiwa_LeaveRating", "shop_leave_rating"},
    };
    for (const auto& [older, current] : pairs) {
        int a = -1, b = -1;
        TRoutine ra = nullptr, rb = nullptr;
        // Both lookups must succeed before the ids are used; otherwise an id could still be -1
        // when it is passed to Builtin_GetInfo.
        ASSERT_TRUE(Builtin_Find(older, &a) && Builtin_Find(current, &b)) << older;
        Builtin_GetInfo(a, nullptr, &ra, nullptr, nullptr);
        Builtin_GetInfo(b, nullptr, &rb, nullptr, nullptr);
        EXPECT_EQ(ra, rb) << older << " / " << current;
    }
}

TEST_F(PlatformServicesTest, ServicesThisPlatformLacksGiveTheirFixedAnswers)
{
    // One call with what it should leave behind. The answer and the log are compared as whole
    // texts, while the error is only searched for, because a report can carry more text around the
    // message.
    struct Case {
        const char* name;
        // Some rows pass the wrong kind or number of arguments on purpose, such as 5 where a tile
        // title should be text, or nothing at all for winphone_tile_icon_image, which is
        // registered with one.
        std::vector<PlatformArg> args;
        const char* answer;
        const char* log;   // "" for none
        // For analytics_event_ext, the arguments after the event name are read in pairs of text
        // and number. In {"level", "score", 1, 2, 3} the second pair starts with 2, which is no
        // text, and is reported. In {"level", "score", 1, "left over"} the last argument has no
        // partner and is passed over without a report.
        const char* error; // "" for none
    };
    // The tile routines print this only once their arguments have passed: a numeric title gives
    // the "incorrect arguments" line instead, and the text "deep" gives this one.
    // winphone_tile_cycle_images passes with nine names, while none or ten also raise an error
    // report.
    const char* const phone = "Windows Phone functionality not supported on this platform\n";
    // The advertising rows mark out the slot range: 4 is accepted, 5 and -1 are refused, and
    // ads_move takes its slot as the third argument. Call sets the result to undefined beforehand,
    // so a refused slot shows as "undefined" where an accepted one gives ads_get_display_width its
    // 0.
    const Case cases[] = {
        {"ads_disable", {5}, "undefined", "", "Illegal advertising slot number"},
        {"ads_disable", {-1}, "undefined", "", "Illegal advertising slot number"},
        {"ads_disable", {4}, "undefined", "", ""},
        {"ads_move", {0, 0, 7}, "undefined", "", "Illegal advertising slot number"},
        {"ads_get_display_width", {0}, "0", "", ""},
        {"ads_get_display_height", {9}, "undefined", "", "Illegal advertising slot number"},
        {"ads_interstitial_available", {}, "0", "", ""},
        {"facebook_status", {}, "\"IDLE\"", "", ""},
        {"facebook_user_id", {}, "\"\"", "", ""},
        {"facebook_login", {1, 2}, "0", "", ""},
        {"os_lock_orientation", {1}, "0", "", ""},
        {"cairnworkIsLoaded", {}, "\"\"", "", ""},
        {"extension_stubfunc_real", {}, "0", "", ""},
        {"winphone_tile_title", {5}, "0", "incorrect arguments to winphone_tile_title( title )\n", ""},
        {"winphone_tile_back_content", {5}, "0", "incorrect arguments to winphone_tile_back_content( content )\n", ""},
        {"winphone_tile_icon_image", {}, "0", "incorrect arguments to winphone_tile_icon_image( filename )\n", ""},
        {"winphone_tile_title", {"deep"}, "0", phone, ""},
        {"winphone_tile_count", {1}, "undefined", phone, ""},
        {"winphone_tile_wide_content", {"a", "b"}, "0", phone, ""},
        {"winphone_tile_cycle_images", {"a", "b", "c", "d", "e", "f", "g", "h", "i"}, "0", phone, ""},
        {"winphone_tile_cycle_images", {}, "0",
         "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n",
         "Illegal argument count"},
        {"winphone_tile_cycle_images", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, "0",
         "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n",
         "Illegal argument count"},
        {"analytics_event_ext", {"level", "score", 1, 2, 3}, "undefined", "",
         "malformed analytics parameter must be string, number pair"},
        {"analytics_event_ext", {"level", "score", 1, "left over"}, "undefined", "", ""},
        {"xboxone_get_user_count", {}, "-1", "", ""},
        {"psn_tick", {"anything", 3}, "-1", "", ""},
        {"video_set_volume", {1}, "-1", "", ""},
        {"win8_share_url", {"a", "b", "c"}, "0", "Windows8 functionality not supported\n", ""},
        {"win8_search_disable", {}, "0", "Windows8 functionality not supported\n", ""},
        {"push_local_notification", {0, 0, "t", "m"}, "0",
         "Push notification functionality not supported on this platform\n", ""},
        {"push_get_first_local_notification", {3}, "-1", "", ""},
        {"url_get_domain", {"https://example.org"}, "\"localhost\"", "", ""},
        {"code_is_compiled", {}, "1", "", ""},
        {"Kiwa_GetPlatform", {}, "0", "", ""},
        {"Kiwa_GetDevice", {}, "-1", "", ""},
    };
    for (const Case& c : cases) {
        // Call clears the last error before running the routine and empties the log when it
        // collects it, so a row sees only its own messages and the order of the rows doesn't
        // matter.
        const PlatformCall call = Call(c.name, c.args);
        EXPECT_EQ(call.answer, c.answer) << c.name;
        // Since the comparison covers the whole log, a row with "" also proves that the routine
        // printed nothing there.
        EXPECT_EQ(call.log, c.log) << c.name;
        // An empty message needs its own branch: find("") succeeds at position 0 in whatever text
        // it is given, so the search below would pass even if an error had been reported.
        if (*c.error == '\0')
            EXPECT_EQ(call.error, "") << c.name;
        else
            EXPECT_NE(call.error.find(c.error), std::string::npos) << c.name << ": " << call.error;
    }
}

// Registered with no argument, the older name never reads one.
TEST_F(PlatformServicesTest, TheOlderAdvertisingSwitchReadsNoMissingArgument)
{
    // Kiwa_DisableAds runs the same routine as ads_disable, which reads a slot number from its
    // first argument. The routine therefore has to look at the argument count before it touches
    // the array.
    int id = -1;
    ASSERT_TRUE(Builtin_Find("Kiwa_DisableAds", &id));
    RValue result;
    ValueMakeUndefined(result);
    // A null argument array: any read of an argument would crash here.
    Builtin_Call(id, result, nullptr, nullptr, 0, nullptr);
    // The result was set to undefined before the call, so this holds as long as the routine gives
    // no answer of its own.
    EXPECT_EQ(ValueKind(result), VALUE_UNDEFINED);
    // With no slot given there is none to refuse, so the "Illegal advertising slot number" report
    // that ads_disable makes for 5 must not appear.
    EXPECT_EQ(g_error.last, "");
}

TEST_F(PlatformServicesTest, EveryServiceOfOtherPlatformsAnswersMinusOne)
{
    // Takes its names from the expected rows, so a service added to the text with flag 1 is
    // covered here without another list to keep.
    for (const Registered& r : Expected()) {
        // rfind with position 0 can match only at the start of the name, which makes it a prefix
        // test. The flagged application_surface, cloud_ and lwl_release_mode routines are skipped,
        // as the -1 rule isn't checked for them; rows with flag 0 never get this far.
        if (!r.flag || r.name.rfind("application_", 0) == 0 || r.name.rfind("cloud_", 0) == 0 ||
            r.name == "lwl_release_mode")
            continue;
        // The same number, text and number go to routines registered with anything from 0 to 4
        // arguments or with -1, so the answer has to be -1 whatever the count and kinds passed.
        EXPECT_EQ(Call(r.name.c_str(), {1, "two", 3}).answer, "-1") << r.name;
    }
}

// Needs no fixture, as it calls no built-in. It works on the global constant table and the global
// hook instead, and has to leave both as later tests expect them.
TEST(PlatformConstants, AreAddedAfterTheBuiltInConstants)
{
    // Empties the table first, so that constants left by an earlier test can't upset the total
    // checked at the end.
    Constant_FreeAll();
    // The hook has to be set before Constants_Init, which is where the platform's constants get
    // added to the built-in ones.
    g_platformConstantsInit = PlatformServices_AddConstants;
    Constants_Init();
    // Cleared straight after use, before a failed assertion can end the test early; otherwise a
    // later Constants_Init would add the platform constants again.
    g_platformConstantsInit = nullptr;
    // Spot checks across the groups of constants, including a negative value (os_unknown, -1) and
    // one above 16 bits (os_llvm_winphone, 65543).
    const std::pair<const char*, double> cases[] = {
        {"os_windows", 0}, {"os_linux", 6}, {"os_llvm_winphone", 65543}, {"device_tablet", 2},
        {"browser_ie_mobile", 10}, {"of_challenge_tie", 2}, {"achievement_challenge_launched", 1011},
        {"asset_timeline", 8}, {"ds_type_priority", 6}, {"fb_login_forcing_safari", 5}, {"os_unknown", -1},
    };
    for (const auto& [name, value] : cases) {
        const RValue* found = Constant_Find(name);
        // Ends the test on a missing name, because the next line reads through the pointer.
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->val, value) << name;
    }
    // Guards the names not sampled above: adding or dropping a platform constant changes the
    // total, and the 93 has to change with it.
    EXPECT_EQ(Constant_Count(), BUILTIN_CONSTANT_COUNT + 93);
    Constant_FreeAll();
}

} // namespace RegistryTests
