// The Newton basins (skin newtonBasins): Newton's method for the polynomial of five moving roots.
// The field colours each basin as a pale wash of its root's colour, brightened by the root's
// energy, inks the band of slow convergence towards the basin borders (wobbling over time) and
// lightens the expanding shock rings; its alpha keeps the smooth convergence count (-1 where the
// point does not converge), the same value as the CPU probe's. The flow pass carries the picture
// along the basins from frame to frame (ping-pong), and the present lays that ink over the field
// with a soft blur and a paper grain, fading to bare paper round an oval. Colours here are display values, not linear.
// Plane points: x = 2 scale (u - 0.5), y = -2 scale (v - 0.5) (v grows downwards, y upwards).

// @function newton_fs_v vertex
out vec2 vUV;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
}

// @function newton_field_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform NewtonFieldU {
    vec4 roots[5];   // x, y, display energy
    vec4 colours[5]; // rgb
    vec4 shocks[8];  // x, y, age, amplitude
    float time; float scale; float maxIter; float borderLo;
    float borderSpan; float borderChurnAmp; float reserved0; float reserved1;
};
in vec2 vUV;
layout(location = 0) out vec4 outColor;
const vec3 PAPER = vec3(0.93, 0.915, 0.88);
const vec3 INK = vec3(0.10, 0.11, 0.16);
// 1 / u, finite where u vanishes (as the CPU probe computes it).
vec2 reciprocal(vec2 u) {
    float norm = u.x * u.x + u.y * u.y + 1e-12;
    return vec2(u.x / norm, -u.y / norm);
}
// A shock ring: a thin bright circle growing from where it was thrown, fading as it ages.
vec3 addRing(vec3 colour, vec2 at, vec4 s) {
    if (s.z < 0.0 || s.w <= 0.0) return colour;
    float d = length(at - s.xy) - 0.6 * s.z;
    float ring = exp(-d * d / 0.0012) * s.w * clamp(1.0 - s.z / 2.2, 0.0, 1.0);
    return mix(colour, vec3(1.0, 0.97, 0.9), clamp(ring * 0.7, 0.0, 1.0));
}
void main() {
    vec2 z = vec2((vUV.x - 0.5) * 2.0 * scale, -(vUV.y - 0.5) * 2.0 * scale);
    vec2 start = z;
    const float logEps = -16.118095;
    int limit = int(maxIter);
    float sm = -1.0;
    int root = -1;
    // The roots read once into registers (a software rasteriser indexes a uniform array in a loop
    // slowly); each step's offsets serve the next step's sum.
    vec2 r0 = roots[0].xy, r1 = roots[1].xy, r2 = roots[2].xy, r3 = roots[3].xy, r4 = roots[4].xy;
    vec2 d0 = z - r0, d1 = z - r1, d2 = z - r2, d3 = z - r3, d4 = z - r4;
    for (int k = 0; k < limit; ++k) {
        vec2 sum = reciprocal(d0) + reciprocal(d1) + reciprocal(d2) + reciprocal(d3) + reciprocal(d4);
        z -= reciprocal(sum);
        d0 = z - r0;
        d1 = z - r1;
        d2 = z - r2;
        d3 = z - r3;
        d4 = z - r4;
        float w = dot(d0, d0);
        int nearest = 0;
        float q = dot(d1, d1);
        if (q < w) { w = q; nearest = 1; }
        q = dot(d2, d2);
        if (q < w) { w = q; nearest = 2; }
        q = dot(d3, d3);
        if (q < w) { w = q; nearest = 3; }
        q = dot(d4, d4);
        if (q < w) { w = q; nearest = 4; }
        if (w < 1e-7) {
            sm = float(k) - min(log2(log(w) / logEps), 1.0);
            root = nearest;
            break;
        }
    }

    vec3 colour;
    float ink;
    if (root < 0) {
        colour = INK;
        ink = 1.0;
    } else {
        float energy = roots[root].z;
        vec3 wash = mix(PAPER, colours[root].rgb, clamp(0.5 + 0.45 * energy, 0.0, 1.0));
        wash *= 1.0 + 0.25 * clamp(energy, 0.0, 1.5);
        // Fast convergence near a root reads lighter, like pigment thinning out.
        wash = mix(wash, PAPER, 0.35 * (1.0 - clamp(sm / max(borderLo, 1e-3), 0.0, 1.0)));
        float churn = borderChurnAmp * 4.0 * sin(time * 2.1 + (start.x - start.y) * 6.0);
        float b = clamp((sm - borderLo) / max(borderSpan, 1e-3) + churn, 0.0, 1.0);
        ink = 0.9 * b * b;
        colour = mix(wash, INK, ink);
    }
    // Unrolled, as the roots above.
    colour = addRing(colour, start, shocks[0]);
    colour = addRing(colour, start, shocks[1]);
    colour = addRing(colour, start, shocks[2]);
    colour = addRing(colour, start, shocks[3]);
    colour = addRing(colour, start, shocks[4]);
    colour = addRing(colour, start, shocks[5]);
    colour = addRing(colour, start, shocks[6]);
    colour = addRing(colour, start, shocks[7]);
    outColor = vec4(clamp(colour, 0.0, 1.0), sm);
}

// @function newton_flow_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform NewtonFlowU {
    vec4 roots[5];
    vec4 shocks[8];
    float dt; float decay; float scale; float toward;
    float along; float maxSpeed; float wakeSpeed; float inkBleed;
    float unsharp; float texel; float grainCells; float reserved;
};
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D field;
layout(FRAGMENT_TEXTURE(1)) uniform sampler2D history;
in vec2 vUV;
layout(location = 0) out vec4 outColor;
// The ink's velocity at a plane point: towards the roots and along the basin borders, limited.
vec2 reciprocal(vec2 u) {
    float norm = u.x * u.x + u.y * u.y + 1e-12;
    return vec2(u.x / norm, -u.y / norm);
}
vec2 velocity(vec2 at) {
    // Unrolled: a software rasteriser indexes a uniform array in a loop slowly.
    vec2 s = reciprocal(at - roots[0].xy) + reciprocal(at - roots[1].xy) + reciprocal(at - roots[2].xy) +
             reciprocal(at - roots[3].xy) + reciprocal(at - roots[4].xy);
    float norm = s.x * s.x + s.y * s.y + 1e-12;
    vec2 n = vec2(-s.y / norm, s.x / norm);
    float nLength = length(n);
    if (!(nLength > 1e-6)) return vec2(0.0);
    vec2 unit = n / (nLength + 1e-5);
    vec2 v = vec2(toward * unit.y + along * -unit.x, toward * unit.x + along * unit.y);
    float speed = length(v);
    if (speed > maxSpeed) v *= maxSpeed / speed;
    return v;
}
// A passing shock ring pushes the ink outwards.
vec2 wake(vec2 p, vec4 s) {
    if (s.z < 0.0 || s.w <= 0.0) return vec2(0.0);
    vec2 d = p - s.xy;
    float dist = length(d);
    if (!(dist > 1e-4)) return vec2(0.0);
    float w = exp(-(dist - 0.6 * s.z) * (dist - 0.6 * s.z) / 0.01) * s.w * clamp(1.0 - s.z / 2.2, 0.0, 1.0);
    return d / dist * w * wakeSpeed;
}
void main() {
    vec2 p = vec2((vUV.x - 0.5) * 2.0 * scale, -(vUV.y - 0.5) * 2.0 * scale);
    vec2 v = velocity(p);
    v += wake(p, shocks[0]) + wake(p, shocks[1]) + wake(p, shocks[2]) + wake(p, shocks[3]) + wake(p, shocks[4]) +
         wake(p, shocks[5]) + wake(p, shocks[6]) + wake(p, shocks[7]);
    float speed = length(v);
    if (speed > maxSpeed) v *= maxSpeed / speed;
    // Semi-Lagrangian: the ink here came from upstream.
    vec2 back = p - v * dt;
    vec2 uv = vec2(back.x / (2.0 * scale) + 0.5, -back.y / (2.0 * scale) + 0.5);
    // The centre and two diagonal neighbours (each a bilinear tap, so they cover the four sides).
    vec4 centre = texture(history, uv);
    vec4 n0 = texture(history, uv + vec2(texel));
    vec4 n1 = texture(history, uv - vec2(texel));
    vec4 mean = 0.5 * (n0 + n1);
    vec4 lo = min(centre, min(n0, n1));
    vec4 hi = max(centre, max(n0, n1));
    // Sharpened against the resampling's blur, never past the neighbourhood's own range.
    vec4 carried = clamp(centre + (centre - mean) * unsharp, lo, hi);
    carried = mix(carried, mean, 0.2 * inkBleed);
    vec4 fresh = texture(field, vUV);
    outColor = vec4(mix(fresh.rgb, carried.rgb, decay), 1.0);
}

// @function newton_present_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform NewtonPresentU {
    vec2 aspectScale; float blurRadius; float grainCells;
    float grainDepth; float grainEdgeGain; float reserved0; float reserved1;
};
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D ink;
layout(FRAGMENT_TEXTURE(1)) uniform sampler2D field;
in vec2 vUV;
layout(location = 0) out vec4 outColor;
const float PAPER_LUMINANCE = 0.9063;
const vec3 BARE_PAPER = vec3(0.93, 0.915, 0.88);
float luma(vec3 c) {
    return dot(c, vec3(0.2126, 0.7152, 0.0722));
}
// One octave of value noise over an integer hash (cheaper than sine hashes on a software rasteriser).
float latticeHash(vec2 cell) {
    uvec2 q = uvec2(ivec2(cell) + 32768);
    uint n = q.x * 1597334677u ^ q.y * 3812015801u;
    n = n * 747796405u + 2891336453u;
    n = ((n >> ((n >> 28u) + 4u)) ^ n) * 277803737u;
    return float((n >> 22u) ^ n) * (1.0 / 4294967295.0);
}
float valueNoise(vec2 x) {
    vec2 i = floor(x);
    vec2 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(latticeHash(i), latticeHash(i + vec2(1.0, 0.0)), f.x),
               mix(latticeHash(i + vec2(0.0, 1.0)), latticeHash(i + vec2(1.0, 1.0)), f.x), f.y);
}
void main() {
    vec2 uv = 0.5 + (vUV - 0.5) * aspectScale;
    vec2 d = vec2(blurRadius);
    // Two bilinear taps half the radius either way along the diagonal (the present's taps are most
    // of a frame's work on a software rasteriser).
    vec3 soft = 0.5 * (texture(field, uv + 0.5 * d).rgb + texture(field, uv - 0.5 * d).rgb);
    vec3 carried = texture(ink, uv).rgb;
    vec3 wash = mix(soft, carried, 0.6);
    // Grain where the wash is dark or changes quickly, as pigment settles in paper's tooth.
    float edge = 1.4142 * abs(luma(texture(ink, uv + 2.0 * d).rgb) - luma(carried));
    float dark = clamp((PAPER_LUMINANCE - luma(wash)) / PAPER_LUMINANCE, 0.0, 1.0);
    float t = clamp((dark - 0.03) / 0.42, 0.0, 1.0);
    float grain = grainDepth * min(clamp(edge * grainEdgeGain, 0.0, 1.0) * 0.6 + 0.75 * t * t * (3.0 - 2.0 * t), 1.0);
    float n = valueNoise(uv * grainCells);
    vec3 colour = wash * (1.0 - grain * (n - 0.35) * 1.6);
    // The painting fades out into bare paper towards an oval edge, as a wash left unfinished.
    float edgeFade = smoothstep(0.88, 1.0, length(vUV - 0.5) / 0.48);
    colour = mix(colour, BARE_PAPER, edgeFade);
    outColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
