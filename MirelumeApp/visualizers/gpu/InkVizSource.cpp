// The ink fluid's GPU program, compiled by the renderer and by the shader preflight from the same
// text: twelve simulation kernels on the square grid, the two tracer kernels, the tracer ribbon
// that is added into the trail, and the present pass with its eight looks; beside them the pass
// that evaluates the weather once per character or halftone cell (the present function compiled
// with INK_MIRROR_WRITE is the blot looks' half-picture pass).
#include "visualizers/gpu/InkVizRenderer.h"

namespace MirelumeApp {

namespace {

// The uniform blocks are filled from C++ records copied as raw bytes, so the order and types of
// their fields must change on both sides together. The pressure step relies on signs that fit each
// other: ink_divergence stores the outflow negated, ink_jacobi adds it to the four neighbours and
// divides by 4, and ink_gradsub subtracts the slope. With velocity differences of 1 on both axes
// the stored value is -1, and from zero pressure the first iteration gives -0.25, a low that draws
// the flow back in. Changing one sign alone would make the flow spread instead.
constexpr std::string_view kInkSource = R"(
// Everything before the first function is shared by all of them.
#define INK_FLUID_PARAMS(b) layout(std140, KERNEL_BUFFER(b)) uniform FluidParams { \
    vec2 texel; float dt; float velDiss; float dyeDiss; float vorticity; float replenish; uint gridN; \
    float inkDiss; float inkReplenishScale; float currentStrength; float currentTurb; float currentDrive; \
    float bandRelaxK; float bandWarpGain; float bandWarpKeep; vec4 medDeep; vec4 medBright; vec4 medAccent; }

#define INK_STREAK_PARAMS(slot) layout(std140, slot) uniform StreakParams { \
    float dt; float decay; float depositK; float speedNorm; float speedFloor; float pointSize; float gridSize; \
    uint frameIndex; float disturbNorm; float trailN; float width; float respawnP; \
    vec4 rampLo; vec4 rampMid; vec4 rampHi; }

#define INK_PRESENT_PARAMS(slot) layout(std140, slot) uniform PresentParams { \
    float exposure; float bloom; float bloomRadius; float marbleThreshold; float marbleAA; \
    float fieldDyeMix; float glowScale; float glowCap; \
    float marbleCoreLo; float marbleCoreHi; float marbleVeinGain; float marbleSheen; \
    vec2 fieldScale; float streakTrailK; float bandCount; \
    float rorschachThreshold; float weatherRate; float inkZeroMean; float weatherMix; \
    float weatherScale; float fieldMean; float fieldInvStd; float asciiCell; \
    vec4 veinFloor; vec4 veinCeil; vec4 medBright; }

// The character and halftone looks read the weather once per cell: a grid of cells whose index
// starts at cellOrigin.
#define INK_CELL_GRID(slot) layout(std140, slot) uniform InkCells { ivec2 cellOrigin; ivec2 cellCount; }

struct CurTracer { vec2 pos; vec2 pvel; float seed; float intensity; vec2 prevPos; };

// A grid kernel's cell, returning at once outside the grid; uv is the cell centre.
#define INK_CELL \
    ivec2 cell = ivec2(gl_GlobalInvocationID.xy); \
    int n = int(gridN); \
    if (cell.x >= n || cell.y >= n) return; \
    vec2 uv = (vec2(cell) + 0.5) * texel; \
    ivec2 edge = ivec2(n - 1)

// Neighbour reads clamp to the grid: the walls mirror nothing and leak nothing. Cells are read
// as images: the same stored values as a texel fetch, and a software rasteriser loads an image
// texel in a fraction of a sampler's time.
#define INK_AT(img, offset) imageLoad(img, clamp(cell + (offset), ivec2(0), edge))

float ink_vhash(vec2 p) {
    return fract(sin(127.1 * p.x + 311.7 * p.y) * 43758.5453);
}

float ink_vnoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = p - i;
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = ink_vhash(i), b = ink_vhash(i + vec2(1.0, 0.0));
    float c = ink_vhash(i + vec2(0.0, 1.0)), d = ink_vhash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

float ink_fbm(vec2 p) {
    float sum = 0.0, amplitude = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * ink_vnoise(p);
        amplitude *= 0.5;
        p *= 2.0;
    }
    return sum;
}

// Each octave turned by about 31.7 degrees, so no two octaves share lattice axes.
float ink_fbm_rot(vec2 p) {
    float sum = 0.0, amplitude = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        sum += amplitude * ink_vnoise(p);
        amplitude *= 0.5;
        vec2 q = 2.0 * p;
        p = vec2(0.8508 * q.x - 0.5255 * q.y, 0.5255 * q.x + 0.8508 * q.y);
    }
    return sum;
}

float cur_hash01(uint a, uint b) {
    uint h = (a * 0x9E3779B9u) ^ (b * 0x85EBCA6Bu);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return float(h >> 8) / 16777216.0;
}

// The medium's own current in cells per second: a slow swirl about the centre and a noisy drift.
vec2 ink_current(vec2 uv, float strength, float turb) {
    vec2 c = uv - 0.5;
    vec2 ruv = vec2(0.7648 * uv.x - 0.6442 * uv.y, 0.6442 * uv.x + 0.7648 * uv.y);
    float na = ink_fbm_rot(2.3 * uv + 3.0);
    float nb = ink_fbm_rot(5.1 * ruv + 17.0);
    float angle = (1.6 * na + nb) * 6.2831;
    float magnitude = 0.55 + 0.9 * ink_fbm_rot(3.7 * ruv + 31.0);
    return (2.2 * vec2(-c.y, c.x) + turb * magnitude * vec2(cos(angle), sin(angle))) * strength;
}

// The drifting weather at p given the band field b there; tt is the weather clock. The cells drift
// and deform at once; ink only modulates the standing field.
float ink_weather(vec2 p, vec4 b, float tt, float scale, float zeroMean, float share, float inkGain) {
    vec2 q = p * 2.1 * scale + vec2(0.015 * tt, -0.0084 * tt);
    vec2 slow = vec2(0.0042 * tt, 0.0032 * tt);
    vec2 warp = vec2(ink_fbm_rot(0.52 * q + slow + 11.3), ink_fbm_rot(0.52 * q - slow + 41.7)) - 0.5;
    float inkTerm = mix(b.y, b.x - b.y, zeroMean);
    return ink_fbm_rot(q + 0.85 * warp - b.zw) * share + inkTerm * inkGain;
}

// The centre of character cell k (cell size `size`) and of halftone cell k of the lattice turned by
// 30 degrees (pitch `pitch`), in cropped field UV.
vec2 ink_character_centre(vec2 k, float size) {
    return (k + 0.5) * size;
}
vec2 ink_halftone_centre(vec2 k, float pitch) {
    const float c = 0.8660254, s = 0.5;
    vec2 rc = (k + 0.5) * pitch;
    return vec2(c * rc.x + s * rc.y, -s * rc.x + c * rc.y);
}

vec3 cur_ramp(float t, vec3 lo, vec3 mid, vec3 hi) {
    return t < 0.5 ? mix(lo, mid, 2.0 * t) : mix(mid, hi, 2.0 * (t - 0.5));
}

// @function ink_seed compute
layout(local_size_x = 16, local_size_y = 16) in;
INK_FLUID_PARAMS(0);
layout(KERNEL_TEXTURE(0), rgba16f) writeonly uniform image2D dst;
void main() {
    INK_CELL;
    float nn = ink_fbm(3.0 * uv);
    float m = ink_fbm(1.3 * uv + 11.0);
    vec3 colour = mix(mix(medDeep.rgb, medBright.rgb, nn), medAccent.rgb, 0.55 * m);
    imageStore(dst, cell, vec4(colour, 0.0));
}

// @function ink_seed_vel compute
layout(local_size_x = 16, local_size_y = 16) in;
INK_FLUID_PARAMS(0);
layout(KERNEL_TEXTURE(0), rg16f) writeonly uniform image2D dst;
void main() {
    INK_CELL;
    imageStore(dst, cell, vec4(ink_current(uv, currentStrength, currentTurb), 0.0, 0.0));
}

// @function ink_viscosity compute
layout(local_size_x = 16, local_size_y = 16) in;
INK_FLUID_PARAMS(0);
layout(KERNEL_TEXTURE(0), rg16f) readonly uniform image2D vel;
layout(KERNEL_TEXTURE(1), rg16f) writeonly uniform image2D dst;
void main() {
    INK_CELL;
    vec2 v = imageLoad(vel, cell).xy;
    vec2 around = (INK_AT(vel, ivec2(1, 0)).xy + INK_AT(vel, ivec2(-1, 0)).xy + INK_AT(vel, ivec2(0, 1)).xy +
                   INK_AT(vel, ivec2(0, -1)).xy) * 0.25;
    imageStore(dst, cell, vec4(mix(v, around, 0.45), 0.0, 0.0));
}

// @function ink_advect_vel compute
layout(local_size_x = 16, local_size_y = 16) in;
INK_FLUID_PARAMS(0);
layout(KERNEL_TEXTURE(0)) uniform sampler2D src;
layout(KERNEL_TEXTURE(1), rg16f) writeonly uniform image2D dst;
void main() {
    INK_CELL;
    vec2 v = texture(src, uv).xy;
    vec2 r = texture(src, uv - dt * v * texel).xy * velDiss;
    // A software rasteriser evaluates a branch's body for every cell whichever way it goes, so a
    // palette without a drive compiles this kernel without it (INK_NO_DRIVE).
#ifndef INK_NO_DRIVE
    if (currentDrive > 0.0) r = mix(r, ink_current(uv, currentStrength, currentTurb), currentDrive);
#endif
    imageStore(dst, cell, vec4(r, 0.0, 0.0));
}

// @function ink_band_relax compute
layout(local_size_x = 16, local_size_y = 16) in;
INK_FLUID_PARAMS(0);
layout(KERNEL_TEXTURE(0)) uniform sampler2D dye;
layout(KERNEL_TEXTURE(1), rgba16f) readonly uniform image2D src;
layout(KERNEL_TEXTURE(2), rgba16f) writeonly uniform image2D dst;
layout(KERNEL_TEXTURE(3)) uniform sampler2D vel;
void main() {
    INK_CELL;
    float target = texture(dye, uv).a;
    float k = bandRelaxK;
    if (k >= 1.0) {
        imageStore(dst, cell, vec4(target, target, 0.0, 0.0));
        return;
    }
    // Two cascaded one-pole low passes, so ink arrives smoothly; the warp follows the flow.
    vec4 s = imageLoad(src, cell);
    s.x += k * (target - s.x);
    s.y += k * (s.x - s.y);
    s.zw = s.zw * bandWarpKeep + texture(vel, uv).xy * bandWarpGain;
    imageStore(dst, cell, s);
}

// @function ink_advect_dye compute
layout(local_size_x = 16, local_size_y = 16) in;
INK_FLUID_PARAMS(0);
layout(KERNEL_TEXTURE(0)) uniform sampler2D dye;
layout(KERNEL_TEXTURE(1)) uniform sampler2D vel;
layout(KERNEL_TEXTURE(2)) uniform sampler2D seed;
layout(KERNEL_TEXTURE(3), rgba16f) writeonly uniform image2D dst;
void main() {
    INK_CELL;
    vec4 a = texture(dye, uv - dt * texture(vel, uv).xy * texel) * dyeDiss;
    vec3 rgb = mix(a.rgb, texture(seed, uv).rgb, replenish);
    float amount = a.a * inkDiss * (1.0 - replenish * inkReplenishScale);
    imageStore(dst, cell, vec4(rgb, amount));
}

// @function ink_splat compute
layout(local_size_x = 16, local_size_y = 16) in;
struct InkSplat { vec2 pos; vec2 vel; vec4 color; float radius; float inkWeight; float pad1; float pad2; };
layout(std140, KERNEL_BUFFER(0)) uniform InkSplats { InkSplat splats[512]; };
layout(std140, KERNEL_BUFFER(1)) uniform InkSplatCount { uint splatCount; };
INK_FLUID_PARAMS(2);
layout(KERNEL_TEXTURE(0), rgba16f) readonly uniform image2D dyeSrc;
layout(KERNEL_TEXTURE(1), rg16f) readonly uniform image2D velSrc;
layout(KERNEL_TEXTURE(2), rgba16f) writeonly uniform image2D dyeDst;
layout(KERNEL_TEXTURE(3), rg16f) writeonly uniform image2D velDst;
// Beyond 30 radius squared a splat's share is below 2e-11, far under one half-float step, so each
// 16 x 16 tile first keeps only the splats that reach it (in order) and its cells sum those.
const float kReach = 30.0;
shared uint tileSplats[512];
shared uint reaches[512];
shared uint tileCount;
void main() {
    uint count = min(splatCount, 512u);
    vec2 lo = vec2(gl_WorkGroupID.xy * 16u) * texel;
    vec2 hi = lo + 16.0 * texel;
    for (uint i = gl_LocalInvocationIndex; i < count; i += 256u) {
        vec2 nearest = clamp(splats[i].pos, lo, hi);
        vec2 d = nearest - splats[i].pos;
        float r = splats[i].radius;
        reaches[i] = dot(d, d) <= kReach * r * r ? 1u : 0u;
    }
    memoryBarrierShared();
    barrier();
    if (gl_LocalInvocationIndex == 0u) {
        uint kept = 0u;
        for (uint i = 0u; i < count; ++i) {
            if (reaches[i] != 0u) tileSplats[kept++] = i;
        }
        tileCount = kept;
    }
    memoryBarrierShared();
    barrier();
    INK_CELL;
    vec4 d = imageLoad(dyeSrc, cell);
    vec2 v = imageLoad(velSrc, cell).xy;
    for (uint k = 0u; k < tileCount; ++k) {
        InkSplat s = splats[tileSplats[k]];
        vec2 off = uv - s.pos;
        float q = dot(off, off);
        float r2 = s.radius * s.radius;
        if (q > kReach * r2) continue;
        float f = exp(-q / r2);
        d.rgb += s.color.rgb * s.color.a * f;
        d.a += s.color.a * s.inkWeight * f;
        v += s.vel * f;
    }
    imageStore(dyeDst, cell, d);
    imageStore(velDst, cell, vec4(v, 0.0, 0.0));
}

// @function ink_curl compute
layout(local_size_x = 16, local_size_y = 16) in;
INK_FLUID_PARAMS(0);
layout(KERNEL_TEXTURE(0), rg16f) readonly uniform image2D vel;
layout(KERNEL_TEXTURE(1), r16f) writeonly uniform image2D curl;
void main() {
    INK_CELL;
    float c = 0.5 * ((INK_AT(vel, ivec2(1, 0)).y - INK_AT(vel, ivec2(-1, 0)).y) -
                     (INK_AT(vel, ivec2(0, 1)).x - INK_AT(vel, ivec2(0, -1)).x));
    imageStore(curl, cell, vec4(c, 0.0, 0.0, 0.0));
}

// @function ink_vorticity compute
layout(local_size_x = 16, local_size_y = 16) in;
INK_FLUID_PARAMS(0);
layout(KERNEL_TEXTURE(0), rg16f) readonly uniform image2D vel;
layout(KERNEL_TEXTURE(1), r16f) readonly uniform image2D curl;
layout(KERNEL_TEXTURE(2), rg16f) writeonly uniform image2D dst;
void main() {
    INK_CELL;
    vec2 g = 0.5 * vec2(abs(INK_AT(curl, ivec2(1, 0)).x) - abs(INK_AT(curl, ivec2(-1, 0)).x),
                        abs(INK_AT(curl, ivec2(0, 1)).x) - abs(INK_AT(curl, ivec2(0, -1)).x));
    vec2 nrm = g / (length(g) + 1e-5);
    float c = imageLoad(curl, cell).x;
    vec2 v = imageLoad(vel, cell).xy + vorticity * vec2(nrm.y * c, -nrm.x * c) * dt;
    imageStore(dst, cell, vec4(v, 0.0, 0.0));
}

// @function ink_divergence compute
layout(local_size_x = 16, local_size_y = 16) in;
INK_FLUID_PARAMS(0);
layout(KERNEL_TEXTURE(0), rg16f) readonly uniform image2D vel;
layout(KERNEL_TEXTURE(1), r16f) writeonly uniform image2D dvg;
void main() {
    INK_CELL;
    float dv = -0.5 * ((INK_AT(vel, ivec2(1, 0)).x - INK_AT(vel, ivec2(-1, 0)).x) +
                       (INK_AT(vel, ivec2(0, 1)).y - INK_AT(vel, ivec2(0, -1)).y));
    imageStore(dvg, cell, vec4(dv, 0.0, 0.0, 0.0));
}

// @function ink_jacobi compute
layout(local_size_x = 16, local_size_y = 16) in;
INK_FLUID_PARAMS(0);
layout(KERNEL_TEXTURE(0), r16f) readonly uniform image2D prs;
layout(KERNEL_TEXTURE(1), r16f) readonly uniform image2D dvg;
layout(KERNEL_TEXTURE(2), r16f) writeonly uniform image2D dst;
void main() {
    INK_CELL;
    float p = (imageLoad(dvg, cell).x + INK_AT(prs, ivec2(-1, 0)).x + INK_AT(prs, ivec2(1, 0)).x +
               INK_AT(prs, ivec2(0, -1)).x + INK_AT(prs, ivec2(0, 1)).x) * 0.25;
    imageStore(dst, cell, vec4(p, 0.0, 0.0, 0.0));
}

// @function ink_gradsub compute
layout(local_size_x = 16, local_size_y = 16) in;
INK_FLUID_PARAMS(0);
layout(KERNEL_TEXTURE(0), rg16f) readonly uniform image2D vel;
layout(KERNEL_TEXTURE(1), r16f) readonly uniform image2D prs;
layout(KERNEL_TEXTURE(2), rg16f) writeonly uniform image2D dst;
void main() {
    INK_CELL;
    vec2 grad = 0.5 * vec2(INK_AT(prs, ivec2(1, 0)).x - INK_AT(prs, ivec2(-1, 0)).x,
                           INK_AT(prs, ivec2(0, 1)).x - INK_AT(prs, ivec2(0, -1)).x);
    imageStore(dst, cell, vec4(imageLoad(vel, cell).xy - grad, 0.0, 0.0));
}

// @function cur_decay compute
layout(local_size_x = 16, local_size_y = 16) in;
INK_STREAK_PARAMS(KERNEL_BUFFER(0));
layout(KERNEL_TEXTURE(0), rgba16f) readonly uniform image2D src;
layout(KERNEL_TEXTURE(1), rgba16f) writeonly uniform image2D dst;
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(dst);
    if (p.x >= size.x || p.y >= size.y) return;
    // A decay of 0 clears: the old trail may hold anything, even non-finite texels.
    imageStore(dst, p, decay == 0.0 ? vec4(0.0) : imageLoad(src, p) * decay);
}

// @function cur_advance compute
layout(local_size_x = 64) in;
layout(std430, KERNEL_BUFFER(0)) buffer Tracers { CurTracer tracers[]; };
INK_STREAK_PARAMS(KERNEL_BUFFER(1));
layout(KERNEL_TEXTURE(0)) uniform sampler2D vel;
void respawn(inout CurTracer t, float hx, float hy, float lo, float hi) {
    t.pos = vec2(lo + hx * (hi - lo), lo + hy * (hi - lo));
    t.pvel = vec2(0.0);
    t.intensity = 0.0;
    t.prevPos = t.pos;
}
void main() {
    uint id = gl_GlobalInvocationID.x;
    if (id >= uint(tracers.length())) return;
    CurTracer t = tracers[id];
    float lo = 1.5 / gridSize, hi = 1.0 - lo;
    vec2 vNow = texture(vel, t.pos).xy;
    t.intensity = disturbNorm > 0.0 ? min(1.0, length(vNow - t.pvel) / (disturbNorm * 30.0 * dt))
                                    : min(1.0, length(vNow) / speedNorm);
    t.pvel = vNow;
    t.prevPos = t.pos;
    for (int half_ = 0; half_ < 2; ++half_) {
        t.pos += texture(vel, t.pos).xy * 0.5 * dt / gridSize;
        if (any(lessThan(t.pos, vec2(lo))) || any(greaterThan(t.pos, vec2(hi)))) {
            respawn(t, cur_hash01(id, frameIndex), cur_hash01(id ^ 0x5BF03635u, frameIndex + 0x9E3779B9u), lo, hi);
            break;
        }
    }
    if (cur_hash01(id + 0x2545F491u, frameIndex ^ 0x27D4EB2Fu) < respawnP)
        respawn(t, cur_hash01(id ^ 0x165667B1u, frameIndex + 0x85EBCA6Bu),
                cur_hash01(id + 0xC2B2AE35u, frameIndex ^ 0x7FEB352Du), lo, hi);
    tracers[id] = t;
}

// @function cur_deposit_vtx vertex
layout(std430, VERTEX_BUFFER(0)) readonly buffer Tracers { CurTracer tracers[]; };
INK_STREAK_PARAMS(VERTEX_BUFFER(1));
out vec3 vColour;
void main() {
    CurTracer t = tracers[gl_VertexID / 6];
    int corner = gl_VertexID % 6;
    // Still water draws nothing: the whole ribbon goes off screen.
    if (t.intensity < speedFloor) {
        gl_Position = vec4(-2.0, -2.0, 0.0, 1.0);
        vColour = vec3(0.0);
        return;
    }
    float wUV = width / trailN;
    vec2 seg = t.pos - t.prevPos;
    float len = length(seg);
    vec2 dir = len > 1e-6 ? seg / len : vec2(1.0, 0.0);
    float span = max(len, wUV * (disturbNorm > 0.0 ? 1.0 : 0.25));
    vec2 mid = 0.5 * (t.pos + t.prevPos);
    vec2 a = mid - dir * (0.5 * span), b = mid + dir * (0.5 * span);
    vec2 nrm = vec2(-dir.y, dir.x) * (0.5 * wUV);
    vec2 p = corner == 0 ? a - nrm : corner == 1 ? b - nrm : corner == 2 ? b + nrm
           : corner == 3 ? a - nrm : corner == 4 ? b + nrm : a + nrm;
    gl_Position = vec4(2.0 * p.x - 1.0, 1.0 - 2.0 * p.y, 0.0, 1.0);
    vColour = cur_ramp(t.intensity, rampLo.rgb, rampMid.rgb, rampHi.rgb) *
              (0.8 + 0.4 * ink_vhash(vec2(t.seed, 4.7))) * (t.intensity - speedFloor) * 1.2 * depositK * 0.5;
}

// @function cur_deposit_frag fragment
in vec3 vColour;
layout(location = 0) out vec4 outColor;
void main() {
    outColor = vec4(vColour, 0.0);
}

// @function ink_cell_weather compute
// The weather at the centre of every character or halftone cell (the look's palette decides
// which), once per frame, for the present pass to read.
layout(local_size_x = 8, local_size_y = 8) in;
INK_PRESENT_PARAMS(KERNEL_BUFFER(0));
INK_CELL_GRID(KERNEL_BUFFER(1));
layout(KERNEL_TEXTURE(0)) uniform sampler2D bandF;
layout(KERNEL_TEXTURE(1), r32f) writeonly uniform image2D dst;
void main() {
    ivec2 id = ivec2(gl_GlobalInvocationID.xy);
    if (id.x >= cellCount.x || id.y >= cellCount.y) return;
    vec2 k = vec2(id + cellOrigin);
    vec2 ctr = asciiCell > 0.0 ? ink_character_centre(k, asciiCell) : ink_halftone_centre(k, medBright.w);
    float w = ink_weather(ctr, texture(bandF, ctr), veinFloor.w * weatherRate, weatherScale, inkZeroMean,
                          weatherMix, veinCeil.w);
    imageStore(dst, id, vec4(w, 0.0, 0.0, 0.0));
}

// @function ink_present_vtx vertex
out vec2 vUV;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUV = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}

// @function ink_present_frag fragment
// The looks are tried in order on the record's fields. Software rasterisers run every branch of a
// pixel's shader, so the renderer compiles this function with INK_LOOK set to its palette's look,
// which leaves only that branch; without it (the preflight) all eight are compiled.
INK_PRESENT_PARAMS(FRAGMENT_BUFFER(0));
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D dye;
layout(FRAGMENT_TEXTURE(1)) uniform sampler2D seed;
layout(FRAGMENT_TEXTURE(2)) uniform sampler2D trail;
layout(FRAGMENT_TEXTURE(3)) uniform sampler2D bandF;
layout(FRAGMENT_TEXTURE(4)) uniform sampler2D ramp_tex;
in vec2 vUV;
layout(location = 0) out vec4 outColor;

// veinFloor.w carries the weather clock, veinCeil.w the ink's weight in the weather.
float weatherWith(vec2 p, vec4 b) {
    return ink_weather(p, b, veinFloor.w * weatherRate, weatherScale, inkZeroMean, weatherMix, veinCeil.w);
}
float weather(vec2 p) {
    return weatherWith(p, texture(bandF, p));
}
// With INK_CELLS the weather of each character or halftone cell was evaluated by ink_cell_weather
// at the same centre, so the pixels of a cell read it instead of evaluating it again.
#ifdef INK_CELLS
INK_CELL_GRID(FRAGMENT_BUFFER(1));
layout(FRAGMENT_TEXTURE(5)) uniform sampler2D cellWeather;
float cellWeatherAt(vec2 k, vec2 ctr) {
    return texelFetch(cellWeather, clamp(ivec2(k) - cellOrigin, ivec2(0), cellCount - 1), 0).r;
}
#else
float cellWeatherAt(vec2 k, vec2 ctr) {
    return weather(ctr);
}
#endif
// The two blot looks fold the field about the vertical centre line, so the picture's right half
// mirrors its left: with INK_MIRROR_WRITE this function writes the look's scalar field for the
// left half only (into a single-channel target), and with INK_MIRROR_READ the present reads it
// back for both halves, at the pixel itself or at its mirror image, and shades it.
#ifdef INK_MIRROR_READ
layout(FRAGMENT_TEXTURE(5)) uniform sampler2D halfField;
float mirroredField() {
    ivec2 size = textureSize(halfField, 0);
    ivec2 p = ivec2(gl_FragCoord.xy);
    // Past an odd edge a quad's helper pixel, there only for the derivatives, reads the pixel
    // before the edge, so the edge pixel sees the field's own slope.
    p = min(p, 2 * (size - 1) - p);
    p.x = min(p.x, size.x - 1 - p.x);
    return texelFetch(halfField, max(p, ivec2(0)), 0).r;
}
#endif
vec3 inkColour(float amount) {
    return mix(veinCeil.rgb, veinFloor.rgb, amount);
}
vec3 bloomTaps(vec2 uv) {
    float o = bloomRadius;
    vec3 sum = texture(dye, uv + vec2(o, 0.0)).rgb + texture(dye, uv - vec2(o, 0.0)).rgb +
               texture(dye, uv + vec2(0.0, o)).rgb + texture(dye, uv - vec2(0.0, o)).rgb +
               texture(dye, uv + vec2(o, o)).rgb + texture(dye, uv - vec2(o, o)).rgb +
               texture(dye, uv + vec2(o, -o)).rgb + texture(dye, uv + vec2(-o, o)).rgb;
    return sum * 0.125;
}
void main() {
    vec2 uv = (vUV - 0.5) * fieldScale + 0.5;
#if !defined(INK_LOOK) || INK_LOOK == 1
    if (streakTrailK > 0.0) {
        vec3 hdr = texture(seed, uv).rgb * exposure + texture(trail, uv).rgb * streakTrailK;
        outColor = vec4(1.0 - exp(-hdr), 1.0);
        return;
    }
#endif
#if !defined(INK_LOOK) || INK_LOOK == 2
    if (rorschachThreshold < 0.0) {
#ifdef INK_MIRROR_READ
        float v = mirroredField();
#else
        vec2 m = vec2(0.5 - abs(uv.x - 0.5), uv.y);
        vec4 b = texture(bandF, m);
        float local = b.y;
        for (int i = 0; i < 8; ++i) {
            float a = 0.7854 * float(i);
            local += texture(bandF, m + 0.055 * vec2(cos(a), sin(a))).y;
        }
        local /= 9.0;
        float v = 4.0 * (b.y - local) + 0.5 + weatherWith(m, b);
#endif
#ifdef INK_MIRROR_WRITE
        outColor = vec4(v, 0.0, 0.0, 1.0);
        return;
#endif
        float amount = clamp((v + rorschachThreshold) / (1.2 * max(fwidth(v), 1e-5)) + 0.5, 0.0, 1.0);
        outColor = vec4(inkColour(amount), 1.0);
        return;
    }
#endif
#if !defined(INK_LOOK) || INK_LOOK == 3
    if (rorschachThreshold > 0.0) {
#ifdef INK_MIRROR_READ
        float d = mirroredField();
#else
        vec2 m = vec2(0.5 - abs(uv.x - 0.5), uv.y);
        vec2 e = (vec2(0.5 - abs(vUV.x - 0.5), vUV.y) - 0.5) * vec2(1.0, 0.78);
        float env = 1.0 - smoothstep(0.24, 0.46, 1.15 * length(e));
        float z = (weather(m) - fieldMean) * fieldInvStd;
        float d = z - (-0.6 + 3.6 * (1.0 - env));
#endif
#ifdef INK_MIRROR_WRITE
        outColor = vec4(d, 0.0, 0.0, 1.0);
        return;
#endif
        float amount = clamp(d / (1.2 * max(fwidth(d), 1e-5)) + 0.5, 0.0, 1.0);
        outColor = vec4(inkColour(amount), 1.0);
        return;
    }
#endif
#if !defined(INK_LOOK) || INK_LOOK == 4
    if (asciiCell > 0.0) {
        vec2 k = floor(uv / asciiCell);
        vec2 ctr = ink_character_centre(k, asciiCell);
        float z = (cellWeatherAt(k, ctr) - fieldMean) * fieldInvStd;
        float r = clamp(0.26 * z + 0.5, 0.0, 0.999);
        float g = floor(10.0 * r);
        vec2 local = clamp((uv - ctr) / asciiCell + 0.5, 0.0, 1.0);
        // The field's v grows up the screen while the atlas rows run down: flipped, so the
        // characters stand upright.
        local.y = 1.0 - local.y;
        vec2 glyph = vec2(mod(g, 5.0), floor(g / 5.0));
        float coverage = texture(ramp_tex, (glyph + local) / vec2(5.0, 2.0)).r;
        outColor = vec4(inkColour(coverage), 1.0);
        return;
    }
#endif
#if !defined(INK_LOOK) || INK_LOOK == 5
    if (medBright.w > 0.0) {
        float pitch = medBright.w;
        const float c = 0.8660254, s = 0.5;
        vec2 r = vec2(c * uv.x - s * uv.y, s * uv.x + c * uv.y);
        vec2 k = floor(r / pitch);
        vec2 ctr = ink_halftone_centre(k, pitch);
        float value = clamp((cellWeatherAt(k, ctr) - 0.5) * 1.6 + 0.5, 0.0, 1.0);
        float radius = 0.62 * value * pitch;
        float amount = 1.0 - clamp((distance(uv, ctr) - radius) / max(length(fwidth(uv)), 1e-6), 0.0, 1.0);
        outColor = vec4(inkColour(amount), 1.0);
        return;
    }
#endif
#if !defined(INK_LOOK) || INK_LOOK == 6
    if (bandCount > 0.0) {
        float sv = weather(uv) * bandCount;
        float f = fract(sv);
        float a = clamp(min(f, 1.0 - f) / max(fwidth(sv), 1e-5), 0.0, 1.0);
        float amount = f < 0.5 ? 0.5 + 0.5 * a : 0.5 - 0.5 * a;
        outColor = vec4(inkColour(amount), 1.0);
        return;
    }
#endif
#if !defined(INK_LOOK) || INK_LOOK >= 7
    vec4 d = texture(dye, uv);
#endif
#if !defined(INK_LOOK) || INK_LOOK == 7
    if (marbleThreshold > 0.0) {
        float amount = d.a;
        float glow = min(glowCap, amount * glowScale);
        vec3 field = 1.0 - exp(-(texture(seed, uv).rgb + medBright.rgb * glow) * exposure);
        field = mix(field, 1.0 - exp(-d.rgb * exposure), fieldDyeMix);
        vec3 veinColour = clamp(d.rgb / max(0.15, amount), veinFloor.rgb, veinCeil.rgb) * marbleVeinGain;
        float core = mix(marbleCoreLo, marbleCoreHi, smoothstep(marbleThreshold, 3.0 * marbleThreshold, amount));
        vec3 vein = 1.0 - exp(-veinColour * core * exposure);
        vec3 colour = mix(field, vein, smoothstep(marbleThreshold - marbleAA, marbleThreshold + marbleAA, amount));
        // Compiled out for a palette without sheen (INK_NO_SHEEN): its eight taps would be read
        // in every pixel even where the branch is not taken.
#ifndef INK_NO_SHEEN
        if (marbleSheen > 0.0) colour = min(vec3(1.0), colour + bloomTaps(uv) * marbleSheen);
#endif
        outColor = vec4(colour, 1.0);
        return;
    }
#endif
#if !defined(INK_LOOK) || INK_LOOK == 8
    vec3 hdr = d.rgb * exposure + (bloom != 0.0 ? bloomTaps(uv) * bloom : vec3(0.0));
    outColor = vec4(1.0 - exp(-hdr), 1.0);
#endif
}
)";

// The splat array as a storage block, for drivers whose uniform blocks cannot hold 512 records.
constexpr std::string_view kUniformSplats = "layout(std140, KERNEL_BUFFER(0)) uniform InkSplats";
// Block name and binding index stay the same, so the kernel body and the renderer's buffer binding
// serve both forms. The bytes fit both too: pos, vel, color and four floats lie at 0, 8, 16, 32,
// 36, 40 and 44, which makes 48 bytes, and as that is a multiple of 16 std140 and std430 use the
// same array stride. A new field must keep the record a multiple of 16 with its members aligned
// alike, or the two forms would drift apart. Like kUniformSplats, the string stops at the block
// name, because the array body that follows is left in place.
constexpr std::string_view kStorageSplats = "layout(std430, KERNEL_BUFFER(0)) readonly buffer InkSplats";

} // namespace

// A view of the constant text, valid for the life of the program, with the splats in their uniform
// block. Compiled with no constants set, its present function holds all the looks and takes the
// first whose field is switched on: streaks, then a negative or positive rorschachThreshold,
// characters, halftone, bands and marble, with the plain dye look left for a record that selects
// none. The order matters there: a record with both streakTrailK and bandCount above 0 draws
// streaks.
std::string_view InkVizRenderer::shaderSource() { return kInkSource; }

// Changes one declaration in a copy of the text and leaves the rest alone, so both forms run the
// same kernels. Only the splat array is large enough to need this. The biggest of the fixed
// parameter blocks, the present one, has 24 floats and three vec4, which is 144 bytes. A further
// large array added to the shader would need a swap of its own here.
std::string InkVizRenderer::shaderSourceFor(std::size_t maxUniformBlockBytes) {
    // Copied because the source is constant and the edit is made in place. The caller owns the
    // result, and the shared text stays as shaderSource returns it.
    std::string text(kInkSource);
    // The full buffer size counts, not the number of splats in a frame, because the block is
    // declared with all 512 records. At 48 bytes each these take 24576 bytes, so a limit of 16384
    // leads to the storage block and one of 65536 keeps the uniform block. A limit exactly equal
    // to the buffer size still fits, hence the strict comparison. If the record or the count in
    // the shader grows, splatBufferBytes has to grow with it, since both this choice and the size
    // of the upload buffers rest on it.
    if (maxUniformBlockBytes < InkPlanner::splatBufferBytes) {
        // A plain search for the first match, so kUniformSplats must repeat the kernel's
        // declaration character for character, spaces included. The count block just below it
        // cannot be taken by mistake, because it has binding index 1 and another name.
        const auto at = text.find(kUniformSplats);
        // Only the matched head is exchanged; the braces and the array after it belong to both
        // forms. With no match the text goes out in its uniform form and nothing reports it, so an
        // edit to that declaration in the kernel must be made in kUniformSplats and kStorageSplats
        // as well.
        if (at != std::string::npos) text.replace(at, kUniformSplats.size(), kStorageSplats);
    }
    // Neither form of the declaration holds a line break, so line numbers in a compiler message
    // point to the same place in both texts.
    return text;
}

} // namespace MirelumeApp
