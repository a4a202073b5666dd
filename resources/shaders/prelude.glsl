// The default shader library shared by the visualizer skins that have no inline source.
// Each file here is a GLSL 4.30 text of the GPU layer's form: a prelude, then sections opened by
// `// @function <name> <vertex|fragment|compute>`. This file is joined first and the others follow
// in name order, so everything before the first marker (this file) is the prelude every section
// is compiled with; a skin's file therefore holds nothing but comments before its first marker.
// The texts are built into the program: neither the application nor the plug-in looks for them at
// run time.
//
// How a renderer's Metal-shaped description becomes GLSL here:
// - A named vertex, fragment or kernel function is one section with exactly that name (the
//   preflight looks the names up).
// - Grid kernels: `layout(local_size_x = 16, local_size_y = 16) in;` and return at once outside the
//   grid. One-dimensional kernels: `layout(local_size_x = THREAD_EXECUTION_WIDTH) in;`.
// - thread_position_in_grid -> gl_GlobalInvocationID; vertex_id / instance_id -> gl_VertexID /
//   gl_InstanceID; position -> gl_FragCoord; point_size -> gl_PointSize; color(0) ->
//   `layout(location = 0) out vec4`.
// - A sampled texture is `layout(FRAGMENT_TEXTURE(i)) uniform sampler2D` read with texture(); a
//   texture only read uses texelFetch on the same kind of declaration; a written one is
//   `layout(KERNEL_TEXTURE(i), rgba16f) writeonly uniform image2D` (the format qualifier that of
//   the texture) written with imageStore. A sampler at index i is a gpu::SamplerState bound at
//   every texture index the pass samples through it; a texture without one is sampled nearest.
// - float2/3/4 -> vec2/3/4; half -> float; saturate(x) -> clamp(x, 0.0, 1.0); atan2(y, x) ->
//   atan(y, x); fmod(x, y) -> x - y * trunc(x / y) (GLSL's mod floors); unsigned arithmetic wraps
//   alike.
// - Records are declared member by member at their byte offsets, as top-level block members (the
//   bytes sent carry no tail padding). A three-float colour travels as a vec4; a two-float pair
//   at an offset that is not a multiple of 8 is two floats.
// - Records read per pixel or per invocation are `layout(std140, ...) uniform` blocks: the layer
//   binds every record range as a uniform block too, and on software rasterisers that is about ten
//   times faster than a storage block. For scalars, vec2, vec4, arrays of vec4 and arrays of
//   16-byte structs std140 lays out exactly as std430. Arrays of float or vec2, records a
//   function writes and buffers larger than the uniform block limit stay std430 storage blocks.
// - The layer already has Metal's axes (NDC y = +1 is texture row 0, the top of the picture):
//   nothing flips.

// The sine hash the renderers also compute on the CPU: fract(sin(x) * 43758.547).
float h(float x) {
    return fract(sin(x) * 43758.547);
}

float clamp01(float x) {
    return clamp(x, 0.0, 1.0);
}

// A triangle covering the viewport from vertex indices 0-2; uv runs 0..1 with v = 0 at the top.
vec4 fullScreenTriangle(int vertexID, out vec2 uv) {
    vec2 p = vec2(float((vertexID << 1) & 2), float(vertexID & 2));
    uv = p;
    return vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
