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
// Eight 24-byte sources (x, y, k, amp, damp, 0), read as twelve vec4 so the block stays uniform.
layout(std140, FRAGMENT_BUFFER(1)) uniform RippleSources { vec4 raw[12]; };
in vec2 vUV;
layout(location = 0) out vec4 outColor;
float field(int i) {
    return raw[i >> 2][i & 3];
}
void main() {
    vec2 p = vec2(vUV.x * aspect, vUV.y);
    float sum = 0.0;
    int n = min(sourceCount, 8);
    for (int s = 0; s < n; ++s) {
        int o = s * 6;
        vec2 c = vec2(field(o) * aspect, field(o + 1));
        float k = field(o + 2);
        float amp = field(o + 3);
        float damp = field(o + 4);
        float d = distance(p, c);
        // Rings travel outward; each source fades with its own damping and the tank's decay.
        float envelope = amp * exp(-damp * d) / (1.0 + decay * d);
        sum += envelope * sin(k * d - 2.0 * speed * time);
    }
    float crest = smoothstep(0.0, 1.0, clamp01(gain * sum));
    float trough = clamp01(-gain * sum) * 0.35;
    vec3 colour = mix(bgColor.rgb, waveColor.rgb, crest) * (1.0 - trough);
    outColor = vec4(colour, 1.0);
}
