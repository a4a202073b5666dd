// The tidepool: a smoothed-particle fluid of up to 20,000 particles (position and velocity, 16
// bytes each) on a 48 x 48 neighbour grid, pushed by the sound's impulses and the pointer, drawn
// as soft balls. Positions are in the unit square of the view (y down) and never leave it.
// The grid records particles in whatever order the atomics hand out slots, so the sums over
// neighbours are taken in fixed point: integer addition does not care about order, and a
// replayed take moves the fluid exactly as it moved live.

// @function sph_seed compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
struct Particle { vec2 pos; vec2 vel; };
layout(std430, KERNEL_BUFFER(0)) writeonly buffer Particles { Particle particles[]; };
layout(std140, KERNEL_BUFFER(1)) uniform SeedCount { uint seedCount; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= seedCount) return;
    // A jittered lattice over the whole tank, at rest.
    uint side = uint(ceil(sqrt(float(seedCount))));
    float fi = float(i);
    vec2 jitter = vec2(h(fi * 12.9898 + 3.1), h(fi * 78.233 + 1.7)) - 0.5;
    vec2 at = (vec2(float(i % side), float(i / side)) + 0.5 + 0.3 * jitter) / float(side);
    particles[i] = Particle(clamp(at, vec2(0.0), vec2(1.0)), vec2(0.0));
}

// @function sph_clear_grid compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
layout(std430, KERNEL_BUFFER(0)) writeonly buffer CellCount { uint cellCount[]; };
layout(std140, KERNEL_BUFFER(1)) uniform CellTotal { uint cellTotal; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i < cellTotal) cellCount[i] = 0u;
}

// @function sph_build_grid compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
struct Particle { vec2 pos; vec2 vel; };
layout(std430, KERNEL_BUFFER(0)) readonly buffer Particles { Particle particles[]; };
layout(std430, KERNEL_BUFFER(1)) buffer CellCount { uint cellCount[]; };
layout(std430, KERNEL_BUFFER(2)) writeonly buffer CellTable { uint cellTable[]; };
layout(std140, KERNEL_BUFFER(3)) uniform TidepoolU {
    float dt; float cell; float cell2; float one0; float one1; float one2;
    float restDensity; float stiffness; float viscosity; float zero0; float gravity; float smoothing;
    float ballRadius; float aspect; float brightness; float time;
    vec2 touchUV; vec2 touchDelta;
    float touchStrength; float touchRadius; float wallDamp; float globalDamp; float ambient; float cohesion;
    float boundaryK; float boundaryDensity;
    uint count; uint gridDim; uint impulseCount; uint zero1;
};
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= count) return;
    ivec2 cell = clamp(ivec2(particles[i].pos * float(gridDim)), ivec2(0), ivec2(int(gridDim) - 1));
    uint c = uint(cell.y) * gridDim + uint(cell.x);
    uint slot = atomicAdd(cellCount[c], 1u);
    if (slot < 48u) cellTable[c * 48u + slot] = i;
}

// @function sph_density compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
struct Particle { vec2 pos; vec2 vel; };
layout(std430, KERNEL_BUFFER(0)) readonly buffer Particles { Particle particles[]; };
layout(std430, KERNEL_BUFFER(1)) readonly buffer CellCount { uint cellCount[]; };
layout(std430, KERNEL_BUFFER(2)) readonly buffer CellTable { uint cellTable[]; };
layout(std430, KERNEL_BUFFER(3)) writeonly buffer Density { vec2 dens[]; };
layout(std140, KERNEL_BUFFER(4)) uniform TidepoolU {
    float dt; float cell; float cell2; float one0; float one1; float one2;
    float restDensity; float stiffness; float viscosity; float zero0; float gravity; float smoothing;
    float ballRadius; float aspect; float brightness; float time;
    vec2 touchUV; vec2 touchDelta;
    float touchStrength; float touchRadius; float wallDamp; float globalDamp; float ambient; float cohesion;
    float boundaryK; float boundaryDensity;
    uint count; uint gridDim; uint impulseCount; uint zero1;
};
// The 3 x 3 cells around a position, each with at most 48 particles recorded.
#define FOR_EACH_NEIGHBOUR(p, j)                                                                    \
    ivec2 home_ = clamp(ivec2(p * float(gridDim)), ivec2(0), ivec2(int(gridDim) - 1));              \
    for (int cy_ = max(home_.y - 1, 0); cy_ <= min(home_.y + 1, int(gridDim) - 1); ++cy_)            \
        for (int cx_ = max(home_.x - 1, 0); cx_ <= min(home_.x + 1, int(gridDim) - 1); ++cx_)        \
            for (uint c_ = uint(cy_) * gridDim + uint(cx_), k_ = 0u,                                \
                      n_ = min(cellCount[c_], 48u); k_ < n_; ++k_)                                 \
                for (uint j = cellTable[c_ * 48u + k_], once_ = 0u; once_ < 1u; ++once_)
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= count) return;
    vec2 p = particles[i].pos;
    float h2 = smoothing * smoothing;
    uint sum = 0u;
    FOR_EACH_NEIGHBOUR(p, j) {
        vec2 d = p - particles[j].pos;
        float r2 = dot(d, d);
        if (r2 < h2) {
            float w = 1.0 - r2 / h2;
            sum += uint(w * w * w * 1048576.0 + 0.5);
        }
    }
    float rho = float(sum) / 1048576.0;
    // Pressure pushes apart where the fluid is denser than at rest; thinner fluid does not pull.
    dens[i] = vec2(rho, stiffness * max(rho - restDensity, 0.0));
}

// @function sph_forces compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
struct Particle { vec2 pos; vec2 vel; };
struct Impulse { vec2 pos; float strength; float radius; };
layout(std430, KERNEL_BUFFER(0)) readonly buffer Particles { Particle particles[]; };
layout(std430, KERNEL_BUFFER(1)) readonly buffer CellCount { uint cellCount[]; };
layout(std430, KERNEL_BUFFER(2)) readonly buffer CellTable { uint cellTable[]; };
layout(std430, KERNEL_BUFFER(3)) readonly buffer Density { vec2 dens[]; };
layout(std430, KERNEL_BUFFER(4)) writeonly buffer Accel { vec2 accel[]; };
layout(std140, KERNEL_BUFFER(5)) uniform Impulses { vec4 impulses[48]; };
layout(std140, KERNEL_BUFFER(6)) uniform TidepoolU {
    float dt; float cell; float cell2; float one0; float one1; float one2;
    float restDensity; float stiffness; float viscosity; float zero0; float gravity; float smoothing;
    float ballRadius; float aspect; float brightness; float time;
    vec2 touchUV; vec2 touchDelta;
    float touchStrength; float touchRadius; float wallDamp; float globalDamp; float ambient; float cohesion;
    float boundaryK; float boundaryDensity;
    uint count; uint gridDim; uint impulseCount; uint zero1;
};
// The 3 x 3 cells around a position, each with at most 48 particles recorded.
#define FOR_EACH_NEIGHBOUR(p, j)                                                                    \
    ivec2 home_ = clamp(ivec2(p * float(gridDim)), ivec2(0), ivec2(int(gridDim) - 1));              \
    for (int cy_ = max(home_.y - 1, 0); cy_ <= min(home_.y + 1, int(gridDim) - 1); ++cy_)            \
        for (int cx_ = max(home_.x - 1, 0); cx_ <= min(home_.x + 1, int(gridDim) - 1); ++cx_)        \
            for (uint c_ = uint(cy_) * gridDim + uint(cx_), k_ = 0u,                                \
                      n_ = min(cellCount[c_], 48u); k_ < n_; ++k_)                                 \
                for (uint j = cellTable[c_ * 48u + k_], once_ = 0u; once_ < 1u; ++once_)
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= count) return;
    Particle me = particles[i];
    vec2 mine = dens[i];
    float rhoI = max(mine.x, 1e-3);
    ivec2 fixedSum = ivec2(0);
    FOR_EACH_NEIGHBOUR(me.pos, j) {
        if (j == i) continue;
        vec2 d = me.pos - particles[j].pos;
        float r = length(d);
        if (r >= smoothing || r < 1e-6) continue;
        vec2 dir = d / r;
        float q = 1.0 - r / smoothing;
        vec2 other = dens[j];
        float rhoJ = max(other.x, 1e-3);
        vec2 t = 0.5 * (mine.y + other.y) / (2.0 * rhoJ) * q * q * dir;
        t += 0.5 * viscosity * (particles[j].vel - me.vel) * q / rhoJ;
        t -= cohesion * q * dir;
        fixedSum += ivec2(round(clamp(t, vec2(-1000.0), vec2(1000.0)) * 65536.0));
    }
    vec2 a = vec2(fixedSum) / 65536.0;
    // The walls push back within one smoothing length, as a layer of fluid at boundaryDensity.
    float wall = boundaryK * boundaryDensity / max(restDensity, 1e-3);
    a.x += wall * (max(1.0 - me.pos.x / smoothing, 0.0) - max(1.0 - (1.0 - me.pos.x) / smoothing, 0.0));
    a.y += wall * (max(1.0 - me.pos.y / smoothing, 0.0) - max(1.0 - (1.0 - me.pos.y) / smoothing, 0.0));
    a.y += gravity;
    // A slow swirl keeps a quiet pool alive.
    a += ambient * vec2(sin(6.3 * me.pos.y + 0.7 * time), cos(5.1 * me.pos.x - 0.5 * time));
    // The sound's pushes, outward from each impulse, circular on screen.
    vec2 scale = vec2(aspect, 1.0);
    for (uint k = 0u; k < min(impulseCount, 48u); ++k) {
        vec4 imp = impulses[k];
        vec2 d = (me.pos - imp.xy) * scale;
        float r = length(d);
        if (r < imp.w && r > 1e-6) a += 4.0 * imp.z * (1.0 - r / imp.w) * (d / r) / scale;
    }
    // The pointer drags the fluid with it and parts it a little.
    if (touchStrength > 0.0) {
        vec2 d = (me.pos - touchUV) * scale;
        float r = length(d);
        if (r < touchRadius) {
            float fall = 1.0 - r / touchRadius;
            a += touchStrength * fall * 60.0 * touchDelta;
            if (r > 1e-6) a += 0.5 * touchStrength * fall * (d / r) / scale;
        }
    }
    accel[i] = a;
}

// @function sph_integrate compute
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
struct Particle { vec2 pos; vec2 vel; };
layout(std430, KERNEL_BUFFER(0)) buffer Particles { Particle particles[]; };
layout(std430, KERNEL_BUFFER(1)) readonly buffer Accel { vec2 accel[]; };
layout(std140, KERNEL_BUFFER(2)) uniform TidepoolU {
    float dt; float cell; float cell2; float one0; float one1; float one2;
    float restDensity; float stiffness; float viscosity; float zero0; float gravity; float smoothing;
    float ballRadius; float aspect; float brightness; float time;
    vec2 touchUV; vec2 touchDelta;
    float touchStrength; float touchRadius; float wallDamp; float globalDamp; float ambient; float cohesion;
    float boundaryK; float boundaryDensity;
    uint count; uint gridDim; uint impulseCount; uint zero1;
};
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= count) return;
    Particle me = particles[i];
    vec2 v = (me.vel + accel[i] * dt) * globalDamp;
    // A bounded speed keeps one violent frame from throwing the fluid apart.
    float speed = length(v);
    if (speed > 2.0) v *= 2.0 / speed;
    vec2 p = me.pos + v * dt;
    if (any(isnan(p)) || any(isinf(p)) || any(isnan(v)) || any(isinf(v))) {
        float fi = float(i);
        p = vec2(h(fi * 12.9898 + 7.7), h(fi * 78.233 + 5.3));
        v = vec2(0.0);
    }
    if (p.x < 0.0) { p.x = 0.0; v.x = abs(v.x) * wallDamp; }
    if (p.x > 1.0) { p.x = 1.0; v.x = -abs(v.x) * wallDamp; }
    if (p.y < 0.0) { p.y = 0.0; v.y = abs(v.y) * wallDamp; }
    if (p.y > 1.0) { p.y = 1.0; v.y = -abs(v.y) * wallDamp; }
    particles[i] = Particle(p, v);
}

// @function sph_ball_v vertex
// The two stages name their record blocks apart: GL links same-named members across stages.
struct Particle { vec2 pos; vec2 vel; };
layout(std430, VERTEX_BUFFER(0)) readonly buffer Particles { Particle particles[]; };
layout(std140, VERTEX_BUFFER(1)) uniform TidepoolVU {
    float dt; float cell; float cell2; float one0; float one1; float one2;
    float restDensity; float stiffness; float viscosity; float zero0; float gravity; float smoothing;
    float ballRadius; float aspect; float brightness; float time;
    vec2 touchUV; vec2 touchDelta;
    float touchStrength; float touchRadius; float wallDamp; float globalDamp; float ambient; float cohesion;
    float boundaryK; float boundaryDensity;
    uint count; uint gridDim; uint impulseCount; uint zero1;
} vu;
out vec2 vCorner;
// A ball's colour is the same over all of it: handed on flat, so no pixel works it out again.
flat out vec3 vColour;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    Particle me = particles[gl_InstanceID];
    vec2 centre = vec2(me.pos.x * 2.0 - 1.0, 1.0 - me.pos.y * 2.0);
    // The radius is in clip units of the view's height (2 x pixels / height): a round disc.
    gl_Position = vec4(centre + corner * vu.ballRadius * vec2(1.0 / vu.aspect, 1.0), 0.0, 1.0);
    vCorner = corner;
    // Deep water at rest, foam where the fluid runs fast.
    vec3 deep = vec3(0.05, 0.32, 0.52);
    vec3 foam = vec3(0.72, 0.95, 1.0);
    vColour = mix(deep, foam, clamp01(length(me.vel) * 2.5)) * (0.8 + 0.4 * vu.brightness);
}

// @function sph_ball_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform TidepoolFU {
    float dt; float cell; float cell2; float one0; float one1; float one2;
    float restDensity; float stiffness; float viscosity; float zero0; float gravity; float smoothing;
    float ballRadius; float aspect; float brightness; float time;
    vec2 touchUV; vec2 touchDelta;
    float touchStrength; float touchRadius; float wallDamp; float globalDamp; float ambient; float cohesion;
    float boundaryK; float boundaryDensity;
    uint count; uint gridDim; uint impulseCount; uint zero1;
} fu;
in vec2 vCorner;
flat in vec3 vColour;
layout(location = 0) out vec4 outColor;
void main() {
    float d2 = dot(vCorner, vCorner);
    // Outside the disc the alpha is zero: no discard, which the software rasteriser pays for.
    outColor = vec4(vColour, clamp01((1.0 - d2) * 1.6) * 0.22);
}
