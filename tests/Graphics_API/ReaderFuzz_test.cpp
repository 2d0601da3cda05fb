// The image decoders, the 3-D model file reader and the shader compiler over
// their seed corpora and mutations of them (see Fixtures/ReaderFuzz.h); the
// libFuzzer targets Png, Jpeg, Gif, Bmp, Model and Shader run the same
// entries. None may crash, hang or leak.
#include "Fixtures/ReaderFuzz.h"
#include "Graphics_API/ImageEncoders.h"
#include "Graphics_API/ShaderFixture.h"
#include "Graphics_FuzzRead.h"
#include "Host_Sanitizer.h"
#include "Image_FuzzRead.h"

namespace ReaderFuzzTests {

using ReaderFuzz::Bytes;

std::vector<uint8_t> Ramp(size_t count, int step)
{
    std::vector<uint8_t> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = uint8_t(i * step);
    return samples;
}

std::vector<Bytes> PngSeeds()
{
    TestImages::PngOptions rgba, grey, palette;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.bitDepth = 16;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 2;
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    palette.transparency = {0, 255, 128};
    return {TestImages::Png(3, 2, {Ramp(12, 20), Ramp(12, 7)}, rgba),
            TestImages::Png(2, 2, {Ramp(4, 60), Ramp(4, 33)}, grey),
            TestImages::Png(4, 1, {{0x1B}}, palette)};
}

std::vector<Bytes> JpegSeeds()
{
    return {TestImages::Jpeg(8, 8, 1, Ramp(64, 3)), TestImages::Jpeg(9, 5, 3, Ramp(9 * 5 * 3, 5)),
            TestImages::Jpeg(4, 4, 4, Ramp(64, 11))};
}

std::vector<Bytes> GifSeeds()
{
    const std::vector<GifColorType> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    TestImages::GifFrame whole, inset;
    whole.width = whole.height = 3;
    whole.indices = {0, 1, 2, 2, 1, 0, 1, 1, 1};
    inset.left = inset.top = 1;
    inset.width = inset.height = 2;
    inset.indices = {0, 2, 2, 0};
    inset.transparentIndex = 2;
    return {TestImages::Gif(3, 3, colours, whole), TestImages::Gif(4, 4, colours, inset)};
}

std::vector<Bytes> BmpSeeds()
{
    return {TestImages::Bmp(2, 2, 24, {Ramp(6, 40), Ramp(6, 13)}),
            TestImages::Bmp(3, -2, 32, {Ramp(12, 20), Ramp(12, 9)}),
            TestImages::Bmp(3, 2, 8, {{0, 1, 2}, {2, 1, 0}}, {0xFF0000, 0x00FF00, 0x0000FF})};
}

// A triangle list with coloured, textured and plain vertices, and every solid.
std::vector<Bytes> ModelSeeds()
{
    const std::string path = testing::TempDir() + "reader_fuzz_model.d3d";
    const int32_t model = Model_Create();
    Model_PrimitiveBegin(model, 4);
    Model_Vertex(model, 0, 0, 0);
    Model_VertexColour(model, 10, 0, 0, 0xFF00FF, 0.5f);
    Model_VertexTexture(model, 10, 10, 0, 1, 1);
    Model_VertexNormalTextureColour(model, 0, 10, 1, 0, 0, 1, 0, 1, 0x00FF00, 1);
    Model_PrimitiveEnd(model);
    std::vector<Bytes> seeds;
    Model_Save(model, path);
    seeds.push_back(ReaderFuzz::ReadFile(path));
    Model_Clear(model);
    Model_Block(model, 0, 0, 0, 10, 10, 10, 1, 1);
    Model_Cylinder(model, 0, 0, 0, 10, 10, 10, 1, 1, true, 8);
    Model_Cone(model, 0, 0, 0, 10, 10, 10, 1, 1, false, 6);
    Model_Ellipsoid(model, 0, 0, 0, 10, 10, 10, 1, 1, 8);
    Model_Wall(model, 0, 0, 0, 10, 10, 10, 1, 1);
    Model_Floor(model, 0, 0, 0, 10, 10, 10, 2, 2);
    Model_Save(model, path);
    seeds.push_back(ReaderFuzz::ReadFile(path));
    Model_FreeAll();
    return seeds;
}

// The vertex stage with each pixel stage of the shader tests.
std::vector<Bytes> ShaderSeeds()
{
    std::vector<Bytes> seeds;
    for (const char* pixel : {ShaderTexts::kPassThrough, ShaderTexts::kTint, ShaderTexts::kOverlay})
        seeds.push_back(ReaderFuzz::BytesOf(std::string(ShaderTexts::kVertex) + '\0' + pixel));
    return seeds;
}

// Each shader round compiles two stages, each in a process of its own that
// the checked build scans for leaks before it ends: several seconds a round
// there on a loaded two-core machine, under a second in a plain build.
constexpr int kShaderRounds = HOST_CHECKED_BUILD ? 12 : 30;

class GraphicsReaderFuzz : public testing::TestWithParam<ReaderFuzz::Case> {};

TEST_P(GraphicsReaderFuzz, SurvivesItsCorpusAndMutations)
{
    ReaderFuzz::Run(GetParam().name, GetParam().read, GetParam().make, GetParam().rounds);
}

INSTANTIATE_TEST_SUITE_P(Readers, GraphicsReaderFuzz,
                         testing::Values(ReaderFuzz::Case{"Png", FuzzImage::Png, PngSeeds, 20000},
                                         ReaderFuzz::Case{"Jpeg", FuzzImage::Jpeg, JpegSeeds, 20000},
                                         ReaderFuzz::Case{"Gif", FuzzImage::Gif, GifSeeds, 20000},
                                         ReaderFuzz::Case{"Bmp", FuzzImage::Bmp, BmpSeeds, 20000},
                                         ReaderFuzz::Case{"Model", FuzzGraphics::Model, ModelSeeds, 700},
                                         ReaderFuzz::Case{"Shader", FuzzGraphics::Shader, ShaderSeeds, kShaderRounds}),
                         ReaderFuzz::CaseName);

} // namespace ReaderFuzzTests
