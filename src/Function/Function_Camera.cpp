// The camera built-ins, which test their argument count and kinds
// themselves, and the view built-ins, array-indexed forms of the current
// room's view variables.
#include "Function/Function_Camera.h"

#include "Base/Error.h"
#include "Code/Code_Variable.h"
#include "Function/Function_GraphicsRoutines.h"
#include "Graphics/Graphics_Camera.h"

#include <cmath>
#include <string>

namespace {

// Names the current built-in from g_currentBuiltin, so the shared helpers can word a message for
// whichever routine called them. With no current built-in the text starts with "(null)" instead of
// reading through a null pointer.
std::string RoutineName()
{
    return g_currentBuiltin != nullptr ? g_currentBuiltin->name : "(null)";
}

// `words` brings its own brackets, since only the bare name is put in front: "camera_apply" and
// "() - wrong number of arguments" join into one message.
void ReportWithName(const char* words)
{
    Error_Report((RoutineName() + words).c_str(), false);
}

// The common checks: result -1, the exact count, every argument from
// `firstTested` to the count a real; then the camera of argument 0 (null,
// silently, when the id names none).
Camera* CheckedCamera(RValue& result, int argc, RValue* args, int count, const char* typeWords,
                      int testedCount = -1)
{
    // Set before any test, so every early return, here or in a caller, leaves -1 in place. A
    // getter replaces it only once it holds a camera.
    ValueSetReal(result, -1);
    // The count is tested before the kinds, so the loop below can't read past the arguments that
    // were passed.
    if (argc != count) {
        ReportWithName("() - wrong number of arguments");
        return nullptr;
    }
    // A negative testedCount means all `count` arguments must be reals. CameraWithMatrix passes 1
    // with a count of 2, so that its array argument isn't refused here as a non-real.
    const int tested = testedCount < 0 ? count : testedCount;
    for (int i = 0; i < tested; ++i) {
        if (ValueKind(args[i]) != VALUE_REAL) {
            ReportWithName(typeWords);
            return nullptr;
        }
    }
    // Argument 0 is read whatever the count, so `count` must be at least 1. Callers can't tell an
    // unknown id from a failed test by the null alone, which matters in CameraWithMatrix.
    return CameraManager::GetCamera(GetArgInt32(args, 0));
}

// Used through GetValue by the getters that return one number. The two matrix getters call
// CheckedCamera themselves because their message has the other wording, "has wrong type".
Camera* CameraForGet(RValue& result, int argc, RValue* args)
{
    return CheckedCamera(result, argc, args, 1, "() - parameter wrong type");
}

// Setters of one or two values: "() - parameter has wrong type".
Camera* CameraForSet(RValue& result, int argc, RValue* args, int count)
{
    // `count` includes the camera itself, so a setter of one value passes 2 and a setter of two
    // values passes 3.
    return CheckedCamera(result, argc, args, count, "() - parameter has wrong type");
}

// Scripts and the target: "() - parameter wrong type".
Camera* CameraForScriptOrTarget(RValue& result, int argc, RValue* args)
{
    // The count is fixed at 2: the camera and the one id to store.
    return CheckedCamera(result, argc, args, 2, "() - parameter wrong type");
}

// The 16 entries of the array of argument 1; false after reporting an
// invalid array or one of another size.
bool MatrixArgument(RValue* args, Matrix4* matrix)
{
    // pArray is read without testing the kind, so the caller must already know that argument 1
    // exists and is an array. CameraWithMatrix makes sure of both.
    const ArrayRecord* array = args[1].pArray;
    if (array == nullptr) {
        Error_ReportRuntime((RoutineName() + "() - array invalid (has it been created properly?)").c_str(), false);
        return false;
    }
    // rowCount is tested first so that rows[0] isn't touched in an array without rows. Only row 0
    // counts: further rows are ignored, and a row of 15 or 17 entries is refused.
    if (array->rowCount < 1 || array->rows[0].length != 16) {
        Error_ReportRuntime((RoutineName() + "() - must be 16 entries in array").c_str(), false);
        return false;
    }
    // The entries fill the matrix row by row: entry 5 goes to m[1][1] and entry 12 to m[3][0].
    // MatrixResult writes the same order, so an array from a matrix getter can be handed back to a
    // matrix setter. Each entry is narrowed to float.
    for (int i = 0; i < 16; ++i) matrix->m[i / 4][i % 4] = static_cast<float>(ValueToReal(array->rows[0].elements[i]));
    return true;
}

// Camera and array: the camera a real, the matrix an array.
Camera* CameraWithMatrix(RValue& result, int argc, RValue* args, Matrix4* matrix)
{
    Camera* camera = CheckedCamera(result, argc, args, 2, "() - parameter wrong type", 1);
    // The count and the kind of argument 0 are tested again because a null camera may also mean an
    // unknown id. This way a wrong second argument is reported even when the id names no camera,
    // while a call that CheckedCamera has already reported doesn't get a second message.
    if (argc == 2 && ValueKind(args[0]) == VALUE_REAL && ValueKind(args[1]) != VALUE_ARRAY) {
        ReportWithName("() - parameter wrong type");
        return nullptr;
    }
    // The array is read only when there is a camera, so a bad array passed with an unknown id goes
    // unreported. The matrix is filled whenever the returned pointer is not null, and callers must
    // not use it otherwise.
    return camera != nullptr && MatrixArgument(args, matrix) ? camera : nullptr;
}

// The reverse of MatrixArgument: entry i comes from row i / 4, column i % 4, widened to double for
// the array result. It replaces the -1 that CheckedCamera stored.
void MatrixResult(RValue& result, const Matrix4& matrix)
{
    double values[16];
    for (int i = 0; i < 16; ++i) values[i] = matrix.m[i / 4][i % 4];
    Graphics_MakeArrayResult(result, 16, values);
}

// `read` picks the number out of the camera and runs only when the checks pass. A result of -1 is
// therefore ambiguous for fields that can hold -1 themselves, such as the target or speed of a
// camera made without those arguments.
template <class Read>
void GetValue(RValue& result, int argc, RValue* args, Read read)
{
    if (const Camera* camera = CameraForGet(result, argc, args)) ValueSetReal(result, read(*camera));
}

// ---------------------------------------------------------------------------
// Creation and the table.

LW_GRAPHICS_ROUTINE(F_CameraCreate)
{
    ValueSetReal(result, -1);
    if (argc != 0) {
        Error_Report("camera_create() - doesn't take any arguments", false);
        return;
    }
    ValueSetReal(result, CameraManager::Create()->GetID());
}

// Arguments 0 to 3 are the view's x, y, width and height. Up to six more may follow: angle,
// target, the two speeds and the two borders, in that order.
LW_GRAPHICS_ROUTINE(F_CameraCreateView)
{
    ValueSetReal(result, -1);
    if (argc < 4) {
        Error_Report("camera_create_view() - must have at least 4 arguments", false);
        return;
    }
    // Ten is the highest count the code below reads, with indexes 0 to 9.
    if (argc > 10) {
        ReportWithName("() - wrong number of arguments");
        return;
    }
    // Optional arguments are tested too when they are passed, so one wrong kind among them refuses
    // the whole call.
    for (int i = 0; i < argc; ++i) {
        if (ValueKind(args[i]) != VALUE_REAL) {
            Error_Report("camera_create_view() - parameter wrong type", false);
            return;
        }
    }
    // Created only after every test has passed, so a refused call leaves no unused camera in the
    // table.
    Camera* camera = CameraManager::Create();
    ValueSetReal(result, camera->GetID());
    // An argument left out takes its fallback. With 7 arguments, index 6 is read as the x speed,
    // while indexes 7 to 9 fall back to -1, 0 and 0.
    auto optional = [&](int i, float fallback) { return argc > i ? GetArgFloat(args, i) : fallback; };
    camera->m_viewX = GetArgFloat(args, 0);
    camera->m_viewY = GetArgFloat(args, 1);
    camera->m_viewWidth = GetArgFloat(args, 2);
    camera->m_viewHeight = GetArgFloat(args, 3);
    camera->m_angle = optional(4, 0);
    // Read as an integer rather than through optional(), whose float holds every whole number
    // exactly only up to 16777216. Without the argument the target is -1.
    camera->m_target = argc > 5 ? GetArgInt32(args, 5) : -1;
    camera->m_speedX = optional(6, -1);
    camera->m_speedY = optional(7, -1);
    camera->m_borderX = optional(8, 0);
    camera->m_borderY = optional(9, 0);
    // The view position is its top left corner, while the build calls take the centre. A view at x
    // 100 with width 640 gives a centre of 420.
    const float centreX = camera->m_viewX + camera->m_viewWidth / 2;
    const float centreY = camera->m_viewY + camera->m_viewHeight / 2;
    if (Camera_IsOrthographic(camera))
        camera->BuildOrtho(centreX, centreY);
    else
        camera->BuildPerspective(centreX, centreY);
}

// The result is -1 whether or not a camera was destroyed, so a script learns nothing from it.
LW_GRAPHICS_ROUTINE(F_CameraDestroy)
{
    if (const Camera* camera = CheckedCamera(result, argc, args, 1, "() - parameter wrong type"))
        CameraManager::Destroy(camera->GetID());
}

LW_GRAPHICS_ROUTINE(F_CameraApply)
{
    // An id that names no camera does nothing, with no message. The result stays -1 on success as
    // well.
    if (Camera* camera = CheckedCamera(result, argc, args, 1, "() - parameter wrong type")) camera->Apply();
}

// Takes no notice of its arguments, and gives -1 when no camera is active.
LW_GRAPHICS_ROUTINE(F_CameraGetActive)
{
    const Camera* active = CameraManager::GetActive();
    ValueSetReal(result, active != nullptr ? active->GetID() : -1);
}

LW_GRAPHICS_ROUTINE(F_CameraGetDefault)
{
    // The stored id is looked up before it is returned, so an id that no longer names a camera
    // reads as -1 rather than as a stale number.
    ValueSetReal(result, CameraManager::GetCamera(g_DefaultCameraId) != nullptr ? g_DefaultCameraId : -1);
}

// Unlike the other setters it neither tests the kind of its argument nor writes the result. Its
// table entry guards the count instead, through Graphics_ReadsAtLeast. An id that names no camera
// leaves the default as it was.
LW_GRAPHICS_ROUTINE(F_CameraSetDefault)
{
    const int32_t id = GetArgInt32(args, 0);
    if (CameraManager::GetCamera(id) != nullptr) g_DefaultCameraId = id;
}

// ---------------------------------------------------------------------------
// Setters (the result stays -1).

LW_GRAPHICS_ROUTINE(F_CameraSetViewMat)
{
    // Holds usable values only inside the `if`, since CameraWithMatrix may return before filling
    // it.
    Matrix4 matrix;
    if (Camera* camera = CameraWithMatrix(result, argc, args, &matrix)) camera->SetViewMat(matrix);
}

LW_GRAPHICS_ROUTINE(F_CameraSetProjMat)
{
    Matrix4 matrix;
    if (Camera* camera = CameraWithMatrix(result, argc, args, &matrix)) camera->SetProjMat(matrix);
}

LW_GRAPHICS_ROUTINE(F_CameraSetUpdateScript)
{
    // The script id is stored as given, with no test that it names a script. The begin and end
    // scripts below are handled the same way.
    if (Camera* camera = CameraForScriptOrTarget(result, argc, args)) camera->m_updateScript = GetArgInt32(args, 1);
}

LW_GRAPHICS_ROUTINE(F_CameraSetBeginScript)
{
    if (Camera* camera = CameraForScriptOrTarget(result, argc, args)) camera->m_beginScript = GetArgInt32(args, 1);
}

LW_GRAPHICS_ROUTINE(F_CameraSetEndScript)
{
    if (Camera* camera = CameraForScriptOrTarget(result, argc, args)) camera->m_endScript = GetArgInt32(args, 1);
}

LW_GRAPHICS_ROUTINE(F_CameraSetViewTarget)
{
    // Stored without a test that the target exists. The value -1 is the one camera_create_view
    // stores when no target is passed.
    if (Camera* camera = CameraForScriptOrTarget(result, argc, args)) camera->m_target = GetArgInt32(args, 1);
}

// Position, size and angle go through the camera's setter methods, whereas speed, border, scripts
// and target are plain field writes. Keep to the methods here rather than storing m_viewX
// directly.
LW_GRAPHICS_ROUTINE(F_CameraSetViewPos)
{
    if (Camera* camera = CameraForSet(result, argc, args, 3)) {
        camera->SetViewX(GetArgFloat(args, 1));
        camera->SetViewY(GetArgFloat(args, 2));
    }
}

LW_GRAPHICS_ROUTINE(F_CameraSetViewSize)
{
    if (Camera* camera = CameraForSet(result, argc, args, 3)) {
        camera->SetViewWidth(GetArgFloat(args, 1));
        camera->SetViewHeight(GetArgFloat(args, 2));
    }
}

LW_GRAPHICS_ROUTINE(F_CameraSetViewSpeed)
{
    if (Camera* camera = CameraForSet(result, argc, args, 3)) {
        camera->m_speedX = GetArgFloat(args, 1);
        camera->m_speedY = GetArgFloat(args, 2);
    }
}

LW_GRAPHICS_ROUTINE(F_CameraSetViewBorder)
{
    if (Camera* camera = CameraForSet(result, argc, args, 3)) {
        camera->m_borderX = GetArgFloat(args, 1);
        camera->m_borderY = GetArgFloat(args, 2);
    }
}

LW_GRAPHICS_ROUTINE(F_CameraSetViewAngle)
{
    if (Camera* camera = CameraForSet(result, argc, args, 2)) camera->SetViewAngle(GetArgFloat(args, 1));
}

// ---------------------------------------------------------------------------
// Getters.

LW_GRAPHICS_ROUTINE(F_CameraGetViewMat)
{
    // On success the -1 is replaced by an array of 16 numbers, so a script can tell failure by the
    // kind of the result.
    if (const Camera* camera = CheckedCamera(result, argc, args, 1, "() - parameter has wrong type"))
        MatrixResult(result, camera->GetViewMat());
}

LW_GRAPHICS_ROUTINE(F_CameraGetProjMat)
{
    if (const Camera* camera = CheckedCamera(result, argc, args, 1, "() - parameter has wrong type"))
        MatrixResult(result, camera->GetProjMat());
}

// Each getter below hands GetValue a small reader. Scripts, target, speeds and borders are read
// from the fields, and position, size and angle through accessors, matching how the setters write
// them.
LW_GRAPHICS_ROUTINE(F_CameraGetUpdateScript) { GetValue(result, argc, args, [](const Camera& c) { return c.m_updateScript; }); }
LW_GRAPHICS_ROUTINE(F_CameraGetBeginScript) { GetValue(result, argc, args, [](const Camera& c) { return c.m_beginScript; }); }
LW_GRAPHICS_ROUTINE(F_CameraGetEndScript) { GetValue(result, argc, args, [](const Camera& c) { return c.m_endScript; }); }
LW_GRAPHICS_ROUTINE(F_CameraGetViewTarget) { GetValue(result, argc, args, [](const Camera& c) { return c.m_target; }); }
LW_GRAPHICS_ROUTINE(F_CameraGetViewX) { GetValue(result, argc, args, [](const Camera& c) { return c.GetViewX(); }); }
LW_GRAPHICS_ROUTINE(F_CameraGetViewY) { GetValue(result, argc, args, [](const Camera& c) { return c.GetViewY(); }); }
LW_GRAPHICS_ROUTINE(F_CameraGetViewWidth) { GetValue(result, argc, args, [](const Camera& c) { return c.GetViewWidth(); }); }
LW_GRAPHICS_ROUTINE(F_CameraGetViewHeight) { GetValue(result, argc, args, [](const Camera& c) { return c.GetViewHeight(); }); }
LW_GRAPHICS_ROUTINE(F_CameraGetViewSpeedX) { GetValue(result, argc, args, [](const Camera& c) { return c.m_speedX; }); }
LW_GRAPHICS_ROUTINE(F_CameraGetViewSpeedY) { GetValue(result, argc, args, [](const Camera& c) { return c.m_speedY; }); }
LW_GRAPHICS_ROUTINE(F_CameraGetViewBorderX) { GetValue(result, argc, args, [](const Camera& c) { return c.m_borderX; }); }
LW_GRAPHICS_ROUTINE(F_CameraGetViewBorderY) { GetValue(result, argc, args, [](const Camera& c) { return c.m_borderY; }); }
LW_GRAPHICS_ROUTINE(F_CameraGetViewAngle) { GetValue(result, argc, args, [](const Camera& c) { return c.GetViewAngle(); }); }

// ---------------------------------------------------------------------------
// Views: argument 0 the view (any index outside 0 .. 7 is view 0).

int32_t ViewArgument(RValue* args)
{
    // No error is reported for a bad index: 7 stays 7, but 8 and -1 both quietly read or write
    // view 0.
    const int32_t view = GetArgInt32(args, 0);
    return view >= 0 && view < 8 ? view : 0;
}

// Looked up by name on each call. Both callers test the pointer for null before using it.
const BuiltinVariable* ViewVariable(const char* name)
{
    return BuiltinVariable_Get(BuiltinVariable_Find(name));
}

// The view index serves as the array index of the variable, and no instance is passed. When the
// variable or its getter is absent, the result is left as it came in.
void GetView(RValue& result, RValue* args, const char* variable)
{
    const BuiltinVariable* v = ViewVariable(variable);
    if (v != nullptr && v->getter != nullptr) v->getter(nullptr, ViewArgument(args), &result);
}

// The value rounded to the nearest integer; visible stores whether that is above 0.5.
void SetView(RValue* args, const char* variable)
{
    // A variable that is absent or has no setter makes the call do nothing, without a message.
    const BuiltinVariable* v = ViewVariable(variable);
    if (v == nullptr || v->setter == nullptr) return;
    RValue value;
    // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
    // 4. For visible, 0.5 therefore becomes 0 and hides the view, while 0.6 becomes 1 and shows
    // it.
    ValueMakeReal(value, std::nearbyint(GetArgReal(args, 1)));
    v->setter(nullptr, ViewArgument(args), &value);
}

// The string must match the registered variable name exactly, because a misspelt one compiles and
// then does nothing at run time. These routines don't look at argc, so their table entries must
// keep the Graphics_ReadsAtLeast wrapper.
LW_GRAPHICS_ROUTINE(F_ViewGetCamera) { GetView(result, args, "view_camera"); }
LW_GRAPHICS_ROUTINE(F_ViewGetVisible) { GetView(result, args, "view_visible"); }
LW_GRAPHICS_ROUTINE(F_ViewGetXPort) { GetView(result, args, "view_xport"); }
LW_GRAPHICS_ROUTINE(F_ViewGetYPort) { GetView(result, args, "view_yport"); }
LW_GRAPHICS_ROUTINE(F_ViewGetWPort) { GetView(result, args, "view_wport"); }
LW_GRAPHICS_ROUTINE(F_ViewGetHPort) { GetView(result, args, "view_hport"); }
LW_GRAPHICS_ROUTINE(F_ViewGetSurfaceId) { GetView(result, args, "view_surface_id"); }
// The view setters don't pass `result` on, so they leave it unwritten. They read arguments 0 and
// 1, which is why their wrapper asks for 2.
LW_GRAPHICS_ROUTINE(F_ViewSetCamera) { SetView(args, "view_camera"); }
LW_GRAPHICS_ROUTINE(F_ViewSetVisible) { SetView(args, "view_visible"); }
LW_GRAPHICS_ROUTINE(F_ViewSetXPort) { SetView(args, "view_xport"); }
LW_GRAPHICS_ROUTINE(F_ViewSetYPort) { SetView(args, "view_yport"); }
LW_GRAPHICS_ROUTINE(F_ViewSetWPort) { SetView(args, "view_wport"); }
LW_GRAPHICS_ROUTINE(F_ViewSetHPort) { SetView(args, "view_hport"); }
LW_GRAPHICS_ROUTINE(F_ViewSetSurfaceId) { SetView(args, "view_surface_id"); }

// In registration order. The camera routines test their own counts; the
// view routines are refused below the count they read.
const BuiltinTableEntry kCameraBuiltins[] = {
    {"camera_create", F_CameraCreate, 0, true},
    {"camera_create_view", F_CameraCreateView, 4, true},
    {"camera_destroy", F_CameraDestroy, 1, true},
    {"camera_apply", F_CameraApply, 1, true},
    {"camera_get_active", F_CameraGetActive, 0, true},
    {"camera_get_default", F_CameraGetDefault, 0, true},
    {"camera_set_default", Graphics_ReadsAtLeast<F_CameraSetDefault, 1>, 1, true},
    {"camera_set_view_mat", F_CameraSetViewMat, 2, true},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2, true},
    {"camera_set_update_script", F_CameraSetUpdateScript, 2, true},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2, true},
    {"camera_set_end_script", F_CameraSetEndScript, 2, true},
    {"camera_set_view_pos", F_CameraSetViewPos, 3, true},
    {"camera_set_view_size", F_CameraSetViewSize, 3, true},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3, true},
    {"camera_set_view_border", F_CameraSetViewBorder, 3, true},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2, true},
    {"camera_set_view_target", F_CameraSetViewTarget, 2, true},
    {"camera_get_view_mat", F_CameraGetViewMat, 1, true},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1, true},
    {"camera_get_update_script", F_CameraGetUpdateScript, 1, true},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1, true},
    {"camera_get_end_script", F_CameraGetEndScript, 1, true},
    {"camera_get_view_x", F_CameraGetViewX, 1, true},
    {"camera_get_view_y", F_CameraGetViewY, 1, true},
    {"camera_get_view_width", F_CameraGetViewWidth, 1, true},
    {"camera_get_view_height", F_CameraGetViewHeight, 1, true},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1, true},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1, true},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1, true},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1, true},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1, true},
    {"camera_get_view_target", F_CameraGetViewTarget, 1, true},
    {"view_get_camera", Graphics_ReadsAtLeast<F_ViewGetCamera, 1>, 1, true},
    {"view_get_visible", Graphics_ReadsAtLeast<F_ViewGetVisible, 1>, 1, true},
    {"view_get_xport", Graphics_ReadsAtLeast<F_ViewGetXPort, 1>, 1, true},
    {"view_get_yport", Graphics_ReadsAtLeast<F_ViewGetYPort, 1>, 1, true},
    {"view_get_wport", Graphics_ReadsAtLeast<F_ViewGetWPort, 1>, 1, true},
    {"view_get_hport", Graphics_ReadsAtLeast<F_ViewGetHPort, 1>, 1, true},
    {"view_get_surface_id", Graphics_ReadsAtLeast<F_ViewGetSurfaceId, 1>, 1, true},
    {"view_set_camera", Graphics_ReadsAtLeast<F_ViewSetCamera, 2>, 2, true},
    {"view_set_visible", Graphics_ReadsAtLeast<F_ViewSetVisible, 2>, 2, true},
    {"view_set_xport", Graphics_ReadsAtLeast<F_ViewSetXPort, 2>, 2, true},
    {"view_set_yport", Graphics_ReadsAtLeast<F_ViewSetYPort, 2>, 2, true},
    {"view_set_wport", Graphics_ReadsAtLeast<F_ViewSetWPort, 2>, 2, true},
    {"view_set_hport", Graphics_ReadsAtLeast<F_ViewSetHPort, 2>, 2, true},
    {"view_set_surface_id", Graphics_ReadsAtLeast<F_ViewSetSurfaceId, 2>, 2, true},
};

} // namespace

void Camera_RegisterBuiltins()
{
    // A new built-in needs its row in kCameraBuiltins, and its place there sets its place in the
    // registration order.
    Builtin_RegisterTable(kCameraBuiltins);
}
