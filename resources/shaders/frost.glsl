// The frost skin: a pair of RG16F grids holding the frost (red: how much ice a texel carries,
// laid down by max-blended crystal strokes; green: seconds since a stroke last passed, which the
// melt pass counts up and the green deposit pipeline sets back to 0), the melt that slowly thaws
// old frost and wipes it under the finger, and the window picture composed over a backdrop. The
// melt runs as a fragment pass over the grid's tiles that hold frost, the finger's wipe as a small
// blended draw after it. The scene beyond the pane (backdrop and bokeh) depends on the pixel
// alone: it is drawn once per drawable size into a texture of its own, which the present and the
// smudges read.
// Half floats stop counting a texel's age at about a minute, which is long past every use of it.

// @function frost_clear compute
layout(local_size_x = 16, local_size_y = 16) in;
layout(KERNEL_TEXTURE(0), rg16f) writeonly uniform image2D grid;
void main() {
    ivec2 size = imageSize(grid);
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y) return;
    imageStore(grid, p, vec4(0.0, 60.0, 0.0, 1.0));
}

// @function frost_melt_v vertex
// One quad per run of grid tiles that hold frost (instance i covers runs[i], grid UV); the rest of
// the grid is empty in both textures of the pair and stays as it is. The melt factor's per-frame
// constants are worked out here and reach every texel as flat inputs.
layout(std140, FRAGMENT_BUFFER(0)) uniform FrostMeltU {
    float dt; float time; float meltRate; float meltImmunityLo;
    float meltImmunityHi; float touchActive; vec2 touchUV;
    vec2 touchDelta; float touchMeltRadius; float aspect;
};
layout(std140, VERTEX_BUFFER(1)) uniform FrostMeltRuns { vec4 runs[1024]; }; // x0, y0, x1, y1
flat out vec4 vMelt; // dt, the factor of fresh frost, its drop for exposed frost, immunity start
flat out float vImmunityScale; // 1 / the immunity's span
void main() {
    vec4 run = runs[gl_InstanceID];
    const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 0), vec2(1, 1), vec2(0, 1));
    vec2 uv = mix(run.xy, run.zw, corners[gl_VertexID]);
    gl_Position = vec4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, 0.0, 1.0);
    float d = max(dt, 0.0);
    // Fresh crystals hold for a few seconds; from then on the damping thaws them, fully once the
    // frost is old. exp(-x) to first order: x stays below 0.01 for any frame of 30 Hz or faster.
    float k = meltRate * d * 4.0;
    vMelt = vec4(d, 1.0 - 0.25 * k, 0.75 * k, meltImmunityLo);
    vImmunityScale = 1.0 / max(meltImmunityHi - meltImmunityLo, 1e-6);
}

// @function frost_melt fragment
// Drawn over the destination grid's frosted tiles (one fragment a texel): a software rasteriser
// writes a half-float render target several times faster than it stores the same texels from a
// kernel.
// Nothing here branches: such a rasteriser runs both sides of a branch for every texel, so the
// finger's wipe is a small draw of its own (frost_wipe_f) over the path it moved.
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D src;
flat in vec4 vMelt;
flat in float vImmunityScale;
layout(location = 0) out vec4 outColor;
void main() {
    vec2 s = texelFetch(src, ivec2(gl_FragCoord.xy), 0).rg;
    float age = s.g + vMelt.x;
    float t = clamp((age - vMelt.w) * vImmunityScale, 0.0, 1.0);
    float exposed = t * t * (3.0 - 2.0 * t);
    float ice = s.r * max(vMelt.y - vMelt.z * exposed, 0.0);
    outColor = vec4(max(ice, 0.0), min(age, 60.0), 0.0, 1.0);
}

// @function frost_wipe_v vertex
// The box around this frame's finger path and the wipe's reach, in grid UV; drawn after the melt
// into the grid it wrote.
layout(std140, FRAGMENT_BUFFER(0)) uniform FrostMeltU {
    float dt; float time; float meltRate; float meltImmunityLo;
    float meltImmunityHi; float touchActive; vec2 touchUV;
    vec2 touchDelta; float touchMeltRadius; float aspect;
};
void main() {
    // Distances are measured in units of the grid's height: the reach in x is radius / aspect.
    vec2 reach = vec2(touchMeltRadius / max(aspect, 1e-6), touchMeltRadius) * 1.01 + 1e-3;
    vec2 lo = min(touchUV, touchUV - touchDelta) - reach;
    vec2 hi = max(touchUV, touchUV - touchDelta) + reach;
    const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 0), vec2(1, 1), vec2(0, 1));
    vec2 uv = mix(lo, hi, corners[gl_VertexID]);
    gl_Position = vec4(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0, 0.0, 1.0);
}

// @function frost_wipe_f fragment
// The finger wipes along the path it moved this frame. The output multiplies the melted grid
// (blending: destination x source colour): red loses the wiped share, the age stays.
layout(std140, FRAGMENT_BUFFER(0)) uniform FrostMeltU {
    float dt; float time; float meltRate; float meltImmunityLo;
    float meltImmunityHi; float touchActive; vec2 touchUV;
    vec2 touchDelta; float touchMeltRadius; float aspect;
};
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D src; // the melt's source: only its size is read
layout(location = 0) out vec4 outColor;
void main() {
    ivec2 size = textureSize(src, 0);
    vec2 uv = (vec2(ivec2(gl_FragCoord.xy)) + 0.5) / vec2(size);
    vec2 scale = vec2(aspect, 1.0);
    vec2 b = touchUV * scale;
    vec2 a = (touchUV - touchDelta) * scale;
    vec2 ab = b - a;
    vec2 q = uv * scale;
    float t = clamp(dot(q - a, ab) / max(dot(ab, ab), 1e-8), 0.0, 1.0);
    float d = length(q - (a + t * ab));
    float keep = 1.0 - 0.9 * (1.0 - smoothstep(0.55 * touchMeltRadius, touchMeltRadius, d));
    outColor = vec4(keep, 1.0, 1.0, 1.0);
}

// @function frost_deposit_v vertex
struct FrostVertex {
    vec2 position; float side; float alpha;
};
layout(std430, VERTEX_BUFFER(0)) readonly buffer FrostDeposit { FrostVertex deposit[]; };
out float vSide;
out float vAlpha;
void main() {
    FrostVertex v = deposit[gl_VertexID];
    vSide = v.side;
    vAlpha = v.alpha;
    gl_Position = vec4(v.position.x * 2.0 - 1.0, 1.0 - v.position.y * 2.0, 0.0, 1.0);
}

// @function frost_deposit_f fragment
in float vSide;
in float vAlpha;
layout(location = 0) out vec4 outColor;
void main() {
    // Full on a stroke's spine, nothing at its edges; the faint fringe leaves the age alone.
    float cover = vAlpha * (1.0 - vSide * vSide);
    if (cover < 0.03) discard;
    outColor = vec4(cover, 0.0, 0.0, 1.0);
}

// @function frost_present_v vertex
out vec2 vUV;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
}

// @function frost_scene_f fragment
// The scene beyond the pane at full strength, one texel a drawable pixel (RGBA16F); the present
// scales it by the patch's brightness.
layout(std140, FRAGMENT_BUFFER(0)) uniform FrostPresentU {
    vec2 texel; float now; float tipGlowTau;
    vec2 uvScale; float warmBokeh; float brightness;
    vec4 tint;
    vec4 back1; vec4 back2; vec4 back3; vec4 back4; vec4 back5; vec4 back6;
    vec4 bokehColor; vec4 glowColor; vec4 smudgeTint;
    vec4 smudgeParams; // amp, bloom time, life, fade start
};
in vec2 vUV;
layout(location = 0) out vec4 outColor;

// The scene beyond the pane: a pale sky, a dark line of trees and a warm lamp, all out of focus.
vec3 backdrop(vec2 uv) {
    vec3 sky = mix(back2.rgb, back1.rgb, uv.y);
    // A gentle hill line: two smooth bumps, no trigonometry per pixel.
    float ridge = 0.66 - 0.07 * smoothstep(0.2, 0.55, uv.x) * (1.0 - smoothstep(0.6, 0.95, uv.x)) +
                  0.03 * smoothstep(0.0, 0.25, uv.x) * (1.0 - smoothstep(0.25, 0.5, uv.x));
    vec3 ground = mix(back3.rgb, back4.rgb, uv.x);
    vec3 c = mix(sky, ground, smoothstep(ridge - 0.05, ridge + 0.12, uv.y));
    vec2 lamp = (uv - vec2(0.78, 0.3)) * vec2(1.6, 1.0);
    float glow = 1.0 / (1.0 + dot(lamp, lamp) * 12.0);
    return mix(c, mix(back5.rgb, back6.rgb, uv.y), 0.5 * glow * glow);
}

// An arithmetic hash of a lattice cell (cheaper than the sine hash on a software rasteriser).
vec3 cellHash(vec2 cell) {
    vec3 p = fract(vec3(cell.xyx) * vec3(0.1031, 0.1030, 0.0973));
    p += dot(p, p.yzx + 33.33);
    return fract((p.xxy + p.yzz) * p.zyx);
}

// Soft discs of distant lights, one chance in two per cell of a 7 x 4 lattice.
float bokeh(vec2 uv) {
    vec2 cells = vec2(7.0, 4.0);
    vec2 cell = floor(uv * cells);
    vec3 r = cellHash(cell + 11.0);
    float pick = r.x;
    if (pick < 0.5) return 0.0;
    vec2 jitter = r.yz - 0.5;
    vec2 local = (fract(uv * cells) - 0.5 - 0.3 * jitter) * vec2(cells.y / cells.x * 1.7, 1.0);
    return (1.0 - smoothstep(0.06, 0.17, length(local))) * (0.2 + 0.6 * pick);
}

void main() {
    vec3 lights = bokehColor.rgb * bokeh(vUV) * (warmBokeh > 0.5 ? vec3(1.5, 1.1, 0.7) : vec3(1.0));
    outColor = vec4(backdrop(vUV) + lights, 1.0);
}

// @function frost_present_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform FrostPresentU {
    vec2 texel; float now; float tipGlowTau;
    vec2 uvScale; float warmBokeh; float brightness;
    vec4 tint;
    vec4 back1; vec4 back2; vec4 back3; vec4 back4; vec4 back5; vec4 back6;
    vec4 bokehColor; vec4 glowColor; vec4 smudgeTint;
    vec4 smudgeParams; // amp, bloom time, life, fade start
};
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D frost;
layout(FRAGMENT_TEXTURE(1)) uniform sampler2D scenery; // frost_scene_f's picture, read per pixel
in vec2 vUV;
layout(location = 0) out vec4 outColor;

void main() {
    vec2 uv = vUV;
    vec3 scene = texelFetch(scenery, ivec2(gl_FragCoord.xy), 0).rgb * (0.55 + 0.9 * brightness);
    vec2 g = (uv - 0.5) * uvScale + 0.5;
    // One sample of the grid a pixel: further taps of the large grid cost more than everything
    // else the pass does on a software rasteriser.
    vec2 f = texture(frost, g).rg;
    float ice = clamp(f.r, 0.0, 1.0);
    // Ice scatters the light: the crystals cool and bright, a milky edge where they thin out.
    vec3 crystal = mix(tint.rgb, vec3(1.0), 0.6);
    vec3 c = mix(scene, scene * 0.8 + crystal * 0.25, smoothstep(0.0, 0.35, ice) * 0.7);
    c = mix(c, crystal, ice * 0.9);
    c += glowColor.rgb * ice * exp(-f.g / max(tipGlowTau, 1e-3)) * 0.7;

    outColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}

// @function frost_smudge_v vertex
// One quad per smudge slot (instance), just covering the smudge and its rim; a slot that is not
// showing collapses to a point. Each fragment then works on one smudge only, instead of every
// pixel of the pane testing all eight.
// The present's record, where the present's and the smudges' fragments read it too.
layout(std140, FRAGMENT_BUFFER(0)) uniform FrostPresentU {
    vec2 texel; float now; float tipGlowTau;
    vec2 uvScale; float warmBokeh; float brightness;
    vec4 tint;
    vec4 back1; vec4 back2; vec4 back3; vec4 back4; vec4 back5; vec4 back6;
    vec4 bokehColor; vec4 glowColor; vec4 smudgeTint;
    vec4 smudgeParams; // amp, bloom time, life, fade start
};
layout(std140, VERTEX_BUFFER(1)) uniform FrostSmudges { vec4 smudges[8]; }; // uv, birth, radius
out vec2 vUV;
flat out vec4 vSmudge; // centre uv, radius now, strength
void main() {
    vec4 s = smudges[gl_InstanceID];
    float age = now - s.z;
    float bloom = smoothstep(0.0, max(smudgeParams.y, 1e-3), age);
    float fade = 1.0 - smoothstep(smudgeParams.w, smudgeParams.z, age);
    float k = (age < 0.0 || age > smudgeParams.z) ? 0.0 : smudgeParams.x * bloom * fade;
    float r = s.w * (0.6 + 0.4 * bloom);
    vSmudge = vec4(s.xy, r, k);
    float viewAspect = (texel.y / texel.x) * (uvScale.x / uvScale.y);
    // Two triangles: corners (0,0) (1,0) (0,1), (1,0) (1,1) (0,1).
    const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 0), vec2(1, 1), vec2(0, 1));
    vec2 extent = k > 0.0 ? vec2(1.5 * r / max(viewAspect, 1e-3), 1.5 * r) : vec2(0.0);
    vUV = s.xy + (corners[gl_VertexID] * 2.0 - 1.0) * extent;
    gl_Position = vec4(vUV.x * 2.0 - 1.0, 1.0 - vUV.y * 2.0, 0.0, 1.0);
}

// @function frost_smudge_f fragment
// A finger smudge clears the glass back to the scene and leaves a faint milky rim; it blooms in,
// then fades. Blended over the present: rgb + destination x (1 - alpha).
layout(std140, FRAGMENT_BUFFER(0)) uniform FrostPresentU {
    vec2 texel; float now; float tipGlowTau;
    vec2 uvScale; float warmBokeh; float brightness;
    vec4 tint;
    vec4 back1; vec4 back2; vec4 back3; vec4 back4; vec4 back5; vec4 back6;
    vec4 bokehColor; vec4 glowColor; vec4 smudgeTint;
    vec4 smudgeParams; // amp, bloom time, life, fade start
};
layout(FRAGMENT_TEXTURE(1)) uniform sampler2D scenery; // frost_scene_f's picture, read per pixel
in vec2 vUV;
flat in vec4 vSmudge;
layout(location = 0) out vec4 outColor;

void main() {
    vec2 uv = vUV;
    float viewAspect = (texel.y / texel.x) * (uvScale.x / uvScale.y);
    float r = vSmudge.z, k = vSmudge.w;
    float d = length((uv - vSmudge.xy) * vec2(viewAspect, 1.0));
    float inside = 1.0 - smoothstep(0.7 * r, r, d);
    float rim = 1.0 - smoothstep(0.0, 0.45 * r, abs(d - r));
    vec3 scene = texelFetch(scenery, ivec2(gl_FragCoord.xy), 0).rgb * (0.55 + 0.9 * brightness);
    float a = clamp(inside * k * 1.7, 0.0, 1.0);
    outColor = vec4(scene * a + smudgeTint.rgb * (0.05 * inside + 0.1 * rim * rim) * k, a);
}
