#include "Game_Data.h"

// The build names the data file in LW_GAME_DATA_PATH; the assembler copies
// its bytes into the read-only data between two symbols, so the length is
// known from the image, not from the data.
__asm__(".pushsection .rodata\n"
        ".balign 16\n"
        ".globl lw_game_data_begin\n"
        ".hidden lw_game_data_begin\n"
        "lw_game_data_begin:\n"
        ".incbin \"" LW_GAME_DATA_PATH "\"\n"
        ".globl lw_game_data_end\n"
        ".hidden lw_game_data_end\n"
        "lw_game_data_end:\n"
        ".byte 0\n"
        ".popsection\n");

extern "C" const uint8_t lw_game_data_begin[];
extern "C" const uint8_t lw_game_data_end[];

namespace Game {

EmbeddedData EmbeddedGameData()
{
    return {lw_game_data_begin, static_cast<size_t>(lw_game_data_end - lw_game_data_begin)};
}

} // namespace Game
