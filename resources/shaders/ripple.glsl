// The ripple tank: damped circular waves from up to eight sources, summed per pixel in
// aspect-corrected coordinates and mapped from the tank's colour to the crests'.

// @function ripple_v vertex
// The sources are the same for every pixel: each is put in the picture's coordinates once here
// and handed on flat: the software rasteriser reads a uniform block at a varying index once per
// pixel, where a flat input costs it nothing. The slots past sourceCount are all zeros each frame,
// so they add exactly nothing and the pixels sum all eight without a test (it would run every
// source anyway: both sides of a test are run).
layout(std140, VERTEX_BUFFER(0)) uniform RippleVU {
    float time; float aspect; int sourceCount; float speed;
    vec4 waveColor; vec4 bgColor;
    float decay; float gain; float zero0; float zero1;
};
// Eight 24-byte sources (x, y, k, amp, damp, 0), read as twelve vec4 so the block stays uniform:
// a pair of sources fills three vec4.
layout(std140, VERTEX_BUFFER(1)) uniform RippleVSources { vec4 raw[12]; };
out vec2 vUV;
flat out vec4 vSource[8]; // centre x (aspect-corrected), centre y, wave number, amplitude
flat out vec4 vDamp[2];   // each source's damping, four to a vec4
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
    for (int pair = 0; pair < 4; ++pair) {
        vec4 a = raw[3 * pair], b = raw[3 * pair + 1], c = raw[3 * pair + 2];
        vSource[2 * pair] = vec4(a.x * aspect, a.y, a.z, a.w);
        vSource[2 * pair + 1] = vec4(b.z * aspect, b.w, c.x, c.y);
        vDamp[pair >> 1][(pair & 1) * 2] = b.x;
        vDamp[pair >> 1][(pair & 1) * 2 + 1] = c.z;
    }
}

// @function ripple_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform RippleU {
    float time; float aspect; int sourceCount; float speed;
    vec4 waveColor; vec4 bgColor;
    float decay; float gain; float zero0; float zero1;
} fu; // named: the vertex stage's block holds the same member names
in vec2 vUV;
flat in vec4 vSource[8];
flat in vec4 vDamp[2];
layout(location = 0) out vec4 outColor;
// sin(x) from a polynomial over a quarter turn, within 6e-6: the software rasteriser's own sine
// costs several times as much, and every pixel takes one per source.
float sinTurns(float x) {
    float v = x * 0.15915494;
    v -= floor(v + 0.5);
    float w = sign(v) * (0.25 - abs(abs(v) - 0.25));
    float w2 = w * w;
    return w * (6.28318527 + w2 * (-41.3412756 + w2 * (81.5132535 + w2 * -72.8598842)));
}
void main() {
    vec2 p = vec2(vUV.x * fu.aspect, vUV.y);
    float travel = 2.0 * fu.speed * fu.time;
    float sum = 0.0;
    for (int s = 0; s < 8; ++s) {
        // Rings travel outward; each source fades with its own damping and the tank's decay.
        vec4 src = vSource[s];
        float d = distance(p, src.xy);
        float envelope = src.w * exp(-vDamp[s >> 2][s & 3] * d) / (1.0 + fu.decay * d);
        sum += envelope * sinTurns(src.z * d - travel);
    }
    float crest = smoothstep(0.0, 1.0, clamp01(fu.gain * sum));
    float trough = clamp01(-fu.gain * sum) * 0.35;
    vec3 colour = mix(fu.bgColor.rgb, fu.waveColor.rgb, crest) * (1.0 - trough);
    outColor = vec4(colour, 1.0);
}
