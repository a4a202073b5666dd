// The strings: a sheet of vertical strings side by side across the drawable (string i at the
// i-th of `count` equal columns, so the string under the pointer is the one it plucks), each
// swinging sideways with its amplitude and the common swell at its own rate. Strips are added
// onto the drawable: a solid core and a glow that widens with the string's excitation.

// @function strings_v vertex
layout(std140, VERTEX_BUFFER(0)) uniform StringsU {
    vec4 colDim;
    vec4 colBright;
    float time;
    float swell;
    float halfThickness;
    float aspect;
    float brightness;
    float ampScale;
    float glow;
    float zero0;
    uint count;
    uint segments;
    uint zero1;
    uint zero2;
};
// amp, freq, flash, 0 per string.
layout(std140, VERTEX_BUFFER(1)) uniform StringStates { vec4 states[64]; };
out float vAcross;
out float vAlong;
flat out vec4 vColor; // colour, excitation in alpha
const float kPi = 3.14159265;
const float kReach = 2.5; // the strip's half width in core half widths: room for the glow
void main() {
    int i = gl_InstanceID;
    vec4 s = states[i];
    float t = float(gl_VertexID >> 1) / float(max(segments, 1u));
    float side = (gl_VertexID & 1) == 0 ? -1.0 : 1.0;
    float phase = float(i) * 2.39996;
    float swing = sin(2.0 * kPi * s.y * time + phase) * sin(kPi * t) +
                  0.3 * sin(2.0 * kPi * 2.01 * s.y * time + 1.7 * phase) * sin(2.0 * kPi * t);
    // Lengths in units of the drawable's height, turned into clip x by the aspect.
    float toClipX = 2.0 / max(aspect, 1e-3);
    float x = (float(i) + 0.5) / float(max(count, 1u)) * 2.0 - 1.0;
    x += ampScale * (s.x + swell) * swing * toClipX;
    x += side * halfThickness * kReach * toClipX;
    float y = 0.92 - 1.84 * t;
    gl_Position = vec4(x, y, 0.0, 1.0);
    vAcross = side * kReach;
    vAlong = t;
    float excitation = clamp(s.x * 0.8 + s.z, 0.0, 1.0);
    vColor = vec4(mix(colDim.rgb, colBright.rgb, excitation) * (0.6 + 0.8 * brightness), excitation);
}

// @function strings_f fragment
// The stages keep their own block names: a block of one name in both would have to share one
// binding.
layout(std140, FRAGMENT_BUFFER(0)) uniform StringsFragU {
    vec4 colDim;
    vec4 colBright;
    float time;
    float swell;
    float halfThickness;
    float aspect;
    float brightness;
    float ampScale;
    float glow;
    float zero0;
    uint count;
    uint segments;
    uint zero1;
    uint zero2;
} u;
in float vAcross;
in float vAlong;
flat in vec4 vColor;
layout(location = 0) out vec4 outColor;
void main() {
    float a = abs(vAcross);
    float core = clamp(1.3 - a, 0.0, 1.0);
    float h = max(1.0 - a / 2.5, 0.0);
    float halo = h * h * u.glow * (0.2 + 0.8 * vColor.a);
    // The ends fade into their anchors.
    float ends = clamp(min(vAlong, 1.0 - vAlong) * 40.0, 0.0, 1.0);
    float alpha = min(core * 0.9 + halo * 0.6, 1.0) * ends;
    outColor = vec4(vColor.rgb + vec3(0.25 * vColor.a * core), alpha);
}
