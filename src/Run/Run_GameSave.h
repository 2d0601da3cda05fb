// Game saves: the whole running game (run values, globals, every live room
// with its instances, the virtual buttons) written into a binary buffer or a
// file of the save folder, and loads queued for the start of the next step.
//
// A load reads the whole save into holders first and puts it in place only
// when every part was read and the running game can hold its numbers (step
// counter, id counters, room, room request, the instances' ids and objects),
// so a damaged, cut-short or foreign save leaves the running game as it was.
// The loaded id counters are raised to the largest saved ids, so that new
// instances and tiles never take an id a saved one has.
#pragma once

#include "Code/Code_Variable.h"
#include "Room/Room_Class.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IBuffer;

constexpr int32_t GAME_SAVE_FORMAT = 851;

// Saves now into a new buffer written as the file in the save folder; false
// when the name is refused or the file cannot be written.
bool GameSave_ToFile(const char* fileName);
// Saves now at the buffer's position; false when the index names no buffer.
bool GameSave_ToBuffer(int32_t bufferIndex);
// Reads the file (save folder, else game folder) into a buffer the queue owns
// and queues it; a warning on the runner's console when it cannot.
void GameLoad_QueueFile(const char* fileName);
// Queues a load from the buffer at its position (replacing a queued buffer
// load); false, with a warning, while a file load is queued or when the
// index names no buffer.
bool GameLoad_QueueBuffer(int32_t bufferIndex);
// Applies the queued load (start of the step); true when none was queued or
// it was applied.
bool GameLoad_ApplyPending();
// Forgets the queued load and deletes the buffer the queue owns (end of a game).
void GameLoad_ClearQueue();

// The sections of the save.
void GameSave_WriteGlobals(IBuffer* buffer);
void GameSave_WriteRooms(IBuffer* buffer, const SavedNameList& names);

// The run values at the head of a save.
struct SavedRunValues {
    int32_t gameId = 0, roomIndex = -1, roomRequest = -1, transitionKind = 0, score = 0;
    bool showScore = false, showScoreSet = false;
    std::string scoreCaption;
    int32_t lives = 0;
    bool showLives = false;
    std::string livesCaption;
    double health = 0;
    bool showHealth = false;
    std::string healthCaption;
    int32_t cursorSprite = -1, stepCount = 0;
    bool automaticDraw = true;
};

// The rooms section: the id counters and one room per live-room slot (null
// for an empty slot). The rooms' instances are in no map, list or layer yet.
struct SavedRooms {
    int32_t lastInstanceId = 0, lastTileId = 0;
    std::vector<std::unique_ptr<RoomObject>> rooms;
};

// Reads the run values; false when the format number is not 851 (nothing
// after it is read) or the buffer ends early.
bool GameLoad_ReadGlobals(IBuffer* buffer, SavedRunValues* saved);
// Reads the rooms; false when a count promises more than the buffer holds or
// a record is damaged.
bool GameLoad_ReadRooms(IBuffer* buffer, SavedRooms* saved, const SavedNameList& names);
