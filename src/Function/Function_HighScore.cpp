// The high-score built-ins of the "Interaction.." group. The display
// routines store their settings and show no window of their own.
#include "Function/Function_Interaction.h"

#include "Font/Font_Text.h"
#include "IO/IO_Main.h"
#include "Option/Option_RunnerState.h"
#include "Run/Run_Score.h"

#include <string>
#include <vector>

namespace {

// Building a std::string from a null pointer is undefined, so null becomes empty text here before
// it reaches the settings.
std::string TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// Text_Draw and Text_Width may rewrite the text they are given: they get a copy.
std::vector<char> Editable(const std::string& text)
{
    // The extra 1 takes the closing zero along: "abc" fills four chars and empty text one, so
    // data() always points to a terminated string.
    return std::vector<char>(text.c_str(), text.c_str() + text.size() + 1);
}

} // namespace

BUILTIN_ROUTINE(F_HighscoreClear)
{
    HighScore_Clear();
}

BUILTIN_ROUTINE(F_HighscoreAdd)
{
    const char* name = GetArgString(args, 0);
    HighScore_Add(name, GetArgInt32(args, 1));
}

BUILTIN_ROUTINE(F_HighscoreAddCurrent)
{
    // The score comes from the running game's globals and the name is fixed; only F_HighscoreAdd
    // takes both from the script.
    HighScore_Add("DEFAULT", g_RunGlobals.score);
    Input_Clear();
}

BUILTIN_ROUTINE(F_HighscoreValue)
{
    ValueSetReal(result, HighScore_Value(GetArgInt32(args, 0)));
}

BUILTIN_ROUTINE(F_HighscoreName)
{
    // A place without a name gives empty text. The temporary string lives until the end of this
    // statement, so its pointer holds for the whole call.
    ValueSetString(result, HighScore_Name(GetArgInt32(args, 0)).value_or("").c_str());
}

BUILTIN_ROUTINE(F_DrawHighscore)
{
    const int32_t x1 = GetArgInt32(args, 0), y1 = GetArgInt32(args, 1);
    const int32_t x2 = GetArgInt32(args, 2), y2 = GetArgInt32(args, 3);
    // Whole division drops the remainder: if there were 10 places, y from 100 to 305 would give
    // rows 20 apart. A y2 above y1 gives a negative step, and the rows run upwards.
    const int32_t step = (y2 - y1) / HIGHSCORE_PLACES;
    int32_t y = y1;
    for (int place = 1; place <= HIGHSCORE_PLACES; ++place, y += step) {
        std::vector<char> name = Editable(HighScore_Name(place).value_or(""));
        Text_Draw(float(x1), float(y), name.data(), -1, -1);
        std::vector<char> score = Editable(std::to_string(HighScore_Value(place)));
        // Measured so the score can end at x2: with x2 at 300 and a width of 40 it starts at 260.
        // This relies on left alignment, as Text_Draw applies the current one.
        const int32_t width = Text_Width(score.data(), -1);
        Text_Draw(float(x2 - width), float(y), score.data(), -1, -1);
    }
}

BUILTIN_ROUTINE(F_HighscoreShow)
{
    // The value is read and dropped; no setting depends on it.
    GetArgInt32(args, 0);
    Input_Clear();
}

BUILTIN_ROUTINE(F_HighscoreShowExt)
{
    // The two colours of this form go to colour2 and colour3; colour1 keeps what
    // F_HighscoreSetColors last stored.
    HighScoreDisplay& d = g_highScoreDisplay;
    GetArgInt32(args, 0);
    d.background = GetArgInt32(args, 1);
    d.border = GetArgBool(args, 2);
    d.colour2 = GetArgInt32(args, 3);
    d.colour3 = GetArgInt32(args, 4);
    d.fontName = TextOrEmpty(GetArgString(args, 5));
    d.fontSize = GetArgInt32(args, 6);
    Input_Clear();
}

BUILTIN_ROUTINE(F_HighscoreSetBackground)
{
    g_highScoreDisplay.background = GetArgInt32(args, 0);
}

BUILTIN_ROUTINE(F_HighscoreSetBorder)
{
    g_highScoreDisplay.border = GetArgBool(args, 0);
}

BUILTIN_ROUTINE(F_HighscoreSetColors)
{
    g_highScoreDisplay.colour1 = GetArgInt32(args, 0);
    g_highScoreDisplay.colour2 = GetArgInt32(args, 1);
    g_highScoreDisplay.colour3 = GetArgInt32(args, 2);
}

BUILTIN_ROUTINE(F_HighscoreSetFont)
{
    const char* name = GetArgString(args, 0);
    // Leaves before either field changes, so the stored name and size stay a matching pair.
    if (name == nullptr) return;
    g_highScoreDisplay.fontName = name;
    g_highScoreDisplay.fontSize = GetArgInt32(args, 1);
}

BUILTIN_ROUTINE(F_HighscoreSetStrings)
{
    // A null argument clears its text instead of keeping the old one.
    g_highScoreDisplay.caption = TextOrEmpty(GetArgString(args, 0));
    g_highScoreDisplay.nobody = TextOrEmpty(GetArgString(args, 1));
    g_highScoreDisplay.escape = TextOrEmpty(GetArgString(args, 2));
}
