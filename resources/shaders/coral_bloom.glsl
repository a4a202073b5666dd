// The coral skin: a Gray-Scott reaction-diffusion field in a pair of RGBA16F textures (red: the
// substrate u, green: the second chemical v that grains, notes and the finger inject, blue: the
// slope of v, written by the step so the full-screen pass needs three samples a pixel, not nine),
// shown by a full-screen pass that maps v and its edges to the coral's colours.

// @function coral_seed compute
layout(local_size_x = 16, local_size_y = 16) in;
layout(KERNEL_TEXTURE(0), rgba16f) writeonly uniform image2D field;
void main() {
    ivec2 size = imageSize(field);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    // A calm substrate with a sparse scatter of small buds, so the coral starts growing before
    // the first grain arrives.
    vec2 cell = floor(vec2(p) / 12.0);
    float pick = h(cell.x * 12.9898 + cell.y * 78.233);
    vec2 local = mod(vec2(p), 12.0) - 6.0;
    float bud = (pick > 0.93 && dot(local, local) < 9.0) ? 1.0 : 0.0;
    imageStore(field, p, vec4(1.0 - 0.5 * bud, 0.25 * bud, 0.0, 1.0));
}

// @function coral_inject compute
layout(local_size_x = 16, local_size_y = 16) in;
layout(std140, KERNEL_BUFFER(0)) uniform CoralInjects { vec4 injects[64]; };
layout(std140, KERNEL_BUFFER(1)) uniform CoralInjectCount { uint injectCount; };
layout(KERNEL_TEXTURE(0)) uniform sampler2D src;
layout(KERNEL_TEXTURE(1), rgba16f) writeonly uniform image2D dst;
void main() {
    ivec2 size = textureSize(src, 0);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    vec4 s = texelFetch(src, p, 0);
    vec2 uv = (vec2(p) + 0.5) / vec2(size);
    // Distances in units of the long side, so discs stay round on a wide grid.
    vec2 scale = vec2(size) / float(max(size.x, size.y));
    uint n = min(injectCount, 64u);
    for (uint i = 0u; i < n; ++i) {
        vec4 j = injects[i]; // x, y, amount, radius
        float d = length((uv - j.xy) * scale);
        float w = 1.0 - smoothstep(0.5 * j.w, j.w, d);
        s.g += j.z * w * 4.0;
        s.r -= j.z * w * 2.0;
    }
    imageStore(dst, p, vec4(clamp01(s.r), clamp01(s.g), s.b, 1.0));
}

// @function coral_step compute
layout(local_size_x = 16, local_size_y = 16) in;
layout(std140, KERNEL_BUFFER(0)) uniform CoralStepU {
    float dt; float du; float dv; float feed; float kill; float time; vec2 reserved;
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
    float a = c.r + dt * (du * lap.r - reaction + feed * (1.0 - c.r));
    float b = c.g + dt * (dv * lap.g + reaction - (feed + kill) * c.g);
    float slope = 0.5 * length(vec2(r.g - l.g, d.g - u.g));
    imageStore(dst, p, vec4(clamp01(a), clamp01(b), slope, 1.0));
}

// @function coral_resample compute
layout(local_size_x = 16, local_size_y = 16) in;
layout(KERNEL_TEXTURE(0)) uniform sampler2D src;
layout(KERNEL_TEXTURE(1), rgba16f) writeonly uniform image2D dst;
void main() {
    ivec2 size = imageSize(dst);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    vec2 uv = (vec2(p) + 0.5) / vec2(size);
    imageStore(dst, p, texture(src, uv));
}

// @function coral_present_v vertex
out vec2 vUV;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
}

// @function coral_present_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform CoralPresentU {
    vec2 texel; float bloom; float edgeGlow;
    vec4 colorLow; vec4 colorHigh; vec4 colorEdge;
    float brightness; float vignette; vec2 reserved;
};
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D field;
in vec2 vUV;
layout(location = 0) out vec4 outColor;
void main() {
    vec4 s = texture(field, vUV);
    float v = s.g;
    // The slope is per texel; the gradient of the old nine-tap form spanned two texels.
    float edge = clamp01(2.0 * s.b * edgeGlow);
    // A cheap halo: the field four texels out on a diagonal, both ways.
    vec2 o = 4.0 * texel;
    float halo = 0.5 * (texture(field, vUV + o).g + texture(field, vUV - o).g);
    float body = smoothstep(0.08, 0.32, v);
    vec3 colour = mix(colorLow.rgb, colorHigh.rgb, body);
    colour = mix(colour, colorEdge.rgb, edge * 0.8);
    colour += colorEdge.rgb * halo * bloom * 2.0;
    colour *= 0.6 + 0.8 * brightness;
    vec2 q = vUV - 0.5;
    colour *= 1.0 - vignette * dot(q, q) * 2.0;
    outColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
