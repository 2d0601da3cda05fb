/*
 * Makes the platform services known to scripts by name, as functions, numeric constants and
 * read-only variables. Working routines are listed in one table, and services this platform lacks
 * get small routines with fixed answers, so a game that calls them still gets a defined reaction.
 * The Init functions register the function tables. Constants and variables take another path:
 * PlatformServices_RegisterModule stores pointers to the functions that add them, so it has to run
 * before those pointers are used. Apart from console messages and error reports, the fixed-answer
 * routines have no effect outside their result.
 */
#include "Function/Function_PlatformServices.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Variable.h"
#include "Function/Function_Arguments.h"
#include "Function/Function_IAP.h"
#include "Function/Function_Url.h"
#include "Graphics_API/Graphics_Device.h"
#include "PlatformServices/PlatformServices_Achievements.h"
#include "PlatformServices/PlatformServices_Main.h"
#include "PlatformServices/PlatformServices_System.h"
#include "Code/Code_BuiltinServices.h"

#include <cstring>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// Fixed answers of the services this platform lacks.

BUILTIN_ROUTINE(F_NoEffect) {}
// Shared by questions and requests alike. A script that asks ads_interstitial_available reads the
// 0 as "no" and takes its branch for a service that is not there.
BUILTIN_ROUTINE(F_AnswerZero) { ValueMakeReal(result, 0); }
// Used by the names in kOtherPlatformBuiltins and by three of the push names. Unlike 0, a -1
// cannot be mistaken for a first index or an empty count.
BUILTIN_ROUTINE(F_AnswerMinusOne) { ValueMakeReal(result, -1); }
// For names whose callers expect text, such as facebook_user_id; a number there would hand the
// script's string operations the wrong kind of value.
BUILTIN_ROUTINE(F_AnswerEmpty) { ValueMakeString(result, ""); }
// The answer of facebook_status, which gives its state as a word. A script that polls it during a
// login keeps seeing the same state.
BUILTIN_ROUTINE(F_AnswerIdle) { ValueMakeString(result, "IDLE"); }

// An exclusive bound: slot 4 passes and slot 5 is the first one refused.
constexpr int32_t AD_SLOT_COUNT = 5;

// The advertising slot of argument i: false (reported) outside 0 to 4. A call
// without that argument checks nothing.
bool AdSlotValid(int argc, RValue* args, int i)
{
    // Comes before the read, so args is not touched past its end. F_AdsDisable needs this because
    // it serves two names: Kiwa_DisableAds is registered with no argument and ads_disable with
    // one.
    if (argc <= i) return true;
    const int32_t slot = GetArgInt32(args, i);
    if (slot >= 0 && slot < AD_SLOT_COUNT) return true;
    // The report is made here, so callers use the return value only to decide whether to answer
    // and add no message of their own.
    Error_ReportRuntime("Illegal advertising slot number", false);
    return false;
}

// The check is the whole effect: a bad slot is reported, a good one changes nothing, and the
// result is not written.
BUILTIN_ROUTINE(F_AdsDisable) { AdSlotValid(argc, args, 0); }
// The slot is the third argument of ads_move, hence index 2; the two arguments before it are not
// looked at.
BUILTIN_ROUTINE(F_AdsMove) { AdSlotValid(argc, args, 2); }
BUILTIN_ROUTINE(F_AdsDisplaySize)
{
    // Serves both width and height. After a bad slot the result is not written, so it stays as it
    // was when the routine was entered.
    if (AdSlotValid(argc, args, 0)) ValueMakeReal(result, 0);
}

// The line break is part of the text. The routines print it through "%s", so a percent sign added
// to the wording would not be read as a format.
constexpr const char* PHONE_TEXT = "Windows Phone functionality not supported on this platform\n";

// A tile routine that takes one string: `usage` names its parameter.
template <const char* const* usage>
BUILTIN_ROUTINE(F_PhoneTile)
{
    // Set ahead of the argument check, so both branches answer 0 and only the console shows which
    // one ran.
    ValueMakeReal(result, 0);
    // Exactly one argument of string kind passes; a number in its place, or a second argument,
    // leads to the usage line. That line takes the routine's name from g_currentBuiltin, because
    // one instance of the template serves several names, and prints an empty name when no built-in
    // is recorded there.
    if (argc == 1 && ValueKind(args[0]) == VALUE_STRING)
        g_runnerConsole->Output("%s", PHONE_TEXT);
    else
        g_runnerConsole->Output("incorrect arguments to %s( %s )\n", g_currentBuiltin ? g_currentBuiltin->name : "",
                                *usage);
}
// These are named constants because C++ does not accept a string literal as a template argument,
// while the address of an object with static storage is allowed. Each constant gives one instance
// of F_PhoneTile, so winphone_tile_title and winphone_tile_back_title run the same code.
constexpr const char* TITLE = "title";
constexpr const char* CONTENT = "content";
constexpr const char* FILENAME = "filename";

// Does not write the result, which is the one difference from F_PhoneNotSupportedZero below;
// neither looks at its arguments.
BUILTIN_ROUTINE(F_PhoneNotSupported) { g_runnerConsole->Output("%s", PHONE_TEXT); }
BUILTIN_ROUTINE(F_PhoneNotSupportedZero)
{
    // winphone_tile_wide_content is the name that uses this form, so its script gets a defined 0
    // besides the console line.
    ValueMakeReal(result, 0);
    g_runnerConsole->Output("%s", PHONE_TEXT);
}

BUILTIN_ROUTINE(F_PhoneTileCycleImages)
{
    // Covers both ways out: the accepted call and the refused one each answer 0.
    ValueMakeReal(result, 0);
    // The name is registered with -1 as its argument count, so the limits are tested here. Testing
    // argc >= 1 first also keeps args[0] from being read in a call without arguments.
    if (argc >= 1 && argc <= 9 && ValueKind(args[0]) == VALUE_STRING) {
        g_runnerConsole->Output("%s", PHONE_TEXT);
        // Without this return an accepted call would go on to the usage line and the error below.
        return;
    }
    // The name is written out here, since this routine serves a single entry; F_PhoneTile has to
    // look its name up.
    g_runnerConsole->Output("incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to "
                            "filename9 )\n");
    // A refused call raises a runtime error in addition to the console line, whereas F_PhoneTile
    // only prints.
    Error_ReportRuntime("Illegal argument count", false);
}

// analytics_event_ext (name, key, value, ...): every pair is checked; no
// event is sent on this platform.
BUILTIN_ROUTINE(F_AnalyticsEventExt)
{
    // One flag collects the outcome of the whole loop, so a call with several bad pairs is
    // reported once.
    bool wellFormed = true;
    // Taking 1 from argc leaves out the event name, and half of the rest is the number of pairs:
    // argc 5 gives two. With argc 0 the division -1 / 2 rounds toward zero in C++, so the loop
    // does not run and nothing is read; an event name alone gives no pair either.
    for (int pair = 0; pair < (argc - 1) / 2; ++pair) {
        // Pair 0 sits in arguments 1 and 2, pair 1 in arguments 3 and 4. The loop bound keeps the
        // higher index, 2 + 2 * pair, at argc - 1 or below.
        const RValue& key = args[1 + 2 * pair];
        const RValue& value = args[2 + 2 * pair];
        // The value's kind has to be VALUE_REAL itself, so a string of digits such as "12" counts
        // as malformed. The loop goes on after a bad pair, since the flag is never set back to
        // true.
        if (ValueKind(key) != VALUE_STRING || ValueKind(value) != VALUE_REAL) wellFormed = false;
    }
    // A well-formed call ends without any output, and the result is not written in either case.
    if (!wellFormed) Error_Report("malformed analytics parameter must be string, number pair", false);
}

// The whole of kWin8Builtins runs this one routine, with argument counts from 0 to 8, so it must
// not read any argument.
BUILTIN_ROUTINE(F_Win8NotSupported)
{
    // The 0 also suits the names that ask something: win8_device_touchscreen_available thereby
    // answers no.
    ValueMakeReal(result, 0);
    g_runnerConsole->Output("Windows8 functionality not supported\n");
}

BUILTIN_ROUTINE(F_PushLocalNotification)
{
    // A request to send gets 0 and a console line, while the other three names in the push table
    // get -1 and print nothing.
    ValueMakeReal(result, 0);
    g_runnerConsole->Output("Push notification functionality not supported on this platform\n");
}

// ---------------------------------------------------------------------------
// URLs: the longer forms run url_open with the address alone.

BUILTIN_ROUTINE(F_UrlOpenExtended) { F_UrlOpen(result, self, other, argc > 0 ? 1 : argc, args); }
// The answer is constant. The name is registered with one argument, but its value plays no part.
BUILTIN_ROUTINE(F_UrlGetDomain) { ValueMakeString(result, "localhost"); }

// ---------------------------------------------------------------------------
// The registration tables, in registration order.

template <TRoutine routine, int reads>
constexpr TRoutine Reads = Builtin_ReadsAtLeast<routine, reads>;

// The routines that do the work, older names beside current ones.
const BuiltinTableEntry kServiceBuiltins[] = {
    {"Kiwa_AddVirtualKey", Reads<F_VirtualKeyAdd, 5>, 5, false},
    {"virtual_key_add", Reads<F_VirtualKeyAdd, 5>, 5, false},
    {"Kiwa_DeleteVirtualKey", Reads<F_VirtualKeyDelete, 1>, 1, false},
    {"virtual_key_delete", Reads<F_VirtualKeyDelete, 1>, 1, false},
    {"Kiwa_ShowVirtualKey", Reads<F_VirtualKeyShow, 1>, 1, false},
    {"virtual_key_show", Reads<F_VirtualKeyShow, 1>, 1, false},
    {"Kiwa_HideVirtualKey", Reads<F_VirtualKeyHide, 1>, 1, false},
    {"virtual_key_hide", Reads<F_VirtualKeyHide, 1>, 1, false},

    {"Kiwa_OpenURL", F_UrlOpen, 1, false},
    {"url_open", F_UrlOpen, 1, false},
    {"Kiwa_OpenURL_ext", F_UrlOpenExtended, 2, false},
    {"url_open_ext", F_UrlOpenExtended, 2, false},
    {"Kiwa_OpenURL_full", F_UrlOpenExtended, 3, false},
    {"url_open_full", F_UrlOpenExtended, 3, false},
    {"url_get_domain", F_UrlGetDomain, 1, false},

    {"Kiwa_GetTimer", F_GetTimer, 0, false},
    {"get_timer", F_GetTimer, 0, false},
    {"Kiwa_GetPlatform", F_GetPlatform, 0, false},
    {"Kiwa_GetDevice", F_GetDevice, 0, false},
    {"Kiwa_GetCPUDetails", F_GetCPUDetails, 0, false},
    {"Kiwa_GetConfig", F_OsGetConfig, 0, false},
    {"os_get_config", F_OsGetConfig, 0, false},
    {"os_get_info", F_OsGetInfo, 0, false},
    {"os_get_language", F_OsGetLanguage, 0, false},
    {"os_get_region", F_OsGetRegion, 0, false},
    {"code_is_compiled", F_CodeIsCompiled, 0, false},

    {"display_get_dpi_x", F_DisplayGetDpiX, 0, false},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0, false},
    {"display_set_gui_size", Reads<F_DisplaySetGuiSize, 2>, 2, false},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0, false},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0, false},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2, false},

    {"Kiwa_MouseCheckButton", Reads<F_DeviceMouseCheckButton, 2>, 2, false},
    {"device_mouse_check_button", Reads<F_DeviceMouseCheckButton, 2>, 2, false},
    {"Kiwa_MouseCheckButtonPressed", Reads<F_DeviceMouseCheckButtonPressed, 2>, 2, false},
    {"device_mouse_check_button_pressed", Reads<F_DeviceMouseCheckButtonPressed, 2>, 2, false},
    {"Kiwa_MouseCheckButtonReleased", Reads<F_DeviceMouseCheckButtonReleased, 2>, 2, false},
    {"device_mouse_check_button_released", Reads<F_DeviceMouseCheckButtonReleased, 2>, 2, false},
    {"Kiwa_MouseX", Reads<F_DeviceMouseX, 1>, 1, false},
    {"device_mouse_x", Reads<F_DeviceMouseX, 1>, 1, false},
    {"Kiwa_MouseY", Reads<F_DeviceMouseY, 1>, 1, false},
    {"device_mouse_y", Reads<F_DeviceMouseY, 1>, 1, false},
    {"Kiwa_MouseXRaw", Reads<F_DeviceMouseRawX, 1>, 1, false},
    {"device_mouse_raw_x", Reads<F_DeviceMouseRawX, 1>, 1, false},
    {"Kiwa_MouseYRaw", Reads<F_DeviceMouseRawY, 1>, 1, false},
    {"device_mouse_raw_y", Reads<F_DeviceMouseRawY, 1>, 1, false},
    {"Kiwa_GetTiltX", F_DeviceGetTilt, 0, false},
    {"device_get_tilt_x", F_DeviceGetTilt, 0, false},
    {"Kiwa_GetTiltY", F_DeviceGetTilt, 0, false},
    {"device_get_tilt_y", F_DeviceGetTilt, 0, false},
    {"Kiwa_GetTiltZ", F_DeviceGetTilt, 0, false},
    {"device_get_tilt_z", F_DeviceGetTilt, 0, false},
    {"Kiwa_IsKeypadOpen", F_DeviceIsKeypadOpen, 0, false},
    {"device_is_keypad_open", F_DeviceIsKeypadOpen, 0, false},
    {"device_mouse_x_to_gui", Reads<F_DeviceMouseXToGui, 1>, 1, false},
    {"device_mouse_y_to_gui", Reads<F_DeviceMouseYToGui, 1>, 1, false},

    {"Kiwa_OSPauseEvent", F_OsIsPaused, 0, false},
    {"os_is_paused", F_OsIsPaused, 0, false},
    {"window_has_focus", F_WindowHasFocus, 0, false},

    {"base64_encode", Reads<F_Base64Encode, 1>, 1, false},
    {"base64_decode", Reads<F_Base64Decode, 1>, 1, false},
    {"md5_string_unicode", Reads<F_Md5StringUnicode, 1>, 1, false},
    {"md5_string_utf8", Reads<F_Md5StringUtf8, 1>, 1, false},
    {"md5_file", Reads<F_Md5File, 1>, 1, false},
    {"sha1_string_unicode", Reads<F_Sha1StringUnicode, 1>, 1, false},
    {"sha1_string_utf8", Reads<F_Sha1StringUtf8, 1>, 1, false},
    {"sha1_file", Reads<F_Sha1File, 1>, 1, false},

    {"os_is_network_connected", F_OsIsNetworkConnected, 0, false},

    {"lwl_release_mode", Reads<F_ReleaseMode, 1>, 1, true},
    {"application_surface_draw_enable", Reads<F_ApplicationSurfaceDrawEnable, 1>, 1, true},
    {"application_get_position", F_ApplicationGetPosition, 0, false},
    {"application_surface_enable", Reads<F_ApplicationSurfaceEnable, 1>, 1, true},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0, true},

    {"kwg_player_run", Reads<F_PlayerRun, 2>, 4, false},
    {"kwg_player_restarted", F_PlayerRestarted, 0, false},
    {"kwg_player_launch_args", F_PlayerLaunchArgs, 0, false},
};

// Services this platform has no back end for.
const BuiltinTableEntry kMissingServiceBuiltins[] = {
    {"Kiwa_EnableAds", F_NoEffect, 5, false},
    {"ads_enable", F_NoEffect, 3, false},
    {"Kiwa_DisableAds", F_AdsDisable, 0, false},
    {"ads_disable", F_AdsDisable, 1, false},
    {"ads_move", F_AdsMove, 3, false},
    {"ads_get_display_width", F_AdsDisplaySize, 1, false},
    {"ads_get_display_height", F_AdsDisplaySize, 1, false},
    {"ads_event", F_NoEffect, 1, false},
    {"ads_event_preload", F_NoEffect, 1, false},
    {"ads_setup", F_NoEffect, 2, false},
    {"ads_engagement_launch", F_NoEffect, 1, false},
    {"ads_set_reward_callback", F_NoEffect, 1, false},
    {"ads_interstitial_available", F_AnswerZero, 0, false},
    {"ads_interstitial_display", F_AnswerZero, 0, false},
    {"ads_engagement_available", F_AnswerZero, 1, false},
    {"ads_engagement_active", F_AnswerZero, 1, false},
    {"Kiwa_LeaveRating", F_NoEffect, 4, false},
    {"shop_leave_rating", F_NoEffect, 4, false},
    {"clickable_add", F_NoEffect, 6, false},
    {"clickable_add_ext", F_NoEffect, 8, false},
    {"clickable_change", F_NoEffect, 4, false},
    {"clickable_change_ext", F_NoEffect, 5, false},
    {"clickable_delete", F_NoEffect, 1, false},
    {"clickable_exists", F_NoEffect, 1, false},
    {"clickable_set_style", F_NoEffect, 2, false},
    {"facebook_init", F_AnswerZero, 0, false},
    {"facebook_login", F_AnswerZero, 2, false},
    {"facebook_graph_request", F_AnswerZero, 4, false},
    {"facebook_dialog", F_AnswerZero, 3, false},
    {"facebook_logout", F_AnswerZero, 0, false},
    {"facebook_launch_offerwall", F_AnswerZero, 1, false},
    {"facebook_post_message", F_AnswerZero, 7, false},
    {"facebook_send_invite", F_AnswerZero, 5, false},
    {"facebook_check_permission", F_AnswerZero, 1, false},
    {"facebook_request_read_permissions", F_AnswerZero, 1, false},
    {"facebook_request_publish_permissions", F_AnswerZero, 1, false},
    {"facebook_status", F_AnswerIdle, 0, false},
    {"facebook_user_id", F_AnswerEmpty, 0, false},
    {"facebook_accesstoken", F_AnswerEmpty, 0, false},
    {"os_powersave_enable", F_NoEffect, 1, false},
    {"os_lock_orientation", F_AnswerZero, 1, false},
    {"analytics_event", F_NoEffect, 1, false},
    {"analytics_event_ext", F_AnalyticsEventExt, -1, false},
    {"winphone_tile_title", F_PhoneTile<&TITLE>, 1, false},
    {"winphone_tile_back_title", F_PhoneTile<&TITLE>, 1, false},
    {"winphone_tile_back_content", F_PhoneTile<&CONTENT>, 1, false},
    {"winphone_tile_back_content_wide", F_PhoneTile<&CONTENT>, 1, false},
    {"winphone_tile_front_image", F_PhoneTile<&FILENAME>, 1, false},
    {"winphone_tile_front_image_small", F_PhoneTile<&FILENAME>, 1, false},
    {"winphone_tile_front_image_wide", F_PhoneTile<&FILENAME>, 1, false},
    {"winphone_tile_back_image", F_PhoneTile<&FILENAME>, 1, false},
    {"winphone_tile_back_image_wide", F_PhoneTile<&FILENAME>, 1, false},
    {"winphone_tile_icon_image", F_PhoneTile<&FILENAME>, 1, false},
    {"winphone_tile_small_icon_image", F_PhoneTile<&FILENAME>, 1, false},
    {"winphone_tile_small_background_image", F_PhoneTile<&FILENAME>, 1, false},
    {"winphone_tile_count", F_PhoneNotSupported, 1, false},
    {"winphone_tile_background_color", F_PhoneNotSupported, 1, false},
    {"winphone_tile_background_colour", F_PhoneNotSupported, 1, false},
    {"winphone_tile_wide_content", F_PhoneNotSupportedZero, 2, false},
    {"winphone_tile_cycle_images", F_PhoneTileCycleImages, -1, false},
    {"cairnworkLogin", F_AnswerEmpty, 2, false},
    {"cairnworkSave", F_AnswerEmpty, 2, false},
    {"cairnworkLoad", F_AnswerEmpty, 1, false},
    {"cairnworkIsLoggedIn", F_AnswerEmpty, 0, false},
    {"cairnworkIsLoaded", F_AnswerEmpty, 0, false},
    {"immersion_play_effect", F_NoEffect, 1, false},
    {"immersion_stop", F_NoEffect, 0, false},
    {"extension_stubfunc_real", F_AnswerZero, 0, false},
    {"extension_stubfunc_string", F_AnswerEmpty, 0, false},
};

// Services of other platforms; every routine answers -1.
struct OtherPlatformRoutine {
    // Points to a string literal, which lives as long as the program, so the pointer stays valid
    // after registration.
    const char* name;
    // A value of -1 goes with names that take a varying number of arguments, such as
    // xboxone_fire_event.
    int argCount;
};
// Holds only what differs from entry to entry; the loop in InitKiwaFunctions supplies the common
// routine and flag. To give one of these names a real answer, move it out of this list into a
// table with its own routine, because leaving it in both would register it twice. Many names
// appear under both xboxone_ and xboxlive_, and each spelling needs its own entry.
const OtherPlatformRoutine kOtherPlatformBuiltins[] = {
    {"ps4_share_screenshot_enable", 1},
    {"ps4_share_video_enable", 1},
    {"xboxone_get_user_count", 0},
    {"xboxone_get_user", 1},
    {"xboxone_get_activating_user", 1},
    {"xboxone_user_is_active", 1},
    {"xboxone_user_is_guest", 1},
    {"xboxone_user_is_signed_in", 1},
    {"xboxone_user_is_remote", 1},
    {"xboxone_gamedisplayname_for_user", 1},
    {"xboxone_appdisplayname_for_user", 1},
    {"xboxone_user_id_for_user", 1},
    {"xboxone_agegroup_for_user", 1},
    {"xboxone_gamerscore_for_user", 1},
    {"xboxone_reputation_for_user", 1},
    {"xboxone_user_for_pad", 1},
    {"xboxone_pad_count_for_user", 1},
    {"xboxone_pad_for_user", 2},
    {"xboxone_sponsor_for_user", 2},
    {"xboxone_show_account_picker", 2},
    {"xboxone_sprite_add_from_gamerpicture", 4},
    {"xboxone_show_profile_card_for_user", 2},
    {"xboxone_generate_player_session_id", 0},
    {"xboxone_set_savedata_user", 1},
    {"xboxone_get_savedata_user", 0},
    {"xboxone_get_file_error", 0},
    {"xboxone_was_terminated", 0},
    {"xboxone_is_suspending", 0},
    {"xboxone_is_constrained", 0},
    {"xboxone_suspend", 0},
    {"xboxone_show_help", 1},
    {"xboxone_check_privilege", 3},
    {"xboxone_fire_event", -1},
    {"xboxone_get_stats_for_user", -1},
    {"xboxone_stats_setup", 2},
    {"xboxone_set_rich_presence", 3},
    {"xboxone_matchmaking_create", 4},
    {"xboxone_matchmaking_find", 3},
    {"xboxone_matchmaking_start", 1},
    {"xboxone_matchmaking_stop", 1},
    {"xboxone_matchmaking_session_get_users", 1},
    {"xboxone_matchmaking_session_leave", 1},
    {"xboxone_matchmaking_send_invites", 3},
    {"xboxone_matchmaking_set_joinable_session", 2},
    {"xboxone_matchmaking_join_invite", 4},
    {"xboxone_chat_add_user_to_channel", 2},
    {"xboxone_chat_remove_user_from_channel", 2},
    {"xboxone_chat_set_muted", 1},
    {"xboxone_set_service_configuration_id", 1},
    {"xboxone_read_player_leaderboard", 4},
    {"xboxlive_get_user_count", 0},
    {"xboxlive_get_user", 1},
    {"xboxlive_get_activating_user", 1},
    {"xboxlive_user_is_active", 1},
    {"xboxlive_user_is_guest", 1},
    {"xboxlive_user_is_signed_in", 1},
    {"xboxlive_user_is_remote", 1},
    {"xboxlive_gamedisplayname_for_user", 1},
    {"xboxlive_appdisplayname_for_user", 1},
    {"xboxlive_user_id_for_user", 1},
    {"xboxlive_agegroup_for_user", 1},
    {"xboxlive_gamerscore_for_user", 1},
    {"xboxlive_reputation_for_user", 1},
    {"xboxlive_user_for_pad", 1},
    {"xboxlive_pad_count_for_user", 1},
    {"xboxlive_pad_for_user", 2},
    {"xboxlive_sponsor_for_user", 2},
    {"xboxlive_show_account_picker", 2},
    {"xboxlive_sprite_add_from_gamerpicture", 4},
    {"xboxlive_show_profile_card_for_user", 2},
    {"xboxlive_generate_player_session_id", 0},
    {"xboxlive_read_player_leaderboard", 4},
    {"xboxlive_set_savedata_user", 1},
    {"xboxlive_get_savedata_user", 0},
    {"xboxlive_get_file_error", 0},
    {"uwp_was_terminated", 0},
    {"uwp_is_suspending", 0},
    {"uwp_is_constrained", 0},
    {"uwp_suspend", 0},
    {"uwp_show_help", 1},
    {"uwp_check_privilege", 3},
    {"xboxlive_fire_event", -1},
    {"xboxlive_get_stats_for_user", -1},
    {"xboxlive_stats_setup", 2},
    {"xboxlive_set_rich_presence", 3},
    {"xboxlive_matchmaking_create", 4},
    {"xboxlive_matchmaking_find", 3},
    {"xboxlive_matchmaking_start", 1},
    {"xboxlive_matchmaking_stop", 1},
    {"xboxlive_matchmaking_session_get_users", 1},
    {"xboxlive_matchmaking_session_leave", 1},
    {"xboxlive_matchmaking_send_invites", 3},
    {"xboxlive_matchmaking_set_joinable_session", 2},
    {"xboxlive_matchmaking_join_invite", 4},
    {"xboxlive_chat_add_user_to_channel", 2},
    {"xboxlive_chat_remove_user_from_channel", 2},
    {"xboxlive_chat_set_muted", 2},
    {"xboxlive_set_service_configuration_id", 1},
    {"psn_get_leaderboard_score_range", 4},
    {"psn_default_user_name", 0},
    {"psn_name_for_pad", 1},
    {"psn_unlock_trophy", 2},
    {"psn_init_np_libs", 3},
    {"psn_exit_np_libs", 0},
    {"psn_get_leaderboard_score", 2},
    {"psn_post_leaderboard_score", 3},
    {"psn_post_leaderboard_score_comment", 4},
    {"psn_check_np_availability", 2},
    {"psn_tick_error_dialog", 0},
    {"psn_get_friends_scores", 4},
    {"psn_name_for_user", 1},
    {"psn_default_user", 0},
    {"psn_user_for_pad", 1},
    {"matchmaking_reset_create_params", 0},
    {"matchmaking_add_create_param", 2},
    {"matchmaking_session_create", 2},
    {"matchmaking_session_get_users", 1},
    {"matchmaking_session_get_owner", 1},
    {"matchmaking_session_set_closed", 1},
    {"matchmaking_session_set_open", 1},
    {"matchmaking_reset_find_params", 0},
    {"matchmaking_add_find_param", 3},
    {"matchmaking_session_find", 0},
    {"matchmaking_session_join", 1},
    {"matchmaking_session_leave", 1},
    {"matchmaking_session_update", 1},
    {"matchmaking_start", 2},
    {"matchmaking_stop", 0},
    {"matchmaking_send_invites", 3},
    {"matchmaking_tick_invites", 0},
    {"matchmaking_join_invite", 1},
    {"psn_np_commerce_dialog_open", 3},
    {"psn_np_commerce_dialog_tick", 0},
    {"psn_set_content_restriction", 1},
    {"psn_load_modules", 0},
    {"psn_get_avatar_url", 1},
    {"psn_get_tus_data", 2},
    {"psn_set_tus_data", 4},
    {"psn_get_tus_variable", 2},
    {"psn_set_tus_variable", 3},
    {"psn_delete_tus_data", 2},
    {"psn_content_restriction_add", 2},
    {"psn_net_check", 1},
    {"psn_setup_trophies", 0},
    {"psn_tick", 0},
    {"psn_init_trophy", 1},
    {"psn_np_status", 1},
    {"psn_show_error_dialog", 1},
    {"psn_check_free_space", 2},
    {"video_open", 1},
    {"video_close", 0},
    {"video_draw", 0},
    {"video_set_volume", 1},
};

// App tiles, charms and sharing of another platform.
const BuiltinTableEntry kWin8Builtins[] = {
    {"win8_livetile_tile_notification", F_Win8NotSupported, 4, false},
    {"win8_livetile_tile_clear", F_Win8NotSupported, 0, false},
    {"win8_livetile_badge_notification", F_Win8NotSupported, 1, false},
    {"win8_livetile_badge_clear", F_Win8NotSupported, 0, false},
    {"win8_livetile_queue_enable", F_Win8NotSupported, 1, false},
    {"win8_appbar_enable", F_Win8NotSupported, 1, false},
    {"win8_appbar_add_element", F_Win8NotSupported, 6, false},
    {"win8_appbar_remove_element", F_Win8NotSupported, 1, false},
    {"win8_share_image", F_Win8NotSupported, 3, false},
    {"win8_share_screenshot", F_Win8NotSupported, 2, false},
    {"win8_share_file", F_Win8NotSupported, 3, false},
    {"win8_share_url", F_Win8NotSupported, 3, false},
    {"win8_share_text", F_Win8NotSupported, 3, false},
    {"win8_settingscharm_add_entry", F_Win8NotSupported, 2, false},
    {"win8_settingscharm_add_html_entry", F_Win8NotSupported, 3, false},
    {"win8_settingscharm_add_xaml_entry", F_Win8NotSupported, 4, false},
    {"win8_settingscharm_set_xaml_property", F_Win8NotSupported, 4, false},
    {"win8_settingscharm_get_xaml_property", F_Win8NotSupported, 3, false},
    {"win8_settingscharm_remove_entry", F_Win8NotSupported, 1, false},
    {"win8_search_enable", F_Win8NotSupported, 1, false},
    {"win8_search_disable", F_Win8NotSupported, 0, false},
    {"win8_search_add_suggestions", F_Win8NotSupported, 1, false},
    {"win8_device_touchscreen_available", F_Win8NotSupported, 0, false},
    {"win8_secondarytile_pin", F_Win8NotSupported, 8, false},
    {"win8_secondarytile_delete", F_Win8NotSupported, 1, false},
    {"win8_secondarytile_badge_notification", F_Win8NotSupported, 2, false},
    {"win8_livetile_notification_begin", F_Win8NotSupported, 1, false},
    {"win8_livetile_notification_secondary_begin", F_Win8NotSupported, 2, false},
    {"win8_livetile_notification_expiry", F_Win8NotSupported, 1, false},
    {"win8_livetile_notification_tag", F_Win8NotSupported, 1, false},
    {"win8_livetile_notification_text_add", F_Win8NotSupported, 1, false},
    {"win8_livetile_notification_image_add", F_Win8NotSupported, 1, false},
    {"win8_livetile_notification_end", F_Win8NotSupported, 0, false},
};

// Local notifications.
const BuiltinTableEntry kPushBuiltins[] = {
    {"push_local_notification", F_PushLocalNotification, 4, false},
    {"push_get_first_local_notification", F_AnswerMinusOne, 1, false},
    {"push_get_next_local_notification", F_AnswerMinusOne, 1, false},
    {"push_cancel_local_notification", F_AnswerMinusOne, 1, false},
};

// The constants, in their order.
struct PlatformConstant {
    // Entries are told apart by name, since several of them share a value.
    const char* name;
    // The values in the table are whole numbers, which a double holds exactly, so scripts can
    // compare them for equality.
    double value;
};
// Scripts compare these numbers with values such as os_type, so changing one changes which branch
// a game takes. Equal values are allowed: os_win32 and os_windows are both 0, and device_tablet
// and device_ios_ipad are both 2. The os_llvm_ values are 65536 plus the plain one: os_linux is 6
// and os_llvm_linux is 65542.
const PlatformConstant kPlatformConstants[] = {
    {"os_unknown", -1},
    {"os_win32", 0},
    {"os_windows", 0},
    {"os_macosx", 1},
    {"os_psp", 2},
    {"os_ios", 3},
    {"os_android", 4},
    {"os_symbian", 5},
    {"os_linux", 6},
    {"os_winphone", 7},
    {"os_tizen", 8},
    {"os_win8native", 9},
    {"os_wiiu", 10},
    {"os_3ds", 11},
    {"os_psvita", 12},
    {"os_bb10", 13},
    {"os_ps4", 14},
    {"os_xboxone", 15},
    {"os_ps3", 16},
    {"os_xbox360", 17},
    {"os_uwp", 18},
    {"os_amazon", 19},
    {"os_llvm_win32", 65536},
    {"os_llvm_macosx", 65537},
    {"os_llvm_psp", 65538},
    {"os_llvm_ios", 65539},
    {"os_llvm_android", 65540},
    {"os_llvm_symbian", 65541},
    {"os_llvm_linux", 65542},
    {"os_llvm_winphone", 65543},
    {"device_ios_unknown", -1},
    {"device_ios_iphone", 0},
    {"device_ios_iphone_retina", 1},
    {"device_ios_ipad", 2},
    {"device_ios_ipad_retina", 3},
    {"device_ios_iphone5", 4},
    {"device_emulator", 256},
    {"device_tablet", 2},
    {"browser_not_a_browser", -1},
    {"browser_unknown", 0},
    {"browser_ie", 1},
    {"browser_firefox", 2},
    {"browser_chrome", 3},
    {"browser_safari", 4},
    {"browser_safari_mobile", 5},
    {"browser_opera", 6},
    {"browser_android_default", 7},
    {"browser_windows_store", 8},
    {"browser_tizen", 9},
    {"browser_ie_mobile", 10},
    {"of_challenge_win", 0},
    {"of_challenge_lose", 1},
    {"of_challenge_tie", 2},
    {"leaderboard_type_number", 0},
    {"leaderboard_type_time_mins_secs", 1},
    {"achievement_our_info", 1002},
    {"achievement_friends_info", 1003},
    {"achievement_leaderboard_info", 1004},
    {"achievement_achievement_info", 1005},
    {"achievement_pic_loaded", 1006},
    {"achievement_challenge_completed", 1007},
    {"achievement_challenge_completed_by_remote", 1008},
    {"achievement_challenge_received", 1009},
    {"achievement_challenge_list_received", 1010},
    {"achievement_challenge_launched", 1011},
    {"achievement_filter_all_players", 0},
    {"achievement_filter_friends_only", 1},
    {"achievement_filter_favorites_only", 2},
    {"achievement_filter_friends_alt", 3},
    {"achievement_type_achievement_challenge", 0},
    {"achievement_type_achievement_score", 1},
    {"asset_unknown", -1},
    {"asset_object", 0},
    {"asset_sprite", 1},
    {"asset_sound", 2},
    {"asset_room", 3},
    {"asset_background", 4},
    {"asset_path", 5},
    {"asset_script", 6},
    {"asset_font", 7},
    {"asset_timeline", 8},
    {"ds_type_map", 1},
    {"ds_type_list", 2},
    {"ds_type_stack", 3},
    {"ds_type_queue", 4},
    {"ds_type_grid", 5},
    {"ds_type_priority", 6},
    {"fb_login_default", 0},
    {"fb_login_fallback_to_webview", 1},
    {"fb_login_no_fallback_to_webview", 2},
    {"fb_login_forcing_webview", 3},
    {"fb_login_use_system_account", 4},
    {"fb_login_forcing_safari", 5},
};

// The platform variables: read-only, each getter always succeeds.
bool SetRealOut(RValue* out, double value)
{
    // Releases whatever the slot still holds, such as a string, before the number is written over
    // it; in the other order the new value would be the one freed.
    ValueFree(*out);
    ValueMakeReal(*out, value);
    // Returning true from here lets each getter consist of a single call.
    return true;
}
// Scripts test this against the os_ constants, so OS_TYPE_THIS_PLATFORM has to be one of the
// numbers in that table.
bool GetOsType(KWObjectBase*, int32_t, RValue* out) { return SetRealOut(out, OS_TYPE_THIS_PLATFORM); }
// Equals device_ios_unknown, so no script branch for a particular iOS device matches.
bool GetOsDevice(KWObjectBase*, int32_t, RValue* out) { return SetRealOut(out, -1); }
// The version is asked for at each read and not stored at registration.
bool GetOsVersion(KWObjectBase*, int32_t, RValue* out) { return SetRealOut(out, OS_GetVersion()); }
// Equals browser_not_a_browser, which is how a script learns that the game does not run in a web
// page. The value browser_unknown, 0, would say something else.
bool GetOsBrowser(KWObjectBase*, int32_t, RValue* out) { return SetRealOut(out, -1); }
// There is no browser, so the width and height of the device's screen are given in its place. Both
// are read at the time of access, so a later change to g_deviceState shows at the next read.
bool GetBrowserWidth(KWObjectBase*, int32_t, RValue* out) { return SetRealOut(out, g_deviceState.screen.width); }
bool GetBrowserHeight(KWObjectBase*, int32_t, RValue* out) { return SetRealOut(out, g_deviceState.screen.height); }

} // namespace

// Registers the four push names, which InitKiwaFunctions leaves out; scripts find them only after
// this call.
void InitPushFunctions()
{
    // The text has no line break, so the next console output continues on the same line.
    g_runnerConsole->Output("InitPushFunctions...");
    // The tables carry no closing entry, so the array itself has to be passed: a plain pointer
    // would lose its length. The same holds for the other tables.
    Builtin_RegisterTable(kPushBuiltins);
}

// Brings the achievement and service state to its starting point first and registers names
// afterwards, so the routines become known when the state behind them is ready.
void InitKiwaFunctions()
{
    AchievementCache_Reset();
    PlatformServices_Reset();
    // Has to follow AchievementCache_Reset: in the other order the reset would throw away what was
    // just loaded.
    AchievementCache_Load();
    IAP_RegisterBuiltins();
    // Marks achievements as unavailable before their routines get names, so that is the state in
    // force when the names become known.
    Achievements_SetAvailable(false);
    Achievements_RegisterBuiltins();
    // This table, the next one and the list in the loop have no name in common, so no entry
    // competes with another. Keep it that way when a service moves from a fixed answer to a
    // working routine.
    Builtin_RegisterTable(kServiceBuiltins);
    Builtin_RegisterTable(kMissingServiceBuiltins);
    // The list lacks a routine and a flag, so the entries are registered one by one with
    // F_AnswerMinusOne and true. A count of -1 is passed on like any other.
    for (const OtherPlatformRoutine& r : kOtherPlatformBuiltins)
        Builtin_Register(r.name, F_AnswerMinusOne, r.argCount, true);
}

// A separate entry point that InitKiwaFunctions does not call, so the win8_ names exist for
// scripts only once this has run.
void InitWin8Functions()
{
    Builtin_RegisterTable(kWin8Builtins);
}

// Reached through g_platformConstantsInit, so its signature has to go on matching that pointer.
void PlatformServices_AddConstants()
{
    // Adds the constants in table order. A new one needs only a line in the table, as the loop
    // takes its length from the array.
    for (const PlatformConstant& c : kPlatformConstants) Constant_AddReal(c.name, c.value);
}

// Reached through g_builtinServices.registerPlatformVariables. The getters are handed over as
// pointers and not called here, so registration itself reads neither the version nor the screen
// size.
void PlatformServices_RegisterVariables()
{
    // The null in the last place stands where a setter would go, and that is what keeps these
    // variables read-only.
    BuiltinVariable_Register("os_type", GetOsType, nullptr);
    BuiltinVariable_Register("os_device", GetOsDevice, nullptr);
    BuiltinVariable_Register("os_version", GetOsVersion, nullptr);
    BuiltinVariable_Register("os_browser", GetOsBrowser, nullptr);
    // Registered although os_browser says there is no browser, so scripts that read the size for
    // their layout still get usable numbers.
    BuiltinVariable_Register("browser_width", GetBrowserWidth, nullptr);
    BuiltinVariable_Register("browser_height", GetBrowserHeight, nullptr);
}

// The entry point for this group of services. It registers no function name itself; those come
// from the Init functions above.
void PlatformServices_RegisterModule()
{
    PlatformServices_InstallHooks();
    // Only the address is stored, so no constant exists yet when this function returns. The
    // assignment replaces any earlier pointer, and calling it again stores the same one.
    g_platformConstantsInit = PlatformServices_AddConstants;
    // Stored in the same way for the variables. If this were left out, os_type and the other
    // variables above would not be registered by way of that pointer.
    g_builtinServices.registerPlatformVariables = PlatformServices_RegisterVariables;
}
