// The registration of the "3D.." names kept beside the d3d_ routines: the
// matrix and frustum routines, the script matrix stack and the GPU-state
// routines. ThreeD_RegisterBuiltins calls them in the group's order.
#pragma once

// matrix_get .. frustum_test_sphere (Function_Matrix.cpp).
void Matrix_RegisterBuiltins();
// matrix_stack_*; the stack starts empty with the identity at the bottom.
void MatrixStack_RegisterBuiltins();
// gpu_* (Function_GPUState.cpp).
void GPUState_RegisterBuiltins();
