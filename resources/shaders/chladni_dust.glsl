// The Chladni dust skin: grains on a vibrating plate in a private buffer of 16-byte records
// (position, velocity; plate units 0..1 with y downward, as the touch's). The update pulls each
// grain toward the nodal lines F = 0 of F, the blend of two square-plate modes, so the dust
// gathers on them; a slow flow and a faint turbulence keep it alive, and scatter records
// (impacts, the finger, notes) throw it away from their centres. The plate is stretched by the
// aspect so the pattern's cells stay square on screen.

// @function chladni_seed compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
struct Grain { vec2 pos; vec2 vel; };
layout(std430, KERNEL_BUFFER(0)) writeonly buffer Grains { Grain grains[]; };
layout(std140, KERNEL_BUFFER(1)) uniform SeedCount { uint seedCount; };
uint mixBits(uint v) {
    v ^= v >> 16; v *= 0x7feb352du; v ^= v >> 15; v *= 0x846ca68bu; v ^= v >> 16;
    return v;
}
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= seedCount) return;
    uint a = mixBits(i * 2u + 0x9e3779b9u), b = mixBits(i * 2u + 0x632be5abu);
    Grain g;
    g.pos = vec2(float(a >> 8), float(b >> 8)) / 16777216.0;
    g.vel = vec2(0.0);
    grains[i] = g;
}

// @function chladni_update compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
struct Grain { vec2 pos; vec2 vel; };
struct Scatter { vec2 xy; float amp; float radius; };
layout(std430, KERNEL_BUFFER(0)) buffer Grains { Grain grains[]; };
layout(std140, KERNEL_BUFFER(1)) uniform ChladniU {
    float step; float time; float seek; float damping; float turbulence; float turbScale;
    float brightness; float pointSize; float aspect; float aux; float mixA; float mixB;
    vec4 modes; float flow; uint count; uint reserved;
};
layout(std140, KERNEL_BUFFER(2)) uniform Scatters { Scatter scatters[64]; };
layout(std140, KERNEL_BUFFER(3)) uniform ScatterCount { uint scatterCount; };
const float PI = 3.14159265;
uint mixBits(uint v) {
    v ^= v >> 16; v *= 0x7feb352du; v ^= v >> 15; v *= 0x846ca68bu; v ^= v >> 16;
    return v;
}
// One mode pair's plate shape and its gradient at plate point q.
vec3 plateMode(vec2 q, float m, float n) {
    float cmx = cos(m * PI * q.x), smx = sin(m * PI * q.x), cny = cos(n * PI * q.y), sny = sin(n * PI * q.y);
    float cnx = cos(n * PI * q.x), snx = sin(n * PI * q.x), cmy = cos(m * PI * q.y), smy = sin(m * PI * q.y);
    float f = cmx * cny - cnx * cmy;
    float fx = PI * (-m * smx * cny + n * snx * cmy);
    float fy = PI * (-n * cmx * sny + m * cnx * smy);
    return vec3(f, fx, fy);
}
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= count) return;
    Grain g = grains[i];
    vec2 q = vec2((g.pos.x - 0.5) * aspect + 0.5, g.pos.y);
    // mixA weighs the first pair, 1 - mixB the second.
    vec3 shape = mixA * plateMode(q, modes.x, modes.y) + (1.0 - mixB) * plateMode(q, modes.z, modes.w);
    // Toward the nearest nodal line: F / |∇F| estimates the distance to it (bounded, since the
    // slope vanishes at the antinodes), so the pull is a spring whose stiffness the mode numbers
    // do not change. Steps are taken on the plate, whose x is the picture's stretched.
    float slope = max(length(shape.yz), 1e-3);
    float toLine = clamp(shape.x / slope, -0.05, 0.05);
    vec2 accel = -seek * 200.0 * toLine * (shape.yz / slope) * vec2(1.0 / aspect, 1.0);
    // A slow, turning flow (weak beside the pull, or the dust would pile up where it sinks along
    // the lines) and a faint per-grain jitter.
    accel += 0.35 * flow * vec2(sin(q.y * 3.1 + time * 0.31), cos(q.x * 2.7 - time * 0.23));
    uint r = mixBits(i ^ mixBits(uint(time * 60.0)));
    vec2 jitter = vec2(float(r & 0xffffu), float(r >> 16)) / 65535.0 - 0.5;
    accel += turbulence * 0.15 * (jitter + 0.5 * vec2(sin(turbScale * q.y + time * 1.7), cos(turbScale * q.x - time * 1.3)));
    uint scatterN = min(scatterCount, 64u);
    for (uint s = 0u; s < scatterN; ++s) {
        Scatter sc = scatters[s];
        vec2 d = (g.pos - sc.xy) * vec2(aspect, 1.0);
        float dist = length(d);
        if (dist < sc.radius && dist > 1e-5) {
            float w = 1.0 - dist / sc.radius;
            accel += (d / dist) * vec2(1.0 / aspect, 1.0) * sc.amp * w * w * 0.3;
        }
    }
    g.vel = (g.vel + accel * step) * damping;
    g.pos += g.vel * step;
    // The plate's rim turns grains back.
    if (g.pos.x < 0.0 || g.pos.x > 1.0) { g.vel.x = -g.vel.x * 0.5; g.pos.x = clamp(g.pos.x, 0.0, 1.0); }
    if (g.pos.y < 0.0 || g.pos.y > 1.0) { g.vel.y = -g.vel.y * 0.5; g.pos.y = clamp(g.pos.y, 0.0, 1.0); }
    grains[i] = g;
}

// @function chladni_point_v vertex
struct Grain { vec2 pos; vec2 vel; };
layout(std430, VERTEX_BUFFER(0)) readonly buffer Grains { Grain grains[]; };
layout(std140, VERTEX_BUFFER(1)) uniform ChladniVU {
    float step; float time; float seek; float damping; float turbulence; float turbScale;
    float brightness; float pointSize; float aspect; float aux; float mixA; float mixB;
    vec4 modes; float flow; uint count; uint reserved;
};
out vec2 vLocal;
out float vSpeed;
void main() {
    Grain g = grains[gl_InstanceID];
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    vec2 centre = vec2(g.pos.x * 2.0 - 1.0, 1.0 - g.pos.y * 2.0);
    gl_Position = vec4(centre + corner * vec2(pointSize / aspect, pointSize), 0.0, 1.0);
    vLocal = corner;
    vSpeed = length(g.vel);
}

// @function chladni_point_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform ChladniFU {
    float step; float time; float seek; float damping; float turbulence; float turbScale;
    float brightness; float pointSize; float aspect; float aux; float mixA; float mixB;
    vec4 modes; float flow; uint count; uint reserved;
} fu; // named: the vertex stage's block holds the same member names
in vec2 vLocal;
in float vSpeed;
layout(location = 0) out vec4 outColor;
void main() {
    // Outside the disc the light is zero, which adds nothing: no discard, which the software
    // rasteriser pays for.
    float r2 = dot(vLocal, vLocal);
    // Settled dust is sand-coloured; grains in flight glow warmer.
    float flight = clamp01(vSpeed * 120.0);
    vec3 colour = mix(vec3(0.93, 0.86, 0.7), vec3(1.0, 0.62, 0.3), flight);
    float a = (0.14 + 0.2 * fu.brightness + 0.3 * flight) * max(1.0 - r2, 0.0);
    outColor = vec4(colour, a);
}
