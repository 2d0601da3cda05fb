// The achievement, leaderboard and cloud-save built-ins. This platform has
// no achievement, leaderboard or cloud service: the checks and answers are
// those a game sees anywhere, the achievement routines do nothing, and each
// cloud request ends with an event 67 that reports no service.
#include "Function/Function_PlatformServices.h"

#include "Platform/Console.h"
#include "Base/Error.h"
#include "IO/IO_Async.h"
#include "Support/Support_SaveArea.h"
#include "Platform/MemoryManager.h"
#include "PlatformServices/PlatformServices_Achievements.h"

#include <string>

namespace {

// Answers the achievement, leaderboard and cloud-save script names on a platform without such
// services. Most names map to small shared routines that set no result, 0 or an empty string,
// while achievement posts and cloud saves check their arguments and report mistakes first. A cloud
// request that passes its checks gets an asynchronous request id through AnswerCloudRequest, which
// then reports the service as unavailable. Nothing is uploaded, and a file to be saved is read
// only to find out whether it can be.
BUILTIN_ROUTINE(F_NoAnswer) {}
BUILTIN_ROUTINE(F_AnswerZero) { ValueMakeReal(result, 0); }
BUILTIN_ROUTINE(F_AnswerEmpty) { ValueMakeString(result, ""); }

// Asks the platform layer instead of assuming an answer, and turns its reply into 1 or 0.
BUILTIN_ROUTINE(F_AchievementAvailable)
{
    ValueMakeReal(result, Achievements_Available() ? 1 : 0);
}

// achievement_post, achievement_increment, achievement_post_score (name,
// value): checked, then handed to the platform while achievements are
// available (never on this platform).
BUILTIN_ROUTINE(F_AchievementPost)
{
    // The answer is set before the checks so that every return leaves a defined result. Arguments
    // that pass also end with 0; only the error report tells the cases apart.
    ValueMakeReal(result, 0);
    if (argc != 2) {
        Error_ReportRuntime("Illegal argument count", false);
        return;
    }
    if (ValueKind(args[0]) != VALUE_STRING || !ValueIsNumber(args[1])) {
        Error_ReportRuntime("Illegal argument type", false);
        return;
    }
}

// Leaves its trace on the script console and does not read its argument.
BUILTIN_ROUTINE(F_AchievementEvent)
{
    g_scriptConsole->Output("Calling F_Kiwa_AchievementEvent\n");
    ValueMakeReal(result, 0);
}

// The cloud save's two arguments: false (reported) unless there are two and
// one of them is a string.
bool CloudArgumentsValid(int argc, RValue* args)
{
    // The count has to be tested first, because the type test below reads both arguments.
    if (argc != 2) {
        Error_ReportRuntime("Illegal argument count", false);
        return false;
    }
    // Refused only when neither argument is a string: a string with a number passes in either
    // order. Callers therefore cannot rely on the first one being text.
    if (ValueKind(args[0]) != VALUE_STRING && ValueKind(args[1]) != VALUE_STRING) {
        Error_ReportRuntime("Illegal argument type", false);
        return false;
    }
    return true;
}

// The id the next asynchronous request takes, which the request to the
// platform's cloud store then takes.
void AnswerCloudRequest(RValue& result)
{
    // The id must be read before the request is made, since the request uses it up. In the reverse
    // order the script would hold the id of some later request and could not match the event to
    // its call.
    ValueMakeReal(result, AsyncRequests_NextId());
    Cloud_RequestUnavailable();
}

// The text itself is never read. Refused arguments leave the 0 set at the start, and accepted ones
// replace it with the request id.
BUILTIN_ROUTINE(F_CloudStringSave)
{
    ValueMakeReal(result, 0);
    if (CloudArgumentsValid(argc, args)) AnswerCloudRequest(result);
}

BUILTIN_ROUTINE(F_CloudFileSave)
{
    ValueMakeReal(result, 0);
    if (!CloudArgumentsValid(argc, args)) return;
    // CloudArgumentsValid also lets through a string in second place only, so the first argument's
    // type is tested again before its text is taken.
    const char* name = ValueKind(args[0]) == VALUE_STRING ? ValueStringText(args[0]) : "";
    const std::string path = SaveArea_FindExisting(name);
    // A file that cannot be found or read answers 0 and starts no request, so no event follows.
    if (path.empty()) {
        g_runnerConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    int64_t size = 0;
    uint8_t* data = File_ReadWhole(path, &size);
    if (data == nullptr) {
        g_runnerConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    AnswerCloudRequest(result);
    // The contents are not passed on. The buffer belongs to this routine once the read succeeds,
    // and it has to go back through MemoryManager, not delete or free.
    MemoryManager::Free(data);
}

// Needs no arguments and has nothing to refuse, so every call starts a request and returns its id.
BUILTIN_ROUTINE(F_CloudSynchronise)
{
    AnswerCloudRequest(result);
}

// Many routines appear under two names, and both entries must keep the same routine and argument
// count to behave alike. Posting a score and incrementing share F_AchievementPost with posting an
// achievement, so all three make the same checks.
const BuiltinTableEntry kAchievementBuiltins[] = {
    {"Kiwa_LoginAchievements", F_NoAnswer, 0, false},
    {"achievement_login", F_NoAnswer, 0, false},
    {"Kiwa_LogoutAchievements", F_NoAnswer, 0, false},
    {"achievement_logout", F_NoAnswer, 0, false},
    {"Kiwa_PostAchievement", F_AchievementPost, 2, false},
    {"achievement_post", F_AchievementPost, 2, false},
    {"Kiwa_PostScore", F_AchievementPost, 2, false},
    {"achievement_post_score", F_AchievementPost, 2, false},
    {"Kiwa_AchievementsAvailable", F_AchievementAvailable, 0, false},
    {"achievement_available", F_AchievementAvailable, 0, false},
    {"achievement_increment", F_AchievementPost, 2, false},
    {"achievement_event", F_AchievementEvent, 1, false},
    {"achievement_reset", F_NoAnswer, 0, false},
    {"achievement_show_achievements", F_NoAnswer, 0, false},
    {"achievement_show", F_NoAnswer, 2, false},
    {"achievement_show_leaderboards", F_NoAnswer, 0, false},
    {"achievement_load_friends", F_NoAnswer, 0, false},
    {"achievement_load_leaderboard", F_AnswerZero, 4, false},
    {"achievement_get_pic", F_NoAnswer, 1, false},
    {"achievement_get_info", F_AnswerZero, 1, false},
    {"achievement_load_progress", F_AnswerZero, 0, false},
    {"achievement_send_challenge", F_AnswerZero, 5, false},
    {"achievement_get_challenges", F_NoAnswer, 0, false},
    {"achievement_show_challenge_notifications", F_NoAnswer, 3, false},

    {"cloud_file_save", F_CloudFileSave, 2, true},
    {"cloud_string_save", F_CloudStringSave, 2, true},
    {"cloud_synchronise", F_CloudSynchronise, 0, true},

    {"Kiwa_OF_StartDashboard", F_NoAnswer, 0, false},
    {"openfeint_start", F_NoAnswer, 0, false},
    {"Kiwa_OF_AddAchievement", F_NoAnswer, 2, false},
    {"achievement_map_achievement", F_NoAnswer, 2, false},
    {"Kiwa_OF_AddLeaderboard", F_NoAnswer, 3, false},
    {"achievement_map_leaderboard", F_NoAnswer, 3, false},
    {"Kiwa_OF_SendChallenge", F_NoAnswer, 3, false},
    {"openfeint_send_challenge", F_NoAnswer, 3, false},
    {"Kiwa_OF_SendInvite", F_NoAnswer, 1, false},
    {"openfeint_send_invite", F_NoAnswer, 1, false},
    {"Kiwa_OF_SendSocial", F_NoAnswer, 3, false},
    {"openfeint_send_social", F_NoAnswer, 3, false},
    {"Kiwa_OF_SetURL", F_NoAnswer, 1, false},
    {"openfeint_set_url", F_NoAnswer, 1, false},
    {"Kiwa_OF_AcceptChallenge", F_AnswerEmpty, 0, false},
    {"openfeint_accept_challenge", F_AnswerEmpty, 0, false},
    {"Kiwa_OF_IsOnline", F_AnswerZero, 0, false},
    {"achievement_login_status", F_AnswerZero, 0, false},
    {"Kiwa_OF_SendChallengeResult", F_NoAnswer, 2, false},
    {"openfeint_send_result", F_NoAnswer, 2, false},
};

} // namespace

// The table is local to this source, so its names reach scripts only through this call.
void Achievements_RegisterBuiltins()
{
    Builtin_RegisterTable(kAchievementBuiltins);
}
