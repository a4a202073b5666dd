#pragma once
// Small shader texts shared by the GPU layer's tests.

namespace gpu_test {

// A full-screen triangle, a quad list pulled from vertex buffer 0, and a flat paint from fragment
// buffer 0 that shows magenta on back faces.
inline constexpr const char* kPaintSource = R"(
layout(std430, FRAGMENT_BUFFER(0)) readonly buffer Paint { vec4 paint; };

// @function fullscreen_v vertex
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}

// @function corners_v vertex
layout(std430, VERTEX_BUFFER(0)) readonly buffer Corners { vec2 corners[]; };
void main() {
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
}

// @function paint_f fragment
layout(location = 0) out vec4 outColor;
void main() {
    outColor = gl_FrontFacing ? paint : vec4(1.0, 0.0, 1.0, 1.0);
}
)";

} // namespace gpu_test
