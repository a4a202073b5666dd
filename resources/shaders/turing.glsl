// The Turing pattern: a Gray–Scott reaction–diffusion state in a pair of RGBA16F textures (red:
// the first chemical u, green: the second chemical v), written by the kernels in turn and shown
// as ink where v passes a soft threshold, on paper darkened toward the edges.

// @function turing_seed compute
// Paper everywhere with a sparse scatter of small ink buds, the same every time, so the pattern
// starts growing before anything is played.
layout(local_size_x = 16, local_size_y = 16) in;
layout(KERNEL_TEXTURE(0), rgba16f) writeonly uniform image2D state;
void main() {
    ivec2 size = imageSize(state);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    vec2 cell = floor(vec2(p) / 9.0);
    float pick = h(cell.x * 12.9898 + cell.y * 78.233 + 3.1);
    vec2 local = mod(vec2(p), 9.0) - 4.0;
    float bud = (pick > 0.72 && dot(local, local) < 6.0) ? 1.0 : 0.0;
    imageStore(state, p, vec4(1.0 - 0.5 * bud, 0.25 * bud, 0.0, 1.0));
}

// @function turing_resample compute
// The old grid's state, sampled bilinearly into the new grid.
layout(local_size_x = 16, local_size_y = 16) in;
layout(KERNEL_TEXTURE(0)) uniform sampler2D src;
layout(KERNEL_TEXTURE(1), rgba16f) writeonly uniform image2D dst;
void main() {
    ivec2 size = imageSize(dst);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    imageStore(dst, p, texture(src, (vec2(p) + 0.5) / vec2(size)));
}

// @function turing_inject compute
// A copy of the state with round drops of the second chemical added (centre, amount, radius in
// 0..1 over the grid; distances measured along the long side so drops stay round).
layout(local_size_x = 16, local_size_y = 16) in;
layout(std140, KERNEL_BUFFER(0)) uniform TuringInjects { vec4 injects[32]; };
layout(std140, KERNEL_BUFFER(1)) uniform TuringInjectCount { uint injectCount; };
layout(KERNEL_TEXTURE(0)) uniform sampler2D src;
layout(KERNEL_TEXTURE(1), rgba16f) writeonly uniform image2D dst;
void main() {
    ivec2 size = textureSize(src, 0);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    vec4 s = texelFetch(src, p, 0);
    vec2 uv = (vec2(p) + 0.5) / vec2(size);
    vec2 scale = vec2(size) / float(max(size.x, size.y));
    for (uint i = 0u; i < min(injectCount, 32u); ++i) {
        vec4 j = injects[i];
        float d = length((uv - j.xy) * scale);
        float w = 1.0 - smoothstep(0.4 * j.w, j.w, d);
        s.g += j.z * w;
        s.r -= 0.5 * j.z * w;
    }
    imageStore(dst, p, vec4(clamp01(s.r), clamp01(s.g), 0.0, 1.0));
}

// @function turing_advect compute
// The state carried along a slow swirling drift (advect is this frame's distance in grid units of
// 0..1) and, near the pointer, along its drag; read back along the motion and sampled bilinearly.
layout(local_size_x = 16, local_size_y = 16) in;
layout(std140, KERNEL_BUFFER(0)) uniform TuringStepU {
    float stepDt; float du; float dv; float feed; float kill; float time; float advect; float dragGain;
    vec2 dragUV; vec2 dragDelta; float dragRadius; float zero0; float zero1; float zero2;
};
layout(KERNEL_TEXTURE(0)) uniform sampler2D src;
layout(KERNEL_TEXTURE(1), rgba16f) writeonly uniform image2D dst;
void main() {
    ivec2 size = imageSize(dst);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    vec2 uv = (vec2(p) + 0.5) / vec2(size);
    vec2 flow = vec2(sin(uv.y * 6.2831853 + time * 0.11), cos(uv.x * 6.2831853 - time * 0.07));
    vec2 offset = flow * advect;
    vec2 scale = vec2(size) / float(max(size.x, size.y));
    float near = 1.0 - smoothstep(0.0, max(dragRadius, 1e-4), length((uv - dragUV) * scale));
    offset += dragDelta * (near * dragGain * 100.0);
    imageStore(dst, p, texture(src, uv - offset));
}

// @function turing_step compute
// One step of the Gray–Scott equations with a five-point Laplacian (edges clamped).
layout(local_size_x = 16, local_size_y = 16) in;
layout(std140, KERNEL_BUFFER(0)) uniform TuringStepU {
    float stepDt; float du; float dv; float feed; float kill; float time; float advect; float dragGain;
    vec2 dragUV; vec2 dragDelta; float dragRadius; float zero0; float zero1; float zero2;
};
layout(KERNEL_TEXTURE(0)) uniform sampler2D src;
layout(KERNEL_TEXTURE(1), rgba16f) writeonly uniform image2D dst;
void main() {
    ivec2 size = textureSize(src, 0);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    ivec2 hi = size - 1;
    vec2 c = texelFetch(src, p, 0).rg;
    vec2 l = texelFetch(src, clamp(p + ivec2(-1, 0), ivec2(0), hi), 0).rg;
    vec2 r = texelFetch(src, clamp(p + ivec2(1, 0), ivec2(0), hi), 0).rg;
    vec2 u = texelFetch(src, clamp(p + ivec2(0, -1), ivec2(0), hi), 0).rg;
    vec2 d = texelFetch(src, clamp(p + ivec2(0, 1), ivec2(0), hi), 0).rg;
    vec2 lap = l + r + u + d - 4.0 * c;
    float reaction = c.r * c.g * c.g;
    float a = c.r + stepDt * (du * lap.r - reaction + feed * (1.0 - c.r));
    float b = c.g + stepDt * (dv * lap.g + reaction - (feed + kill) * c.g);
    imageStore(dst, p, vec4(clamp01(a), clamp01(b), 0.0, 1.0));
}

// @function turing_present_v vertex
out vec2 vUV;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
}

// @function turing_present_f fragment
// The grid already has the drawable's shape (within its smallest edge), so it is stretched over
// the whole view.
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D state;
layout(std140, FRAGMENT_BUFFER(0)) uniform TuringPresentU {
    float threshold; float softness; float vignette; float zero;
    vec4 ink; vec4 paper;
};
in vec2 vUV;
layout(location = 0) out vec4 outColor;
void main() {
    float v = textureLod(state, vUV, 0.0).g;
    float t = smoothstep(threshold * (1.0 - softness), threshold * (1.0 + softness), v);
    vec3 c = mix(paper.rgb, ink.rgb, t);
    vec2 d = vUV * 2.0 - 1.0;
    c *= 1.0 - vignette * dot(d, d) * 0.5;
    outColor = vec4(c, 1.0);
}
