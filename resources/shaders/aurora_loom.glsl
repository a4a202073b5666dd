// The aurora loom skin: a curtain of fibres hanging from near the top of the picture, each a
// triangle strip of (segments + 1) × 2 vertices, instanced once per fibre. A fibre sways more the
// further down it is: with the wind, a faint turbulence, the gusts at its place and the wake, a
// damped one-dimensional string the finger's horizontal drags send waves along.

// @function loom_wake compute
// One step of the wake string: velocity from the neighbours' pull (free ends), the drag's impulse
// around injectX, damping; displacement from the current buffer into the next one.
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
layout(std430, KERNEL_BUFFER(0)) readonly buffer WakeNow { float now[]; };
layout(std430, KERNEL_BUFFER(1)) writeonly buffer WakeNext { float next[]; };
layout(std430, KERNEL_BUFFER(2)) buffer WakeVel { float vel[]; };
layout(std140, KERNEL_BUFFER(3)) uniform LoomWakeU {
    float step; float speed2; float damping; float displDecay; float injectX; float inject;
    float injectRadius; uint columns;
};
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= columns) return;
    int n = int(columns), c = int(i);
    float here = now[c];
    float lap = now[max(c - 1, 0)] + now[min(c + 1, n - 1)] - 2.0 * here;
    float v = (vel[c] + speed2 * lap * step) * damping;
    float d = abs((float(c) + 0.5) / float(n) - injectX);
    if (d < injectRadius) {
        float w = 1.0 - d / injectRadius;
        v += 0.08 * inject * w * w;
    }
    vel[c] = v;
    next[c] = (here + v * step) * displDecay;
}

// @function loom_fibres compute
// What a fibre's vertices share, worked out once per fibre rather than for each of its 82
// vertices: its place, phase, hem and length, the sway of the wind, the gusts at its place and the
// wake under it. The software rasteriser shades every vertex on the calling thread, and this was
// most of that work.
layout(local_size_x = THREAD_EXECUTION_WIDTH) in;
struct LoomGust { float x; float y; float strength; float radius; };
layout(std140, KERNEL_BUFFER(0)) uniform LoomKU {
    vec4 colorLow; vec4 colorMid; vec4 colorHigh; float time; float wind; float swayAmp;
    float turbulence; float halfWidth; float brightness; float glow; float aspect; float touchX;
    float touchY; float touchStrength; float wakeGain; uint segments; uint fibers; uint gustCount;
    uint wakeColumns;
};
layout(std140, KERNEL_BUFFER(1)) uniform Gusts { LoomGust gusts[32]; };
layout(std430, KERNEL_BUFFER(2)) readonly buffer Wake { float wake[]; };
// Two records a fibre: (x0, phase, top, len), (sway, gust, wake, 0).
layout(std430, KERNEL_BUFFER(3)) writeonly buffer Fibres { vec4 fibre[]; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= fibers) return;
    float fi = float(i);
    float x0 = (fi + 0.5 + 0.8 * (h(fi * 12.9898 + 1.3) - 0.5)) / float(max(fibers, 1u));
    float phase = 6.2831853 * h(fi * 37.719 + 9.3);
    // The curtain's hem rises and falls slowly across the picture.
    float top = 0.05 + 0.04 * h(fi * 78.233 + 2.1);
    float len = 0.48 + 0.14 * sin(x0 * 7.0 + 1.3) + 0.06 * sin(x0 * 17.0 + time * 0.2) + 0.06 * h(fi * 5.17 + 0.7);
    // Neighbours sway nearly together, as a curtain does.
    float sway = swayAmp * (0.3 + wind) * sin(time * 0.8 + x0 * 6.0 + phase * 0.08);
    float gust = 0.0;
    uint count = min(gustCount, 32u);
    for (uint g = 0u; g < count; ++g) {
        float q = (x0 - gusts[g].x) / max(gusts[g].radius, 1e-4);
        gust += gusts[g].strength * exp(-q * q);
    }
    int columns = int(max(wakeColumns, 1u));
    float wk = wake[clamp(int(x0 * float(columns)), 0, columns - 1)];
    fibre[2u * i] = vec4(x0, phase, top, len);
    fibre[2u * i + 1u] = vec4(sway, gust, wk, 0.0);
}

// @function loom_v vertex
layout(std140, VERTEX_BUFFER(0)) uniform LoomVU {
    vec4 colorLow; vec4 colorMid; vec4 colorHigh; float time; float wind; float swayAmp;
    float turbulence; float halfWidth; float brightness; float glow; float aspect; float touchX;
    float touchY; float touchStrength; float wakeGain; uint segments; uint fibers; uint gustCount;
    uint wakeColumns;
};
// loom_fibres' records, read as a uniform block (400 fibres at most).
layout(std140, VERTEX_BUFFER(1)) uniform Fibres { vec4 fibre[800]; };
// Every vertex has w = 1, so plain screen-space interpolation is exact and spares the rasteriser
// the perspective divide of each input at every pixel.
noperspective out float vAcross;
noperspective out float vAlong;
noperspective out float vGain;
noperspective out vec3 vColour;
void main() {
    float segs = float(max(segments, 1u));
    float t = min(float(gl_VertexID >> 1) / segs, 1.0); // 0 at the top, 1 at the fibre's end
    float side = (gl_VertexID & 1) == 0 ? -1.0 : 1.0;
    vec4 shape = fibre[2 * gl_InstanceID];
    vec4 motion = fibre[2 * gl_InstanceID + 1];
    float x0 = shape.x, phase = shape.y, top = shape.z, len = shape.w;
    float sway = motion.x, gust = motion.y, wk = motion.z;
    float y = top + len * t;
    float reach = pow(t, 1.4);

    float turb = turbulence * 0.06 * (0.5 + wind) * sin(time * 2.3 + y * 14.0 + phase);
    float gustPush = 0.035 * gust * (0.6 + 0.4 * sin(time * 3.1 + phase + t * 2.5));
    float dx = reach * (sway + turb + gustPush) + wakeGain * 0.05 * wk * t;

    // The finger pushes fibres aside around it (touchY runs upward).
    vec2 away = vec2((x0 + dx - touchX) * aspect, (1.0 - y) - touchY);
    float r2 = dot(away, away);
    dx += touchStrength * 0.04 * sign(away.x) * exp(-r2 / 0.012) / aspect;

    float x = x0 + dx;
    // halfWidth is in clip-space units across: under two pixels at 1280 wide, so hundreds of
    // fibres stay cheap to fill; a gust thickens its fibres a little.
    float widen = 1.0 + 0.25 * min(gust, 2.0);
    gl_Position = vec4(x * 2.0 - 1.0 + side * halfWidth * widen, 1.0 - 2.0 * y, 0.0, 1.0);
    vAcross = side;
    vAlong = t;
    // The colour ramp is linear between vertices (its bend at 0.6 falls on one) and so is the
    // energy: both are worked out here once per vertex rather than for every pixel.
    vColour = t < 0.6 ? mix(colorLow.rgb, colorMid.rgb, t / 0.6) : mix(colorMid.rgb, colorHigh.rgb, (t - 0.6) / 0.4);
    float energy = 0.5 * wind + 0.5 * min(gust, 2.0) + min(abs(wk) * 0.5, 0.5) + 0.6 * touchStrength * exp(-r2 / 0.02);
    vGain = brightness * glow * 0.3 * (0.7 + energy);
}

// @function loom_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform LoomFU {
    vec4 colorLow; vec4 colorMid; vec4 colorHigh; float time; float wind; float swayAmp;
    float turbulence; float halfWidth; float brightness; float glow; float aspect; float touchX;
    float touchY; float touchStrength; float wakeGain; uint segments; uint fibers; uint gustCount;
    uint wakeColumns;
} fu; // named: the vertex stage's block holds the same member names
noperspective in float vAcross;
noperspective in float vAlong;
noperspective in float vGain;
noperspective in vec3 vColour;
layout(location = 0) out vec4 outColor;
void main() {
    // exp(-2.5 y) across the fibre (y = across² in 0..1) as a polynomial within 6e-5: the software
    // rasteriser shades several times the fibre's own pixels here, and exp costs it far more.
    float y = vAcross * vAcross;
    float core = 0.99994022 + y * (-2.49567125 + y * (3.07302467 + y * (-2.36889925 + y * (1.12014026 + y * -0.24649155))));
    // Faint at the top, brightest toward the hem, soft at the very end.
    float along = smoothstep(0.0, 0.35, vAlong) * (1.0 - smoothstep(0.88, 1.0, vAlong));
    outColor = vec4(vColour, clamp01(vGain * core * along));
}
