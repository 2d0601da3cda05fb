// The table of the ten best scores with the players' names, and its file
// "hiscore.dat" in the save folder: read once at start-up, written at
// shutdown when an addition changed it. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

constexpr int HIGHSCORE_PLACES = 10;
constexpr const char* HIGHSCORE_FILE_NAME = "hiscore.dat";
// The longest name the file may hold; a longer one ends loading.
constexpr uint32_t HIGHSCORE_NAME_LIMIT = 256;

struct HighScorePlace {
    std::optional<std::string> name; // none only after an addition without a name or an empty name loaded
    int32_t score = 0;
};

struct HighScoreTable {
    HighScorePlace places[HIGHSCORE_PLACES]; // place 1 first
    bool changed = false;
    bool damagedFileKept = false; // a damaged file was found; the next save sets it aside first
};
extern HighScoreTable g_highScores;

// What the display built-ins store. Nothing draws it; only the nobody text
// matters, since clearing names every place with it.
struct HighScoreDisplay {
    int32_t background = -1;
    bool border = true;
    int32_t colour1 = 0, colour2 = 0, colour3 = 0;
    std::string fontName = "Times New Roman";
    int32_t fontSize = 0;
    std::string caption = "Top Ten Players";
    std::string nobody = "<nobody>";
    std::string escape = "press <Escape> to close";
};
extern HighScoreDisplay g_highScoreDisplay;

// Place 1 to 10 takes a copy of the name (the empty text for none) and the score.
void HighScore_Set(int place, const char* name, int32_t score);
// Inserts below every place that scores at least as much; the old place 10
// drops out. Nothing changes when every place scores at least as much.
void HighScore_Add(const char* name, int32_t score);
// Places outside 1 to 10 give 0 and none.
int32_t HighScore_Value(int place);
const std::optional<std::string>& HighScore_Name(int place);
// Every place gets the nobody text and score 0; the changed flag stays.
void HighScore_Clear();

// Writes the table; false (with a line on the runner log, the changed flag
// kept) when the file cannot be written.
bool HighScore_Save(const std::string& path);
// Reads the table from the file. A missing file leaves the table as it is; a
// damaged one is named on the runner log and the places read before the
// damage stay.
void HighScore_Load(const std::string& path);
// The two above on "hiscore.dat" in the save folder.
void HighScore_LoadFile();
void HighScore_SaveIfChanged();
