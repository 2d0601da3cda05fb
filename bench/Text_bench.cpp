// Text: 10,000 glyphs a frame (100 lines of 100 characters) at 640 × 480 for
// 200 frames, each line drawn through the text layout as draw_text does,
// with a 12-point TrueType font added at run time (glyph cache) or with the
// same face rasterised into a data-file font (glyph page). Prints the frame
// rate; bench/compare_love_text.sh runs the same lines in LOVE
// (bench/love_text/main.lua) with the same font file.
//
// Options: --frames N, --lines N, --datafile (the data-file font).
#include "BenchDevice.h"
#include "LoveScene.h"

#include "DataFile/DataFileWriter_Fonts.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "Font/Font_Main.h"
#include "Font/Font_Text.h"
#include "IO/IO_Window.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_Device.h"
#include "Graphics_API/Graphics_Frame.h"
#include "Graphics_API/Graphics_Primitives.h"
#include "Option/Option_RunnerState.h"
#include "Platform/Platform_Timing.h"
#include "Runner/Runner_DataChunks.h"
#include "Support/Support_ChunkRegistry.h"
#include "Support/Support_DataFile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480, kColumns = 100;
const char* const kFaceFolder = "/usr/share/fonts/truetype/dejavu/";
const char* const kFaceName = "DejaVuSans.ttf";
// The characters the lines are made of (no "#", which would break lines).
const char* const kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:;!?-+*/()";

// The lines of the scene, the same as the LOVE side's.
std::vector<std::string> Lines(int count)
{
    LoveScene::Lcg random;
    const size_t letters = std::strlen(kAlphabet);
    std::vector<std::string> lines(static_cast<size_t>(count));
    for (std::string& line : lines)
        for (int i = 0; i < kColumns; ++i) line += kAlphabet[size_t(random.Next() * double(letters))];
    return lines;
}

// The face rasterised at 12 pixels to the em into a data-file font, read as
// font 0; the file's bytes must outlive the font.
bool LoadDataFileFont(std::vector<uint8_t>& block)
{
    Raster::GlyphSheet sheet;
    std::string error;
    if (!Raster::RasteriseFace(std::string(kFaceFolder) + kFaceName, 12, 72, 32, 127, 256, 1, false, &sheet, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    DataFile::Writer w;
    w.Gen8(DataFile::HeaderSpec{});
    DataFile::Tpag(w, {DataFile::UntrimmedEntry(0, 0, 0, int16_t(sheet.page.width), int16_t(sheet.page.height))});
    DataFile::Txtr(w, {{0, DataFile::EncodePNG(sheet.page.argb.data(), sheet.page.width, sheet.page.height)}});
    DataFile::Font(w, {DataFile::FontFromSheet(sheet, "fnt_bench", "DejaVu Sans", 12, false, false, 0)});
    w.Strg();
    block = w.Build();
    DataFile_SetBlock(block.data(), uint32_t(block.size()));
    DataFile_RegisterOwnReaders();
    Font_RegisterModule();
    DataFile_ForEachChunk(block.data(), uint32_t(block.size()), [](const DataChunk& c) {
        bool known = false;
        if (ChunkReaderRoutine read = DataFile_FindChunkReader(c.tag, known)) read(c.payload, c.length, g_DataFile.base);
        return true;
    });
    return Font_Exists(0);
}

// The face added at run time from a scratch game folder; its index.
int32_t AddTrueTypeFont(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(kFaceFolder) + kFaceName, folder / kFaceName,
                               std::filesystem::copy_options::overwrite_existing);
    g_Runner.gameFolder = folder.string() + "/";
    return Font_AddTrueType(kFaceName, 12, false, false, 32, 127);
}

bool HasFlag(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

void DrawScene(const std::vector<std::string>& lines, std::string& scratch)
{
    Device_Clear(0x302010, 1.0f, 0, 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        scratch = lines[i];
        Text_Draw(2.0f, float(i) * float(kHeight) / float(lines.size()), scratch.data(), -1, -1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = LoveScene::Option(argc, argv, "--frames", 200);
    const int lineCount = LoveScene::Option(argc, argv, "--lines", 100);
    const bool dataFile = HasFlag(argc, argv, "--datafile");
    if (!OpenOffscreenDevice(kWidth, kHeight)) {
        std::fprintf(stderr, "no graphics device\n");
        return 1;
    }
    Font_Reset();
    std::vector<uint8_t> block;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lw-text-bench-" + std::to_string(::getpid()));
    const int32_t font = dataFile ? (LoadDataFileFont(block) ? 0 : -1) : AddTrueTypeFont(folder);
    if (font < 0) {
        std::fprintf(stderr, "no font\n");
        return 1;
    }
    Text_SetFont(font);
    Draw_SetColour(0xFFFFFF);
    const std::vector<std::string> lines = Lines(lineCount);
    std::string scratch;

    // One frame outside the timing: the window's first showing, the glyphs' first use.
    Start_Frame();
    DrawScene(lines, scratch);
    End_Frame(true);
    const int64_t start = Timing_Microseconds();
    for (int frame = 0; frame < frames; ++frame) {
        Start_Frame();
        DrawScene(lines, scratch);
        End_Frame(true);
    }
    // Wait for the last frame's drawing before stopping the clock.
    uint32_t pixel = 0;
    HostDevice* device = g_deviceState.device;
    device->ReadSurfacePixels(device->GetBackBuffer(), 0, 0, 1, 1, &pixel);
    const double seconds = double(Timing_Microseconds() - start) / 1e6;
    std::printf("loomwright: %d frames of %d glyphs (%s font) in %.3f s, %.1f fps\n", frames, lineCount * kColumns,
                dataFile ? "data-file" : "TrueType", seconds, double(frames) / seconds);
    Text_Shutdown();
    Font_Shutdown();
    Graphics_Shutdown();
    Window_Destroy();
    std::filesystem::remove_all(folder);
    return 0;
}
