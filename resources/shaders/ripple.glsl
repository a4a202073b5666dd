// The ripple tank: damped circular waves from up to eight sources, summed per pixel in
// aspect-corrected coordinates and mapped from the tank's colour to the crests'.

// @function ripple_v vertex
out vec2 vUV;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
}

// @function ripple_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform RippleU {
    float time; float aspect; int sourceCount; float speed;
    vec4 waveColor; vec4 bgColor;
    float decay; float gain; float zero0; float zero1;
};
// Eight 24-byte sources (x, y, k, amp, damp, 0), read as twelve vec4 so the block stays uniform:
// a pair of sources fills three vec4.
layout(std140, FRAGMENT_BUFFER(1)) uniform RippleSources { vec4 raw[12]; };
in vec2 vUV;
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
// Rings travel outward; each source fades with its own damping and the tank's decay.
float wave(vec2 p, vec2 centre, float k, float amp, float damp) {
    float d = distance(p, vec2(centre.x * aspect, centre.y));
    float envelope = amp * exp(-damp * d) / (1.0 + decay * d);
    return envelope * sinTurns(k * d - 2.0 * speed * time);
}
void main() {
    vec2 p = vec2(vUV.x * aspect, vUV.y);
    // Every slot is summed: the slots past sourceCount are all zeros each frame, so they add
    // exactly nothing, and a fixed loop reads each source at a constant place (the software
    // rasteriser fetches a place that varies once per pixel, and runs both sides of a branch).
    float sum = 0.0;
    for (int pair = 0; pair < 4; ++pair) {
        vec4 a = raw[3 * pair], b = raw[3 * pair + 1], c = raw[3 * pair + 2];
        sum += wave(p, a.xy, a.z, a.w, b.x) + wave(p, b.zw, c.x, c.y, c.z);
    }
    float crest = smoothstep(0.0, 1.0, clamp01(gain * sum));
    float trough = clamp01(-gain * sum) * 0.35;
    vec3 colour = mix(bgColor.rgb, waveColor.rgb, crest) * (1.0 - trough);
    outColor = vec4(colour, 1.0);
}
