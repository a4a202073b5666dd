// The fireflies skin: an ambient swarm in a private buffer of 32-byte particles (position, a
// wander heading, the blink's own phase and rate, a brightness), moved and blinked by a kernel and
// drawn as soft quads, and note flies and trail dots drawn from instance records.

// @function fireflies_seed compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
struct Firefly { vec2 pos; float heading; float phase; float rate; float bright; float seed; float pad; };
layout(std430, KERNEL_BUFFER(0)) buffer Particles { Firefly flies[]; };
layout(std140, KERNEL_BUFFER(1)) uniform SeedCount { uint seedCount; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= seedCount) return;
    float k = float(i) + 1.0;
    Firefly f;
    f.pos = vec2(h(k * 12.9898 + 4.1), h(k * 78.233 + 1.7));
    f.heading = 6.2831853 * h(k * 37.719 + 9.3);
    f.phase = h(k * 93.989 + 2.2);
    f.rate = 0.35 + 0.4 * h(k * 17.13 + 5.5);
    f.bright = 0.0;
    f.seed = h(k * 51.77 + 7.9);
    f.pad = 0.0;
    flies[i] = f;
}

// @function fireflies_update compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
struct Firefly { vec2 pos; float heading; float phase; float rate; float bright; float seed; float pad; };
layout(std430, KERNEL_BUFFER(0)) buffer Particles { Firefly flies[]; };
layout(std140, KERNEL_BUFFER(1)) uniform FirefliesU {
    float dt; float time; float aspect; float pointSize; float beatPhase; float beatConfidence;
    float coupleClock; float wanderSpeed; float wanderScale; float wanderSin; float wanderCos;
    float edgeMargin; float edgeStrength; float touchU; float touchV; float touchScatterRadius;
    float touchScatterStrength; float touchScatterGain; float ambientMin; float riseFraction;
    float fallFraction; uint count; uint reserved;
};
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= count) return;
    Firefly f = flies[i];
    // Wander: the heading turns with a smooth field over the picture, rotated per particle.
    vec2 q = f.pos * wanderScale;
    float turn = sin(q.x + time * 0.37 + f.seed * 6.0) * wanderCos + cos(q.y - time * 0.29) * wanderSin;
    f.heading += turn * dt * 1.5;
    vec2 vel = wanderSpeed * vec2(cos(f.heading), sin(f.heading));
    // Soft edges turn flies back inside the picture.
    vec2 push = vec2(0.0);
    push.x += edgeStrength * (max(edgeMargin - f.pos.x, 0.0) - max(f.pos.x - (1.0 - edgeMargin), 0.0));
    push.y += edgeStrength * (max(edgeMargin - f.pos.y, 0.0) - max(f.pos.y - (1.0 - edgeMargin), 0.0));
    vel += push * wanderSpeed * 20.0;
    // The finger scatters the swarm (a negative gain pushes away).
    vec2 d = (f.pos - vec2(touchU, touchV)) * vec2(aspect, 1.0);
    float r = length(d);
    if (touchScatterStrength > 0.001 && r < touchScatterRadius && r > 1e-5) {
        float w = 1.0 - r / touchScatterRadius;
        vel -= touchScatterGain * touchScatterStrength * w * (d / r) * vec2(1.0 / aspect, 1.0) * 0.3;
    }
    f.pos = clamp(f.pos + vel * dt, vec2(0.0), vec2(1.0));
    // Blink: each fly's own cycle, pulled toward the beat's phase by coupleClock x confidence.
    float own = fract(f.phase + time * f.rate);
    float beat = fract(beatPhase + 0.15 * f.seed);
    float pull = clamp(coupleClock * beatConfidence, 0.0, 1.0);
    float delta = beat - own;
    delta -= round(delta);
    float cyc = fract(own + pull * delta);
    float flash = cyc < riseFraction ? smoothstep(0.0, 1.0, cyc / max(riseFraction, 1e-4))
                : cyc < riseFraction + fallFraction ? 1.0 - smoothstep(0.0, 1.0, (cyc - riseFraction) / max(fallFraction, 1e-4))
                : 0.0;
    f.bright = max(ambientMin, flash);
    flies[i] = f;
}

// @function fireflies_point_v vertex
struct Firefly { vec2 pos; float heading; float phase; float rate; float bright; float seed; float pad; };
layout(std430, VERTEX_BUFFER(0)) readonly buffer Particles { Firefly flies[]; };
layout(std140, VERTEX_BUFFER(1)) uniform FirefliesU {
    float dt; float time; float aspect; float pointSize; float beatPhase; float beatConfidence;
    float coupleClock; float wanderSpeed; float wanderScale; float wanderSin; float wanderCos;
    float edgeMargin; float edgeStrength; float touchU; float touchV; float touchScatterRadius;
    float touchScatterStrength; float touchScatterGain; float ambientMin; float riseFraction;
    float fallFraction; uint count; uint reserved;
};
out vec2 vLocal;
out float vBright;
out float vSeed;
void main() {
    Firefly f = flies[gl_InstanceID];
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    // The quad is four times the core so the halo fits.
    float extent = pointSize * 4.0 * (0.7 + 0.6 * f.bright);
    vec2 centre = vec2(f.pos.x * 2.0 - 1.0, 1.0 - f.pos.y * 2.0);
    gl_Position = vec4(centre + corner * vec2(extent / aspect, extent), 0.0, 1.0);
    vLocal = corner;
    vBright = f.bright;
    vSeed = f.seed;
}

// @function fireflies_point_f fragment
// The swarm's record stays bound at fragment index 0 for the later draws; this pass needs nothing
// of it.
in vec2 vLocal;
in float vBright;
in float vSeed;
layout(location = 0) out vec4 outColor;
void main() {
    float r = length(vLocal);
    if (r > 1.0) discard;
    float core = exp(-r * r * 40.0);
    float halo = exp(-r * r * 5.0) * 0.35;
    vec3 warm = mix(vec3(1.0, 0.86, 0.35), vec3(0.75, 1.0, 0.45), vSeed);
    float a = clamp01((core + halo) * vBright);
    outColor = vec4(warm, a);
}

// @function fireflies_note_v vertex
layout(std430, VERTEX_BUFFER(0)) readonly buffer Instances { vec4 instances[]; };
layout(std140, VERTEX_BUFFER(1)) uniform FireflyInstanceU { float aspect; float referencePx; uint count; uint reserved; };
out vec2 vLocal;
out float vGlow;
void main() {
    vec4 inst = instances[gl_InstanceID]; // x, y, size, glow
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    // The size is in pixels at a reference height: a fraction of the drawable's height; the quad
    // is three times that for the glow.
    float extent = 3.0 * inst.z / referencePx;
    vec2 centre = vec2(inst.x * 2.0 - 1.0, 1.0 - inst.y * 2.0);
    gl_Position = vec4(centre + corner * vec2(extent / aspect, extent), 0.0, 1.0);
    vLocal = corner;
    vGlow = inst.w;
}

// @function fireflies_note_f fragment
in vec2 vLocal;
in float vGlow;
layout(location = 0) out vec4 outColor;
void main() {
    float r = length(vLocal);
    if (r > 1.0) discard;
    float core = exp(-r * r * 30.0);
    float halo = exp(-r * r * 4.0) * 0.6;
    vec3 colour = mix(vec3(1.0, 0.62, 0.25), vec3(1.0, 0.95, 0.7), core);
    outColor = vec4(colour, clamp01((core + halo) * (0.25 + vGlow)));
}
