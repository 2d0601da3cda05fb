// Surfaces drawn into, drawn, read back, saved and copied through their
// built-ins; texture values and their coordinates; the sampler switches.
#include "Function/GraphicsBuiltinsFixture.h"

#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Surface.h"
#include "Graphics_API/Graphics_TextureObject.h"
#include "Option/Option_RunnerState.h"

#include <png.h>

#include <filesystem>
#include <unistd.h>

namespace GraphicsSurfacesTests {

namespace fs = std::filesystem;

// Takes surfaces through their whole life: created, drawn into, drawn to the screen, copied,
// resized, saved as PNG and used as textures, with the texture sampler switches checked at the
// end. Filled makes the surfaces for the tests and hands back an id that the built-ins take as a
// number. Contents are checked with surface_getpixel on the surface itself, with At on the back
// buffer, or by decoding the saved file. A surface must stop being the target before drawing
// reaches the back buffer again, so Filled sets and resets the target around its clear.
class SurfaceBuiltinsTest : public GraphicsBuiltinsTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so surfaces exist only while its
        // set-up is in force.
        GraphicsBuiltinsTest::SetUp();
        Surface_Init();
    }
    void TearDown() override
    {
        // Tests leave surfaces behind when they end, and this releases them while the base fixture
        // is still up.
        Surface_FreeAll();
        GraphicsBuiltinsTest::TearDown();
    }

    // A 64 × 32 surface cleared to the colour with the alpha.
    double Filled(double colour, double alpha)
    {
        const double id = Number(CallNamed("surface_create", {Real(64), Real(32)}));
        // The checks in this helper are EXPECT and not ASSERT, because a fatal assertion returns
        // without a value and so cannot be used in a function that returns a double.
        EXPECT_EQ(Number(CallNamed("surface_set_target", {Real(id)})), 1);
        CallNamed("draw_clear_alpha", {Real(colour), Real(alpha)});
        // Left as the target, the surface would receive the draws a test means for the screen.
        EXPECT_EQ(Number(CallNamed("surface_reset_target", {})), 1);
        return id;
    }
};


TEST_F(SurfaceBuiltinsTest, DrawnIntoDrawnAndReadBack)
{
    const double id = Filled(0x00FF00, 1);
    EXPECT_EQ(Number(CallNamed("surface_exists", {Real(id)})), 1);
    EXPECT_EQ(Number(CallNamed("surface_get_width", {Real(id)})), 64);
    EXPECT_EQ(Number(CallNamed("surface_get_height", {Real(id)})), 32);
    EXPECT_EQ(Number(CallNamed("surface_getpixel", {Real(id), Real(3), Real(3)})), 0x00FF00);
    // The extended read puts alpha in the top byte: 4278255360 is 0xFF00FF00, opaque green.
    EXPECT_EQ(Number(CallNamed("surface_getpixel_ext", {Real(id), Real(3), Real(3)})), 4278255360.0);

    // At its own size the surface covers x 100 to 164, so x 130 is green and x 170 is background.
    CallNamed("draw_surface", {Real(id), Real(100), Real(100)});
    // Stretched to 128 × 64 it reaches x 428 and y 64, so (420, 60) is lit only if both sizes are
    // used.
    CallNamed("draw_surface_stretched", {Real(id), Real(300), Real(0), Real(128), Real(64)});
    CallNamed("draw_surface_ext", {Real(id), Real(0), Real(300), Real(2), Real(2), Real(0), Real(0x0000FF), Real(1)});
    EXPECT_EQ(At(130, 115), 0xFF00FF00u);
    EXPECT_EQ(At(170, 115), 0xFF000000u);
    EXPECT_EQ(At(420, 60), 0xFF00FF00u);
    EXPECT_EQ(At(120, 360), 0xFF000000u); // green times red is black
    // At scale 2 the height of 32 ends at y 364, so this point is plain background.
    EXPECT_EQ(At(120, 370), 0xFF000000u);

    // Copies clip to both surfaces.
    const double second = Filled(0x0000FF, 1);
    // The copy starts at x 60 of a surface 64 wide, so only columns 60 to 63 can take it: x 62
    // turns green and x 58 keeps its red.
    CallNamed("surface_copy_part", {Real(second), Real(60), Real(0), Real(id), Real(0), Real(0), Real(64), Real(32)});
    EXPECT_EQ(Number(CallNamed("surface_getpixel", {Real(second), Real(62), Real(5)})), 0x00FF00);
    EXPECT_EQ(Number(CallNamed("surface_getpixel", {Real(second), Real(58), Real(5)})), 0x0000FF);
    CallNamed("surface_free", {Real(id)});
    EXPECT_EQ(Number(CallNamed("surface_exists", {Real(id)})), 0);
}

TEST_F(SurfaceBuiltinsTest, MissingSurfacesAndBadSizes)
{
    const double missing = 99;
    CallNamed("draw_surface", {Real(missing), Real(0), Real(0)});
    EXPECT_TRUE(Reported("Trying to use non-existing surface."));
    Error_Init();
    CallNamed("draw_surface_part", {Real(missing), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0)});
    EXPECT_TRUE(Reported("Trying to use non-existing surface."));
    // A missing surface gives a different answer for each query: 0 for the plain pixel, undefined
    // for the extended one and -1 for the width.
    EXPECT_EQ(Number(CallNamed("surface_getpixel", {Real(missing), Real(0), Real(0)})), 0);
    EXPECT_EQ(ValueKind(CallNamed("surface_getpixel_ext", {Real(missing), Real(0), Real(0)}).v), VALUE_UNDEFINED);
    EXPECT_EQ(Number(CallNamed("surface_get_width", {Real(missing)})), -1);
    EXPECT_EQ(Number(CallNamed("surface_create_ext", {Str("x"), Real(1), Real(1)})), -1);
    EXPECT_TRUE(Reported("surface_create_ext() not supported"));

    // The rows sit on the edges of the accepted range. A width of 0 passes while a height of 0 is
    // refused, and 8192 is the largest width accepted.
    struct {
        double w, h;
        bool accepted;
    } sizes[] = {{0, 10, true}, {10, 0, false}, {8192, 16, true}, {8193, 16, false}, {-1, 4, false}};
    for (const auto& s : sizes) {
        // The error record is cleared in each round, or a message from a refused size would count
        // against the accepted size that follows.
        Error_Init();
        const double id = Filled(0, 1);
        Value r = CallNamed("surface_resize", {Real(id), Real(s.w), Real(s.h)});
        EXPECT_EQ(Reported("Invalid surface dimensions"), !s.accepted) << s.w << " x " << s.h;
    }
    Error_Init();
    const double id = Filled(0, 1);
    CallNamed("surface_resize", {Real(missing), Real(10), Real(10)});
    EXPECT_TRUE(Reported("Surface does not exist"));
    // Resizing keeps the id: the same number now reports a width of 32 in place of 64.
    EXPECT_EQ(Number(CallNamed("surface_resize", {Real(id), Real(32), Real(16)})), 1);
    EXPECT_EQ(Number(CallNamed("surface_get_width", {Real(id)})), 32);
}

// The surface's alpha goes into the file; the screen save makes it opaque.
TEST_F(SurfaceBuiltinsTest, SaveKeepsTheSurfaceAlpha)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("lw-surface-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The prefix ends in a slash so that the bare file names given to the save built-ins land
    // inside the folder.
    g_Runner.savePrePend = folder.string() + "/";
    const double id = Filled(0x0000FF, 0.5);
    CallNamed("surface_save", {Real(id), Str("half.png")});
    // The part runs from x 60 to 70, past the surface's edge at 64, yet the file is expected to
    // keep the full width of 10.
    CallNamed("surface_save_part", {Real(id), Str("part.png"), Real(60), Real(0), Real(10), Real(2)});
    png_image image{};
    // libpng's simplified API wants a zeroed structure with its version set before the first call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (folder / "half.png").c_str()));
    // The format is chosen after the header is read and before the size is computed, because
    // PNG_IMAGE_SIZE depends on it. RGBA gives four bytes a pixel, so bytes[0] is red and bytes[3]
    // is alpha.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr));
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[2], 0);
    // Half alpha is 127.5 of 255, so a tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(bytes[3], 127, 1);
    png_image part{};
    part.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&part, (folder / "part.png").c_str()));
    EXPECT_EQ(part.width, 10u);
    // Only the header of this file was read. The finishing read that releases libpng's data for
    // the first image never runs here, so it is freed by hand.
    png_image_free(&part);
    // The prefix is shared runner state, so it is emptied before the folder it names is deleted.
    g_Runner.savePrePend.clear();
    fs::remove_all(folder);
}

TEST_F(SurfaceBuiltinsTest, TexturesAndTheirCoordinates)
{
    const double id = Filled(0xFFFFFF, 1);
    Value texture = CallNamed("surface_get_texture", {Real(id)});
    ASSERT_EQ(ValueKind(texture.v), VALUE_PTR);
    Value exists = CallNamed("texture_exists", {texture});
    EXPECT_EQ(Number(exists), 1);
    EXPECT_EQ(Number(CallNamed("texture_get_width", {texture})), 1); // 64 of 64
    EXPECT_EQ(Number(CallNamed("texture_get_width", {Real(-1)})), 1);
    // A plain number that names no texture is answered with 0.
    EXPECT_EQ(Number(CallNamed("texture_exists", {Real(12345)})), 0);
    EXPECT_EQ(Reals(CallNamed("texture_get_uvs", {texture})), (std::vector<double>{0, 0, 1, 1, 0, 0, 1, 1}));
    // A number naming no texture-page entry is the whole-texture case.
    EXPECT_EQ(Reals(CallNamed("texture_get_uvs", {Real(0x40001234)})).size(), 8u);

    CallNamed("texture_set_interpolation", {Real(1)});
    EXPECT_TRUE(Graphics_GetTextureInterpolation());
    CallNamed("texture_set_interpolation", {Real(0)});
    EXPECT_FALSE(Graphics_GetTextureInterpolation());
    CallNamed("texture_set_repeat_ext", {Real(2), Real(1)});
    EXPECT_TRUE(g_gpuDrawState.repeat[2]);
    // The form without a stage number clears stage 2 as well, which the extended form had just
    // switched on.
    CallNamed("texture_set_repeat", {Real(0)});
    EXPECT_FALSE(g_gpuDrawState.repeat[2]);

    // 4 is a power of two and must pass silently. It is tried before 3, whose message would
    // otherwise already be on record.
    CallNamed("texture_global_scale", {Real(4)});
    EXPECT_FALSE(Reported("texture global scale"));
    CallNamed("texture_global_scale", {Real(3)});
    EXPECT_TRUE(Reported("texture global scale needs to be a positive power of 2 integer"));
    // The accepted scale of 4 would stay in the shared settings, so it is put back to 1 directly.
    g_textureSettings.globalScale = 1;
}

} // namespace GraphicsSurfacesTests
