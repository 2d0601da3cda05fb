// The shader, texture-stage, vertex-format and vertex-buffer built-ins.
#pragma once

// shader_* and texture_set_stage, texture_get_texel_width/height.
void Shader_RegisterBuiltins();
// vertex_format_*.
void VertexFormat_RegisterBuiltins();
// vertex_* (the checked writers).
void VertexBuffer_RegisterBuiltins();
// Installs the checked or the unchecked vertex writers (with vertex_submit
// and vertex_freeze) under the writers' names.
void VertexBuilder_SelectWriters(bool checked);
