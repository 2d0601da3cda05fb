// The modules that fill the runner's registries: each landing module adds
// its registration call here (chunk readers, table resets, built-in groups).
#include "IO/IO_Main.h"
#include "Runner/Runner_ChunkRegistry.h"
#include "Runner/Runner_DataChunks.h"
#include "Runner/Runner_Startup.h"
#include "Variable/Variable_Global.h"

void Runner_RegisterModules()
{
    Runner_ClearRegistries();
    DataFile_RegisterOwnReaders();
    BuiltinRunner_RegisterModule();
    IO_RegisterModule();
}
