// The "3D.." built-ins by name: which names each data-file version gets, the
// matrix routines against hand-computed matrices, their refusals, the script
// matrix stack's depth, every GPU setter read back through its getter and the
// render-state cache, snapshots, the light read-back and the fog colour.
#include "Platform/Console.h"
#include "Base/Error.h"
#include "Function/Function_3D.h"
#include "Function/GraphicsCall.h"
#include "Graphics_API/DrawingTestWindow.h"
#include "Graphics_API/Graphics_GPUState.h"
#include "Graphics_API/Graphics_Transform.h"
#include "Option/Option_Header.h"
#include "Support/Support_DsMap.h"
#include "Support/Support_DsPool.h"

#include <cmath>
#include <string>
#include <vector>

namespace ThreeDTests {

// On the offscreen test window, since the device's matrices are set on it.
class ThreeDBuiltins : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        // Tests start with the newer names; one that needs the older ones calls Register(false)
        // itself.
        Register(true);
    }
    void TearDown() override
    {
        // Puts back the globals that Register and the tests change, before the base class takes
        // its window down.
        Builtin_FreeAll();
        g_NewBehaviour = false;
        GPUState::Reset();
        g_error.caught = false;
        g_error.pending = false;
        DrawingTest::TearDown();
    }

    // Replaces the registered set with that of one data-file version and starts from fresh state.
    // g_NewBehaviour has to be set before ThreeD_RegisterBuiltins, which picks the names by it,
    // and the old table is freed first so that names of the other version do not stay behind.
    static void Register(bool layerRuntime)
    {
        Builtin_FreeAll();
        g_NewBehaviour = layerRuntime;
        ThreeD_RegisterBuiltins();
        GPUState::Reset();
        Transform_Init();
        // With errors caught, a fatal one is left pending in g_error and the test can go on to
        // read it.
        g_error.caught = true;
    }

    // The error reported by the last call ("" when none), and whether it was fatal.
    static std::string TakeError(bool* fatal = nullptr)
    {
        // A caught error lies in pendingText and a merely reported one in `last`, so the pending
        // text is taken first.
        std::string text = g_error.pending ? g_error.pendingText : g_error.last;
        // Must be worked out before the lines below clear both flags it reads.
        if (fatal)
            *fatal = g_error.pending || g_error.fatalOccurred;
        // All four fields are cleared, so a second call returns "" and a later check cannot pass
        // on an old error.
        g_error.pending = false;
        g_error.pendingText[0] = '\0';
        g_error.last.clear();
        g_error.fatalOccurred = false;
        return text;
    }

    static bool Exists(const char* name)
    {
        int id = -1;
        // Found under this name and given a usable id; both are needed for a true answer.
        return Builtin_Find(name, &id) && id >= 0;
    }

    // Builds a script array from the numbers in order, of whatever length is given. Tests use it
    // for 4 x 4 matrices, for arrays that are too short to be one, and for setters that take their
    // parameters as one array.
    static Value Matrix(const std::vector<double>& m)
    {
        Value x;
        for (size_t i = 0; i < m.size(); ++i) {
            Value e = Real(m[i]);
            ArraySetElement(x.v, e.v, int32_t(i));
        }
        return x;
    }

    // Compares with a tolerance of 0.00001, since the results are rounded. The size check comes
    // first because the loop indexes both lists. Its failure leaves only this helper, and the
    // calling test carries on.
    static void ExpectMatrix(const std::vector<double>& got, const std::vector<double>& want, const char* what)
    {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-5) << what << " element " << i;
    }
};

// Matrices are listed row by row, with the translation in elements 12 to 14.
const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST_F(ThreeDBuiltins, EachVersionGetsItsNames)
{
    // Taken while the newer names are registered, because Register(false) further down replaces
    // the table that Builtin_Count reads.
    const int layerCount = Builtin_Count();
    EXPECT_FALSE(Exists("d3d_start"));
    EXPECT_FALSE(Exists("d3d_light_define_direction"));
    EXPECT_TRUE(Exists("gpu_set_fog"));
    EXPECT_TRUE(Exists("draw_light_get"));
    EXPECT_TRUE(Exists("matrix_stack_push"));
    EXPECT_TRUE(Exists("matrix_build"));
    Register(false);
    EXPECT_TRUE(Exists("d3d_start"));
    EXPECT_TRUE(Exists("d3d_light_define_direction"));
    EXPECT_TRUE(Exists("draw_enable_alphablend"));
    EXPECT_FALSE(Exists("gpu_set_fog"));
    EXPECT_FALSE(Exists("draw_light_define_direction"));
    EXPECT_FALSE(Exists("matrix_stack_push"));
    EXPECT_TRUE(Exists("draw_flush"));
    // 157 names in all, 14 of them in both versions.
    EXPECT_EQ(layerCount + Builtin_Count() - 14, 157);
}

TEST_F(ThreeDBuiltins, MatrixBuildersMatchHandComputedMatrices)
{
    // The sine and the cosine of 45 degrees, which are equal.
    const double s = std::sqrt(0.5);
    // The calls run while the table is being built, before the first comparison. For the
    // orthographic row the depth scale is 1 / (101 - 1) = 0.01 and the offset -1 x 0.01, so depth
    // 1 maps to 0 and 101 to 1. For the perspective rows it is 3 / (3 - 1) = 1.5 with offset -1.5:
    // at depth 3, (4.5 - 1.5) / 3 = 1. A field of view of 90 degrees gives a height scale of 1,
    // and aspect 2 halves the width scale. Scales act after the rotation, so they multiply
    // columns.
    const struct {
        const char* what;
        Value result;
        std::vector<double> expected;
    } cases[] = {
        {"identity", CallNamed("matrix_build_identity", {}), kIdentity},
        {"translation", CallNamed("matrix_build", {Real(10), Real(20), Real(30), Real(0), Real(0), Real(0), Real(1), Real(1), Real(1)}),
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}},
        {"x rotation 90", CallNamed("matrix_build", {Real(0), Real(0), Real(0), Real(90), Real(0), Real(0), Real(1), Real(1), Real(1)}),
         {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
        {"z rotation 45, scales 2 3 4", CallNamed("matrix_build", {Real(0), Real(0), Real(0), Real(0), Real(0), Real(45), Real(2), Real(3), Real(4)}),
         {2 * s, -3 * s, 0, 0, 2 * s, 3 * s, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}},
        {"look at +z from the origin", CallNamed("matrix_build_lookat", {Real(0), Real(0), Real(0), Real(0), Real(0), Real(1), Real(0), Real(1), Real(0)}),
         kIdentity},
        {"look at from (0, 0, -5)", CallNamed("matrix_build_lookat", {Real(0), Real(0), Real(-5), Real(0), Real(0), Real(0), Real(0), Real(1), Real(0)}),
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}},
        {"ortho 640 480 1 101", CallNamed("matrix_build_projection_ortho", {Real(640), Real(480), Real(1), Real(101)}),
         {2.0 / 640, 0, 0, 0, 0, 2.0 / 480, 0, 0, 0, 0, 0.01, 0, 0, 0, -0.01, 1}},
        {"perspective 2 2 1 3", CallNamed("matrix_build_projection_perspective", {Real(2), Real(2), Real(1), Real(3)}),
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0}},
        {"perspective fov 90 aspect 2", CallNamed("matrix_build_projection_perspective_fov", {Real(90), Real(2), Real(1), Real(3)}),
         {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0}},
        {"translation × scaling", CallNamed("matrix_multiply", {Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}), Matrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1})}),
         {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1}},
        {"a × identity", CallNamed("matrix_multiply", {Matrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), Matrix(kIdentity)}),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const auto& c : cases)
        ExpectMatrix(Reals(c.result), c.expected, c.what);

    // Points are row vectors: translated after the rotation.
    const Value moved = CallNamed("matrix_build", {Real(10), Real(20), Real(30), Real(0), Real(0), Real(0), Real(1), Real(1), Real(1)});
    // The point (1, 2, 3) plus the offset (10, 20, 30) gives (11, 22, 33).
    ExpectMatrix(Reals(CallNamed("matrix_transform_vertex", {moved, Real(1), Real(2), Real(3)})), {11, 22, 33}, "moved");
    const Value turned = CallNamed("matrix_build", {Real(0), Real(0), Real(0), Real(90), Real(0), Real(0), Real(1), Real(1), Real(1)});
    // The point (0, 1, 0) picks out the second row of the rotation, which is (0, 0, -1).
    ExpectMatrix(Reals(CallNamed("matrix_transform_vertex", {turned, Real(0), Real(1), Real(0)})), {0, 0, -1}, "turned");

    // The device's matrices: set, then read back.
    CallNamed("matrix_set", {Real(2), Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1})});
    // The translation 7, 8, 9 makes the matrix differ from an identity, so reading back a default
    // would be noticed.
    ExpectMatrix(Reals(CallNamed("matrix_get", {Real(2)})), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1}, "world");
}

TEST_F(ThreeDBuiltins, TheFrustumTestsSpheresAgainstTheViewAndProjection)
{
    g_transformState.halfPixelCorrection = false;
    // Index 0 is the view and index 1 the projection. An identity view puts the eye at the origin,
    // looking along +z.
    CallNamed("matrix_set", {Real(0), Matrix(kIdentity)});
    CallNamed("matrix_set", {Real(1), CallNamed("matrix_build_projection_perspective_fov", {Real(90), Real(1), Real(1), Real(100)})});
    // Has to follow both matrix_set calls, since the sphere tests below use the frustum built
    // here.
    EXPECT_EQ(Number(CallNamed("frustum_build", {})), 0);
    // A sphere counts as inside when part of it reaches into the frustum. The sides run at 45
    // degrees, so at depth 50 they are 50 from the axis. A centre 60 out lies 10 / sqrt(2), about
    // 7.07, beyond the side: radius 1 stays outside and radius 12 reaches in. Likewise, radius 150
    // at depth 200 reaches back to 50, well before the far plane at 100.
    const struct {
        double x, y, z, radius, inside;
    } spheres[] = {
        {0, 0, 50, 1, 1},     // ahead
        {0, 0, -5, 1, 0},     // behind
        {0, 0, 200, 1, 0},    // beyond the far plane
        {0, 0, 200, 150, 1},  // reaching back into it
        {60, 0, 50, 1, 0},    // right of the 45-degree side
        {0, -60, 50, 12, 1},  // below, but reaching in
    };
    for (const auto& s : spheres)
        EXPECT_EQ(Number(CallNamed("frustum_test_sphere", {Real(s.x), Real(s.y), Real(s.z), Real(s.radius)})),
                  s.inside)
            << s.x << " " << s.y << " " << s.z << " " << s.radius;
}

TEST_F(ThreeDBuiltins, BadMatricesAndArgumentsAreRefused)
{
    // The last column tells the errors that would end the game from those that are merely
    // reported. Both kinds occur for the stack routines: a push of a number, or a set without an
    // argument, is reported, while an array of the wrong length is fatal. A refused push of a
    // short array names matrix_stack_multiply in its text.
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* message;
        bool fatal;
    } cases[] = {
        {"matrix_get", {Real(3)}, "Illegal matrix type", true},
        {"matrix_set", {Real(-1), Matrix(kIdentity)}, "Illegal matrix type", true},
        {"matrix_set", {Real(0), Matrix({1, 2, 3})}, "Illegal matrix", true},
        {"matrix_set", {Real(0), Real(5)}, "Illegal matrix", true},
        {"matrix_build", {Real(1), Real(2)}, "Illegal argument count or type", true},
        {"matrix_build", {Real(0), Real(0), Real(0), Real(0), Str("x"), Real(0), Real(1), Real(1), Real(1)}, "Illegal argument type", true},
        {"matrix_build_projection_perspective", {Real(0), Real(2), Real(1), Real(3)}, "matrix_build_projection_perspective() - can't have width or height of zero", true},
        {"matrix_build_projection_perspective_fov", {Real(60), Real(0), Real(1), Real(3)}, "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero", true},
        {"matrix_multiply", {Matrix(kIdentity)}, "Illegal argument count", true},
        {"matrix_multiply", {Matrix(kIdentity), Real(1)}, "Illegal argument type", true},
        {"matrix_multiply", {Matrix(kIdentity), Matrix({1, 2})}, "Illegal matrix", true},
        {"matrix_transform_vertex", {Real(1), Real(1), Real(2), Real(3)}, "Illegal argument type", true},
        {"matrix_transform_vertex", {Matrix({1, 2, 3}), Real(1), Real(2), Real(3)}, "Illegal matrix", true},
        {"matrix_stack_push", {Real(4)}, "matrix_stack_push() - argument must be matrix", false},
        {"matrix_stack_push", {Matrix({1})}, "matrix_stack_multiply() - matrix not valid", true},
        {"matrix_stack_set", {}, "matrix_stack_set() - expects matrix", false},
        {"matrix_stack_set", {Matrix({1, 2})}, "matrix_stack_set() - Illegal matrix", true},
    };
    for (const auto& c : cases) {
        const Value result = CallNamedWith(c.name, c.args);
        bool fatal = false;
        // Reads and clears the error within the row, so the next row cannot match this one's text.
        const std::string error = TakeError(&fatal);
        // A search for part of the text, so "Illegal matrix" would also accept "Illegal matrix
        // type".
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(fatal, c.fatal) << c.name << ": " << error;
        // A refused call returns undefined, whether or not its error was fatal.
        EXPECT_EQ(ValueKind(result.v), VALUE_UNDEFINED) << c.name;
    }
    // A refused push leaves the stack as it was.
    EXPECT_EQ(Number(CallNamed("matrix_stack_is_empty", {})), 1);
}

TEST_F(ThreeDBuiltins, TheMatrixStackHoldsFiftyPushes)
{
    const std::vector<double> scale = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // A pop at the bottom is harmless and leaves an identity on top.
    CallNamed("matrix_stack_pop", {});
    ExpectMatrix(Reals(CallNamed("matrix_stack_top", {})), kIdentity, "popped below the bottom");
    // Replaces the top entry and adds none.
    CallNamed("matrix_stack_set", {Matrix(scale)});
    ExpectMatrix(Reals(CallNamed("matrix_stack_top", {})), scale, "set");
    // A push with a matrix multiplies the old top by it.
    CallNamed("matrix_stack_push", {Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1})});
    // The scale comes first and the translation second, so 5, 6, 7 stay as they are; the other
    // order would give 10, 12, 14.
    ExpectMatrix(Reals(CallNamed("matrix_stack_top", {})), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1}, "pushed");
    // With an entry pushed the answer is undefined and not 0, so the test looks at its kind. On an
    // empty stack it is 1.
    EXPECT_EQ(ValueKind(CallNamed("matrix_stack_is_empty", {}).v), VALUE_UNDEFINED);
    // Starts the count from an empty stack; the entry pushed above would otherwise use up one of
    // the fifty.
    CallNamed("matrix_stack_clear", {});
    for (int i = 0; i < 50; ++i)
        CallNamed("matrix_stack_push", {});
    // Checks that the fifty pushes passed and also clears the error state before the one that must
    // fail.
    EXPECT_EQ(TakeError(), "");
    CallNamed("matrix_stack_push", {});
    bool fatal = false;
    EXPECT_NE(TakeError(&fatal).find("matrix_stack_push() - stack is full"), std::string::npos);
    EXPECT_TRUE(fatal);
    // Fifty pops empty the stack again, so the refused push added no entry; had it done so, one
    // would be left.
    for (int i = 0; i < 50; ++i)
        CallNamed("matrix_stack_pop", {});
    EXPECT_EQ(Number(CallNamed("matrix_stack_is_empty", {})), 1);
}

TEST_F(ThreeDBuiltins, EveryGpuSetterIsReadBackByItsGetter)
{
    // The rows share one GPU state and run in order. Switching fog off leaves its colour and
    // range, so that row still reads 0xFFFF0000 (4294901760), 10 and 100 from the row before. The
    // colour-write mask gives red 1, green 2, blue 4 and alpha 8, so red and blue make 5, green
    // and alpha 10. Blend mode 9 reads back as 0, and after separate factors the mode reads -1.
    // Setting stage 9 has no effect, and changing stage 2 does not alter what the plain repeat
    // getter returns.
    const struct {
        const char* setter;
        std::vector<Value> args;
        const char* getter;
        std::vector<Value> getterArgs;
        std::vector<double> expected; // one real, or an array
        uint32_t state;                // the render state written (0: none checked)
        uint32_t stateValue;
    } cases[] = {
        {"gpu_set_blendenable", {Real(0)}, "gpu_get_blendenable", {}, {0}, GPU_RS_ALPHABLENDENABLE, 0},
        {"gpu_set_ztestenable", {Real(1)}, "gpu_get_ztestenable", {}, {1}, GPU_RS_ZENABLE, 1},
        {"gpu_set_zfunc", {Real(7)}, "gpu_get_zfunc", {}, {7}, GPU_RS_ZFUNC, 7},
        {"gpu_set_zwriteenable", {Real(0.4)}, "gpu_get_zwriteenable", {}, {0}, GPU_RS_ZWRITEENABLE, 0},
        {"gpu_set_cullmode", {Real(1)}, "gpu_get_cullmode", {}, {1}, GPU_RS_CULLMODE, 1},
        {"gpu_set_alphatestenable", {Real(1)}, "gpu_get_alphatestenable", {}, {1}, GPU_RS_ALPHATESTENABLE, 1},
        {"gpu_set_alphatestref", {Real(128)}, "gpu_get_alphatestref", {}, {128}, GPU_RS_ALPHAREF, 128},
        {"gpu_set_alphatestfunc", {Real(5)}, "gpu_get_alphatestfunc", {}, {5}, GPU_RS_ALPHAFUNC, 5},
        {"gpu_set_blendmode", {Real(1)}, "gpu_get_blendmode", {}, {1}, GPU_RS_DESTBLEND, 2},
        {"gpu_set_blendmode", {Real(3)}, "gpu_get_blendmode", {}, {3}, GPU_RS_SRCBLEND, 1},
        {"gpu_set_blendmode", {Real(9)}, "gpu_get_blendmode", {}, {0}, GPU_RS_DESTBLENDALPHA, 6},
        {"gpu_set_blendmode_ext", {Real(7), Real(8)}, "gpu_get_blendmode_ext", {}, {7, 8}, GPU_RS_SRCBLENDALPHA, 7},
        {"gpu_set_blendmode_ext", {Matrix({3, 4})}, "gpu_get_blendmode_dest", {}, {4}, GPU_RS_SEPARATEALPHABLENDENABLE, 0},
        {"gpu_set_blendmode_ext_sepalpha", {Real(5), Real(6), Real(2), Real(1)}, "gpu_get_blendmode_ext_sepalpha", {}, {5, 6, 2, 1}, GPU_RS_SEPARATEALPHABLENDENABLE, 1},
        {"gpu_set_blendmode_ext_sepalpha", {Matrix({5, 6, 2, 1})}, "gpu_get_blendmode", {}, {-1}, GPU_RS_DESTBLENDALPHA, 1},
        {"gpu_set_blendmode_ext", {Real(9), Real(10)}, "gpu_get_blendmode_src", {}, {9}, 0, 0},
        {"gpu_set_blendmode_ext_sepalpha", {Real(5), Real(6), Real(11), Real(3)}, "gpu_get_blendmode_srcalpha", {}, {11}, 0, 0},
        {"gpu_set_blendmode_ext_sepalpha", {Real(5), Real(6), Real(11), Real(3)}, "gpu_get_blendmode_destalpha", {}, {3}, 0, 0},
        {"gpu_set_colorwriteenable", {Real(1), Real(0), Real(1), Real(0)}, "gpu_get_colorwriteenable", {}, {1, 0, 1, 0}, GPU_RS_COLORWRITEENABLE, 5},
        {"gpu_set_colorwriteenable", {Matrix({0, 1, 0, 1})}, "gpu_get_colorwriteenable", {}, {0, 1, 0, 1}, GPU_RS_COLORWRITEENABLE, 10},
        // A red fog: alpha on top, red in bits 16 to 23.
        {"gpu_set_fog", {Real(1), Real(0x0000FF), Real(10), Real(100)}, "gpu_get_fog", {}, {1, 4294901760.0, 10, 100}, GPU_RS_FOGCOLOR, 0xFFFF0000u},
        {"gpu_set_fog", {Matrix({0, 0x00FF00, 1, 2})}, "gpu_get_fog", {}, {0, 4294901760.0, 10, 100}, GPU_RS_FOGENABLE, 0},
        {"gpu_set_texfilter", {Real(1)}, "gpu_get_texfilter", {}, {1}, 0, 0},
        {"gpu_set_texfilter", {Real(0)}, "gpu_get_texfilter_ext", {Real(7)}, {0}, 0, 0},
        {"gpu_set_texfilter_ext", {Real(3), Real(1)}, "gpu_get_texfilter_ext", {Real(3)}, {1}, 0, 0},
        {"gpu_set_texfilter_ext", {Real(9), Real(1)}, "gpu_get_texfilter_ext", {Real(9)}, {0}, 0, 0},
        {"gpu_set_texrepeat", {Real(1)}, "gpu_get_texrepeat", {}, {1}, 0, 0},
        {"gpu_set_texrepeat_ext", {Real(2), Real(0)}, "gpu_get_texrepeat_ext", {Real(2)}, {0}, 0, 0},
        {"gpu_set_texrepeat_ext", {Real(2), Real(0)}, "gpu_get_texrepeat", {}, {1}, 0, 0},
    };
    for (const auto& c : cases) {
        // These setters return -1 on success too, so success shows only in the empty error text
        // checked at the end of the row.
        EXPECT_EQ(Number(CallNamedWith(c.setter, c.args)), -1) << c.setter;
        const Value got = CallNamedWith(c.getter, c.getterArgs);
        // One expected value means the getter returns a real, more than one an array.
        if (c.expected.size() == 1)
            EXPECT_EQ(Number(got), c.expected[0]) << c.setter << " / " << c.getter;
        else
            EXPECT_EQ(Reals(got), c.expected) << c.setter << " / " << c.getter;
        // Zero skips this check, as in the rows for samplers and for the blend factors read one at
        // a time.
        if (c.state != 0) {
            EXPECT_EQ(GPUState::GetRenderState(c.state), c.stateValue) << c.setter;
        }
        EXPECT_EQ(TakeError(), "") << c.setter;
    }
    // The cache sends what was set: the fog's end as its real's bits.
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_FOGEND), 0x42C80000u);
}

TEST_F(ThreeDBuiltins, GpuRoutinesReportWrongCountsWithTheirOwnWords)
{
    // The names inside the messages are not always those of the routine called:
    // gpu_set_colorwriteenable reports itself with "colour", and its getter with an added "_r".
    // The first message holds a form feed, and its literal is split after \x0c because the "a"
    // that follows is a hexadecimal digit and would be read as part of the escape.
    const struct {
        const char* name;
        std::vector<Value> args;
        const char* message;
        double result;
    } cases[] = {
        {"gpu_set_ztestenable", {}, "gpu_set_ztestenable() - wrong number of parameters (takes a single true\x0c" "alse parameter)", -1},
        {"gpu_set_cullmode", {Real(1), Real(2)}, "gpu_set_cullmode() - should be passed a single parameter", -1},
        {"gpu_set_alphatestref", {}, "gpu_set_alphatestref() - wrong number of arguments", -1},
        {"gpu_set_fog", {Real(1), Real(2)}, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))", -1},
        {"gpu_set_fog", {Matrix({1, 2, 3})}, "gpu_set_fog() - invalid array (must be 4 values)", -1},
        {"gpu_set_blendmode_ext", {Real(1), Real(2), Real(3)}, "gpu_set_blendmode_ext() - should be passed two parameters", -1},
        {"gpu_set_colorwriteenable", {Real(1)}, "gpu_set_colourwriteenable() - invalid array (must be 4 values)", -1},
        {"gpu_set_texrepeat_ext", {Real(1)}, "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)", -1},
        {"gpu_get_zfunc", {Real(1)}, "gpu_get_zfunc() - shouldn't take any arguments", 0},
        {"gpu_get_blendmode_ext", {Real(1)}, "gpu_get_blendmode_ext() - shouldn't take any arguments", -1},
        {"gpu_get_colorwriteenable", {Real(1)}, "gpu_get_colorwriteenable_r() - shouldn't take any arguments", 0},
        {"gpu_get_texfilter_ext", {}, "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index", 0},
        {"gpu_set_state", {}, "gpu_set_state() - wrong number of arguments - should take ds_map", -1},
        {"gpu_set_state", {Real(77)}, "gpu_set_state() - ds_map index is invalid", -1},
    };
    for (const auto& c : cases) {
        const Value result = CallNamedWith(c.name, c.args);
        // Starts as true, so the check passes only if TakeError has written false.
        bool fatal = true;
        EXPECT_EQ(TakeError(&fatal).find(c.message) != std::string::npos, true) << c.name;
        EXPECT_FALSE(fatal) << c.name;
        // Setters give -1 here just as they do on success. Of the getters, gpu_get_blendmode_ext
        // gives -1 and the others 0.
        EXPECT_EQ(Number(result), c.result) << c.name;
    }
}

TEST_F(ThreeDBuiltins, SnapshotsRestoreEveryStateAndTheStackHoldsThirtyTwo)
{
    // These values differ from the ones set after the snapshot, so restoring them can be seen.
    CallNamed("gpu_set_zfunc", {Real(3)});
    CallNamed("gpu_set_fog", {Real(1), Real(0x102030), Real(5.5), Real(50)});
    CallNamed("gpu_set_texfilter", {Real(1)});
    CallNamed("gpu_set_texrepeat", {Real(1)});
    // The snapshot comes back as the id of a ds_map, which DsMap_Get turns into the map itself.
    const double map = Number(CallNamed("gpu_get_state", {}));
    CDS_Map* snapshot = DsMap_Get(int32_t(map));
    ASSERT_NE(snapshot, nullptr);
    // Eighteen plain states and thirty-two sampler entries, whose keys end in the stage number, as
    // magfilter3 does.
    EXPECT_EQ(snapshot->Size(), 18 + 32);
    const DsMapEntry* start = snapshot->Find(Str("fogstart"));
    ASSERT_NE(start, nullptr);
    // The fog start is kept as a real with its fraction, not as the bits that go to the device.
    EXPECT_EQ(start->value.val, 5.5);

    CallNamed("gpu_set_zfunc", {Real(8)});
    CallNamed("gpu_set_fog", {Real(0), Real(0), Real(0), Real(0)});
    CallNamed("gpu_set_texfilter_ext", {Real(3), Real(1)});
    CallNamed("gpu_set_texrepeat_ext", {Real(7), Real(0)});
    CallNamed("gpu_set_state", {Real(map)});
    EXPECT_EQ(Number(CallNamed("gpu_get_zfunc", {})), 3);
    // The colour 0x102030 comes back with its red and blue bytes exchanged and full alpha on top,
    // 0xFF302010.
    EXPECT_EQ(Reals(CallNamed("gpu_get_fog", {})), (std::vector<double>{1, double(0xFF302010u), 5.5, 50}));
    EXPECT_EQ(Number(CallNamed("gpu_get_texfilter_ext", {Real(3)})), 1);
    // Stage 7 was switched off on its own after the snapshot, so a 1 here shows that stages are
    // restored one by one.
    EXPECT_EQ(Number(CallNamed("gpu_get_texrepeat_ext", {Real(7)})), 1);
    // magfilter3 and addressv7 name a stage each; unknown keys are ignored.
    snapshot->Set(Str("magfilter3"), Real(1));
    snapshot->Set(Str("addressv7"), Real(1));
    snapshot->Set(Str("nosuchstate"), Real(1));
    // A key that is a number and not a text has to be passed over as well.
    snapshot->Set(Real(4), Real(1));
    CallNamed("gpu_set_state", {Real(map)});
    EXPECT_EQ(GPUState::GetSamplerState(3, GPU_SAMP_MAGPOINT), 1u);
    // Only the magnifying key was changed, so the minifying filter of the same stage keeps its
    // restored value; the two clamp checks below do the same for stage 7.
    EXPECT_EQ(GPUState::GetSamplerState(3, GPU_SAMP_MINPOINT), 0u);
    EXPECT_EQ(GPUState::GetSamplerState(7, GPU_SAMP_CLAMPV), 1u);
    EXPECT_EQ(GPUState::GetSamplerState(7, GPU_SAMP_CLAMPU), 0u);

    // Thirty-two snapshots fit; the 33rd push is refused and leaves them.
    for (int i = 0; i < 32; ++i) {
        // A different value before each push makes it possible to tell afterwards which snapshot a
        // pop brings back.
        CallNamed("gpu_set_alphatestref", {Real(i)});
        CallNamed("gpu_push_state", {});
    }
    EXPECT_EQ(GPUState::StackCount(), 32);
    CallNamed("gpu_set_alphatestref", {Real(99)});
    CallNamed("gpu_push_state", {});
    EXPECT_EQ(GPUState::StackCount(), 32);
    CallNamed("gpu_pop_state", {});
    // The pop brings back 31, the last value that was saved. Had the refused push overwritten the
    // top, this would be 99.
    EXPECT_EQ(Number(CallNamed("gpu_get_alphatestref", {})), 31);
}

TEST_F(ThreeDBuiltins, LightsAreKeptAndReadBack)
{
    // The ambient colour before a script sets one is 0xFFFFFFFF, which is 4294967295.
    EXPECT_EQ(Number(CallNamed("draw_light_get_ambient", {})), 4294967295.0);
    // The direction is read back normalised and reversed: (0, 0, -2) becomes (0, 0, 1). It is not
    // enabled here, and defining a light does not enable it, so the array starts with 0.
    CallNamed("draw_light_define_direction", {Real(2), Real(0), Real(0), Real(-2), Real(0x0000FF)});
    EXPECT_EQ(Reals(CallNamed("draw_light_get", {Real(2)})),
              (std::vector<double>{0, 0, 0, 0, 1, 1, double(0xFF0000FFu)}));
    // A point light keeps its position and its range of 40 unchanged. Light colours gain full
    // alpha on top but, unlike the fog colour, keep their byte order: 0x00FF00 becomes 0xFF00FF00.
    CallNamed("draw_light_define_point", {Real(3), Real(1), Real(2), Real(3), Real(40), Real(0x00FF00)});
    CallNamed("draw_light_enable", {Real(3), Real(1)});
    EXPECT_EQ(Reals(CallNamed("draw_light_get", {Real(3)})),
              (std::vector<double>{1, 1, 1, 2, 3, 40, double(0xFF00FF00u)}));
    CallNamed("draw_light_define_ambient", {Real(0x102030)});
    // The ambient colour comes back just as it was given, without the alpha that the other lights
    // gain.
    EXPECT_EQ(Number(CallNamed("draw_light_get_ambient", {})), double(0x102030));
    CallNamed("draw_set_lighting", {Real(1)});
    EXPECT_EQ(Number(CallNamed("draw_get_lighting", {})), 1);
    // The switch has to reach the render-state cache as well as the value that the getter reads.
    EXPECT_EQ(GPUState::GetRenderState(GPU_RS_LIGHTING), 1u);

    // Index 8 is the first one past the end, and -1 below covers the other side of the range.
    CallNamed("draw_light_enable", {Real(8), Real(1)});
    EXPECT_NE(TakeError().find("Light index out of range - must be between 0 and 7 (inclusive)"), std::string::npos);
    CallNamed("draw_light_define_point", {Real(-1), Real(1), Real(2), Real(3), Real(40), Real(0)});
    EXPECT_NE(TakeError().find("Light index out of range - must be between 0 and 7 (inclusive)"), std::string::npos);
    // The getter has its own wording for a bad index and returns undefined in place of the array
    // of seven values.
    EXPECT_EQ(ValueKind(CallNamed("draw_light_get", {Real(8)}).v), VALUE_UNDEFINED);
    EXPECT_NE(TakeError().find("draw_light_get() - light index out of range"), std::string::npos);
    CallNamed("draw_light_get", {});
    EXPECT_NE(TakeError().find("draw_light_get() - wrong number of arguments - should take light index"), std::string::npos);
}

TEST_F(ThreeDBuiltins, FogColoursRoundHalvesToEven)
{
    // The d3d_ names below exist only in the older set, so it has to be registered before the
    // first call.
    Register(false);
    // Halfway between 255 and 256, the even 256 is taken. That is 0x100, which carries into the
    // green byte and leaves red at 0.
    CallNamed("d3d_set_fog", {Real(1), Real(255.5), Real(0), Real(100)});
    EXPECT_EQ(g_gpuDrawState.fogColour, 0xFF000100u);
    // Halfway between 254 and 255, the even 254 is taken: 0xFE in the low byte, which is red and
    // moves to bits 16 to 23. Rounding halves up would give 0xFFFF0000.
    CallNamed("d3d_set_fog", {Real(1), Real(254.5), Real(0), Real(100)});
    EXPECT_EQ(g_gpuDrawState.fogColour, 0xFFFE0000u);
    EXPECT_EQ(Number(CallNamed("d3d_start", {})), 1);
    EXPECT_TRUE(g_transformState.mode3D);
    EXPECT_EQ(Number(CallNamed("d3d_end", {})), 1);
    CallNamed("d3d_transform_set_translation", {Real(1), Real(2), Real(3)});
    // The point (1, 1, 1) moved by (1, 2, 3) gives (2, 3, 4).
    EXPECT_EQ(Reals(CallNamed("d3d_transform_vertex", {Real(1), Real(1), Real(1)})), (std::vector<double>{2, 3, 4}));
    // The older stack routines answer with a result and not with an error: 0 for a pop with
    // nothing pushed, 1 for a push that worked. After that push the stack is no longer empty, so
    // the last answer is 0.
    EXPECT_EQ(Number(CallNamed("d3d_transform_stack_pop", {})), 0);
    EXPECT_EQ(Number(CallNamed("d3d_transform_stack_push", {})), 1);
    EXPECT_EQ(Number(CallNamed("d3d_transform_stack_empty", {})), 0);
}

} // namespace ThreeDTests
